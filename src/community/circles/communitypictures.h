#pragma once

#include <QImage>
#include <QString>

// Pictures of the circle and author pages: "icon50_search",
// "btn_arrow_open", "btn_arrow_close", "line_shadow", "icon50_share",
// "btn330_add", "btn330_add_on". Drawn once per run; a null image for
// other names.
namespace CommunityPictures {
[[nodiscard]] QImage image(const QString &name);
} // namespace CommunityPictures
