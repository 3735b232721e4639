/*
 * Tests the views layer: page life cycle, navigation stacks, tab containers, modal presentation,
 * the page registry and screen metrics. Time runs on a manual Clock, so animated transitions
 * finish only when a test advances it. JournalPage writes each life-cycle callback as "name:event"
 * into a shared list, and tests compare that list with the exact order they expect. init pins the
 * clock and resets metrics before each test. cleanup undoes both and flushes deferred deletes, so
 * pages released by one test are gone before the next starts.
 */
#include "support/testsupport.h"

#include "platform/base/clock.h"
#include "platform/views/appwindow.h"
#include "platform/views/barbutton.h"
#include "platform/views/navigationbar.h"
#include "platform/views/navigationstack.h"
#include "platform/views/page.h"
#include "platform/views/pageregistry.h"
#include "platform/views/screenmetrics.h"
#include "platform/views/tabbar.h"
#include "platform/views/tabcontainer.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace qh;

// A page that writes its life cycle into a shared journal.
class JournalPage : public Page
{
    Q_OBJECT
public:
    // Keeps a raw pointer to the journal, which must outlive the page; a null journal just
    // disables logging. The title is the name, so navigation-bar title checks can compare against
    // it.
    JournalPage(const QString &name, QStringList *journal)
        : m_name(name)
        , m_journal(journal)
    {
        setTitle(name);
    }

    // Logs "load" after the base class has run; viewLoadsOnceOnFirstAccess relies on this being
    // called once however often view() is requested. The label is parented to the page, so it is
    // destroyed with it.
    void viewDidLoad() override
    {
        Page::viewDidLoad();
        log(QStringLiteral("load"));
        auto *label = new QLabel(QStringLiteral("页面 ") + m_name, this);
        label->setGeometry(20, 20, 300, 40);
    }
    // Each hook forwards the animated flag to the base class and then logs, so journal entries
    // follow the order in which the container calls the hooks.
    void viewWillAppear(bool a) override { Page::viewWillAppear(a); log(QStringLiteral("willAppear")); }
    void viewDidAppear(bool a) override { Page::viewDidAppear(a); log(QStringLiteral("didAppear")); }
    void viewWillDisappear(bool a) override { Page::viewWillDisappear(a); log(QStringLiteral("willDisappear")); }
    void viewDidDisappear(bool a) override { Page::viewDidDisappear(a); log(QStringLiteral("didDisappear")); }

private:
    // The null check lets pages built with nullptr, as in the className and registry tests, run
    // their life cycle without a journal.
    void log(const QString &what)
    {
        if (m_journal)
            m_journal->append(m_name + QLatin1Char(':') + what);
    }
    QString m_name;
    // Not owned; the test's local list holds the entries.
    QStringList *m_journal;
};

// An empty subclass with its own Q_OBJECT, so its meta-object supplies the class name the registry
// test compares.
class RegisteredSamplePage : public Page
{
    Q_OBJECT
};

