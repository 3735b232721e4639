/*
 * Image helpers that return a new image and leave the input alone. cutImage copies a pixel
 * rectangle; rotate turns or mirrors a picture by one of eight orientation codes, using Qt's
 * transform and mirror calls for the two mirrored sideways codes and a painter with flips and a
 * transform for the rest. scaleToSize and transformWidth redraw the whole picture into an ARGB32
 * premultiplied canvas of a new size. Before drawing, the source's device pixel ratio is set to 1
 * so all sizes are taken in pixels.
 */
#include "imagetransforms.h"

#include "platform/base/logging.h"

#include <QColorSpace>
#include <QPainter>
#include <QTransform>
#include <QtMath>

namespace UIImageAddition {

QImage cutImage(const QImage &image, const QRect &pixelRect)
{
    QImage out = image.copy(pixelRect);
    // Ratio 1 makes the result's size in points equal its pixel count, whatever ratio the source
    // had.
    out.setDevicePixelRatio(1.0);
    return out;
}

QImage rotate(const QImage &image, int orientation)
{
    if (orientation < Up || orientation > RightMirrored) {
        qCWarning(lcUi) << "Invalid image orientation";
        return {};
    }
    if (orientation == LeftMirrored || orientation == RightMirrored) {
        // The mirrored sideways pictures are the transpose (left mirrored)
        // and the transverse (right mirrored) of the stored pixels: turned a
        // quarter clockwise, then flipped sideways or upside down. Drawn
        // through the bottom-up context below they came out turned wrongly.
        QImage source = image;
        source.setDevicePixelRatio(1.0);
        QImage turned = source.transformed(QTransform().rotate(90)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        turned = orientation == LeftMirrored ? turned.mirrored(true, false) : turned.mirrored(false, true);
        turned.setDevicePixelRatio(1.0);
        return turned;
    }
    const qreal w = image.width();
    const qreal h = image.height();
    bool swap = false;
    QTransform t;
    switch (orientation) {
    case Down:
        // A half turn about the origin puts the picture at (-w, -h) to (0, 0); translating by (w,
        // h) first brings it back onto the canvas.
        t.translate(w, h);
        t.rotateRadians(M_PI);
        break;
    case Left:
        // Sideways codes swap the canvas sides: a 400 x 300 picture lands on a 300 x 400 canvas.
        swap = true;
        t.translate(0, w);
        t.rotateRadians(3 * M_PI / 2);
        break;
    case Right:
        swap = true;
        t.translate(h, 0);
        t.rotateRadians(M_PI / 2);
        break;
    case UpMirrored:
        t.translate(w, 0);
        t.scale(-1, 1);
        break;
    case DownMirrored:
        t.translate(0, h);
        t.scale(1, -1);
        break;
    default:
        break;
    }
    const QSize bounds = swap ? QSize(image.height(), image.width()) : image.size();
    QImage out(bounds, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    // Smoothing off keeps nearest-pixel sampling, so quarter turns and flips copy pixels without
    // blending.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The context is set up as a bottom-up drawing surface would be, then the
    // orientation transform; the bitmap itself is drawn bottom-up.
    if (orientation == Left || orientation == Right) {
        // Sideways cases flip horizontally; the others flip vertically across the picture's height
        // h.
        p.scale(-1, 1);
        p.translate(-h, 0);
    } else {
        p.scale(1, -1);
        p.translate(0, -h);
    }
    // Passing true combines t with the flip already set instead of replacing it.
    p.setTransform(t, true);
    p.translate(0, h);
    p.scale(1, -1);
    QImage source = image;
    source.setDevicePixelRatio(1.0);
    // The target is the source's own w x h; the painter's transform decides where it lands.
    p.drawImage(QRectF(0, 0, w, h), source);
    p.end();
    return out;
}

QImage scaleToSize(const QImage &image, const QSizeF &size)
{
    const QSize target = size.toSize();
    // A size that rounds to zero or less on either side gives a null image: 0.4 x 100 becomes 0 x
    // 100.
    if (target.isEmpty())
        return {};
    QImage out(target, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QImage source = image;
    source.setDevicePixelRatio(1.0);
    // The whole source is stretched to fill the target; its aspect ratio is not kept.
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(target)), source);
    p.end();
    return out;
}

} // namespace UIImageAddition

namespace UIImageCategory {

QImage transformWidth(const QImage &image, qreal width, qreal height)
{
    // Sizes are truncated, so 99.9 becomes 99 and anything under 1 gives a null image.
    const int w = int(width);
    const int h = int(height);
    if (w <= 0 || h <= 0 || image.isNull())
        return {};
    // One-bit, grey, alpha-only, 64-bit, floating-point and 30-bit formats give a null image
    // rather than a scaled one.
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
    case QImage::Format_Alpha8:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
    case QImage::Format_RGBX32FPx4:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied:
    case QImage::Format_BGR30:
    case QImage::Format_A2BGR30_Premultiplied:
    case QImage::Format_RGB30:
    case QImage::Format_A2RGB30_Premultiplied:
        return {};
    default:
        break;
    }
    // ARGB32 premultiplied is alpha-first, 32-bit little-endian words.
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    // The new canvas takes the source's colour space.
    out.setColorSpace(image.colorSpace());
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QImage source = image;
    source.setDevicePixelRatio(1.0);
    // Stretched to exactly w x h, like scaleToSize, with no aspect ratio kept.
    p.drawImage(QRectF(0, 0, w, h), source);
    p.end();
    return out;
}

} // namespace UIImageCategory
