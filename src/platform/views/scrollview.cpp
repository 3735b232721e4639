#include "platform/views/scrollview.h"

#include "platform/base/clock.h"
#include "platform/views/frameanimator.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QWheelEvent>

#include <cmath>

namespace qh {

namespace {
constexpr qreal kDragThreshold = 6;        // points before a press becomes a drag
constexpr qreal kMaxVelocity = 4000;       // points per second
constexpr qreal kMinFlingVelocity = 50;    // slower releases just stop
constexpr qreal kDecelerationRate = 0.998; // per millisecond, inside the range
constexpr qreal kOverscrollBrake = 0.96;   // per millisecond, past an edge
constexpr qreal kSpringTauMs = 70;         // time constant of the way back
constexpr qreal kStopVelocity = 10;
constexpr int kSampleWindowMs = 100;
constexpr int kAnimateMs = 300;
constexpr int kPagingMs = 300;

QRect snapped(const QRectF &r)
{
    return QRect(qRound(r.x()), qRound(r.y()), qRound(r.width()), qRound(r.height()));
}
} // namespace

// Watches every mouse press in the app, so a drag that starts on a button
// or any other child still scrolls the nearest scroll view that can move
// that way, and the child's own press is cancelled.
class ScrollGestureFilter : public QObject
{
public:
    static void ensureInstalled()
    {
        static ScrollGestureFilter *filter = nullptr;
        if (!filter && qApp) {
            filter = new ScrollGestureFilter(qApp);
            qApp->installEventFilter(filter);
        }
    }

    explicit ScrollGestureFilter(QObject *parent) : QObject(parent) { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_synthesizing)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            return onPress(watched, static_cast<QMouseEvent *>(event));
        case QEvent::MouseMove:
            return onMove(static_cast<QMouseEvent *>(event));
        case QEvent::MouseButtonRelease:
            return onRelease(static_cast<QMouseEvent *>(event));
        default:
            return false;
        }
    }

private:
    static QList<ScrollView *> scrollViewsAbove(QWidget *w)
    {
        QList<ScrollView *> list;
        for (; w; w = w->parentWidget()) {
            if (auto *sv = qobject_cast<ScrollView *>(w))
                list.append(sv);
            if (w->isWindow())
                break;
        }
        return list;
    }

    bool onPress(QObject *watched, QMouseEvent *e)
    {
        if (e->button() != Qt::LeftButton)
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w)
            return false;
        if (m_active && e->timestamp() == m_pressTs)
            return false; // the same press travelling up to a parent
        m_active = true;
        m_pressTs = e->timestamp();
        m_pressGlobal = e->globalPosition();
        m_target = w;
        m_captured = nullptr;
        m_chain.clear();
        for (ScrollView *sv : scrollViewsAbove(w)) {
            m_chain.append(sv);
            sv->m_pressStoppedMotion = false;
            if (sv->m_motion != ScrollView::Motion::None && sv->m_decelerating) {
                // A finger on moving content stops it; that touch is no tap.
                sv->stopScrolling();
                sv->m_pressStoppedMotion = true;
            }
        }
        return false;
    }

    bool onMove(QMouseEvent *e)
    {
        if (!m_active || !(e->buttons() & Qt::LeftButton))
            return false;
        if (m_captured) {
            m_captured->m_eventMs = qint64(e->timestamp());
            m_captured->dragTo(m_captured->mapFromGlobal(e->globalPosition()));
            m_captured->m_eventMs = -1;
            return true;
        }
        const QPointF delta = e->globalPosition() - m_pressGlobal;
        if (std::abs(delta.x()) < kDragThreshold && std::abs(delta.y()) < kDragThreshold)
            return false;
        const bool vertical = std::abs(delta.y()) >= std::abs(delta.x());
        ScrollView *chosen = nullptr;
        for (const auto &sv : std::as_const(m_chain)) {
            if (!sv || !sv->isScrollEnabled() || !sv->isEnabled())
                continue;
            if (vertical ? sv->canScrollVertically() : sv->canScrollHorizontally()) {
                chosen = sv;
                break;
            }
        }
        if (!chosen) {
            m_active = false; // this press is not a scroll; leave it alone
            return false;
        }
        m_captured = chosen;
        cancelChildPress(e);
        chosen->m_eventMs = qint64(m_pressTs);
        chosen->beginDrag(chosen->mapFromGlobal(m_pressGlobal));
        chosen->m_eventMs = qint64(e->timestamp());
        chosen->dragTo(chosen->mapFromGlobal(e->globalPosition()));
        chosen->m_eventMs = -1;
        return true;
    }

    bool onRelease(QMouseEvent *e)
    {
        if (e->button() != Qt::LeftButton || !m_active)
            return false;
        m_active = false;
        QPointer<ScrollView> captured = m_captured;
        m_captured = nullptr;
        m_chain.clear();
        if (!captured)
            return false;
        captured->m_eventMs = qint64(e->timestamp());
        captured->dragTo(captured->mapFromGlobal(e->globalPosition()));
        const QPointF velocity = captured->releaseVelocity();
        captured->m_eventMs = -1;
        captured->endDrag(velocity);
        return true;
    }

    // The child that took the press must not act on it any more: give it a
    // release far outside itself, which buttons treat as a cancelled press.
    void cancelChildPress(QMouseEvent *e)
    {
        QWidget *grabber = QWidget::mouseGrabber();
        QWidget *target = grabber ? grabber : m_target.data();
        if (!target || qobject_cast<ScrollView *>(target))
            return;
        const QPointF outside(-100000, -100000);
        QMouseEvent release(QEvent::MouseButtonRelease, outside, target->mapToGlobal(outside), Qt::LeftButton,
                            Qt::NoButton, e->modifiers());
        m_synthesizing = true;
        QCoreApplication::sendEvent(target, &release);
        m_synthesizing = false;
    }

    bool m_active = false;
    bool m_synthesizing = false;
    quint64 m_pressTs = 0;
    QPointF m_pressGlobal;
    QPointer<QWidget> m_target;
    QPointer<ScrollView> m_captured;
    QList<QPointer<ScrollView>> m_chain;
};

