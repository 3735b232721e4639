/*
 * Draws the small pictures of the circle and author pages with QPainter when first asked for, and
 * keeps each one for the rest of the run. image() looks the name up in a static hash and otherwise
 * calls draw(). draw() maps each known name to one painter function and returns a null image for
 * any other name. That null image is cached as well, so an unknown name is not drawn again.
 */
#include "communitypictures.h"

#include "platform/base/theme.h"
#include "ui/rowkit.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace CommunityPictures {

namespace {

using RowPictures::canvas;

QImage search()
{
    QImage img = canvas(25, 25);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    // A ring of radius 6.5 centred at (11, 11) and a handle from (16, 16) to (21, 21), both in one
    // round-capped white pen.
    p.drawEllipse(QPointF(11, 11), 6.5, 6.5);
    p.drawLine(QPointF(16, 16), QPointF(21, 21));
    return img;
}

QImage arrow(bool open)
{
    QImage img = canvas(24, 24);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(153, 153, 153), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    // Open puts the middle point at y=15, below both ends at y=9, so the chevron points down;
    // closed swaps the heights so it points up.
    if (open) {
        path.moveTo(6, 9);
        path.lineTo(12, 15);
        path.lineTo(18, 9);
    } else {
        path.moveTo(6, 15);
        path.lineTo(12, 9);
        path.lineTo(18, 15);
    }
    p.drawPath(path);
    return img;
}

QImage shadowLine()
{
    QImage img = canvas(320, 3);
    QPainter p(&img);
    // The gradient runs down the 3 rows, from black at alpha 40 to alpha 0, so the line fades
    // below whatever it sits under.
    QLinearGradient g(0, 0, 0, 3);
    g.setColorAt(0, QColor(0, 0, 0, 40));
    g.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRectF(0, 0, 320, 3), g);
    return img;
}

QImage share()
{
    QImage img = canvas(25, 25);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1.8));
    p.setBrush(Qt::white);
    const QPointF a(18, 6), b(7, 12.5), c(18, 19);
    p.drawLine(a, b);
    p.drawLine(b, c);
    // Dots of radius 3 at the three ends of the two lines.
    for (const QPointF &pt : {a, b, c})
        p.drawEllipse(pt, 3, 3);
    return img;
}

QImage followButton(bool on)
{
    QImage img = canvas(165, 30);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(on ? QColor(200, 200, 200) : qh::brandColor());
    // Inset by half a point, the 164×29 body fits the 165×30 canvas; a radius of 15 makes its ends
    // fully round.
    p.drawRoundedRect(QRectF(0.5, 0.5, 164, 29), 15, 15);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(13);
    p.setFont(f);
    p.drawText(QRectF(0, 0, 165, 30), Qt::AlignCenter, on ? QStringLiteral("已关注") : QStringLiteral("+ 关注"));
    return img;
}

QImage draw(const QString &name)
{
    if (name == QLatin1String("icon50_search"))
        return search();
    if (name == QLatin1String("btn_arrow_open"))
        return arrow(true);
    if (name == QLatin1String("btn_arrow_close"))
        return arrow(false);
    if (name == QLatin1String("line_shadow"))
        return shadowLine();
    if (name == QLatin1String("icon50_share"))
        return share();
    // Both names reach one painter; only the "_on" suffix picks the grey fill and the other label.
    if (name == QLatin1String("btn330_add") || name == QLatin1String("btn330_add_on"))
        return followButton(name.endsWith(QLatin1String("_on")));
    return {};
}

} // namespace

QImage image(const QString &name)
{
    static QHash<QString, QImage> drawn;
    auto it = drawn.constFind(name);
    if (it != drawn.constEnd())
        return *it;
    // An unknown name stores a null image, so later calls return it straight from the hash.
    const QImage img = draw(name);
    drawn.insert(name, img);
    return img;
}

} // namespace CommunityPictures
