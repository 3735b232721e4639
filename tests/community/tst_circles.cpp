// The circles page against the development server: its sliding columns and
// title strip, the category columns with paging, recommendations, saved
// states, follows and late replies.

#include "community/circles/qsncircleheaderview.h"
#include "community/circles/qsncirclemembers.h"
#include "community/circles/qsncirclemodel.h"
#include "community/circles/qsncirclescrollcontentviewcontroller.h"
#include "community/circles/qsncirclescrollview.h"
#include "community/circles/qsncircleviewcontroller.h"
#include "pageparts/rows/qsnauthorcell.h"
#include "pageparts/rows/qsncirclenotfollwcell.h"
#include "community/communitypages.h"
#include "community/space/qsnspaceviewcontroller.h"
#include "core/appuserinformation.h"
#include "core/qsncircleheadermodel.h"
#include "platform/base/theme.h"
#include "platform/views/appwindow.h"
#include "platform/views/pageregistry.h"
#include "platform/views/scrollview.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/label.h"
#include "platform/widgets/progresshud.h"
#include "shell/qsnavigationcontroller.h"
#include "shell/qsntabbarcontroller.h"
#include "shell/shelltestfixture.h"
#include "support/listwaits.h"
#include "support/login.h"
#include "support/testsupport.h"
#include "support/wheelinput.h"
#include "ui/rowkit.h"
#include "ui/trkpulltoloadmore.h"
#include "ui/trkpulltorefresh.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>

namespace {

using Column = QSNCircleScrollContentViewController;

// A "Zone&a=group" reply with `count` authors, uids from `first` on.
QByteArray groupReply(int count, int first = 30001)
{
    QJsonArray users;
    for (int i = 0; i < count; ++i) {
        users.append(QJsonObject{{"uid", QString::number(first + i)},
                                 {"nickname", QStringLiteral("作者%1").arg(i + 1)},
                                 {"profile", QStringLiteral("简介")},
                                 {"headimgurl", ""},
                                 {"followed", false}});
    }
    return QJsonDocument(QJsonObject{{"errcode", 0}, {"errmsg", "成功"}, {"data", QJsonObject{{"users", users}}}})
        .toJson(QJsonDocument::Compact);
}

QStringList nicknames(const Column *column)
{
    QStringList out;
    for (const auto &r : column->model()->datas)
        out << r->nickname();
    return out;
}

} // namespace

class TestCircles : public QObject, public qh::test::ShellTestFixture
{
    Q_OBJECT

private:
    qh::AppWindow *m_window = nullptr;
    std::shared_ptr<qh::test::RecordingLoginPresenter::State> m_login;

    QSNTabBarController *tabs() { return QSNTabBarController::shareTabBar(); }
    QSNavigationController *stack() { return tabs()->selectedViewController(); }

