/*
 * Blurs, desaturates, tints and masks images in software on premultiplied ARGB32 pixels. boxBlur
 * runs a running-sum box filter three times along rows, transposes, and repeats, which returns the
 * image to its orientation. saturate applies a 3×3 colour matrix to each pixel. blur chains
 * saturate, boxBlur, a tint and an optional mask blend, keeping the source's device pixel ratio
 * throughout.
 */
#include "platform/widgets/imageeffects.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qh {

namespace {

// One horizontal box pass over premultiplied ARGB, from `src` into `dst`
// (both width w, height h); edges repeat the border pixel.
void boxPass(const QImage &src, QImage &dst, int r)
{
    // The window sum is seeded with pixels -r..r. Each step then adds the pixel entering at x+r+1
    // and drops the one leaving at x-r. With r = 1, out[0] = (in[0] + in[0] + in[1]) / 3, because
    // at(-1) clamps to in[0]. The division truncates.
    const int w = src.width();
    const int h = src.height();
    const int window = 2 * r + 1;
    
    for (int y = 0; y < h; ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        auto *out = reinterpret_cast<QRgb *>(dst.scanLine(y));
        qint64 sa = 0, sr = 0, sg = 0, sb = 0;
        auto at = [&](int x) { return in[std::clamp(x, 0, w - 1)]; };
        for (int k = -r; k <= r; ++k) {
            const QRgb p = at(k);
            sa += qAlpha(p); sr += qRed(p); sg += qGreen(p); sb += qBlue(p);
        }
        for (int x = 0; x < w; ++x) {
            out[x] = qRgba(int(sr / window), int(sg / window), int(sb / window), int(sa / window));
            const QRgb add = at(x + r + 1);
            const QRgb sub = at(x - r);
            sa += qAlpha(add) - qAlpha(sub);
            sr += qRed(add) - qRed(sub);
            sg += qGreen(add) - qGreen(sub);
            sb += qBlue(add) - qBlue(sub);
        }
    }
}

QImage transposed(const QImage &img)
{
    // The matrix swaps x and y, so rows become columns and the next row passes blur the other
    // axis.
    return img.transformed(QTransform(0, 1, 1, 0, 0, 0));
}

} // namespace

QImage ImageEffects::boxBlur(const QImage &source, int radius)
{
    if (source.isNull() || radius <= 0)
        return source;
    QImage a = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage b(a.size(), a.format());
    // Three box passes each way approximate a Gaussian of the same radius.
    const int r = std::max(1, int(std::lround(radius / 1.7)));
    for (int dir = 0; dir < 2; ++dir) {
        for (int pass = 0; pass < 3; ++pass) {
            boxPass(a, b, r);
            // After each pass, a holds the latest result and b becomes scratch.
            std::swap(a, b);
        }
        a = transposed(a);
        // b is remade because transposing swaps the dimensions of non-square images.
        b = QImage(a.size(), a.format());
    }
    a.setDevicePixelRatio(source.devicePixelRatio());
    return a;
}

QImage ImageEffects::saturate(const QImage &source, qreal s)
{
    if (source.isNull() || qFuzzyCompare(s, 1.0))
        return source;
    QImage img = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Luminance-preserving saturation matrix (Rec. 709 weights).
    const qreal lr = 0.2126, lg = 0.7152, lb = 0.0722;
    // Each row sums to 1, so greys stay unchanged. s = 0 gives every channel the luminance.
    const qreal m[3][3] = {
        {lr + (1 - lr) * s, lg - lg * s, lb - lb * s},
        {lr - lr * s, lg + (1 - lg) * s, lb - lb * s},
        {lr - lr * s, lg - lg * s, lb + (1 - lb) * s},
    };
    for (int y = 0; y < img.height(); ++y) {
        auto *px = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int a = qAlpha(px[x]);
            const qreal r = qRed(px[x]), g = qGreen(px[x]), b = qBlue(px[x]);
            auto ch = [&](int i) {
                // Premultiplied channels cannot exceed alpha, and an s above 1 can push values
                // below 0 or above a.
                return std::clamp(int(std::lround(m[i][0] * r + m[i][1] * g + m[i][2] * b)), 0, a);
            };
            px[x] = qRgba(ch(0), ch(1), ch(2), a);
        }
    }
    return img;
}

QImage ImageEffects::blur(const QImage &source, qreal radius, const QColor &tint, qreal saturation,
                          const QImage &mask)
{
    if (source.isNull())
        return {};
    const qreal dpr = source.devicePixelRatio();
    QImage out = saturate(source, saturation).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (radius > 0)
        out = boxBlur(out, int(std::ceil(radius * dpr)));
    out.setDevicePixelRatio(dpr);
    if (tint.isValid() && tint.alpha() > 0) {
        QPainter p(&out);
        // SourceAtop paints the tint only where out already has alpha, and out's alpha stays as it
        // was.
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        p.fillRect(QRectF(QPointF(0, 0), out.deviceIndependentSize()), tint);
    }
    if (!mask.isNull()) {
        // Blurred where the mask is opaque, the original picture elsewhere.
        QImage blurred = out;
        QImage alpha = mask.scaled(out.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        alpha.setDevicePixelRatio(dpr);
        {
            QPainter p(&blurred);
            // DestinationIn keeps the blurred pixels in proportion to the alpha of the scaled
            // mask.
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            p.drawImage(QPointF(0, 0), alpha);
        }
        // The base is the untouched source, not saturated or blurred. The masked blur is then
        // drawn over it.
        out = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        out.setDevicePixelRatio(dpr);
        QPainter p(&out);
        p.drawImage(QPointF(0, 0), blurred);
    }
    return out;
}

} // namespace qh
