/*
 * Extends the navigation stack with a window screenshot per push, swipe-back from the left edge
 * and tap-to-scroll-top on the navigation bar. Each push snapshots the window into
 * m_arrayScreenshot and pops trim it from the end, so its last entry is what lies under the top
 * page. During a swipe, the screenshot view shows that entry behind the window's root page, which
 * moves right with the finger. A release past kPopDistance slides the root off and pops the page
 * when the slide ends; a shorter release slides it back. Push and pop first call endSwipeNow, so
 * the stack never changes under a live drag or slide.
 */
#include "shell/qsnavigationcontroller.h"

#include "platform/base/logging.h"
#include "platform/views/appwindow.h"
#include "platform/views/barbutton.h"
#include "platform/views/desktopkeys.h"
#include "platform/views/frameanimator.h"
#include "platform/views/gestures.h"
#include "platform/views/navigationbar.h"
#include "platform/views/screenmetrics.h"
#include "platform/views/tableview.h"
#include "platform/widgets/snapshot.h"
#include "platform/widgets/webview.h"
#include "platform/views/pictures.h"
#include "shell/screenshotview.h"


// Holds the state of the release slide. Both pointers are guarded, so they read null once their
// object is gone.
struct QSNavigationController::Slide
{
    QPointer<qh::FrameAnimator> animator;
    // The page a released swipe slides away, popped when the slide ends.
    QPointer<qh::Page> leaving;
};

QSNavigationController::QSNavigationController(qh::Page *rootViewController, QWidget *parent)
    : qh::NavigationStack(rootViewController, parent)
    , m_slide(new Slide)
{
    // The pan is horizontal only and may start only inside kStartZone of the left edge.
    connect(this, &qh::NavigationStack::didShowPage, this,
            [this](qh::Page *page, bool) { navigationControllerDidShowViewController(page); });
    // Drags from the left edge of the stack (its pages included) may become
    // a swipe; a horizontal pager inside keeps them unless it is at its
    // first page (the gesture layer's edge rule).
    m_panGesture = new qh::PanGesture(this);
    m_panGesture->setAxes(Qt::Horizontal);
    m_panGesture->setEdgeZone(Qt::LeftEdge, kStartZone);
    m_panGesture->setCanBegin([this](const QPointF &first, const QPointF &) {
        // count() > 1 keeps the root from ever being swiped.
        return count() > 1 && gestureRecognizerShouldBegin(first);
    });
    connect(m_panGesture, &qh::Gesture::stateChanged, this, [this](qh::Gesture::State state) {
        qh::PanGesture *pan = m_panGesture;
        switch (state) {
        case qh::Gesture::State::Began:
            // Began passes the start location, so the edge test in handlePanGesture sees where the
            // finger went down rather than where it is now.
            handlePanGesture(PanState::Began, pan->startLocation(), pan->translation());
            break;
        case qh::Gesture::State::Changed:
            handlePanGesture(PanState::Changed, pan->location(), pan->translation());
            break;
        case qh::Gesture::State::Ended:
            handlePanGesture(PanState::Ended, pan->location(), pan->translation());
            break;
        case qh::Gesture::State::Cancelled:
            handlePanGesture(PanState::Cancelled, pan->location(), pan->translation());
            break;
        case qh::Gesture::State::Failed:
            handlePanGesture(PanState::Failed, pan->location(), pan->translation());
            break;
        case qh::Gesture::State::Possible:
            break;
        }
    });
}

QSNavigationController::~QSNavigationController()
{
    if (m_slide->animator)
        m_slide->animator->stop();
    // m_slide is owned here; its animation is stopped before it is freed.
    delete m_slide;
}

void QSNavigationController::viewDidLoad()
{
    qh::NavigationStack::viewDidLoad();
    if (qh::NavigationBar *bar = navigationBar()) {
        bar->setTitleColor(Qt::white);
        bar->setTintColor(Qt::white);
        // The tap gesture is parented to the bar, so it lives as long as the bar.
        m_tap = new qh::TapGesture(bar);
        connect(m_tap, &qh::TapGesture::tapped, this, &QSNavigationController::handleTap);
    }
    m_isMoveing = false;
}

// --- The stack ---------------------------------------------------------------

