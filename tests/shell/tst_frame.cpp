// The app frame: the four tabs, the navigation stacks with the screenshot
// swipe-back, the re-tap reload, the refresh coordinator's page side, the
// base page and the login gate's presenter.

#include "core/appuserinformation.h"
#include "core/qsnnetworkrequest.h"
#include "core/qsnupdatedatas.h"
#include "support/devserverfixture.h"
#include "platform/base/appconfig.h"
#include "platform/base/clock.h"
#include "platform/views/appwindow.h"
#include "platform/views/barbutton.h"
#include "platform/views/navigationbar.h"
#include "platform/views/pageregistry.h"
#include "platform/views/screenmetrics.h"
#include "platform/views/tabbar.h"
#include "platform/views/tableview.h"
#include "platform/widgets/progresshud.h"
#include "shell/qsbaseviewcontroller.h"
#include "shell/qsnavigationcontroller.h"
#include "shell/qsnloginpresenter.h"
#include "shell/qsntabbarcontroller.h"
#include "shell/screenshotview.h"
#include "support/testsupport.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <optional>

namespace {

// Cleared in init, so each test compares only its own steps.
QStringList g_events; // life-cycle steps of the probe pages, in order

} // namespace

// A page that reloads on data changes and records its life cycle.
class ProbePage : public QSBaseViewController, public QSNUpdateDataPage
{
    Q_OBJECT
    Q_INTERFACES(QSNUpdateDataPage)
public:
    explicit ProbePage(const QString &name = QStringLiteral("probe"))
        : m_name(name)
    {
        setTitle(name);
    }
    // Counts reloads for the re-tap and the coordinator tests.
    void __updateData() override { ++updates; }
    int updates = 0;

protected:
    void viewDidLoad() override
    {
        QSBaseViewController::viewDidLoad();
        g_events << m_name + QStringLiteral(":load");
        // The label gives the page something to show in saved screens.
        auto *label = new QLabel(QStringLiteral("页面 ") + m_name, this);
        label->setGeometry(20, 20, 200, 40);
    }
    void viewWillAppear(bool a) override { QSBaseViewController::viewWillAppear(a); g_events << m_name + QStringLiteral(":willAppear"); }
    void viewDidAppear(bool a) override { QSBaseViewController::viewDidAppear(a); g_events << m_name + QStringLiteral(":didAppear"); }
    void viewWillDisappear(bool a) override { QSBaseViewController::viewWillDisappear(a); g_events << m_name + QStringLiteral(":willDisappear"); }
    void viewDidDisappear(bool a) override { QSBaseViewController::viewDidDisappear(a); g_events << m_name + QStringLiteral(":didDisappear"); }

private:
    QString m_name;
};

// A page without the reload hook.
class PlainPage : public QSBaseViewController
{
    Q_OBJECT
};

// A page that opens the login page after a password change.
class GoToLoginPage : public QSBaseViewController, public QSNGoToLoginPage
{
    Q_OBJECT
    Q_INTERFACES(QSNGoToLoginPage)
public:
    // Counts calls for the login test that follows the coordinator's flag.
    void __goToLogin() override { ++calls; }
    int calls = 0;
};

// Stands in for the account subsystem's login page.
class FakeLoginPage : public QSBaseViewController
{
    Q_OBJECT
public:
    // Q_INVOKABLE makes the method callable through Qt's meta-object system; the login test
    // expects both blocks to be set once this page is presented.
    Q_INVOKABLE void initWithIsLogin(QSLoginBlock loginBlock, QSLoginBlock cancelLogin)
    {
        this->loginBlock = std::move(loginBlock);
        this->cancelLoginBlock = std::move(cancelLogin);
    }
    QSLoginBlock loginBlock;
    QSLoginBlock cancelLoginBlock;
};

// One window holding the shared tab bar serves the whole case, on the manual clock; each init pops
// every stack back to its root, selects the first tab and clears the life-cycle log and the
// coordinator.
class TestFrame : public QObject
{
    Q_OBJECT

private:
    // Made by initTestCase: a run that only lists the functions makes none.
    std::optional<qh::test::TempProfile> m_profile;
    qh::AppWindow *m_window = nullptr;
    ScreenShotView *m_backdrop = nullptr;

