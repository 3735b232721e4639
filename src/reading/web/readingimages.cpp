/*
 * Draws the reading pages' named icons with QPainter on the first request and keeps each result in
 * a cache for the life of the process, keyed by name. Names with no drawing here fall through to
 * the UI kit's pictures, and those results are cached here too. Each toggle icon pair shares one
 * drawing, and the "_on" suffix switches it from a grey outline to a fill in the brand colour.
 */
#include "reading/web/readingimages.h"

#include "platform/base/theme.h"
#include "ui/rowkit.h"
#include "ui/kitpictures.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace ReadingImages {

namespace {

using RowPictures::canvas;

// Alternates between the outer and inner radius over ten points 36 degrees apart, starting at -90
// degrees so that the first tip points straight up. For example, point 0 is (c.x, c.y - outer) and
// point 1 lies at -54 degrees on the inner radius.
QPainterPath star(const QPointF &c, qreal outer, qreal inner)
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const qreal r = (i % 2) ? inner : outer;
        const qreal a = qDegreesToRadians(-90.0 + i * 36.0);
        const QPointF p(c.x() + r * qCos(a), c.y() + r * qSin(a));
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

// Two cubic curves leave the bottom tip at 90% of the height and swing a tenth of the width past
// the left and right edges. They meet at the top notch, a quarter of the way down; their control
// points lie above the rect, which rounds off the lobes.
QPainterPath heart(const QRectF &r)
{
    QPainterPath path;
    const qreal w = r.width(), h = r.height();
    path.moveTo(r.left() + w / 2, r.top() + h * 0.9);
    path.cubicTo(r.left() - w * 0.1, r.top() + h * 0.45, r.left() + w * 0.15, r.top() - h * 0.1, r.left() + w / 2,
                 r.top() + h * 0.25);
    path.cubicTo(r.left() + w * 0.85, r.top() - h * 0.1, r.left() + w * 1.1, r.top() + h * 0.45, r.left() + w / 2,
                 r.top() + h * 0.9);
    return path;
}

QImage draw(const QString &name)
{
    const QColor brand = qh::brandColor();
    const QColor grey(120, 120, 120);
    if (name == QLatin1String("icon60_star") || name == QLatin1String("icon60_star_on")) {
        QImage img = canvas(30, 30);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // Only the suffix sets the state. The "_on" name gets a brand pen and a brand fill, and
        // the plain name gets a grey pen with no fill.
        const bool on = name.endsWith(QLatin1String("_on"));
        p.setPen(QPen(on ? brand : grey, 1.6));
        p.setBrush(on ? brand : Qt::transparent);
        p.drawPath(star(QPointF(15, 16), 11, 4.8));
        return img;
    }
    if (name == QLatin1String("icon32_like") || name == QLatin1String("icon32_like_on")) {
        QImage img = canvas(16, 16);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        const bool on = name.endsWith(QLatin1String("_on"));
        p.setPen(QPen(on ? brand : grey, 1.2));
        p.setBrush(on ? brand : Qt::transparent);
        p.drawPath(heart(QRectF(1.5, 2, 13, 13)));
        return img;
    }
    if (name == QLatin1String("icon50_more_red")) {
        QImage img = canvas(25, 25);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(brand);
        // The three dots sit 6.5 apart at x 6, 12.5 and 19, so the middle dot is on the canvas
        // centre.
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(6 + i * 6.5, 12.5), 2.2, 2.2);
        return img;
    }
    if (name == QLatin1String("icon50_back_red")) {
        QImage img = canvas(25, 25);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(brand, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF{QPointF(15, 5), QPointF(8, 12.5), QPointF(15, 20)});
        return img;
    }
    // This white variant and the grey one below use the same geometry: a line from a left node to
    // each of two right nodes, with a dot on every node. They differ only in colour, pen width and
    // dot radius.
    if (name == QLatin1String("icon50_share2")) {
        QImage img = canvas(25, 25);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 1.8));
        p.setBrush(Qt::white);
        const QPointF a(18, 6), b(7, 12.5), c(18, 19);
        p.drawLine(a, b);
        p.drawLine(b, c);
        for (const QPointF &pt : {a, b, c})
            p.drawEllipse(pt, 2.6, 2.6);
        return img;
    }
    if (name == QLatin1String("icon50_share")) {
        QImage img = canvas(25, 25);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(grey, 1.6));
        p.setBrush(grey);
        const QPointF a(18, 6), b(7, 12.5), c(18, 19);
        p.drawLine(a, b);
        p.drawLine(b, c);
        for (const QPointF &pt : {a, b, c})
            p.drawEllipse(pt, 2.4, 2.4);
        return img;
    }
    if (name == QLatin1String("icon50_comment")) {
        QImage img = canvas(25, 25);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(grey, 1.6));
        QPainterPath bubble;
        // The tail is an open two-segment stroke hanging from the bubble's bottom edge at y 17
        // down to (7, 22).
        bubble.addRoundedRect(QRectF(3, 4, 19, 13), 3, 3);
        bubble.moveTo(8, 17);
        bubble.lineTo(7, 22);
        bubble.lineTo(12, 17);
        p.drawPath(bubble);
        return img;
    }
    // Both spellings draw the same logo, but the cache keeps a separate copy for each spelling.
    if (name == QLatin1String("logo250_qs") || name == QLatin1String("logo250_qs.png")) {
        // This picture is not made with canvas(): the fillRect below covers every pixel of the new
        // image, so its unset buffer never shows.
        QImage img(250, 250, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(img.rect(), brand);
        p.setPen(Qt::white);
        QFont f;
        f.setPixelSize(96);
        f.setBold(true);
        p.setFont(f);
        p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("青禾"));
        return img;
    }
    return KitPictures::image(name);
}

} // namespace

QImage image(const QString &name)
{
    // Function-local static, filled on each miss. No entry is ever removed.
    static QHash<QString, QImage> cache;
    auto it = cache.constFind(name);
    if (it != cache.cend())
        return it.value();
    // If the kit returns a null image for an unknown name, that null image is cached too and the
    // name is not looked up again.
    const QImage img = draw(name);
    cache.insert(name, img);
    return img;
}

} // namespace ReadingImages
