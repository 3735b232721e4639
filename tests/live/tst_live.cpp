// The live list, the watching page and the start-live page against the
// development server, and a broadcast pushed to the local RTMP server.
#include "tst_live_rtmp.h"

#include "live/list/qsnfollewheaderview.h"
#include "live/list/qsnlivecell.h"
#include "live/list/qslivelistviewcontroller.h"
#include "live/push/livepusher.h"
#include "live/start/qsnstartliveview.h"
#include "live/start/qsnstartliveviewcontroller.h"
#include "live/watch/qsliveviewcontroller.h"

#include "core/appuserinformation.h"
#include "core/qsnnetworkrequest.h"
#include "core/qsnuserdocid.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/kits/shareservice.h"
#include "platform/views/appwindow.h"
#include "platform/views/navigationstack.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/progresshud.h"
#include "platform/widgets/webview.h"
#include "pageparts/web/qsnwebview.h"
#include "shell/qsnappinitdata.h"
#include "support/devserverfixture.h"
#include "platform/widgets/imageview.h"
#include "support/listwaits.h"
#include "support/login.h"
#include "support/pagewindow.h"
#include "support/picturewaits.h"
#include "support/replywaits.h"
#include "support/testsupport.h"
#include "support/webwaits.h"
#include "ui/trkloadmore.h"
#include "ui/trkrefresh.h"
#include "ui/uiscrollviewtrkrefresh.h"

#include <QApplication>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QTemporaryFile>
#include <QPushButton>
#include <QTest>

#include <memory>

#include <cstdio>
#include <unistd.h>

using qh::ProgressHud;
using qh::dev::Fault;
using qh::dev::FaultKind;

namespace {

// Sends one content request and waits for its parsed reply.
QVariantMap contentRequest(const QString &action, const QVariantMap &parameters)
{
    // The reply comes back through two callbacks. Success stores the parsed map; failure only
    // raises the flag. So a refused request, or one that takes more than 5000 ms, gives the caller
    // an empty map. The flag and the map are shared pointers captured by value, so they stay alive
    // for as long as either callback holds them, even after this function has returned.
    TRKModel model;
    auto done = std::make_shared<bool>(false);
    auto result = std::make_shared<QVariantMap>();
    model.GET(qh::AppConfig::instance().contentUrl(action), parameters,
              [done, result](const QVariant &reply) {
                  *result = reply.toMap();
                  *done = true;
              },
              [done](const QString &) { *done = true; });
    (void)QTest::qWaitFor([&] { return *done; }, 5000);
    return *result;
}

// Counts every TRKRefresh anywhere under the table, since findChildren searches recursively. A
// control handed to deleteLater stays in the object tree until deferred deletes run, so without
// the flush below, a control that a tab change replaced would still be counted beside its
// successor.
int refreshHeaders(qh::TableView *table)
{
    // Replaced controls go at the next turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return int(table->findChildren<TRKRefresh *>().size());
}

// What the process writes to stderr meanwhile, under the app's default
// logging rules, given back to the test's own stderr at the end.
class StderrWatch
{
public:
    // Output is captured at the descriptor level, so text written straight to fd 2 by native
    // libraries is caught along with Qt's messages. The steps run in a fixed order: set the app's
    // logging rules, flush stdio, keep a copy of fd 2, then point fd 2 at the temporary file.
    StderrWatch()
    {
        // The rules are applied before capture starts, so the captured text is what the app's own
        // defaults would let through, not whatever the test runner configured.
        QLoggingCategory::setFilterRules(QString::fromLatin1(qh::Logging::kDefaultRules));
        // Text still buffered from before the capture is flushed first, so it goes to the real
        // stderr and not into the file.
        std::fflush(stderr);
        // The duplicate is the only handle left on the original stderr once dup2 below replaces fd
        // 2; end() restores from it.
        m_saved = ::dup(2);
        // The file must be open before its handle is used as the target of dup2.
        m_file.open();
        ::dup2(m_file.handle(), 2);
    }
    // Restoring in the destructor puts stderr back even when a QVERIFY or QTRY returns early from
    // the test before end() is called.
    ~StderrWatch() { end(); }
    // Safe to call more than once. Only the first call restores fd 2 and reads the file; later
    // calls, including the destructor's, return the bytes already kept.
    QByteArray end()
    {
        if (m_saved >= 0) {
            // This flush runs before fd 2 is switched back, so anything stdio still buffers lands
            // in the file rather than on the terminal.
            std::fflush(stderr);
            ::dup2(m_saved, 2);
            ::close(m_saved);
            // Setting -1 marks the capture as finished, so the guard above skips the whole block
            // on the next call.
            m_saved = -1;
            // fd 2 and the file's own handle share one file offset after dup2, so the writes left
            // it at the end. Reading without rewinding would return nothing.
            m_file.seek(0);
            m_said = m_file.readAll();
            // The captured text is echoed to the restored stderr, so the test log still shows
            // everything that was written during the capture.
            std::fwrite(m_said.constData(), 1, size_t(m_said.size()), stderr);
            // Drops the filter rules set in the constructor, so later tests log under the runner's
            // own settings again.
            QLoggingCategory::setFilterRules(QString());
        }
        return m_said;
    }

private:
    // The temporary file that receives fd 2 while capture is on.
    QTemporaryFile m_file;
    // The saved copy of the original fd 2; -1 whenever no capture is in progress.
    int m_saved = -1;
    // What the capture collected, kept so that repeated end() calls return the same bytes.
    QByteArray m_said;
};

} // namespace