    QSNTabBarController *tabs() { return QSNTabBarController::shareTabBar(); }
    QSNavigationController *stack() { return tabs()->selectedViewController(); }
    // 600 ms on the manual clock, enough for the animations these tests start; the swipe test
    // waits on kSlideDurationMs instead.
    void settle() { qh::Clock::instance()->advance(600); }
    // Each stack is popped without animation, then the first tab selected, and settle lets the
    // switch finish.
    void resetStacks()
    {
        for (QSNavigationController *s : tabs()->viewControllers())
            s->popToRootViewControllerAnimated(false);
        tabs()->setSelectedIndex(0);
        settle();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The profile comes first, before any part of the app reads settings.
        m_profile.emplace();
        qh::Clock::instance()->setManual(true);
        qh::ScreenMetrics::reset();
        m_window = new qh::AppWindow;
        // A screenshot view as large as the window goes behind it and stays hidden until a swipe
        // shows it.
        m_backdrop = new ScreenShotView(QRect(QPoint(0, 0), m_window->size()));
        m_window->insertBackView(m_backdrop);
        m_backdrop->hide();
        m_window->setRootPage(tabs());
        // What the app delegate's observation of the root view does.
        m_backdrop->followTranslationOf(tabs());
        m_window->makeKeyAndVisible();
        // Waits until the window is on screen, so life-cycle steps and saved screens come from a
        // shown window.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void cleanupTestCase()
    {
        delete m_window;
        qh::Clock::instance()->setManual(false);
    }

    void init()
    {
        resetStacks();
        g_events.clear();
        // Resets the coordinator's data generation and the per-page record it keeps.
        QSNUpdateDatas::updateManager()->reset();
    }

    // Each tab has a one-page stack whose root is an empty base page named after the matching
    // entry of viewControllerNames, with the tab's title and two different pictures for the plain
    // and selected states.
    void fourTabsInOrder()
    {
        const QList<QSNavigationController *> stacks = tabs()->viewControllers();
        QCOMPARE(stacks.size(), 4);
        const QStringList titles{QStringLiteral("首页"), QStringLiteral("关注"), QStringLiteral("报纸"), QStringLiteral("我的")};
        for (int i = 0; i < 4; ++i) {
            QSNavigationController *s = stacks.at(i);
            QCOMPARE(s->count(), 1);
            QCOMPARE(s->tabItem()->title(), titles.at(i));
            QVERIFY(!s->tabItem()->image().isNull());
            QVERIFY(!s->tabItem()->selectedImage().isNull());
            QVERIFY(s->tabItem()->image().toImage() != s->tabItem()->selectedImage().toImage());
            // No feature subsystem registered its page here: an empty base
            // page with the tab's title stands in.
            auto *root = qobject_cast<QSBaseViewController *>(s->rootPage());
            QVERIFY(root);
            QCOMPARE(root->title(), titles.at(i));
            QCOMPARE(root->nibName(), QSNTabBarController::viewControllerNames().at(i));
        }
        QCOMPARE(tabs()->tabBar()->selectedTitleColor(), QColor(254, 78, 69));
        QVERIFY(!tabs()->tabBar()->showsTopLine());
        QCOMPARE(tabs()->selectedIndex(), 0);
        QCOMPARE(stack(), stacks.at(0));
    }

    // The page is registered only while another tab bar controller builds its stacks, then
    // unregistered, so the shared one is untouched; the registered name lands on tab index 1, not
    // on tab 0.
    void registeredPageBecomesTheTabRoot()
    {
        qh::PageRegistry::instance().registerPage<ProbePage>(QStringLiteral("QSNHomeViewController"));
        QSNTabBarController other;
        other.loadViewIfNeeded();
        qh::PageRegistry::instance().unregisterPage(QStringLiteral("QSNHomeViewController"));
        QVERIFY(qobject_cast<ProbePage *>(other.viewControllers().at(1)->rootPage()));
        QVERIFY(!qobject_cast<ProbePage *>(other.viewControllers().at(0)->rootPage()));
    }

    void badgesOnlyOnTabsThatExist()
    {
        tabs()->setBadgeValue(QStringLiteral("N"), 1);
        QCOMPARE(tabs()->badgeValue(1), QStringLiteral("N"));
        QVERIFY(tabs()->badgeValue(0).isEmpty());
        QVERIFY(tabs()->badgeValue(2).isEmpty());
        // Indices 4 and -1 and the cancel of tab 9 lie outside the four tabs; the badge check
        // before them and the saved screen show they leave the bar as it was.
        tabs()->setBadgeValue(QStringLiteral("N"), 4);  // from a server reply: no such tab
        tabs()->setBadgeValue(QStringLiteral("N"), -1);
        tabs()->cancelBadgeWithIndex(9);
        qh::test::saveScreen(m_window, QStringLiteral("frame_tabbar_badge"));
        // The tab bar is shared by all tests, so the badge is cleared again.
        tabs()->setBadgeValue(QString(), 1);
    }

    void pushAndPopRunTheLifeCycleInOrder()
    {
        // A pop to the root may keep one picture at the root (see
        // popToRootKeepsOnlyTheFirstScreenshot): count from what is there.
        const qsizetype before = stack()->arrayScreenshot().size();
        auto *a = new ProbePage(QStringLiteral("A"));
        stack()->pushViewController(a, false);
        settle();
        QCOMPARE(stack()->count(), 2);
        QVERIFY(a->hidesBottomBarWhenPushed());
        auto *back = qobject_cast<qh::BarButton *>(a->leftBarItem());
        QVERIFY(back);
        QCOMPARE(stack()->arrayScreenshot().size(), before + 1);
        // The backdrop shows the newest screenshot, the page that lies under the one pushed.
        QCOMPARE(m_backdrop->image(), stack()->arrayScreenshot().last());

        auto *b = new ProbePage(QStringLiteral("B"));
        stack()->pushViewController(b, true);
        settle();
        QCOMPARE(stack()->topPage(), b);
        QCOMPARE(stack()->currentShowVC(), b);

        stack()->popViewControllerAnimated(true);
        settle();
        QCOMPARE(stack()->topPage(), a);
        QCOMPARE(stack()->arrayScreenshot().size(), before + 1);

        // On push the new page loads before the old one starts to go; each willAppear of the
        // incoming page comes before the didDisappear of the outgoing one, and each didAppear
        // after it.
        const QStringList expected{
            QStringLiteral("A:load"), QStringLiteral("A:willAppear"), QStringLiteral("A:didAppear"),
            QStringLiteral("B:load"), QStringLiteral("A:willDisappear"), QStringLiteral("B:willAppear"),
            QStringLiteral("A:didDisappear"), QStringLiteral("B:didAppear"),
            QStringLiteral("B:willDisappear"), QStringLiteral("A:willAppear"),
            QStringLiteral("B:didDisappear"), QStringLiteral("A:didAppear")};
        QCOMPARE(g_events, expected);

        // The back button pops its own stack.
        back->click();
        settle();
        QCOMPARE(stack()->count(), 1);
        QCOMPARE(stack()->arrayScreenshot().size(), before);
    }

    void popToRootKeepsOnlyTheFirstScreenshot()
    {
        const qsizetype before = stack()->arrayScreenshot().size();
        for (const char *name : {"A", "B", "C"})
            stack()->pushViewController(new ProbePage(QString::fromLatin1(name)), false);
        settle();
        // Three pushes add three screenshots; popping to the root keeps only the first of them,
        // whatever the count was before.
        QCOMPARE(stack()->arrayScreenshot().size(), before + 3);
        const QImage first = stack()->arrayScreenshot().first();
        stack()->popToRootViewControllerAnimated(false);
        settle();
        QCOMPARE(stack()->count(), 1);
        QCOMPARE(stack()->arrayScreenshot().size(), 1);
        QCOMPARE(stack()->arrayScreenshot().first(), first);
    }

    // From the rows: a swipe is armed only from a start greater than 0 and at most kStartZone, 50;
    // the page moves by the drag less 10 once the drag reaches 30 (drag 30 moves 20, drag 130
    // moves 120); a release pops once the drag reaches 80.
    void swipe_data()
    {
        QTest::addColumn<qreal>("startX");
        QTest::addColumn<qreal>("drag");
        QTest::addColumn<qreal>("offsetWhileDragging");
        QTest::addColumn<bool>("pops");

        QTest::newRow("start at 50 arms, 130 moves by 120 and pops") << 50.0 << 130.0 << 120.0 << true;
        QTest::newRow("start at 0 is not armed") << 0.0 << 130.0 << 0.0 << false;
        QTest::newRow("start at 51 is not armed") << 51.0 << 130.0 << 0.0 << false;
        QTest::newRow("drag 29 moves nothing") << 10.0 << 29.0 << 0.0 << false;
        QTest::newRow("drag 30 moves by 20") << 10.0 << 30.0 << 20.0 << false;
        QTest::newRow("release at 79 slides back") << 10.0 << 79.0 << 69.0 << false;
        QTest::newRow("release at 80 pops") << 10.0 << 80.0 << 70.0 << true;
    }

    void swipe()
    {
        QFETCH(qreal, startX);
        QFETCH(qreal, drag);
        QFETCH(qreal, offsetWhileDragging);
        QFETCH(bool, pops);

        stack()->pushViewController(new ProbePage(QStringLiteral("A")), false);
        settle();
        using S = QSNavigationController::PanState;
        // Every row sees the backdrop shown when a pan begins, armed or not.
        stack()->handlePanGesture(S::Began, QPointF(startX, 200), QPointF(0, 0));
        QVERIFY(m_backdrop->isVisible());
        stack()->handlePanGesture(S::Changed, QPointF(startX + drag, 200), QPointF(drag, 0));
        QCOMPARE(tabs()->translation().x(), offsetWhileDragging);
        stack()->handlePanGesture(S::Ended, QPointF(startX + drag, 200), QPointF(drag, 0));
        QVERIFY(!stack()->isMoveing());

        // Waits for the slide, popping or returning, to end.
        qh::Clock::instance()->advance(QSNavigationController::kSlideDurationMs + 50);
        QCOMPARE(tabs()->translation(), QPointF(0, 0));
        QCOMPARE(stack()->count(), pops ? 1 : 2);
        if (startX > 0 && startX <= QSNavigationController::kStartZone)
            QVERIFY(!m_backdrop->isVisible()); // an armed swipe hides it at the end
        // Rows that were never armed leave the backdrop shown, so it is hidden by hand for the
        // next row.
        m_backdrop->hide();
    }

    void swipeShowsTheBackdropMidway()
    {
        stack()->pushViewController(new ProbePage(QStringLiteral("A")), false);
        settle();
        auto *b = new ProbePage(QStringLiteral("B"));
        stack()->pushViewController(b, false);
        settle();
        using S = QSNavigationController::PanState;
        stack()->handlePanGesture(S::Began, QPointF(20, 300), QPointF(0, 0));
        stack()->handlePanGesture(S::Changed, QPointF(190, 300), QPointF(170, 0));
        // A 170-point drag moves the page 170 - 10 = 160; at 160 the backdrop's mask is 0.2 and
        // its picture is scaled to 0.975.
        QCOMPARE(tabs()->translation().x(), 160.0);
        QCOMPARE(m_backdrop->maskAlpha(), 0.2);
        QCOMPARE(m_backdrop->imageScale(), 0.975);
        qh::test::saveScreen(m_window, QStringLiteral("frame_swipe_midway"));

        // A cancelled pan counts as a short release: nothing stays offset.
        stack()->handlePanGesture(S::Cancelled, QPointF(190, 300), QPointF(170, 0));
        qh::Clock::instance()->advance(400);
        QCOMPARE(tabs()->translation(), QPointF(0, 0));
        QCOMPARE(stack()->topPage(), b);
        QVERIFY(!m_backdrop->isVisible());
    }

    // A press at x 200 lies outside the 50-point start zone, so the drag to 330 moves nothing; a
    // press at 10 moved in 20-point steps to 150 drags 140 and moves the page 130.
    void swipeWithMouseFromTheLeftEdge()
    {
        stack()->pushViewController(new ProbePage(QStringLiteral("A")), false);
        settle();
        QWidget *target = stack()->topPage();
        // A drag further right stays with the page.
        QTest::mousePress(target, Qt::LeftButton, {}, target->mapFrom(stack(), QPoint(200, 300)));
        QTest::mouseMove(target, target->mapFrom(stack(), QPoint(260, 300)));
        QTest::mouseMove(target, target->mapFrom(stack(), QPoint(330, 300)));
        QCOMPARE(tabs()->translation(), QPointF(0, 0));
        QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFrom(stack(), QPoint(330, 300)));
        qh::Clock::instance()->advance(400);
        QCOMPARE(stack()->count(), 2);

        const QPoint start = target->mapFrom(stack(), QPoint(10, 300));
        QTest::mousePress(target, Qt::LeftButton, {}, start);
        for (int x = 10; x <= 150; x += 20)
            QTest::mouseMove(target, target->mapFrom(stack(), QPoint(x, 300)));
        QVERIFY(tabs()->translation().x() > 100);
        QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFrom(stack(), QPoint(150, 300)));
        qh::Clock::instance()->advance(400);
        QCOMPARE(stack()->count(), 1);
        QCOMPARE(tabs()->translation(), QPointF(0, 0));
    }

    // Rows: a swipe may begin only on a first move with no vertical part and some horizontal part,
    // either way, and only when the top page allows pan gestures.
    void swipeNeverBegins_data()
    {
        QTest::addColumn<QPointF>("firstMove");
        QTest::addColumn<bool>("enablePanGesture");
        QTest::addColumn<bool>("begins");
        QTest::newRow("purely horizontal") << QPointF(3, 0) << true << true;
        QTest::newRow("to the left counts too") << QPointF(-3, 0) << true << true;
        QTest::newRow("any vertical part") << QPointF(3, 1) << true << false;
        QTest::newRow("no movement") << QPointF(0, 0) << true << false;
        QTest::newRow("page refuses") << QPointF(3, 0) << false << false;
    }

    void swipeNeverBegins()
    {
        QFETCH(QPointF, firstMove);
        QFETCH(bool, enablePanGesture);
        QFETCH(bool, begins);
        auto *page = new ProbePage;
        page->setEnablePanGesture(enablePanGesture);
        stack()->pushViewController(page, false);
        settle();
        QCOMPARE(stack()->gestureRecognizerShouldBegin(firstMove), begins);
    }

    // After init the stack holds only its root, so a pan neither moves the page nor shows the
    // backdrop.
    void oneTabStackIgnoresTheSwipe()
    {
        using S = QSNavigationController::PanState;
        stack()->handlePanGesture(S::Began, QPointF(10, 200), QPointF(0, 0));
        stack()->handlePanGesture(S::Changed, QPointF(150, 200), QPointF(140, 0));
        QCOMPARE(tabs()->translation(), QPointF(0, 0));
        QVERIFY(!m_backdrop->isVisible());
    }

    // The rows fit a mask of 0.4 × (1 - x/320), held at 0 from 320 on, and a scale of 0.95 + 0.05
    // × x/320, which keeps growing: at 400 it is 1.0125.
    void backdropEffect_data()
    {
        QTest::addColumn<qreal>("x");
        QTest::addColumn<qreal>("mask");
        QTest::addColumn<qreal>("scale");
        QTest::newRow("160") << 160.0 << 0.2 << 0.975;
        QTest::newRow("320 clears the mask") << 320.0 << 0.0 << 1.0;
        QTest::newRow("400 stays clear") << 400.0 << 0.0 << 1.0 + 0.05 * 80 / 320;
    }

    void backdropEffect()
    {
        QFETCH(qreal, x);
        QFETCH(qreal, mask);
        QFETCH(qreal, scale);
        ScreenShotView view(QRect(0, 0, 375, 667));
        view.showEffectChange(QPointF(x, 0));
        // qFuzzyCompare cannot compare a value with 0.0, so both mask values are shifted by 1.
        QVERIFY(qFuzzyCompare(1 + view.maskAlpha(), 1 + mask));
        QVERIFY(qFuzzyCompare(view.imageScale(), scale));
        // Zero and negative offsets leave the last effect.
        view.showEffectChange(QPointF(0, 0));
        view.showEffectChange(QPointF(-20, 0));
        QVERIFY(qFuzzyCompare(1 + view.maskAlpha(), 1 + mask));
    }

    // Tapping the selected tab reloads its top page only when that page has the reload hook, and
    // never pops the stack; with a page without the hook on top the tap is refused and the
    // reselected signal is not emitted.
    void reTapReloadsOnlyAPageWithTheHook()
    {
        // A root page without the hook: nothing happens, the tab stays.
        QSignalSpy reselected(tabs(), &qh::TabContainer::reselected);
        tabs()->tapTab(0);
        QCOMPARE(tabs()->selectedIndex(), 0);

        auto *probe = new ProbePage;
        stack()->pushViewController(probe, false);
        settle();
        tabs()->tapTab(0);
        QCOMPARE(probe->updates, 1);
        QCOMPARE(stack()->count(), 2); // not popped to the root

        auto *plain = new PlainPage;
        stack()->pushViewController(plain, false);
        settle();
        tabs()->tapTab(0);
        QCOMPARE(probe->updates, 1);
        QCOMPARE(stack()->count(), 3);
        QCOMPARE(reselected.count(), 0); // the re-tap is refused, not passed on

        tabs()->tapTab(2);
        QCOMPARE(tabs()->selectedIndex(), 2);
    }

    // A local server counts data-changing requests: a page on screen records the generation it saw
    // and reloads, once, the next time it appears after the generation has moved.
    void coordinatorRefreshesWhenTheGenerationMoved()
    {
        qh::test::DevServerFixture dev;
        QVERIFY(dev.isReady());
        QSNUpdateDatas *coordinator = QSNUpdateDatas::updateManager();

        auto *probe = new ProbePage;
        stack()->pushViewController(probe, false);
        settle();
        QCOMPARE(probe->updates, 0); // first appearance: recorded at 0
        QCOMPARE(coordinator->updateViewControllerList().value(QStringLiteral("ProbePage")), 0);

        // Re-appearing with nothing changed sends nothing.
        stack()->pushViewController(new PlainPage, false);
        settle();
        stack()->popViewControllerAnimated(false);
        settle();
        QCOMPARE(probe->updates, 0);

        // A data-changing request on the server raises the generation.
        bool answered = false;
        // Both the reply and the error handler set the flag, so the wait ends whichever comes.
        QSNNetworkRequest::requestManager()->POST_N(
            qh::AppConfig::instance().contentUrl(QStringLiteral("Zone&a=follow")), {{QStringLiteral("uid"), QStringLiteral("12")}},
            [&](QNetworkReply *, const QByteArray &) { answered = true; },
            [&](QNetworkReply *, const QSNNetworkError &) { answered = true; });
        QTRY_VERIFY(answered);
        QVERIFY(dev.server().lastRequest(QStringLiteral("Zone&a=follow")).has_value());
        QCOMPARE(coordinator->updateDataCount(), 1);

        stack()->pushViewController(new PlainPage, false);
        settle();
        QCOMPARE(probe->updates, 0); // not on screen
        stack()->popViewControllerAnimated(false);
        settle();
        // Coming back into view after the change reloads the page and records generation 1 for it.
        QCOMPARE(probe->updates, 1);
        QCOMPARE(coordinator->updateViewControllerList().value(QStringLiteral("ProbePage")), 1);

        stack()->pushViewController(new PlainPage, false);
        settle();
        stack()->popViewControllerAnimated(false);
        settle();
        QCOMPARE(probe->updates, 1); // once per change
    }

    // The go-to-login flag survives pages without the hook; the first page that has it is called
    // once and clears the flag, so a later appearance calls nothing.
    void goToLoginWaitsForAPageWithTheHook()
    {
        QSNUpdateDatas *coordinator = QSNUpdateDatas::updateManager();
        coordinator->setIsGoToLogin(true);
        stack()->pushViewController(new PlainPage, false);
        settle();
        QVERIFY(coordinator->isGoToLogin());
        auto *page = new GoToLoginPage;
        stack()->pushViewController(page, false);
        settle();
        QCOMPARE(page->calls, 1);
        QVERIFY(!coordinator->isGoToLogin());
        stack()->popViewControllerAnimated(false);
        stack()->pushViewController(new PlainPage, false);
        settle();
        QCOMPARE(page->calls, 1);
    }

    // Both constructors leave pan gestures on; leaving a page hides a progress overlay still shown
    // over the window.
    void basePageBasics()
    {
        QSBaseViewController plain;
        QSBaseViewController fromNib(QStringLiteral("QSNFoundViewController"), nullptr);
        QVERIFY(plain.enablePanGesture());
        QVERIFY(fromNib.enablePanGesture());

        // Leaving a page dismisses an overlay that still shows.
        auto *page = new ProbePage;
        stack()->pushViewController(page, false);
        settle();
        qh::ProgressHud::show(QStringLiteral("加载中..."), m_window);
        QVERIFY(qh::ProgressHud::isVisibleNow(m_window));
        stack()->popViewControllerAnimated(false);
        settle();
        QVERIFY(!qh::ProgressHud::isVisibleNow(m_window));
        QCOMPARE(stack()->navigationBar()->backgroundColor(), QColor(238, 85, 88));
    }

    // Of the bar's children, the 2-point-high label at the top is not taken, and the 1-point-high
    // one along the bottom edge of the 64-point bar is.
    void hairlineSearch()
    {
        QWidget bar;
        bar.resize(375, 64);
        auto *holder = new QWidget(&bar);
        auto *thick = new QLabel(holder);
        thick->setGeometry(0, 0, 375, 2);
        QCOMPARE(QSBaseViewController::findHairlineImageViewUnder(&bar), nullptr);
        auto *line = new QLabel(holder);
        line->setGeometry(0, 63, 375, 1);
        QCOMPARE(QSBaseViewController::findHairlineImageViewUnder(&bar), line);
        // The stack's own bar has its 1-point line.
        QCOMPARE(QSBaseViewController::findHairlineImageViewUnder(stack()->navigationBar()),
                 stack()->navigationBar()->hairline());
    }

    // The tap scrolls only within the band from W/3 to W/1.5, both ends included: 125 to 250 on a
    // 375-point bar.
    void tapOnTheBarScrollsToTop_data()
    {
        QTest::addColumn<qreal>("x");
        QTest::addColumn<bool>("scrolls");
        const qreal w = 375;
        QTest::newRow("at W/3") << w / 3 << true;
        QTest::newRow("at W/1.5") << w / 1.5 << true;
        QTest::newRow("left of the band") << w / 3 - 1 << false;
        QTest::newRow("right of the band") << w / 1.5 + 1 << false;
    }

    void tapOnTheBarScrollsToTop()
    {
        QFETCH(qreal, x);
        QFETCH(bool, scrolls);
        auto *page = new ProbePage;
        stack()->pushViewController(page, false);
        settle();
        auto *table = new qh::TableView(page);
        table->setGeometry(0, 0, 375, 500);
        table->setContentSize(QSizeF(375, 3000));
        table->show();
        table->setContentOffset(QPointF(0, 800));
        // A tap near the top of the bar at the given x; the clock step runs the scroll animation,
        // after which the table is either back at 0 or still at 800.
        stack()->handleTap(QPointF(x, 20));
        qh::Clock::instance()->advance(1000);
        QCOMPARE(table->contentOffset().y(), scrolls ? 0.0 : 800.0);
    }

    // With no login page registered the gate answers false, runs nothing and presents nothing.
    void loginGateWithoutALoginPage()
    {
        QSNLoginPresenter::install();
        AppUserInformation::logout();
        bool ran = false;
        const bool answer = AppUserInformation::shareUserInformation()->isLoginWithloninSuccessBlock(
            [&] { ran = true; }, [] {});
        QVERIFY(!answer);
        QVERIFY(!ran);
        QCOMPARE(stack()->presentedPage(), nullptr);
    }

    void loginGatePresentsTheLoginPage()
    {
        QSNLoginPresenter::install();
        AppUserInformation::logout();
        // The fake page is registered under the class name the presenter asks for.
        qh::PageRegistry::instance().registerPage<FakeLoginPage>(QSNLoginPresenter::kLoginPageClassName);
        AppUserInformation *user = AppUserInformation::shareUserInformation();

        int ran = 0;
        // While logged out the gate answers false at once and presents a navigation stack with the
        // login page as its root.
        QVERIFY(!user->isLoginWithloninSuccessBlock([&] { ++ran; }, [] {}));
        settle();
        auto *loginStack = qobject_cast<QSNavigationController *>(stack()->presentedPage());
        QVERIFY(loginStack);
        auto *login = qobject_cast<FakeLoginPage *>(loginStack->rootPage());
        QVERIFY(login);
        QCOMPARE(user->loginViewController(), login);
        auto *cancel = qobject_cast<qh::BarButton *>(login->leftBarItem());
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("取消"));
        QCOMPARE(cancel->textColor(), QColor(Qt::white));
        qh::test::saveScreen(m_window, QStringLiteral("frame_login_presented"));

        // A successful login closes the page and runs the action once.
        QVERIFY(login->loginBlock);
        // Calling the stored block stands for a successful login: it closes the presented stack
        // and runs the gated action once.
        login->loginBlock();
        settle();
        QCOMPARE(ran, 1);
        QCOMPARE(stack()->presentedPage(), nullptr);

        // "取消" only closes the page.
        QVERIFY(!user->isLoginWithloninSuccessBlock([&] { ++ran; }, [] {}));
        settle();
        loginStack = qobject_cast<QSNavigationController *>(stack()->presentedPage());
        QVERIFY(loginStack);
        // The left bar item closes the login page without running the action.
        qobject_cast<qh::BarButton *>(loginStack->rootPage()->leftBarItem())->click();
        settle();
        QCOMPARE(stack()->presentedPage(), nullptr);
        QCOMPARE(ran, 1);

        // A second gate call while a login page shows goes over it; each
        // "取消" then closes its own page.
        QVERIFY(!user->isLoginWithloninSuccessBlock([&] { ++ran; }, [] {}));
        settle();
        auto *firstStack = qobject_cast<QSNavigationController *>(stack()->presentedPage());
        QVERIFY(firstStack);
        // A second gate call while the first login page shows presents another login stack over
        // it, not over the tab stack.
        QVERIFY(!user->isLoginWithViewController(stack()));
        settle();
        auto *secondStack = qobject_cast<QSNavigationController *>(firstStack->presentedPage());
        QVERIFY(secondStack);
        qobject_cast<qh::BarButton *>(secondStack->rootPage()->leftBarItem())->click();
        settle();
        QCOMPARE(firstStack->presentedPage(), nullptr);
        QCOMPARE(stack()->presentedPage(), firstStack);
        qobject_cast<qh::BarButton *>(firstStack->rootPage()->leftBarItem())->click();
        settle();
        QCOMPARE(stack()->presentedPage(), nullptr);
        QCOMPARE(ran, 1);

        // The fake page is unregistered so the registry is left as it was found.
        qh::PageRegistry::instance().unregisterPage(QSNLoginPresenter::kLoginPageClassName);
    }
};

QTEST_MAIN(TestFrame)
#include "tst_frame.moc"
