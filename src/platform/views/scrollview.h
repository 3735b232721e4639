#pragma once

#include "platform/views/frameanimator.h"
#include "platform/views/geometry.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace qh {

class Timer;

// A scroll view with phone semantics. The content is a plane of
// contentSize() points; contentOffset() is the content point at the
// view's top-left corner. The offset may go negative or past the end while
// the user drags (rubber band) and springs back to the allowed range on
// release, which is [-inset.top, contentHeight + inset.bottom - height]
// vertically (and the same horizontally). A release with speed keeps
// moving and slows down (decelerating).
//
// Children live in content coordinates: add them with addContentWidget()
// and the view moves them as the offset changes. Widgets added directly as
// children stay fixed over the view.
//
// Every change of offset and content size is a signal sent synchronously;
// the observe...() helpers also call once at once and end with their owner.
// When the finger lifts and the content goes on moving (didEndDragging(true)),
// contentOffsetChanged is sent once more with the release offset,
// isDragging() false and isDecelerating() true: controls that act "on
// release" (pull-to-refresh, load-more) act on that notice.
//
// Input: a press anywhere inside (on a cell, a label, a button) that moves
// more than a few points becomes a drag of the innermost scroll view (or
// pan gesture) that can move that way — the gesture layer's one rule, see
// platform/views/gestures.h; the child's own press is then cancelled. Touch
// arrives as mouse input. The wheel and the keys are described at
// kWheelRestMs. Deceleration and animations run on qh::Clock frames.
class ScrollView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QPointF contentOffset READ contentOffset WRITE setContentOffset NOTIFY contentOffsetChanged)
    Q_PROPERTY(QSizeF contentSize READ contentSize WRITE setContentSize NOTIFY contentSizeChanged)
