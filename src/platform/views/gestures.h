#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <functional>

class QWidget;

namespace qh {

class Timer;

// The toolkit's gesture layer.
//
// A gesture object is attached to one widget (its view, which is also its
// QObject parent, so it lives as long as the view):
//
//     auto *pan = new qh::PanGesture(cell);
//     connect(pan, &qh::Gesture::stateChanged, this, [pan](qh::Gesture::State s) { ... pan->translation() ... });
//     auto *tap = new qh::TapGesture(bar);
//     connect(tap, &qh::TapGesture::tapped, this, [](QPointF at) { ... });
//
// Kinds:
// - PanGesture: a drag. Began once the finger (mouse button) moved a few
//   points and the drag was given to it, Changed on every move, Ended on
//   release. Cancelled when the drag ends any other way: the view goes
//   away or hides, its window hides or loses the keys, another button is
//   pressed, Esc or the back button (see cancelDrag), or its owner calls
//   cancel(); the rest of that press then reaches nothing.
// - TapGesture: press and release inside the view with little movement;
//   emits tapped() with the release point. Only the innermost tap whose
//   view holds the press fires, and not when a drag or long press took it.
// - LongPressGesture: the finger rests (within a few points) for
//   minimumDuration(); Began then, Changed while it moves, Ended on release.
//   Once it began, no drag starts from that press.
// - PinchGesture: a touchpad pinch, or Ctrl + wheel (each notch zooms by
//   10 %); scale() is relative to the start. Ended shortly after the last
//   wheel notch.
//
// Scroll views (qh::ScrollView) take part in the same arbitration as pans.
//
// Arbitration, the one rule: when a press has moved far enough to be a
// drag, its direction is taken (the larger axis, with its sign), and the
// views under the press are asked from the innermost outwards; the first
// that can move that way wins the whole drag:
// - a scroll view can if it scrolls on that axis;
// - a pan can if its axes include that axis and its canBegin answers yes.
// An edge pan (setEdgeZone) is asked before the views inside it when the
// press lies in its zone; a scroll view inside it still wins when it can
// move in the drag's exact direction without leaving its range — so
// swipe-back from the left edge wins over a horizontal pager only at the
// pager's first page. Everything else under the press (a button's press)
// is cancelled when a drag is won.
//
// A list's drag ended by its window hiding or losing the keys, or by
// another button, is let go where it stands, without a fling.
//
// Only the primary button taps, drags or presses anything: presses of the
// right, middle and forward buttons reach no widget of the app (a text
// field keeps its own uses of them), and the back button is left to the
// desktop keys, where it goes back.
//
// All of it is driven from one application-wide event filter, installed
// the first time a gesture or scroll view is made; widgets never install
// app-wide mouse filters of their own. Time (long press, pinch end) comes
// from qh::Clock, so tests advance it instead of waiting.
class Gesture : public QObject
{
    Q_OBJECT
public:
    enum class State { Possible, Began, Changed, Ended, Cancelled, Failed };
    Q_ENUM(State)

    ~Gesture() override;

    [[nodiscard]] QWidget *view() const;
    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // The latest point of the gesture, in view coordinates.
    [[nodiscard]] QPointF location() const;
    // Where the press started, in view coordinates.
    [[nodiscard]] QPointF startLocation() const;
    // Ends the gesture where it stands, as Cancelled, when it has begun (a
    // drag it took, a long press); the rest of that press reaches nothing.
    void cancel();

Q_SIGNALS:
    void stateChanged(qh::Gesture::State state);

protected:
    explicit Gesture(QWidget *view);
    void setState(State state);

private:
    friend class GestureArena;
    State m_state = State::Possible;
    bool m_enabled = true;
    QPointF m_startGlobal;
    QPointF m_lastGlobal;
};

class PanGesture : public Gesture
{
    Q_OBJECT
public:
    explicit PanGesture(QWidget *view);

    // Movement since the press, in points (global, so a view that moves
    // with the drag does not change it).
    [[nodiscard]] QPointF translation() const { return m_translation; }
    // Points per second at the last move.
    [[nodiscard]] QPointF velocity() const { return m_velocity; }

    // Which axes it moves on (default both).
    [[nodiscard]] Qt::Orientations axes() const { return m_axes; }
    void setAxes(Qt::Orientations axes) { m_axes = axes; }

    // Asked when a drag could be given to it: `firstMovement` is the first
    // non-zero step of the drag, `translation` the movement so far.
    using CanBegin = std::function<bool(const QPointF &firstMovement, const QPointF &translation)>;
    void setCanBegin(CanBegin canBegin) { m_canBegin = std::move(canBegin); }

    // Only presses within `width` points of the view's `edge` start it, and
    // then it is asked before the views inside (see the arbitration rule).
    void setEdgeZone(Qt::Edge edge, qreal width);
    [[nodiscard]] bool isEdgePan() const { return m_edgeWidth > 0; }
    [[nodiscard]] bool edgeZoneContains(const QPointF &viewPoint) const;

private:
    friend class GestureArena;
    [[nodiscard]] bool accepts(Qt::Orientation axis, const QPointF &first, const QPointF &translation) const;

    QPointF m_translation;
    QPointF m_velocity;
    Qt::Orientations m_axes = Qt::Horizontal | Qt::Vertical;
    CanBegin m_canBegin;
    Qt::Edge m_edge = Qt::LeftEdge;
    qreal m_edgeWidth = 0;
};

class TapGesture : public Gesture
{
    Q_OBJECT
public:
    explicit TapGesture(QWidget *view);
    // A tap gesture on `view` that runs `action` on each tap.
    static TapGesture *attach(QWidget *view, std::function<void()> action);
    // What a tap does; tests call it in place of a finger.
    void tap(const QPointF &at = {});

Q_SIGNALS:
    void tapped(const QPointF &at);
};

class LongPressGesture : public Gesture
{
    Q_OBJECT
public:
    static constexpr int kDefaultDurationMs = 500;
    explicit LongPressGesture(QWidget *view);
    [[nodiscard]] int minimumDuration() const { return m_durationMs; }
    void setMinimumDuration(int ms) { m_durationMs = ms; }

private:
    friend class GestureArena;
    int m_durationMs = kDefaultDurationMs;
};

// Installs the layer's one event filter (the first gesture or scroll view does).
void ensureGestureArena();

// Ends the drag a pan holds, as cancel() does: what Esc and the mouse's
// back button do during one. False when no pan holds a drag.
bool cancelDrag();

class PinchGesture : public Gesture
{
    Q_OBJECT
public:
    static constexpr int kWheelEndMs = 250;
    static constexpr qreal kWheelStep = 1.1;
    explicit PinchGesture(QWidget *view);
    // Relative to the start of the pinch.
    [[nodiscard]] qreal scale() const { return m_scale; }
    // The pinch's centre, in view coordinates.
    [[nodiscard]] QPointF centre() const { return m_centre; }

    // Driving it by hand (what a touchpad does): factor multiplies scale().
    void pinchBy(qreal factor, const QPointF &centre);
    void endPinch();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    qreal m_scale = 1.0;
    QPointF m_centre;
    Timer *m_wheelEnd = nullptr;
};

} // namespace qh