    // A circles page pushed on the selected tab, built from the categories.
    QSNCircleViewController *openCircles()
    {
        auto *page = new QSNCircleViewController;
        stack()->pushPage(page, false);
        if (!QTest::qWaitFor([page] { return page->circleScrollView() != nullptr; }, 5000))
            return nullptr;
        return page;
    }
    static Column *column(QSNCircleViewController *page, int index)
    {
        return page->circleScrollView()->visibleCellForIndex(quint64(index));
    }
    static bool loaded(Column *c, int rows)
    {
        return QTest::qWaitFor([c, rows] { return c && c->model() && c->model()->datas.size() == rows; }, 5000);
    }
    // Jumps to a column through its title button.
    static Column *jumpTo(QSNCircleViewController *page, int index)
    {
        QSNCircleHeaderView *bar = page->circleScrollView()->slideTitleView();
        bar->clickBtn(bar->titleButtonWithTag(QSNCircleHeaderView::kTagBase + index));
        return column(page, index);
    }
    // A column on its own, for the paging rules.
    std::unique_ptr<Column> standaloneColumn(int index)
    {
        auto c = std::make_unique<Column>();
        c->resize(375, 547);
        c->setDatas(QSNCircleStates::create());
        c->setIndex(index);
        c->loadViewIfNeeded();
        return c;
    }
    bool categoriesLoaded()
    {
        bool done = false;
        QSNCircleHeaderModel::headTitlesManager()->GetTitlesWithSuccess([&done](const QVariant &) { done = true; });
        return QTest::qWaitFor([&done] { return done; }, 5000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(startServer());
        registerCommunityPages();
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
        AppUserInformation::logout();
        qh::ProgressHud::clearHistory();
    }
    void cleanup()
    {
        for (qh::AlertView *alert : qh::AlertView::visibleAlerts())
            alert->dismiss();
        stack()->popToRoot(false);
        // The columns' requests end with them, and what they left to delete goes.
        QVERIFY(qh::test::repliesHandled());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppUserInformation::logout();
        AppUserInformation::setLoginPresenter(nullptr);
        endTest();
    }

    void buildsColumnsUnderTheTitleStrip()
    {
        QSNCircleViewController *page = openCircles();
        QVERIFY(page);
        QCOMPARE(page->title(), QStringLiteral("圈子"));
        QSNCircleScrollView *slides = page->circleScrollView();
        QCOMPARE(slides->totaiPageNumber(), 6);
        QSNCircleHeaderView *bar = slides->slideTitleView();
        QCOMPARE(bar->bntArray().size(), 6);
        QCOMPARE(bar->coverBntArray().size(), 6);
        QCOMPARE(bar->bntArray().first()->text(), QStringLiteral("推荐"));
        QCOMPARE(bar->titleButtonWithTag(12333)->titleColor(), QColor(255, 0, 0));
        QCOMPARE(bar->titleButtonWithTag(12334)->titleColor(), qh::grey(128));
        // At rest on page 0 the next page is built and loaded too.
        QCOMPARE(slides->visibleCells().size(), 2);
        Column *first = column(page, 0);
        QVERIFY(loaded(first, 4));
        QVERIFY(loaded(column(page, 1), 1));
        const auto request = server().lastRequest(QStringLiteral("Zone&a=group"));
        QVERIFY(request);
        QCOMPARE(server().requests(QStringLiteral("Zone&a=group")).size(), 2);
        QCOMPARE(first->tableView()->numberOfRows(0), 4);
        QVERIFY(qh::test::listSettled(first->tableView(), m_window));
        QVERIFY(first->tableView()->cellForRow({0, 3}) && first->tableView()->cellForRow({0, 3})->isVisible());
        qh::test::saveScreen(m_window, QStringLiteral("circles_page"));

        // The menu over the screen; a grid button jumps there and closes it.
        QTest::mouseClick(bar->menuButton(), Qt::LeftButton);
        QVERIFY(bar->isMenuShown());
        QCOMPARE(bar->coverView()->geometry(), QRect(0, 65, 375, 2 * 44 + 56));
        qh::test::saveScreen(m_window, QStringLiteral("circles_menu"));
        QTest::mouseClick(bar->coverBntArray().at(5), Qt::LeftButton);
        QVERIFY(!bar->isMenuShown());
        QCOMPARE(slides->mainScrollview()->contentOffset().x(), 5 * 375.0);
        QCOMPARE(bar->titleButtonWithTag(12338)->titleColor(), QColor(255, 0, 0));
        QCOMPARE(bar->headerScrollView()->contentOffset().x() >= 0, true);
        QVERIFY(bar->isClickTitleButton);
        // On the last page only that page is in range.
        QCOMPARE(slides->visibleCells().size(), 1);
        Column *last = column(page, 5);
        QVERIFY(loaded(last, 10));
        QCOMPARE(server().lastRequest(QStringLiteral("Zone&a=group"))->form.value("cid"), QStringLiteral("6"));
        // The strip glides its chip into sight, 50 points an index, but no
        // further than its end: the last chip ends just left of the menu
        // button, with no blank stretch after it.
        qh::ScrollView *strip = bar->headerScrollView();
        const qreal end = strip->contentSize().width() - strip->width();
        QVERIFY2(end > 0 && end < 5 * 50.0, qPrintable(QString::number(end)));
        QTRY_COMPARE_WITH_TIMEOUT(strip->contentOffset().x(), end, 5000);
        const QRectF lastChip = strip->contentFrame(bar->bntArray().last()).translated(-end, 0);
        QVERIFY(lastChip.left() >= 0);
        QVERIFY(lastChip.right() <= bar->menuButton()->geometry().left());
        QVERIFY(lastChip.right() >= bar->menuButton()->geometry().left() - 10);
        QVERIFY(qh::test::listSettled(last->tableView(), m_window));
        QVERIFY(last->tableView()->cellForRow({0, 0}) && last->tableView()->cellForRow({0, 0})->isVisible());
        qh::test::saveScreen(m_window, QStringLiteral("circles_category"));
    }

    void titleButtonsTouchArea()
    {
        QSNButton button;
        button.resize(30, 32);
        QVERIFY(button.pointInside(QPointF(-6, 16)));   // 44 wide around the centre
        QVERIFY(!button.pointInside(QPointF(-8, 16)));
        QVERIFY(button.pointInside(QPointF(15, -27)));  // 88 tall
        QVERIFY(!button.pointInside(QPointF(15, -29)));
    }

    void pagingEnds_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("allLoaded");
        QTest::newRow("ten leave more") << 10 << false;
        QTest::newRow("nine end") << 9 << true;
    }
    void pagingEnds()
    {
        QFETCH(int, count);
        QFETCH(bool, allLoaded);
        QVERIFY(categoriesLoaded());
        server().setReply(QStringLiteral("Zone&a=group"), groupReply(count));
        auto c = standaloneColumn(3);
        c->reload();
        QVERIFY(loaded(c.get(), count));
        QCOMPARE(c->isAllLoadFinish(), allLoaded);
        const auto request = server().lastRequest(QStringLiteral("Zone&a=group"));
        QCOMPARE(request->form.value("page"), QStringLiteral("1"));
        QCOMPARE(request->form.value("cid"), QStringLiteral("4"));
    }

