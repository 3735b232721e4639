// The "首页" page against the development server: the cached reply shown
// first and replaced by the fresh one, paging to its end, refresh replies
// without "data", follow and favourite in the feed, read marks, the scanner
// button's delay, and pictures. The slide strip and the page indicator are
// in tst_discovery_slides.cpp.
#include "tst_discovery_slides.h"

#include "feed/discovery/qsnadslideview.h"
#include "feed/discovery/qsnfoundrows.h"
#include "feed/discovery/qsnfoundviewcontroller.h"
#include "feed/discovery/qsnpagecontrolview.h"
#include "feed/feedpages.h"
#include "feed/models/qsnfoundmodel.h"
#include "pageparts/rows/qsntableviewcell.h"

#include "core/appuserinformation.h"
#include "core/qsnnetworkrequest.h"
#include "core/qsnuserdocid.h"
#include "core/trkcache.h"
#include "platform/base/clock.h"
#include "platform/kits/analytics.h"
#include "platform/views/appwindow.h"
#include "platform/views/barbutton.h"
#include "platform/views/navigationstack.h"
#include "platform/views/pageregistry.h"
#include "platform/widgets/progresshud.h"
#include "shell/qsnarticleopener.h"
#include "shell/qsnfeacholddata.h"
#include "shell/qsnspaceopener.h"
#include "support/cachewaits.h"
#include "support/devserverfixture.h"
#include "support/listwaits.h"
#include "support/login.h"
#include "support/pagewindow.h"
#include "support/replywaits.h"
#include "support/testsupport.h"
#include "support/picturewaits.h"
#include "support/wheelinput.h"
#include "ui/trkrefresh.h"
#include "ui/uiscrollviewtrkrefresh.h"

#include <QApplication>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>

#include <cstdio>
#include <memory>

using qh::dev::Fault;

namespace {
// Query of the discovery index route; used to set faults and replies on the server, to read its
// recorded requests and, in countAnswers, to match finished replies by their decoded query.
const QString kRoute = QStringLiteral("Discover&a=index");

// The records' docids in list order, so whole lists can be compared with QCOMPARE.
QStringList docids(const QList<QSNDefaultResultPtr> &list)
{
    QStringList ids;
    for (const auto &r : list)
        ids << r->docid();
    return ids;
}

// A stand-in page so pushes by class name can be seen.
class StandInPage : public qh::Page
{
    Q_OBJECT
public:
    using qh::Page::Page;
};
} // namespace

// Drives QSNFoundViewController against the development server: open() builds the page in a new
// window, init gives each function a fresh profile, cleared cache and reset server, and cleanup
// closes the window and undoes login and clock changes.
class TestDiscovery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void cachedThenFresh();
    void corruptedCacheStillLoads();
    void pagesToTheEnd();
    void refreshWithoutDataEndsTheRefresh_data();
    void refreshWithoutDataEndsTheRefresh();
    void failedLoadMoreKeepsRows();
    void followFlipsEveryRowOfTheAuthor();
    void favouriteFlipsTheRow();
    void followLoggedOutOnlyAsksForLogin();
    void readMarkBeforeTheArticle();
    void scannerAnswersAfterTwoSeconds();
    void headersAndRowsOpenTheirPages();
    void retapRefreshesFromPageOne();
    void olderReplyArrivingLastIsIgnored();
    void pageClosedWhileItsReplyIsReadTakesNothing();
    void wheelOverTheSidewaysRows();
    void pictures();

private:
    qh::dev::DevServer &server() { return m_server->server(); }
    // Builds a fresh page in a new window and shows it; the window is kept in m_window so cleanup
    // can close it.
    QSNFoundViewController *open();
    // Counts the discovery replies the network hands in from now on (until
    // the test ends).
    std::shared_ptr<int> countAnswers()
    {
        // The counter is shared with the lambda, so it stays valid for the test even after the
        // connection is dropped.
        auto count = std::make_shared<int>(0);
        // m_answers is the context object: cleanup replaces it, deleting the old one, which
        // disconnects every counter made during that test.
        connect(QSNNetworkRequest::requestManager()->manager(), &QNetworkAccessManager::finished, m_answers.get(),
                [count](QNetworkReply *reply) {
                    // Only discovery replies count; follow or other routes going through the same
                    // manager are skipped.
                    if (reply->url().query(QUrl::FullyDecoded).contains(kRoute))
                        ++*count;
                });
        return count;
    }
    // Writes empty data to disk under the feed key and drops the memory copy, so the page opened
    // next has no earlier reply to show.
    void clearCache()
    {
        TRKCache::sharedCache()->setDataToDiskWithData(QByteArray(), QSNFeachOldData::kFollowDatasKey);
        TRKCache::sharedCache()->removeMemoryCacheDataForKey(QSNFeachOldData::kFollowDatasKey);
    }

    std::unique_ptr<qh::test::DevServerFixture> m_server;
    std::unique_ptr<qh::test::TempProfile> m_profile;
    std::shared_ptr<qh::test::RecordingLoginPresenter::State> m_login;
    qh::AppWindow *m_window = nullptr;
    // Owner of the countAnswers connections; recreated in cleanup to cut them.
    std::unique_ptr<QObject> m_answers = std::make_unique<QObject>();
};

