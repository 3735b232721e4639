/*
 * Supplies the message pages' small pictures and draws their chat bubbles in code. image hands the
 * avatar placeholder to the row kit and the two bar icons to the reading images, paints the error
 * and shield icons on a 20 by 20 canvas, and returns a null image for any other name. drawBubble
 * paints straight into the caller's painter at the given frame instead of returning an image,
 * since a bubble's size follows its text.
 */
#include "community/messages/messageimages.h"

#include "platform/base/theme.h"
#include "reading/web/readingimages.h"
#include "ui/rowkit.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Evaluated once at static initialisation, so the error icon and the right bubble both use the
// colour the theme gave at that point.
const QColor kBrand = qh::brandColor();

using RowPictures::canvas;

} // namespace

namespace MessageImages {

QImage image(const QString &name)
{
    if (name == QLatin1String("icon140_velto"))
        return RowPictures::image(name);
    // The bar items are the article page's.
    if (name == QLatin1String("icon50_more_red") || name == QLatin1String("icon50_back_red"))
        return ReadingImages::image(name);
    if (name == QLatin1String("icon40_error")) {
        // The circle is inset by 1 so its antialiased edge stays inside the 20 by 20 canvas; the
        // stroke from y 5 to 11.5 and the dot at 15 form a mark centred on x 10.
        QImage img = canvas(20, 20);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kBrand);
        p.drawEllipse(QRectF(1, 1, 18, 18));
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, 5), QPointF(10, 11.5));
        p.drawPoint(QPointF(10, 15));
        return img;
    }
    if (name == QLatin1String("icon40_shield")) {
        QImage img = canvas(20, 20);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shield;
        shield.moveTo(10, 1.5);
        shield.lineTo(17.5, 4.5);
        shield.cubicTo(17.5, 11, 14.5, 16, 10, 18.5);
        shield.cubicTo(5.5, 16, 2.5, 11, 2.5, 4.5);
        shield.closeSubpath();
        p.fillPath(shield, QColor(240, 160, 60));
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6.5, 6.5), QPointF(13.5, 13.5));
        return img;
    }
    return {};
}

void drawBubble(QPainter &painter, const QString &name, const QRectF &frame)
{
    const bool left = name == QLatin1String("talk_qipao1-1");
    const bool right = name == QLatin1String("talk_qipao2.png");
    if (!left && !right)
        return;
    constexpr qreal tail = 6;   // how far the tail reaches out of the body
    constexpr qreal radius = 8;
    // The body gives up the tail's width on the side the tail points to: a left frame from x 0 to
    // 100 gives a body from 6 to 100, and the tail fills 0 to 6.
    const QRectF body = left ? frame.adjusted(tail, 0, 0, 0) : frame.adjusted(0, 0, -tail, 0);
    QPainterPath path;
    path.addRoundedRect(body, radius, radius);
    // The tail sits level with the middle of the avatar (15 points down).
    const qreal y = frame.top() + qMin<qreal>(15, frame.height() / 2);
    QPainterPath tip;
    if (left) {
        // The tail's base starts 1 point inside the body so the two shapes overlap and their union
        // has no gap.
        tip.moveTo(body.left() + 1, y - 5);
        tip.lineTo(frame.left(), y);
        tip.lineTo(body.left() + 1, y + 5);
    } else {
        tip.moveTo(body.right() - 1, y - 5);
        tip.lineTo(frame.right(), y);
        tip.lineTo(body.right() - 1, y + 5);
    }
    tip.closeSubpath();
    // One united path lets the left bubble's outline run around body and tail together; drawn
    // apart, the body's border would cross the tail's base.
    path = path.united(tip);
    // save and restore hand the caller's pen, brush and render hints back unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (left) {
        painter.setPen(QPen(QColor(221, 221, 221), 0.5));
        painter.setBrush(Qt::white);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kBrand);
    }
    painter.drawPath(path);
    painter.restore();
}

} // namespace MessageImages
