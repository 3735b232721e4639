#pragma once

#include <QImage>
#include <QString>

// The pictures of the reading pages ("icon60_star", "icon60_star_on",
// "icon50_more_red", "icon50_back_red", "icon32_like", "icon32_like_on",
// "icon50_share2", "icon50_comment", "logo250_qs"), drawn in code once and
// cached; any other name is the UI kit's.
namespace ReadingImages {
[[nodiscard]] QImage image(const QString &name);
}