ScrollView::ScrollView(QWidget *parent)
    : QWidget(parent)
    , m_frameTimer(new Timer(this))
{
    ScrollGestureFilter::ensureInstalled();
    m_frameTimer->setInterval(FrameAnimator::kFrameMs);
    connect(m_frameTimer, &Timer::timeout, this, &ScrollView::animationTick);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(true);
    setBackgroundColor(Qt::white);
}

ScrollView::~ScrollView()
{
    // The content widgets die with QWidget's destructor, after our members.
    for (const auto &w : std::as_const(m_contentWidgets)) {
        if (w) {
            disconnect(w, &QObject::destroyed, this, nullptr);
            w->removeEventFilter(this);
        }
    }
}

// --- Geometry -------------------------------------------------------------

void ScrollView::setContentOffset(const QPointF &offset)
{
    applyContentOffset(offset);
}

void ScrollView::applyContentOffset(const QPointF &offset)
{
    if (offset == m_offset)
        return;
    m_offset = offset;
    placeContentWidgets();
    layoutContent();
    Q_EMIT contentOffsetChanged(m_offset);
}

void ScrollView::setContentOffset(const QPointF &offset, bool animated)
{
    stopAnimation(false);
    if (!animated || offset == m_offset) {
        setContentOffset(offset);
        return;
    }
    m_motion = Motion::Animate;
    m_pagingSnap = false;
    m_animFrom = m_offset;
    m_animTo = offset;
    m_animStartMs = Clock::instance()->nowMSecs();
    m_animDuration = kAnimateMs;
    m_frameTimer->start();
}

void ScrollView::setContentSize(const QSizeF &size)
{
    if (size == m_contentSize)
        return;
    m_contentSize = size;
    placeContentWidgets();
    layoutContent();
    Q_EMIT contentSizeChanged(size);
    // A list that shrank while at rest would otherwise show empty space.
    if (!m_dragging && m_motion == Motion::None) {
        const QPointF maxOffset = maximumOffset();
        QPointF o = m_offset;
        if (o.y() > maxOffset.y())
            o.setY(maxOffset.y());
        if (o.x() > maxOffset.x())
            o.setX(maxOffset.x());
        if (o != m_offset)
            setContentOffset(o);
    }
}

