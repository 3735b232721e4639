// The comment list against the development server: reading pages, writing
// (with the service's login refusal), likes, the empty view.

#include "reading/comments/qsncomemntlistcell.h"
#include "reading/comments/qsncommentlistmodel.h"
#include "reading/comments/qsncommentlistviewcontroller.h"

#include "core/appuserinformation.h"
#include "core/qsnchange.h"
#include "core/qsnhttp.h"
#include "platform/base/appconfig.h"
#include "platform/views/appwindow.h"
#include "platform/views/navigationstack.h"
#include "platform/widgets/label.h"
#include "platform/widgets/progresshud.h"
#include "support/devserverfixture.h"
#include "support/listwaits.h"
#include "support/login.h"
#include "support/pagewindow.h"
#include "support/replywaits.h"
#include "support/testsupport.h"
#include "support/wheelinput.h"
#include "ui/trkinputview.h"
#include "ui/trkrefresh.h"
#include "ui/trkrefreshnotdatasview.h"
#include "ui/uiscrollviewtrkrefresh.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using qh::ProgressHud;
using qh::dev::Fault;

// Qt Test runs each private slot as one test in declaration order, calling init before and cleanup
// after every test function and every data row, while initTestCase and cleanupTestCase bracket the
// whole run; a slot ending in _data supplies the rows for the slot of the same name.
class TestCommentList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Starts the one development server that every row shares.
    void initTestCase();
    // Gives each row a fresh profile, a logged-out user, a reset server and a new window with its
    // navigation stack.
    void init();
    void cleanup();
    void cleanupTestCase();

    void readsPagesInOrder();
    void emptyViewComesAndGoes();
    void failedRefreshKeepsCommentsAndPaging_data();
    void failedRefreshKeepsCommentsAndPaging();
    void postComment_data();
    void postComment();
    void otherWordsWaitWhileACommentIsOut();
    void commentWithoutAnAnswerIsReadBack_data();
    void commentWithoutAnAnswerIsReadBack();
    void likeOnceThenNotAgain();
    void failedLikeIsUndone_data();
    void failedLikeIsUndone();
    void outsideTextStaysText_data();
    void outsideTextStaysText();

private:
    // Dereferences m_server, so it is only usable between initTestCase and cleanupTestCase.
    qh::dev::DevServer &server() { return m_server->server(); }
    // Sets the document id before pushing, so the list's first request already carries it.
    QSNCommentListViewController *open(const QString &docid);
    // The page's "写评论", `words` in the sheet, "发送".
    static void write(QSNCommentListViewController *page, const QString &words);

    // Lives for the whole run; m_profile below is replaced for every row.
    std::unique_ptr<qh::test::DevServerFixture> m_server;
    std::unique_ptr<qh::test::TempProfile> m_profile;
    // Shared with the recording login presenter installed in init: tests read how many times a
    // login was presented and the block that login hands back.
    std::shared_ptr<qh::test::RecordingLoginPresenter::State> m_login;
    // Created in init and closed in cleanup; m_stack is the stack shown inside it.
    qh::AppWindow *m_window = nullptr;
    qh::NavigationStack *m_stack = nullptr;
};

void TestCommentList::initTestCase()
{
    m_server = std::make_unique<qh::test::DevServerFixture>();
    // A failed check in initTestCase stops the whole run, so no test runs against a server that
    // never came up.
    QVERIFY(m_server->isReady());
}

void TestCommentList::init()
{
    m_profile = std::make_unique<qh::test::TempProfile>();
    // The logout and the server reset keep one row's session, replies, faults and recorded
    // requests from leaking into the next.
    AppUserInformation::logout();
    server().reset();
    // Cleared here so that ProgressHud::history().first() in postComment is the first message of
    // that row.
    ProgressHud::clearHistory();
    // Replaces the app's login presenter with one that only records, so a refused comment opens no
    // real login page.
    m_login = qh::test::RecordingLoginPresenter::install();
    m_window = new qh::AppWindow;
    m_stack = qh::test::showStack(m_window);
}

