#include "platform/views/gestures.h"

#include "platform/base/clock.h"
#include "platform/views/scrollview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>
#include <QWidget>

#include <cmath>

namespace qh {

namespace {
constexpr qreal kDragThreshold = 6; // points before a press becomes a drag
constexpr qreal kTapSlop = 10;      // farther than this is no tap or long press
constexpr qreal kInRangeSlack = 0.5;
} // namespace

// The one application-wide filter behind every gesture and scroll view:
// follows each press, gives a drag to exactly one taker by the arbitration
// rule of the header, and fires taps and long presses.
class GestureArena : public QObject
{
public:
    static void ensureInstalled()
    {
        QPointer<GestureArena> &arena = slot();
        if (!arena && qApp) {
            arena = new GestureArena(qApp);
            qApp->installEventFilter(arena);
        }
    }
    static GestureArena *instance() { return slot(); }

    explicit GestureArena(QObject *parent)
        : QObject(parent)
        , m_longPressTimer(new Timer(this))
    {
        m_longPressTimer->setSingleShot(true);
        connect(m_longPressTimer, &Timer::timeout, this, [this] { longPressFired(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_synthesizing)
            return false;
        switch (event->type()) {
        case QEvent::Polish:
            leaveKeysWhereTheyAre(watched);
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            // Another button pressed during a drag ends it (the back button
            // too, through the desktop keys, as Esc).
            if (event->type() != QEvent::MouseButtonRelease && dragging()) {
                const Qt::MouseButton button = static_cast<QMouseEvent *>(event)->button();
                if (button != Qt::LeftButton && button != Qt::BackButton && button != Qt::NoButton)
                    endPress();
            }
            if (isOtherButton(watched, static_cast<QMouseEvent *>(event)))
                return true;
            if (event->type() == QEvent::MouseButtonDblClick)
                return false;
            if (event->type() == QEvent::MouseButtonRelease)
                return onRelease(static_cast<QMouseEvent *>(event));
            return onPress(watched, static_cast<QMouseEvent *>(event));
        case QEvent::MouseMove:
            return onMove(static_cast<QMouseEvent *>(event));
        case QEvent::Hide:
        case QEvent::WindowDeactivate:
            // The view that follows the drag hides (its window too), or its
            // window loses the keys (the release then goes elsewhere, if it
            // comes at all): the drag ends here. Matched by address only.
            if (dragging() && endsWithEvent(watched, event->type()))
                endPress();
            return false;
        default:
            return false;
        }
    }

public:
    // Whether the press under way drives a drag or a long press.
    [[nodiscard]] bool dragging() const
    {
        return m_active && !m_cancelled && (m_captureScroll || m_capturePan || (m_longPressBegan && m_longPress));
    }
    [[nodiscard]] bool holds(const Gesture *gesture) const
    {
        return dragging() && gesture
            && (gesture == m_capturePan.data() || (m_longPressBegan && gesture == m_longPress.data()));
    }
    [[nodiscard]] bool panHoldsDrag() const { return dragging() && m_capturePan; }

    // Ends what the press under way drives: a pan or a long press as
    // Cancelled, a list let go where it stands (no fling). The rest of the
    // press, its moves and its release, reaches nothing.
    void endPress()
    {
        if (!dragging())
            return;
        QPointer<ScrollView> scroll = m_captureScroll;
        QPointer<PanGesture> pan = m_capturePan;
        QPointer<LongPressGesture> longPress = m_longPressBegan ? m_longPress : nullptr;
        reset();
        m_active = true;
        m_decided = true;
        m_cancelled = true;
        if (scroll)
            scroll->endDrag({});
        for (QPointer<Gesture> g : {QPointer<Gesture>(pan), QPointer<Gesture>(longPress)}) {
            if (g && (g->state() == Gesture::State::Began || g->state() == Gesture::State::Changed)) {
                g->setState(Gesture::State::Cancelled);
                if (g)
                    g->setState(Gesture::State::Possible);
            }
        }
    }

private:
    static QPointer<GestureArena> &slot()
    {
        static QPointer<GestureArena> arena;
        return arena;
    }

    // Whether `watched` going (hidden) or its window losing the keys ends
    // the drag: the view that follows it, or that view's window.
    bool endsWithEvent(const QObject *watched, QEvent::Type type) const
    {
        QWidget *view = m_capturePan ? m_capturePan->view()
            : m_captureScroll        ? static_cast<QWidget *>(m_captureScroll.data())
            : m_longPress            ? m_longPress->view()
                                     : nullptr;
        if (!view)
            return false;
        if (type == QEvent::WindowDeactivate)
            return watched == static_cast<const QObject *>(view->window());
        return watched == static_cast<const QObject *>(view);
    }

    // What lies under a press, innermost first.
    struct Taker
    {
        QPointer<ScrollView> scroll;
        QPointer<PanGesture> pan;
    };

    // A button takes no keys by a tap: they stay where they were (a field
    // of a form), else go to the view around it that takes them as Qt
    // looks for one upwards from the tap (its list), so that the arrows,
    // End and Space go on moving the page rather than clicking the button
    // again. Tab still reaches it. A button made to take no keys, or keys
    // by a click, keeps that.
    static void leaveKeysWhereTheyAre(QObject *watched)
    {
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (button && button->focusPolicy() == Qt::StrongFocus)
            button->setFocusPolicy(Qt::TabFocus);
    }

    // Only the primary button taps: the right, middle and side buttons
    // reach no widget of the app, so no tap, click or row selection comes
    // of them. The back button is the desktop's back key and goes on to
    // the keys' layer; a text field keeps its own uses of them (pasting the
    // selection, its context menu).
    static bool isOtherButton(QObject *watched, const QMouseEvent *e)
    {
        const Qt::MouseButton button = e->button();
        if (button == Qt::LeftButton || button == Qt::BackButton || button == Qt::NoButton)
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || w->testAttribute(Qt::WA_InputMethodEnabled))
            return false;
        const_cast<QMouseEvent *>(e)->accept();
        return true;
    }

    static QList<Gesture *> gesturesOf(QWidget *w)
    {
        QList<Gesture *> list;
        for (QObject *child : w->children()) {
            if (auto *g = qobject_cast<Gesture *>(child); g && g->isEnabled())
                list.append(g);
        }
        return list;
    }

    static Qt::Orientation axisOf(const QPointF &d)
    {
        return std::abs(d.y()) >= std::abs(d.x()) ? Qt::Vertical : Qt::Horizontal;
    }

    static bool canMoveAlongAxis(const ScrollView *sv, Qt::Orientation axis)
    {
        if (!sv->isScrollEnabled() || !sv->isEnabled())
            return false;
        return axis == Qt::Vertical ? sv->canScrollVertically() : sv->canScrollHorizontally();
    }

    // Whether the content can follow a finger moving by `d` without
    // leaving its range (no rubber band needed).
    static bool canMoveWithinRange(const ScrollView *sv, const QPointF &d)
    {
        const QPointF o = sv->contentOffset();
        const QPointF lo = sv->minimumOffset();
        const QPointF hi = sv->maximumOffset();
        if (axisOf(d) == Qt::Horizontal)
            return d.x() > 0 ? o.x() > lo.x() + kInRangeSlack : o.x() < hi.x() - kInRangeSlack;
        return d.y() > 0 ? o.y() > lo.y() + kInRangeSlack : o.y() < hi.y() - kInRangeSlack;
    }

    void reset()
    {
        m_active = false;
        m_decided = false;
        m_cancelled = false;
        m_longPressBegan = false;
        m_captureScroll = nullptr;
        m_capturePan = nullptr;
        m_takers.clear();
        m_taps.clear();
        m_longPress = nullptr;
        m_firstMove = {};
        m_longPressTimer->stop();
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
        if (m_active)
            abandon(); // the release of the last press never came
        reset();
        m_active = true;
        m_pressTs = e->timestamp();
        m_pressGlobal = e->globalPosition();
        m_lastGlobal = m_pressGlobal;
        m_target = w;
        m_stoppedMotion = false;
        for (QWidget *v = w; v; v = v->parentWidget()) {
            if (auto *sv = qobject_cast<ScrollView *>(v)) {
                m_takers.append({sv, nullptr});
                sv->m_pressStoppedMotion = false;
                if (sv->m_motion != ScrollView::Motion::None && sv->m_decelerating) {
                    // A finger on moving content stops it; that touch is no tap.
                    sv->stopScrolling();
                    sv->m_pressStoppedMotion = true;
                    m_stoppedMotion = true;
                }
            }
            for (Gesture *g : gesturesOf(v)) {
                g->m_startGlobal = m_pressGlobal;
                g->m_lastGlobal = m_pressGlobal;
                if (auto *pan = qobject_cast<PanGesture *>(g)) {
                    if (!pan->isEdgePan() || pan->edgeZoneContains(v->mapFromGlobal(m_pressGlobal)))
                        m_takers.append({nullptr, pan});
                } else if (auto *tap = qobject_cast<TapGesture *>(g)) {
                    m_taps.append(tap);
                } else if (auto *lp = qobject_cast<LongPressGesture *>(g)) {
                    if (!m_longPress)
                        m_longPress = lp;
                }
            }
            if (v->isWindow())
                break;
        }
        if (m_longPress && !m_stoppedMotion)
            m_longPressTimer->start(m_longPress->minimumDuration());
        return false;
    }

    bool onMove(QMouseEvent *e)
    {
        if (!m_active || !(e->buttons() & Qt::LeftButton))
            return false;
        if (m_cancelled)
            return true;
        const QPointF global = e->globalPosition();
        const qint64 ms = qint64(e->timestamp());
        if (m_captureScroll) {
            ScrollView *sv = m_captureScroll;
            sv->m_eventMs = ms;
            sv->dragTo(sv->mapFromGlobal(global));
            if (m_captureScroll)
                m_captureScroll->m_eventMs = -1;
            return true;
        }
        if (m_capturePan) {
            movePan(global, ms, Gesture::State::Changed);
            return true;
        }
        if (m_decided && !m_longPressBegan)
            return false;
        const QPointF delta = global - m_pressGlobal;
        if (m_firstMove.isNull() && !delta.isNull())
            m_firstMove = delta;
        if (m_longPressBegan) {
            if (m_longPress) {
                m_longPress->m_lastGlobal = global;
                m_longPress->setState(Gesture::State::Changed);
            }
            return true;
        }
        if (std::abs(delta.x()) > kTapSlop || std::abs(delta.y()) > kTapSlop)
            m_longPressTimer->stop();
        if (std::abs(delta.x()) < kDragThreshold && std::abs(delta.y()) < kDragThreshold)
            return false;
        m_decided = true;
        const Taker winner = arbitrate(delta);
        if (!winner.scroll && !winner.pan)
            return false; // not a drag anyone takes; leave the press alone
        m_longPressTimer->stop();
        cancelChildPress(e);
        if (ScrollView *sv = winner.scroll) {
            m_captureScroll = sv;
            sv->m_eventMs = qint64(m_pressTs);
            sv->beginDrag(sv->mapFromGlobal(m_pressGlobal));
            if (!m_captureScroll)
                return true;
            sv->m_eventMs = ms;
            sv->dragTo(sv->mapFromGlobal(global));
            if (m_captureScroll)
                m_captureScroll->m_eventMs = -1;
            return true;
        }
        m_capturePan = winner.pan;
        m_lastMoveMs = ms;
        movePan(global, ms, Gesture::State::Began);
        if (m_capturePan)
            movePan(global, ms, Gesture::State::Changed);
        return true;
    }

    Taker arbitrate(const QPointF &delta)
    {
        const Qt::Orientation axis = axisOf(delta);
        // An edge pan holding the press is asked before what lies inside it.
        int edgeIndex = -1;
        for (int i = 0; i < m_takers.size(); ++i) {
            PanGesture *pan = m_takers.at(i).pan;
            if (pan && pan->isEdgePan() && pan->accepts(axis, m_firstMove, delta)) {
                edgeIndex = i;
                break;
            }
        }
        for (int i = 0; i < m_takers.size(); ++i) {
            const Taker &t = m_takers.at(i);
            if (i == edgeIndex)
                return t;
            if (ScrollView *sv = t.scroll) {
                if (!canMoveAlongAxis(sv, axis))
                    continue;
                if (edgeIndex > i && !canMoveWithinRange(sv, delta))
                    continue; // at its edge: the edge pan takes it
                return t;
            }
            if (PanGesture *pan = t.pan; pan && !pan->isEdgePan() && pan->accepts(axis, m_firstMove, delta))
                return t;
        }
        return {};
    }

    void movePan(const QPointF &global, qint64 ms, Gesture::State state)
    {
        PanGesture *pan = m_capturePan;
        if (!pan)
            return;
        QWidget *view = pan->view();
        if (!view || !view->isVisible()) {
            m_capturePan = nullptr;
            if (pan->state() == Gesture::State::Began || pan->state() == Gesture::State::Changed)
                pan->setState(Gesture::State::Cancelled);
            return;
        }
        const QPointF translation = global - m_pressGlobal;
        const qint64 dt = ms - m_lastMoveMs;
        if (dt > 0)
            pan->m_velocity = (translation - pan->m_translation) * 1000.0 / qreal(dt);
        m_lastMoveMs = ms;
        pan->m_translation = translation;
        pan->m_lastGlobal = global;
        pan->setState(state);
    }

    bool onRelease(QMouseEvent *e)
    {
        if (e->button() != Qt::LeftButton || !m_active)
            return false;
        if (m_cancelled) {
            reset();
            return true;
        }
        const QPointF global = e->globalPosition();
        const qint64 ms = qint64(e->timestamp());
        QPointer<ScrollView> scroll = m_captureScroll;
        QPointer<PanGesture> pan = m_capturePan;
        QPointer<LongPressGesture> longPress = m_longPressBegan ? m_longPress : nullptr;
        const QList<QPointer<TapGesture>> taps = m_taps;
        const bool stoppedMotion = m_stoppedMotion;
        const QPointF delta = global - m_pressGlobal;
        reset();

        if (scroll) {
            scroll->m_eventMs = ms;
            scroll->dragTo(scroll->mapFromGlobal(global));
            if (!scroll)
                return true;
            const QPointF velocity = scroll->releaseVelocity();
            scroll->m_eventMs = -1;
            scroll->endDrag(velocity);
            return true;
        }
        if (pan) {
            m_capturePan = pan;
            movePan(global, ms, Gesture::State::Changed);
            m_capturePan = nullptr;
            if (pan && pan->state() != Gesture::State::Cancelled)
                pan->setState(Gesture::State::Ended);
            if (pan)
                pan->setState(Gesture::State::Possible);
            return true;
        }
        if (longPress) {
            longPress->m_lastGlobal = global;
            longPress->setState(Gesture::State::Ended);
            if (longPress)
                longPress->setState(Gesture::State::Possible);
            return true;
        }
        if (stoppedMotion || std::abs(delta.x()) > kTapSlop || std::abs(delta.y()) > kTapSlop)
            return false;
        for (const auto &tap : taps) {
            QWidget *view = tap ? tap->view() : nullptr;
            if (!view)
                continue;
            const QPointF at = view->mapFromGlobal(global);
            if (!view->rect().contains(at.toPoint()))
                continue;
            tap->m_lastGlobal = global;
            tap->tap(at);
            break; // only the innermost
        }
        return false;
    }

    void longPressFired()
    {
        if (!m_active || m_decided || !m_longPress || m_captureScroll || m_capturePan)
            return;
        QWidget *view = m_longPress->view();
        if (!view || !view->isVisible())
            return;
        m_longPressBegan = true;
        m_decided = true;
        m_longPress->m_lastGlobal = m_lastGlobal;
        QMouseEvent none(QEvent::MouseMove, QPointF(), QPointF(), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        cancelChildPress(&none);
        if (m_longPress)
            m_longPress->setState(Gesture::State::Began);
    }

    // A press whose release will not come (a new press arrived first).
    void abandon()
    {
        if (m_cancelled)
            return;
        if (ScrollView *sv = m_captureScroll)
            sv->endDrag({});
        if (PanGesture *pan = m_capturePan)
            pan->setState(Gesture::State::Cancelled);
        if (m_longPressBegan && m_longPress)
            m_longPress->setState(Gesture::State::Cancelled);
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
    bool m_decided = false;
    bool m_cancelled = false; // the drag was ended before its release
    bool m_synthesizing = false;
    bool m_stoppedMotion = false;
    bool m_longPressBegan = false;
    quint64 m_pressTs = 0;
    qint64 m_lastMoveMs = 0;
    QPointF m_pressGlobal;
    QPointF m_lastGlobal;
    QPointF m_firstMove;
    QPointer<QWidget> m_target;
    QList<Taker> m_takers;
    QList<QPointer<TapGesture>> m_taps;
    QPointer<LongPressGesture> m_longPress;
    QPointer<ScrollView> m_captureScroll;
    QPointer<PanGesture> m_capturePan;
    Timer *m_longPressTimer = nullptr;
};

void ensureGestureArena()
{
    GestureArena::ensureInstalled();
}

bool cancelDrag()
{
    GestureArena *arena = GestureArena::instance();
    if (!arena || !arena->panHoldsDrag())
        return false;
    arena->endPress();
    return true;
}

// --- Gesture ------------------------------------------------------------------

Gesture::Gesture(QWidget *view)
    : QObject(view)
{
    GestureArena::ensureInstalled();
}

Gesture::~Gesture() = default;

QWidget *Gesture::view() const
{
    return qobject_cast<QWidget *>(parent());
}

void Gesture::setEnabled(bool enabled)
{
    m_enabled = enabled;
}

QPointF Gesture::location() const
{
    QWidget *v = view();
    return v ? v->mapFromGlobal(m_lastGlobal) : m_lastGlobal;
}

QPointF Gesture::startLocation() const
{
    QWidget *v = view();
    return v ? v->mapFromGlobal(m_startGlobal) : m_startGlobal;
}

void Gesture::cancel()
{
    if (GestureArena *arena = GestureArena::instance(); arena && arena->holds(this)) {
        arena->endPress();
        return;
    }
    if (m_state == State::Began || m_state == State::Changed) {
        QPointer<Gesture> self(this);
        setState(State::Cancelled);
        if (self)
            setState(State::Possible);
    }
}

void Gesture::setState(State state)
{
    m_state = state;
    Q_EMIT stateChanged(state);
}

// --- Pan ----------------------------------------------------------------------

PanGesture::PanGesture(QWidget *view)
    : Gesture(view)
{
}

void PanGesture::setEdgeZone(Qt::Edge edge, qreal width)
{
    m_edge = edge;
    m_edgeWidth = qMax<qreal>(0, width);
}

bool PanGesture::edgeZoneContains(const QPointF &p) const
{
    const QWidget *v = view();
    if (!v || m_edgeWidth <= 0)
        return false;
    switch (m_edge) {
    case Qt::LeftEdge:
        return p.x() > 0 && p.x() <= m_edgeWidth;
    case Qt::RightEdge:
        return p.x() < v->width() && p.x() >= v->width() - m_edgeWidth;
    case Qt::TopEdge:
        return p.y() > 0 && p.y() <= m_edgeWidth;
    case Qt::BottomEdge:
        return p.y() < v->height() && p.y() >= v->height() - m_edgeWidth;
    }
    return false;
}

bool PanGesture::accepts(Qt::Orientation axis, const QPointF &first, const QPointF &translation) const
{
    if (!(m_axes & axis))
        return false;
    QWidget *v = view();
    if (!v || !v->isVisible() || !v->isEnabled())
        return false;
    return !m_canBegin || m_canBegin(first, translation);
}

// --- Tap and long press -------------------------------------------------------

TapGesture::TapGesture(QWidget *view)
    : Gesture(view)
{
}

TapGesture *TapGesture::attach(QWidget *view, std::function<void()> action)
{
    auto *tap = new TapGesture(view);
    if (action)
        connect(tap, &TapGesture::tapped, tap, [action = std::move(action)] { action(); });
    return tap;
}

void TapGesture::tap(const QPointF &at)
{
    setState(State::Ended);
    Q_EMIT tapped(at);
    setState(State::Possible);
}

LongPressGesture::LongPressGesture(QWidget *view)
    : Gesture(view)
{
}

// --- Pinch --------------------------------------------------------------------

PinchGesture::PinchGesture(QWidget *view)
    : Gesture(view)
    , m_wheelEnd(new Timer(this))
{
    m_wheelEnd->setSingleShot(true);
    m_wheelEnd->setInterval(kWheelEndMs);
    connect(m_wheelEnd, &Timer::timeout, this, &PinchGesture::endPinch);
    view->installEventFilter(this);
}

void PinchGesture::pinchBy(qreal factor, const QPointF &centre)
{
    if (!isEnabled() || !(factor > 0) || !std::isfinite(factor))
        return;
    m_centre = centre;
    if (state() != State::Began && state() != State::Changed) {
        m_scale = factor;
        setState(State::Began);
        return;
    }
    m_scale *= factor;
    setState(State::Changed);
}

void PinchGesture::endPinch()
{
    m_wheelEnd->stop();
    if (state() != State::Began && state() != State::Changed)
        return;
    setState(State::Ended);
    setState(State::Possible);
    m_scale = 1.0;
}

bool PinchGesture::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != parent() || !isEnabled())
        return false;
    if (event->type() == QEvent::Wheel) {
        auto *e = static_cast<QWheelEvent *>(event);
        if (!(e->modifiers() & Qt::ControlModifier))
            return false;
        const int notches = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
        if (notches == 0)
            return true;
        pinchBy(std::pow(kWheelStep, notches / 120.0), e->position());
        m_wheelEnd->start();
        return true;
    }
    if (event->type() == QEvent::NativeGesture) {
        auto *e = static_cast<QNativeGestureEvent *>(event);
        switch (e->gestureType()) {
        case Qt::BeginNativeGesture:
            return true;
        case Qt::ZoomNativeGesture:
            pinchBy(1.0 + e->value(), e->position());
            return true;
        case Qt::EndNativeGesture:
            endPinch();
            return true;
        default:
            return false;
        }
    }
    return false;
}

} // namespace qh