void TestDiscovery::initTestCase()
{
    // One server for all functions; profile, cache and server state are renewed per function in
    // init.
    m_server = std::make_unique<qh::test::DevServerFixture>();
    QVERIFY(m_server->isReady());
    registerFeedPages();
    for (const char *name : {"QSNScanCodeViewController", "QSLiveListViewController", "QSNCircleViewController",
                             "QSNSpaceViewController"})
        qh::PageRegistry::instance().registerPage(QString::fromLatin1(name), [name] {
            auto *page = new StandInPage;
            page->setObjectName(QString::fromLatin1(name));
            return page;
        });
}

void TestDiscovery::init()
{
    // A new profile per function, so stored replies and read marks from one function are not seen
    // by the next.
    m_profile = std::make_unique<qh::test::TempProfile>();
    AppUserInformation::logout();
    server().reset();
    qh::ProgressHud::clearHistory();
    qh::Analytics::shared()->reset();
    QSNArticleOpener::clearRequests();
    // Records login prompts; followLoggedOutOnlyAsksForLogin reads its presented count.
    m_login = qh::test::RecordingLoginPresenter::install();
    // Done after the new profile is in place, so the page starts without a cached reply.
    clearCache();
}

void TestDiscovery::cleanup()
{
    // HUDs are dismissed before the window goes, then the window is closed and checked.
    qh::ProgressHud::dismissAll();
    QVERIFY(qh::test::closeWindow(m_window));
    // A failing QVERIFY returns before scannerAnswersAfterTwoSeconds turns the clock back, so
    // cleanup puts real time back for the next function.
    if (qh::Clock::instance()->isManual())
        qh::Clock::instance()->setManual(false);
    AppUserInformation::logout();
    AppUserInformation::setLoginPresenter(nullptr);
    m_profile.reset();
    // Deleting the old object disconnects every counter from this function.
    m_answers = std::make_unique<QObject>();
}

void TestDiscovery::cleanupTestCase()
{
    m_server.reset();
}

QSNFoundViewController *TestDiscovery::open()
{
    // The page sits in a NavigationStack, so page->navigationStack() exists and pushes land on it.
    auto *page = new QSNFoundViewController;
    m_window = new qh::AppWindow;
    m_window->setRootPage(new qh::NavigationStack(page));
    m_window->makeKeyAndVisible();
    return page;
}

