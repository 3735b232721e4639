#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractButton;
class QKeyEvent;
class QWidget;

namespace qh {

class AppWindow;
class FrameAnimator;

// The desktop's usual keys for an app built for touch, handled in this one
// place for every window of the app:
//   Esc         closes the front-most layer (alert, action sheet, share
//               panel, comment sheet...) or, when none shows, goes back
//   Backspace   goes back, unless the focus is in a text input
//   Alt+Left    goes back
//   the mouse's back button does what Esc does
//   Return      answers the front-most layer when it has a default answer
//               (an alert's one button), else clicks the button a page
//               named for it (see returnClicks)
//   Ctrl+Q      quits
// "Back" is what the page's back button does: the left bar item when the
// bar shows one, else a pop of its navigation stack or the dismissal of the
// modal page. A tab's root page has no back, and nothing goes back while a
// modal layer (an alert, the progress overlay) covers the window: back
// closes the layer where the layer says so (see setBackCloses). A layer in
// front has the keys and the wheel: nothing behind it moves (setLeavesKeys).
// Back and Return pressed while a page slides wait for the slide to end
// (see holdKeysDuring); Esc and the back button during a drag end the drag
// instead (the gesture layer's cancelDrag).
class DesktopKeys : public QObject
{
    Q_OBJECT
public:
    // Starts handling the keys (idempotent; needs a QApplication).
    static void install();

    // `layer` covers (part of) its window while it is visible; Esc then
    // runs `close`. A layer without an action takes Esc and the back keys
    // and does nothing: a modal layer the user cannot close. The most
    // recently shown visible layer is the front-most.
    // `accept`, when given, is what Return does while the layer is in front.
    static void addLayer(QWidget *layer, std::function<void()> close = {}, std::function<void()> accept = {});
    // The back keys on `layer` in front run its `close` as Esc does (a wait
    // the user may leave), where they would otherwise do nothing.
    static void setBackCloses(QWidget *layer, bool closes);
    // `layer` is on its way out (a panel sliding away), or back again (shown
    // anew before its slide ended). A layer on its way out is in front of
    // nothing: Esc and the back keys pass it by, and the keys it has go to
    // the page in front, as they do from a modal page sliding away. Showing
    // it again brings it back too.
    static void setLeaving(QWidget *layer, bool leaving);
    // Whether `widget` lies in a layer on its way out.
    [[nodiscard]] static bool isLeaving(const QWidget *widget);
    // The front-most visible layer of `window`, if any.
    [[nodiscard]] static QWidget *frontLayerOf(const QWidget *window);

    // While a layer is the front-most of its window that holds the keys, it
    // has them: its own control that takes keys (or the layer itself) gets
    // the focus, and keys and the wheel meant for anything behind it reach
    // nothing there (keys go to the layer). A layer inside a page holds them
    // only while that page is in front. `leaves` marks a layer that leaves
    // the keys where they are (a message that only waits out its time).
    static void setLeavesKeys(QWidget *layer, bool leaves);
    // Whether `widget` lies in a layer that leaves the keys where they are.
    [[nodiscard]] static bool leavesKeys(const QWidget *widget);
    // The layer of `window` that has the keys now, if any.
    [[nodiscard]] static QWidget *keyLayerOf(const QWidget *window);
    // What in `layer` takes the keys: the control in it that had them last
    // or the first that takes them, else the layer itself.
    [[nodiscard]] static QWidget *keyTargetIn(QWidget *layer);

    // Return (or Enter) clicks `button` when it can be clicked: while the
    // focus is in `field` when one is given, else while the button is on
    // screen in the active window and the focus is in no text input.
    static void returnClicks(QAbstractButton *button, QWidget *field = nullptr);

    // The back key's action on the page of `window` that has the keys (the
    // page in front, or the one coming in from under a leaving modal page);
    // false when that page has nothing to go back to.
    static bool goBack(AppWindow *window);

    // A slide that changes what is in front (a page pushed, popped,
    // presented or dismissed, the swipe-back settling, a pager a key
    // turned) is under way until `slide` ends or goes. The back keys, and
    // a Return for a page's button, pressed meanwhile are held: once every
    // slide has ended they act in the order they were pressed, on the page
    // in front by then, the one they led to. A layer that came in front
    // meanwhile (an alert the user has not seen yet) drops them.
    static void holdKeysDuring(FrameAnimator *slide);
    // A slide without an animator: from slideBegan() until slideEnded(), or
    // until `slide` goes.
    static void slideBegan(QObject *slide);
    static void slideEnded(QObject *slide);
    // Whether a slide is under way or held keys wait for their turn.
    [[nodiscard]] static bool holdsKeys();

    // What Ctrl+Q does (by default QCoreApplication::quit; tests replace it).
    static void setQuitAction(std::function<void()> quit);

    // `watched` as a widget that input may be read from, or null: an object
    // the window system sent `event` to, else one the app still counts
    // among its widgets (never an object half torn down or the web engine's
    // own). What every app-wide input filter asks before it looks.
    [[nodiscard]] static QWidget *wholeWidget(QObject *watched, const QEvent *event);

    // Whether `widget` takes typed text (Backspace edits it then).
    [[nodiscard]] static bool isTextInput(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DesktopKeys() = default;
    static DesktopKeys *instance();
    bool handleKey(QWidget *receiver, QKeyEvent *event);
    bool redirectToSettledFocus(QWidget *receiver, QKeyEvent *event);
    bool escape(QWidget *window);
    bool acceptFront(QWidget *window);
    bool back(QWidget *window);
    bool pressReturn(QWidget *window);
    [[nodiscard]] bool slideUnderWay() const;
    void hold(QWidget *window, int key);
    void actOnHeldKeys();
    void actOnHeldKeysLater();
    void forgetGoneSlides();
    [[nodiscard]] QWidget *frontLayer(const QWidget *window) const;
    [[nodiscard]] QWidget *keyLayer(const QWidget *window) const;
    bool keptFromBehind(QWidget *receiver, QEvent *event);
    [[nodiscard]] bool anyKeyLayerShows() const;
    static void checkFocusOf(QWidget *layer);

    struct Layer
    {
        QPointer<QWidget> widget;
        std::function<void()> close;
        std::function<void()> accept;
        quint64 shownAt = 0;
        bool backCloses = false;
        bool leaving = false;
        bool leavesKeys = false;
    };
    struct ReturnButton
    {
        QPointer<QAbstractButton> button;
        QPointer<QWidget> field;
        bool hasField = false;
    };
    // A key held during a slide: Esc or a back key (Qt::Key_Escape), or Return.
    struct HeldKey
    {
        QPointer<QWidget> window;
        int key = 0;
    };
    QList<Layer> m_layers;
    QList<ReturnButton> m_returnButtons;
    QList<QPointer<QObject>> m_slides;
    QList<HeldKey> m_held;
    bool m_heldActQueued = false;
    quint64 m_showCount = 0;
    bool m_redirecting = false;
    std::function<void()> m_quit;
};

} // namespace qh