void ScrollView::setContentInset(const EdgeInsets &inset)
{
    if (m_insetAnimator)
        m_insetAnimator->stop();
    applyContentInset(inset);
}

void ScrollView::applyContentInset(const EdgeInsets &inset)
{
    if (inset == m_inset)
        return;
    m_inset = inset;
    Q_EMIT contentInsetChanged(inset);
    // At rest the content follows a changed inset back into range; while a
    // finger or a deceleration moves it, the spring takes care of it.
    if (!m_dragging && !m_decelerating && m_motion == Motion::None && isOutOfBounds())
        setContentOffset(clampedOffset(m_offset));
}

void ScrollView::setContentInset(const EdgeInsets &inset, int durationMs, std::function<void(bool)> done)
{
    if (m_insetAnimator)
        m_insetAnimator->stop();
    const EdgeInsets from = m_inset;
    if (durationMs <= 0) {
        applyContentInset(inset);
        if (done)
            done(true);
        return;
    }
    QPointer<ScrollView> self(this);
    m_insetAnimator = FrameAnimator::animate(this, durationMs, [self, from, inset](qreal t) {
        if (!self)
            return;
        auto mix = [t](qreal a, qreal b) { return a + (b - a) * t; };
        self->applyContentInset(EdgeInsets(mix(from.top, inset.top), mix(from.left, inset.left),
                                           mix(from.bottom, inset.bottom), mix(from.right, inset.right)));
    }, [self, done = std::move(done)](bool finished) {
        if (self)
            self->m_insetAnimator = nullptr;
        if (done)
            done(finished);
    }, QEasingCurve::InOutQuad);
}

void ScrollView::setFrame(const QRectF &frame)
{
    setGeometry(snapped(frame));
}

QPointF ScrollView::minimumOffset() const
{
    return QPointF(-m_inset.left, -m_inset.top);
}

QPointF ScrollView::maximumOffset() const
{
    const QPointF minOffset = minimumOffset();
    return QPointF(qMax(minOffset.x(), m_contentSize.width() + m_inset.right - width()),
                   qMax(minOffset.y(), m_contentSize.height() + m_inset.bottom - height()));
}

QPointF ScrollView::clampedOffset(const QPointF &offset) const
{
    const QPointF lo = minimumOffset();
    const QPointF hi = maximumOffset();
    return QPointF(qBound(lo.x(), offset.x(), hi.x()), qBound(lo.y(), offset.y(), hi.y()));
}

bool ScrollView::canScrollVertically() const
{
    return m_alwaysBounceV || maximumOffset().y() > minimumOffset().y();
}

bool ScrollView::canScrollHorizontally() const
{
    return m_alwaysBounceH || maximumOffset().x() > minimumOffset().x();
}

void ScrollView::scrollRectToVisible(const QRectF &contentRect, bool animated)
{
    QPointF o = m_offset;
    if (contentRect.bottom() > o.y() + height())
        o.setY(contentRect.bottom() - height());
    if (contentRect.top() < o.y())
        o.setY(contentRect.top());
    if (contentRect.right() > o.x() + width())
        o.setX(contentRect.right() - width());
    if (contentRect.left() < o.x())
        o.setX(contentRect.left());
    setContentOffset(clampedOffset(o), animated);
}

void ScrollView::scrollToTop(bool animated)
{
    setContentOffset(QPointF(m_offset.x(), minimumOffset().y()), animated);
}

void ScrollView::stopScrolling()
{
    stopAnimation(false);
}

void ScrollView::setShowsScrollIndicators(bool shows)
{
    m_showIndicators = shows;
    update();
}

void ScrollView::setBackgroundColor(const QColor &color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
}

QColor ScrollView::backgroundColor() const
{
    return palette().color(QPalette::Window);
}

// --- Zoom -------------------------------------------------------------------