void TestDiscovery::cachedThenFresh()
{
    // The cache holds an older reply with rows the service no longer has.
    const QVariantMap cached{
        {"errcode", 0},
        {"data", QVariantMap{{"hotdocs", QVariantList{QVariantMap{{"docid", "9001"}, {"flag", "doc"}, {"imgstyle", 0},
                                                                  {"title", "缓存里的旧文章"}}}},
                             {"toutu", QVariantList{}},
                             {"celebrity", QVariantList{}},
                             {"hotcate", QVariantList{}}}}};
    // Stored through the page's own store, then the memory copy is dropped so the page must read
    // the cached reply from disk.
    QSNFeachOldData::oldDataManager()->storageFollowOldData(cached);
    TRKCache::sharedCache()->removeMemoryCacheDataForKey(QSNFeachOldData::kFollowDatasKey);
    // The fresh request is held at the server, so the cached row can be checked before any fresh
    // data arrives.
    server().setFault(kRoute, Fault::hold());

    QSNFoundViewController *page = open();
    QCOMPARE(page->title(), QStringLiteral("青禾自媒体"));
    // Section 2 holds the hotdocs rows; the cached reply has one.
    QTRY_COMPARE_WITH_TIMEOUT(page->tableView()->numberOfRows(2), 1, 10000);
    QCOMPARE(docids(page->model()->hotDatas()), QStringList{"9001"});
    // Sections 0 and 1 always have their row, even empty.
    QCOMPARE(page->tableView()->numberOfRows(0), 1);
    QCOMPARE(page->tableView()->numberOfRows(1), 1);
    // No slide view while the shown reply has no toutu entries.
    QVERIFY(!page->adView());

    // The fresh reply replaces the cached rows, and is cached in turn.
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(kRoute).size(), 1, 10000);
    QCOMPARE(docids(page->model()->hotDatas()), QStringList{"9001"});
    // Exactly one held request is let through.
    QCOMPARE(server().releaseHeld(kRoute), 1);
    server().clearFaults();
    // The server's page 1 brings 10 hotdocs, 3 toutu, 4 celebrity and 6 hotcate entries, checked
    // below.
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->hotDatas().size(), 10, 10000);
    QVERIFY(!docids(page->model()->hotDatas()).contains("9001"));
    QCOMPARE(page->model()->toutuDatas().size(), 3);
    QCOMPARE(page->model()->celebrityDatas().size(), 4);
    QCOMPARE(page->model()->hotcateDatas().size(), 6);
    const auto request = server().lastRequest(kRoute);
    // The first fresh request asks page 1, with an empty token while logged out.
    QCOMPARE(request->form.value("page"), QStringLiteral("1"));
    QCOMPARE(request->form.value("token"), QString());
    QVERIFY(page->adView());
    // One slide per toutu entry: 3 entries, 3 pages.
    QCOMPARE(page->adView()->totaiPageNumber(), 3);
    QCOMPARE(page->tableView()->tableHeaderView(), page->adView());
    // After the list settles it still has 10 rows, so no load-more was set off by showing the
    // page.
    QVERIFY(qh::test::listSettled(page->tableView()));
    QCOMPARE(page->model()->hotDatas().size(), 10);

    // The fresh reply replaced the cached one on disk: 10 hotdocs, not the single old row.
    const std::optional<QByteArray> stored = qh::test::storedData(QSNFeachOldData::kFollowDatasKey);
    QVERIFY(stored);
    const QVariantMap reply = QJsonDocument::fromJson(*stored).toVariant().toMap();
    QCOMPARE(reply.value("data").toMap().value("hotdocs").toList().size(), 10);
    QCOMPARE(qh::Analytics::shared()->events().first().id, QStringLiteral("Home_visit"));
}

void TestDiscovery::corruptedCacheStillLoads()
{
    // A truncated JSON text on disk; the page must ignore it and still show the fresh 10 rows.
    TRKCache::sharedCache()->setDataToDiskWithData("{\"data\": {\"hotdocs\": [ {\"docid\"", QSNFeachOldData::kFollowDatasKey);
    TRKCache::sharedCache()->removeMemoryCacheDataForKey(QSNFeachOldData::kFollowDatasKey);
    QSNFoundViewController *page = open();
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->hotDatas().size(), 10, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    QCOMPARE(page->model()->hotDatas().size(), 10);
    QCOMPARE(page->tableView()->numberOfRows(2), 10);
}

void TestDiscovery::pagesToTheEnd()
{
    QSNFoundViewController *page = open();
    qh::TableView *table = page->tableView();
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->hotDatas().size(), 10, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    QVERIFY(!UIScrollViewTRKRefresh::isAllDataLoadingCompleted(table));

    // Row totals after pages 2, 3 and 4: page 2 adds 10 to make 20, page 3 adds 5 to make 25, page
    // 4 adds none.
    const QList<int> expected{20, 25, 25};
    for (int i = 0; i < expected.size(); ++i) {
        // Scrolling to the last row and pulling from the bottom edge asks the next page; on pass i
        // the request count reaches i + 2 with page i + 2.
        table->scrollToRow(qh::IndexPath(2, int(page->model()->hotDatas().size()) - 1),
                           qh::TableView::ScrollPosition::Bottom, false);
        table->pullAndRelease(Qt::BottomEdge);
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(kRoute).size(), i + 2, 5000);
        QCOMPARE(server().lastRequest(kRoute)->form.value("page"), QString::number(i + 2));
        QVERIFY(qh::test::listSettled(page->tableView()));
        QCOMPARE(page->model()->hotDatas().size(), expected.at(i));
    }
    // Page 4 had no "hotdocs": everything is loaded, nothing was repeated,
    // and the load-more pages did not lengthen the other lists.
    QVERIFY(UIScrollViewTRKRefresh::isAllDataLoadingCompleted(table));
    const QStringList ids = docids(page->model()->hotDatas());
    QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 25);
    QCOMPARE(page->model()->toutuDatas().size(), 3);
    QCOMPARE(page->model()->hotcateDatas().size(), 6);
    // Once everything is loaded another pull sends nothing: the count stays at 4.
    table->pullAndRelease(Qt::BottomEdge);
    QVERIFY(qh::test::repliesHandled());
    QCOMPARE(server().requests(kRoute).size(), 4);

    // What is stored for the next start is the first page, with its
    // headlines: neither a later page (shown first, its rows would come
    // again when the list pages on from page 1) nor the empty page past
    // the end.
    const std::optional<QByteArray> stored = qh::test::storedData(QSNFeachOldData::kFollowDatasKey);
    QVERIFY(stored);
    const QVariantMap data = QJsonDocument::fromJson(*stored).toVariant().toMap().value("data").toMap();
    const QVariantList hot = data.value("hotdocs").toList();
    QCOMPARE(hot.size(), 10);
    QCOMPARE(hot.first().toMap().value("docid").toString(), ids.first());
    QCOMPARE(data.value("toutu").toList().size(), 3);
}

