// Drags and slides the user cuts short. A swipe-back drag that ends any way
// but by letting go (Esc, the mouse's back button, another button, the
// window losing the keys or hiding, a push or a pop meanwhile) leaves the
// window as the stack has it: nothing shifted, the tab bar whole, the
// backdrop gone, and the next swipe-back works. Back keys and the mouse's
// back button pressed while a page slides in or out act once it is in
// place.

#include "roadfixture.h"

#include "platform/base/clock.h"
#include "platform/views/appwindow.h"
#include "platform/views/page.h"
#include "platform/views/pageregistry.h"
#include "platform/views/tabbar.h"
#include "platform/views/tableview.h"
#include "shell/qsnavigationcontroller.h"
#include "shell/qsntabbarcontroller.h"
#include "shell/screenshotview.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTest>
#include <QWindow>

class TestDragsAndSlidesRoads : public qh::test::RoadTest
{
    Q_OBJECT

    [[nodiscard]] ScreenShotView *backdrop() const
    {
        return window()->findChild<ScreenShotView *>(QString(), Qt::FindDirectChildrenOnly);
    }
    [[nodiscard]] QSNavigationController *stack() const { return tabs()->selectedViewController(); }

    // The window as the stack has it: the root page where the window lays
    // it, the backdrop hidden, and the tab bar, where it shows, whole
    // inside the window (its last tab, "我的", first to leave it).
    [[nodiscard]] QString shiftedBy() const
    {
        qh::Page *root = window()->rootPage();
        if (!root)
            return QStringLiteral("no root page");
        if (root->translation() != QPointF() || root->geometry() != window()->contentRect())
            return QStringLiteral("the root page lies at %1,%2")
                .arg(root->geometry().x())
                .arg(root->geometry().y());
        if (backdrop() && backdrop()->isVisible())
            return QStringLiteral("the backdrop shows");
        qh::TabBar *bar = tabs()->tabBar();
        if (bar && bar->isVisible()) {
            const QRect last(bar->mapTo(window(), bar->itemRect(int(QSNTabBarController::titles().size()) - 1).topLeft()),
                             bar->itemRect(0).size());
            if (!window()->rect().contains(last))
                return QStringLiteral("the tab \"我的\" lies outside the window");
        }
        return {};
    }
    bool settled() const { return shiftedBy().isEmpty() && !stack()->isTransitioning() && !stack()->isSliding(); }

    // The row of a topic of "首页", whole in sight and clear of the tab
    // bar that lies over the list's foot.
    QWidget *topicRow()
    {
        if (!tapTab(QStringLiteral("首页")) || !waitForPage(QStringLiteral("QSNFoundViewController")))
            return nullptr;
        QWidget *row = scrollTo(QStringLiteral("老城记忆"), 40, false, true);
        for (int notch = 0; row && notch < 5; ++notch) {
            QWidget *hit = window()->childAt(centreOf(row));
            if (hit && (hit == row || row->isAncestorOf(hit) || hit->isAncestorOf(row)))
                return row;
            wheelList(-1);
            restWheel();
            row = find(QStringLiteral("老城记忆"), true);
        }
        return nullptr;
    }
    // That topic, pushed and in front.
    bool openTopic()
    {
        QWidget *row = topicRow();
        return row && tap(row) && waitForPage(QStringLiteral("QSNThemeViewController"))
            && QTest::qWaitFor([this] { return topPage()->isAppeared() && settled(); }, 15000) && waitIdle();
    }

    static void holdSlides() { qh::Clock::instance()->setManual(true); }
    static void releaseSlides() { qh::Clock::instance()->setManual(false); }

    // The mouse's back button, clicked over the window.
    void backButtonClick() { QTest::mouseClick(window()->windowHandle(), Qt::BackButton, {}, window()->rect().center()); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(prepare());
        QVERIFY(launch());
        QVERIFY(activate());
    }
    void init()
    {
        home();
        QVERIFY(activate());
    }

