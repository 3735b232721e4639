#include "platform/views/scrollview.h"

#include "platform/views/desktopkeys.h"

#include "platform/base/clock.h"
#include "platform/views/frameanimator.h"
#include "platform/views/gestures.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QKeyEvent>
#include <QWheelEvent>

#include <cmath>

namespace qh {

namespace {
constexpr qreal kMaxVelocity = 4000;       // points per second
constexpr qreal kMinFlingVelocity = 50;    // slower releases just stop
constexpr qreal kDecelerationRate = 0.998; // per millisecond, inside the range
constexpr qreal kOverscrollBrake = 0.96;   // per millisecond, past an edge
constexpr qreal kSpringTauMs = 70;         // time constant of the way back
constexpr qreal kStopVelocity = 10;
constexpr int kSampleWindowMs = 100;
constexpr int kAnimateMs = 300;
constexpr int kPagingMs = 300;
constexpr qreal kWheelNotch = 60;          // points per notch of a mouse wheel
constexpr qreal kWheelPullGain = 4.0 / 3;  // one notch past an edge pulls 80 points
constexpr qreal kWheelPullMax = 120;
constexpr qreal kKeyStep = 40;

// Widget geometry is made of ints, and rounding a number outside their
// range (or not a number) is undefined: such a coordinate is brought into a
// range where a rectangle's far edge still fits an int. Nothing on screen
// lies that far away.
constexpr qreal kCoordinateLimit = 1 << 28;

int coordinate(qreal v)
{
    return std::isfinite(v) ? qRound(qBound(-kCoordinateLimit, v, kCoordinateLimit)) : 0;
}

QRect snapped(const QRectF &r)
{
    return QRect(coordinate(r.x()), coordinate(r.y()), qMax(0, coordinate(r.width())), qMax(0, coordinate(r.height())));
}

// Offsets, sizes and insets from outside are kept to finite numbers within
// the content plane's reach; `fallback` stands for one that is not a number.
qreal finiteExtent(qreal v, qreal fallback = 0)
{
    return std::isfinite(v) ? qBound(-ScrollView::kMaxExtent, v, ScrollView::kMaxExtent) : fallback;
}

EdgeInsets finiteInsets(const EdgeInsets &inset)
{
    return EdgeInsets(finiteExtent(inset.top), finiteExtent(inset.left), finiteExtent(inset.bottom),
                      finiteExtent(inset.right));
}

// Whether a scroll view around `view` can take a vertical wheel.
bool hasVerticalScrollingAncestor(const QWidget *view)
{
    for (QWidget *w = view->parentWidget(); w; w = w->parentWidget()) {
        auto *outer = qobject_cast<ScrollView *>(w);
        if (outer && outer->isScrollEnabled()
            && (outer->alwaysBounceVertical() || outer->maximumOffset().y() > outer->minimumOffset().y()))
            return true;
    }
    return false;
}

// Whether the wheel at `pos` came up from a list inside `view` that scrolls
// vertically: that list passed it on at its end, which is no sideways turn.
bool fromVerticalScrollingDescendant(const QWidget *view, QPoint pos)
{
    for (QWidget *w = view->childAt(pos); w && w != view; w = w->parentWidget()) {
        auto *inner = qobject_cast<ScrollView *>(w);
        if (inner && inner->isScrollEnabled()
            && (inner->alwaysBounceVertical() || inner->maximumOffset().y() > inner->minimumOffset().y()))
            return true;
    }
    return false;
}

} // namespace

ScrollView::ScrollView(QWidget *parent)
    : QWidget(parent)
    , m_frameTimer(new Timer(this))
{
    ensureGestureArena();
    m_frameTimer->setInterval(FrameAnimator::kFrameMs);
    connect(m_frameTimer, &Timer::timeout, this, &ScrollView::animationTick);
    m_wheelEndTimer = new Timer(this);
    m_wheelEndTimer->setSingleShot(true);
    m_wheelEndTimer->setInterval(kWheelRestMs);
    connect(m_wheelEndTimer, &Timer::timeout, this, &ScrollView::endWheelBurst);
    // A click gives a list the keyboard (arrows, Page Up/Down, Home/End).
    setFocusPolicy(Qt::ClickFocus);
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

void ScrollView::applyContentOffset(const QPointF &proposed)
{
    const QPointF offset(finiteExtent(proposed.x(), m_offset.x()), finiteExtent(proposed.y(), m_offset.y()));
    if (offset == m_offset)
        return;
    m_offset = offset;
    placeContentWidgets();
    layoutContent();
    Q_EMIT contentOffsetChanged(m_offset);
}

void ScrollView::shiftContentOffset(const QPointF &delta)
{
    m_dragStartOffset += delta;
    m_animFrom += delta;
    m_animTo += delta;
    applyContentOffset(m_offset + delta);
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

void ScrollView::setContentSize(const QSizeF &proposed)
{
    const QSizeF size(qMax<qreal>(0, finiteExtent(proposed.width())), qMax<qreal>(0, finiteExtent(proposed.height())));
    if (size == m_contentSize)
        return;
    m_contentSize = size;
    placeContentWidgets();
    layoutContent();
    Q_EMIT contentSizeChanged(size);
    if (m_contentUpdates == 0)
        keepOffsetWithinContent();
    else
        m_clampDeferred = true;
}

void ScrollView::keepOffsetWithinContent()
{
    // A list that shrank while at rest would otherwise show empty space.
    if (m_dragging || m_motion != Motion::None)
        return;
    const QPointF maxOffset = maximumOffset();
    QPointF o = m_offset;
    if (o.y() > maxOffset.y())
        o.setY(maxOffset.y());
    if (o.x() > maxOffset.x())
        o.setX(maxOffset.x());
    if (o != m_offset)
        setContentOffset(o);
}

void ScrollView::beginContentUpdate()
{
    ++m_contentUpdates;
}

void ScrollView::endContentUpdate()
{
    if (m_contentUpdates > 0 && --m_contentUpdates == 0 && m_clampDeferred) {
        m_clampDeferred = false;
        keepOffsetWithinContent();
    }
}

void ScrollView::setContentInset(const EdgeInsets &inset)
{
    if (m_insetAnimator)
        m_insetAnimator->stop();
    applyContentInset(inset);
}

void ScrollView::applyContentInset(const EdgeInsets &proposed)
{
    const EdgeInsets inset = finiteInsets(proposed);
    if (inset == m_inset)
        return;
    m_inset = inset;
    // Pinned section headers sit by the top inset: they move with it even
    // when the offset stays where it is.
    layoutContent();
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

void ScrollView::stopScrolling()
{
    stopAnimation(false);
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
    if (!std::isfinite(scale))
        return;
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
            if (coordinate(frame.width()) != s.width() || coordinate(frame.height()) != s.height()) {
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

// --- Dragging ---------------------------------------------------------------

void ScrollView::beginDrag(const QPointF &pos)
{
    if (!m_scrollEnabled)
        return;
    if (m_wheelPulling) {
        // A finger takes over a wheel pull.
        m_wheelPulling = false;
        m_wheelBurst = false;
        m_wheelPull = 0;
        m_wheelEndTimer->stop();
    }
    stopAnimation(false);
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
            return low - qMin(extent, low - value);
        }
        if (value > high) {
            if (!m_bounces)
                return high;
            return high + qMin(extent, value - high);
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
    if (std::exchange(m_keyTurn, false))
        DesktopKeys::slideEnded(this);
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
    // Ctrl + wheel is a pinch (see PinchGesture); not a scroll.
    if (!m_scrollEnabled || (event->modifiers() & Qt::ControlModifier) || (m_dragging && !m_wheelPulling)) {
        event->ignore();
        return;
    }
    if (event->phase() == Qt::ScrollEnd) {
        if (m_wheelBurst) {
            endWheelBurst();
            event->accept();
        } else {
            event->ignore();
        }
        return;
    }
    QPointF delta = event->pixelDelta();
    if (delta.isNull())
        delta = QPointF(event->angleDelta()) / 120.0 * kWheelNotch;
    if (delta.x() == 0 && delta.y() != 0 && canScrollHorizontally()) {
        // Shift turns the wheel sideways. Without it, a row that scrolls only
        // sideways leaves a vertical wheel to the page around it, so the page
        // does not stop under the pointer; alone (a pager), it turns the wheel.
        if (event->modifiers() & Qt::ShiftModifier) {
            delta = QPointF(delta.y(), 0);
        } else if (!canScrollVertically()) {
            if (hasVerticalScrollingAncestor(this) || fromVerticalScrollingDescendant(this, event->position().toPoint())) {
                event->ignore();
                return;
            }
            delta = QPointF(delta.y(), 0);
        }
    }
    if (delta.isNull()) {
        event->ignore();
        return;
    }
    const bool momentum = event->phase() == Qt::ScrollMomentum;
    if (!m_wheelBurst) {
        // A burst is the run of wheel events until the wheel rests.
        stopAnimation(true);
        m_wheelBurst = true;
        m_wheelBurstStart = m_offset;
        m_wheelBurstAtTop = m_offset.y() <= minimumOffset().y() + 0.5;
    }
    m_wheelEndTimer->start();

    if (m_wheelPulling) {
        const qreal toward = m_wheelPullSign * -delta.y();
        m_wheelPull = qMax<qreal>(0, m_wheelPull + (momentum ? 0 : toward));
        const qreal edge = m_wheelPullSign < 0 ? minimumOffset().y() : maximumOffset().y();
        setContentOffset(QPointF(m_offset.x(), edge + m_wheelPullSign * qMin(kWheelPullMax, m_wheelPull * kWheelPullGain)));
        event->accept();
        return;
    }

    const QPointF target = m_offset - delta;
    const QPointF clamped = clampedOffset(target);
    const qreal over = target.y() - clamped.y();
    // Past the end the wheel pulls like a finger (load more); past the top
    // only a burst that began at rest at the top pulls (refresh): scrolling
    // up to the top must not refresh by momentum.
    const bool pull = over != 0 && !momentum && m_bounces && canScrollVertically()
        && (over > 0 || m_wheelBurstAtTop);
    if (pull) {
        if (clamped != m_offset)
            setContentOffset(clamped);
        m_wheelPulling = true;
        m_wheelPullSign = over > 0 ? 1 : -1;
        m_wheelPull = std::abs(over);
        m_dragging = true;
        m_dragStartOffset = m_offset;
        m_samples.clear();
        QPointer<ScrollView> self(this);
        Q_EMIT willBeginDragging();
        if (!self || !m_wheelPulling)
            return;
        const qreal edge = m_wheelPullSign < 0 ? minimumOffset().y() : maximumOffset().y();
        setContentOffset(QPointF(m_offset.x(), edge + m_wheelPullSign * qMin(kWheelPullMax, m_wheelPull * kWheelPullGain)));
        event->accept();
        return;
    }
    if (clamped == m_offset && !m_paging) {
        event->ignore(); // let an outer scroll view have it
        return;
    }
    setContentOffset(clamped);
    if (m_offset.y() > minimumOffset().y() + 0.5)
        m_wheelBurstAtTop = false; // it left the top: coming back is no pull
    event->accept();
}

void ScrollView::endWheelBurst()
{
    m_wheelEndTimer->stop();
    if (!m_wheelBurst)
        return;
    m_wheelBurst = false;
    if (m_wheelPulling) {
        // The release of the pull: refresh and load-more act on it.
        m_wheelPulling = false;
        m_wheelPull = 0;
        endDrag({});
        return;
    }
    if (m_paging && !m_dragging && m_motion == Motion::None) {
        const QPointF target = wheelPagingTarget();
        if (target != m_offset)
            setContentOffset(target, true);
    }
}

QPointF ScrollView::wheelPagingTarget() const
{
    // The nearest page; a burst that moved a quarter of a page goes on to
    // the next one, so one short turn of the wheel turns the page.
    auto axis = [](qreal offset, qreal start, qreal page, qreal low, qreal high) {
        if (page <= 0)
            return offset;
        const qreal startIndex = std::round((start - low) / page);
        qreal index = std::round((offset - low) / page);
        const qreal moved = offset - (low + startIndex * page);
        if (index == startIndex && std::abs(moved) >= page / 4)
            index += moved > 0 ? 1 : -1;
        return qBound(low, low + index * page, high);
    };
    const QPointF lo = minimumOffset();
    const QPointF hi = maximumOffset();
    return QPointF(canScrollHorizontally() ? axis(m_offset.x(), m_wheelBurstStart.x(), width(), lo.x(), hi.x()) : m_offset.x(),
                   canScrollVertically() ? axis(m_offset.y(), m_wheelBurstStart.y(), height(), lo.y(), hi.y()) : m_offset.y());
}

void ScrollView::pullAndRelease(Qt::Edge edge)
{
    if (!m_scrollEnabled || m_dragging || !m_bounces)
        return;
    stopAnimation(true);
    const QPointF lo = minimumOffset();
    const QPointF hi = maximumOffset();
    constexpr qreal pull = kWheelNotch * kWheelPullGain;
    QPointF to = m_offset;
    switch (edge) {
    case Qt::TopEdge: to.setY(lo.y() - pull); break;
    case Qt::BottomEdge: to.setY(hi.y() + pull); break;
    case Qt::LeftEdge: to.setX(lo.x() - pull); break;
    case Qt::RightEdge: to.setX(hi.x() + pull); break;
    }
    beginDrag(m_offset);
    if (!m_dragging)
        return;
    QPointer<ScrollView> self(this);
    setContentOffset(to);
    if (self)
        endDrag({});
}

void ScrollView::keyPressEvent(QKeyEvent *event)
{
    if (!m_scrollEnabled || m_dragging || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QWidget::keyPressEvent(event);
        return;
    }
    const bool vertical = canScrollVertically();
    const bool horizontal = canScrollHorizontally();
    // A row that scrolls only sideways inside a list leaves the keys that
    // move through a page (Page Up/Down, Space, Home, End) to the list, as
    // it leaves it a vertical wheel: the reader moves the page, not the row
    // a click happened to focus. Left and Right still turn the row.
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Space:
    case Qt::Key_Home:
    case Qt::Key_End:
        if (!vertical && hasVerticalScrollingAncestor(this)) {
            event->ignore();
            return;
        }
        break;
    default:
        break;
    }
    const qreal pageY = m_paging ? height() : qMax(kKeyStep, height() - kKeyStep);
    const qreal pageX = m_paging ? width() : qMax(kKeyStep, width() - kKeyStep);
    const QPointF lo = minimumOffset();
    const QPointF hi = maximumOffset();
    // Keys pressed while the view turns step on from where the turn is
    // going, not from where it is: each arrow is one more page.
    const bool turning = m_motion == Motion::Animate;
    const QPointF from = turning ? m_animTo : m_offset;
    QPointF to = from;
    // A paging view moves a page per key.
    const qreal stepX = m_paging ? pageX : kKeyStep;
    const qreal stepY = m_paging ? pageY : kKeyStep;
    switch (event->key()) {
    case Qt::Key_Up: to.ry() -= stepY; break;
    case Qt::Key_Down: to.ry() += stepY; break;
    case Qt::Key_Left: to.rx() -= stepX; break;
    case Qt::Key_Right: to.rx() += stepX; break;
    case Qt::Key_PageUp:
        if (vertical) to.ry() -= pageY; else to.rx() -= pageX;
        break;
    case Qt::Key_PageDown:
    case Qt::Key_Space:
        if (vertical) to.ry() += pageY; else to.rx() += pageX;
        break;
    case Qt::Key_Home:
        if (vertical) to.setY(lo.y()); else to.setX(lo.x());
        break;
    case Qt::Key_End:
        if (vertical && from.y() >= hi.y() - 0.5 && !turning) {
            // At the end already: End asks for more, like a pull.
            pullAndRelease(Qt::BottomEdge);
            event->accept();
            return;
        }
        if (vertical) to.setY(hi.y()); else to.setX(hi.x());
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    if (!vertical)
        to.setY(from.y());
    if (!horizontal)
        to.setX(from.x());
    to = clampedOffset(to);
    if (m_paging) {
        // Land on a page even when the view was left between two.
        auto snap = [](qreal v, qreal low, qreal page) { return page > 0 ? low + std::round((v - low) / page) * page : v; };
        to = clampedOffset(QPointF(horizontal ? snap(to.x(), lo.x(), pageX) : to.x(), vertical ? snap(to.y(), lo.y(), pageY) : to.y()));
    }
    if (to == from) {
        // Already going there (or there): the turn under way goes on.
        if (turning)
            event->accept();
        else
            event->ignore();
        return;
    }
    // A turn the key carries on is not over; anything else ends here.
    stopAnimation(!(turning && m_paging && !m_pagingSnap));
    if (m_paging) {
        setContentOffset(to, true);
        // A Return typed after the arrows acts on the page they turn to.
        if (m_motion == Motion::Animate) {
            m_keyTurn = true;
            DesktopKeys::slideBegan(this);
        }
    } else {
        setContentOffset(to);
    }
    event->accept();
}

void ScrollView::resizeEvent(QResizeEvent *event)
{
    // Rendering the window (a snapshot, grab()) first delivers the resize a
    // hidden view still owes, with updates turned off on this view alone,
    // and then turns them back on by a bare attribute that never reaches
    // children: content added by this layout would keep "off" for good and
    // never paint again (a page covered by another comes back with holes).
    // Once that delivery is over they take this view's state again.
    const bool offForDelivery = testAttribute(Qt::WA_UpdatesDisabled)
        && !testAttribute(Qt::WA_ForceUpdatesDisabled) && parentWidget() && parentWidget()->updatesEnabled();
    QWidget::resizeEvent(event);
    placeContentWidgets();
    layoutContent();
    if (offForDelivery)
        QMetaObject::invokeMethod(this, &ScrollView::restoreChildUpdates, Qt::QueuedConnection);
}

void ScrollView::restoreChildUpdates()
{
    if (!updatesEnabled())
        return;
    for (QObject *object : children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (child && !child->isWindow() && !child->updatesEnabled()
            && !child->testAttribute(Qt::WA_ForceUpdatesDisabled))
            child->setUpdatesEnabled(true);
    }
}

void ScrollView::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
}

} // namespace qh