// Each row gives a refresh reply, the rows expected after it and the HUD message, empty when
// nothing failed.
void TestDiscovery::refreshWithoutDataEndsTheRefresh_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("message");
    // A page without lists is there and empty: the refresh empties the
    // page and ends the list, and nothing failed.
    QTest::newRow("no data") << QByteArray(R"({"errcode":0,"errmsg":"成功"})") << 0 << QString();
    QTest::newRow("data null") << QByteArray(R"({"errcode":0,"errmsg":"成功","data":null})") << 0 << QString();
    // A refusal keeps the rows shown, whatever it brings, and says why.
    QTest::newRow("refused") << QByteArray(R"({"errcode":3,"errmsg":"服务维护中","data":null})") << 10
                             << QStringLiteral("服务维护中");
    QTest::newRow("refused with data") << QByteArray(R"({"errcode":5,"errmsg":"忙","data":{"hotdocs":[{"docid":"7","flag":"doc","imgstyle":0}]}})")
                                       << 10 << QStringLiteral("忙");
    // With no errmsg the page falls back to "请求失败".
    QTest::newRow("refused without a text") << QByteArray(R"({"errcode":5,"data":{}})") << 10 << QStringLiteral("请求失败");
}

void TestDiscovery::refreshWithoutDataEndsTheRefresh()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, rows);
    QFETCH(QString, message);
    QSNFoundViewController *page = open();
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->hotDatas().size(), 10, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    QSNADSlideView *slides = page->adView();
    QVERIFY(slides);
    // Clears earlier HUD messages, so lastMessage reflects only the refresh (empty for the success
    // rows).
    qh::ProgressHud::clearHistory();

    server().setReply(kRoute, reply);
    // A refresh from page 1, the second request of the route.
    page->__updateData();
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(kRoute).size(), 2, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    QCOMPARE(page->model()->hotDatas().size(), rows);
    QCOMPARE(page->tableView()->numberOfRows(2), rows);
    // No headline is left for the strip to ask for.
    QVERIFY(!page->adView() || page->adView()->totaiPageNumber() <= page->model()->toutuDatas().size());
    // Headlines are emptied only by the success rows, where the rows drop to 0; refusals keep all
    // 10.
    QCOMPARE(page->model()->toutuDatas().isEmpty(), rows != 10);
    QCOMPARE(qh::ProgressHud::lastMessage(), message);
}

void TestDiscovery::failedLoadMoreKeepsRows()
{
    QSNFoundViewController *page = open();
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->hotDatas().size(), 10, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    // The load-more request is answered with HTTP 500.
    server().setFault(kRoute, Fault::http500());
    page->tableView()->scrollToRow(qh::IndexPath(2, 9), qh::TableView::ScrollPosition::Bottom, false);
    page->tableView()->pullAndRelease(Qt::BottomEdge);
    QTRY_COMPARE_WITH_TIMEOUT(qh::ProgressHud::lastKind(), qh::ProgressHud::Kind::Error, 5000);
    QVERIFY(!qh::ProgressHud::lastMessage().isEmpty());
    QVERIFY(qh::test::listSettled(page->tableView()));
    QCOMPARE(page->model()->hotDatas().size(), 10);
    // The list is not marked complete, so a later pull can try page 2 again.
    QVERIFY(!UIScrollViewTRKRefresh::isAllDataLoadingCompleted(page->tableView()));
}