    void pullReplacesAndLoadMoreAppends()
    {
        QVERIFY(categoriesLoaded());
        auto c = standaloneColumn(5); // "达人": 23 members
        c->reload();
        QVERIFY(loaded(c.get(), 10));
        TRKPullToLoadMore *footer = UIScrollViewTRKPullToRefresh::loadMoreView(c->tableView());
        QVERIFY(footer);
        footer->actionLoadMoreHandler()(2);
        QVERIFY(loaded(c.get(), 20));
        QVERIFY(!c->isAllLoadFinish());
        footer->actionLoadMoreHandler()(3);
        QVERIFY(loaded(c.get(), 23));
        QVERIFY(c->isAllLoadFinish());
        // A pull on page 1 replaces the rows.
        UIScrollViewTRKPullToRefresh::pullToRefreshView(c->tableView())->actionPullHandler()(1);
        QVERIFY(loaded(c.get(), 10));
        QCOMPARE(c->model()->datas.first()->nickname(), QStringLiteral("山野行者"));
        // An empty page in a column that is not the first ends the list.
        server().setReply(QStringLiteral("Zone&a=group"), groupReply(0));
        footer->actionLoadMoreHandler()(2);
        QVERIFY(QTest::qWaitFor([&] { return footer->isDatasAllLoadFinish(); }, 5000));
        QCOMPARE(c->model()->datas.size(), 10);
    }

