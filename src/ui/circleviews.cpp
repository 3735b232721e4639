#include "circleviews.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// The arcs are given as angles in radians measured on a y-down screen
// (growing clockwise); Qt counts degrees x 16 growing counter-clockwise.
int qtAngle(qreal radians)
{
    return qRound(-qRadiansToDegrees(radians) * 16);
}

} // namespace

CircleView::CircleView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame);
    setAttribute(Qt::WA_TranslucentBackground);
}

void CircleView::drawRect(QPainter *p, const QRectF &) const
{
    const qreal w = width();
    const qreal h = height();
    QPen pen(Qt::red, 2);
    pen.setCapStyle(Qt::RoundCap);
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    const qreal r = w / 2 - 3;
    const qreal start = -M_PI / 3;
    const qreal end = start + double(m_progress) * 11 * M_PI / 6;
    // From `start` towards `end` with angles growing: clockwise on a y-down
    // screen, which is a negative span in Qt's terms.
    const QRectF box(w / 2 - r, h / 2 - r, 2 * r, 2 * r);
    p->drawArc(box, qtAngle(start), qtAngle(end) - qtAngle(start));
}

void CircleView::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    drawRect(&p, event->rect());
}

CircleProgressView::CircleProgressView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame);
    setAttribute(Qt::WA_TranslucentBackground);
}

void CircleProgressView::setProgress(float progress)
{
    m_progress = progress;
    update();
}

QColor CircleProgressView::trackTintColor()
{
    if (!m_trackTintColor.isValid())
        m_trackTintColor = QColor::fromRgbF(0, 0, 0, 0.7f);
    return m_trackTintColor;
}

QColor CircleProgressView::progressTintColor()
{
    if (!m_progressTintColor.isValid())
        m_progressTintColor = Qt::white;
    return m_progressTintColor;
}

qreal CircleProgressView::outerRadius(const QRectF &rect)
{
    return std::min(rect.width(), rect.height()) / 2 - 2;
}

void CircleProgressView::drawRect(QPainter *p, const QRectF &rect)
{
    const QPointF c(rect.width() / 2, rect.height() / 2);
    const qreal r = outerRadius(rect);
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);

    // The ring is drawn on a layer of its own so the punched-out middle
    // clears only the ring, not what lies under the view.
    QImage layer(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(devicePixelRatioF());
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.setPen(Qt::NoPen);
        // Track: one full turn.
        lp.setBrush(trackTintColor());
        lp.drawEllipse(box);
        // Progress: a slice from twelve o'clock, clockwise on the screen.
        const qreal degrees = double(m_progress) * 359.9;
        if (degrees != 0) {
            QPainterPath slice;
            slice.moveTo(c);
            slice.arcTo(box, 90, -degrees);
            slice.closeSubpath();
            lp.setBrush(progressTintColor());
            lp.drawPath(slice);
        }
        lp.setCompositionMode(QPainter::CompositionMode_Clear);
        lp.setBrush(Qt::black);
        const qreal inner = r - 2;
        lp.drawEllipse(QRectF(c.x() - inner, c.y() - inner, 2 * inner, 2 * inner));
    }
    p->drawImage(QPointF(0, 0), layer);
}

void CircleProgressView::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    drawRect(&p, event->rect());
}
