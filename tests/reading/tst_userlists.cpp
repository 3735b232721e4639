// The reader's own lists against the development server: titles, events and
// requests per kind, the cached page before the fresh one (read as a reply
// is), paging and its end, deleting a favourite (success, refusal,
// transport failure) and the caches' end at logout.

#include "reading/userlists/qshistoryandcollectionviewcontroller.h"
#include "reading/userlists/qsnhistoryandcollectioncell.h"
#include "reading/userlists/qsnhistoryandcollectionmodel.h"
#include "reading/userlists/userlistpages.h"

#include "core/appuserinformation.h"
#include "core/qsnchange.h"
#include "core/trkcache.h"
#include "core/trkmodel.h"
#include "platform/base/appconfig.h"
#include "platform/kits/analytics.h"
#include "platform/views/appwindow.h"
#include "platform/views/navigationstack.h"
#include "platform/views/pageregistry.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/progresshud.h"
#include "shell/qsnarticleopener.h"
#include "support/cachewaits.h"
#include "support/devserverfixture.h"
#include "support/listwaits.h"
#include "support/login.h"
#include "support/pagewindow.h"
#include "support/replywaits.h"
#include "support/testsupport.h"
#include "ui/trkpulltoloadmore.h"
#include "ui/trkpulltorefresh.h"
#include "ui/trkrefreshnotdatasview.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

using qh::AlertView;
using qh::ProgressHud;
using qh::dev::Fault;

namespace {
// Route names that the dev server keys requests, replies and faults by. The page lists from the
// first three, and deleting a favourite posts to kCancel.
const QString kFavourites = QStringLiteral("Favor&a=lists");
const QString kHistory = QStringLiteral("Doc&a=viewlog");
const QString kActivities = QStringLiteral("Activity&a=mylist");
const QString kCancel = QStringLiteral("Favor&a=cancel");

// Builds a successful list reply of `count` rows with ids from 7000 upward and titles '<prefix> 1'
// to '<prefix> count'. rowsReply(0) gives an empty data array, which the page shows as its empty
// view.
QByteArray rowsReply(int count, const QString &titlePrefix = QStringLiteral("活动"))
{
    QJsonArray rows;
    for (int i = 0; i < count; ++i)
        rows.append(QJsonObject{{QStringLiteral("docid"), QString::number(7000 + i)},
                                {QStringLiteral("title"), QStringLiteral("%1 %2").arg(titlePrefix).arg(i + 1)},
                                {QStringLiteral("flag"), QStringLiteral("act")},
                                {QStringLiteral("nickname"), QStringLiteral("清和晚报")},
                                {QStringLiteral("ctime"), QStringLiteral("1700000000")}});
    return QJsonDocument(QJsonObject{{QStringLiteral("errcode"), 0},
                                     {QStringLiteral("errmsg"), QStringLiteral("成功")},
                                     {QStringLiteral("data"), rows}})
        .toJson(QJsonDocument::Compact);
}

// The list stored under `key`, after every earlier write.
QVariantMap storedList(const QString &key)
{
    // A missing cache entry is read as empty bytes before parsing.
    return TRKCache::JSONObjectWithDataWithData(qh::test::cachedData(key).value_or(QByteArray())).toMap();
}

// Titles of the model's rows in model order, so whole lists can be compared at once.
QStringList titles(const QSHistoryAndCollectionViewController *page)
{
    QStringList out;
    for (const QSNDefaultResultPtr &r : page->model()->datas())
        out << r->title();
    return out;
}
} // namespace

class TestUserLists : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void eachKind_data();
    void eachKind();
    void cachedPageFirstThenFresh();
    void pagingEndsAtTenOrFewer_data();
    void pagingEndsAtTenOrFewer();
    void storedReplyKeepsLongIds();
    void deleteFavourite_data();
    void deleteFavourite();
    void deletingTheLastFavouriteShowsTheEmptyView();
    void aReloadMadeBeforeADeleteDoesNotBringItBack();
    void loggedOutStillAsks();
    void logoutClearsTheCachedLists();

