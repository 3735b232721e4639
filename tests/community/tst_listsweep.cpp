// Every paged list, reached as a user reaches it (tab bar, buttons, rows,
// typed keys) and driven with a real mouse wheel against the development
// server: a refresh at the top, a load-more that fails, its retry, a
// refresh answered with something that is not JSON, and a load-more after
// it, which goes on from the rows shown. Each step must end with no spinner
// left, the rows kept, a failure said, and no record listed twice.
#include "community/circles/qsncircleheaderview.h"
#include "community/circles/qsncirclemodel.h"
#include "community/circles/qsncirclescrollcontentviewcontroller.h"
#include "community/circles/qsncirclescrollview.h"
#include "community/circles/qsncircleviewcontroller.h"
#include "community/communitypages.h"
#include "community/space/qsnspaceviewcontroller.h"
#include "core/appuserinformation.h"
#include "feed/discovery/qsnfoundrows.h"
#include "feed/discovery/qsnfoundviewcontroller.h"
#include "feed/models/qsnfoundmodel.h"
#include "feed/feedpages.h"
#include "feed/following/qsnhomeviewcontroller.h"
#include "feed/search/qsnseachview.h"
#include "feed/search/qsnsearchfieldview.h"
#include "feed/search/qsnsearchmodel.h"
#include "feed/search/qsnsearchviewcontroller.h"
#include "feed/search/searchpages.h"
#include "feed/topics/qsnthemelistviewcontroller.h"
#include "feed/topics/qsnthemeviewcontroller.h"
#include "platform/base/appconfig.h"
#include "platform/views/appwindow.h"
#include "platform/views/barbutton.h"
#include "platform/views/tabbar.h"
#include "platform/widgets/progresshud.h"
#include "reading/readingpages.h"
#include "shell/qsnavigationcontroller.h"
#include "shell/qsntabbarcontroller.h"
#include "shell/shelltestfixture.h"
#include "support/listwaits.h"
#include "support/login.h"
#include "support/testsupport.h"
#include "support/wheelinput.h"
#include "ui/trkpaging.h"
#include "ui/trkpulltoloadmore.h"
#include "ui/trkpulltorefresh.h"
#include "ui/uiscrollviewtrkrefresh.h"

#include <QAbstractButton>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

using Hud = qh::ProgressHud;

namespace {

// A list as the sweep sees it.
struct Shown
{
    QPointer<qh::TableView> table;
    std::function<int()> rows;
    // The records listed, each by its document id (else its id or uid).
    std::function<QStringList()> records;
};

QStringList keysOf(const QList<QSNDefaultResultPtr> &records)
{
    QStringList keys;
    for (const QSNDefaultResultPtr &r : records) {
        if (r)
            keys << (!r->docid().isEmpty() ? r->docid() : !r->id().isEmpty() ? r->id() : r->uid());
    }
    return keys;
}

// The records listed more than once.
QStringList twice(const QStringList &keys)
{
    QStringList again;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (keys.indexOf(keys.at(i)) != i && !again.contains(keys.at(i)))
            again << keys.at(i);
    }
    return again;
}

} // namespace

class TestListSweep : public QObject, public qh::test::ShellTestFixture
{
    Q_OBJECT

private:
    qh::AppWindow *m_window = nullptr;
    std::shared_ptr<qh::test::RecordingLoginPresenter::State> m_login;