void TestDiscovery::followFlipsEveryRowOfTheAuthor()
{
    QVERIFY(!qh::test::loginSampleUser().isEmpty());
    QSNFoundViewController *page = open();
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->hotDatas().size(), 10, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    const auto rows = page->model()->hotDatas();
    const QString uid = rows.first()->uid();
    int authorRows = 0;
    for (const auto &r : rows) {
        QVERIFY(!r->followed());
        authorRows += r->uid() == uid ? 1 : 0;
    }
    // The server's page 1 has the first row's author on at least two rows, so the flip of every
    // row can be seen.
    QVERIFY(authorRows >= 2);

    // An off-screen row has no cell; scrolling it to the top makes one.
    auto *cell = qobject_cast<QSNTableViewCell *>(page->tableView()->cellForRow(qh::IndexPath(2, 0)));
    if (!cell) {
        page->tableView()->scrollToRow(qh::IndexPath(2, 0), qh::TableView::ScrollPosition::Top, false);
        cell = qobject_cast<QSNTableViewCell *>(page->tableView()->cellForRow(qh::IndexPath(2, 0)));
    }
    QVERIFY(cell);
    // Calls the cell's follow handler directly with the row's record, as its button would.
    cell->follwButtonBlock()(qh::IndexPath(2, 0), rows.first());
    QTRY_VERIFY_WITH_TIMEOUT(server().lastRequest(QStringLiteral("Zone&a=follow")).has_value(), 5000);
    QCOMPARE(server().lastRequest(QStringLiteral("Zone&a=follow"))->form.value("uid"), uid);
    // Waits for the reply, then every row of that uid must be followed and no other.
    QTRY_VERIFY_WITH_TIMEOUT(page->model()->hotDatas().first()->followed(), 5000);
    for (const auto &r : page->model()->hotDatas())
        QCOMPARE(r->followed(), r->uid() == uid);
    QStringList events;
    for (const auto &e : qh::Analytics::shared()->events())
        events << e.id;
    QVERIFY(events.contains(QStringLiteral("List_follow")));
}

void TestDiscovery::favouriteFlipsTheRow()
{
    QSNFoundViewController *page = open();
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->hotDatas().size(), 10, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    const auto record = page->model()->hotDatas().at(1);
    QVERIFY(!record->favored());
    // Checked without waiting: the flip is made on the row at once, and only on row 1.
    page->__changeCollectionDataSourceWithIndexPath(qh::IndexPath(2, 1), record);
    QVERIFY(page->model()->hotDatas().at(1)->favored());
    QVERIFY(!page->model()->hotDatas().at(0)->favored());
}

void TestDiscovery::followLoggedOutOnlyAsksForLogin()
{
    QSNFoundViewController *page = open();
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->hotDatas().size(), 10, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    page->tableView()->scrollToRow(qh::IndexPath(2, 0), qh::TableView::ScrollPosition::Top, false);
    auto *cell = qobject_cast<QSNTableViewCell *>(page->tableView()->cellForRow(qh::IndexPath(2, 0)));
    QVERIFY(cell);
    // Logged out, the follow handler only asks for login once: no follow request and no
    // List_follow event.
    cell->follwButtonBlock()(qh::IndexPath(2, 0), page->model()->hotDatas().first());
    QCOMPARE(m_login->presented, 1);
    QVERIFY(qh::test::repliesHandled());
    QVERIFY(!server().lastRequest(QStringLiteral("Zone&a=follow")).has_value());
    for (const auto &e : qh::Analytics::shared()->events())
        QVERIFY(e.id != QStringLiteral("List_follow"));
}

void TestDiscovery::readMarkBeforeTheArticle()
{
    QSNFoundViewController *page = open();
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->hotDatas().size(), 10, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    const auto record = page->model()->hotDatas().at(0);
    QVERIFY(QSNUserDocid::userDocidManager()->loadUserDocid(record->docid()).isEmpty());
    // Unread titles are drawn in (51, 51, 51), read ones in (132, 132, 132).
    QCOMPARE(QSNTableViewCell::titleColor(record->docid()), QColor(51, 51, 51));
    page->tableView()->tapRow(qh::IndexPath(2, 0));
    // By the time the tap returns the read mark is stored and the title colour changed, and the
    // opener got a request naming the docid.
    QCOMPARE(QSNUserDocid::userDocidManager()->loadUserDocid(record->docid()), record->docid());
    QCOMPARE(QSNTableViewCell::titleColor(record->docid()), QColor(132, 132, 132));
    QVERIFY(QSNArticleOpener::requests().last().contains(record->docid()));
    // A tap on a header row opens nothing.
    const int before = int(QSNArticleOpener::requests().size());
    // Section 0 is the author header row.
    page->tableView()->tapRow(qh::IndexPath(0, 0));
    QCOMPARE(QSNArticleOpener::requests().size(), before);
}