private:
    qh::dev::DevServer &server() { return m_server->server(); }
    QSHistoryAndCollectionViewController *open(int kind);
    // Sends one content request with the session's token and waits for it.
    void send(const QString &route, const QVariantMap &parameters);

    // Made in initTestCase and dropped in cleanupTestCase, so one server serves every test
    // function; init only resets its state.
    std::unique_ptr<qh::test::DevServerFixture> m_server;
    // Pages registered in initTestCase read the user defaults: a profile
    // for the whole program, so nothing is read from HOME's folders.
    qh::test::TempProfile m_programProfile;
    // Made fresh in init and dropped at the end of cleanup, so each test function runs under its
    // own profile.
    std::unique_ptr<qh::test::TempProfile> m_profile;
    // Shared state of the login presenter installed in init; cleanup unsets the presenter again.
    std::shared_ptr<qh::test::RecordingLoginPresenter::State> m_login;
    // Made in init and closed in cleanup; m_stack is the navigation stack shown in it.
    qh::AppWindow *m_window = nullptr;
    qh::NavigationStack *m_stack = nullptr;
};

void TestUserLists::initTestCase()
{
    // A server that is not ready fails initTestCase, and then no test function runs.
    m_server = std::make_unique<qh::test::DevServerFixture>();
    QVERIFY(m_server->isReady());
    // Registration must come before any open(), which creates the page by class name.
    registerReadingUserListPages();
    QVERIFY(qh::PageRegistry::instance().has(QStringLiteral("QSHistoryAndCollectionViewController")));
}

void TestUserLists::init()
{
    // The new profile comes first, so the logout, the server reset and the sample login of this
    // test all happen under it. An empty login result fails init, and the test function is
    // skipped.
    m_profile = std::make_unique<qh::test::TempProfile>();
    AppUserInformation::logout();
    server().reset();
    ProgressHud::clearHistory();
    qh::Analytics::shared()->reset();
    m_login = qh::test::RecordingLoginPresenter::install();
    QVERIFY(!qh::test::loginSampleUser().isEmpty());
    m_window = new qh::AppWindow;
    m_stack = qh::test::showStack(m_window);
}

void TestUserLists::cleanup()
{
    // HUDs and any alert still visible are dismissed before the window closes. Logout and the
    // unset presenter leave no session for the next init.
    ProgressHud::dismissAll();
    for (AlertView *alert : AlertView::visibleAlerts())
        alert->dismiss();
    QVERIFY(qh::test::closeWindow(m_window));
    AppUserInformation::logout();
    AppUserInformation::setLoginPresenter(nullptr);
    m_profile.reset();
}

void TestUserLists::cleanupTestCase()
{
    m_server.reset();
}

// Returns null when the registry's page is not this class; eachKind checks for that.
QSHistoryAndCollectionViewController *TestUserLists::open(int kind)
{
    // The user centre makes it by class name and hands over the kind.
    qh::Page *made = qh::PageRegistry::instance().create(QStringLiteral("QSHistoryAndCollectionViewController"));
    auto *page = qobject_cast<QSHistoryAndCollectionViewController *>(made);
    if (!page)
        return nullptr;
    // invokeMethod returns false and leaves the kind unset if the page has no invokable
    // initWithUID(int). The page is pushed without animation so checks can follow at once.
    QMetaObject::invokeMethod(page, "initWithUID", Q_ARG(int, kind));
    m_stack->pushPage(page, false);
    return page;
}

void TestUserLists::send(const QString &route, const QVariantMap &parameters)
{
    // The flag is held by a shared pointer in both callbacks, so either the success or the failure
    // reply ends the wait. It also stays valid if a callback runs after send returns. No reply
    // within 5 s fails the test.
    auto done = std::make_shared<bool>(false);
    TRKModel model;
    QVariantMap withToken = parameters;
    withToken.insert(QStringLiteral("token"), AppUserInformation::shareUserInformation()->GetToken());
    model.GET(qh::AppConfig::instance().contentUrl(route), withToken, [done](const QVariant &) { *done = true; },
              [done](const QString &) { *done = true; });
    QTRY_VERIFY_WITH_TIMEOUT(*done, 5000);
}

