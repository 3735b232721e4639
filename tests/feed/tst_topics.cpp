// The topic list and the topic page against the development server:
// tiles three to a row, paging by ten, the "   最新" section, the pull
// threshold at -250 through the fading bar, a failed request that does not
// disarm the next pull, a refusal that keeps the rows, an empty page that
// ends them, sharing, and pictures.
#include "feed/feedpages.h"
#include "feed/topics/qsnthemelistviewcontroller.h"
#include "feed/topics/qsnthemeviewcontroller.h"

#include "core/appuserinformation.h"
#include "platform/views/appwindow.h"
#include "platform/views/navigationstack.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/progresshud.h"
#include "pageparts/share/qsnshareview.h"
#include "shell/qsnavigationcontroller.h"
#include "shell/qsnnavigationbar.h"
#include "shell/qsntabbarcontroller.h"
#include "support/devserverfixture.h"
#include "support/replywaits.h"
#include "support/testsupport.h"
#include "support/picturewaits.h"
#include "support/wheelinput.h"
#include "ui/trkpulltoloadmore.h"
#include "ui/trkpulltorefresh.h"
#include "ui/trkstretchyheader.h"

#include <QLabel>
#include <QTest>

#include <functional>
#include <memory>

using qh::dev::Fault;

namespace {
const QString kList = QStringLiteral("Tag&a=index");
const QString kDetail = QStringLiteral("Tag&a=detail");
} // namespace

class TestTopics : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void listTilesAndPaging();
    void tileOpensTheTopic();
    void topicPageAndPaging();
    void pullThreshold_data();
    void pullThreshold();
    void pullWhileLoadingAsksNothingMore();
    void failedRequestKeepsThePullArmed();
    void shareTexts();
    void shortListLoadsUntilItFills_data();
    void shortListLoadsUntilItFills();
    void pagingGoesOnAfterAWheelRefresh();
    void notJsonFirstPageKeepsTheRows();
    void refusalKeepsTheRowsAndANullPageEnds_data();
    void refusalKeepsTheRowsAndANullPageEnds();

private:
    qh::dev::DevServer &server() { return m_server->server(); }
    qh::NavigationStack *stack();
    QSNThemeViewController *openTopic(const QString &id);
    void loadMore(qh::TableView *table);
    // A finger pull of the topic table to `offset` and its release.
    void pullTo(QSNThemeViewController *page, qreal offset);
    // Real wheel turns over the table (positive: towards the top) as one
    // burst, the wheel at rest, and the list settled.
    static void wheel(qh::TableView *table, int notches);

    std::unique_ptr<qh::test::DevServerFixture> m_server;
    // Pages registered in initTestCase read the user defaults: a profile
    // for the whole program, so nothing is read from HOME's folders.
    qh::test::TempProfile m_programProfile;
    std::unique_ptr<qh::test::TempProfile> m_profile;
    qh::AppWindow *m_window = nullptr;
};

void TestTopics::initTestCase()
{
    m_server = std::make_unique<qh::test::DevServerFixture>();
    QVERIFY(m_server->isReady());
    registerFeedPages();
    m_window = new qh::AppWindow;
    m_window->setRootPage(QSNTabBarController::shareTabBar());
    m_window->makeKeyAndVisible();
}

void TestTopics::init()
{
    m_profile = std::make_unique<qh::test::TempProfile>();
    server().reset();
    qh::ProgressHud::clearHistory();
}

void TestTopics::cleanup()
{
    qh::ScreenMetrics::reset();
    qh::ProgressHud::dismissAll();
    QSNShareView::shareManager()->dimss();
    stack()->popToRoot(false);
    QVERIFY(qh::test::nextTurn());
    QVERIFY(qh::test::repliesHandled());
    m_profile.reset();
}

void TestTopics::cleanupTestCase()
{
    delete m_window;
    m_window = nullptr;
    m_server.reset();
}

qh::NavigationStack *TestTopics::stack()
{
    return QSNTabBarController::shareTabBar()->selectedViewController();
}

QSNThemeViewController *TestTopics::openTopic(const QString &id)
{
    auto *page = new QSNThemeViewController;
    page->setThemeID(id);
    stack()->pushPage(page, false);
    return page;
}

void TestTopics::loadMore(qh::TableView *table)
{
    table->setContentOffset(table->maximumOffset());
    table->pullAndRelease(Qt::BottomEdge);
}