void TestDiscovery::scannerAnswersAfterTwoSeconds()
{
    // With the manual clock time moves only by advance, so the 2000 ms delay can be stepped
    // exactly: 1999 ms leaves the scan button off, one more turns it on.
    qh::Clock::instance()->setManual(true);
    QSNFoundViewController *page = open();
    QVERIFY(page->scanButton());
    QVERIFY(!page->scanButton()->isEnabled());
    QVERIFY(page->liveButton()->isEnabled());
    qh::Clock::instance()->advance(1999);
    QVERIFY(!page->scanButton()->isEnabled());
    qh::Clock::instance()->advance(1);
    QVERIFY(page->scanButton()->isEnabled());
    // Back to real time so the page's first load can finish and settle before cleanup.
    qh::Clock::instance()->setManual(false);
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->hotDatas().size(), 10, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
}

void TestDiscovery::headersAndRowsOpenTheirPages()
{
    QSNFoundViewController *page = open();
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->hotDatas().size(), 10, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    qh::NavigationStack *stack = page->navigationStack();
    auto topName = [stack] { return stack->topPage()->objectName(); };

    page->liveButton()->click();
    QTRY_COMPARE(topName(), QStringLiteral("QSLiveListViewController"));
    stack->popPage(false);

    page->__pushCelebrityViewController();
    QTRY_COMPARE(topName(), QStringLiteral("QSNCircleViewController"));
    stack->popPage(false);

    page->__showThemeFuntion();
    QTRY_COMPARE(stack->topPage()->className(), QStringLiteral("QSNThemeListViewController"));
    stack->popPage(false);
    QTRY_COMPARE(stack->topPage(), static_cast<qh::Page *>(page));

    // The author row and the topic row.
    auto *authors = qobject_cast<QSNFoundCelebrityCell *>(page->tableView()->cellForRow(qh::IndexPath(0, 0)));
    QVERIFY(authors);
    QCOMPARE(authors->datas().size(), 4);
    QSNSpaceOpener::clearRequests();
    // Item 1 of the author row belongs to uid 20002, whose space is opened.
    authors->collectionView()->tapItem(qh::IndexPath(0, 1));
    QCOMPARE(QSNSpaceOpener::requests(), QStringList{QStringLiteral("open space 20002")});
    auto *topics = qobject_cast<QSNHotdocsCell *>(page->tableView()->cellForRow(qh::IndexPath(1, 0)));
    QVERIFY(topics);
    QCOMPARE(topics->datas().size(), 6);
}

void TestDiscovery::retapRefreshesFromPageOne()
{
    QSNFoundViewController *page = open();
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->hotDatas().size(), 10, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    page->tableView()->scrollToRow(qh::IndexPath(2, 9), qh::TableView::ScrollPosition::Bottom, false);
    page->tableView()->pullAndRelease(Qt::BottomEdge);
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->hotDatas().size(), 20, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    page->__updateData();
    // The third request: page 1, page 2, then the refresh, which asks page 1 again.
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(kRoute).size(), 3, 5000);
    QCOMPARE(server().lastRequest(kRoute)->form.value("page"), QStringLiteral("1"));
    QVERIFY(qh::test::listSettled(page->tableView()));
    // The refresh replaces the 20 rows with page 1's 10 and keeps 3 headlines.
    QCOMPARE(page->model()->hotDatas().size(), 10);
    QCOMPARE(page->model()->toutuDatas().size(), 3);
}