void TestUserLists::eachKind_data()
{
    // Kind 0 is favourites, 1 is history and 2 is activities. Any other kind, here 7, behaves as
    // activities and saves no screenshot.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("route");
    QTest::addColumn<long>("emptyType");
    QTest::addColumn<QString>("screen");

    QTest::newRow("favourites") << 0 << "我的收藏" << "User_collection_visit" << kFavourites
                                << long(TRKRefreshNotDatasView::NoFavourites) << "userlist_favourites";
    QTest::newRow("history") << 1 << "浏览记录" << "User_history_visit" << kHistory
                             << long(TRKRefreshNotDatasView::NoHistory) << "userlist_history";
    QTest::newRow("activities") << 2 << "我的活动" << "User_activity_visit" << kActivities
                                << long(TRKRefreshNotDatasView::NoActivities) << "userlist_activities";
    QTest::newRow("other kinds are activities") << 7 << "我的活动" << "User_activity_visit" << kActivities
                                                << long(TRKRefreshNotDatasView::NoActivities) << QString();
}

void TestUserLists::eachKind()
{
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(QString, event);
    QFETCH(QString, route);
    QFETCH(long, emptyType);
    QFETCH(QString, screen);

    // Something to list: two favourites and three articles read.
    send(QStringLiteral("Favor&a=post"), {{QStringLiteral("docid"), QStringLiteral("1001")}});
    send(QStringLiteral("Favor&a=post"), {{QStringLiteral("docid"), QStringLiteral("1006")}});
    for (const QString &id : {QStringLiteral("1003"), QStringLiteral("1004"), QStringLiteral("1008")})
        send(QStringLiteral("Doc&a=info"), {{QStringLiteral("id"), id}});

    QSHistoryAndCollectionViewController *page = open(kind);
    QVERIFY(page);
    QCOMPARE(page->title(), title);
    // The kind's visit event is the last one recorded once the page is open.
    QCOMPARE(qh::Analytics::shared()->events().last().id, event);
    QVERIFY(page->leftBarItem());
    QTRY_VERIFY_WITH_TIMEOUT(!page->model()->datas().isEmpty(), 5000);
    const auto sent = server().lastRequest(route);
    QVERIFY(sent);
    QCOMPARE(sent->form.value(QStringLiteral("token")), AppUserInformation::shareUserInformation()->GetToken());
    QVERIFY(!sent->form.value(QStringLiteral("deviceid")).isEmpty());
    // The first request asks for page 1 with cid 1 and carries the session token and a device id.
    QCOMPARE(sent->form.value(QStringLiteral("page")), QStringLiteral("1"));
    QCOMPARE(sent->form.value(QStringLiteral("cid")), QStringLiteral("1"));
    // The cache key depends on the kind alone.
    QCOMPARE(page->cacheKey(), QSHistoryAndCollectionViewController::cacheKeyForKind(kind));
    QVERIFY(qh::test::listSettled(page->tableView()));
    QCOMPARE(page->tableView()->rectForRow({0, 0}).height(), 80.0);
    auto *cell = qobject_cast<QSNHistoryAndCollectionCell *>(page->tableView()->cellForRow({0, 0}));
    QVERIFY(cell);
    QCOMPARE(cell->titleLabel()->text().isEmpty(), false);
    QCOMPARE(cell->niceNameLabel()->text(), page->model()->datas().first()->nickname());
    // Only favourites can be deleted; the cell and the page must agree on this for each kind.
    QCOMPARE(cell->isDeletable(), kind == 0);
    QCOMPARE(page->canEditRow({0, 0}), kind == 0);
    QVERIFY(page->listNotDatasView()->isHidden());
    if (!screen.isEmpty())
        qh::test::saveScreen(m_window, screen);

    // A row tap opens the article (recorded until the article page is there).
    QSNArticleOpener::clearRequests();
    page->tableView()->tapRow({0, 0});
    // The opener records 'open article ' followed by the first row's docid, and the list page
    // stays on top.
    QCOMPARE(QSNArticleOpener::requests(),
             QStringList({QStringLiteral("open article ") + page->model()->datas().first()->docid()}));
    QCOMPARE(m_stack->topPage(), page);

    // An empty first page shows the kind's empty view.
    server().setReply(route, rowsReply(0));
    // The next page 1 is now empty. __updateData reloads from page 1, so the rows go and the
    // kind's empty view shows.
    page->__updateData();
    QTRY_VERIFY_WITH_TIMEOUT(page->listNotDatasView()->isVisible(), 5000);
    QCOMPARE(page->listNotDatasView()->type(), emptyType);
    QCOMPARE(page->model()->datas().size(), 0);
    if (!screen.isEmpty())
        qh::test::saveScreen(m_window, screen + QStringLiteral("_empty"));
}