void ScrollView::setZoomLimits(qreal minimum, qreal maximum)
{
    if (minimum <= 0 || maximum < minimum)
        return;
    m_minZoom = minimum;
    m_maxZoom = maximum;
    setZoomScale(m_zoomScale);
}

void ScrollView::setZoomView(QWidget *view)
{
    m_zoomView = view;
    m_zoomBaseSize = view ? contentFrame(view).size() / m_zoomScale : QSizeF();
}

void ScrollView::setZoomScale(qreal scale, bool animated)
{
    const qreal target = qBound(m_minZoom, scale, m_maxZoom);
    auto apply = [this](qreal s) {
        m_zoomScale = s;
        if (m_zoomView) {
            const QSizeF size = m_zoomBaseSize * s;
            setContentFrame(m_zoomView, QRectF(QPointF(0, 0), size));
            setContentSize(size);
        }
        Q_EMIT zoomScaleChanged(s);
    };
    if (target == m_zoomScale)
        return;
    if (!animated) {
        apply(target);
        return;
    }
    const qreal from = m_zoomScale;
    QPointer<ScrollView> self(this);
    FrameAnimator::animate(this, kAnimateMs, [self, apply, from, target](qreal t) {
        if (self)
            apply(from + (target - from) * t);
    });
}

// --- Content widgets --------------------------------------------------------

void ScrollView::addContentWidget(QWidget *widget, const QRectF &frame)
{
    if (!widget || widget == this)
        return;
    const bool explicitlyHidden = widget->testAttribute(Qt::WA_WState_ExplicitShowHide) && widget->isHidden();
    if (!isContentWidget(widget)) {
        m_contentWidgets.append(widget);
        widget->installEventFilter(this);
        connect(widget, &QObject::destroyed, this, [this, widget] { m_contentFrames.remove(widget); });
    }
    m_contentFrames.insert(widget, frame);
    if (widget->parentWidget() != this)
        widget->setParent(this);
    widget->raise();
    widget->setGeometry(snapped(QRectF(frame.topLeft() - m_offset, frame.size())));
    if (!explicitlyHidden)
        widget->show();
}

void ScrollView::addContentWidget(QWidget *widget)
{
    if (!widget)
        return;
    addContentWidget(widget, QRectF(widget->geometry()));
}

void ScrollView::insertContentWidgetAtBack(QWidget *widget, const QRectF &frame)
{
    addContentWidget(widget, frame);
    if (widget)
        widget->lower();
}

void ScrollView::removeContentWidget(QWidget *widget)
{
    if (!widget || !isContentWidget(widget))
        return;
    widget->removeEventFilter(this);
    disconnect(widget, &QObject::destroyed, this, nullptr);
    m_contentWidgets.removeAll(widget);
    m_contentFrames.remove(widget);
    widget->hide();
    widget->setParent(nullptr);
}

bool ScrollView::isContentWidget(const QWidget *widget) const
{
    return widget && m_contentFrames.contains(widget);
}

QRectF ScrollView::contentFrame(const QWidget *widget) const
{
    return m_contentFrames.value(widget);
}

void ScrollView::setContentFrame(QWidget *widget, const QRectF &frame)
{
    if (!isContentWidget(widget)) {
        addContentWidget(widget, frame);
        return;
    }
    m_contentFrames.insert(widget, frame);
    widget->setGeometry(snapped(QRectF(frame.topLeft() - m_offset, frame.size())));
}

QList<QWidget *> ScrollView::contentWidgets() const
{
    QList<QWidget *> list;
    for (const auto &w : m_contentWidgets) {
        if (w)
            list.append(w);
    }
    return list;
}

void ScrollView::placeContentWidgets()
{
    m_contentWidgets.removeAll(nullptr);
    m_placing = true;
    for (const auto &w : std::as_const(m_contentWidgets)) {
        const QRectF frame = m_contentFrames.value(w.data());
        w->setGeometry(snapped(QRectF(frame.topLeft() - m_offset, frame.size())));
    }
    m_placing = false;
}