// Only the answer to the latest request counts: a refresh answered after a
// later load-more request was sent is dropped (not shown).
void TestDiscovery::olderReplyArrivingLastIsIgnored()
{
    QSNFoundViewController *page = open();
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->hotDatas().size(), 10, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    const QStringList first = docids(page->model()->hotDatas());
    // Counting starts after the first load, so only the two held replies below are counted.
    const auto answered = countAnswers();

    // Both requests are held; only the newer, page 2, is let through, leaving the page-1 reply to
    // arrive last.
    server().setFault(kRoute, Fault::hold());
    page->__requestNetworking(1);
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(kRoute).size(), 2, 10000);
    page->__requestNetworking(2);
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(kRoute).size(), 3, 10000);
    QVERIFY(server().releaseNewestHeld(kRoute));
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->hotDatas().size(), 20, 10000);
    const QStringList both = docids(page->model()->hotDatas());
    // Page 2's rows follow the first 10 unchanged.
    QCOMPARE(both.mid(0, 10), first);

    // The late page-1 reply has come in and been read through.
    QCOMPARE(*answered, 1);
    // With faults cleared the held page-1 reply comes in as the second answer.
    server().clearFaults();
    QTRY_COMPARE_WITH_TIMEOUT(*answered, 2, 10000);
    QVERIFY(qh::test::repliesHandled());
    // The late page-1 reply changed nothing shown: the same 20 rows.
    QCOMPARE(docids(page->model()->hotDatas()), both);
    QCOMPARE(page->tableView()->numberOfRows(2), 20);

    // The first page stays stored: page 2 is no start's first page.
    const std::optional<QByteArray> stored = qh::test::storedData(QSNFeachOldData::kFollowDatasKey);
    QVERIFY(stored);
    const QVariantList hot = QJsonDocument::fromJson(*stored).toVariant().toMap().value("data").toMap().value("hotdocs").toList();
    QCOMPARE(hot.size(), 10);
    QCOMPARE(hot.first().toMap().value("docid").toString(), first.first());
}

// The page is closed while its reply is still being read and made into
// records: nothing of it is shown or stored, and nothing breaks.
void TestDiscovery::pageClosedWhileItsReplyIsReadTakesNothing()
{
    // The reply reader is kept busy until the page is gone.
    auto hold = std::make_shared<QSemaphore>();
    // Releases the semaphore if the test returns early, so the background task never stays
    // blocked.
    auto release = qScopeGuard([hold] { hold->release(); });
    // A background parse that blocks on the semaphore occupies the reply reader while the page's
    // reply comes in.
    TRKModel::parseJSONInBackground("{}", nullptr, [hold](const QVariant &) -> std::any {
        hold->acquire();
        return {};
    }, {});
    // The marker docid closed-1 must not reach the stored reply.
    server().setReply(kRoute, R"({"errcode":0,"data":{"hotdocs":[{"docid":"closed-1","flag":"doc","imgstyle":0}]}})");
    const auto answered = countAnswers();
    QPointer<QSNFoundViewController> page = open();
    // Waits until the network delivered the reply, then deletes the window, and the page with it.
    QTRY_COMPARE_WITH_TIMEOUT(*answered, 1, 5000);
    delete m_window;
    m_window = nullptr;
    // The QPointer is null, so the page is gone before its reply is read.
    QVERIFY(!page);
    // The guard is dismissed and the semaphore released by hand, so reading goes on after the page
    // is gone.
    release.dismiss();
    hold->release();
    QVERIFY(qh::test::repliesHandled());
    // Nothing from the dropped reply reached the HUD.
    QCOMPARE(qh::ProgressHud::lastKind(), qh::ProgressHud::Kind::None);

    const std::optional<QByteArray> stored = qh::test::storedData(QSNFeachOldData::kFollowDatasKey);
    QVERIFY(stored);
    QVERIFY(!stored->contains("closed-1"));
}

void TestDiscovery::wheelOverTheSidewaysRows()
{
    QSNFoundViewController *page = open();
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->hotDatas().size(), 10, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    qh::TableView *table = page->tableView();
    auto *authors = qobject_cast<QSNFoundCelebrityCell *>(table->cellForRow(qh::IndexPath(0, 0)));
    auto *topics = qobject_cast<QSNHotdocsCell *>(table->cellForRow(qh::IndexPath(1, 0)));
    QVERIFY(authors && topics);
    qh::GridView *authorRow = authors->collectionView();
    qh::GridView *topicRow = topics->collectionView();
    // At least one row is wider than its view, so sideways scrolling is possible.
    QVERIFY(authorRow->contentSize().width() > authorRow->width() || topicRow->contentSize().width() > topicRow->width());

    // The pointer rests on the author row; the wheel turns down: the page
    // scrolls on while both rows pass under the pointer, neither of them
    // turning sideways.
    const QPoint pointer = authorRow->mapTo(m_window, authorRow->rect().center());
    const qreal top = table->contentOffset().y();
    qh::test::wheelTurnAt(m_window, pointer, -8);
    QTRY_VERIFY_WITH_TIMEOUT(!table->isDragging() && !table->isDecelerating(), 5000);
    // Eight steps down must move the page at least 8 × 60 − 1 = 479 px, while neither row moved
    // sideways.
    QVERIFY(table->contentOffset().y() >= top + 8 * 60 - 1);
    QCOMPARE(authorRow->contentOffset().x(), 0.0);
    QCOMPARE(topicRow->contentOffset().x(), 0.0);

    // Back up; Shift + wheel over a row turns the row, not the page.
    table->setContentOffset(QPointF(0, top));
    // Shift+wheel is tried on whichever row is wider than its view.
    qh::GridView *wide = topicRow->contentSize().width() > topicRow->width() ? topicRow : authorRow;
    const qreal rest = table->contentOffset().y();
    qh::test::wheelTurnAt(m_window, wide->mapTo(m_window, wide->rect().center()), -2, Qt::ShiftModifier);
    QVERIFY(wide->contentOffset().x() > 0);
    // The page stays where it was; only the row moved.
    QCOMPARE(table->contentOffset().y(), rest);
    qh::test::saveScreen(m_window, QStringLiteral("discovery_row_shift_wheel"));
}