void TestUserLists::cachedPageFirstThenFresh()
{
    // The three reads become history on the server. The disk cache is seeded under the history key
    // with two rows titled 缓存, so cached rows and fresh rows can be told apart.
    for (const QString &id : {QStringLiteral("1003"), QStringLiteral("1004"), QStringLiteral("1008")})
        send(QStringLiteral("Doc&a=info"), {{QStringLiteral("id"), id}});
    const QVariant cached = TRKModel::parseJSON(rowsReply(2, QStringLiteral("缓存")));
    TRKCache::sharedCache()->setDataToDiskWithData(TRKCache::dataWithJSONObjectWithObject(cached),
                                                   QStringLiteral("QSNHistoryFollowDatasKey"));
    // Holding the history route keeps the fresh reply back, so the cached rows are what the page
    // shows first.
    server().setFault(kHistory, Fault::hold());

    QSHistoryAndCollectionViewController *page = open(1);
    QTRY_COMPARE_WITH_TIMEOUT(titles(page), QStringList({QStringLiteral("缓存 1"), QStringLiteral("缓存 2")}), 10000);
    qh::test::saveScreen(m_window, QStringLiteral("userlist_history_cached"));

    // Page 1 replaces the cached rows, newest read first, and becomes the cache.
    QTRY_VERIFY_WITH_TIMEOUT(!server().requests(kHistory).isEmpty(), 10000);
    // The request has reached the server but is still held, so the rows are still the cached ones.
    QCOMPARE(titles(page), QStringList({QStringLiteral("缓存 1"), QStringLiteral("缓存 2")}));
    // Once the faults are cleared, the test waits up to 10 s for the three fresh rows.
    server().clearFaults();
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas().size(), 3, 10000);
    QCOMPARE(page->model()->datas().first()->docid(), QStringLiteral("1008"));
    QCOMPARE(storedList(QStringLiteral("QSNHistoryFollowDatasKey")).value(QStringLiteral("data")).toList().size(), 3);
}

void TestUserLists::pagingEndsAtTenOrFewer_data()
{
    // A first page of 10 or fewer rows marks the list complete, while 11 rows leave room for page
    // 2.
    QTest::addColumn<int>("firstPage");
    QTest::addColumn<bool>("allLoaded");
    QTest::addColumn<QByteArray>("secondPage");
    QTest::addColumn<int>("secondRows");

    QTest::newRow("9") << 9 << true << QByteArray() << 0;
    QTest::newRow("10 also ends") << 10 << true << QByteArray() << 0;
    // Page 2 adds 3 rows: 11 + 3 = 14 in the model, the last titled '第二页 3'.
    QTest::newRow("11 goes on") << 11 << false << rowsReply(3, QStringLiteral("第二页")) << 3;
    // A page whose "data" is null is there and empty: the end.
    QTest::newRow("11, then a null page ends")
        << 11 << false << QByteArray(R"({"errcode":0,"errmsg":"成功","data":null})") << 0;
}

void TestUserLists::pagingEndsAtTenOrFewer()
{
    QFETCH(int, firstPage);
    QFETCH(bool, allLoaded);
    QFETCH(QByteArray, secondPage);
    QFETCH(int, secondRows);

    server().setReply(kActivities, rowsReply(firstPage));
    QSHistoryAndCollectionViewController *page = open(2);
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas().size(), firstPage, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    // The load-more footer attached to the table reports whether every page has been loaded.
    TRKPullToLoadMore *footer = UIScrollViewTRKPullToRefresh::loadMoreView(page->tableView());
    QCOMPARE(footer->isDatasAllLoadFinish(), allLoaded);
    if (allLoaded)
        return;

    server().setReply(kActivities, secondPage);
    // Scrolling to the bottom triggers the load-more request, which must ask for page 2.
    page->tableView()->setContentOffset(page->tableView()->maximumOffset());
    QTRY_COMPARE_WITH_TIMEOUT(server().lastRequest(kActivities)->form.value(QStringLiteral("page")), QStringLiteral("2"),
                              5000);
    // Both second pages end the list: the one of 3 rows and the null one.
    QTRY_VERIFY_WITH_TIMEOUT(footer->isDatasAllLoadFinish(), 5000);
    QCOMPARE(page->model()->datas().size(), firstPage + secondRows);
    if (secondRows > 0)
        QCOMPARE(page->model()->datas().last()->title(), QStringLiteral("第二页 3"));
    // After a null second page the 11 rows stay and no empty view shows.
    QVERIFY(page->listNotDatasView()->isHidden());
}

