#pragma once

#include "platform/views/gestures.h"
#include "platform/views/navigationstack.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QPointer>

#include <functional>

namespace qh {
class AppWindow;
class BarButton;
class Timer;
} // namespace qh

class ScreenShotView;

// Every navigation stack of the app: the four tab stacks and the stack the
// login page is presented in. Instead of an edge swipe of its own it
// photographs the whole window on each push; dragging a page to the right
// slides the window's root page (and whatever it presents) away and uncovers
// that photograph in the backdrop (ScreenShotView) lying under all content.
// Releasing far enough pops the page.
//
// Pushed pages get the stack's one back button and hide the tab bar; a tap
// on the middle third of the bar scrolls the current list to the top.
class QSNavigationController : public qh::NavigationStack
{
    Q_OBJECT
public:
    // Swipe constants, in points and milliseconds.
    static constexpr qreal kStartZone = 50;        // 0 < x <= 50 arms a swipe
    static constexpr qreal kLeastDrag = 30;        // below this nothing moves
    static constexpr qreal kDragLag = 10;          // pages move by drag - 10
    static constexpr qreal kPopDistance = 80;      // release at >= 80 pops
    static constexpr int kSlideDurationMs = 300;

    enum class PanState { Began, Changed, Ended, Cancelled, Failed };
    Q_ENUM(PanState)

    explicit QSNavigationController(qh::Page *rootViewController = nullptr, QWidget *parent = nullptr);
    ~QSNavigationController() override;

    // --- The stack ---------------------------------------------------------
    // Screenshots the window first, so the backdrop shows the page below.
    void pushViewController(qh::Page *page, bool animated);
    qh::Page *popViewControllerAnimated(bool animated);
    QList<qh::Page *> popToRootViewControllerAnimated(bool animated);
    QList<qh::Page *> popToViewController(qh::Page *page, bool animated);
    // The back button's action: pops, animated.
    Q_INVOKABLE void popViewController();

    // The toolkit's own entry points lead to the same bookkeeping.
    void pushPage(qh::Page *page, bool animated) override;
    qh::Page *popPage(bool animated) override;
    QList<qh::Page *> popToRoot(bool animated) override;
    QList<qh::Page *> popToPage(qh::Page *page, bool animated) override;

    // One window picture per push, in push order.
    [[nodiscard]] const QList<QImage> &arrayScreenshot() const { return m_arrayScreenshot; }
    [[nodiscard]] qh::Page *currentShowVC() const { return m_currentShowVC; }
    // The back button most recently given to a pushed page.
    [[nodiscard]] qh::BarButton *backBtn() const;
    [[nodiscard]] bool isMoveing() const { return m_isMoveing; }

    // --- Swipe-back --------------------------------------------------------
    // Whether a pan with this first movement may start: only a purely
    // horizontal one, while the top page allows it (enablePanGesture).
    [[nodiscard]] bool gestureRecognizerShouldBegin(const QPointF &translation) const;
    // One step of the pan, in this controller's coordinates. The stack's
    // edge pan (gesture layer) drives it; tests call it directly.
    void handlePanGesture(PanState state, const QPointF &location, const QPointF &translation);
    [[nodiscard]] bool isSliding() const;

    // --- Scroll to top -----------------------------------------------------
    // A tap on the bar at `pos` (bar coordinates).
    void handleTap(const QPointF &pos);
    [[nodiscard]] qh::PanGesture *panGesture() const { return m_panGesture; }
    [[nodiscard]] qh::TapGesture *barTapGesture() const { return m_tap; }
    // The first list or web view at or under `view`, depth first.
    [[nodiscard]] static QWidget *foundTableView(QWidget *view);
    // The page in front: the window's root page.
    [[nodiscard]] qh::Page *getCurrentVC() const;

    // --- Window and backdrop -------------------------------------------------
    // Found through the app's window: the backdrop is the window's child
    // ScreenShotView. Either may be missing (a stack shown on its own).
    [[nodiscard]] qh::AppWindow *delegateWindow() const;
    [[nodiscard]] ScreenShotView *screenshotView() const;

protected:
    void viewDidLoad() override;

private:
    void navigationControllerDidShowViewController(qh::Page *page);
    void setRootTranslation(qreal x);
    void slideTo(qreal x, std::function<void()> done);
    [[nodiscard]] qh::Page *windowRootPage() const;
    void showLastScreenshot();
    void endSwipe(qreal translationX);
    // Before the stack changes: a drag under way ends where it began and a
    // released swipe's slide ends at once, so no picture or page is taken
    // with the window shifted.
    void endSwipeNow();

    QList<QImage> m_arrayScreenshot;
    QPointer<qh::Page> m_currentShowVC;
    QPointer<qh::BarButton> m_backBtn;
    bool m_isMoveing = false;

    // The swipe (on this view, from its left edge) and the bar's tap.
    qh::PanGesture *m_panGesture = nullptr;
    QPointer<qh::TapGesture> m_tap;

    struct Slide;
    Slide *m_slide = nullptr;
};