public:
    explicit ScrollView(QWidget *parent = nullptr);
    ~ScrollView() override;

    // How far the content plane reaches (points): offsets, content sizes and
    // insets are kept within it, and one that is not a finite number is
    // refused (an offset keeps its last value, a size or an inset is 0).
    static constexpr qreal kMaxExtent = 1e8;

    // --- Geometry ---------------------------------------------------------
    [[nodiscard]] QPointF contentOffset() const { return m_offset; }
    // Every other way of moving the content goes through this one, so a
    // subclass that adjusts offsets (centring, paging) overrides it alone.
    virtual void setContentOffset(const QPointF &offset);
    void setContentOffset(const QPointF &offset, bool animated);
    [[nodiscard]] QSizeF contentSize() const { return m_contentSize; }
    void setContentSize(const QSizeF &size);
    [[nodiscard]] EdgeInsets contentInset() const { return m_inset; }
    // Cancels a running inset animation (its done(false) runs first).
    void setContentInset(const EdgeInsets &inset);
    // Animates the inset over `durationMs`; done(finished) at the end, with
    // false when a later inset change cut it short.
    void setContentInset(const EdgeInsets &inset, int durationMs, std::function<void(bool)> done = {});
    [[nodiscard]] QRectF frame() const { return QRectF(geometry()); }
    void setFrame(const QRectF &frame);
    // The visible part of the content plane.
    [[nodiscard]] QRectF bounds() const { return QRectF(m_offset, QSizeF(size())); }

    [[nodiscard]] QPointF minimumOffset() const;
    [[nodiscard]] QPointF maximumOffset() const;
    // The nearest offset inside the allowed range.
    [[nodiscard]] QPointF clampedOffset(const QPointF &offset) const;
    [[nodiscard]] bool isOutOfBounds() const { return clampedOffset(m_offset) != m_offset; }

    void scrollRectToVisible(const QRectF &contentRect, bool animated);
    // Stops any deceleration or offset animation where it is.
    void stopScrolling();

    // --- Behaviour ----------------------------------------------------------
    [[nodiscard]] bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled) { m_scrollEnabled = enabled; }
    [[nodiscard]] bool bounces() const { return m_bounces; }
    void setBounces(bool bounces) { m_bounces = bounces; }
    // Allow a rubber band even when the content fits.
    [[nodiscard]] bool alwaysBounceVertical() const { return m_alwaysBounceV; }
    void setAlwaysBounceVertical(bool b) { m_alwaysBounceV = b; }
    void setAlwaysBounceHorizontal(bool b) { m_alwaysBounceH = b; }
    // Releases settle on multiples of the view's size.
    [[nodiscard]] bool isPagingEnabled() const { return m_paging; }
    void setPagingEnabled(bool paging) { m_paging = paging; }
    // No indicator is drawn here: callers may switch them, to no effect.
    void setShowsScrollIndicators(bool shows) { Q_UNUSED(shows) }

    [[nodiscard]] bool isDragging() const { return m_dragging; }
    [[nodiscard]] bool isDecelerating() const { return m_decelerating; }

    void setBackgroundColor(const QColor &color);
    [[nodiscard]] QColor backgroundColor() const;

    // --- Zoom (kept small: one view, scale limits) --------------------------
    [[nodiscard]] qreal zoomScale() const { return m_zoomScale; }
    // Clamped to the limits; scales the zoom view's content frame.
    void setZoomScale(qreal scale, bool animated = false);
    [[nodiscard]] qreal minimumZoomScale() const { return m_minZoom; }
    [[nodiscard]] qreal maximumZoomScale() const { return m_maxZoom; }
    void setZoomLimits(qreal minimum, qreal maximum);
    void setZoomView(QWidget *view); // a content widget, or nullptr: no zooming

    // --- Content widgets ----------------------------------------------------
    // Takes `widget` into the content plane at `frame` (content points).
    void addContentWidget(QWidget *widget, const QRectF &frame);
    void addContentWidget(QWidget *widget); // keeps its current geometry
    // Behind every other content widget.
    void insertContentWidgetAtBack(QWidget *widget, const QRectF &frame);
    void removeContentWidget(QWidget *widget); // hands it back unparented
    [[nodiscard]] bool isContentWidget(const QWidget *widget) const;
    [[nodiscard]] QRectF contentFrame(const QWidget *widget) const;
    void setContentFrame(QWidget *widget, const QRectF &frame);
    [[nodiscard]] QList<QWidget *> contentWidgets() const;

    [[nodiscard]] QPointF mapFromContent(const QPointF &contentPoint) const { return contentPoint - m_offset; }
    [[nodiscard]] QPointF mapToContent(const QPointF &viewPoint) const { return viewPoint + m_offset; }

    // --- Observation ----------------------------------------------------------
    // `fn` runs at once with the current value, then on every change, until
    // `owner` goes away or the returned connection is disconnected.
    QMetaObject::Connection observeContentOffset(QObject *owner, std::function<void(QPointF)> fn, bool initial = true);
    QMetaObject::Connection observeContentSize(QObject *owner, std::function<void(QSizeF)> fn, bool initial = true);

    // --- Driving it by hand (what touches do) ---------------------------------
    // Positions are in view points. endDrag() takes the release speed in
    // points per second (positive: finger moving down/right).
    void beginDrag(const QPointF &pos);
    void dragTo(const QPointF &pos);
    void endDrag(const QPointF &velocity = {});
    // A short pull past `edge` and its release at once, as a wheel turn or
    // the End key at the end of a list does: refresh and load-more act on
    // it as on a finger's.
    void pullAndRelease(Qt::Edge edge);

    // The wheel: within the range it scrolls; a burst that pushes past the
    // end, or one that begins at rest at the top and pushes past it, pulls
    // the content like a finger (one notch pulls 80 points) and releases it
    // when the wheel rests for kWheelRestMs. A paging view snaps to a page
    // when the wheel rests. Ctrl + wheel is left to pinch gestures.
    // Keys (the list has the focus after a click): arrows move 40 points
    // (a page on paging views), Page Up/Down and Space a screen less 40,
    // Home/End to either end; End at the end loads more as a pull does.
    static constexpr int kWheelRestMs = 200;

    // Where the drag under way began and where the finger is now (view
    // points), for owners that read the drag as a gesture of their own.
    [[nodiscard]] QPointF dragStartPosition() const { return m_dragStartPos; }
    [[nodiscard]] QPointF dragPosition() const
    {
        return m_samples.isEmpty() ? m_dragStartPos : m_samples.constLast().pos;
    }