// The stored list is read back as every reply is read: an id too long for
// a 64-bit number keeps all its digits.
void TestUserLists::storedReplyKeepsLongIds()
{
    // 24 digits are more than a 64-bit integer or a double can hold exactly, so the id would
    // change if it were read as a number.
    const QString longId = QStringLiteral("123456789012345678901234");
    // The docid is written as a bare JSON number, not as a string.
    server().setReply(kActivities, R"({"errcode":0,"errmsg":"成功","data":[{"docid":)" + longId.toLatin1()
                                       + R"(,"title":"长编号的活动","flag":"act","nickname":"清和晚报","ctime":"1700000000"}]})");
    QSHistoryAndCollectionViewController *page = open(2);
    QTRY_COMPARE_WITH_TIMEOUT(titles(page), QStringList{QStringLiteral("长编号的活动")}, 5000);
    QCOMPARE(page->model()->datas().first()->docid(), longId);
    QVERIFY(qh::test::repliesHandled());
    // Popping the page lets the second open start from the stored list alone.
    m_stack->popPage(false);

    // Opened again while the service holds its answer: the stored row shows.
    server().setFault(kActivities, Fault::hold());
    page = open(2);
    QTRY_COMPARE_WITH_TIMEOUT(titles(page), QStringList{QStringLiteral("长编号的活动")}, 10000);
    QCOMPARE(page->model()->datas().first()->docid(), longId);
    QSNArticleOpener::clearRequests();
    page->tableView()->tapRow({0, 0});
    // The tap still hands the opener all 24 digits.
    QCOMPARE(QSNArticleOpener::requests(), QStringList{QStringLiteral("open article ") + longId});
    server().clearFaults();
}

void TestUserLists::deleteFavourite_data()
{
    QTest::addColumn<QString>("fault"); // "", "refused", "transport"
    QTest::addColumn<bool>("kept");

    // Only the success case removes the row for good; a refusal with an error code or an HTTP 500
    // brings it back.
    QTest::newRow("removed") << QString() << false;
    QTest::newRow("refused: the row comes back") << QStringLiteral("refused") << true;
    QTest::newRow("transport failure: the row comes back") << QStringLiteral("transport") << true;
}

void TestUserLists::deleteFavourite()
{
    QFETCH(QString, fault);
    QFETCH(bool, kept);

    send(QStringLiteral("Favor&a=post"), {{QStringLiteral("docid"), QStringLiteral("1001")}});
    send(QStringLiteral("Favor&a=post"), {{QStringLiteral("docid"), QStringLiteral("1006")}});
    QSHistoryAndCollectionViewController *page = open(0);
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas().size(), 2, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    // The first row's pointer is kept so the test can later check that the same object returns.
    const QSNDefaultResultPtr first = page->model()->datas().first();
    const QString docid = first->docid();

    // The swipe uncovers "删除"; its tap asks first, and "取消" keeps the row.
    auto *cell = qobject_cast<QSNHistoryAndCollectionCell *>(page->tableView()->cellForRow({0, 0}));
    QVERIFY(cell);
    // setEditing(true) uncovers the delete button as a swipe would.
    cell->setEditing(true);
    QVERIFY(cell->deleteButton()->isVisible());
    QCOMPARE(cell->deleteButton()->text(), QStringLiteral("删除"));
    if (fault.isEmpty())
        qh::test::saveScreen(m_window, QStringLiteral("userlist_favourites_swipe"));
    cell->deleteButton()->click();
    AlertView *alert = AlertView::lastShown();
    QVERIFY(alert);
    QCOMPARE(alert->title(), QStringLiteral("删除"));
    QCOMPARE(alert->message(), QStringLiteral("确定永久删除该收藏吗？"));
    QCOMPARE(alert->buttonTitles(), QStringList({QStringLiteral("取消"), QStringLiteral("确定")}));
    // Button 0 is 取消: nothing leaves the model and no cancel request is sent.
    alert->pressButton(0);
    QCOMPARE(page->model()->datas().size(), 2);
    QCOMPARE(server().requests(kCancel).size(), 0);

    // The fault is set only now, after the first alert, so it applies to the confirmed delete.
    if (fault == QStringLiteral("refused"))
        server().setFault(kCancel, Fault::errorCode(1, QStringLiteral("删除收藏失败")));
    else if (fault == QStringLiteral("transport"))
        server().setFault(kCancel, Fault::http500());

    cell->deleteButton()->click();
    // Button 1 is 确定.
    AlertView::lastShown()->pressButton(1);
    // The row leaves at once, before the service answers.
    QCOMPARE(page->model()->datas().size(), 1);
    QVERIFY(!page->model()->datas().contains(first));
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(kCancel).size(), 1, 5000);
    const auto sent = server().lastRequest(kCancel);
    QCOMPARE(sent->form.value(QStringLiteral("docid")), docid);
    // The cancel request carries the row's docid and the session token.
    QCOMPARE(sent->form.value(QStringLiteral("token")), AppUserInformation::shareUserInformation()->token());

    // A refused or failed delete restores the same row object at the top, in both the model and
    // the table, with an error HUD. When the service refused, the HUD shows its errmsg.
    if (kept) {
        QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas().size(), 2, 5000);
        QCOMPARE(page->model()->datas().first(), first);
        QCOMPARE(ProgressHud::lastKind(), ProgressHud::Kind::Error);
        if (fault == QStringLiteral("refused"))
            QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("删除收藏失败"));
        else
            QVERIFY(!ProgressHud::lastMessage().isEmpty());
        QCOMPARE(page->tableView()->numberOfRows(0), 2);
    } else {
        QVERIFY(qh::test::repliesHandled());
        QCOMPARE(page->model()->datas().size(), 1);
        QCOMPARE(page->tableView()->numberOfRows(0), 1);
        // The service agrees: the next page 1 lists one favourite.
        page->__updateData();
        // The favourites route has now been asked twice: once at open and once for this reload.
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(kFavourites).size(), 2, 5000);
        QVERIFY(qh::test::repliesHandled());
        QCOMPARE(page->model()->datas().size(), 1);
    }
}

