// The "关注" tab against the development server: logged out, logged in
// with no follows, and with follows paging to an empty page; unfollowing
// from a row; the refresh on a re-tap; an answer that comes after a logout;
// pictures.

#include "feed/following/qsnhomeviewcontroller.h"
#include "pageparts/rows/qsntableviewcell.h"

#include "core/appuserinformation.h"
#include "platform/base/clock.h"
#include "platform/kits/analytics.h"
#include "platform/views/appwindow.h"
#include "platform/views/navigationstack.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/progresshud.h"
#include "support/devserverfixture.h"
#include "support/listwaits.h"
#include "support/login.h"
#include "support/pagewindow.h"
#include "support/replywaits.h"
#include "support/testsupport.h"
#include "support/picturewaits.h"
#include "support/wheelinput.h"
#include "ui/trkrefresh.h"
#include "ui/trkrefreshnotdatasview.h"
#include "ui/uiscrollviewtrkrefresh.h"

#include <QPushButton>
#include <QTest>

#include <atomic>
#include <memory>

namespace {
const QString kRoute = QStringLiteral("Subscribe&a=index");
} // namespace

class TestFollowing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void loggedOutShowsTheNotFollowingView();
    void loggedInWithoutFollows();
    void pagesEndOnlyOnAnEmptyPage();
    void unfollowFlipsEveryRowOfTheAuthor();
    void logoutEmptiesTheListOnReturn();
    void notJsonKeepsTheRowsAndPaging();
    void refreshFreesTheReplacedRowsOffTheMainThread();
    void answerToAnEndedSessionIsDropped_data();
    void answerToAnEndedSessionIsDropped();

private:
    qh::dev::DevServer &server() { return m_server->server(); }
    QSNHomeViewController *open();
    // Another page over it and off again; what the stack defers has run.
    void reappear(QSNHomeViewController *page)
    {
        qh::NavigationStack *stack = page->navigationStack();
        stack->pushPage(new qh::Page, false);
        QVERIFY(qh::test::nextTurn());
        stack->popPage(false);
        QVERIFY(qh::test::nextTurn());
    }

    std::unique_ptr<qh::test::DevServerFixture> m_server;
    std::unique_ptr<qh::test::TempProfile> m_profile;
    std::shared_ptr<qh::test::RecordingLoginPresenter::State> m_login;
    qh::AppWindow *m_window = nullptr;
};

void TestFollowing::initTestCase()
{
    m_server = std::make_unique<qh::test::DevServerFixture>();
    QVERIFY(m_server->isReady());
}

void TestFollowing::init()
{
    m_profile = std::make_unique<qh::test::TempProfile>();
    AppUserInformation::logout();
    server().reset();
    qh::ProgressHud::clearHistory();
    qh::Analytics::shared()->reset();
    m_login = qh::test::RecordingLoginPresenter::install();
}

void TestFollowing::cleanup()
{
    qh::ProgressHud::dismissAll();
    QVERIFY(qh::test::closeWindow(m_window));
    AppUserInformation::logout();
    AppUserInformation::setLoginPresenter(nullptr);
    m_profile.reset();
}

void TestFollowing::cleanupTestCase()
{
    m_server.reset();
}

QSNHomeViewController *TestFollowing::open()
{
    auto *page = new QSNHomeViewController;
    m_window = new qh::AppWindow;
    m_window->setRootPage(new qh::NavigationStack(page));
    m_window->makeKeyAndVisible();
    return page;
}

void TestFollowing::loggedOutShowsTheNotFollowingView()
{
    QSNHomeViewController *page = open();
    QCOMPARE(page->title(), QStringLiteral("关注"));
    QVERIFY(qh::test::nextTurn());
    QVERIFY(qh::test::repliesHandled());
    QVERIFY(server().requests(kRoute).isEmpty());
    QVERIFY(page->notFollowView());
    QVERIFY(page->notFollowView()->isVisible());
    QCOMPARE(page->notFollowView()->geometry(),
             QRect(0, 0, int(qh::ScreenMetrics::width()), int(qh::ScreenMetrics::height()) - 64 - 49));
    QCOMPARE(page->tableView()->numberOfRows(0), 0);
    qh::test::saveScreen(m_window, QStringLiteral("following_logged_out"));

    // Its button asks for a login and goes nowhere else.
    page->notFollowView()->followButton()->click();
    QCOMPARE(m_login->presented, 1);
}

void TestFollowing::loggedInWithoutFollows()
{
    const QString token = qh::test::loginSampleUser();
    QVERIFY(!token.isEmpty());
    QSNHomeViewController *page = open();
    QTRY_VERIFY_WITH_TIMEOUT(server().lastRequest(kRoute).has_value(), 5000);
    const auto request = server().lastRequest(kRoute);
    QCOMPARE(request->form.value("token"), token);
    QCOMPARE(request->form.value("page"), QStringLiteral("1"));
    QVERIFY(qh::test::listSettled(page->tableView()));
    QCOMPARE(page->model()->subnum, 0);
    QVERIFY(page->notFollowView()->isVisible());
    // The empty first page shows the kind-1 view.
    QVERIFY(page->notDatasView()->isVisibleTo(page));
    QCOMPARE(page->tableView()->numberOfRows(0), 0);
}