void TestTopics::listTilesAndPaging()
{
    // The older footer loads more only when the rows are taller than the
    // list: four rows of topics are, on a 320 x 480 screen.
    QVERIFY(qh::ScreenMetrics::setSize(QSizeF(320, 480)));
    auto *page = new QSNThemeListViewController;
    stack()->pushPage(page, false);
    QCOMPARE(page->title(), QStringLiteral("话题"));
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas.size(), 10, 5000);
    qh::TableView *table = page->tableView();
    QTRY_VERIFY(!UIScrollViewTRKPullToRefresh::pullToRefreshView(table)->refreshing());
    QCOMPARE(table->numberOfRows(0), 4);
    QCOMPARE(server().lastRequest(kList)->form.value("page"), QStringLiteral("1"));
    TRKPullToLoadMore *footer = UIScrollViewTRKPullToRefresh::loadMoreView(table);
    QVERIFY(!footer->isDatasAllLoadFinish());

    // The last row holds one tile, at the left.
    table->scrollToRow(qh::IndexPath(0, 3), qh::TableView::ScrollPosition::Bottom, false);
    auto *last = qobject_cast<QSNThemeCell *>(table->cellForRow(qh::IndexPath(0, 3)));
    QVERIFY(last);
    QCOMPARE(last->tiles().size(), 1);
    QCOMPARE(last->tiles().first()->x(), 0);
    QCOMPARE(last->tiles().first()->record()->id(), QStringLiteral("310"));
    table->scrollToRow(qh::IndexPath(0, 0), qh::TableView::ScrollPosition::Top, false);
    // The picture shows the tiles with their pictures.
    QVERIFY(qh::test::picturesShown(m_window));
    qh::test::saveScreen(m_window, QStringLiteral("topic_list"));

    for (int expected : {20, 25}) {
        const int before = int(server().requests(kList).size());
        loadMore(table);
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(kList).size() > before, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas.size(), expected, 5000);
    }
    QCOMPARE(table->numberOfRows(0), 9);
    QTRY_VERIFY(footer->isDatasAllLoadFinish());
    QCOMPARE(server().lastRequest(kList)->form.value("page"), QStringLiteral("3"));
    qh::ScreenMetrics::reset();
}

void TestTopics::tileOpensTheTopic()
{
    // Ten topics fill this screen, so the list stays at its first page
    // (a shorter one goes on loading by itself).
    QVERIFY(qh::ScreenMetrics::setSize(QSizeF(320, 480)));
    auto *page = new QSNThemeListViewController;
    stack()->pushPage(page, false);
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas.size(), 10, 5000);
    auto *row = qobject_cast<QSNThemeCell *>(page->tableView()->cellForRow(qh::IndexPath(0, 1)));
    QVERIFY(row);
    QCOMPARE(row->tiles().size(), 3);
    row->tiles().at(1)->__selectThemeItem();
    auto *topic = qobject_cast<QSNThemeViewController *>(stack()->topPage());
    QVERIFY(topic);
    QCOMPARE(topic->themeID(), QStringLiteral("305"));
    QTRY_VERIFY_WITH_TIMEOUT(server().lastRequest(kDetail).has_value(), 5000);
    QCOMPARE(server().lastRequest(kDetail)->form.value("id"), QStringLiteral("305"));
}

void TestTopics::topicPageAndPaging()
{
    QSNThemeViewController *page = openTopic(QStringLiteral("305"));
    QCOMPARE(page->title(), QStringLiteral("青禾自媒体"));
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas.size(), 10, 5000);
    QTRY_VERIFY(!page->isRefreshing());
    QCOMPARE(server().lastRequest(kDetail)->form.value("page"), QStringLiteral("1"));
    QCOMPARE(page->title(), QStringLiteral("周末出行"));
    QCOMPARE(page->customeNavBarView()->title(), QStringLiteral("周末出行"));
    QTRY_COMPARE(page->header()->titleLabel()->text(), QStringLiteral("周末出行"));
    QVERIFY(stack()->isNavigationBarHidden());
    // At rest the bar is clear over the picture.
    QCOMPARE(page->tableView()->contentOffset().y(), -200.0);
    QCOMPARE(page->customeNavBarView()->barAlpha(), 0.0);
    auto *header = page->tableView()->headerViewForSection(0);
    QVERIFY(header);
    QCOMPARE(header->findChild<QLabel *>()->text(), QStringLiteral("   最新"));
    // The picture shows the topic's picture and the rows with theirs.
    QVERIFY(qh::test::picturesShown(m_window));
    qh::test::saveScreen(m_window, QStringLiteral("topic_page"));

    TRKPullToLoadMore *footer = UIScrollViewTRKPullToRefresh::loadMoreView(page->tableView());
    for (int expected : {20, 25}) {
        const int before = int(server().requests(kDetail).size());
        loadMore(page->tableView());
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(kDetail).size() > before, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas.size(), expected, 5000);
    }
    QTRY_VERIFY(footer->isDatasAllLoadFinish());
    // A page without "topic" kept the header and titles.
    QCOMPARE(page->title(), QStringLiteral("周末出行"));
    page->tableView()->setContentOffset(QPointF(0, 300));
    QCOMPARE(page->customeNavBarView()->barAlpha(), 1.0);
    QVERIFY(qh::test::picturesShown(m_window));
    qh::test::saveScreen(m_window, QStringLiteral("topic_page_scrolled"));

    stack()->popPage(false);
    QVERIFY(!stack()->isNavigationBarHidden());
}