void TestUserLists::deletingTheLastFavouriteShowsTheEmptyView()
{
    send(QStringLiteral("Favor&a=post"), {{QStringLiteral("docid"), QStringLiteral("1002")}});
    QSHistoryAndCollectionViewController *page = open(0);
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas().size(), 1, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    // askToDelete raises the same confirm alert as the button; pressing 确定 by title deletes the
    // only row.
    page->askToDelete(page->model()->datas().first());
    AlertView::lastShown()->pressButton(QStringLiteral("确定"));
    // A second favourites request follows the delete, and the page ends on the empty view with the
    // favourites text.
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(kFavourites).size(), 2, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(page->listNotDatasView()->isVisible(), 5000);
    QCOMPARE(page->listNotDatasView()->titleLabel()->text(), QStringLiteral("喜欢，就收藏起来吧！"));
}

// The list's reload is out while the user deletes a favourite: its answer,
// made before the delete, lands without it.
void TestUserLists::aReloadMadeBeforeADeleteDoesNotBringItBack()
{
    send(QStringLiteral("Favor&a=post"), {{QStringLiteral("docid"), QStringLiteral("1001")}});
    send(QStringLiteral("Favor&a=post"), {{QStringLiteral("docid"), QStringLiteral("1006")}});
    QSHistoryAndCollectionViewController *page = open(0);
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas().size(), 2, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    const QString deleted = page->model()->datas().first()->docid();

    server().setFault(kFavourites, Fault::hold());
    // Counting requests before the reload lets the wait see exactly this one arrive.
    const qsizetype asked = server().requests(kFavourites).size();
    page->__updateData();
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(kFavourites).size(), asked + 1, 5000);
    // The delete is confirmed while the reload is still held at the server.
    page->askToDelete(page->model()->datas().first());
    AlertView::lastShown()->pressButton(QStringLiteral("确定"));
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(kCancel).size(), 1, 5000);
    // The delete is answered (the reload is still held).
    QTRY_COMPARE_WITH_TIMEOUT(QSNChange::outCount(), 0, 5000);
    // Once no change is out, the shared change state records the deleted id as not favoured.
    QCOMPARE(QSNChangeState::instance()->favoured(deleted), std::optional<bool>(false));

    // Exactly one held reply is released. The cleared fault keeps later favourites requests from
    // being held.
    QCOMPARE(server().releaseHeld(kFavourites), 1);
    server().setFault(kFavourites, Fault());
    QVERIFY(qh::test::repliesHandled());
    QVERIFY(qh::test::listSettled(page->tableView()));
    // The page ends with one row whose id is not the deleted one, in both the model and the table.
    QCOMPARE(page->model()->datas().size(), 1);
    QVERIFY(page->model()->datas().first()->docid() != deleted);
    QCOMPARE(page->tableView()->numberOfRows(0), 1);
}