void TestFollowing::pagesEndOnlyOnAnEmptyPage()
{
    QVERIFY(!qh::test::loginSampleUser().isEmpty());
    QVERIFY(qh::test::followAuthors({"20001", "20002", "20003", "20004"}));
    QSNHomeViewController *page = open();
    qh::TableView *table = page->tableView();
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas.size(), 10, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    QCOMPARE(page->model()->subnum, 4);
    QVERIFY(!page->notFollowView()->isVisible());
    QVERIFY(!page->notDatasView()->isVisibleTo(page));
    // The picture shows the rows with their pictures.
    QVERIFY(qh::test::picturesShown(m_window));
    qh::test::saveScreen(m_window, QStringLiteral("following_logged_in"));

    // 10, 10, 7: a short page leaves loading open; the empty one ends it.
    const QList<int> sizes{20, 27, 27};
    for (int i = 0; i < sizes.size(); ++i) {
        QVERIFY(!UIScrollViewTRKRefresh::isAllDataLoadingCompleted(table));
        table->scrollToRow(qh::IndexPath(0, int(page->model()->datas.size()) - 1), qh::TableView::ScrollPosition::Bottom,
                           false);
        table->pullAndRelease(Qt::BottomEdge);
        QTRY_COMPARE_WITH_TIMEOUT(server().lastRequest(kRoute)->form.value("page"), QString::number(i + 2), 5000);
        QVERIFY(qh::test::listSettled(page->tableView()));
        QCOMPARE(page->model()->datas.size(), sizes.at(i));
    }
    QVERIFY(UIScrollViewTRKRefresh::isAllDataLoadingCompleted(table));
    QVERIFY(!page->notDatasView()->isVisibleTo(page));

    // A re-tap of the tab refreshes from page 1, once, even while the list
    // still springs back from a pull past its end: the shorter first page
    // lands under the spring, which is no pull past the new end. The clock
    // holds the spring until the page is in.
    qh::Clock *clock = qh::Clock::instance();
    clock->setManual(true);
    const auto realTime = qScopeGuard([clock] { clock->setManual(false); });
    table->pullAndRelease(Qt::BottomEdge);
    QVERIFY(table->isDecelerating());
    const int before = int(server().requests(kRoute).size());
    page->__updateData();
    QVERIFY(qh::test::repliesHandled());
    QCOMPARE(page->model()->datas.size(), 10);
    QVERIFY(table->isDecelerating());
    TRKRefresh *header = UIScrollViewTRKRefresh::pullRefresh(table);
    for (int frame = 0; frame < 600 && (table->isDecelerating() || header->isPullToRefresh()); ++frame) {
        clock->advance(16);
        QVERIFY(qh::test::nextTurn());
    }
    QVERIFY(!table->isDecelerating() && !header->isPullToRefresh());
    QVERIFY(qh::test::repliesHandled());
    QCOMPARE(int(server().requests(kRoute).size()), before + 1);
    QCOMPARE(server().lastRequest(kRoute)->form.value("page"), QStringLiteral("1"));
    QCOMPARE(page->model()->datas.size(), 10);
}