void TestTopics::pullTo(QSNThemeViewController *page, qreal offset)
{
    qh::TableView *table = page->tableView();
    const qreal start = table->contentOffset().y();
    const QPointF from(100, 200);
    table->beginDrag(from);
    table->dragTo(from + QPointF(0, 20));
    table->dragTo(from + QPointF(0, start - offset));
    QCOMPARE(table->contentOffset().y(), offset);
    table->endDrag();
}

void TestTopics::pullThreshold_data()
{
    QTest::addColumn<qreal>("offset");
    QTest::addColumn<bool>("requests");
    QTest::newRow("-249") << qreal(-249) << false;
    QTest::newRow("-250") << qreal(-250) << true;
    QTest::newRow("-320") << qreal(-320) << true;
}

void TestTopics::pullThreshold()
{
    QFETCH(qreal, offset);
    QFETCH(bool, requests);
    QSNThemeViewController *page = openTopic(QStringLiteral("301"));
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas.size(), 10, 5000);
    QTRY_VERIFY(!page->isRefreshing());
    const int before = int(server().requests(kDetail).size());
    pullTo(page, offset);
    // The page asks, if at all, once the table has come back to rest.
    QTRY_VERIFY_WITH_TIMEOUT(!page->tableView()->isDecelerating(), 10000);
    QVERIFY(qh::test::repliesHandled());
    QCOMPARE(int(server().requests(kDetail).size()), before + (requests ? 1 : 0));
    if (requests)
        QCOMPARE(server().lastRequest(kDetail)->form.value("page"), QStringLiteral("1"));
    QVERIFY(!page->willPullRefresh());
    // A later ordinary fling requests nothing.
    QTRY_VERIFY(!page->isRefreshing());
    const int after = int(server().requests(kDetail).size());
    page->tableView()->beginDrag(QPointF(100, 400));
    page->tableView()->dragTo(QPointF(100, 300));
    page->tableView()->endDrag(QPointF(0, -600));
    QTRY_VERIFY_WITH_TIMEOUT(!page->tableView()->isDecelerating(), 10000);
    QVERIFY(qh::test::repliesHandled());
    QCOMPARE(int(server().requests(kDetail).size()), after);
}

void TestTopics::pullWhileLoadingAsksNothingMore()
{
    QSNThemeViewController *page = openTopic(QStringLiteral("301"));
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas.size(), 10, 5000);
    QTRY_VERIFY(!page->isRefreshing());
    server().setFault(kDetail, Fault::hold());
    const int before = int(server().requests(kDetail).size());
    page->__requestNetworking(1);
    QVERIFY(page->isRefreshing());
    pullTo(page, -260);
    QTRY_VERIFY_WITH_TIMEOUT(!page->tableView()->isDecelerating(), 10000);
    QVERIFY(!page->willPullRefresh());
    QTRY_COMPARE_WITH_TIMEOUT(int(server().requests(kDetail).size()), before + 1, 10000);
    QVERIFY(page->isRefreshing());
    server().clearFaults();
    QTRY_VERIFY_WITH_TIMEOUT(!page->isRefreshing(), 10000);
    QVERIFY(qh::test::repliesHandled());
    QCOMPARE(int(server().requests(kDetail).size()), before + 1);
}

void TestTopics::failedRequestKeepsThePullArmed()
{
    QSNThemeViewController *page = openTopic(QStringLiteral("301"));
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas.size(), 10, 5000);
    QTRY_VERIFY(!page->isRefreshing());
    server().setFault(kDetail, Fault::http500());
    pullTo(page, -260);
    QTRY_COMPARE_WITH_TIMEOUT(qh::ProgressHud::lastKind(), qh::ProgressHud::Kind::Error, 5000);
    QVERIFY(!page->isRefreshing());
    QCOMPARE(page->model()->datas.size(), 10); // rows kept
    server().setFault(kDetail, Fault());
    const int before = int(server().requests(kDetail).size());
    QTRY_VERIFY_WITH_TIMEOUT(!page->tableView()->isDecelerating(), 10000);
    pullTo(page, -260);
    QTRY_COMPARE_WITH_TIMEOUT(int(server().requests(kDetail).size()), before + 1, 5000);
}