void TestUserLists::loggedOutStillAsks()
{
    // init logged the sample user in; logging out here leaves no token, yet the page still sends
    // its request.
    AppUserInformation::logout();
    QSHistoryAndCollectionViewController *page = open(1);
    // (The refresh coordinator may ask once more as the page appears.)
    QTRY_VERIFY_WITH_TIMEOUT(!server().requests(kHistory).isEmpty(), 5000);
    // Every request sent carries no token value, including any second one.
    for (const auto &request : server().requests(kHistory))
        QCOMPARE(request.form.value(QStringLiteral("token")), QString());
    // The service refuses it: the user hears why, and is not told the
    // history is empty.
    QTRY_COMPARE_WITH_TIMEOUT(ProgressHud::lastMessage(), QStringLiteral("请先登录"), 5000);
    // The HUD is an error, and the empty view stays hidden.
    QCOMPARE(ProgressHud::lastKind(), ProgressHud::Kind::Error);
    QVERIFY(page->listNotDatasView()->isHidden());
}

void TestUserLists::logoutClearsTheCachedLists()
{
    send(QStringLiteral("Favor&a=post"), {{QStringLiteral("docid"), QStringLiteral("1001")}});
    QSHistoryAndCollectionViewController *page = open(0);
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas().size(), 1, 5000);
    TRKCache *cache = TRKCache::sharedCache();
    // The favourites list reaches the disk cache under QSNCollectionFollowDatasKey once the first
    // reply is in.
    QTRY_VERIFY_WITH_TIMEOUT(cache->isDataExistOnDiskForKey(QStringLiteral("QSNCollectionFollowDatasKey")), 5000);

    // Editing the same user's record keeps the lists.
    AppUserInformation::shareUserInformation()->editeData(QStringLiteral("新昵称"), QStringLiteral("nickname"));
    QVERIFY(cache->isDataExistOnDiskForKey(QStringLiteral("QSNCollectionFollowDatasKey")));

    AppUserInformation::logout();
    // Logout removes the stored list at once, while the page is still open.
    QVERIFY(!cache->isDataExistOnDiskForKey(QStringLiteral("QSNCollectionFollowDatasKey")));
    m_stack->popPage(false);

    // The next user opens an empty list, never the previous one's cache.
    QVERIFY(!qh::test::loginSampleUser(QStringLiteral("13900000000"), QStringLiteral("654321")).isEmpty());
    const qsizetype asked = server().requests(kFavourites).size();
    // With the route held, whatever the new page shows first can only come from the cache.
    server().setFault(kFavourites, Fault::hold());
    QSHistoryAndCollectionViewController *next = open(0);
    // The page looked for a stored list first; its answer has come.
    const std::optional<QByteArray> stored = qh::test::cachedData(QStringLiteral("QSNCollectionFollowDatasKey"));
    QVERIFY(stored);
    // The stored entry exists but parses to an empty map, so none of the previous user's rows come
    // from it.
    QVERIFY(TRKCache::JSONObjectWithDataWithData(*stored).toMap().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(server().requests(kFavourites).size() > asked, 10000);
    // While the reply is held, the model has no rows.
    QCOMPARE(next->model()->datas().size(), 0);
    server().setFault(kFavourites, Fault());
    QTRY_VERIFY_WITH_TIMEOUT(next->listNotDatasView()->isVisible(), 10000);

    // A different user taking the session's place clears them too.
    QTRY_VERIFY_WITH_TIMEOUT(cache->isDataExistOnDiskForKey(QStringLiteral("QSNCollectionFollowDatasKey")), 5000);
    // Logging the first sample user in over the second user's session removes the cached list
    // again.
    QVERIFY(!qh::test::loginSampleUser().isEmpty());
    QVERIFY(!cache->isDataExistOnDiskForKey(QStringLiteral("QSNCollectionFollowDatasKey")));
}

QTEST_MAIN(TestUserLists)
#include "tst_userlists.moc"