void TestCommentList::cleanup()
{
    ProgressHud::dismissAll();
    // The input sheet is one shared instance, so one left open would make the next row's
    // sheet->isOpen() checks pass before anything opened it.
    if (TRKInputView::shareView()->isOpen())
        TRKInputView::shareView()->dimss();
    // A window that will not close fails the row that left it behind.
    QVERIFY(qh::test::closeWindow(m_window));
    AppUserInformation::logout();
    // Removes the recording presenter before the profile it may have written into goes away.
    AppUserInformation::setLoginPresenter(nullptr);
    m_profile.reset();
}

void TestCommentList::cleanupTestCase()
{
    // Stops the server only after every row has run.
    m_server.reset();
}

QSNCommentListViewController *TestCommentList::open(const QString &docid)
{
    auto *page = new QSNCommentListViewController;
    page->setDocid(docid);
    m_stack->pushPage(page, false);
    return page;
}

void TestCommentList::readsPagesInOrder()
{
    QSNCommentListViewController *page = open(QStringLiteral("1001"));
    QCOMPARE(page->title(), QStringLiteral("评论列表"));
    // Page 1 holds 10 comments; the wait covers the network round trip.
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas().size(), 10, 5000);
    // Dereferencing is only sound because the wait above already saw a reply to this route.
    const auto first = server().lastRequest(QStringLiteral("Comment&a=latest"));
    QCOMPARE(first->form.value(QStringLiteral("docid")), QStringLiteral("1001"));
    QCOMPARE(first->form.value(QStringLiteral("page")), QStringLiteral("1"));
    QVERIFY(qh::test::listSettled(page->tableView()));
    // A full page of 10 leaves more to load, so the list is not marked complete.
    QVERIFY(!UIScrollViewTRKRefresh::isAllDataLoadingCompleted(page->tableView()));
    QVERIFY(page->commentsEmptyView()->isHidden());
    QCOMPARE(page->tableView()->numberOfRows(0), 10);
    qh::test::saveScreen(m_window, QStringLiteral("comment_list"));

    // Load-more appends page 2 (2 comments: the end).
    const QString firstId = page->model()->datas().first()->id();
    // Asks for page 2 directly, as the load-more footer would.
    page->__requestNetworking(2);
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas().size(), 12, 5000);
    QCOMPARE(server().lastRequest(QStringLiteral("Comment&a=latest"))->form.value(QStringLiteral("page")),
             QStringLiteral("2"));
    // Same first id: 10 + 2 = 12 rows with the originals still on top.
    QCOMPARE(page->model()->datas().first()->id(), firstId);

    // The refresh hook (run when the page shows again, as after the login a
    // comment asked for) replaces the rows with page 1, and load-more goes
    // on from page 2.
    page->__updateData();
    // Waits on the page number of the last request, since the row count stays at 12 until the
    // reply replaces the rows.
    QTRY_COMPARE_WITH_TIMEOUT(server().lastRequest(QStringLiteral("Comment&a=latest"))->form.value(QStringLiteral("page")),
                              QStringLiteral("1"), 5000);
    // Makes sure the page 1 reply has been handled before the rows are counted.
    QVERIFY(qh::test::repliesHandled());
    QVERIFY(qh::test::listSettled(page->tableView()));
    QCOMPARE(page->model()->datas().size(), 10);
    QCOMPARE(page->tableView()->numberOfRows(0), 10);
    // A wheel turn down reaches the end of the list and triggers load-more; asking for page 2
    // again shows the refresh reset the paging to 1.
    qh::test::wheelTurn(page->tableView(), -40);
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas().size(), 12, 5000);
    QCOMPARE(server().lastRequest(QStringLiteral("Comment&a=latest"))->form.value(QStringLiteral("page")),
             QStringLiteral("2"));

    // A pull empties the list before page 1 comes back.
    UIScrollViewTRKRefresh::pullRefresh(page->tableView())->autoRefresh();
    // The pull brings the 12 rows back to page 1's 10.
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas().size(), 10, 5000);
}