Q_SIGNALS:
    void contentOffsetChanged(const QPointF &offset);
    void contentSizeChanged(const QSizeF &size);
    void zoomScaleChanged(qreal scale);

    void willBeginDragging();
    // After the finger lifts; decelerating says whether the content still moves.
    void didEndDragging(bool willDecelerate);
    void didEndDecelerating();
    // An animated setContentOffset() or scrollRectToVisible() arrived.
    void didEndScrollingAnimation();
    // A tap (press and release without a drag) at a view point.
    void tapped(const QPointF &pos);

protected:
    // Called after the offset or the size changed, before the signals:
    // subclasses place what depends on the visible area here.
    virtual void layoutContent();
    // Offset as last set (subclass setters call it to store a value).
    void applyContentOffset(const QPointF &offset);
    // Between the two, content that shrinks leaves the offset where it is,
    // so that a subclass rebuilding its content can put the offset back on
    // what the user saw before anything is clamped; after a size change the
    // end brings an offset left past the end of the content back in, as a
    // size change at rest does at once. They nest.
    void beginContentUpdate();
    void endContentUpdate();
    // The content moved under the view by `delta`: the offset follows, and
    // so does a drag or an animation under way, so nothing on screen moves.
    void shiftContentOffset(const QPointF &delta);
    // A content widget changed its size on its own (a header that grew).
    virtual void contentWidgetResized(QWidget *widget);

    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class GestureArena;
    void placeContentWidgets();
    void restoreChildUpdates();
    void keepOffsetWithinContent();
    void applyContentInset(const EdgeInsets &inset);
    void startDeceleration(const QPointF &velocity);
    void animationTick();
    void stopAnimation(bool notify);
    [[nodiscard]] bool canScrollVertically() const;
    [[nodiscard]] bool canScrollHorizontally() const;
    [[nodiscard]] QPointF pagingTarget(const QPointF &velocity) const;
    void noteDragSample(const QPointF &pos);
    [[nodiscard]] QPointF releaseVelocity() const;
    void endWheelBurst();
    [[nodiscard]] QPointF wheelPagingTarget() const;

    QPointF m_offset;
    QSizeF m_contentSize;
    EdgeInsets m_inset;
    QList<QPointer<QWidget>> m_contentWidgets;
    QHash<const QWidget *, QRectF> m_contentFrames;

    bool m_scrollEnabled = true;
    bool m_bounces = true;
    bool m_alwaysBounceV = false;
    bool m_alwaysBounceH = false;
    bool m_paging = false;

    // Touch tracking.
    bool m_placing = false;
    int m_contentUpdates = 0;
    bool m_clampDeferred = false;
    bool m_pressStoppedMotion = false;
    qint64 m_eventMs = -1; // time of the input event being handled
    bool m_dragging = false;
    bool m_decelerating = false;
    QPointF m_pressPos;
    QPointF m_dragStartOffset;
    QPointF m_dragStartPos;
    struct Sample { QPointF pos; qint64 ms; };
    QList<Sample> m_samples;

    // Deceleration and offset animation.
    enum class Motion { None, Decelerate, Animate };
    Motion m_motion = Motion::None;
    Timer *m_frameTimer = nullptr;
    QPointF m_velocity;        // points per second, in offset terms
    qint64 m_lastFrameMs = 0;
    QPointF m_animFrom;
    QPointF m_animTo;
    qint64 m_animStartMs = 0;
    int m_animDuration = 0;
    bool m_pagingSnap = false;
    // The turn under way was started by a key: Return and back wait for it.
    bool m_keyTurn = false;
    QPointF m_pagingTargetOffset;
    QPointer<FrameAnimator> m_insetAnimator;

    // Wheel bursts.
    Timer *m_wheelEndTimer = nullptr;
    bool m_wheelBurst = false;
    bool m_wheelBurstAtTop = false;
    bool m_wheelPulling = false;
    qreal m_wheelPullSign = 0;
    qreal m_wheelPull = 0;
    QPointF m_wheelBurstStart;

    // Zoom.
    qreal m_zoomScale = 1.0;
    qreal m_minZoom = 1.0;
    qreal m_maxZoom = 1.0;
    QPointer<QWidget> m_zoomView;
    QSizeF m_zoomBaseSize;
};

} // namespace qh