void TestTopics::shareTexts()
{
    QSNThemeViewController *page = openTopic(QStringLiteral("302"));
    // Before anything loaded: the app picture and the fallback text.
    QCOMPARE(page->shareText(), QStringLiteral("分享自青禾自媒体"));
    QCOMPARE(page->shareImage().size(), QSize(250, 250));
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas.size(), 10, 5000);
    QCOMPARE(page->shareTitle(), QStringLiteral("青禾话题 - 老城记忆 "));
    QCOMPARE(page->shareText(), QStringLiteral("街巷里的旧时光"));
    QTRY_VERIFY_WITH_TIMEOUT(page->shareImage().size() != QSize(250, 250), 5000);
    page->shareSpace();
    QVERIFY(QSNShareView::shareManager()->isShown());
}

void TestTopics::wheel(qh::TableView *table, int notches)
{
    qh::test::wheelTurn(table, notches);
    QTRY_VERIFY_WITH_TIMEOUT(!table->isDragging() && !table->isDecelerating(), 5000);
}

void TestTopics::shortListLoadsUntilItFills_data()
{
    QTest::addColumn<QSizeF>("screen");
    QTest::newRow("375 x 667") << QSizeF(375, 667);
    QTest::newRow("414 x 736") << QSizeF(414, 736);
}

void TestTopics::shortListLoadsUntilItFills()
{
    // Ten topics do not fill these screens: the list goes on by itself until
    // the rows are taller than the list (or every topic is in).
    QFETCH(QSizeF, screen);
    QVERIFY(qh::ScreenMetrics::setSize(screen));
    auto *page = new QSNThemeListViewController;
    stack()->pushPage(page, false);
    QTRY_VERIFY_WITH_TIMEOUT(page->model()->datas.size() > 10, 5000);
    QCOMPARE(server().requests(kList).at(1).form.value("page"), QStringLiteral("2"));
    qh::TableView *table = page->tableView();
    QTRY_VERIFY_WITH_TIMEOUT(table->contentSize().height() > table->height()
                                 || UIScrollViewTRKPullToRefresh::loadMoreView(table)->isDatasAllLoadFinish(),
                             5000);
    // The list is done asking by itself.
    QVERIFY(qh::test::repliesHandled());
    // Every page was asked for once, in order.
    const auto requests = server().requests(kList);
    for (int i = 0; i < requests.size(); ++i)
        QCOMPARE(requests.at(i).form.value("page"), QString::number(i + 1));
    qh::test::saveScreen(m_window, QStringLiteral("topic_list_%1").arg(int(screen.width())));
    qh::ScreenMetrics::reset();
}

void TestTopics::pagingGoesOnAfterAWheelRefresh()
{
    QSNThemeViewController *page = openTopic(QStringLiteral("305"));
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas.size(), 10, 5000);
    QTRY_VERIFY(!page->isRefreshing());
    qh::TableView *table = page->tableView();
    for (int expected : {20, 25}) {
        wheel(table, -80);
        QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas.size(), expected, 5000);
    }
    // Back to the top, and one more turn there refreshes.
    wheel(table, 200);
    const int before = int(server().requests(kDetail).size());
    wheel(table, 1);
    QTRY_COMPARE_WITH_TIMEOUT(int(server().requests(kDetail).size()), before + 1, 5000);
    QCOMPARE(server().lastRequest(kDetail)->form.value("page"), QStringLiteral("1"));
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas.size(), 10, 5000);
    QTRY_VERIFY(!page->isRefreshing());
    // Load-more goes on with page 2, not where it stood before the refresh.
    wheel(table, -80);
    QTRY_COMPARE_WITH_TIMEOUT(int(server().requests(kDetail).size()), before + 2, 5000);
    QCOMPARE(server().lastRequest(kDetail)->form.value("page"), QStringLiteral("2"));
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas.size(), 20, 5000);
    QVERIFY(!UIScrollViewTRKPullToRefresh::loadMoreView(table)->isDatasAllLoadFinish());
}