void TestCommentList::failedRefreshKeepsCommentsAndPaging_data()
{
    QTest::addColumn<QByteArray>("reply");
    // Three ways for a refresh to bring nothing: an error code with a message, success with no
    // data field, and an empty entry that selects an HTTP 500 fault instead of a reply.
    QTest::newRow("refusal") << QByteArray(R"({"errcode":2,"errmsg":"稍后再试"})");
    QTest::newRow("no data") << QByteArray(R"({"errcode":0,"errmsg":"ok"})");
    QTest::newRow("http 500") << QByteArray();
}

// A refresh (the hook run when the page shows again) that brings nothing
// leaves the comments shown and the paging where they are: the list stays
// at its end after its last page.
void TestCommentList::failedRefreshKeepsCommentsAndPaging()
{
    QFETCH(QByteArray, reply);
    const QString route = QStringLiteral("Comment&a=latest");
    QSNCommentListViewController *page = open(QStringLiteral("1001"));
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas().size(), 10, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    // Page 2 holds only 2 comments, so after it the list is marked complete.
    page->__requestNetworking(2);
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas().size(), 12, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    QVERIFY(UIScrollViewTRKRefresh::isAllDataLoadingCompleted(page->tableView()));

    if (reply.isEmpty())
        server().setFault(route, qh::dev::Fault::http500());
    else
        server().setReply(route, reply);
    // Counts requests first so the wait below is for the refresh's own request, not an earlier
    // one.
    const qsizetype asked = server().requests(route).size();
    page->__updateData();
    QTRY_VERIFY_WITH_TIMEOUT(server().requests(route).size() > asked, 5000);
    QVERIFY(qh::test::repliesHandled());
    QVERIFY(qh::test::listSettled(page->tableView()));
    // Still 12 rows, still complete and no empty view, whatever the failure was.
    QCOMPARE(page->model()->datas().size(), 12);
    QCOMPARE(page->tableView()->numberOfRows(0), 12);
    QVERIFY(UIScrollViewTRKRefresh::isAllDataLoadingCompleted(page->tableView()));
    QVERIFY(page->commentsEmptyView()->isHidden());
}

void TestCommentList::emptyViewComesAndGoes()
{
    // An empty data array is a successful reply with no comments, which shows the empty view.
    server().setReply(QStringLiteral("Comment&a=latest"), R"({"errcode":0,"errmsg":"ok","data":[]})");
    QSNCommentListViewController *page = open(QStringLiteral("1005"));
    QTRY_VERIFY_WITH_TIMEOUT(!page->commentsEmptyView()->isHidden(), 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    qh::test::saveScreen(m_window, QStringLiteral("comment_list_empty"));

    // Comments arrive: the empty view goes.
    server().reset();
    UIScrollViewTRKRefresh::pullRefresh(page->tableView())->autoRefresh();
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas().size(), 10, 5000);
    QVERIFY(page->commentsEmptyView()->isHidden());

    // An empty later page does not bring it back.
    server().setReply(QStringLiteral("Comment&a=latest"), R"({"errcode":0,"errmsg":"ok","data":[]})");
    page->__requestNetworking(3);
    // Two requests since the reset: the pull and page 3.
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(QStringLiteral("Comment&a=latest")).size(), 2, 5000);
    QVERIFY(qh::test::repliesHandled());
    // Only an empty first page shows the empty view; an empty later page leaves it hidden.
    QVERIFY(page->commentsEmptyView()->isHidden());
}

void TestCommentList::postComment_data()
{
    QTest::addColumn<bool>("loggedIn");
    // Each row names the case it covers: logged in, logged out, or a token the server has since
    // forgotten; the last two are refused.
    QTest::addColumn<bool>("forgotten"); // the service no longer knows the session
    QTest::newRow("logged in") << true << false;
    QTest::newRow("logged out: 1010") << false << false;
    QTest::newRow("session the service forgot: 1010") << true << true;
}