class TestViews : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Fixes the clock at a set time in manual mode; from here, animations progress only through
    // Clock::advance.
    void init()
    {
        ScreenMetrics::reset();
        Clock::instance()->setManual(true, QDateTime::fromSecsSinceEpoch(1'700'000'000));
    }
    void cleanup()
    {
        // Returns the clock to real time so later tests and teardown are not left frozen.
        Clock::instance()->setManual(false);
        ScreenMetrics::reset();
        // Let released pages go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    void viewLoadsOnceOnFirstAccess()
    {
        QStringList journal;
        JournalPage page(QStringLiteral("A"), &journal);
        QVERIFY(!page.isViewLoaded());
        // Two calls to view(), yet the journal must show one load.
        page.view();
        page.view();
        QCOMPARE(journal, QStringList{"A:load"});
        QVERIFY(page.isViewLoaded());
    }

    void pushAndPopRunTheLifeCycleInOrder()
    {
        QStringList journal;
        AppWindow window;
        auto *a = new JournalPage(QStringLiteral("A"), &journal);
        auto *stack = new NavigationStack(a);
        window.setRootPage(stack);
        window.makeKeyAndVisible();
        QCOMPARE(journal, (QStringList{"A:load", "A:willAppear", "A:didAppear"}));
        QCOMPARE(stack->navigationBar()->title(), QStringLiteral("A"));

        journal.clear();
        QPointer<JournalPage> b = new JournalPage(QStringLiteral("B"), &journal);
        // Animated push: B's view loads first, then both will-callbacks fire at once, while the
        // did-callbacks wait for the transition to end.
        stack->pushPage(b, true);
        // Animated: B is coming, not there yet. Its view loads first.
        QCOMPARE(journal, (QStringList{"B:load", "A:willDisappear", "B:willAppear"}));
        QVERIFY(stack->isTransitioning());
        // 400 ms on the manual clock is enough to finish the push; the did-callbacks arrive only
        // after this.
        Clock::instance()->advance(400);
        QVERIFY(!stack->isTransitioning());
        QCOMPARE(journal, (QStringList{"B:load", "A:willDisappear", "B:willAppear", "A:didDisappear", "B:didAppear"}));
        QCOMPARE(stack->topPage(), b.data());
        QCOMPARE(b->navigationStack(), stack);
        QCOMPARE(b->geometry(), stack->pageRect());
        QCOMPARE(stack->navigationBar()->title(), QStringLiteral("B"));
        QCOMPARE(window.topMostPage(), b.data());
        qh::test::saveScreen(&window, QStringLiteral("views_stack_pushed"));

        journal.clear();
        // A non-animated pop fires all four callbacks synchronously, both will-callbacks before
        // both did-callbacks.
        Page *popped = stack->popPage(false);
        QCOMPARE(popped, b.data());
        QCOMPARE(journal, (QStringList{"B:willDisappear", "A:willAppear", "B:didDisappear", "A:didAppear"}));
        QCOMPARE(stack->count(), 1);
        // With only the root left, popPage refuses and returns null.
        QVERIFY(!stack->popPage(false)); // the root stays
        // A popped page lives until control returns to the event loop.
        QVERIFY(b);
        // QTRY_VERIFY spins the event loop until the QPointer clears, which shows the popped page
        // was deleted later, not at pop time.
        QTRY_VERIFY(!b);
    }

    void popToRootSkipsTheMiddlePages()
    {
        QStringList journal;
        AppWindow window;
        auto *stack = new NavigationStack(new JournalPage(QStringLiteral("A"), &journal));
        window.setRootPage(stack);
        window.makeKeyAndVisible();
        stack->pushPage(new JournalPage(QStringLiteral("B"), &journal), false);
        stack->pushPage(new JournalPage(QStringLiteral("C"), &journal), false);
        journal.clear();

        // Only C was on screen, so middle page B gets no callbacks even though both B and C are
        // returned.
        const QList<Page *> popped = stack->popToRoot(false);
        QCOMPARE(popped.size(), 2);
        QCOMPARE(journal, (QStringList{"C:willDisappear", "A:willAppear", "C:didDisappear", "A:didAppear"}));
        QVERIFY(stack->popToRoot(false).isEmpty());
        // The first popped page is no longer in the stack, so popToPage finds nothing and returns
        // an empty list.
        QVERIFY(stack->popToPage(popped.first(), false).isEmpty()); // no longer held
    }

    void tabSwitchReTapAndHiddenBar()
    {
        QStringList journal;
        AppWindow window;
        auto *tabs = new TabContainer;
        auto *first = new NavigationStack(new JournalPage(QStringLiteral("A"), &journal));
        auto *second = new NavigationStack(new JournalPage(QStringLiteral("B"), &journal));
        first->tabItem()->setTitle(QStringLiteral("首页"));
        second->tabItem()->setTitle(QStringLiteral("关注"));
        tabs->setPages({first, second});
        window.setRootPage(tabs);
        window.makeKeyAndVisible();
        // Only the selected tab's page loads at start; B loads on its first selection, as the next
        // journal shows.
        QCOMPARE(journal, (QStringList{"A:load", "A:willAppear", "A:didAppear"}));
        QVERIFY(tabs->isTabBarShown());

        QSignalSpy reselected(tabs, &TabContainer::reselected);
        journal.clear();
        // A real tap on the second tab of the bar.
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->itemRect(1).center());
        QCOMPARE(tabs->selectedIndex(), 1);
        QCOMPARE(journal, (QStringList{"A:willDisappear", "B:load", "B:willAppear", "A:didDisappear", "B:didAppear"}));

        journal.clear();
        // Tapping the already-selected tab emits reselected with its index and runs no life-cycle
        // callbacks.
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->itemRect(1).center());
        QCOMPARE(reselected.size(), 1);
        QCOMPARE(reselected.first().first().toInt(), 1);
        QVERIFY(journal.isEmpty());

        // A refusing handler keeps the selection.
        tabs->setShouldSelect([](Page *) { return false; });
        // tapTab asks the shouldSelect handler first; because it returns false, index 1 stays
        // selected.
        tabs->tapTab(0);
        QCOMPARE(tabs->selectedIndex(), 1);
        // An empty function clears the handler for the rest of the test.
        tabs->setShouldSelect({});

        // Out-of-range selections and badges are ignored without harm.
        tabs->setSelectedIndex(7);
        // Index 7 lies past the two tabs, so the selection is unchanged.
        QCOMPARE(tabs->selectedIndex(), 1);
        // An out-of-range tab item comes back as null rather than failing.
        QVERIFY(!tabs->tabItem(4));
        tabs->tabItem(0)->setBadgeValue(QStringLiteral("N"));

        // A pushed page that asks for it hides the tab bar while it is held.
        auto *pushed = new JournalPage(QStringLiteral("C"), &journal);
        pushed->setHidesBottomBarWhenPushed(true);
        second->pushPage(pushed, false);
        QVERIFY(!tabs->isTabBarShown());
        // While the hiding page is on top, the stack takes the full window height.
        QCOMPARE(second->height(), window.height());
        second->popPage(false);
        QVERIFY(tabs->isTabBarShown());
        // After the pop the bar returns, and the stack shrinks by exactly the tab-bar height.
        QCOMPARE(second->height(), window.height() - int(ScreenMetrics::kTabBarHeight));
        qh::test::saveScreen(&window, QStringLiteral("views_tabs"));
    }

    void modalPresentationAndDismissal()
    {
        QStringList journal;
        AppWindow window;
        auto *a = new JournalPage(QStringLiteral("A"), &journal);
        auto *stack = new NavigationStack(a);
        window.setRootPage(stack);
        window.makeKeyAndVisible();
        journal.clear();

        auto *modal = new NavigationStack(new JournalPage(QStringLiteral("M"), &journal));
        int presented = 0;
        // The completion runs only when the animated presentation ends, so it is still 0 before
        // the clock advances.
        a->presentPage(modal, true, [&] { ++presented; });
        QCOMPARE(presented, 0);
        Clock::instance()->advance(400);
        QCOMPARE(presented, 1);
        // Unlike a push, the incoming page's will- and did-callbacks come before the presenter's
        // matching ones.
        QCOMPARE(journal, (QStringList{"M:load", "M:willAppear", "A:willDisappear", "M:didAppear", "A:didDisappear"}));
        // A presented page covers the whole window, not the stack's page area.
        QCOMPARE(modal->geometry(), window.rect());
        QCOMPARE(a->presentedPage(), modal);
        // The page inside the presented stack points back to the presenter.
        QCOMPARE(modal->topPage()->presentingPage(), a);
        QCOMPARE(window.topMostPage(), modal->topPage());
        qh::test::saveScreen(&window, QStringLiteral("views_modal"));

        // A second presentation from the same page is refused.
        int refusedCompletion = 0;
        auto *other = new JournalPage(QStringLiteral("X"), &journal);
        // A page that is already presenting refuses: its completion never runs, and the refused
        // page stays unowned, so the test deletes it.
        a->presentPage(other, false, [&] { ++refusedCompletion; });
        QCOMPARE(refusedCompletion, 0);
        QCOMPARE(a->presentedPage(), modal);
        delete other;

        journal.clear();
        QPointer<NavigationStack> guard(modal);
        int dismissed = 0;
        // A non-animated dismissal runs its completion synchronously.
        modal->topPage()->dismissPage(false, [&] { ++dismissed; });
        QCOMPARE(dismissed, 1);
        QCOMPARE(journal, (QStringList{"M:willDisappear", "A:willAppear", "M:didDisappear", "A:didAppear"}));
        QVERIFY(!a->presentedPage());
        // The dismissed stack is deleted later through the event loop.
        QTRY_VERIFY(!guard);

        // Nothing to dismiss: the completion is skipped.
        a->dismissPage(false, [&] { ++dismissed; });
        // Nothing is presented, so the count stays at 1.
        QCOMPARE(dismissed, 1);
    }

    // A page asked to present while the page it presents slides away (a
    // login asked for again as the last one leaves) ends that slide and
    // presents the new page; it is not dropped.
    void presentingWhileTheLastOneLeaves()
    {
        QStringList journal;
        AppWindow window;
        auto *a = new JournalPage(QStringLiteral("A"), &journal);
        window.setRootPage(new NavigationStack(a));
        window.makeKeyAndVisible();

        QPointer<NavigationStack> first(new NavigationStack(new JournalPage(QStringLiteral("M"), &journal)));
        a->presentPage(first, true);
        Clock::instance()->advance(400);
        QCOMPARE(a->presentedPage(), first.data());

        int dismissed = 0;
        // Starts an animated dismissal, then moves only 100 ms in: the completion has not run and
        // the old page is still the presented one.
        first->topPage()->dismissPage(true, [&] { ++dismissed; });
        Clock::instance()->advance(100);
        QCOMPARE(dismissed, 0);
        QCOMPARE(a->presentedPage(), first.data());

        journal.clear();
        auto *second = new NavigationStack(new JournalPage(QStringLiteral("N"), &journal));
        int presented = 0;
        // Presenting mid-slide ends the dismissal at once, running its completion, and the new
        // page becomes the presented one.
        a->presentPage(second, true, [&] { ++presented; });
        QCOMPARE(dismissed, 1);
        QCOMPARE(a->presentedPage(), second);
        // The old stack may already be deleted or only hidden; either is accepted.
        QVERIFY(first.isNull() || !first->isVisible());
        Clock::instance()->advance(400);
        QCOMPARE(presented, 1);
        QCOMPARE(window.topMostPage(), second->topPage());
        QCOMPARE(second->geometry(), window.rect());
        QVERIFY(journal.contains(QStringLiteral("N:didAppear")));
        QTRY_VERIFY(first.isNull());
    }

    // The page that presented a login is let go during the login's slide
    // away, and hands the login to the page in front. Once the slide ends,
    // the page in front must be free to present again (a follow asking for
    // the login), also before the login is deleted a turn later; a page
    // kept alive here holds that moment open.
    void presenterGoneDuringTheSlideAway()
    {
        QStringList journal;
        AppWindow window;
        auto *a = new JournalPage(QStringLiteral("A"), &journal);
        auto *stack = new NavigationStack(a);
        window.setRootPage(stack);
        window.makeKeyAndVisible();
        QPointer<JournalPage> b(new JournalPage(QStringLiteral("B"), &journal));
        stack->pushPage(b, false);

        auto *login = new NavigationStack(new JournalPage(QStringLiteral("L"), &journal));
        // Keep-alive stops the login from being deleted after dismissal; the test deletes it at
        // the end.
        login->setKeepAlive(true);
        b->presentPage(login, true);
        Clock::instance()->advance(400);
        QCOMPARE(b->presentedPage(), login);

        // B starts the slide away and is then popped and deleted mid-slide; A must take over the
        // login as its presented page.
        b->dismissPage(true);
        Clock::instance()->advance(100);
        stack->popPage(false);
        delete b.data();
        QCOMPARE(a->presentedPage(), login);
        Clock::instance()->advance(400);
        // Once the slide ends, A no longer counts the still-alive login as presented, so the next
        // presentPage is accepted.
        QVERIFY(!login->isVisible());
        QVERIFY(!a->presentedPage());

        auto *again = new NavigationStack(new JournalPage(QStringLiteral("N"), &journal));
        a->presentPage(again, true);
        QCOMPARE(a->presentedPage(), again);
        Clock::instance()->advance(400);
        QCOMPARE(window.topMostPage(), again->topPage());
        delete login;
    }

    void barItemsFollowTheTopPage()
    {
        AppWindow window;
        auto *a = new Page;
        a->setTitle(QStringLiteral("标题"));
        QPointer<BarButton> right = new BarButton(QStringLiteral("屏蔽列表"));
        // The right item belongs to page A and is shown in the bar while A is on top.
        a->setRightBarItem(right);
        auto *stack = new NavigationStack(a);
        window.setRootPage(stack);
        window.makeKeyAndVisible();
        QCOMPARE(stack->navigationBar()->rightItem(), right.data());
        QVERIFY(right->isVisible());

        auto *b = new Page;
        stack->pushPage(b, false);
        // A pushed page with no right item clears the bar's item, and A's button is hidden and
        // reparented back to A.
        QVERIFY(!stack->navigationBar()->rightItem());
        QVERIFY(!right->isVisible());
        QCOMPARE(right->parentWidget(), a); // back with its owner
        stack->popPage(false);
        QCOMPARE(stack->navigationBar()->rightItem(), right.data());

        // Replacing an item deletes the old one.
        a->setRightBarItem(new BarButton(QStringLiteral("完成")));
        // The replaced button is deleted later, so QTRY waits for the event loop.
        QTRY_VERIFY(!right);
        stack->navigationBar()->setBackgroundAlpha(0.5);
        qh::test::saveScreen(&window, QStringLiteral("views_navigation_bar"));
    }

    void translationMovesThePageFromItsPlace()
    {
        AppWindow window;
        auto *root = new Page;
        window.setRootPage(root);
        window.makeKeyAndVisible();
        QSignalSpy moved(root, &Page::translationChanged);
        // The translation offsets the page from its laid-out place and emits translationChanged
        // once.
        root->setTranslation(QPointF(120, 0));
        QCOMPARE(root->geometry(), window.rect().translated(120, 0));
        QCOMPARE(moved.size(), 1);
        // A new layout by the container keeps the offset.
        ScreenMetrics::setSize(QStringLiteral("320x568"));
        // A relayout at 320x568 keeps the 120-point horizontal offset on top of the new geometry.
        QCOMPARE(root->geometry(), QRect(120, 0, 320, 568));
        // An empty point clears the offset and restores the laid-out geometry.
        root->setTranslation({});
        QCOMPARE(root->geometry(), window.rect());
    }

    void classNameIsTheRegistrysName()
    {
        JournalPage page(QStringLiteral("A"), nullptr);
        // className comes from the meta-object, so a subclass with Q_OBJECT reports its own name.
        QCOMPARE(page.className(), QStringLiteral("JournalPage"));
    }

    void registryCreatesByName()
    {
        PageRegistry &registry = PageRegistry::instance();
        // Registration by type under a name returns true, and create then builds that type.
        QVERIFY(registry.registerPage<RegisteredSamplePage>(QStringLiteral("RegisteredSamplePage")));
        QVERIFY(registry.has(QStringLiteral("RegisteredSamplePage")));
        std::unique_ptr<Page> page(registry.create(QStringLiteral("RegisteredSamplePage")));
        QVERIFY(page);
        QCOMPARE(page->className(), QStringLiteral("RegisteredSamplePage"));

        QVERIFY(!registry.has(QStringLiteral("NoSuchPage")));
        QVERIFY(!registry.create(QStringLiteral("NoSuchPage")));
        // An empty name is rejected even with a valid factory.
        QVERIFY(!registry.registerPage(QString(), [] { return new Page; }));

        // Registration by factory lambda lets create return any Page subclass, here a JournalPage.
        registry.registerPage(QStringLiteral("JournalLike"), [] { return new JournalPage(QStringLiteral("J"), nullptr); });
        std::unique_ptr<Page> made(registry.create(QStringLiteral("JournalLike")));
        QVERIFY(qobject_cast<JournalPage *>(made.get()));
        registry.unregisterPage(QStringLiteral("JournalLike"));
        QVERIFY(!registry.has(QStringLiteral("JournalLike")));
    }

    void screenMetrics_data()
    {
        // The factor is height / 568 for the taller sizes, e.g. 736 / 568 ≈ 1.296 for 414x736, and
        // 1.0 for both 320-wide sizes.
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<qreal>("factor");
        QTest::newRow("4-inch") << "320x568" << true << QSizeF(320, 568) << 1.0;
        QTest::newRow("3.5-inch") << "320x480" << true << QSizeF(320, 480) << 1.0;
        QTest::newRow("4.7-inch") << "375x667" << true << QSizeF(375, 667) << 667.0 / 568;
        QTest::newRow("5.5-inch") << "414x736" << true << QSizeF(414, 736) << 736.0 / 568;
        // Rejected settings return false and leave the default 375x667 that init restored.
        QTest::newRow("unsupported keeps default") << "400x400" << false << QSizeF(375, 667) << 667.0 / 568;
        QTest::newRow("garbage keeps default") << "big" << false << QSizeF(375, 667) << 667.0 / 568;
    }
    void screenMetrics()
    {
        QFETCH(QString, setting);
        QFETCH(bool, accepted);
        QFETCH(QSizeF, size);
        QFETCH(qreal, factor);
        // The window exists before setSize is called, so the final check shows an existing window
        // resizes to follow.
        AppWindow window;
        QCOMPARE(ScreenMetrics::setSize(setting), accepted);
        QCOMPARE(ScreenMetrics::size(), size);
        QCOMPARE(ScreenMetrics::heightFactor(), factor);
        QCOMPARE(window.size(), size.toSize()); // the window follows
    }
};

QTEST_MAIN(TestViews)
#include "tst_views.moc"