// A QtTest object run by QTest::qExec. init gives each test a new temporary profile, nobody logged
// in, a reset development server, an empty overlay history, reset init data and a fresh 375×667
// window with a navigation stack. cleanup takes the overlays, alerts, window, login and profile
// down again, so no test sees another's state.
class TestLive : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void videoRowHeight_data();
    void videoRowHeight();
    void listOpensOnTheVideoTab();
    void tabChangesReplaceTheRefreshControls();
    void listWithoutBroadcastsShowsPictureText();
    void pictureTextRowsWithoutACellTakeNoRoom();
    void probeFailureLeavesThePageEmpty();
    void listPagesUntilAnEmptyPage();
    void watchingPageClosesAndShares();
    void watchingPageShareDefaults();
    void titleChecks_data();
    void titleChecks();
    void formCloseButtonStaysWhole();
    void floatingButtonsSitWhole();
    void titleComesBackFromTheThemesAsLeft();
    void broadcastArrivesAtTheRtmpServer();
    void refusedPushStaysInPreview();
    void createWithoutUpstreamKeepsTheForm();
    void closeWithoutChannelIdSendsNothing();
    void backBeforeStartSendsNothing();

private:
    // The development server owned by the fixture; it stays valid from initTestCase until
    // cleanupTestCase resets m_server.
    qh::dev::DevServer &server() { return m_server->server(); }
    // Pushes a new live list onto the stack. The page starts its own requests once it is shown, so
    // callers wait on its model rather than on this call.
    QSLiveListViewController *openList();
    // Presents the start-live page over the current top page instead of pushing it; tests then
    // check `presentedPage()` to see that it has gone.
    QSNStartLiveViewController *openStartPage();
    // Scrolls 40 points past the bottom and drags upward by 50 points in two steps, which is the
    // gesture that asks for the next page. Example: content 1000 high in a 600 high table gives an
    // offset of 440. If the content is shorter than the table, qMax keeps the base at 0, so the
    // offset is 40.
    static void pullPastEnd(qh::TableView *table)
    {
        table->setContentOffset(QPointF(0, qMax<qreal>(0, table->contentSize().height() - table->height()) + 40));
        const QPointF start(100, 200);
        table->beginDrag(start);
        table->dragTo(start + QPointF(0, -25));
        table->dragTo(start + QPointF(0, -50));
        table->endDrag(QPointF(0, 0));
    }

    // Created once per run in initTestCase and shared by every test; init only resets it.
    std::unique_ptr<qh::test::DevServerFixture> m_server;
    // Replaced in every init and dropped in cleanup, so nothing the app saves carries over from
    // one test to the next.
    std::unique_ptr<qh::test::TempProfile> m_profile;
    // Built in init and closed in cleanup. The pages the tests open live under it.
    qh::AppWindow *m_window = nullptr;
    qh::NavigationStack *m_stack = nullptr;
};

// The screen size is fixed before any page is built, and init sizes the window to match, so the
// layout checks (row heights, button positions) see one known screen.
void TestLive::initTestCase()
{
    qh::ScreenMetrics::setSize(QSizeF(375, 667));
    m_server = std::make_unique<qh::test::DevServerFixture>();
    QVERIFY(m_server->isReady());
}

// The new profile comes first, so the logout and everything after it read and write the fresh one.
// The server is reset before the window exists, so the window's first requests meet a reset
// server.
void TestLive::init()
{
    m_profile = std::make_unique<qh::test::TempProfile>();
    AppUserInformation::logout();
    server().reset();
    ProgressHud::clearHistory();
    QSNAppInitData::initDataManager()->reset();
    m_window = new qh::AppWindow;
    m_window->resize(375, 667);
    m_stack = qh::test::showStack(m_window);
}

// Overlays and alerts are dismissed before the window closes, so none outlives its window.
// closeWindow is checked with QVERIFY, so a page that will not close fails the test that left it.
void TestLive::cleanup()
{
    ProgressHud::dismissAll();
    for (qh::AlertView *alert : qh::AlertView::visibleAlerts())
        alert->dismiss();
    QVERIFY(qh::test::closeWindow(m_window));
    AppUserInformation::logout();
    m_profile.reset();
}

// The server goes down only after the last test.
void TestLive::cleanupTestCase()
{
    m_server.reset();
}

QSLiveListViewController *TestLive::openList()
{
    auto *page = new QSLiveListViewController;
    m_stack->pushPage(page, false);
    return page;
}

QSNStartLiveViewController *TestLive::openStartPage()
{
    auto *page = new QSNStartLiveViewController;
    m_stack->topPage()->presentPage(page, false);
    return page;
}

// Screen heights against expected row heights. The two smallest screens share one height; the
// larger ones grow with the screen.
void TestLive::videoRowHeight_data()
{
    QTest::addColumn<qreal>("screen");
    QTest::addColumn<qreal>("height");
    QTest::newRow("480") << 480.0 << 253.0;
    QTest::newRow("568") << 568.0 << 253.0;
    QTest::newRow("667") << 667.0 << 297.1;
    QTest::newRow("736") << 736.0 << 327.8;
}

void TestLive::videoRowHeight()
{
    QFETCH(qreal, screen);
    QFETCH(qreal, height);
    // The expected heights carry one decimal, so a tolerance of 0.1 covers the rounding.
    QVERIFY(qAbs(QSLiveListViewController::videoRowHeight(screen) - height) < 0.1);
}

