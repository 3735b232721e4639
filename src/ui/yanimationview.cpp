/*
 * Draws the overlay's grey mark and drives its motion: setYProgressHUDAnimationType picks three
 * pulsing Dot children, a looping ring, or a cross or check that draws itself once. The ring and
 * the marks are Stroke entries in m_strokes. Animations started through qh::Animate write their
 * strokeStart, strokeEnd and m_rotation, and paintEvent trims each path with partialPath and draws
 * it rotated about the view's centre. showYProgressView scales a panel in or out and hands the end
 * to animationDidStop, which runs the stored block.
 */
#include "yanimationview.h"

#include "platform/widgets/animations.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>
#include <limits>

namespace {

const QString kLayerKey = QString();

// A dot of the loading mark: a disc that fills whatever size its scale
// gives it, so it stays round while it pulses.
class Dot : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(YAnimationView::markColor());
        p.drawEllipse(QRectF(rect()));
    }
};

// Clamps progress to 0..1 before easing; the InOutSine curve is built once and shared by every
// call.
qreal easeInOut(qreal t)
{
    static const QEasingCurve curve(QEasingCurve::InOutSine);
    return curve.valueForProgress(qBound<qreal>(0, t, 1));
}

} // namespace

YAnimationView *YAnimationView::shareView()
{
    return new YAnimationView(QRect(0, 0, 80, 30));
}

YAnimationView::YAnimationView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

YAnimationView::~YAnimationView() = default;

void YAnimationView::setYProgressHUDAnimationType(int mode)
{
    switch (mode) {
    case 0:
        showDefaultAnimation();
        break;
    case 1:
        showErrorAnimationWithIsError(true);
        break;
    case 2:
        showErrorAnimationWithIsError(false);
        break;
    case 3:
        showLoadCircleAnimation();
        break;
    default:
        break;
    }
}

void YAnimationView::showDefaultAnimation()
{
    const qreal size = 15;
    // Start delays in seconds: each dot's pulse begins 0.3 s after the previous one's, so the
    // pulses travel along the row.
    const float delays[] = {0.0f, 0.3f, 0.6f};
    qreal offset = 8;
    for (int i = 0; i < 3; ++i) {
        auto *dot = new Dot(this);
        dot->setObjectName(QStringLiteral("dot"));
        // With offset growing by 10, the left edges fall at 8, 33 and 58, leaving 10 px between
        // the 15 px dots; each dot is centred on half the view's height.
        dot->setGeometry(QRectF(i * size + offset, height() / 2.0 - size / 2, size, size).toRect());
        dot->show();
        animation(dot, delays[i]);
        offset += 10;
    }
}

void YAnimationView::animation(QWidget *dot, float delay)
{
    if (!dot)
        return;
    // Until its begin time a dot rests at its own size; then every 1.2 s it
    // jumps to 1.7 and shrinks to 0.9.
    qh::Animate::Options o(1200);
    o.easing = QEasingCurve::Linear;
    o.loopCount = -1;
    o.delayMs = qRound(delay * 1000);
    o.key = kLayerKey;
    qh::Animate::scale(dot, 0.9, o, {}, 1.7);
}

void YAnimationView::showLoadCircleAnimation()
{
    // Keeps the position but forces a 50 x 50 box, so the ring's side is 50 / 1.5 ≈ 33.3, centred
    // at (25, 25).
    setGeometry(QRect(pos(), QSize(50, 50)));
    const qreal side = height() / 1.5;
    Stroke ring;
    ring.path.addEllipse(QRectF(height() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side));
    ring.lineWidth = 2;
    const int index = int(m_strokes.size());
    m_strokes.append(ring);

    auto *spin = new QVariantAnimation;
    spin->setStartValue(0.0);
    spin->setEndValue(2 * M_PI);
    spin->setDuration(2000);
    spin->setLoopCount(-1);
    // The spin only stores the angle; paintEvent turns the painter by it about the view's centre,
    // which rotates every stroke in m_strokes, not just this ring.
    connect(spin, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_rotation = v.toReal();
        update();
    });
    qh::Animate::run(this, QStringLiteral("rotation"), spin);

    // The stroke group lasts 1.5 s, so its second pair of strokes is cut
    // off halfway in every round.
    auto *group = new QVariantAnimation;
    group->setStartValue(0.0);
    group->setEndValue(1.5);
    group->setDuration(1500);
    group->setLoopCount(-1);
    connect(group, &QVariantAnimation::valueChanged, this, [this, index](const QVariant &v) {
        applyRingTime(index, v.toReal());
    });
    qh::Animate::run(this, QStringLiteral("stroke"), group);
}

void YAnimationView::applyRingTime(int index, qreal t)
{
    if (index >= m_strokes.size())
        return;
    Stroke &s = m_strokes[index];
    // Up to 1 s the head runs from 0 to the end while the tail trails up to a quarter; after that
    // the head stays at the end and the tail chases it. At t = 1.25 the tail is at 0.25 + 0.75 ×
    // 0.146 ≈ 0.36 of the length.
    if (t < 1) {
        s.strokeStart = 0.25 * easeInOut(t);
        s.strokeEnd = easeInOut(t);
    } else {
        s.strokeStart = 0.25 + 0.75 * easeInOut(t - 1);
        s.strokeEnd = 1;
    }
    update();
}