void TestCommentList::postComment()
{
    QFETCH(bool, loggedIn);
    QFETCH(bool, forgotten);
    QString token;
    // Left empty when logged out, which is what the posted token is compared with below.
    if (loggedIn)
        token = qh::test::loginSampleUser();
    if (forgotten)
        server().reset();
    QSNCommentListViewController *page = open(QStringLiteral("1007"));
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas().size(), 10, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));

    QTest::mouseClick(page->commentButton(), Qt::LeftButton);
    TRKInputView *sheet = TRKInputView::shareView();
    QTRY_VERIFY(sheet->isOpen());
    sheet->inputTextView()->setPlainText(QStringLiteral("沙发!"));
    qh::test::saveScreen(m_window, QStringLiteral("comment_list_writing"));
    // The sheet's send action; the words go with the page's docid.
    sheet->compeleteButtonResposeEvent();
    // The first message of the row is the posting notice, shown before any reply.
    QCOMPARE(ProgressHud::history().first().text, QStringLiteral("评论发表中"));
    QTRY_VERIFY_WITH_TIMEOUT(server().lastRequest(QStringLiteral("Comment&a=post")).has_value(), 5000);
    const auto post = server().lastRequest(QStringLiteral("Comment&a=post"));
    QCOMPARE(post->form.value(QStringLiteral("docid")), QStringLiteral("1007"));
    QCOMPARE(post->form.value(QStringLiteral("comment")), QStringLiteral("沙发!"));
    QCOMPARE(post->form.value(QStringLiteral("token")), token);

    if (loggedIn && !forgotten) {
        QTRY_COMPARE_WITH_TIMEOUT(ProgressHud::lastKind(), ProgressHud::Kind::Success, 5000);
        // The list reloads from page 1 with the new comment first.
        QTRY_VERIFY_WITH_TIMEOUT(page->model()->datas().first()->comment() == QStringLiteral("沙发!"), 5000);
        // The reload is page 1 again, so it holds 10 rows with the new comment on top.
        QCOMPARE(page->model()->datas().size(), 10);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(ProgressHud::lastKind(), ProgressHud::Kind::Error, 5000);
        QVERIFY(!ProgressHud::lastMessage().isEmpty());
        // The refusal opened the login presenter exactly once.
        QCOMPARE(m_login->presented, 1);
        // A session the service refuses is gone: the login page is a real one.
        QVERIFY(!AppUserInformation::isLogin());
        // A refusal is not retried on its own.
        QCOMPARE(server().requests(QStringLiteral("Comment&a=post")).size(), 1);
        // What was typed is not lost: the login it led to sends it.
        QVERIFY(m_login->loginBlock);
        // Logs in again before running the block, so the resent comment carries the new token.
        const QString fresh = qh::test::loginSampleUser();
        QVERIFY(!fresh.isEmpty());
        // Running the block stands for the login finishing; it is what sends the typed words a
        // second time.
        m_login->loginBlock();
        // Cast to int so both sides of the comparison have one type.
        QTRY_COMPARE_WITH_TIMEOUT(int(server().requests(QStringLiteral("Comment&a=post")).size()), 2, 5000);
        const auto again = server().lastRequest(QStringLiteral("Comment&a=post"));
        QCOMPARE(again->form.value(QStringLiteral("comment")), QStringLiteral("沙发!"));
        QCOMPARE(again->form.value(QStringLiteral("token")), fresh);
        QTRY_COMPARE_WITH_TIMEOUT(ProgressHud::lastKind(), ProgressHud::Kind::Success, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(page->model()->datas().first()->comment() == QStringLiteral("沙发!"), 5000);
    }
}

// Opens the sheet from the page's comment button, types and sends, and checks nothing afterwards;
// callers check what follows.
void TestCommentList::write(QSNCommentListViewController *page, const QString &words)
{
    QTest::mouseClick(page->commentButton(), Qt::LeftButton);
    TRKInputView *sheet = TRKInputView::shareView();
    QTRY_VERIFY(sheet->isOpen());
    sheet->inputTextView()->setPlainText(words);
    sheet->compeleteButtonResposeEvent();
}

