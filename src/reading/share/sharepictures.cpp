/*
 * Draws the share menu's platform icons and the app logo in code and caches them by picture name.
 * Each name maps to an entry in a fixed table that gives a logical size, a disc colour and a
 * painter function. image() paints the disc at twice the logical size, hands the painter the
 * central part of the disc, and keeps the result, so each name is drawn at most once. The painters
 * use only the rectangle they are given and scale every shape from its width, which works because
 * every entry is square.
 */
#include "sharepictures.h"

#include "platform/base/theme.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <functional>

namespace {

using Painter = std::function<void(QPainter &, const QRectF &)>;

// One table entry: the logical size in device-independent pixels, the background disc colour, and
// the function that draws the symbol inside the disc.
struct Art
{
    QSize size;
    QColor disc;
    Painter symbol;
};

void qqSymbol(QPainter &p, const QRectF &r)
{
    // A penguin: dark body, white belly, orange feet and a red scarf.
    const qreal w = r.width();
    const QPointF c = r.center();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 30));
    // Every shape is a fraction of the symbol width w, measured from the top of the rectangle.
    p.drawEllipse(QRectF(c.x() - w * 0.30, r.top() + w * 0.02, w * 0.60, w * 0.86));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(c.x() - w * 0.21, r.top() + w * 0.34, w * 0.42, w * 0.50));
    p.drawEllipse(QPointF(c.x() - w * 0.10, r.top() + w * 0.20), w * 0.07, w * 0.09);
    p.drawEllipse(QPointF(c.x() + w * 0.10, r.top() + w * 0.20), w * 0.07, w * 0.09);
    p.setBrush(QColor(30, 30, 30));
    p.drawEllipse(QPointF(c.x() - w * 0.09, r.top() + w * 0.22), w * 0.03, w * 0.04);
    p.drawEllipse(QPointF(c.x() + w * 0.09, r.top() + w * 0.22), w * 0.03, w * 0.04);
    p.setBrush(QColor(250, 170, 30));
    p.drawEllipse(QPointF(c.x(), r.top() + w * 0.31), w * 0.09, w * 0.045);
    p.drawEllipse(QPointF(c.x() - w * 0.16, r.top() + w * 0.90), w * 0.14, w * 0.06);
    p.drawEllipse(QPointF(c.x() + w * 0.16, r.top() + w * 0.90), w * 0.14, w * 0.06);
    p.setBrush(QColor(230, 40, 40));
    p.drawRoundedRect(QRectF(c.x() - w * 0.26, r.top() + w * 0.38, w * 0.52, w * 0.08), w * 0.04, w * 0.04);
}

void weiboSymbol(QPainter &p, const QRectF &r)
{
    // An eye-like shape with a dark pupil and two arcs at the top right.
    const qreal w = r.width();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(r.left() + w * 0.02, r.top() + w * 0.30, w * 0.80, w * 0.58));
    p.setBrush(QColor(30, 30, 30));
    p.drawEllipse(QRectF(r.left() + w * 0.22, r.top() + w * 0.46, w * 0.36, w * 0.30));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(r.left() + w * 0.34, r.top() + w * 0.60), w * 0.05, w * 0.05);
    p.setBrush(Qt::NoBrush);
    // The pen width also scales with w; in a 28-pixel symbol area it is about 2.2.
    p.setPen(QPen(QColor(250, 170, 30), w * 0.08, Qt::SolidLine, Qt::RoundCap));
    // Angles are in sixteenths of a degree, with 0 at three o'clock and positive counterclockwise,
    // so each arc runs from the right up to 80 degrees.
    p.drawArc(QRectF(r.left() + w * 0.50, r.top() + w * 0.02, w * 0.46, w * 0.46), 0 * 16, 80 * 16);
    p.drawArc(QRectF(r.left() + w * 0.60, r.top() + w * 0.14, w * 0.24, w * 0.24), 0 * 16, 80 * 16);
}