    // A swipe-back drag held past the distance that pops, then ended
    // another way than by letting go; the left button comes up after.
    void swipeEndedAnyWayLeavesNothingShifted_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("depthAfter");
        QTest::newRow("Esc") << "esc" << 2;
        QTest::newRow("the mouse's back button") << "back button" << 2;
        QTest::newRow("the right button") << "right button" << 2;
        QTest::newRow("the window loses the keys") << "focus" << 2;
        QTest::newRow("the window hides") << "hide" << 2;
        QTest::newRow("Alt+Left pops the page") << "pop" << 1;
        QTest::newRow("a page pushed meanwhile") << "push" << 3;
    }
    void swipeEndedAnyWayLeavesNothingShifted()
    {
        QFETCH(QString, end);
        QFETCH(int, depthAfter);
        QVERIFY(openTopic());
        QCOMPARE(depth(), 2);
        QWindow *handle = window()->windowHandle();
        const int y = window()->height() / 2;
        QPoint at(4, y);
        QTest::mousePress(handle, Qt::LeftButton, {}, at);
        bool released = false;
        const auto letGo = [&] {
            if (!std::exchange(released, true))
                QTest::mouseRelease(handle, Qt::LeftButton, {}, at, 16);
        };
        auto letGoAtTheEnd = qScopeGuard(letGo);
        for (int x = 24; x <= 144; x += 20) {
            at = QPoint(x, y);
            QTest::mouseMove(handle, at, 16);
        }
        // Far enough that letting go here would pop the page.
        QVERIFY(window()->rootPage()->translation().x() >= QSNavigationController::kPopDistance);
        QVERIFY(backdrop() && backdrop()->isVisible());
        shot(QStringLiteral("drag_held"));

        if (end == QLatin1String("esc")) {
            press(Qt::Key_Escape);
        } else if (end == QLatin1String("back button")) {
            backButtonClick();
        } else if (end == QLatin1String("right button")) {
            QTest::mousePress(handle, Qt::RightButton, {}, at);
            QTest::mouseRelease(handle, Qt::RightButton, {}, at);
        } else if (end == QLatin1String("focus")) {
            QWidget other;
            other.resize(200, 200);
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            other.close();
        } else if (end == QLatin1String("hide")) {
            window()->hide();
            window()->show();
            QVERIFY(QTest::qWaitForWindowExposed(window()));
        } else if (end == QLatin1String("pop")) {
            press(Qt::Key_Left, Qt::AltModifier);
        } else {
            qh::Page *page = qh::PageRegistry::instance().create(QStringLiteral("QSSetViewController"));
            QVERIFY(page);
            stack()->pushViewController(page, true);
        }
        QVERIFY(activate());
        // Letting go now changes nothing more.
        at += QPoint(40, 0);
        QTest::mouseMove(handle, at, 16);
        letGo();
        QTRY_VERIFY2_WITH_TIMEOUT(settled(), qPrintable(shiftedBy()), 10000);
        QCOMPARE(depth(), depthAfter);
        QVERIFY(topPage()->isAppeared());
        shot(QStringLiteral("drag_ended_%1").arg(QString(end).replace(u' ', u'_')));

        // The next swipe-back is one as any other: it pops a page.
        if (depthAfter > 1) {
            swipeBack();
            QTRY_COMPARE_WITH_TIMEOUT(depth(), depthAfter - 1, 10000);
            QTRY_VERIFY2_WITH_TIMEOUT(settled(), qPrintable(shiftedBy()), 10000);
        }
    }

    // A back key pressed while a page slides in or out (the slide stands
    // still where it is while the clock is held) acts once it is in place,
    // on the page the slide brought: none of them is lost.
    void backDuringASlideActsOnceItEnds_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("key");
        QTest::newRow("Esc as a topic slides in") << "push" << "esc";
        QTest::newRow("the back button as a topic slides in") << "push" << "back button";
        QTest::newRow("a second Esc as a page slides out") << "pop" << "esc";
        QTest::newRow("a second back button as a page slides out") << "pop" << "back button";
        QTest::newRow("Esc as the login page comes in over an article") << "login" << "esc";
        QTest::newRow("Esc as a swipe-back settles") << "swipe" << "esc";
    }
    void backDuringASlideActsOnceItEnds()
    {
        QFETCH(QString, road);
        QFETCH(QString, key);
        const auto back = [&] {
            if (key == QLatin1String("esc"))
                press(Qt::Key_Escape);
            else
                backButtonClick();
        };
        const auto released = qScopeGuard([] { releaseSlides(); });
        QString page;
        int depthAfter = 1;
        if (road == QLatin1String("push")) {
            QWidget *row = topicRow();
            QVERIFY(row);
            QVERIFY(waitIdle());
            holdSlides();
            QVERIFY(tap(row));
            QVERIFY(stack()->isTransitioning());
            back();
            page = QStringLiteral("QSNFoundViewController");
        } else if (road == QLatin1String("pop")) {
            QVERIFY(openSettings());
            QVERIFY(tapText(QStringLiteral("关于"), 15000, true));
            QTRY_VERIFY_WITH_TIMEOUT(depth() == 3 && topPage()->isAppeared() && settled(), 15000);
            QVERIFY(waitIdle());
            holdSlides();
            back();
            QVERIFY(stack()->isTransitioning());
            QCOMPARE(depth(), 2);
            back();
            page = QStringLiteral("QSNMyViewController");
        } else if (road == QLatin1String("login")) {
            // "写评论" of a logged-out reader presents the login page.
            QVERIFY(openArticle(QStringLiteral("周末去哪儿:城郊五条徒步路线推荐")));
            holdSlides();
            QVERIFY(tapText(QStringLiteral("写评论")));
            QVERIFY(topPage() && topPage()->className() == QLatin1String("QSLoginaViewController"));
            QVERIFY(topPage()->presentingPage());
            QVERIFY(!topPage()->isAppeared());
            back();
            page = QStringLiteral("QSNTextContentsViewController");
            depthAfter = 2;
        } else {
            // An article of a topic, swiped back from: the topic comes back
            // as the slide settles, and the key pressed meanwhile leaves it.
            QVERIFY(openTopic());
            qh::TableView *list = tables().value(0);
            QVERIFY(list);
            QTRY_VERIFY_WITH_TIMEOUT(list->cellForRow({0, 0}), 15000);
            QVERIFY(tap(list->cellForRow({0, 0})));
            QVERIFY(waitForPage(QStringLiteral("QSNTextContentsViewController")));
            QVERIFY(waitForWeb());
            QTRY_VERIFY_WITH_TIMEOUT(depth() == 3 && topPage()->isAppeared() && settled(), 15000);
            QVERIFY(waitIdle(60000));
            holdSlides();
            swipeBack();
            QVERIFY(stack()->isSliding());
            back();
            page = QStringLiteral("QSNFoundViewController");
        }
        shot(QStringLiteral("slide_back_pressed_%1_%2").arg(road, QString(key).replace(u' ', u'_')));
        releaseSlides();
        QTRY_VERIFY_WITH_TIMEOUT(depth() == depthAfter && !topPage()->presentingPage() && settled(), 10000);
        QVERIFY(waitForPage(page));
        QTRY_VERIFY_WITH_TIMEOUT(topPage()->isAppeared(), 10000);
        QVERIFY(!tabs()->presentedPage() && !stack()->presentedPage() && !topPage()->presentedPage());
        shot(QStringLiteral("slide_back_acted_%1_%2").arg(road, QString(key).replace(u' ', u'_')));
    }
};

QTEST_MAIN(TestDragsAndSlidesRoads)
#include "tst_dragsandslides.moc"