void TestLive::listOpensOnTheVideoTab()
{
    QSLiveListViewController *page = openList();
    QCOMPARE(page->title(), QStringLiteral("直播"));
    // Two rows is the size of the development server's sample list.
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas.size(), 2, 5000);
    QVERIFY(page->isDatas());
    QVERIFY(page->headerView());
    QCOMPARE(page->btnIndex(), 0);
    // While the tab header shows, the table sits exactly the header's height below the top.
    QCOMPARE(page->topConstraint(), QSLiveListViewController::kHeaderHeight);
    QVERIFY(!page->tableView()->tableHeaderView());
    // The probe, then page 1 again for the list itself.
    const auto asked = server().requests(QStringLiteral("LVB&a=live"));
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked.last().form.value(QStringLiteral("page")), QStringLiteral("1"));
    QVERIFY(page->headerView()->buttonWithTag(QSNFollewHeaderView::kTagBase)->isChecked());
    QVERIFY(qh::test::listSettled(page->tableView()));

    // qobject_cast gives null for any other cell type, so the check below also proves both rows
    // are live cells.
    auto *first = qobject_cast<QSNLiveCell *>(page->tableView()->cellForRow({0, 0}));
    auto *second = qobject_cast<QSNLiveCell *>(page->tableView()->cellForRow({0, 1}));
    QVERIFY(first && second);
    QCOMPARE(first->title()->text(), QStringLiteral("地铁三号线首发直击"));
    QCOMPARE(first->liveBtn()->text(), QStringLiteral("直播中"));
    QCOMPARE(second->liveBtn()->text(), QStringLiteral("直播已结束"));
    // An ended broadcast's label is drawn in #999999, which tells it apart from one still on air.
    QVERIFY(second->liveBtn()->styleSheet().contains(QStringLiteral("#999999")));
    QVERIFY(qh::test::picturesShown(m_window));
    QVERIFY(!first->bgimage()->image().isNull() && !first->avater()->image().isNull());
    qh::test::saveScreen(m_window, QStringLiteral("live_list_video"));

    // A video row presents the watching page on the row's address.
    page->tableView()->tapRow({0, 0});
    // Tapping presents the watching page over the list rather than pushing it, so it is found
    // through presentedPage.
    auto *watch = qobject_cast<QSLiveViewController *>(page->presentedPage());
    QVERIFY(watch);
    QCOMPARE(watch->url().toString(), page->model()->datas.first()->live_h5.toString());
    // The watching page holds the same record the list row holds, not just an equal address.
    QCOMPARE(watch->result(), page->model()->datas.first());
}

// Each tab switch builds new refresh and load-more controls. This test checks that the old ones
// are gone, not stacked up, after every switch.
void TestLive::tabChangesReplaceTheRefreshControls()
{
    QSLiveListViewController *page = openList();
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas.size(), 2, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    QCOMPARE(refreshHeaders(page->tableView()), 1);

    // The button one past kTagBase is the second tab, index 1, the picture-and-text list.
    QPushButton *text = page->headerView()->buttonWithTag(QSNFollewHeaderView::kTagBase + 1);
    QTest::mouseClick(text, Qt::LeftButton);
    QCOMPARE(page->btnIndex(), 1);
    QVERIFY(page->model()->datas.isEmpty());
    // On the picture-and-text tab the background view becomes the table's header; on the video tab
    // the header is cleared again.
    QCOMPARE(page->tableView()->tableHeaderView(), page->bgView());
    QTRY_VERIFY_WITH_TIMEOUT(!page->model()->homeDatas.isEmpty(), 5000);
    // Entering the tab loads the first page of the other feed.
    QCOMPARE(server().lastRequest(QStringLiteral("Discover&a=livenews"))->form.value(QStringLiteral("page")),
             QStringLiteral("1"));
    QVERIFY(qh::test::listSettled(page->tableView()));
    QCOMPARE(refreshHeaders(page->tableView()), 1);
    QVERIFY(text->isChecked());
    QVERIFY(qh::test::picturesShown(m_window));
    QVERIFY(page->tableView()->numberOfRows(0) > 0 && page->tableView()->cellForRow({0, 0})->isVisible());
    qh::test::saveScreen(m_window, QStringLiteral("live_list_text"));

    // Back to the videos, then the selected tab again: each reloads page 1
    // once, with a single pair of controls answering.
    server().clearRequests();
    QPushButton *video = page->headerView()->buttonWithTag(QSNFollewHeaderView::kTagBase);
    QTest::mouseClick(video, Qt::LeftButton);
    QVERIFY(page->model()->homeDatas.isEmpty());
    QVERIFY(!page->tableView()->tableHeaderView());
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas.size(), 2, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    // The repeated tap on the tab already selected reloads too: one page-1 request from the switch
    // plus one from this tap makes the 2 awaited.
    QTest::mouseClick(video, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(QStringLiteral("LVB&a=live")).size(), 2, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    // The count is taken again after the list settles, so a late third request would still fail
    // the test.
    QCOMPARE(server().requests(QStringLiteral("LVB&a=live")).size(), 2);
    QCOMPARE(server().requests(QStringLiteral("Discover&a=livenews")).size(), 0);
    QCOMPARE(refreshHeaders(page->tableView()), 1);
    // Paging also keeps exactly one load-more control after the switches.
    QCOMPARE(page->tableView()->findChildren<TRKLoadMore *>().size(), 1);
}

// An empty broadcast list sends the page to the picture-and-text tab with no header at all. Only
// the probe request is made; the second page-1 request of the video tab never goes out.
void TestLive::listWithoutBroadcastsShowsPictureText()
{
    server().setReply(QStringLiteral("LVB&a=live"), R"({"errcode":0,"errmsg":"成功","data":[]})");
    QSLiveListViewController *page = openList();
    QTRY_VERIFY_WITH_TIMEOUT(!page->model()->homeDatas.isEmpty(), 5000);
    QVERIFY(!page->headerView());
    QCOMPARE(page->btnIndex(), 1);
    QCOMPARE(page->topConstraint(), 0);
    QCOMPARE(page->tableView()->tableHeaderView(), page->bgView());
    // With no tab header the background view keeps a thin 10-point strip as the table header.
    QCOMPARE(page->bgView()->height(), 10);
    QCOMPARE(server().requests(QStringLiteral("LVB&a=live")).size(), 1);

    // An unread row is marked read before the article opens.
    const QString docid = page->model()->homeDatas.first()->docid();
    QVERIFY(qh::test::listSettled(page->tableView()));
    page->tableView()->tapRow({0, 0});
    // After the tap the manager knows the document: it hands back the same id it was given.
    QCOMPARE(QSNUserDocid::userDocidManager()->loadUserDocid(docid), docid);
}

void TestLive::pictureTextRowsWithoutACellTakeNoRoom()
{
    // The fourth sample row has a picture style no feed cell shows.
    QSLiveListViewController *page = openList();
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas.size(), 2, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    QTest::mouseClick(page->headerView()->buttonWithTag(QSNFollewHeaderView::kTagBase + 1), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->homeDatas.size(), 5, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    qh::TableView *table = page->tableView();
    // Row 3 is the one whose picture style (2) no cell shows. It takes zero height, and row 4
    // starts where it would have started.
    QCOMPARE(page->model()->homeDatas.at(3)->imgstyle(), qint64(2));
    QCOMPARE(table->rectForRow({0, 3}).height(), 0.0);
    QCOMPARE(table->rectForRow({0, 4}).top(), table->rectForRow({0, 3}).top());
    for (int row : {0, 1, 2, 4})
        QVERIFY2(table->rectForRow({0, row}).height() > 0, qPrintable(QString::number(row)));
    qh::test::saveScreen(m_window, QStringLiteral("live_list_text_rows"));
}

// A 500 on the probe leaves the page with no header, no table header and no pull-to-refresh
// control. The probe is not repeated, and no overlay message is shown.
void TestLive::probeFailureLeavesThePageEmpty()
{
    server().setFault(QStringLiteral("LVB&a=live"), Fault(FaultKind::Http500));
    QSLiveListViewController *page = openList();
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(QStringLiteral("LVB&a=live")).size(), 1, 5000);
    // The refusal has reached the page.
    QVERIFY(qh::test::repliesHandled());
    QVERIFY(!page->headerView());
    QVERIFY(!page->tableView()->tableHeaderView());
    QVERIFY(!UIScrollViewTRKRefresh::pullRefresh(page->tableView()));
    QCOMPARE(server().requests(QStringLiteral("LVB&a=live")).size(), 1);
    QCOMPARE(ProgressHud::history().size(), 0);
}

// Nine channels made here plus the two sample broadcasts make 11 rows. Page 1 holds 10, newest
// first, so "第9场" leads. Page 2 holds the 11th, and page 3 comes back empty.
void TestLive::listPagesUntilAnEmptyPage()
{
    QVERIFY(!qh::test::loginSampleUser().isEmpty());
    for (int i = 0; i < 9; ++i) {
        const QVariantMap reply = contentRequest(QStringLiteral("LVB&a=create"),
                                                 {{QStringLiteral("title"), QStringLiteral("第%1场").arg(i + 1)}});
        QCOMPARE(reply.value(QStringLiteral("errcode")).toInt(), 0);
    }
    QSLiveListViewController *page = openList();
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas.size(), 10, 5000);
    QCOMPARE(page->model()->datas.first()->title, QStringLiteral("第9场"));
    QVERIFY(qh::test::listSettled(page->tableView()));

    // The pull asks for page 2, which brings the single remaining row.
    pullPastEnd(page->tableView());
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas.size(), 11, 5000);
    QCOMPARE(server().lastRequest(QStringLiteral("LVB&a=live"))->form.value(QStringLiteral("page")), QStringLiteral("2"));
    QVERIFY(qh::test::listSettled(page->tableView()));
    // A short page does not end the paging; only an empty one does, as the pull below shows.
    QVERIFY(!UIScrollViewTRKRefresh::isAllDataLoadingCompleted(page->tableView()));

    // A page that holds nothing ends the paging.
    pullPastEnd(page->tableView());
    // Waiting on the page number, not on the row count: page 3 adds no rows, so the count alone
    // cannot show it was asked for.
    QTRY_COMPARE_WITH_TIMEOUT(server().lastRequest(QStringLiteral("LVB&a=live"))->form.value(QStringLiteral("page")),
                              QStringLiteral("3"), 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    QCOMPARE(page->model()->datas.size(), 11);
    QVERIFY(UIScrollViewTRKRefresh::isAllDataLoadingCompleted(page->tableView()));
    QCOMPARE(UIScrollViewTRKRefresh::loadMore(page->tableView())->notice(), TRKLoadMore::NoticeAllLoaded);
}