// Draws one speech bubble: a filled ellipse, a triangular tail below it near the left or right
// edge, and two eye dots just above the centre.
void bubble(QPainter &p, const QRectF &b, const QColor &fill, const QColor &eyes, bool tailLeft)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(b);
    QPainterPath tail;
    // The tail sits 22% of the width in from the chosen edge.
    const qreal x = tailLeft ? b.left() + b.width() * 0.22 : b.right() - b.width() * 0.22;
    tail.moveTo(x - b.width() * 0.08, b.bottom() - b.height() * 0.18);
    // The tail's tip points outward and reaches below the ellipse by 12% of its height.
    tail.lineTo(x + (tailLeft ? -b.width() * 0.10 : b.width() * 0.10), b.bottom() + b.height() * 0.12);
    tail.lineTo(x + b.width() * 0.10, b.bottom() - b.height() * 0.08);
    tail.closeSubpath();
    p.drawPath(tail);
    p.setBrush(eyes);
    const qreal e = b.width() * 0.08;
    p.drawEllipse(QPointF(b.center().x() - b.width() * 0.18, b.center().y() - b.height() * 0.08), e, e);
    p.drawEllipse(QPointF(b.center().x() + b.width() * 0.18, b.center().y() - b.height() * 0.08), e, e);
}

void weChatSymbol(QPainter &p, const QRectF &r)
{
    const qreal w = r.width();
    const QColor green(68, 190, 70);
    bubble(p, QRectF(r.left(), r.top() + w * 0.08, w * 0.68, w * 0.56), Qt::white, green, true);
    p.setPen(QPen(green, w * 0.04));
    p.setBrush(Qt::white);
    // The second bubble overlaps the first at the lower right and is painted after it, so it
    // covers the overlap.
    bubble(p, QRectF(r.left() + w * 0.36, r.top() + w * 0.40, w * 0.60, w * 0.48), Qt::white, green, false);
    p.setPen(QPen(green, w * 0.04));
    p.setBrush(Qt::NoBrush);
    // A green outline on the second bubble's ellipse separates it from the first where they
    // overlap.
    p.drawEllipse(QRectF(r.left() + w * 0.36, r.top() + w * 0.40, w * 0.60, w * 0.48));
}

void momentsSymbol(QPainter &p, const QRectF &r)
{
    // A camera aperture of six coloured blades.
    const QColor colours[] = {QColor(245, 80, 70), QColor(250, 180, 40), QColor(120, 200, 60),
                              QColor(40, 180, 220), QColor(70, 110, 230), QColor(170, 90, 220)};
    const QPointF c = r.center();
    const qreal radius = r.width() * 0.48;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        p.setBrush(colours[i]);
        // Each blade is a 50-degree wedge, one starting every 60 degrees, which leaves 10-degree
        // gaps between the six.
        p.drawPie(QRectF(c.x() - radius, c.y() - radius, radius * 2, radius * 2), i * 60 * 16, 50 * 16);
    }
    p.setBrush(Qt::white);
    // A white hole of 40% of the radius forms the centre of the aperture.
    p.drawEllipse(c, radius * 0.40, radius * 0.40);
}

void qzoneSymbol(QPainter &p, const QRectF &r)
{
    // A five-pointed star.
    const QPointF c = r.center() + QPointF(0, r.height() * 0.04);
    const qreal outer = r.width() * 0.50;
    const qreal inner = outer * 0.45;
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        // Ten points at 36-degree steps, starting straight up because y grows downward. They
        // alternate between outer tips and inner corners at 45% of the outer radius.
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        const qreal rad = (i % 2 == 0) ? outer : inner;
        const QPointF pt(c.x() + rad * std::cos(angle), c.y() + rad * std::sin(angle));
        if (i == 0)
            star.moveTo(pt);
        else
            star.lineTo(pt);
    }
    star.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(star);
}