// While a comment is out, other words on the same article wait until it
// is in: refused with the reason, they are back in the sheet; nothing but
// the first is posted.
void TestCommentList::otherWordsWaitWhileACommentIsOut()
{
    qh::test::loginSampleUser();
    QSNCommentListViewController *page = open(QStringLiteral("1007"));
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas().size(), 10, 5000);
    // Held, the post stays unanswered until releaseHeld, so the first comment is still out during
    // the second write.
    server().setFault(QStringLiteral("Comment&a=post"), Fault::hold());
    write(page, QStringLiteral("沙发!"));
    // The first write has reached the server within kClaimMs.
    QH_TRY_COMPARE(server().requests(QStringLiteral("Comment&a=post")).size(), 1, qh::test::kClaimMs);
    // Must hold while the first post is still out, before the second write.
    QVERIFY(ProgressHud::leaveWait(m_window));
    TRKInputView *sheet = TRKInputView::shareView();
    QVERIFY(sheet->isOpen());
    write(page, QStringLiteral("板凳!"));
    // The second send is turned away with the busy reason and is never posted.
    QCOMPARE(ProgressHud::lastMessage(), QSNChange::kBusy);
    QVERIFY(sheet->isOpen());
    QCOMPARE(sheet->inputTextView()->toPlainText(), QStringLiteral("板凳!"));
    // Exactly the one held post is released.
    QCOMPARE(server().releaseHeld(QStringLiteral("Comment&a=post")), 1);
    QTRY_VERIFY_WITH_TIMEOUT(page->model()->datas().first()->comment() == QStringLiteral("沙发!"), 5000);
    QVERIFY(qh::test::repliesHandled());
    // Still one post: the refused words were not queued and sent later.
    QCOMPARE(server().requests(QStringLiteral("Comment&a=post")).size(), 1);
    // The user's other words stay theirs.
    QVERIFY(sheet->isOpen());
    QCOMPARE(sheet->inputTextView()->toPlainText(), QStringLiteral("板凳!"));
}

// The connection of a comment drops: the newest comments are read back.
// Taken, it shows (once) and the sheet is not offered with it; not taken,
// the sheet is back with the words and the user reads it was not sent.
// The same words written before are an earlier comment, not this one.
void TestCommentList::commentWithoutAnAnswerIsReadBack_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("taken");
    // takeAndClose lets the server accept the post and then drops the connection; close drops it
    // before the post is taken.
    QTest::newRow("taken, then the connection dropped") << Fault::takeAndClose() << true;
    QTest::newRow("dropped before it was taken") << Fault::close() << false;
}

void TestCommentList::commentWithoutAnAnswerIsReadBack()
{
    QFETCH(Fault, fault);
    QFETCH(bool, taken);
    qh::test::loginSampleUser();
    QSNCommentListViewController *page = open(QStringLiteral("1007"));
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas().size(), 10, 5000);
    // The first post goes through normally, so one earlier comment with the same words is already
    // in the list.
    write(page, QStringLiteral("沙发!"));
    QTRY_VERIFY_WITH_TIMEOUT(page->model()->datas().first()->comment() == QStringLiteral("沙发!"), 5000);
    QVERIFY(qh::test::repliesHandled());
    // The fault applies only to the second post.
    server().setFault(QStringLiteral("Comment&a=post"), fault);
    write(page, QStringLiteral("沙发!"));
    // Counts both posts: the earlier one and the faulted one.
    QH_TRY_COMPARE(server().requests(QStringLiteral("Comment&a=post")).size(), 2, qh::test::kClaimMs);
    QVERIFY(qh::test::repliesHandled());
    TRKInputView *sheet = TRKInputView::shareView();
    QStringList told;
    for (const auto &entry : ProgressHud::history())
        told << entry.text;
    // No message may say the outcome is unknown; on failure every message shown is printed, joined
    // by '|'.
    QVERIFY2(!told.contains(QSNHttp::outcomeUnknownText()), qPrintable(told.join('|')));
    // Counts the rows whose text equals the words that were sent.
    const auto shown = [page] {
        int n = 0;
        for (const auto &comment : page->model()->datas())
            n += comment->comment() == QStringLiteral("沙发!") ? 1 : 0;
        return n;
    };
    // Taken: the earlier comment and this one, 2; not taken: only the earlier one, 1.
    QTRY_COMPARE_WITH_TIMEOUT(shown(), taken ? 2 : 1, 5000);
    // The sheet comes back only when the comment was not taken.
    QCOMPARE(sheet->isOpen(), !taken);
    if (!taken) {
        QCOMPARE(sheet->inputTextView()->toPlainText(), QStringLiteral("沙发!"));
        QCOMPARE(ProgressHud::lastMessage(), QSNChange::kNotTaken);
    }
    // Two posts in both rows: after the dropped connection the comment is read back from the list,
    // not sent again.
    QCOMPARE(server().requests(QStringLiteral("Comment&a=post")).size(), 2);
}