void TestDiscovery::pictures()
{
    QSNFoundViewController *page = open();
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->hotDatas().size(), 10, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    // The picture shows the headline, the authors and the rows with their
    // pictures.
    QVERIFY(qh::test::picturesShown(m_window));
    qh::test::saveScreen(m_window, QStringLiteral("discovery_top"));

    QSNADSlideView *slides = page->adView();
    // One slide width to the right is slide 1, whose title must show in the page indicator's
    // label.
    slides->mainScrollview()->setContentOffset(QPointF(slides->width(), 0));
    QTRY_COMPARE(slides->currentPage(), 1);
    QCOMPARE(slides->pageView()->selectedPage(), 1);
    QCOMPARE(slides->pageView()->pageTextLabel()->text(), page->model()->toutuDatas().at(1)->title());
    QVERIFY(qh::test::picturesShown(m_window));
    qh::test::saveScreen(m_window, QStringLiteral("discovery_slides_page2"));

    page->tableView()->scrollToRow(qh::IndexPath(2, 4), qh::TableView::ScrollPosition::Top, false);
    QVERIFY(qh::test::picturesShown(m_window));
    qh::test::saveScreen(m_window, QStringLiteral("discovery_mid_scroll"));
}

namespace {
// The command line for one of the program's test objects: the options,
// and of the functions named (each maybe with ":tag") those it has. Empty
// when functions are named and it has none of them.
QStringList argumentsFor(const QStringList &arguments, const QStringList &own, const QStringList &all)
{
    // The program name is always kept as the first argument.
    QStringList kept{arguments.first()};
    bool named = false;
    bool ownNamed = false;
    for (const QString &argument : arguments.mid(1)) {
        const QString function = argument.section(QLatin1Char(':'), 0, 0);
        // Anything not one of the program's functions, such as an option, goes to both objects.
        if (!all.contains(function)) {
            kept << argument;
            continue;
        }
        named = true;
        if (own.contains(function)) {
            ownNamed = true;
            kept << argument;
        }
    }
    // Example: with arguments prog, -v2, pictures, the slide object gets an empty list and is not
    // run, while this object gets all three; with no function named, both run with every option.
    return named && !ownNamed ? QStringList() : kept;
}
} // namespace

// Two test objects in one program: each function named on the command line
// goes to the object that has it, and -functions lists both.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestDiscovery discovery;
    const QStringList arguments = app.arguments();
    // Lists the test functions of this object and of the slide tests, so each function name can be
    // routed to the object that has it.
    const QStringList ownFunctions = testFunctionsOf(discovery.metaObject());
    const QStringList slideFunctions = discoverySlideTestFunctions();
    // Prints both lists and ends without running any test.
    if (arguments.contains(QStringLiteral("-functions"))) {
        for (const QString &name : ownFunctions + slideFunctions)
            std::printf("%s()\n", qPrintable(name));
        return 0;
    }
    const QStringList all = ownFunctions + slideFunctions;
    // Sum of both objects' failure counts, used as the program's exit code.
    int failures = 0;
    if (const QStringList own = argumentsFor(arguments, ownFunctions, all); !own.isEmpty())
        failures += QTest::qExec(&discovery, own);
    if (const QStringList slides = argumentsFor(arguments, slideFunctions, all); !slides.isEmpty())
        failures += runDiscoverySlideTests(slides);
    return failures;
}

#include "tst_discovery.moc"