qh::AppWindow *QSNavigationController::delegateWindow() const
{
    // Falls back to the key window while the stack is not inside an app window.
    if (qh::AppWindow *own = appWindow())
        return own;
    return qh::AppWindow::keyWindow();
}

ScreenShotView *QSNavigationController::screenshotView() const
{
    qh::AppWindow *window = delegateWindow();
    // Only a direct child of the window counts as the backdrop.
    return window ? window->findChild<ScreenShotView *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void QSNavigationController::showLastScreenshot()
{
    if (m_arrayScreenshot.isEmpty())
        return;
    if (ScreenShotView *backdrop = screenshotView())
        backdrop->setImage(m_arrayScreenshot.last());
}

void QSNavigationController::pushViewController(qh::Page *page, bool animated)
{
    // A null page or one already on the stack is ignored, so no screenshot entry is added for a
    // push that does not happen.
    if (!page || pages().contains(page))
        return;
    // The window's picture is taken with nothing of a swipe in it.
    endSwipeNow();
    // Only pages above the root hide the bottom bar and get a back button.
    if (count() > 0) {
        page->setHidesBottomBarWhenPushed(true);
        // A bar item belongs to its page, so each pushed page gets its own
        // copy of the stack's back button.
        auto *back = new qh::BarButton(qh::Pictures::pixmap(QStringLiteral("icon50_back")));
        back->setObjectName(QStringLiteral("QSNavigationControllerBack"));
        back->setPictureInsets(qh::EdgeInsets(0, -10, 0, 0));
        QPointer<QSNavigationController> self(this);
        connect(back, &QAbstractButton::clicked, this, [self] {
            if (self)
                self->popViewController();
        });
        page->setLeftBarItem(back);
        // Refers only to the newest page's button.
        m_backBtn = back;
    }

    QWidget *shotOf = delegateWindow();
    if (!shotOf)
        shotOf = window();
    // The snapshot is taken before the push, so it shows the page that will lie under the new one.
    QImage shot = shotOf ? qh::Snapshot::of(shotOf) : QImage();
    if (shot.isNull())
        shot = QImage(1, 1, QImage::Format_RGB32); // keeps one entry per push
    if (shot.hasAlphaChannel())
        shot = shot.convertToFormat(QImage::Format_RGB32);
    m_arrayScreenshot.append(shot);
    showLastScreenshot();

    qh::NavigationStack::pushPage(page, animated);
}

qh::Page *QSNavigationController::popViewControllerAnimated(bool animated)
{
    // A released swipe taking the top page away pops it as its slide ends:
    // the pop asked for meanwhile is that one, not a second.
    qh::Page *swiped = isSliding() ? m_slide->leaving.data() : nullptr;
    endSwipeNow();
    if (swiped && !pages().contains(swiped))
        return swiped;
    if (count() <= 1)
        return nullptr; // the root stays; nothing recorded changes
    if (!m_arrayScreenshot.isEmpty())
        m_arrayScreenshot.removeLast();
    showLastScreenshot();
    qh::Page *popped = qh::NavigationStack::popPage(animated);
    if (popped)
        popped->setHidesBottomBarWhenPushed(count() - 1 > 1);
    return popped;
}

QList<qh::Page *> QSNavigationController::popToRootViewControllerAnimated(bool animated)
{
    endSwipeNow();
    // Keeps only entries 0 and 1. With five entries, three are erased; with two or fewer, nothing
    // changes.
    if (m_arrayScreenshot.size() > 2)
        m_arrayScreenshot.erase(m_arrayScreenshot.begin() + 1, m_arrayScreenshot.end());
    showLastScreenshot();
    return qh::NavigationStack::popToRoot(animated);
}

QList<qh::Page *> QSNavigationController::popToViewController(qh::Page *page, bool animated)
{
    endSwipeNow();
    const QList<qh::Page *> popped = qh::NavigationStack::popToPage(page, animated);
    // One entry is removed per popped page, but only when fewer pages were popped than there are
    // entries.
    if (popped.size() < m_arrayScreenshot.size()) {
        for (int i = 0; i < popped.size(); ++i)
            m_arrayScreenshot.removeLast();
    }
    return popped;
}

void QSNavigationController::popViewController()
{
    popViewControllerAnimated(true);
}

void QSNavigationController::pushPage(qh::Page *page, bool animated)
{
    // The base class's entry points go through the overrides, so the screenshots and the swipe
    // state stay in step whichever name a caller uses.
    pushViewController(page, animated);
}

qh::Page *QSNavigationController::popPage(bool animated)
{
    return popViewControllerAnimated(animated);
}

QList<qh::Page *> QSNavigationController::popToRoot(bool animated)
{
    return popToRootViewControllerAnimated(animated);
}

QList<qh::Page *> QSNavigationController::popToPage(qh::Page *page, bool animated)
{
    return popToViewController(page, animated);
}

qh::BarButton *QSNavigationController::backBtn() const
{
    return m_backBtn;
}

void QSNavigationController::navigationControllerDidShowViewController(qh::Page *page)
{
    // Null while only the root shows.
    m_currentShowVC = count() == 1 ? nullptr : page;
}

// --- Swipe-back --------------------------------------------------------------

bool QSNavigationController::gestureRecognizerShouldBegin(const QPointF &translation) const
{
    qh::Page *top = topPage();
    if (!top)
        return false;
    const QVariant enable = top->property("enablePanGesture");
    // Swipe-back is opt-in per page: a missing or false enablePanGesture property turns it off.
    if (!enable.isValid() || !enable.toBool())
        return false;
    // Only a point with non-zero x and zero y passes.
    return translation.x() != 0 && translation.y() == 0;
}

qh::Page *QSNavigationController::windowRootPage() const
{
    if (qh::AppWindow *window = delegateWindow()) {
        if (window->rootPage())
            return window->rootPage();
    }
    // A stack shown without the app's window moves its outermost page.
    qh::Page *outer = const_cast<QSNavigationController *>(this);
    // Walks up the parent pages to the outermost one.
    while (qh::Page *parent = outer->parentPage())
        outer = parent;
    return outer;
}

void QSNavigationController::setRootTranslation(qreal x)
{
    qh::Page *root = windowRootPage();
    if (!root)
        return;
    root->setTranslation(QPointF(x, 0));
    // A page presented over the root moves with it, so the whole front slides together.
    if (qh::Page *presented = root->presentedPage())
        presented->setTranslation(QPointF(x, 0));
}

bool QSNavigationController::isSliding() const
{
    return m_slide->animator && m_slide->animator->isRunning();
}

void QSNavigationController::slideTo(qreal x, std::function<void()> done)
{
    qh::Page *root = windowRootPage();
    // The slide starts from wherever the drag left the root, so it continues without a jump.
    const qreal from = root ? root->translation().x() : 0;
    if (m_slide->animator)
        m_slide->animator->stop();
    QPointer<QSNavigationController> self(this);
    m_slide->animator = qh::FrameAnimator::animate(
        this, kSlideDurationMs,
        [self, from, x](qreal t) {
            if (self)
                self->setRootTranslation(from + (x - from) * t);
        },
        [self, done](bool) {
            // Stopped or not, the views must not stay offset.
            if (self && done)
                done();
        },
        QEasingCurve::OutCubic);
    // Back and Return pressed meanwhile act on the page the swipe leaves in front.
    qh::DesktopKeys::holdKeysDuring(m_slide->animator);
}

void QSNavigationController::endSwipeNow()
{
    if (m_isMoveing) {
        // The drag still under way is over: the rest of the press moves
        // nothing, and the window shows the page where the stack has it.
        m_isMoveing = false;
        // Cancelling stops the rest of the press from sending Changed events that would move the
        // root again.
        m_panGesture->cancel();
        // A running slide owns the offset and the backdrop, so their reset is left to it.
        if (!isSliding()) {
            setRootTranslation(0);
            if (ScreenShotView *backdrop = screenshotView())
                backdrop->hide();
        }
    }
    // A released swipe's slide ends at once, as it would have ended.
    if (isSliding())
        m_slide->animator->finish();
}

void QSNavigationController::endSwipe(qreal translationX)
{
    QPointer<ScreenShotView> backdrop = screenshotView();
    QPointer<QSNavigationController> self(this);
    // A release at or beyond kPopDistance pops the page; a shorter one slides it back.
    if (translationX >= kPopDistance) {
        // Remembered so that a pop requested during the slide and the slide's own end pop this
        // page at most once.
        m_slide->leaving = topPage();
        slideTo(qh::ScreenMetrics::width(), [self, backdrop] {
            if (!self)
                return;
            // Only the page the swipe took away: one a push put on top
            // meanwhile stays.
            if (QPointer<qh::Page> leaving = std::exchange(self->m_slide->leaving, nullptr);
                leaving && self->topPage() == leaving)
                self->popViewControllerAnimated(false);
            self->setRootTranslation(0);
            if (backdrop)
                backdrop->hide();
        });
    } else {
        m_slide->leaving = nullptr;
        slideTo(0, [self, backdrop] {
            if (!self)
                return;
            self->setRootTranslation(0);
            if (backdrop)
                backdrop->hide();
        });
    }
    // The drag ends in both branches; from here the slide governs the offset.
    m_isMoveing = false;
}

void QSNavigationController::handlePanGesture(PanState state, const QPointF &location, const QPointF &translation)
{
    // A swipe under way ends whatever the stack holds by then.
    if (count() == 1 && !m_isMoveing)
        return;
    switch (state) {
    case PanState::Began:
        if (count() == 1)
            return;
        if (isSliding())
            return; // the last swipe is still settling
        if (ScreenShotView *backdrop = screenshotView()) {
            showLastScreenshot();
            backdrop->show();
            // Lowered behind the window's pages, so it shows through as the root moves right.
            backdrop->lower();
        }
        // Only a start within kStartZone of the left edge becomes a drag; any other pan moves
        // nothing.
        m_isMoveing = location.x() > 0 && location.x() <= kStartZone;
        break;
    case PanState::Changed:
        if (m_isMoveing && translation.x() >= kLeastDrag)
            setRootTranslation(translation.x() - kDragLag);
        break;
    case PanState::Ended:
        if (m_isMoveing)
            endSwipe(translation.x());
        break;
    case PanState::Cancelled:
    case PanState::Failed:
        // Treated as a short release: the pages slide back.
        if (m_isMoveing)
            endSwipe(0);
        else if (ScreenShotView *backdrop = screenshotView(); backdrop && !isSliding())
            backdrop->hide();
        break;
    }
}

// --- Scroll to top -------------------------------------------------------------

QWidget *QSNavigationController::foundTableView(QWidget *view)
{
    if (!view)
        return nullptr;
    // Depth-first in child order; the first table or web view found wins, the view itself
    // included.
    if (qobject_cast<qh::TableView *>(view) || qobject_cast<qh::WebView *>(view))
        return view;
    const QObjectList children = view->children();
    for (QObject *child : children) {
        auto *w = qobject_cast<QWidget *>(child);
        // Only what is on screen counts: other tabs' pages stay in the tree.
        if (!w || w->isHidden())
            continue;
        if (QWidget *found = foundTableView(w))
            return found;
    }
    return nullptr;
}

qh::Page *QSNavigationController::getCurrentVC() const
{
    qh::AppWindow *window = qh::AppWindow::keyWindow();
    // A key window that is not at the normal level is passed over for the first window that is.
    if (!window || window->level() != qh::AppWindow::Normal) {
        const QList<qh::AppWindow *> all = qh::AppWindow::windows();
        for (qh::AppWindow *candidate : all) {
            if (candidate->level() == qh::AppWindow::Normal) {
                window = candidate;
                break;
            }
        }
    }
    if (!window)
        window = delegateWindow();
    return window ? window->rootPage() : windowRootPage();
}

void QSNavigationController::handleTap(const QPointF &pos)
{
    const qreal w = qh::ScreenMetrics::width();
    // Only taps in the middle third of the bar count: on a 375-wide screen, x from 125 to 250.
    if (pos.x() < w / 3 || pos.x() > w / 1.5)
        return;
    qh::Page *current = getCurrentVC();
    QWidget *found = foundTableView(current);
    if (auto *table = qobject_cast<qh::TableView *>(found)) {
        // Scrolls to the top with animation.
        table->setContentOffset(QPointF(0, 0), true);
    } else if (auto *web = qobject_cast<qh::WebView *>(found)) {
        web->evaluateScript(QStringLiteral("window.scrollTo(0, 0);"));
    }
}