void TestCommentList::likeOnceThenNotAgain()
{
    QSNCommentListViewController *page = open(QStringLiteral("1001"));
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas().size(), 10, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    // Row 0 of section 0; the list has settled, so its cell exists.
    auto *cell = qobject_cast<QSNComemntListCell *>(page->tableView()->cellForRow(qh::IndexPath(0, 0)));
    QVERIFY(cell);
    // The count shown before the click, parsed from the label.
    const int before = cell->likeLabel()->text().toInt();

    QTest::mouseClick(cell->likeBtn(), Qt::LeftButton);
    // The count and the checked state change at the click, before the server answers.
    QCOMPARE(cell->likeLabel()->text(), QString::number(before + 1));
    QVERIFY(cell->likeBtn()->isChecked());
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(QStringLiteral("Comment&a=praise")).size(), 1, 5000);
    const auto praise = server().lastRequest(QStringLiteral("Comment&a=praise"));
    // The like request names the comment by the id of the cell's own result.
    QCOMPARE(praise->form.value(QStringLiteral("id")), cell->result()->id());
    QCOMPARE(praise->form.value(QStringLiteral("docid")), QStringLiteral("1001"));
    qh::test::saveScreen(m_window, QStringLiteral("comment_list_liked"));

    QTest::mouseClick(cell->likeBtn(), Qt::LeftButton);
    // A second click only shows a message: the count stays one up and no request is made.
    QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("已经点过赞了"));
    QCOMPARE(cell->likeLabel()->text(), QString::number(before + 1));
    QVERIFY(cell->likeBtn()->isChecked());
    // Lets any reply be handled first, so a second like request would be counted.
    QVERIFY(qh::test::repliesHandled());
    QCOMPARE(server().requests(QStringLiteral("Comment&a=praise")).size(), 1);
}

void TestCommentList::failedLikeIsUndone_data()
{
    QTest::addColumn<bool>("refused");
    // Refused is an error code with a message; the other row is an HTTP 500.
    QTest::newRow("refused") << true;
    QTest::newRow("server error") << false;
}

void TestCommentList::failedLikeIsUndone()
{
    QFETCH(bool, refused);
    QSNCommentListViewController *page = open(QStringLiteral("1002"));
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas().size(), 10, 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    server().setFault(QStringLiteral("Comment&a=praise"),
                      refused ? Fault::errorCode(1, QStringLiteral("点赞失败")) : Fault::http500());
    // Row 1 of article 1002, a different comment from the one liked in likeOnceThenNotAgain.
    auto *cell = qobject_cast<QSNComemntListCell *>(page->tableView()->cellForRow(qh::IndexPath(0, 1)));
    QVERIFY(cell);
    const QString before = cell->likeLabel()->text();
    QTest::mouseClick(cell->likeBtn(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ProgressHud::lastKind(), ProgressHud::Kind::Error, 5000);
    if (refused)
        QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("点赞失败"));
    // After the failure the count and the button are back where they were.
    QCOMPARE(cell->likeLabel()->text(), before);
    QVERIFY(!cell->likeBtn()->isChecked());
    // Liking again is possible.
    server().clearFaults();
    QTest::mouseClick(cell->likeBtn(), Qt::LeftButton);
    QCOMPARE(cell->likeLabel()->text(), QString::number(before.toInt() + 1));
    // Two requests: the failed one and this one.
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(QStringLiteral("Comment&a=praise")).size(), 2, 5000);
}