void TestFollowing::unfollowFlipsEveryRowOfTheAuthor()
{
    QVERIFY(!qh::test::loginSampleUser().isEmpty());
    QVERIFY(qh::test::followAuthors({"20001", "20002"}));
    QSNHomeViewController *page = open();
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas.size(), 10, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    const auto rows = page->model()->datas;
    for (const auto &r : rows)
        QVERIFY(r->followed());
    const QString uid = rows.first()->uid();

    page->tableView()->scrollToRow(qh::IndexPath(0, 0), qh::TableView::ScrollPosition::Top, false);
    auto *cell = qobject_cast<QSNTableViewCell *>(page->tableView()->cellForRow(qh::IndexPath(0, 0)));
    QVERIFY(cell);
    cell->follwButtonBlock()(qh::IndexPath(0, 0), rows.first());
    QTRY_VERIFY_WITH_TIMEOUT(server().lastRequest(QStringLiteral("Zone&a=unfollow")).has_value(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!page->model()->datas.first()->followed(), 5000);
    for (const auto &r : page->model()->datas)
        QCOMPARE(r->followed(), r->uid() != uid);
}

void TestFollowing::logoutEmptiesTheListOnReturn()
{
    QVERIFY(!qh::test::loginSampleUser().isEmpty());
    QVERIFY(qh::test::followAuthors({"20003"}));
    QSNHomeViewController *page = open();
    QTRY_VERIFY_WITH_TIMEOUT(page->model()->datas.size() > 0, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    QVERIFY(!page->notFollowView()->isVisible());

    AppUserInformation::logout();
    reappear(page);
    QCOMPARE(page->model()->datas.size(), 0);
    QCOMPARE(page->tableView()->numberOfRows(0), 0);
    QVERIFY(page->notFollowView()->isVisible());

    // Logged in again: the login raised the generation, so coming back
    // refreshes, and the view hides once "subnum" is above 0.
    const int before = int(server().requests(kRoute).size());
    QVERIFY(!qh::test::loginSampleUser().isEmpty());
    reappear(page);
    QTRY_VERIFY_WITH_TIMEOUT(server().requests(kRoute).size() > before, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    QVERIFY(page->model()->datas.size() > 0);
    QVERIFY(!page->notFollowView()->isVisible());
}

void TestFollowing::notJsonKeepsTheRowsAndPaging()
{
    QVERIFY(!qh::test::loginSampleUser().isEmpty());
    QVERIFY(qh::test::followAuthors({"20001", "20002", "20003", "20004"}));
    QSNHomeViewController *page = open();
    qh::TableView *table = page->tableView();
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas.size(), 10, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));

    // A refresh by the wheel at the top answered with something not JSON:
    // a failure, said so; the rows stay and paging goes on.
    server().setFault(kRoute, qh::dev::Fault::notJson());
    const int before = int(server().requests(kRoute).size());
    qh::test::wheelTurn(table, 1);
    QTRY_COMPARE_WITH_TIMEOUT(int(server().requests(kRoute).size()), before + 1, 5000);
    QCOMPARE(server().lastRequest(kRoute)->form.value("page"), QStringLiteral("1"));
    QTRY_COMPARE_WITH_TIMEOUT(qh::ProgressHud::lastKind(), qh::ProgressHud::Kind::Error, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    QCOMPARE(page->model()->datas.size(), 10);
    QCOMPARE(table->numberOfRows(0), 10);
    QVERIFY(!page->notDatasView()->isVisibleTo(page));
    QVERIFY(!UIScrollViewTRKRefresh::isAllDataLoadingCompleted(table));
    qh::test::saveScreen(m_window, QStringLiteral("following_not_json"));

    server().setFault(kRoute, qh::dev::Fault());
    qh::test::wheelTurn(table, -60);
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas.size(), 20, 5000);
    QCOMPARE(server().lastRequest(kRoute)->form.value("page"), QStringLiteral("2"));
}

// A refresh's rows replace the rows shown; freeing those (ten thousand of
// them in a long feed) is left to another thread, not the main one.
void TestFollowing::refreshFreesTheReplacedRowsOffTheMainThread()
{
    QVERIFY(!qh::test::loginSampleUser().isEmpty());
    QVERIFY(qh::test::followAuthors({"20001", "20002"}));
    QSNHomeViewController *page = open();
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas.size(), 10, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    const QStringList shown = [&] {
        QStringList ids;
        for (const auto &r : page->model()->datas)
            ids << r->docid();
        return ids;
    }();
    auto freedOn = std::make_shared<std::atomic<QThread *>>(nullptr);
    // The last row is not in view, so no cell holds it once it is replaced.
    QSNDefaultResult *replaced = page->model()->datas.last().get();
    QObject::connect(
        replaced, &QObject::destroyed, replaced, [freedOn] { freedOn->store(QThread::currentThread()); },
        Qt::DirectConnection);

    const int before = int(server().requests(kRoute).size());
    page->__updateData();
    QTRY_COMPARE_WITH_TIMEOUT(int(server().requests(kRoute).size()), before + 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(freedOn->load(), 5000);
    QVERIFY(freedOn->load() != QCoreApplication::instance()->thread());
    QVERIFY(qh::test::listSettled(page->tableView()));
    QStringList now;
    for (const auto &r : page->model()->datas)
        now << r->docid();
    QCOMPARE(now, shown);
}

QTEST_MAIN(TestFollowing)
#include "tst_following.moc"

void TestFollowing::answerToAnEndedSessionIsDropped_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("the feed") << false;
    QTest::newRow("a refusal") << true;
}

// A refresh under way when the user logs out: its answer belongs to a
// session that has ended, and shows nothing.
void TestFollowing::answerToAnEndedSessionIsDropped()
{
    QFETCH(bool, refused);
    QVERIFY(!qh::test::loginSampleUser().isEmpty());
    QVERIFY(qh::test::followAuthors({"20001", "20002"}));
    QSNHomeViewController *page = open();
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas.size(), 10, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    qh::ProgressHud::clearHistory();

    // The service forgot the session too, or still has it.
    if (refused)
        server().setReply(kRoute, R"({"errcode":1010,"errmsg":"请先登录","data":null})");
    server().setFault(kRoute, qh::dev::Fault::hold());
    const int before = int(server().requests(kRoute).size());
    page->__updateData();
    QTRY_VERIFY_WITH_TIMEOUT(int(server().requests(kRoute).size()) > before, 5000);
    AppUserInformation::logout();
    reappear(page);
    QCOMPARE(page->model()->datas.size(), 0);

    QCOMPARE(server().releaseHeld(kRoute), 1);
    QVERIFY(qh::test::repliesHandled());
    QVERIFY(qh::test::listSettled(page->tableView()));
    QCOMPARE(page->model()->datas.size(), 0);
    QCOMPARE(page->tableView()->numberOfRows(0), 0);
    QVERIFY(page->notFollowView()->isVisible());
    QVERIFY(qh::ProgressHud::history().isEmpty());
}
