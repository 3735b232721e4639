/*
 * Draws the discovery pages' named pictures with QPainter on first request and keeps each one in a
 * function-local static hash, so later requests for the same name get the stored copy. draw()
 * matches the name against its own list and passes any other name to RowPictures::image. image()
 * is the entry point and the only place that caches. The FeedScale pair here divides the screen
 * height by 568 in float, as feedscale.cpp does.
 */
#include "feed/discovery/feedpictures.h"

#include "platform/base/theme.h"
#include "platform/views/screenmetrics.h"
#include "ui/rowkit.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace {

using RowPictures::canvas;

// Each branch builds its picture from scratch and returns it; the shapes are set in the 25×25 (or
// 90×90) point grid passed to canvas().
QImage draw(const QString &name)
{
    const QColor white(Qt::white);
    if (name == QLatin1String("icon50_shao")) {
        // A scan frame: four corners and a line across.
        QImage img = canvas(25, 25);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // a and b are the frame's near and far edges and c is each corner's leg: the top-left
        // corner runs (4,10) → (4,4) → (10,4).
        const qreal a = 4, b = 21, c = 6;
        p.drawPolyline(QPolygonF{QPointF(a, a + c), QPointF(a, a), QPointF(a + c, a)});
        p.drawPolyline(QPolygonF{QPointF(b - c, a), QPointF(b, a), QPointF(b, a + c)});
        p.drawPolyline(QPolygonF{QPointF(a, b - c), QPointF(a, b), QPointF(a + c, b)});
        p.drawPolyline(QPolygonF{QPointF(b - c, b), QPointF(b, b), QPointF(b, b - c)});
        p.drawLine(QPointF(7, 12.5), QPointF(18, 12.5));
        return img;
    }
    if (name == QLatin1String("icon50_zhibo")) {
        // A camera with a live dot.
        QImage img = canvas(25, 25);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(white, 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The body is 13×11 at (3,7); the lens trapezoid joins it at x 16 and widens to x 22.
        p.drawRoundedRect(QRectF(3, 7, 13, 11), 2, 2);
        p.drawPolygon(QPolygonF{QPointF(16, 11), QPointF(22, 8), QPointF(22, 17), QPointF(16, 14)});
        // The pen is turned off so the dot is a plain filled disc with no outline.
        p.setPen(Qt::NoPen);
        p.setBrush(white);
        p.drawEllipse(QPointF(7, 12.5), 1.8, 1.8);
        return img;
    }
    if (name == QLatin1String("icon50_adduser")) {
        QImage img = canvas(25, 25);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(white, 1.7, Qt::SolidLine, Qt::RoundCap));
        // Head circle, a shoulder curve from (3,21) to (17,21), then a plus sign centred on
        // (20,12.5) with arms 3.5 long.
        p.drawEllipse(QPointF(10, 8.5), 3.8, 3.8);
        QPainterPath body;
        body.moveTo(3, 21);
        body.cubicTo(3, 14, 17, 14, 17, 21);
        p.drawPath(body);
        p.drawLine(QPointF(20, 9), QPointF(20, 16));
        p.drawLine(QPointF(16.5, 12.5), QPointF(23.5, 12.5));
        return img;
    }
    if (name == QLatin1String("icon50_search")) {
        QImage img = canvas(25, 25);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(white, 1.9, Qt::SolidLine, Qt::RoundCap));
        p.drawEllipse(QPointF(11, 11), 6, 6);
        // The handle starts near the lens rim at 45° (11 + 6·0.707 ≈ 15.2) and runs to (21,21).
        p.drawLine(QPointF(15.5, 15.5), QPointF(21, 21));
        return img;
    }
    if (name == QLatin1String("icon50_share")) {
        QImage img = canvas(25, 25);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(white, 1.8));
        p.setBrush(white);
        // b sits on the left at mid-height and a and c on the right; two lines join them and a
        // filled dot marks each point.
        const QPointF a(18, 6), b(7, 12.5), c(18, 19);
        p.drawLine(a, b);
        p.drawLine(b, c);
        for (const QPointF &pt : {a, b, c})
            p.drawEllipse(pt, 2.6, 2.6);
        return img;
    }
    if (name == QLatin1String("line_shadow")) {
        // The raw QImage is not cleared, so every pixel is set below. Alpha falls by 7 per row:
        // 40, 33, 26, 19, 12, 5 for y 0–5. qMax keeps any taller image at 0.
        QImage img(4, 6, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < img.height(); ++y) {
            const int alpha = 40 - y * 7;
            for (int x = 0; x < img.width(); ++x)
                img.setPixelColor(x, y, QColor(0, 0, 0, qMax(0, alpha)));
        }
        return img;
    }
    if (name == QLatin1String("logo250_qs")) {
        QImage img(250, 250, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&img);
        // The fill covers the whole image, so the uninitialised pixels of the raw QImage never
        // show.
        p.fillRect(img.rect(), qh::brandColor());
        p.setPen(Qt::white);
        QFont f;
        f.setPixelSize(110);
        f.setBold(true);
        p.setFont(f);
        p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("青禾"));
        return img;
    }
    if (name == QLatin1String("icon50_home_on")) {
        QImage img = canvas(25, 25);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(qh::brandColor());
        // A house outline: apex (12.5,3), eaves at y 11 from x 3 to 22, walls at x 6 and 19 down
        // to y 21.
        p.drawPolygon(QPolygonF{QPointF(12.5, 3), QPointF(22, 11), QPointF(19, 11), QPointF(19, 21), QPointF(6, 21),
                                QPointF(6, 11), QPointF(3, 11)});
        return img;
    }
    if (name == QLatin1String("icon_nofollow")) {
        QImage img = canvas(90, 90);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(230, 230, 230));
        // A light grey disc 80 wide, with a white head (radius 13 at 45,35) and closed shoulders
        // drawn on it.
        p.drawEllipse(QRectF(5, 5, 80, 80));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(45, 35), 13, 13);
        QPainterPath body;
        body.moveTo(22, 70);
        body.cubicTo(22, 48, 68, 48, 68, 70);
        body.closeSubpath();
        p.drawPath(body);
        return img;
    }
    return RowPictures::image(name);
}

} // namespace

namespace FeedPictures {

QImage image(const QString &name)
{
    // The hash lives for the whole process. Whatever draw() returns is stored, a null image
    // included, so no name is drawn twice.
    static QHash<QString, QImage> cache;
    const auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return it.value();
    const QImage img = draw(name);
    cache.insert(name, img);
    return img;
}

} // namespace FeedPictures

namespace FeedScale {

float s()
{
    const float h = float(qh::ScreenMetrics::height());
    // For example, a height of 667 gives 667/568 ≈ 1.174. Heights of 480 or less keep 1.
    return h > 480.f ? h / 568.f : 1.f;
}

double scaled(double v)
{
    // v goes through float before the multiply, so the result has float precision even though
    // double is taken and returned.
    return double(float(v) * s());
}

} // namespace FeedScale