void TestCommentList::outsideTextStaysText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("comment");
    // Markup in the name and the comment, plus a comment of 200,000 copies of one character, well
    // over any label cap.
    QTest::newRow("picture markup") << QStringLiteral("<b>访客</b>")
                                    << QStringLiteral("<img src=\"/nonexistent/qinghe-picture.png\">看图");
    QTest::newRow("link markup") << QStringLiteral("<i>x</i>") << QStringLiteral("<a href=\"http://example.com\">点我</a>");
    QTest::newRow("table markup") << QStringLiteral("<font color=red>红</font>")
                                  << QStringLiteral("<table><tr><td>1</td></tr></table>&amp;");
    QTest::newRow("200,000 characters") << QStringLiteral("长评") << QString(200000, QChar(0x8bc4));
}

// A comment is whatever another user typed: every label of its row shows it
// as the characters it is, and a huge one is cut before it is laid out.
void TestCommentList::outsideTextStaysText()
{
    QFETCH(QString, name);
    QFETCH(QString, comment);
    // One comment row with all fields as strings, an empty avatar and the data row's name and
    // comment.
    const QJsonObject row{{"id", "h1"}, {"docid", "1001"}, {"uid", "9"}, {"username", name},
                          {"comment", comment}, {"ctime", "1700000000"}, {"praise_num", "3"}, {"avatar", ""}};
    server().setReply(QStringLiteral("Comment&a=latest"),
                      QJsonDocument(QJsonObject{{"errcode", 0}, {"errmsg", ""}, {"data", QJsonArray{row}}})
                          .toJson(QJsonDocument::Compact));
    QSNCommentListViewController *page = open(QStringLiteral("1001"));
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->datas().size(), 1, 5000);
    QSNComemntListCell *cell = nullptr;
    // Assigns the cell inside the wait and retries until it exists and is visible.
    QTRY_VERIFY_WITH_TIMEOUT((cell = page->findChild<QSNComemntListCell *>()) && cell->isVisible(), 5000);
    QVERIFY(qh::test::listSettled(page->tableView()));
    // The cut is read from the labels below, not from how long a paint took.
    qh::test::saveScreen(m_window, QStringLiteral("comment_list_outside_text_%1").arg(QTest::currentDataTag()).replace(' ', '_'));

    bool sawName = false;
    bool sawComment = false;
    for (QLabel *label : cell->findChildren<QLabel *>()) {
        if (label->text().isEmpty())
            continue;
        // A label passes if it is set to plain text, or if its text would not be taken as rich
        // text anyway; markup shown with automatic format fails, and the first 80 characters are
        // printed.
        QVERIFY2(label->textFormat() == Qt::PlainText || !Qt::mightBeRichText(label->text()),
                 qPrintable(label->text().left(80)));
        // No label holds more than the cap, however long the comment.
        QVERIFY(label->text().size() <= qh::kLabelTextCap);
        // The name is short enough to be shown whole and exactly.
        sawName = sawName || label->text() == name;
        // The comment must be shown exactly as cappedText gives it; for the 200,000-character row
        // that is the cut text.
        sawComment = sawComment || label->text() == qh::cappedText(comment);
    }
    QVERIFY(sawName);
    QVERIFY(sawComment);
    // The row's height stays bounded, so the cut happens before layout.
    QVERIFY(cell->height() < 3000);
}

// Creates the application and runs every slot; the moc include is needed because Q_OBJECT sits in
// this .cpp file.
QTEST_MAIN(TestCommentList)
#include "tst_commentlist.moc"