    void failedLoadMoreAsksAgain_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("HTTP 500") << QStringLiteral("http500");
        QTest::newRow("not JSON") << QStringLiteral("notjson");
        QTest::newRow("errcode") << QStringLiteral("errcode");
    }
    void failedLoadMoreAsksAgain()
    {
        QFETCH(QString, fault);
        const QString route = QStringLiteral("Zone&a=group");
        // The requests of the "达人" column (the columns beside it load too).
        auto asked = [this, route] {
            QStringList pages;
            for (const auto &r : server().requests(route)) {
                if (r.form.value("cid") == QLatin1String("6"))
                    pages << r.form.value("page");
            }
            return pages;
        };
        QSNCircleViewController *page = openCircles();
        QVERIFY(page);
        Column *c = jumpTo(page, 5);
        QVERIFY(loaded(c, 10));
        qh::TableView *table = c->tableView();
        TRKPullToLoadMore *footer = UIScrollViewTRKPullToRefresh::loadMoreView(table);
        QTRY_VERIFY(!footer->isLoading());
        server().setFault(route, fault == QLatin1String("http500") ? qh::dev::Fault::http500()
                                 : fault == QLatin1String("notjson") ? qh::dev::Fault::notJson()
                                                                     : qh::dev::Fault::errorCode(1, QStringLiteral("服务繁忙")));
        const QStringList before = asked();
        qh::test::wheelTurn(table, -30);
        const QStringList once{QStringLiteral("2")};
        QTRY_COMPARE_WITH_TIMEOUT(asked(), before + once, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(qh::ProgressHud::lastKind(), qh::ProgressHud::Kind::Error, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(footer->notice(), QStringLiteral("加载失败请重试"), 5000);
        QVERIFY(!footer->isLoading());
        QCOMPARE(c->model()->datas.size(), 10);
        QTRY_VERIFY_WITH_TIMEOUT(!table->isDragging() && !table->isDecelerating(), 5000);
        qh::test::saveScreen(m_window, QStringLiteral("circle_column_load_failed"));
        // The service is back: the next turn at the end asks for page 2 again.
        server().setFault(route, qh::dev::Fault());
        qh::test::wheelTurn(table, -3);
        QVERIFY(loaded(c, 20));
        // The retry is the failed page itself.
        QCOMPARE(asked().mid(0, before.size() + 2), before + QStringList(2, QStringLiteral("2")));
    }

    // While the service keeps failing, each gesture onto the end asks
    // once: the bounce back from the end asks nothing more.
    void failingLoadMoreAsksOncePerPull()
    {
        const QString route = QStringLiteral("Zone&a=group");
        auto asked = [this, route] {
            int pages = 0;
            for (const auto &r : server().requests(route))
                pages += r.form.value("cid") == QLatin1String("6") && r.form.value("page") == QLatin1String("2");
            return pages;
        };
        QSNCircleViewController *page = openCircles();
        QVERIFY(page);
        Column *c = jumpTo(page, 5);
        QVERIFY(loaded(c, 10));
        qh::TableView *table = c->tableView();
        TRKPullToLoadMore *footer = UIScrollViewTRKPullToRefresh::loadMoreView(table);
        QTRY_VERIFY(!footer->isLoading());
        server().setFault(route, qh::dev::Fault::http500());
        auto atRest = [&] {
            return QTest::qWaitFor([&] {
                return qh::test::listAtRest(table) && footer->notice() == QStringLiteral("加载失败请重试");
            }, 5000);
        };
        for (int pull = 1; pull <= 3; ++pull) {
            qh::test::wheelTurn(table, pull == 1 ? -30 : -3);
            QTRY_COMPARE_WITH_TIMEOUT(asked(), pull, 5000);
            QVERIFY(atRest());
            QCOMPARE(asked(), pull);
        }
        // Up from the end and back down onto it: a gesture of its own.
        table->beginDrag(QPointF(100, 200));
        table->dragTo(QPointF(100, 210));
        table->dragTo(QPointF(100, 200));
        table->endDrag(QPointF(0, 0));
        QTRY_COMPARE_WITH_TIMEOUT(asked(), 4, 5000);
        QVERIFY(atRest());
        QCOMPARE(asked(), 4);
        QCOMPARE(c->model()->datas.size(), 10);
        // The service is back: the next pull loads the page.
        server().setFault(route, qh::dev::Fault());
        qh::test::wheelTurn(table, -3);
        QVERIFY(loaded(c, 20));
        QCOMPARE(asked(), 5);
    }

    // A column that comes back while its next page is out waits for that
    // page: a turn at its end asks nothing twice, the page lands once, and
    // the turn after it asks for the page after that.
    void aColumnBackWhileItsPageIsOutTakesThatPage()
    {
        const QString route = QStringLiteral("Zone&a=group");
        auto asked = [this, route](const QString &pageNumber) {
            int n = 0;
            for (const auto &r : server().requests(route))
                n += r.form.value("cid") == QLatin1String("6") && r.form.value("page") == pageNumber;
            return n;
        };
        QSNCircleViewController *page = openCircles();
        QVERIFY(page);
        Column *c = jumpTo(page, 5);
        QVERIFY(loaded(c, 10));
        QTRY_VERIFY(!UIScrollViewTRKPullToRefresh::loadMoreView(c->tableView())->isLoading());
        server().setFault(route, qh::dev::Fault::hold());
        qh::test::wheelTurn(c->tableView(), -30);
        QTRY_COMPARE_WITH_TIMEOUT(asked(QStringLiteral("2")), 1, 5000);
        // Away and back while page 2 is held.
        jumpTo(page, 0);
        QVERIFY(!column(page, 5));
        Column *back = jumpTo(page, 5);
        QVERIFY(back && back->isRestored());
        QCOMPARE(back->model()->datas.size(), 10);
        qh::TableView *table = back->tableView();
        // Replies are out (held): the list itself is at rest.
        QVERIFY(QTest::qWaitFor([table] { return qh::test::listAtRest(table); }, 5000));
        qh::test::wheelTurn(table, -30);
        QVERIFY(QTest::qWaitFor([table] { return qh::test::listAtRest(table); }, 5000));
        server().clearFaults(); // sends what was held
        QVERIFY(loaded(back, 20));
        QVERIFY(qh::test::repliesHandled());
        QCOMPARE(asked(QStringLiteral("2")), 1);
        QSet<QString> uids;
        for (const auto &r : back->model()->datas)
            uids.insert(r->uid());
        QCOMPARE(uids.size(), 20);
        QCOMPARE(table->numberOfRows(0), 20);
        QVERIFY(!back->isAllLoadFinish());
        QVERIFY(qh::test::listSettled(table, m_window));
        qh::test::saveScreen(m_window, QStringLiteral("circles_column_back_page_landed"));
        qh::test::wheelTurn(table, -30);
        QVERIFY(loaded(back, 23));
        QCOMPARE(asked(QStringLiteral("3")), 1);
        QCOMPARE(asked(QStringLiteral("2")), 1);
    }

    void lateRepliesAreDropped()
    {
        QVERIFY(categoriesLoaded());
        auto c = standaloneColumn(5);
        const QString route = QStringLiteral("Zone&a=group");
        server().setFault(route, qh::dev::Fault::hold());
        c->reload(); // column 5, answered late
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(route).size(), 1, 10000);
        c->setIndex(2); // moved to column 2 before the reply came
        c->reload();
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(route).size(), 2, 10000);
        QVERIFY(server().releaseNewestHeld(route));
        QVERIFY(loaded(c.get(), 1));
        QCOMPARE(server().releaseHeld(route), 1);
        QVERIFY(qh::test::repliesHandled()); // the reply for column 5 has come and gone
        QCOMPARE(nicknames(c.get()), QStringList{QStringLiteral("美食小当家")});

        // An older refresh of the same column is dropped as well.
        c->requestNetworkingWithNumber(1, true);
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(route).size(), 3, 10000);
        server().setReply(route, groupReply(3));
        c->requestNetworkingWithNumber(1, true);
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(route).size(), 4, 10000);
        QVERIFY(server().releaseNewestHeld(route));
        QVERIFY(loaded(c.get(), 3));
        QCOMPARE(server().releaseHeld(route), 1);
        QVERIFY(qh::test::repliesHandled()); // the older one too
        QCOMPARE(c->model()->datas.size(), 3);
        server().clearFaults();
    }

    void missingCategorySendsNothing()
    {
        QVERIFY(categoriesLoaded());
        auto c = standaloneColumn(2);
        QSNCircleHeaderModel::headTitlesManager()->setDatas({});
        QSNCircleHeaderModel::headTitlesManager()->setTitles({});
        c->reload();
        QVERIFY(qh::test::repliesHandled());
        QVERIFY(server().requests(QStringLiteral("Zone&a=group")).isEmpty());
        TRKPullToRefresh *header = UIScrollViewTRKPullToRefresh::pullToRefreshView(c->tableView());
        QVERIFY(!header->refreshing());
        QVERIFY(c->isAllLoadFinish() == false);
        QVERIFY(categoriesLoaded());
    }

    void firstColumnRecommends()
    {
        server().setReply(QStringLiteral("Zone&a=group"), groupReply(0));
        QSNCircleViewController *page = openCircles();
        QVERIFY(page);
        Column *first = column(page, 0);
        QTRY_VERIFY_WITH_TIMEOUT(first->isNotFollowUser() && !first->model()->datas.isEmpty(), 5000);
        auto recommend = server().lastRequest(QStringLiteral("Zone&a=recommendUser"));
        QCOMPARE(recommend->form.value("rows"), QStringLiteral("6"));
        QCOMPARE(recommend->form.value("page"), QStringLiteral("1"));
        QCOMPARE(first->tableView()->numberOfRows(0), 1);
        auto *cell = qobject_cast<QSNCircleNotFollwCell *>(first->tableView()->cellForRow({0, 0}));
        QVERIFY(cell);
        QCOMPARE(cell->datas().size(), first->model()->datas.size());
        QVERIFY(qh::test::listSettled(first->tableView(), m_window));
        QVERIFY(cell->isVisible());
        qh::test::saveScreen(m_window, QStringLiteral("circles_recommend"));

        // The reload button, a pull and a load-more each ask the next odd page.
        const int before = int(server().requests(QStringLiteral("Zone&a=recommendUser")).size());
        QTest::mouseClick(cell->reloadButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(QStringLiteral("Zone&a=recommendUser")).size(), before + 1, 5000);
        QCOMPARE(server().lastRequest(QStringLiteral("Zone&a=recommendUser"))->form.value("page"), QStringLiteral("3"));
        UIScrollViewTRKPullToRefresh::pullToRefreshView(first->tableView())->actionPullHandler()(1);
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(QStringLiteral("Zone&a=recommendUser")).size(), before + 2, 5000);
        QCOMPARE(server().lastRequest(QStringLiteral("Zone&a=recommendUser"))->form.value("page"), QStringLiteral("5"));
        // A row tap opens nothing here.
        const int pages = stack()->count();
        first->tableView()->tapRow({0, 0});
        QVERIFY(!stack()->isTransitioning());
        QCOMPARE(stack()->count(), pages);
    }

    void leftColumnsComeBackAsTheyWere()
    {
        QSNCircleViewController *page = openCircles();
        QVERIFY(page);
        Column *c = jumpTo(page, 5);
        QVERIFY(loaded(c, 10));
        UIScrollViewTRKPullToRefresh::loadMoreView(c->tableView())->actionLoadMoreHandler()(2);
        QVERIFY(loaded(c, 20));
        c->tableView()->setContentOffset(QPointF(0, 300));
        const qsizetype requests = server().requests(QStringLiteral("Zone&a=group")).size();
        // Away to the first column (page 5 leaves the range), then back.
        jumpTo(page, 0);
        QVERIFY(page->datas()->contains(QStringLiteral("QSNCircke5Key")));
        const QVariantMap saved = page->datas()->value(QStringLiteral("QSNCircke5Key")).toMap();
        QCOMPARE(saved.value(Column::kOffsetKey).toByteArray(), QByteArray("{0, 300}"));
        QVERIFY(qh::test::repliesHandled());
        const qsizetype afterFirst = server().requests(QStringLiteral("Zone&a=group")).size();
        QVERIFY(afterFirst > requests); // column 0 always loads again
        Column *back = jumpTo(page, 5);
        QVERIFY(back->isRestored());
        QCOMPARE(back->model()->datas.size(), 20);
        QCOMPARE(back->tableView()->contentOffset(), QPointF(0, 300));
        QCOMPARE(UIScrollViewTRKPullToRefresh::loadMoreView(back->tableView())->pageNumber(),
                 saved.value(Column::kPageNumberKey).toULongLong());
        QVERIFY(qh::test::repliesHandled());
        QCOMPARE(server().requests(QStringLiteral("Zone&a=group")).size(), afterFirst);
    }

    // Columns the pager passes before their replies land keep their rows:
    // they are there when the column comes back, whether they came while it
    // was away or after it came back. The keys move the pager as a user's
    // do: End to the last column, Left and Right a column at a time. At rest
    // on column k the pager holds k and k + 1, so four Lefts from the last
    // put the two columns right of the pair away, each with its reply out,
    // however many columns the quick run of End built on its way.
    void passedColumnsComeBackWithTheirRows()
    {
        QSNCircleViewController *page = openCircles();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(column(page, 0) && !column(page, 0)->model()->datas.isEmpty(), 10000);
        QVERIFY(qh::test::listSettled(column(page, 0)->tableView(), m_window));
        const QString route = QStringLiteral("Zone&a=group");
        server().setFault(route, qh::dev::Fault::hold());
        qh::ScrollView *pager = page->circleScrollView()->mainScrollview();
        const int last = int(page->circleScrollView()->totaiPageNumber()) - 1;
        QVERIFY(last >= 4);
        const qreal W = pager->width();
        // The slide has ended only when the pager rests on the column: a
        // last frame short of it still holds the column before.
        auto press = [&](int key, int to) {
            QTest::keyClick(pager, Qt::Key(key));
            return QTest::qWaitFor([&] { return qAbs(pager->contentOffset().x() - to * W) < 1e-6 && !pager->isDecelerating(); },
                                   10000);
        };
        QVERIFY(press(Qt::Key_End, last));
        for (int i = 1; i <= 4; ++i)
            QVERIFY(press(Qt::Key_Left, last - i));
        // Every column passed asked for its rows, none answered yet; the two
        // right of the pair in hand are away.
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(route).size() >= 3, 10000);
        QVERIFY(!column(page, last - 2) && !column(page, last - 1));
        // Back to a column whose reply is still out, then the replies come.
        QVERIFY(press(Qt::Key_Right, last - 3));
        Column *back = column(page, last - 2);
        QVERIFY(back && back->isRestored());
        QVERIFY(!column(page, last - 1));
        QVERIFY(server().releaseHeld(route) >= 3);
        server().clearFaults();
        QTRY_VERIFY_WITH_TIMEOUT(!back->model()->datas.isEmpty(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(back->tableView()->numberOfRows(0), int(back->model()->datas.size()), 10000);
        QVERIFY(qh::test::repliesHandled());
        // A column that was away when its reply came.
        const qsizetype asked = server().requests(route).size();
        QVERIFY(press(Qt::Key_Right, last - 2));
        QVERIFY(press(Qt::Key_Right, last - 1));
        Column *away = column(page, last - 1);
        QVERIFY(away && away->isRestored());
        QVERIFY(!away->model()->datas.isEmpty());
        QCOMPARE(away->tableView()->numberOfRows(0), int(away->model()->datas.size()));
        QVERIFY(qh::test::listSettled(away->tableView(), m_window));
        qh::test::saveScreen(m_window, QStringLiteral("circles_passed_column_back"));
        QVERIFY(qh::test::repliesHandled());
        QCOMPARE(server().requests(route).size(), asked);
    }

    // A column that leaves while its refresh band is on its way back up
    // comes back with its rows at the top, not under an empty band.
    void columnLeftDuringARefreshComesBackAtItsTop()
    {
        QSNCircleViewController *page = openCircles();
        QVERIFY(page);
        Column *c = column(page, 1);
        QVERIFY(loaded(c, 1));
        QVERIFY(qh::test::listSettled(c->tableView(), m_window));
        c->tableView()->setContentOffset(QPointF(0, -40));
        jumpTo(page, 3);
        QCOMPARE(page->datas()->value(QStringLiteral("QSNCircke1Key")).toMap().value(Column::kOffsetKey).toByteArray(),
                 QByteArray("{0, -40}"));
        Column *back = jumpTo(page, 1);
        QVERIFY(back->isRestored());
        QCOMPARE(back->tableView()->contentOffset(), QPointF(0, 0));
        QVERIFY(qh::test::listSettled(back->tableView(), m_window));
        qh::test::saveScreen(m_window, QStringLiteral("circles_column_back_at_top"));
    }

    void followFlipsTheRowOrReloadsAll()
    {
        QVERIFY(!qh::test::loginSampleUser().isEmpty());
        QSNCircleViewController *page = openCircles();
        QVERIFY(page);
        // Column 2: only the row's flag flips.
        Column *c = jumpTo(page, 2);
        QVERIFY(loaded(c, 1));
        auto *cell = qobject_cast<QSNAuthorCell *>(c->tableView()->cellForRow({0, 0}));
        QVERIFY(cell);
        QTest::mouseClick(cell->followButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(c->model()->datas.first()->followed(), 5000);
        QCOMPARE(server().lastRequest(QStringLiteral("Zone&a=follow"))->form.value("uid"), QStringLiteral("20003"));
        QCOMPARE(column(page, 2), c);

        // Column 0: the whole container is rebuilt.
        Column *first = jumpTo(page, 0);
        QVERIFY(loaded(first, 4));
        QPointer<Column> old(first);
        auto *firstCell = qobject_cast<QSNAuthorCell *>(first->tableView()->cellForRow({0, 0}));
        QTest::mouseClick(firstCell->followButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(old.isNull(), 5000);
        Column *rebuilt = column(page, 0);
        QVERIFY(loaded(rebuilt, 4));
        QVERIFY(rebuilt->model()->datas.first()->followed()); // the server's follow state
    }

    void rowTapOpensTheAuthorSpace()
    {
        QSNCircleViewController *page = openCircles();
        QVERIFY(page);
        Column *c = column(page, 0);
        QVERIFY(loaded(c, 4));
        c->tableView()->tapRow({0, 1});
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QSNSpaceViewController *>(stack()->topPage()), 10000);
        QCOMPARE(qobject_cast<QSNSpaceViewController *>(stack()->topPage())->uid(), QStringLiteral("20002"));
    }

    void searchButtonOpensSearchByName()
    {
        qh::PageRegistry::instance().registerPage(QSNCircleViewController::kSearchPageClass, [] {
            auto *p = new qh::Page;
            p->setObjectName(QStringLiteral("search stand-in"));
            return p;
        });
        QSNCircleViewController *page = openCircles();
        QVERIFY(page);
        page->__seatchFuntion();
        QTRY_COMPARE_WITH_TIMEOUT(stack()->topPage()->objectName(), QStringLiteral("search stand-in"), 10000);
        qh::PageRegistry::instance().unregisterPage(QSNCircleViewController::kSearchPageClass);
    }

    void oneCategoryBuildsOnePage()
    {
        server().setReply(QStringLiteral("Zone&a=index"),
                          R"({"errcode":0,"data":[{"cateid":"1","name":"推荐","users":[]}]})");
        QSNCircleViewController *page = openCircles();
        QVERIFY(page);
        QCOMPARE(page->circleScrollView()->visibleCells().size(), 1);
        QCOMPARE(page->circleScrollView()->prePageIndex(), quint64(0));
        server().setReply(QStringLiteral("Zone&a=index"), R"({"errcode":0,"data":[]})");
        QSNCircleViewController *empty = openCircles();
        QVERIFY(empty);
        QVERIFY(empty->circleScrollView()->visibleCells().isEmpty());
        QCOMPARE(empty->circleScrollView()->slideTitleView()->coverView()->height(), 56);
    }

    void memberViews()
    {
        QSNCircleArray store;
        store.setObject(QStringLiteral("a"), 3);
        store.setObject(QStringLiteral("b"), 3);
        QCOMPARE(store.getDatasWithIndex(3).toString(), QStringLiteral("b"));
        QVERIFY(!store.getDatasWithIndex(4).isValid());

        QSNCircleModel model;
        model.addResults(QVariantList{QVariantMap{{"uid", "1"}, {"followed", false}}, QVariantMap{{"uid", "2"}}});
        model.removeDataWithIndex(0, 0);
        QCOMPARE(model.datas.size(), 1);
        QCOMPARE(model.circlePageResultWithIndex(2), model.circlePageResultWithIndex(2));
        model.circlePageResultRemoveObject(2);
        QVERIFY(model.datasDict.isEmpty());

        QSNCircleResult author;
        author.initWithDictionary(QVariantMap{{"nickname", "青禾号"}, {"followed", 1}, {"fanNum", 12}});
        QSNCircleCell cell;
        cell.setModel(&author);
        QCOMPARE(cell.GZButton->text(), QStringLiteral("+关注"));
        QVERIFY(cell.GZButton->isChecked());
        QSNCircleView tile(QRect(0, 0, 125, 170));
        tile.setModel(&author);
        QCOMPARE(tile.gzLabel->text(), QStringLiteral("12人关注"));
    }

    // Names and profiles are what authors typed: the member row and tile
    // show them as text, cut before they are laid out.
    void memberTextStaysText_data()
    {
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<QString>("profile");
        QTest::newRow("picture markup") << QStringLiteral("<img src=\"/nonexistent/a.png\">") << QStringLiteral("<b>粗</b>");
        QTest::newRow("link markup") << QStringLiteral("<a href=\"http://example.com\">x</a>")
                                     << QStringLiteral("<table><tr><td>1</td></tr></table>");
        QTest::newRow("200,000 characters") << QString(200000, QChar(0x540d)) << QString(200000, QChar(0x4ecb));
    }
    void memberTextStaysText()
    {
        QFETCH(QString, nickname);
        QFETCH(QString, profile);
        QSNCircleResult author;
        author.initWithDictionary(QVariantMap{{"nickname", nickname}, {"profile", profile}, {"fanNum", 3}});
        QSNCircleCell cell;
        cell.setModel(&author);
        QSNCircleView tile(QRect(0, 0, 125, 170));
        tile.setModel(&author);
        for (QWidget *w : {static_cast<QWidget *>(&cell), static_cast<QWidget *>(&tile)}) {
            for (QLabel *label : w->findChildren<QLabel *>()) {
                if (label->text().isEmpty())
                    continue;
                QVERIFY2(label->textFormat() == Qt::PlainText || !Qt::mightBeRichText(label->text()),
                         qPrintable(label->text().left(80)));
                QVERIFY(label->text().size() <= qh::kLabelTextCap);
            }
        }
        QCOMPARE(cell.nameLabel->text(), qh::cappedText(nickname));
        QCOMPARE(cell.commentLabel->text(), qh::cappedText(profile));
        QCOMPARE(tile.nickNameLabel->text(), qh::cappedText(nickname));
    }
};

QTEST_MAIN(TestCircles)
#include "tst_circles.moc"
