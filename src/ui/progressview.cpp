/*
 * Draws a round loading indicator whose ring is either a resting oval, a pull arc that grows with
 * setProgress, or a stroke that spins and grows while an endless animation runs. Two animations,
 * kept by key in m_animations, feed the rotation and the stroke fractions. paintEvent reads these
 * fields. stopProgressAnimation resets them to an upright, untrimmed ring. The constructor picks
 * the ring colour from the background and builds the resting oval.
 */
#include "progressview.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>
#include <QtMath>

#include <limits>

QPainterPath pullArcPath(const QPointF &centre, qreal radius, qreal start, qreal end)
{
    QPainterPath arc;
    // 48 steps give 49 points; with y growing downwards, growing angles run clockwise on screen.
    const int steps = 48;
    for (int i = 0; i <= steps; ++i) {
        const qreal a = start + (end - start) * i / steps;
        const QPointF pt(centre.x() + radius * qCos(a), centre.y() + radius * qSin(a));
        if (i == 0)
            arc.moveTo(pt);
        else
            arc.lineTo(pt);
    }
    return arc;
}

namespace {

QEasingCurve easeInEaseOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // Control points (0.42, 0) and (0.58, 1) give the usual ease-in-ease-out timing.
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

// The part of `path` between the fractions `from` and `to` of its length.
QPainterPath trimmed(const QPainterPath &path, qreal from, qreal to)
{
    QPainterPath out;
    // An empty path, or a range that is empty or reversed, draws nothing.
    if (path.isEmpty() || to <= from)
        return out;
    const int steps = 64;
    for (int i = 0; i <= steps; ++i) {
        const qreal t = from + (to - from) * i / steps;
        // pointAtPercent works on fractions of the path's length; the clamp keeps the fractions
        // inside 0...1.
        const QPointF pt = path.pointAtPercent(qBound(0.0, t, 1.0));
        if (i == 0)
            out.moveTo(pt);
        else
            out.lineTo(pt);
    }
    return out;
}

} // namespace

ProgressView::ProgressView(const QRectF &frame, const QColor &backgroundColor, QWidget *parent)
    : QWidget(parent)
    , m_backgroundColor(backgroundColor)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setGeometry(frame.toRect());
    // Only a background of exactly opaque white gets the grey ring.
    setProgressColorWithColor(backgroundColor);
    progressViewWithFrame(frame);
}

ProgressView::~ProgressView()
{
    stopProgressAnimation();
}

void ProgressView::progressViewWithFrame(const QRectF &frame)
{
    const qreal h = frame.height();
    // A height of 30 gives a side of 20 in the square (5, 5, 20, 20).
    const qreal side = h / 1.5;
    QPainterPath oval;
    oval.addEllipse(QRectF(h / 2 - side / 2, h / 2 - side / 2, side, side));
    m_bezierPath = oval;
    update();
}

void ProgressView::setProgress(float progress)
{
    // A pull of 45 gives 4.5, so the arc ends at 3 - pi/2 and sweeps 3 radians on a fixed radius
    // of 10.
    m_progress = progress / 10.0f;
    if (m_progress < 1.5f || m_progress > 7.5f)
        return;
    // An arc from the top running clockwise (y grows downwards) to
    // progress - pi/2 - 1.5, so pulls of 15 to 75 points draw 0 to 6 radians.
    const QPointF centre(width() / 2.0, height() / 2.0);
    const qreal radius = 10;
    const qreal start = -M_PI / 2;
    const qreal end = qreal(m_progress) - M_PI / 2 - 1.5;
    m_bezierPath = pullArcPath(centre, radius, start, end);
    update();
}

void ProgressView::setProgressColorWithColor(const QColor &color)
{
    // The comparison uses rgba(), so alpha counts: translucent white still gets a white ring.
    m_progressColor = (color.rgba() == QColor(Qt::white).rgba()) ? QColor::fromRgbF(0.5f, 0.5f, 0.5f) : QColor(Qt::white);
    update();
}

void ProgressView::startAnimationWithAnmationKey(const QString &key)
{
    // Stopping first leaves at most one rotation and one stroke animation at a time.
    stopProgressAnimation();

    // Both animations are children of the view, so they go away with it.
    auto *rotation = new QVariantAnimation(this);
    rotation->setStartValue(0.0);
    rotation->setEndValue(2 * M_PI);
    rotation->setDuration(2000);
    // A loop count of -1 repeats without end; each 2 s turn covers 2π radians.
    rotation->setLoopCount(-1);
    connect(rotation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_rotation = v.toReal();
        update();
    });
    m_animations.insert(RotationAnimationKey, rotation);

    // The stroke group: 1.5 s repeated, which cuts the second pair of
    // stroke animations off halfway each time round.
    auto *stroke = new QVariantAnimation(this);
    stroke->setStartValue(0.0);
    stroke->setEndValue(1.5);
    stroke->setDuration(1500);
    stroke->setLoopCount(-1);
    connect(stroke, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        applyStrokeTime(v.toReal());
    });
    m_animations.insert(key, stroke);
    m_progressLoaderAnimation = key;

    rotation->start();
    stroke->start();
}

void ProgressView::applyStrokeTime(qreal t)
{
    // The curve is built once and shared by every view.
    static const QEasingCurve curve = easeInEaseOut();
    if (t < 1.0) {
        // In the first second the head runs 0 to 1 while the tail trails at a quarter of it; at t
        // = 0.5 this gives a tail of 0.125 and a head of 0.5.
        m_strokeStart = 0.25 * curve.valueForProgress(t);
        m_strokeEnd = curve.valueForProgress(t);
    } else {
        // The tail then chases the fixed head; since the loop restarts at 1.5, t - 1 only reaches
        // 0.5, and the tail stops at 0.25 + 0.75 × 0.5 = 0.625.
        m_strokeStart = 0.25 + 0.75 * curve.valueForProgress(t - 1.0);
        m_strokeEnd = 1.0;
    }
    update();
}

void ProgressView::stopProgressAnimation()
{
    for (const QString &key : {RotationAnimationKey, m_progressLoaderAnimation}) {
        // take removes the entry. A QPointer that is null, or a key that was never inserted, just
        // skips the stop.
        if (auto anim = m_animations.take(key)) {
            anim->stop();
            anim->deleteLater();
        }
    }
    m_rotation = 0;
    m_strokeStart = 0;
    // A stroke range of 0 to 1 makes paintEvent draw the whole path untrimmed.
    m_strokeEnd = 1;
    update();
}

QStringList ProgressView::animationKeys() const
{
    QStringList keys;
    for (auto it = m_animations.cbegin(); it != m_animations.cend(); ++it) {
        if (it.value() && it.value()->state() == QAbstractAnimation::Running)
            keys << it.key();
    }
    // QHash order is unspecified, so the keys are sorted to give a stable list.
    keys.sort();
    return keys;
}

void ProgressView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    // The turn is about the centre and holds for everything painted, so the background turns with
    // the ring.
    p.translate(r.center());
    p.rotate(qRadiansToDegrees(m_rotation));
    p.translate(-r.center());
    p.setPen(Qt::NoPen);
    p.setBrush(m_backgroundColor);
    // A corner radius of half the height makes a capsule, or a circle when the view is square.
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(m_progressColor, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(m_strokeStart > 0 || m_strokeEnd < 1 ? trimmed(m_bezierPath, m_strokeStart, m_strokeEnd) : m_bezierPath);
}