void linkSymbol(QPainter &p, const QRectF &r)
{
    // Two links of a chain, tilted.
    const qreal w = r.width();
    // save and restore keep the translation and rotation from affecting later drawing on the same
    // painter.
    p.save();
    p.translate(r.center());
    p.rotate(-45);
    p.setPen(QPen(Qt::white, w * 0.11, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(-w * 0.50, -w * 0.17, w * 0.58, w * 0.34), w * 0.17, w * 0.17);
    // The two links overlap by 16% of the width around the centre: the first runs from -0.50 to
    // 0.08, and the second from -0.08 to 0.50.
    p.drawRoundedRect(QRectF(-w * 0.08, -w * 0.17, w * 0.58, w * 0.34), w * 0.17, w * 0.17);
    p.restore();
}

void logoSymbol(QPainter &p, const QRectF &r)
{
    // A young grain stalk: the app's name means "green grain".
    const qreal w = r.width();
    p.setPen(QPen(Qt::white, w * 0.06, Qt::SolidLine, Qt::RoundCap));
    // The stalk runs from the bottom edge up to 15% of the width below the top.
    p.drawLine(QPointF(r.center().x(), r.bottom()), QPointF(r.center().x(), r.top() + w * 0.15));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (int i = 0; i < 3; ++i) {
        // Three pairs of leaves sit at 20%, 42% and 64% of the width below the top, one leaf on
        // each side of the stalk.
        const qreal y = r.top() + w * (0.20 + i * 0.22);
        p.drawEllipse(QRectF(r.center().x() - w * 0.30, y, w * 0.28, w * 0.14));
        p.drawEllipse(QRectF(r.center().x() + w * 0.02, y, w * 0.28, w * 0.14));
    }
}

const QHash<QString, Art> &arts()
{
    // Built once, on first use, so the brand colour of the logo is read from the theme at that
    // moment only.
    static const QHash<QString, Art> table{
        {QStringLiteral("icon100_qq"), {QSize(50, 50), QColor(18, 183, 245), qqSymbol}},
        {QStringLiteral("icon100_wb"), {QSize(50, 50), QColor(230, 22, 45), weiboSymbol}},
        {QStringLiteral("icon100_wx"), {QSize(50, 50), QColor(68, 190, 70), weChatSymbol}},
        {QStringLiteral("icon100_pyq"), {QSize(50, 50), QColor(255, 255, 255), momentsSymbol}},
        {QStringLiteral("icon100_qqkj"), {QSize(50, 50), QColor(250, 190, 20), qzoneSymbol}},
        {QStringLiteral("icon100_link"), {QSize(50, 50), QColor(140, 150, 165), linkSymbol}},
        {QStringLiteral("logo250_qs"), {QSize(125, 125), qh::brandColor(), logoSymbol}},
    };
    return table;
}

} // namespace

namespace SharePictures {

QImage image(const QString &name)
{
    static QHash<QString, QImage> drawn;
    // An unknown name gives a null image and is not cached.
    const auto it = arts().constFind(name);
    if (it == arts().constEnd())
        return {};
    if (const auto hit = drawn.constFind(name); hit != drawn.constEnd())
        return *hit;
    constexpr qreal scale = 2.0;
    // Drawn at double size: a 50 by 50 icon becomes 100 by 100 pixels, and the logo 250 by 250.
    QImage img(it->size * scale, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        const QRectF all(QPointF(0, 0), QSizeF(it->size));
        // A white disc gets a light grey 1-pixel outline so its edge shows; other discs have no
        // pen.
        p.setPen(it->disc == Qt::white ? QPen(QColor(225, 225, 225), 1) : Qt::NoPen);
        p.setBrush(it->disc);
        // The half-pixel inset keeps the outline inside the image.
        p.drawEllipse(all.adjusted(0.5, 0.5, -0.5, -0.5));
        // 22% of the width comes off each side. That is 11 on a 50-wide icon, leaving a 28 by 28
        // symbol area, and 27.5 on the logo, leaving 70.
        const qreal inset = all.width() * 0.22;
        it->symbol(p, all.adjusted(inset, inset, -inset, -inset));
    }
    // The pixel ratio makes the image lay out at its logical size; the painter has already closed
    // at the end of the block above.
    img.setDevicePixelRatio(scale);
    drawn.insert(name, img);
    return img;
}

QSize naturalSize(const QString &name)
{
    const auto it = arts().constFind(name);
    // The logical size, or an invalid size for an unknown name; it is not the doubled pixel size
    // of the image.
    return it == arts().constEnd() ? QSize() : it->size;
}

} // namespace SharePictures
