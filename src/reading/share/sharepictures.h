#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Pictures of the share panel ("icon100_qq", "icon100_wb", "icon100_wx",
// "icon100_pyq", "icon100_qqkj", "icon100_link") and the app logo
// ("logo250_qs"), drawn on first use at twice their point size. An unknown
// name gives a null image, as a missing resource would.
namespace SharePictures {
[[nodiscard]] QImage image(const QString &name);
// Size in points (empty for unknown names).
[[nodiscard]] QSize naturalSize(const QString &name);
} // namespace SharePictures