// The watching page's close button walks back through the web view's history before it dismisses,
// and sharing takes the address of the page shown in the web view.
void TestLive::watchingPageClosesAndShares()
{
    QSLiveListViewController *list = openList();
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->datas.size(), 2, 5000);
    QVERIFY(qh::test::listSettled(list->tableView()));
    list->tableView()->tapRow({0, 0});
    auto *page = qobject_cast<QSLiveViewController *>(list->presentedPage());
    QVERIFY(page);
    qh::WebView *web = page->qsWebView()->webView();
    QTRY_VERIFY_WITH_TIMEOUT(web->url().toString().contains(QStringLiteral("live.html")), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!web->isLoading(), 10000);
    QVERIFY(qh::test::pagePainted(web));
    qh::test::saveScreen(m_window, QStringLiteral("live_watch"));

    // Inside the broadcast page the close button first walks back.
    const QString second = m_server->baseUrl() + QStringLiteral("static/article.html?id=1001");
    // Opening a second page in the same web view gives it a history entry to walk back from.
    web->loadUrl(QUrl(second));
    QTRY_VERIFY_WITH_TIMEOUT(web->url().toString() == second && !web->isLoading(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(web->canGoBack(), 5000);

    // Sharing now shares the page shown, not the list's address.
    const int clicksBefore = int(qh::ShareService::shared()->clicks().size());
    QTest::mouseClick(page->shareBtn(), Qt::LeftButton);
    qh::AlertView *alert = qh::AlertView::lastShown();
    QVERIFY(alert);
    QCOMPARE(alert->title(), QStringLiteral("分享到"));
    QCOMPARE(alert->buttonTitles(), (QStringList{QStringLiteral("取消"), QStringLiteral("微信"), QStringLiteral("微信朋友圈"),
                                                 QStringLiteral("微博"), QStringLiteral("QQ"), QStringLiteral("QQ空间")}));
    // Index 4 is "QQ" in the button list just checked: 取消, 微信, 微信朋友圈, 微博, QQ, QQ空间.
    QVERIFY(alert->pressButton(4));
    QTRY_VERIFY_WITH_TIMEOUT(!ProgressHud::history().isEmpty(), 5000);
    QCOMPARE(ProgressHud::history().first().text, QStringLiteral("login"));
    QTRY_COMPARE_WITH_TIMEOUT(int(qh::ShareService::shared()->clicks().size()), clicksBefore + 1, 5000);
    const qh::ShareService::Click click = qh::ShareService::shared()->clicks().last();
    QCOMPARE(click.platform, QStringLiteral("qq"));
    // The shared link is the second page's address, not the row's live address.
    QCOMPARE(click.content.qqUrl, second);
    QCOMPARE(click.content.title, QStringLiteral("地铁三号线首发直击"));
    QVERIFY(click.content.shareText.contains(QStringLiteral("正在直播:地铁三号线首发直击")));
    // Here no share service takes it, and the user is told so: the message
    // stays on screen for its time, as on the start-live page.
    QVERIFY(ProgressHud::lastMessage().startsWith(QStringLiteral("未能分享到QQ")));
    QCOMPARE(ProgressHud::currentKind(m_window), ProgressHud::Kind::Error);
    QVERIFY(ProgressHud::isVisibleNow(m_window));

    // Cancelling the alert shows no overlay.
    ProgressHud::clearHistory();
    // Button 0 is 取消.
    QTest::mouseClick(page->shareBtn(), Qt::LeftButton);
    QVERIFY(qh::AlertView::lastShown()->pressButton(0));
    // A share reads the page's address first: an answer from the page
    // after this one means none was asked for.
    QVERIFY(qh::test::evaluate(web, QStringLiteral("1")).isValid());
    QVERIFY(ProgressHud::history().isEmpty());

    // The first back only returns the web view to live.html, and the page stays presented. Once
    // there is no history left, the second back dismisses it.
    QTest::mouseClick(page->backBtn(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(web->url().toString().contains(QStringLiteral("live.html")), 10000);
    QCOMPARE(list->presentedPage(), page);
    QTRY_VERIFY_WITH_TIMEOUT(!web->canGoBack(), 5000);
    QTest::mouseClick(page->backBtn(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!list->presentedPage(), 5000);
}

// The record has no address and no title, and its share icon points at a file the server does not
// have. The share still goes out, using the default text.
void TestLive::watchingPageShareDefaults()
{
    auto record = QSharedPointer<QSNLiveListResult>::create();
    record->shareicon = m_server->baseUrl() + QStringLiteral("static/images/missing.png");
    auto *page = new QSLiveViewController;
    page->setResult(record);
    m_stack->topPage()->presentPage(page, false);
    // No address: a blank page whose close button dismisses at once.
    QVERIFY(page->qsWebView());
    const int clicksBefore = int(qh::ShareService::shared()->clicks().size());
    // The alert's handler is called directly with index 4, the QQ entry, without showing the
    // alert.
    page->alertViewClickedButtonAtIndex(4);
    QTRY_COMPARE_WITH_TIMEOUT(int(qh::ShareService::shared()->clicks().size()), clicksBefore + 1, 8000);
    const qh::ShareService::Click click = qh::ShareService::shared()->clicks().last();
    QCOMPARE(click.platform, QStringLiteral("qq"));
    QVERIFY(click.content.shareText.contains(QSLiveViewController::kDefaultShareText));
    // The share fills the record's own empty title, not only the shared content.
    QCOMPARE(record->title, QStringLiteral("青禾自媒体"));
    QVERIFY(!click.content.shareImage.isNull()); // the placeholder
    QTest::mouseClick(page->backBtn(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!m_stack->topPage()->presentedPage(), 5000);
}

// The boundary is 20 characters: none is refused, 21 copies of one character are refused, and 20
// pass.
void TestLive::titleChecks_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty") << QString() << QStringLiteral("请输入一个标题");
    QTest::newRow("21") << QString(21, QChar(0x76f4)) << QStringLiteral("不能超过20字");
    QTest::newRow("20") << QString(20, QChar(0x76f4)) << QString();
}

// The avatar's frame reaches into the close button. The widget under the centre of the overlap
// must be the button, so a tap there closes the form instead of hitting the avatar.
void TestLive::formCloseButtonStaysWhole()
{
    QSNStartLiveViewController *page = openStartPage();
    QSNStartLiveView *form = page->startView();
    QPushButton *close = form->backBtn;
    // Where the avatar's frame reaches into the button, the button answers.
    const QRect overlap = close->geometry().intersected(form->liveAvatar->geometry());
    QVERIFY(!overlap.isEmpty());
    QCOMPARE(form->childAt(overlap.center()), static_cast<QWidget *>(close));
    qh::test::saveScreen(page, QStringLiteral("live_start_form_close"));
}

// The full-screen pages have no status bar: their floating buttons sit
// 16 points below the window's top edge, whole.
void TestLive::floatingButtonsSitWhole()
{
    // Takes each widget's top edge in window coordinates, so buttons nested at different depths
    // are measured against the same origin.
    const auto top = [this](QWidget *widget) { return widget->mapTo(m_window, QPoint(0, 0)).y(); };
    auto *watch = new QSLiveViewController;
    // An empty record is enough to build the watching page for measuring.
    watch->setResult(QSharedPointer<QSNLiveListResult>::create());
    m_stack->topPage()->presentPage(watch, false);
    QCOMPARE(top(watch->backBtn()), 16);
    QCOMPARE(top(watch->shareBtn()), 16);
    QCOMPARE(watch->backBtn()->height(), 30);
    qh::test::saveScreen(m_window, QStringLiteral("live_watch_buttons"));
    // The watching page is dismissed and its dismissal awaited before the start-live page is
    // presented over the same top page.
    watch->dismissPage(false);
    QTRY_VERIFY_WITH_TIMEOUT(!m_stack->topPage()->presentedPage(), 5000);

    QSNStartLiveViewController *start = openStartPage();
    QCOMPARE(top(start->startView()->backBtn), 16);
    QCOMPARE(top(start->startView()->cameraBtn), 16);
    QCOMPARE(top(start->backBtn()), 16);
    QCOMPARE(top(start->topView()), 16);
    qh::test::saveScreen(m_window, QStringLiteral("live_start_buttons"));
}

// Back from the themes, the title is as it was left, the caret at its end:
// the next key adds to it.
void TestLive::titleComesBackFromTheThemesAsLeft()
{
    QSNStartLiveViewController *page = openStartPage();
    // Five titles means the themes have loaded; until then the panel has no buttons to pick.
    QTRY_COMPARE_WITH_TIMEOUT(page->titles().size(), 5, 5000);
    QLineEdit *title = page->startView()->liveTitleField;
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget *>(title), 5000);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Night"));
    QCOMPARE(title->text(), QStringLiteral("Night"));
    // The panel counts as fully open once its geometry matches the page's whole rect.
    QTest::mouseClick(page->startView()->addLiveBtn, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(page->liveView()->geometry(), page->rect(), 5000);
    QPushButton *food = nullptr;
    // The theme is found by its label. If two buttons shared the label, the last one found would
    // be used.
    for (QPushButton *button : page->liveView()->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("美食"))
            food = button;
    }
    QVERIFY(food);
    QTest::mouseClick(food, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!page->liveView()->isVisible(), 5000);
    QCOMPARE(page->startView()->liveThemeField->text(), QStringLiteral("美食"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(title));
    QVERIFY(!title->hasSelectedText());
    // A caret at the end, with no selection, is what lets the next keys append instead of
    // replacing the title.
    QCOMPARE(title->cursorPosition(), int(title->text().size()));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" live"));
    QCOMPARE(title->text(), QStringLiteral("Night live"));
}

// The create reply is set to an empty data array, so an accepted title sends its request and the
// page falls back to Preview. A refused title shows its message and sends nothing. Either way the
// form stays on screen.
void TestLive::titleChecks()
{
    QFETCH(QString, title);
    QFETCH(QString, error);
    server().setReply(QStringLiteral("LVB&a=create"), R"({"errcode":0,"errmsg":"ok","data":[]})");
    // The service makes channels for a session only.
    QVERIFY(!qh::test::loginSampleUser().isEmpty());
    QSNStartLiveViewController *page = openStartPage();
    page->startView()->liveTitleField->setText(title);
    QTest::mouseClick(page->startView()->startPlayBtn, Qt::LeftButton);
    if (error.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(QStringLiteral("LVB&a=create")).size(), 1, 5000);
        const auto sent = server().lastRequest(QStringLiteral("LVB&a=create"))->form;
        QCOMPARE(sent.value(QStringLiteral("title")), title);
        // Without a chosen theme only the title goes.
        QVERIFY(!sent.contains(QStringLiteral("cateid")));
        QTRY_COMPARE_WITH_TIMEOUT(page->state(), QSNStartLiveViewController::State::Preview, 5000);
    } else {
        QCOMPARE(ProgressHud::lastMessage(), error);
        // Waiting for outstanding replies first means the zero below cannot just be a request
        // still on its way.
        QVERIFY(qh::test::repliesHandled());
        QCOMPARE(server().requests(QStringLiteral("LVB&a=create")).size(), 0);
    }
    QVERIFY(page->startView()->isVisible());
}

void TestLive::broadcastArrivesAtTheRtmpServer()
{
    qh::test::RtmpServer rtmp;
    // The test is skipped when no RTMP server is installed, but an installed server that fails to
    // start fails the test.
    if (!rtmp.isInstalled())
        QSKIP(qPrintable(rtmp.problem()));
    QVERIFY2(rtmp.isReady(), qPrintable(rtmp.problem()));
    server().setRtmpBase(rtmp.pushBase());
    QVERIFY(!qh::test::loginSampleUser().isEmpty());

    QSNStartLiveViewController *page = openStartPage();
    QTRY_COMPARE_WITH_TIMEOUT(page->titles().size(), 5, 5000);
    // Starting only after a first camera frame reaches the preview.
    QTRY_VERIFY_WITH_TIMEOUT(!page->pusher()->previewView()->frame().isNull(), 5000);

    // A theme from the panel fills the disabled field and goes with the request.
    page->addLive();
    QTRY_COMPARE_WITH_TIMEOUT(page->liveView()->geometry(), page->rect(), 5000);
    const auto themes = page->liveView()->findChildren<QPushButton *>();
    QPushButton *food = nullptr;
    for (QPushButton *button : themes) {
        if (button->text() == QStringLiteral("美食"))
            food = button;
    }
    QVERIFY(food);
    qh::test::saveScreen(m_window, QStringLiteral("start_live_themes"));
    QTest::mouseClick(food, Qt::LeftButton);
    QCOMPARE(page->startView()->liveThemeField->text(), QStringLiteral("美食"));
    QVERIFY(!page->startView()->liveThemeField->isEnabled());
    // The theme's id is what goes to the service as cateid, here "2".
    QCOMPARE(page->cateid(), QStringLiteral("2"));
    QTRY_VERIFY_WITH_TIMEOUT(!page->liveView()->isVisible(), 5000);
    // Opening the panel again keeps one set of theme buttons.
    page->addLive();
    int themeButtons = 0;
    // Theme buttons are the ones tagged from kTagBase up; reopening the panel must leave exactly
    // the five from the first opening.
    for (QPushButton *button : page->liveView()->findChildren<QPushButton *>())
        themeButtons += button->property("tag").toInt() >= QSNAppInitData::kTagBase ? 1 : 0;
    QCOMPARE(themeButtons, 5);
    page->clickTOBackLive();
    QTRY_VERIFY_WITH_TIMEOUT(!page->liveView()->isVisible(), 5000);

    page->startView()->liveTitleField->setText(QStringLiteral("周末夜市直播"));
    qh::test::saveScreen(m_window, QStringLiteral("start_live_form"));
    // The encoder and the libraries below write nothing to the terminal
    // unless asked for.
    auto terminal = std::make_unique<StderrWatch>();
    QTest::mouseClick(page->startView()->startPlayBtn, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(page->state(), QSNStartLiveViewController::State::Live, 10000);
    const auto sent = server().lastRequest(QStringLiteral("LVB&a=create"))->form;
    QCOMPARE(sent.value(QStringLiteral("title")), QStringLiteral("周末夜市直播"));
    QCOMPARE(sent.value(QStringLiteral("cateid")), QStringLiteral("2"));
    // The dev server's channel 9001 is published on the RTMP server under the stream name "ch"
    // plus the channel id, which is "ch9001".
    QCOMPARE(page->model()->channelid, QStringLiteral("9001"));
    QVERIFY(!page->startView()->isVisible());
    QVERIFY(page->bottomSwitchCameraBtn()->isVisible());
    QVERIFY(page->bottomShareBtn()->isVisible());
    QVERIFY(page->topView()->isVisible());
    QCOMPARE(page->topLabel()->text(), QStringLiteral("正在直播"));
    // The screen is kept from sleeping while on air; the check after closing shows it is released
    // again.
    QVERIFY(LiveScreen::isIdleTimerDisabled());

    // The stream arrives at the RTMP server.
    QTRY_VERIFY_WITH_TIMEOUT(rtmp.publishing(QStringLiteral("ch9001")) == true, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(page->pusher()->framesSent() > 10, 10000);
    const QByteArray said = terminal->end();
    // Fails when the captured text contains " @ 0x" anywhere, and prints the whole capture as the
    // failure message.
    QVERIFY2(!said.contains(" @ 0x"), said.constData());
    // The list shows the new channel on air.
    QCOMPARE(contentRequest(QStringLiteral("LVB&a=live"), {}).value(QStringLiteral("data")).toList().first().toMap()
                 .value(QStringLiteral("channel_status")).toString(),
             QStringLiteral("1"));
    // Flip works while live.
    const bool front = page->pusher()->isFrontCamera();
    QTest::mouseClick(page->bottomSwitchCameraBtn(), Qt::LeftButton);
    QCOMPARE(page->pusher()->isFrontCamera(), !front);
    QVERIFY(qh::test::picturesShown(page->topView()));
    QVERIFY(!page->topView()->findChild<qh::ImageView *>()->image().isNull());
    qh::test::saveScreen(m_window, QStringLiteral("start_live_on_air"));

    // Share while live: the channel's link and text.
    QTest::mouseClick(page->bottomShareBtn(), Qt::LeftButton);
    // Button 1 is 微信, which the share records as the "wxsession" platform.
    QVERIFY(qh::AlertView::lastShown()->pressButton(1));
    // The click is read at once, with no wait.
    const qh::ShareService::Click click = qh::ShareService::shared()->clicks().last();
    QCOMPARE(click.platform, QStringLiteral("wxsession"));
    QCOMPARE(click.content.title, QStringLiteral("周末夜市直播"));
    QVERIFY(click.content.shareText.contains(QStringLiteral("我正在青禾自媒体直播:周末夜市直播")));

    // "取消" keeps broadcasting; "确定" stops the channel, then closes.
    QTest::mouseClick(page->backBtn(), Qt::LeftButton);
    qh::AlertView *close = qh::AlertView::lastShown();
    QCOMPARE(close->message(), QStringLiteral("确定关闭本次直播吗"));
    // Cancelling the close alert leaves the page live, and no stop request is sent.
    QVERIFY(close->pressButton(0));
    QVERIFY(qh::test::repliesHandled());
    QCOMPARE(page->state(), QSNStartLiveViewController::State::Live);
    QCOMPARE(server().requests(QStringLiteral("LVB&a=stop")).size(), 0);
    QPointer<QSNStartLiveViewController> guard(page);
    QTest::mouseClick(page->backBtn(), Qt::LeftButton);
    QVERIFY(qh::AlertView::lastShown()->pressButton(1));
    // Confirming sends exactly one stop, for channel 9001, before the page goes away.
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(QStringLiteral("LVB&a=stop")).size(), 1, 5000);
    QCOMPARE(server().lastRequest(QStringLiteral("LVB&a=stop"))->form.value(QStringLiteral("channelid")),
             QStringLiteral("9001"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_stack->topPage()->presentedPage(), 5000);
    QVERIFY(!LiveScreen::isIdleTimerDisabled());
    QTRY_VERIFY_WITH_TIMEOUT(rtmp.publishing(QStringLiteral("ch9001")) == false, 10000);
    // After the stop the same first row reads "0", ended.
    QCOMPARE(contentRequest(QStringLiteral("LVB&a=live"), {}).value(QStringLiteral("data")).toList().first().toMap()
                 .value(QStringLiteral("channel_status")).toString(),
             QStringLiteral("0"));
}

// A refused push leaves the page in Preview with the form showing and the screen free to sleep,
// shows an error, and sends one stop for the channel the create made.
void TestLive::refusedPushStaysInPreview()
{
    // Nothing listens on this port: the push is refused.
    server().setRtmpBase(QStringLiteral("rtmp://127.0.0.1:%1/live").arg(qh::test::RtmpServer::freePort()));
    QVERIFY(!qh::test::loginSampleUser().isEmpty());
    QSNStartLiveViewController *page = openStartPage();
    page->startView()->liveTitleField->setText(QStringLiteral("推不出去"));
    QTest::mouseClick(page->startView()->startPlayBtn, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(QStringLiteral("LVB&a=create")).size(), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(ProgressHud::lastKind(), ProgressHud::Kind::Error, 10000);
    QCOMPARE(page->state(), QSNStartLiveViewController::State::Preview);
    QVERIFY(page->startView()->isVisible());
    QVERIFY(!page->topView()->isVisible());
    QVERIFY(!LiveScreen::isIdleTimerDisabled());
    // The channel made for the attempt is released.
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(QStringLiteral("LVB&a=stop")).size(), 1, 5000);
    QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("无法连接直播服务器，请稍后再试"));
    qh::test::saveScreen(m_window, QStringLiteral("start_live_refused"));

    // The next try's reply leaves the address out: the refused one of the
    // try before is not pushed to again.
    server().setReply(QStringLiteral("LVB&a=create"), R"({"errcode":0,"data":{"channelid":"78"}})");
    QTest::mouseClick(page->startView()->startPlayBtn, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(QStringLiteral("LVB&a=create")).size(), 2, 5000);
    QVERIFY(qh::test::repliesHandled());
    QCOMPARE(page->state(), QSNStartLiveViewController::State::Preview);
    QVERIFY(!page->pusher()->isPushing());
    QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("直播创建失败，请稍后再试"));

    // A non-RTMP address is refused without connecting anywhere.
    QVERIFY(!LivePusher::isPushAddress(QStringLiteral("file:///tmp/x.flv")));
    QVERIFY(!LivePusher::isPushAddress(QStringLiteral("/tmp/x.flv")));
    QVERIFY(LivePusher::isPushAddress(QStringLiteral("rtmp://127.0.0.1:1935/live/a")));
}

// The create reply is held, and the spinner shows right after the tap, before the server has even
// logged the request. It stays up while the reply is held and is replaced once the reply arrives.
void TestLive::createWithoutUpstreamKeepsTheForm()
{
    server().setReply(QStringLiteral("LVB&a=create"), R"({"errcode":0,"data":{"channelid":"77","sharetxt":"t"}})");
    server().setFault(QStringLiteral("LVB&a=create"), qh::dev::Fault::hold());
    QVERIFY(!qh::test::loginSampleUser().isEmpty());
    QSNStartLiveViewController *page = openStartPage();
    page->startView()->liveTitleField->setText(QStringLiteral("无地址"));
    QTest::mouseClick(page->startView()->startPlayBtn, Qt::LeftButton);
    // While the service takes its time, the tap shows it was taken.
    QCOMPARE(ProgressHud::currentKind(page->window()), ProgressHud::Kind::Spinner);
    QVERIFY(ProgressHud::isVisibleNow(page->window()));
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(QStringLiteral("LVB&a=create")).size(), 1, 10000);
    QCOMPARE(ProgressHud::currentKind(page->window()), ProgressHud::Kind::Spinner);
    // releaseHeld reports how many held replies it let go; exactly one was waiting.
    QCOMPARE(server().releaseHeld(QStringLiteral("LVB&a=create")), 1);
    QTRY_COMPARE_WITH_TIMEOUT(page->state(), QSNStartLiveViewController::State::Preview, 10000);
    QVERIFY(ProgressHud::currentKind(page->window()) != ProgressHud::Kind::Spinner);
    QVERIFY(page->startView()->isVisible());
    QVERIFY(!page->pusher()->isPushing());
    // A reply without a push address says that nothing started, and the
    // channel it made is let go.
    QCOMPARE(ProgressHud::lastKind(), ProgressHud::Kind::Error);
    QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("直播创建失败，请稍后再试"));
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(QStringLiteral("LVB&a=stop")).size(), 1, 5000);
    QCOMPARE(server().lastRequest(QStringLiteral("LVB&a=stop"))->form.value(QStringLiteral("channelid")),
             QStringLiteral("77"));
    qh::test::saveScreen(m_window, QStringLiteral("start_live_no_address"));

    // The form takes another try: an empty reply is told the same way.
    ProgressHud::clearHistory();
    server().clearFaults();
    server().setReply(QStringLiteral("LVB&a=create"), R"({"errcode":0,"data":[]})");
    QTest::mouseClick(page->startView()->startPlayBtn, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(QStringLiteral("LVB&a=create")).size(), 2, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(ProgressHud::lastMessage(), QStringLiteral("直播创建失败，请稍后再试"), 10000);
    QCOMPARE(page->state(), QSNStartLiveViewController::State::Preview);
    QVERIFY(page->startView()->isVisible());
}