bool ScrollView::eventFilter(QObject *watched, QEvent *event)
{
    // A content widget resized from outside keeps its new size.
    if (event->type() == QEvent::Resize && !m_placing) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && m_contentFrames.contains(w)) {
            QRectF frame = m_contentFrames.value(w);
            const QSize s = static_cast<QResizeEvent *>(event)->size();
            if (qRound(frame.width()) != s.width() || qRound(frame.height()) != s.height()) {
                frame.setSize(QSizeF(s));
                m_contentFrames.insert(w, frame);
                contentWidgetResized(w);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ScrollView::contentWidgetResized(QWidget *widget)
{
    Q_UNUSED(widget)
}

void ScrollView::layoutContent()
{
}

// --- Observation ------------------------------------------------------------

QMetaObject::Connection ScrollView::observeContentOffset(QObject *owner, std::function<void(QPointF)> fn, bool initial)
{
    if (!owner || !fn)
        return {};
    auto c = connect(this, &ScrollView::contentOffsetChanged, owner, [fn](const QPointF &o) { fn(o); });
    if (initial)
        fn(m_offset);
    return c;
}

QMetaObject::Connection ScrollView::observeContentSize(QObject *owner, std::function<void(QSizeF)> fn, bool initial)
{
    if (!owner || !fn)
        return {};
    auto c = connect(this, &ScrollView::contentSizeChanged, owner, [fn](const QSizeF &s) { fn(s); });
    if (initial)
        fn(m_contentSize);
    return c;
}

QMetaObject::Connection ScrollView::observeContentInset(QObject *owner, std::function<void(EdgeInsets)> fn, bool initial)
{
    if (!owner || !fn)
        return {};
    auto c = connect(this, &ScrollView::contentInsetChanged, owner, [fn](const EdgeInsets &i) { fn(i); });
    if (initial)
        fn(m_inset);
    return c;
}

QMetaObject::Connection ScrollView::observeFrame(QObject *owner, std::function<void(QRectF)> fn, bool initial)
{
    if (!owner || !fn)
        return {};
    auto c = connect(this, &ScrollView::frameChanged, owner, [fn](const QRectF &f) { fn(f); });
    if (initial)
        fn(frame());
    return c;
}

// --- Dragging ---------------------------------------------------------------

void ScrollView::beginDrag(const QPointF &pos)
{
    if (!m_scrollEnabled)
        return;
    stopAnimation(false);
    m_tracking = true;
    m_dragging = true;
    m_dragStartPos = pos;
    m_dragStartOffset = m_offset;
    m_samples.clear();
    noteDragSample(pos);
    Q_EMIT willBeginDragging();
}

void ScrollView::dragTo(const QPointF &pos)
{
    if (!m_dragging)
        return;
    noteDragSample(pos);
    const QPointF delta = pos - m_dragStartPos;
    QPointF proposed = m_dragStartOffset - delta;
    const QPointF lo = minimumOffset();
    const QPointF hi = maximumOffset();
    auto band = [this](qreal value, qreal low, qreal high, qreal extent, bool scrollable, qreal current) {
        if (!scrollable)
            return current;
        if (value < low) {
            if (!m_bounces)
                return low;
            return low - qMin(extent, (low - value) * m_overscrollFactor);
        }
        if (value > high) {
            if (!m_bounces)
                return high;
            return high + qMin(extent, (value - high) * m_overscrollFactor);
        }
        return value;
    };
    proposed.setX(band(proposed.x(), lo.x(), hi.x(), width(), canScrollHorizontally(), m_offset.x()));
    proposed.setY(band(proposed.y(), lo.y(), hi.y(), height(), canScrollVertically(), m_offset.y()));
    setContentOffset(proposed);
}

void ScrollView::endDrag(const QPointF &velocity)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    m_tracking = false;
    // Finger velocity to offset velocity, limited to what a flick gives.
    QPointF v(-velocity.x(), -velocity.y());
    v.setX(canScrollHorizontally() ? qBound(-kMaxVelocity, v.x(), kMaxVelocity) : 0);
    v.setY(canScrollVertically() ? qBound(-kMaxVelocity, v.y(), kMaxVelocity) : 0);
    if (isOutOfBounds())
        v = {}; // past an edge the content only springs back
    if (!m_bounces) {
        // A flick against a wall goes nowhere.
        const QPointF lo = minimumOffset();
        const QPointF hi = maximumOffset();
        if ((v.x() < 0 && m_offset.x() <= lo.x()) || (v.x() > 0 && m_offset.x() >= hi.x()))
            v.setX(0);
        if ((v.y() < 0 && m_offset.y() <= lo.y()) || (v.y() > 0 && m_offset.y() >= hi.y()))
            v.setY(0);
    }

    QPointF pageTarget;
    if (m_paging) {
        pageTarget = pagingTarget(v);
        if (pageTarget == m_offset) {
            Q_EMIT didEndDragging(false);
            return;
        }
    } else if (!isOutOfBounds() && std::hypot(v.x(), v.y()) < kMinFlingVelocity) {
        Q_EMIT didEndDragging(false);
        return;
    }

    m_decelerating = true;
    QPointer<ScrollView> self(this);
    Q_EMIT didEndDragging(true);
    if (!self)
        return;
    Q_EMIT willBeginDecelerating();
    if (!self)
        return;
    // Observers learn the release position at once, with the finger up:
    // pull-to-refresh and load-more act on exactly this notice.
    Q_EMIT contentOffsetChanged(m_offset);
    if (!self || !m_decelerating)
        return;

    m_lastFrameMs = Clock::instance()->nowMSecs();
    if (m_paging) {
        m_motion = Motion::Animate;
        m_pagingSnap = true;
        m_animFrom = m_offset;
        m_animTo = pageTarget;
        m_animStartMs = m_lastFrameMs;
        m_animDuration = kPagingMs;
    } else {
        m_motion = Motion::Decelerate;
        m_velocity = v;
    }
    m_frameTimer->start();
}

QPointF ScrollView::pagingTarget(const QPointF &velocity) const
{
    auto axis = [](qreal offset, qreal start, qreal page, qreal v, qreal low, qreal high) {
        if (page <= 0)
            return offset;
        qreal index = std::round((offset - low) / page);
        const qreal startIndex = std::round((start - low) / page);
        if (v > kMinFlingVelocity * 4)
            index = startIndex + 1;
        else if (v < -kMinFlingVelocity * 4)
            index = startIndex - 1;
        return qBound(low, low + index * page, high);
    };
    const QPointF lo = minimumOffset();
    const QPointF hi = maximumOffset();
    return QPointF(axis(m_offset.x(), m_dragStartOffset.x(), width(), velocity.x(), lo.x(), hi.x()),
                   axis(m_offset.y(), m_dragStartOffset.y(), height(), velocity.y(), lo.y(), hi.y()));
}

void ScrollView::noteDragSample(const QPointF &pos)
{
    const qint64 ms = m_eventMs >= 0 ? m_eventMs : Clock::instance()->nowMSecs();
    m_samples.append({pos, ms});
    while (m_samples.size() > 2 && ms - m_samples.first().ms > kSampleWindowMs)
        m_samples.removeFirst();
}

QPointF ScrollView::releaseVelocity() const
{
    if (m_samples.size() < 2)
        return {};
    const Sample &last = m_samples.last();
    // Samples older than the window, or a finger that rested, give no speed.
    const Sample *first = nullptr;
    for (const Sample &s : m_samples) {
        if (last.ms - s.ms <= kSampleWindowMs) {
            first = &s;
            break;
        }
    }
    if (!first || first == &last)
        return {};
    const qreal dt = qMax<qint64>(8, last.ms - first->ms) / 1000.0;
    return (last.pos - first->pos) / dt;
}

void ScrollView::stopAnimation(bool notify)
{
    if (m_motion == Motion::None)
        return;
    const bool wasDecelerating = m_decelerating;
    const bool wasAnimating = m_motion == Motion::Animate && !m_pagingSnap;
    m_motion = Motion::None;
    m_frameTimer->stop();
    m_decelerating = false;
    m_velocity = {};
    if (notify) {
        if (wasDecelerating)
            Q_EMIT didEndDecelerating();
        else if (wasAnimating)
            Q_EMIT didEndScrollingAnimation();
    }
}

void ScrollView::animationTick()
{
    const qint64 now = Clock::instance()->nowMSecs();
    if (m_motion == Motion::Animate) {
        const qreal t = m_animDuration > 0 ? qMin<qreal>(1.0, qreal(now - m_animStartMs) / m_animDuration) : 1.0;
        const qreal eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
        QPointer<ScrollView> self(this);
        setContentOffset(m_animFrom + (m_animTo - m_animFrom) * eased);
        if (self && t >= 1.0)
            stopAnimation(true);
        return;
    }
    if (m_motion != Motion::Decelerate)
        return;

    const qreal dtMs = qMax<qint64>(1, now - m_lastFrameMs);
    m_lastFrameMs = now;
    const qreal dt = dtMs / 1000.0;
    QPointF pos = m_offset;
    QPointF v = m_velocity;
    bool settled = true;

    auto stepAxis = [&](qreal &p, qreal &vel, qreal low, qreal high, bool scrollable) {
        if (!scrollable) {
            vel = 0;
            return;
        }
        const bool below = p < low;
        const bool above = p > high;
        if (!below && !above) {
            vel *= std::pow(kDecelerationRate, dtMs);
            p += vel * dt;
            if ((p < low || p > high) && !m_bounces) {
                p = qBound(low, p, high);
                vel = 0;
            }
            if (std::abs(vel) >= kStopVelocity)
                settled = false;
            else
                vel = 0;
            if (p < low || p > high)
                settled = false;
            return;
        }
        const qreal edge = below ? low : high;
        const bool outward = below ? vel < 0 : vel > 0;
        if (outward && std::abs(vel) > kStopVelocity) {
            p += vel * dt;
            vel *= std::pow(kOverscrollBrake, dtMs);
            settled = false;
            return;
        }
        vel = 0;
        p = edge + (p - edge) * std::exp(-dtMs / kSpringTauMs);
        if (std::abs(p - edge) < 0.5)
            p = edge;
        else
            settled = false;
    };
    // The range is read on every frame: observers may change the insets
    // while the content moves (a refresh holding the content down).
    const QPointF lo = minimumOffset();
    const QPointF hi = maximumOffset();
    qreal px = pos.x(), py = pos.y(), vx = v.x(), vy = v.y();
    stepAxis(px, vx, lo.x(), hi.x(), canScrollHorizontally());
    stepAxis(py, vy, lo.y(), hi.y(), canScrollVertically());
    m_velocity = QPointF(vx, vy);
    QPointer<ScrollView> self(this);
    setContentOffset(QPointF(px, py));
    if (self && settled && m_motion == Motion::Decelerate)
        stopAnimation(true);
}

// --- Events -----------------------------------------------------------------

bool ScrollView::event(QEvent *event)
{
    return QWidget::event(event);
}

void ScrollView::mousePressEvent(QMouseEvent *event)
{
    m_pressPos = event->position();
    event->accept();
}

void ScrollView::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void ScrollView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (m_pressStoppedMotion) {
        m_pressStoppedMotion = false;
        return;
    }
    if (rect().contains(event->position().toPoint()))
        Q_EMIT tapped(event->position());
}

void ScrollView::wheelEvent(QWheelEvent *event)
{
    if (!m_scrollEnabled) {
        event->ignore();
        return;
    }
    QPointF delta = event->pixelDelta();
    if (delta.isNull())
        delta = QPointF(event->angleDelta()) / 120.0 * 60.0; // one notch: 60 points
    if (!canScrollVertically() && canScrollHorizontally() && delta.x() == 0)
        delta = QPointF(delta.y(), 0);
    const QPointF target = clampedOffset(m_offset - delta);
    if (target == m_offset) {
        event->ignore(); // let an outer scroll view have it
        return;
    }
    stopAnimation(true);
    setContentOffset(target);
    event->accept();
}

void ScrollView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeContentWidgets();
    layoutContent();
    Q_EMIT frameChanged(frame());
}

void ScrollView::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    Q_EMIT frameChanged(frame());
}

void ScrollView::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
}

} // namespace qh