void YAnimationView::showErrorAnimationWithIsError(bool isError)
{
    // Only the height changes, to 50; the width is kept, so on an 80-wide view the cross spans x
    // 26.7 to 53.3 and y 16.7 to 41.7.
    setGeometry(QRect(pos(), QSize(width(), 50)));
    const qreal w = width();
    const qreal h = height();
    Stroke mark;
    if (isError) {
        // Two separate bars; partialPath measures both as one length, so the second bar starts
        // drawing only after the first is complete.
        mark.path.moveTo(w / 3, h / 3);
        mark.path.lineTo(w / 1.5, h / 1.2);
        mark.path.moveTo(w / 1.5, h / 3);
        mark.path.lineTo(w / 3, h / 1.2);
    } else {
        mark.path.moveTo(w / 5, h / 2);
        mark.path.lineTo(w / 2.5, h / 1.2);
        mark.path.lineTo(w / 1.2, h / 4);
    }
    mark.lineWidth = 3;
    const int index = int(m_strokes.size());
    m_strokes.append(mark);

    auto *draw = new QVariantAnimation;
    draw->setStartValue(0.0);
    draw->setEndValue(1.0);
    draw->setDuration(500);
    connect(draw, &QVariantAnimation::valueChanged, this, [this, index](const QVariant &v) {
        if (index < m_strokes.size()) {
            m_strokes[index].strokeEnd = v.toReal();
            update();
        }
    });
    // The drawn mark stays once the stroke has run.
    qh::Animate::run(this, QStringLiteral("stroke%1").arg(index), draw, [self = QPointer<YAnimationView>(this), index](bool) {
        if (self && index < self->m_strokes.size()) {
            self->m_strokes[index].strokeEnd = 1;
            self->update();
        }
    });
}

void YAnimationView::showYProgressView(QWidget *view, const QString &key, bool isDismiss, Finish animationFinish)
{
    // The block is stored before the null check, so a null view still replaces the earlier block
    // but never runs it.
    m_animationFinish = std::move(animationFinish);
    if (!view)
        return;
    if (!isDismiss)
        dismissYProgressView(view, key);
    qh::Animate::Options o(200);
    o.easing = QEasingCurve::Linear;
    o.key = key;
    QPointer<YAnimationView> self(this);
    QPointer<QWidget> target(view);
    qh::Animate::scale(view, isDismiss ? 0.0 : 1.0, o, [self, target](bool finished) {
        // The view's own scale stays 1; only the animation scaled it.
        if (target)
            qh::ViewTransform::of(target)->setScale(1.0);
        if (self)
            self->animationDidStop(finished);
    }, isDismiss ? 1.0 : 0.0);
}

void YAnimationView::dismissYProgressView(QWidget *view, const QString &key)
{
    qh::Animate::stop(view, key);
}

void YAnimationView::animationDidStop(bool finished)
{
    Q_UNUSED(finished)
    if (m_animationFinish) {
        // The block is copied before it runs, so it may replace m_animationFinish through
        // setAnimationFinish without destroying the function still executing.
        const Finish block = m_animationFinish;
        block();
    }
}

QList<QWidget *> YAnimationView::dots() const
{
    return findChildren<QWidget *>(QStringLiteral("dot"), Qt::FindDirectChildrenOnly);
}

QPainterPath YAnimationView::partialPath(const QPainterPath &path, qreal from, qreal to)
{
    QPainterPath out;
    from = qBound<qreal>(0, from, 1);
    to = qBound<qreal>(0, to, 1);
    if (to <= from)
        return out;
    const QList<QPolygonF> polygons = path.toSubpathPolygons();
    qreal total = 0;
    for (const QPolygonF &poly : polygons)
        for (int i = 1; i < poly.size(); ++i)
            total += QLineF(poly.at(i - 1), poly.at(i)).length();
    if (total <= 0)
        return out;
    // Worked case: a single 100-long line with from 0.25 and to 0.5 gives a = 25 and b = 50, and
    // the segment is cut to its points at fractions 0.25 and 0.5.
    const qreal a = from * total;
    const qreal b = to * total;
    qreal walked = 0;
    for (const QPolygonF &poly : polygons) {
        bool drawing = false;
        for (int i = 1; i < poly.size(); ++i) {
            const QLineF seg(poly.at(i - 1), poly.at(i));
            const qreal len = seg.length();
            const qreal s0 = walked;
            const qreal s1 = walked + len;
            walked = s1;
            // Segments fully outside [a, b] or of zero length are skipped and end the current run,
            // so the next kept segment starts with moveTo instead of joining across the gap; each
            // polygon also starts a fresh run.
            if (len <= 0 || s1 <= a || s0 >= b) {
                drawing = false;
                continue;
            }
            const QPointF p0 = seg.pointAt(qMax<qreal>(0, (a - s0) / len));
            const QPointF p1 = seg.pointAt(qMin<qreal>(1, (b - s0) / len));
            if (!drawing)
                out.moveTo(p0);
            out.lineTo(p1);
            drawing = true;
        }
    }
    return out;
}

void YAnimationView::paintEvent(QPaintEvent *)
{
    if (m_strokes.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(qRadiansToDegrees(m_rotation));
    p.translate(-width() / 2.0, -height() / 2.0);
    for (const Stroke &s : m_strokes) {
        QPen pen(markColor(), s.lineWidth);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(partialPath(s.path, s.strokeStart, s.strokeEnd));
    }
}