// The reply carries an upstream but no channel id. The page still goes live and pushes to
// "nochannel", but closing it sends no stop because there is no channel to name. The stream still
// ends.
void TestLive::closeWithoutChannelIdSendsNothing()
{
    qh::test::RtmpServer rtmp;
    if (!rtmp.isInstalled())
        QSKIP(qPrintable(rtmp.problem()));
    QVERIFY2(rtmp.isReady(), qPrintable(rtmp.problem()));
    const QString upstream = rtmp.pushBase() + QStringLiteral("/nochannel");
    server().setReply(QStringLiteral("LVB&a=create"),
                      QStringLiteral(R"({"errcode":0,"data":{"upstream":"%1","sharetxt":"t"}})").arg(upstream).toUtf8());
    QVERIFY(!qh::test::loginSampleUser().isEmpty());
    QSNStartLiveViewController *page = openStartPage();
    page->startView()->liveTitleField->setText(QStringLiteral("没有频道号"));
    QTest::mouseClick(page->startView()->startPlayBtn, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(page->state(), QSNStartLiveViewController::State::Live, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(rtmp.publishing(QStringLiteral("nochannel")) == true, 10000);
    QTest::mouseClick(page->backBtn(), Qt::LeftButton);
    QVERIFY(qh::AlertView::lastShown()->pressButton(1));
    QTRY_VERIFY_WITH_TIMEOUT(!m_stack->topPage()->presentedPage(), 5000);
    QCOMPARE(server().requests(QStringLiteral("LVB&a=stop")).size(), 0);
    QVERIFY(!LiveScreen::isIdleTimerDisabled());
    QTRY_VERIFY_WITH_TIMEOUT(rtmp.publishing(QStringLiteral("nochannel")) == false, 10000);
}

// Opening the form and leaving it, with a camera flip in between, sends nothing to the server once
// the theme load has been cleared away, and leaves the screen free to sleep.
void TestLive::backBeforeStartSendsNothing()
{
    QSNStartLiveViewController *page = openStartPage();
    QTRY_COMPARE_WITH_TIMEOUT(page->titles().size(), 5, 5000);
    // The theme titles' own requests are cleared, so the final check counts only what the flip and
    // the back tap send.
    server().clearRequests();
    // The flip works from the form too.
    const bool front = page->pusher()->isFrontCamera();
    QTest::mouseClick(page->startView()->cameraBtn, Qt::LeftButton);
    QCOMPARE(page->pusher()->isFrontCamera(), !front);
    QTest::mouseClick(page->startView()->backBtn, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!m_stack->topPage()->presentedPage(), 5000);
    QVERIFY(qh::test::repliesHandled());
    QVERIFY(server().requests().isEmpty());
    QVERIFY(!LiveScreen::isIdleTimerDisabled());
}

// The web view setting is made before qExec, so it applies to every web page the tests build.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    qh::WebView::setOffTheRecord(true);
    TestLive test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_live.moc"