    QSNTabBarController *tabs() { return QSNTabBarController::shareTabBar(); }
    QSNavigationController *stack() { return tabs()->selectedViewController(); }
    template<typename T>
    T *top(int timeoutMs = 15000)
    {
        T *page = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            page = qobject_cast<T *>(stack()->topPage());
            return page && !stack()->isTransitioning();
        }, timeoutMs);
        return shown ? page : nullptr;
    }

    void clickTab(int index)
    {
        qh::TabBar *bar = tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->itemRect(index).center());
    }
    // A click where the user sees `widget`: whatever is under that point gets it.
    void clickOn(QWidget *widget, QPoint at = {})
    {
        const QPoint inWindow = widget->mapTo(m_window, at.isNull() ? widget->rect().center() : at);
        QWidget *target = m_window->childAt(inWindow);
        QVERIFY(target);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(m_window, inWindow));
    }
    qh::BarButton *barButton(const QString &name)
    {
        for (qh::BarButton *b : m_window->findChildren<qh::BarButton *>(name)) {
            if (b->isVisible())
                return b;
        }
        return nullptr;
    }

    // Reaches the list named in the table below the way a user does.
    Shown reach(const QString &list)
    {
        Shown shown;
        if (list == QStringLiteral("首页") || list == QStringLiteral("话题列表") || list == QStringLiteral("话题")) {
            clickTab(0);
            auto *home = top<QSNFoundViewController>();
            if (!home || !QTest::qWaitFor([home] { return home->model()->hotDatas().size() >= 10; }, 15000))
                return shown;
            if (list == QStringLiteral("首页")) {
                shown.table = home->tableView();
                shown.rows = [home] { return int(home->model()->hotDatas().size()); };
                shown.records = [home] { return keysOf(home->model()->hotDatas()); };
                return shown;
            }
            QWidget *header = home->tableView()->headerViewForSection(1);
            auto *bar = header ? header->findChild<QSNFoundTableHeadView *>() : nullptr;
            if (!bar)
                return shown;
            clickOn(bar->moreButton());
            auto *topics = top<QSNThemeListViewController>();
            if (!topics || !QTest::qWaitFor([topics] { return topics->model()->datas.size() >= 10; }, 15000))
                return shown;
            if (list == QStringLiteral("话题列表")) {
                shown.table = topics->tableView();
                shown.rows = [topics] { return int(topics->model()->datas.size()); };
                shown.records = [topics] { return keysOf(topics->model()->datas); };
                return shown;
            }
            auto *row = qobject_cast<QSNThemeCell *>(topics->tableView()->cellForRow(qh::IndexPath(0, 0)));
            if (!row || row->tiles().isEmpty())
                return shown;
            clickOn(row->tiles().first());
            auto *topic = top<QSNThemeViewController>();
            if (!topic)
                return shown;
            shown.table = topic->tableView();
            shown.rows = [topic] { return int(topic->model()->datas.size()); };
            shown.records = [topic] { return keysOf(topic->model()->datas); };
            return shown;
        }
        clickTab(1);
        auto *following = top<QSNHomeViewController>();
        if (!following)
            return shown;
        if (list == QStringLiteral("关注")) {
            shown.table = following->tableView();
            shown.rows = [following] { return following->model() ? int(following->model()->datas.size()) : 0; };
            shown.records = [following] { return following->model() ? keysOf(following->model()->datas) : QStringList(); };
            return shown;
        }
        if (list == QStringLiteral("搜索")) {
            clickOn(barButton(QStringLiteral("icon50_search")));
            auto *search = top<QSNSearchViewController>();
            if (!search || !search->searchView())
                return shown;
            QLineEdit *field = search->searchView()->searchField();
            // Chinese text arrives as the input method commits it.
            field->setFocus();
            QInputMethodEvent commit;
            commit.setCommitString(QStringLiteral("。"));
            QCoreApplication::sendEvent(field, &commit);
            QTest::keyClick(field, Qt::Key_Return);
            QSNSeachViewCell *articles = nullptr;
            const bool listed = QTest::qWaitFor([&] {
                articles = search->searchTableView()->visibleCellForIndex(0);
                return articles && !search->model()->articles().isEmpty();
            }, 15000);
            if (!listed)
                return shown;
            shown.table = articles;
            shown.rows = [search] { return int(search->model()->articles().size()); };
            shown.records = [search] { return keysOf(search->model()->articles()); };
            return shown;
        }
        clickOn(barButton(QStringLiteral("icon50_adduser")));
        auto *circles = top<QSNCircleViewController>();
        if (!circles || !QTest::qWaitFor([circles] { return circles->circleScrollView() != nullptr; }, 15000))
            return shown;
        QSNCircleHeaderView *bar = circles->circleScrollView()->slideTitleView();
        // "达人", the last title, lies under the menu arrow at the bar's end:
        // the arrow opens the menu of every category, and "达人" is tapped there.
        QWidget *last = bar->titleButtonWithTag(QSNCircleHeaderView::kTagBase + 5);
        clickOn(last, QPoint(last->width() / 5, last->height() / 2));
        QAbstractButton *inMenu = nullptr;
        // What the wait came to is `inMenu`, checked below.
        (void)QTest::qWaitFor([&] {
            for (QAbstractButton *b : m_window->findChildren<QAbstractButton *>()) {
                const QPoint at = b->mapTo(m_window, b->rect().center());
                if (b->text() == QStringLiteral("达人") && b->isVisible() && m_window->childAt(at) == b)
                    inMenu = b;
            }
            return inMenu != nullptr;
        }, 15000);
        if (!inMenu)
            return shown;
        clickOn(inMenu);
        QSNCircleScrollContentViewController *column = nullptr;
        const bool listed = QTest::qWaitFor([&] {
            column = circles->circleScrollView()->visibleCellForIndex(5);
            return column && column->model() && column->model()->datas.size() >= 10
                   && !column->tableView()->isDecelerating();
        }, 15000);
        if (!listed)
            return shown;
        if (list == QStringLiteral("圈子")) {
            shown.table = column->tableView();
            shown.rows = [column] { return int(column->model()->datas.size()); };
            shown.records = [column] { return keysOf(column->model()->datas); };
            return shown;
        }
        // "青禾号": the first member of the column, "山野行者".
        qh::TableView *members = column->tableView();
        clickOn(members, members->rectForRow(qh::IndexPath(0, 0)).translated(0, -members->contentOffset().y()).center().toPoint());
        auto *space = top<QSNSpaceViewController>();
        if (!space)
            return shown;
        shown.table = space->tableView();
        shown.rows = [space] { return int(space->model()->datas.size()); };
        shown.records = [space] { return keysOf(space->model()->datas); };
        return shown;
    }

    // "1", "2", ... "n".
    static QStringList pagesInOrder(qsizetype n)
    {
        QStringList pages;
        for (qsizetype i = 1; i <= n; ++i)
            pages << QString::number(i);
        return pages;
    }

    // Nothing of the list runs any more: no pull, no glide, no request
    // marked on its refresh and load-more controls, no waiting overlay.
    static bool idle(qh::TableView *table)
    {
        return qh::test::listAtRest(table)
               && !(Hud::isVisibleNow() && (Hud::currentKind() == Hud::Kind::Spinner || Hud::currentKind() == Hud::Kind::Progress));
    }
    // Every request answered and handled, then the list idle with the same
    // rows for a moment (a list too short for its view may go on loading by
    // itself meanwhile). The replies come first: a topic page shows its
    // refresh in a bar of its own, so its list looks idle, with the rows it
    // had, while the refresh is still out.
    static bool settled(const Shown &shown)
    {
        if (!qh::test::repliesHandled(qh::test::kCertainMs))
            return false;
        int rows = -1;
        int calm = 0;
        return QTest::qWaitFor([&] {
            const bool same = idle(shown.table) && shown.rows() == rows;
            rows = shown.rows();
            calm = same ? calm + 1 : 0;
            return calm >= 5;
        }, 20000);
    }
    // Wheel notches with the pointer resting over the middle of the list:
    // each goes to whatever lies under the pointer, as the window system
    // delivers it.
    void wheel(qh::TableView *table, int notches)
    {
        // A message in the middle of the window takes the wheel while it
        // shows; the user waits for it to go.
        QVERIFY(QTest::qWaitFor([] { return !Hud::isVisibleNow(); }, 10000));
        qh::test::wheelTurnAt(m_window, table->mapTo(m_window, table->rect().center()), notches);
        // The wheel rests: the list hears it whichever row lay under the
        // pointer last (as it does from its rest timer), so the next turn is
        // a burst of its own.
        qh::test::wheelTurn(table, 0);
    }
    // A refresh as the user makes one with the wheel: up to the top, then,
    // with the list at rest there, one more turn.
    void wheelRefresh(qh::TableView *table)
    {
        if (table->contentOffset().y() > table->minimumOffset().y() + 0.5) {
            wheel(table, 400);
            QTRY_VERIFY_WITH_TIMEOUT(!table->isDecelerating(), 15000);
        }
        wheel(table, 1);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(startServer());
        registerReadingPages();
        registerCommunityPages();
        registerFeedPages();
        registerSearchPages();
        m_window = new qh::AppWindow;
        m_window->setRootPage(tabs());
        m_window->makeKeyAndVisible();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    void cleanupTestCase()
    {
        delete m_window;
        stopServer();
    }
    void init()
    {
        beginTest(false);
        m_login = qh::test::RecordingLoginPresenter::install();
        QVERIFY(!qh::test::loginSampleUser().isEmpty());
        QVERIFY(qh::test::followAuthors({QStringLiteral("20001"), QStringLiteral("20002"), QStringLiteral("20003"), QStringLiteral("20004")}));
        Hud::clearHistory();
    }
    void cleanup()
    {
        Hud::dismissAll();
        for (QSNavigationController *s : tabs()->viewControllers())
            s->popToRoot(false);
        // The pages popped go before the next list is reached.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppUserInformation::logout();
        AppUserInformation::setLoginPresenter(nullptr);
        endTest();
    }

    void everyList_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("route");
        QTest::newRow("首页") << QStringLiteral("首页") << QStringLiteral("Discover&a=index");
        QTest::newRow("关注") << QStringLiteral("关注") << QStringLiteral("Subscribe&a=index");
        QTest::newRow("话题列表") << QStringLiteral("话题列表") << QStringLiteral("Tag&a=index");
        QTest::newRow("话题") << QStringLiteral("话题") << QStringLiteral("Tag&a=detail");
        QTest::newRow("圈子") << QStringLiteral("圈子") << QStringLiteral("Zone&a=group");
        QTest::newRow("青禾号") << QStringLiteral("青禾号") << QStringLiteral("Zone&a=space");
        QTest::newRow("搜索") << QStringLiteral("搜索") << QStringLiteral("Doc&a=search");
    }
    void everyList()
    {
        QFETCH(QString, list);
        QFETCH(QString, route);
        const Shown shown = reach(list);
        QVERIFY2(shown.table, qPrintable(QStringLiteral("the list was not reached; on top: %1")
                                             .arg(stack()->topPage() ? QString::fromLatin1(stack()->topPage()->metaObject()->className())
                                                                     : QStringLiteral("nothing"))));
        qh::TableView *table = shown.table;
        QVERIFY(settled(shown));
        QVERIFY(shown.rows() > 0);
        auto lastPage = [&] { return server().lastRequest(route)->form.value(QStringLiteral("page")); };
        auto requests = [&] { return int(server().requests(route).size()); };
        // The pages asked for since the `from`-th request, in order.
        auto pagesSince = [&](int from) {
            QStringList pages;
            const QList<qh::dev::RecordedRequest> all = server().requests(route);
            for (qsizetype i = from; i < all.size(); ++i)
                pages << all.at(i).form.value(QStringLiteral("page"));
            return pages;
        };

        // Two pages before the refresh: a refresh that left the paging where
        // it was would skip the second page next time.
        const int firstPage = shown.rows();
        wheel(table, -400);
        QTRY_VERIFY_WITH_TIMEOUT(shown.rows() > firstPage, 15000);
        QVERIFY(settled(shown));

        // Refresh: page 1 again, rows again (and, where they do not fill the
        // list, the pages after it).
        int before = requests();
        wheelRefresh(table);
        QTRY_VERIFY_WITH_TIMEOUT(requests() > before, 15000);
        QCOMPARE(server().requests(route).at(before).form.value(QStringLiteral("page")), QStringLiteral("1"));
        QVERIFY(settled(shown));
        const int refreshed = shown.rows();
        QVERIFY(refreshed > 0);
        const QStringList sinceRefresh = pagesSince(before);
        // The list stays where the user sees it: a wheel it passes on at its
        // top or end turns nothing around it sideways.
        const QPoint place = table->mapTo(m_window, QPoint(0, 0));

        // Load-more fails: said so, the rows stay, nothing keeps spinning.
        // It asks for the page after those the refresh brought.
        server().setFault(route, qh::dev::Fault::http500());
        Hud::clearHistory();
        before = requests();
        wheel(table, -400);
        QTRY_VERIFY_WITH_TIMEOUT(requests() > before, 15000);
        const QString failedPage = lastPage();
        QCOMPARE(sinceRefresh + QStringList{failedPage}, pagesInOrder(sinceRefresh.size() + 1));
        QTRY_COMPARE_WITH_TIMEOUT(Hud::lastKind(), Hud::Kind::Error, 15000);
        QVERIFY(settled(shown));
        QCOMPARE(shown.rows(), refreshed);
        qh::test::saveScreen(m_window, QStringLiteral("sweep_%1_failed").arg(list));

        // Retry at the end: the same page, now answered.
        server().setFault(route, qh::dev::Fault());
        before = requests();
        wheel(table, -3);
        QTRY_VERIFY_WITH_TIMEOUT(shown.rows() > refreshed, 15000);
        QCOMPARE(server().requests(route).at(before).form.value(QStringLiteral("page")), failedPage);
        QVERIFY(settled(shown));
        const int loaded = shown.rows();

        // A refresh answered with something that is not JSON: a failure.
        server().setFault(route, qh::dev::Fault::notJson());
        Hud::clearHistory();
        before = requests();
        wheelRefresh(table);
        QTRY_VERIFY_WITH_TIMEOUT(requests() > before, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(Hud::lastKind(), Hud::Kind::Error, 15000);
        QVERIFY(settled(shown));
        QCOMPARE(shown.rows(), loaded);
        QCOMPARE(table->mapTo(m_window, QPoint(0, 0)), place);
        qh::test::saveScreen(m_window, QStringLiteral("sweep_%1_not_json").arg(list));
        server().setFault(route, qh::dev::Fault());

        // Paging goes on from the rows the failed refresh left: the page
        // after those loaded, none asked twice, none skipped, no record
        // listed twice.
        QCOMPARE(twice(shown.records()), QStringList());
        const TRKPaging *paging = TRKPaging::find(table);
        if (!paging || paging->atEnd())
            return; // the list ends with the pages it holds
        before = requests();
        wheel(table, -400);
        QTRY_VERIFY_WITH_TIMEOUT(requests() > before, 15000);
        QVERIFY(settled(shown));
        QCOMPARE(pagesSince(before).value(0), QString::number(sinceRefresh.size() + 2));
        QCOMPARE(twice(shown.records()), QStringList());
        // Back at the top, where the next list's road sets out from.
        wheel(table, 400);
        QTRY_VERIFY_WITH_TIMEOUT(!table->isDecelerating(), 15000);
        QVERIFY(settled(shown));
    }
};

QTEST_MAIN(TestListSweep)
#include "tst_listsweep.moc"
