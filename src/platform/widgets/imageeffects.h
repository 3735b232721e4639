#pragma once

#include <QColor>
#include <QImage>

namespace qh {

// Pure picture effects (no widgets, no I/O).
namespace ImageEffects {
// The frosted look: saturation changed by `saturation` (1 leaves it,
// 0 grey, above 1 stronger), blurred with `radius` (points of the image's
// device pixel ratio), then `tint` laid over with its own alpha. With a
// `mask`, the blurred picture shows only where the mask is opaque, the
// original elsewhere. A radius of 0 or less skips the blur. The result has
// the source's size and device pixel ratio; a null source gives a null image.
[[nodiscard]] QImage blur(const QImage &source, qreal radius, const QColor &tint = {},
                          qreal saturation = 1.0, const QImage &mask = {});
// The blur alone (a three-pass box blur, close to a Gaussian).
[[nodiscard]] QImage boxBlur(const QImage &source, int radiusPixels);
[[nodiscard]] QImage saturate(const QImage &source, qreal factor);
} // namespace ImageEffects

} // namespace qh