void TestTopics::notJsonFirstPageKeepsTheRows()
{
    QSNThemeViewController *page = openTopic(QStringLiteral("305"));
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas.size(), 10, 5000);
    QTRY_VERIFY(!page->isRefreshing());
    qh::TableView *table = page->tableView();
    server().setFault(kDetail, Fault::notJson());
    const int before = int(server().requests(kDetail).size());
    wheel(table, 1);
    QTRY_COMPARE_WITH_TIMEOUT(int(server().requests(kDetail).size()), before + 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(qh::ProgressHud::lastKind(), qh::ProgressHud::Kind::Error, 5000);
    QTRY_VERIFY(!page->isRefreshing());
    QCOMPARE(page->model()->datas.size(), 10);
    QCOMPARE(table->numberOfRows(0), 10);
    QTRY_VERIFY_WITH_TIMEOUT(!page->customeNavBarView()->isSpinnerAnimating(), 5000);
    qh::test::saveScreen(m_window, QStringLiteral("topic_page_not_json"));
    // Paging goes on once the service answers again.
    server().setFault(kDetail, Fault());
    wheel(table, -80);
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas.size(), 20, 5000);
    QCOMPARE(server().lastRequest(kDetail)->form.value("page"), QStringLiteral("2"));
}

QTEST_MAIN(TestTopics)
#include "tst_topics.moc"

void TestTopics::refusalKeepsTheRowsAndANullPageEnds_data()
{
    QTest::addColumn<bool>("topicPage"); // else the topic list
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("refresh"); // else a load-more
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("allLoaded");

    const QByteArray nullPage = R"({"errcode":0,"errmsg":"成功","data":null})";
    QTest::newRow("list: refused with an empty list")
        << false << QByteArray(R"({"errcode":3,"errmsg":"服务维护中","data":[]})") << true << QStringLiteral("服务维护中")
        << false;
    QTest::newRow("list: null page past the end") << false << nullPage << false << QString() << true;
    QTest::newRow("topic: refused with an empty list")
        << true << QByteArray(R"({"errcode":3,"errmsg":"服务维护中","data":{"list":[]}})") << true
        << QStringLiteral("服务维护中") << false;
    QTest::newRow("topic: null page past the end") << true << nullPage << false << QString() << true;
}

void TestTopics::refusalKeepsTheRowsAndANullPageEnds()
{
    QFETCH(bool, topicPage);
    QFETCH(QByteArray, reply);
    QFETCH(bool, refresh);
    QFETCH(QString, message);
    QFETCH(bool, allLoaded);

    // Ten topics are taller than this screen, so the list can load more.
    QVERIFY(qh::ScreenMetrics::setSize(QSizeF(320, 480)));
    const QString route = topicPage ? kDetail : kList;
    qh::TableView *table = nullptr;
    std::function<qsizetype()> rows;
    QSNThemeViewController *topic = nullptr;
    if (topicPage) {
        topic = openTopic(QStringLiteral("301"));
        table = topic->tableView();
        rows = [topic] { return topic->model()->datas.size(); };
    } else {
        auto *list = new QSNThemeListViewController;
        stack()->pushPage(list, false);
        table = list->tableView();
        rows = [list] { return list->model()->datas.size(); };
    }
    QTRY_COMPARE_WITH_TIMEOUT(rows(), 10, 5000);
    QVERIFY(qh::test::repliesHandled());
    // The list's pull header (the topic page pulls through its bar) is at rest.
    const auto refreshing = [table] {
        const TRKPullToRefresh *header = UIScrollViewTRKPullToRefresh::pullToRefreshView(table);
        return header && header->refreshing();
    };
    QTRY_VERIFY(!refreshing());
    qh::ProgressHud::clearHistory();

    server().setReply(route, reply);
    const qsizetype asked = server().requests(route).size();
    if (!refresh) {
        loadMore(table);
    } else if (topic) {
        QTRY_VERIFY(!topic->isRefreshing());
        pullTo(topic, -260);
    } else {
        UIScrollViewTRKPullToRefresh::pullToRefreshView(table)->autoRefresh();
    }
    QTRY_VERIFY_WITH_TIMEOUT(server().requests(route).size() > asked, 10000);
    QCOMPARE(server().lastRequest(route)->form.value("page"), refresh ? QStringLiteral("1") : QStringLiteral("2"));
    QVERIFY(qh::test::repliesHandled());
    QCOMPARE(rows(), 10);
    QCOMPARE(qh::ProgressHud::lastMessage(), message);
    TRKPullToLoadMore *footer = UIScrollViewTRKPullToRefresh::loadMoreView(table);
    QTRY_COMPARE(footer->isDatasAllLoadFinish(), allLoaded);
    QVERIFY(!refreshing());
    if (topic)
        QVERIFY(!topic->isRefreshing());
    qh::ScreenMetrics::reset();
}
