#pragma once

#include <QImage>
#include <QString>

// Pictures of the discovery, Following and topic pages, drawn in the brand
// colour: bar icons ("icon50_shao", "icon50_zhibo", "icon50_adduser",
// "icon50_search", "icon50_share"), the header shadow "line_shadow", the
// app picture "logo250_qs", the tile placeholder "icon50_home_on" and the
// not-following picture "icon_nofollow". Row pictures ("pic_default", ...)
// come from the row kit. Null for other names.
namespace FeedPictures {
[[nodiscard]] QImage image(const QString &name);
} // namespace FeedPictures

// s: lengths laid out for a 568-point-high screen grow with taller screens.
// Computed, as the phone did, in single precision.
namespace FeedScale {
[[nodiscard]] float s();
// v * s, multiplied in single precision and widened to a double.
[[nodiscard]] double scaled(double v);
} // namespace FeedScale
