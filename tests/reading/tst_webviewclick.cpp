// The web command object: the follow and favourite requests against the
// development server on loopback; without a browser, what each address a
// page sends means, the page script object's texts and the configured
// hosts; and in a real engine, that a foreign frame inside our page
// commands nothing.
#include "pageparts/web/qsncommentpage.h"
#include "pageparts/web/qsnjavascript.h"
#include "pageparts/web/qsnwebhosts.h"
#include "core/qsnchange.h"
#include "pageparts/web/qsnwebviewclick.h"

#include "core/appuserinformation.h"
#include "core/qsndefaultresult.h"
#include "core/qsnupdatedatas.h"
#include "platform/base/appconfig.h"
#include "platform/views/appwindow.h"
#include "platform/views/navigationstack.h"
#include "platform/views/pageregistry.h"
#include "platform/widgets/progresshud.h"
#include "platform/widgets/webview.h"
#include "support/devserverfixture.h"
#include "support/foreignsite.h"
#include "support/login.h"
#include "support/pagewindow.h"
#include "support/testsupport.h"
#include "support/webwaits.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <optional>

using qh::ProgressHud;
using qh::dev::Fault;

namespace {

// Counts the success and failure callbacks a request fired, plus the last message either one
// carried. The tests hold it through a shared_ptr that each lambda captures by value, so the
// counts stay valid even if the object that keeps a callback outlives the test's scope.
struct Calls
{
    // Tests wait for success + failure to reach exactly 1, then check it stays 1 after a round
    // trip.
    int success = 0;
    int failure = 0;
    // Written by whichever callback ran last. In the favourite tests both callbacks write it, so
    // it holds the text of the single outcome.
    QString message;
};

// A page that shows web content and hands every request to the command
// object as the article page does: with itself, its record and the
// record's three pictures. It records the comment-list and reply commands
// the article page would act on.
class CommandPage : public qh::Page, public qh::WebViewDelegate, public QSNCommentPage
{
    Q_OBJECT
    Q_INTERFACES(QSNCommentPage)
public:
    // Builds a page that is all web view, with no margins. It routes every navigation through
    // itself and gives its record a docid, a uid and an author. The author-space row of the
    // foreign-frame test expects "20001" to come from this uid.
    CommandPage()
    {
        // Parented to the page, so the view is deleted with it and goes where the page goes in the
        // stack.
        web = new qh::WebView(this);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(web);
        // Set before any load, so the very first navigation already reaches
        // webViewShouldStartLoad.
        web->setDelegate(this);
        record.setDocid(QStringLiteral("1001"));
        record.setUid(QStringLiteral("20001"));
        record.setAuthor(QStringLiteral("作者"));
    }

    // Returns true to let the engine load the address and false to stop it. The decision comes
    // from the command object, except for an empty address.
    bool webViewShouldStartLoad(qh::WebView *view, const qh::NavigationRequest &request) override
    {
        const QString text = request.url.toString();
        // An empty address is let through without asking the command object.
        if (text.isEmpty())
            return true;
        // Passes the whole request along with its type, so the command object can see which frame
        // asked and who initiated it. It also passes the three pictures, so gallery commands have
        // pictures to index.
        return click.webView(view, text, this, pictures, request.type, &record, request);
    }
    // Only records the docid, so the test can check that exactly one comment-list command arrived,
    // and with which value.
    void __showCommentList(const QString &docid) override { commentLists << docid; }
    // Keeps the reply name and drops the first argument; tests compare this list against the name
    // in the link.
    void __postCommentWithUid(const QString &, const QString &name) override { replies << name; }

    qh::WebView *web = nullptr;
    QSNWebViewClick click;
    QSNDefaultResult record;
    // Three pictures, matching the pictureCount of 3 that the command-table rows use for gallery
    // commands.
    const QVariantList pictures{QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")};
    QStringList commentLists;
    QStringList replies;
};

} // namespace

class TestWebViewClick : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void followReplies_data();
    void followReplies();
    void followAfterLoginReopensArticle();
    void followCancelledLoginSendsNothing();
    void favourite_data();
    void favourite();
    void favouriteWithoutTokenSendsNothing();
    void commandTable_data();
    void commandTable();
    void foreignFramesCommandNothing_data();
    void foreignFramesCommandNothing();
    void epaperScriptRule_data();
    void epaperScriptRule();
    void configuredHosts_data();
    void configuredHosts();
    void scriptTexts();
    void scriptValuesEscaped_data();
    void scriptValuesEscaped();
    void pageGlobalAsInt32_data();
    void pageGlobalAsInt32();
    void foreignFrameLinkCommandsNothing_data();
    void foreignFrameLinkCommandsNothing();

private:
    // The fixture's server, reset by init() before each test function.
    qh::dev::DevServer &server() { return m_server->server(); }
    // A request sent now and answered: whatever the code under test would
    // have sent or run before it, it has by the time this returns.
    bool roundTrip();

    // The server lives for the whole run, while the profile is made fresh for each test function
    // in init() and dropped in cleanup().
    std::unique_ptr<qh::test::DevServerFixture> m_server;
    std::unique_ptr<qh::test::TempProfile> m_profile;
};

// Starts the development server once. If it never becomes ready, this check stops the run before
// any test depends on it.
void TestWebViewClick::initTestCase()
{
    m_server = std::make_unique<qh::test::DevServerFixture>();
    QVERIFY(m_server->isReady());
}

// Gives each test a fresh profile, a logged-out user, a server with no faults or recorded
// requests, and an empty progress history, so lastKind and lastMessage only reflect that test.
void TestWebViewClick::init()
{
    m_profile = std::make_unique<qh::test::TempProfile>();
    AppUserInformation::logout();
    server().reset();
    ProgressHud::clearHistory();
}

// Undoes what single tests install: the recording login presenter and the article page class
// registration. Logging out comes before the profile is dropped.
void TestWebViewClick::cleanup()
{
    AppUserInformation::logout();
    AppUserInformation::setLoginPresenter(nullptr);
    qh::PageRegistry::instance().unregisterPage(QSNWebViewClick::kArticlePageClass);
    ProgressHud::dismissAll();
    m_profile.reset();
}

void TestWebViewClick::cleanupTestCase()
{
    m_server.reset();
}

// Sends a GET to App&a=init and waits up to 10 seconds for either callback. Both callbacks set
// done, so a failed answer still ends the wait. It returns false only on timeout, which callers
// turn into a failed check.
bool TestWebViewClick::roundTrip()
{
    // Through the same reader as the requests under test, which answers in
    // the order replies are handed in.
    TRKModel sender;
    // Captured by reference. The callbacks can only run while qWaitFor spins the event loop inside
    // this function.
    bool done = false;
    sender.GET(qh::AppConfig::instance().contentUrl(QStringLiteral("App&a=init")), {},
               [&done](const QVariant &) { done = true; }, [&done](const QString &) { done = true; });
    return QTest::qWaitFor([&] { return done; }, 10000);
}

// One row per outcome of a follow or unfollow: the expected callback counts and the kind of
// progress message that is left showing.
void TestWebViewClick::followReplies_data()
{
    QTest::addColumn<bool>("follow");
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("fault"); // 0 none, 1 errcode 1, 2 HTTP 500, 3 not JSON
    QTest::addColumn<int>("successes");
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("hudKind");

    QTest::newRow("follow") << true << "Zone&a=follow" << 0 << 1 << 0 << int(ProgressHud::Kind::Success);
    QTest::newRow("unfollow") << false << "Zone&a=unfollow" << 0 << 1 << 0 << int(ProgressHud::Kind::Success);
    // The server answers with errcode 1. Below, the progress message carries the server's text and
    // the failure callback gets an empty message.
    QTest::newRow("refused is an error") << true << "Zone&a=follow" << 1 << 0 << 1 << int(ProgressHud::Kind::Error);
    // Every outcome is told where the request is made, once.
    QTest::newRow("transport failure") << true << "Zone&a=follow" << 2 << 0 << 1 << int(ProgressHud::Kind::Error);
    // A body that is not JSON gives the failure callback a fixed message instead of the server's.
    QTest::newRow("not JSON") << false << "Zone&a=unfollow" << 3 << 0 << 1 << int(ProgressHud::Kind::Error);
}

// Logs in, arms the fault, calls the follow, and waits for exactly one callback. It then checks
// the form fields sent, that the update manager moved on by one generation for this uid, and which
// progress message was shown.
void TestWebViewClick::followReplies()
{
    QFETCH(bool, follow);
    QFETCH(QString, route);
    QFETCH(int, fault);
    QFETCH(int, successes);
    QFETCH(int, failures);
    QFETCH(int, hudKind);

    // Logs in first, so the follow is sent straight away; the login-presenter path is covered by
    // the next two tests.
    const QString token = qh::test::loginSampleUser();
    QVERIFY(!token.isEmpty());
    if (fault == 1)
        server().setFault(route, Fault::errorCode(1, QStringLiteral("关注失败了")));
    else if (fault == 2)
        server().setFault(route, Fault::http500());
    else if (fault == 3)
        server().setFault(route, Fault::notJson());
    // Cleared after logging in, so the progress checks below only see what the follow produced.
    ProgressHud::clearHistory();
    // Taken before the call. The +1 check below holds on every row, failures included, so exactly
    // one update is recorded per request whatever the answer.
    const int generation = QSNUpdateDatas::updateManager()->updateDataCount();

    QSNWebViewClick click;
    auto calls = std::make_shared<Calls>();
    click.__follorWitiIsFollor(
        follow, QStringLiteral("20002"), [calls] { ++calls->success; },
        [calls](const QString &message) {
            ++calls->failure;
            calls->message = message;
        });
    // Waits up to 5 seconds for the first callback. The round trip after it shows that no second
    // callback is still pending.
    QTRY_COMPARE_WITH_TIMEOUT(calls->success + calls->failure, 1, 5000);
    QVERIFY(roundTrip()); // no second answer follows
    QCOMPARE(calls->success, successes);
    QCOMPARE(calls->failure, failures);

    const auto sent = server().lastRequest(route);
    QVERIFY(sent.has_value());
    QCOMPARE(sent->form.value(QStringLiteral("uid")), QStringLiteral("20002"));
    QCOMPARE(sent->form.value(QStringLiteral("token")), token);
    // One generation per request, on every row: the update is recorded even when the server
    // refuses or the transport fails.
    QCOMPARE(QSNUpdateDatas::updateManager()->updateDataCount(), generation + 1);
    QCOMPARE(QSNUpdateDatas::updateManager()->uid(), QStringLiteral("20002"));

    // Success for a plain answer; Error for the refusal, the HTTP 500 and the non-JSON body.
    QCOMPARE(int(ProgressHud::lastKind()), hudKind);
    if (fault == 0)
        QVERIFY(!ProgressHud::lastMessage().isEmpty());
    // On a refusal the server's text goes only to the progress message, and the failure callback
    // gets an empty message.
    if (fault == 1) {
        QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("关注失败了"));
        QVERIFY(calls->message.isEmpty());
    }
    // A transport failure hands the failure callback a non-empty message.
    if (fault == 2)
        QVERIFY(!calls->message.isEmpty());
    if (fault == 3)
        QCOMPARE(calls->message, QStringLiteral("请求失败"));
}

// Logged out, a follow presents the login and sends nothing. After login, the article page is
// replaced by a fresh one built from the record. The follow is then sent with the new token, and
// followChanged fires once for the uid.
void TestWebViewClick::followAfterLoginReopensArticle()
{
    // Installs a presenter that counts presentations and keeps the block to run on login, so the
    // test can play the login itself.
    auto login = qh::test::RecordingLoginPresenter::install();
    // The article page the follow came from, on a stack in the key window.
    qh::PageRegistry::instance().registerPage(QSNWebViewClick::kArticlePageClass, [] { return new qh::Page; });
    QSignalSpy changed(QSNChangeState::instance(), &QSNChangeState::followChanged);
    qh::AppWindow window;
    auto *root = new qh::Page;
    // A root plus the article page make two pages. After login there are still two, so the article
    // was replaced rather than covered by a new page.
    auto *stack = new qh::NavigationStack(root);
    window.setRootPage(stack);
    window.makeKeyAndVisible();
    auto *article = new qh::Page;
    stack->pushPage(article, false);

    QSNDefaultResult record;
    record.setDocid(QStringLiteral("1002"));
    record.setUrl(QUrl(m_server->baseUrl() + QStringLiteral("static/article.html?id=1002")));
    QSNWebViewClick click;
    // The record supplies the docid and url for the reopened article, and the view controller is
    // the page to be replaced.
    click.setModel(&record);
    click.setViewController(article);

    auto calls = std::make_shared<Calls>();
    click.__follorWitiIsFollor(true, QStringLiteral("20002"), [calls] { ++calls->success; },
                               [calls](const QString &) { ++calls->failure; });
    // Checked without waiting: the login is presented during the follow call itself.
    QCOMPARE(login->presented, 1);
    QVERIFY(roundTrip());
    // After the round trip, nothing reached the follow route while logged out.
    QVERIFY(!server().lastRequest(QStringLiteral("Zone&a=follow")).has_value());

    // Logs in behind the presenter's back and then runs the stored block, as a finished login
    // would.
    const QString token = qh::test::loginSampleUser();
    QVERIFY(!token.isEmpty());
    login->loginBlock();

    QCOMPARE(stack->pages().size(), 2);
    qh::Page *fresh = stack->topPage();
    QVERIFY(fresh != article);
    // The fresh page gets the record's docid and url as properties.
    QCOMPARE(fresh->property("docid").toString(), QStringLiteral("1002"));
    QCOMPARE(fresh->property("url").toUrl(), record.url());
    // Every page that shows the author, the fresh one too, hears that the
    // follow was taken.
    QVERIFY(changed.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(calls->success, 1, 5000);
    QCOMPARE(changed.size(), 1);
    // The signal carries the followed uid and true for a follow.
    QCOMPARE(changed.first().at(0).toString(), QStringLiteral("20002"));
    QVERIFY(changed.first().at(1).toBool());
    // The token is the one from the login made after the tap, not one from before it.
    QCOMPARE(server().lastRequest(QStringLiteral("Zone&a=follow"))->form.value(QStringLiteral("token")), token);
}

// The click is destroyed while the login is still up. Dropping the login block afterwards runs
// nothing and sends no unfollow.
void TestWebViewClick::followCancelledLoginSendsNothing()
{
    auto login = qh::test::RecordingLoginPresenter::install();
    auto calls = std::make_shared<Calls>();
    {
        QSNWebViewClick click;
        click.__follorWitiIsFollor(false, QStringLiteral("20001"), [calls] { ++calls->success; },
                                   [calls](const QString &) { ++calls->failure; });
    }
    QCOMPARE(login->presented, 1);
    // The page is dropped without a login: nothing runs, nothing is sent.
    login->loginBlock = {};
    QVERIFY(roundTrip());
    QCOMPARE(calls->success + calls->failure, 0);
    // No unfollow request reached the server at all.
    QVERIFY(server().requests(QStringLiteral("Zone&a=unfollow")).isEmpty());
}

// Columns as in followReplies_data, without a progress-kind column; rows with a fault also check
// what the callbacks received.
void TestWebViewClick::favourite_data()
{
    QTest::addColumn<bool>("add");
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("fault"); // 0 none, 1 errcode 1, 2 HTTP 500
    QTest::addColumn<int>("successes");
    QTest::addColumn<int>("failures");

    QTest::newRow("add") << true << "Favor&a=post" << 0 << 1 << 0;
    QTest::newRow("remove") << false << "Favor&a=cancel" << 0 << 1 << 0;
    QTest::newRow("refused") << true << "Favor&a=post" << 1 << 0 << 1;
    // A transport failure reaches neither callback; only the Error progress message tells of it,
    // which is why the test waits on that instead.
    QTest::newRow("transport failure") << false << "Favor&a=cancel" << 2 << 0 << 0;
}

// Logs in, arms the fault, and calls favoredWithId with docid 1003. It waits for the request and
// then for the one outcome, and checks the form fields and the message handed to the callback.
void TestWebViewClick::favourite()
{
    QFETCH(bool, add);
    QFETCH(QString, route);
    QFETCH(int, fault);
    QFETCH(int, successes);
    QFETCH(int, failures);

    const QString token = qh::test::loginSampleUser();
    QVERIFY(!token.isEmpty());
    if (fault == 1)
        server().setFault(route, Fault::errorCode(1, QStringLiteral("收藏失败")));
    else if (fault == 2)
        server().setFault(route, Fault::http500());
    ProgressHud::clearHistory();

    QSNWebViewClick click;
    auto calls = std::make_shared<Calls>();
    click.favoredWithId(
        QStringLiteral("1003"), add,
        [calls](const QString &message) {
            ++calls->success;
            calls->message = message;
        },
        [calls](const QString &message) {
            ++calls->failure;
            calls->message = message;
        });
    // The request must reach the server before any outcome can be awaited.
    QTRY_VERIFY_WITH_TIMEOUT(server().lastRequest(route).has_value(), 5000);
    // With HTTP 500 no callback runs, so the wait is on the progress kind.
    if (fault == 2)
        QTRY_COMPARE_WITH_TIMEOUT(ProgressHud::lastKind(), ProgressHud::Kind::Error, 5000);
    else
        QTRY_COMPARE_WITH_TIMEOUT(calls->success + calls->failure, 1, 5000);
    QVERIFY(roundTrip()); // no second answer follows
    QCOMPARE(calls->success, successes);
    QCOMPARE(calls->failure, failures);

    const auto sent = server().lastRequest(route);
    // Each request carries the docid and the token from the login above.
    QCOMPARE(sent->form.value(QStringLiteral("docid")), QStringLiteral("1003"));
    QCOMPARE(sent->form.value(QStringLiteral("token")), token);
    // The success callback gets a different fixed message for adding and for removing.
    if (fault == 0)
        QCOMPARE(calls->message, add ? QStringLiteral("收藏成功") : QStringLiteral("已取消收藏"));
    // Unlike a follow, a refused favourite hands the server's text to the failure callback.
    if (fault == 1)
        QCOMPARE(calls->message, QStringLiteral("收藏失败"));
}

// Without a login, favoredWithId shows the error progress message at once and sends nothing.
// Neither callback runs, even after a round trip.
void TestWebViewClick::favouriteWithoutTokenSendsNothing()
{
    QSNWebViewClick click;
    auto calls = std::make_shared<Calls>();
    click.favoredWithId(QStringLiteral("1003"), true, [calls](const QString &) { ++calls->success; },
                        [calls](const QString &) { ++calls->failure; });
    // Checked without waiting: the message is set during the call.
    QCOMPARE(ProgressHud::lastKind(), ProgressHud::Kind::Error);
    QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("登录后才能收藏"));
    QVERIFY(roundTrip());
    QCOMPARE(calls->success + calls->failure, 0);
    QVERIFY(server().requests(QStringLiteral("Favor&a=post")).isEmpty());
}

// How commandForURL reads each address. The result depends on the host, on the request type, on
// the picture count and on the last path piece. For dash-separated commands the value comes from
// the piece after the last dash: "guangzu-gz-77-replay" gives "replay" and "replay-5-a-b" gives
// "b".
void TestWebViewClick::commandTable_data()
{
    QTest::addColumn<QString>("url");      // "B/" is the development server's base
    QTest::addColumn<int>("type");         // qh::NavigationRequest::Type
    QTest::addColumn<int>("pictures");
    QTest::addColumn<int>("kind");         // QSNWebCommand::Kind
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("value2");

    using K = QSNWebCommand::Kind;
    const int link = int(qh::NavigationRequest::Type::LinkClicked);
    const int other = int(qh::NavigationRequest::Type::Other);
    const int redirect = int(qh::NavigationRequest::Type::Redirect);

    // Only action:unlogin is a command; any other action: address comes back as a plain load.
    QTest::newRow("login") << "action:unlogin" << other << 0 << int(K::Unlogin) << "" << "";
    QTest::newRow("other action") << "action:login" << other << 0 << int(K::Load) << "" << "";
    QTest::newRow("article link tap") << "B/friends.php?m=Doc&a=detail&id=123" << link << 0 << int(K::Article)
                                      << "123" << "";
    // An article link opens the article only when tapped. Reached by redirect or by script, it
    // just loads.
    QTest::newRow("article link by redirect") << "B/friends.php?m=Doc&a=detail&id=123" << redirect << 0
                                              << int(K::Load) << "" << "";
    QTest::newRow("article link by script") << "B/friends.php?m=Doc&a=detail&id=123" << other << 0
                                            << int(K::Load) << "" << "";
    // The id must end the query: with "&from=feed" after it, the address is no longer an article
    // link.
    QTest::newRow("article link, last part no id") << "B/friends.php?m=Doc&a=detail&id=123&from=feed" << link
                                                   << 0 << int(K::Load) << "" << "";
    QTest::newRow("article path on another host") << "http://evil.example/friends.php?m=Doc&a=detail&id=123" << link
                                                  << 0 << int(K::Load) << "" << "";
    // HOST is our host:port, placed inside the query of a foreign address. Only the address's own
    // host counts, so this loads.
    QTest::newRow("article address inside a query") << "http://evil.example/r?to=HOST/friends.php?m=Doc&a=detail&id=1"
                                                    << link << 0 << int(K::Load) << "" << "";
    // The pay command's value is the whole address, after B/ has been filled in.
    QTest::newRow("pay link") << "B/api.php?m=Zorfipay&a=index&uid=20001" << link << 0 << int(K::Pay)
                              << "B/api.php?m=Zorfipay&a=index&uid=20001" << "";
    // A pay link counts for the Other type as well as for a tap, unlike the article link.
    QTest::newRow("pay link by script") << "B/api.php?m=Zorfipay&a=index" << other << 0 << int(K::Pay)
                                        << "B/api.php?m=Zorfipay&a=index" << "";
    QTest::newRow("pay path on another host") << "http://evil.example/api.php?m=Zorfipay" << link << 0
                                              << int(K::Load) << "" << "";
    // With pictures the value is the index "2". With none the command is Ignored, not Load, so the
    // address is not loaded either.
    QTest::newRow("gallery") << "B/static/imgindex-2" << other << 3 << int(K::Gallery) << "2" << "";
    QTest::newRow("gallery without pictures") << "B/static/imgindex-2" << other << 0 << int(K::Ignored) << ""
                                              << "";
    QTest::newRow("gallery word not last") << "B/imgindex/page.html" << link << 3 << int(K::Load) << "" << "";
    QTest::newRow("comment list") << "B/static/replaylist-88" << other << 0 << int(K::CommentList) << "88"
                                  << "";
    // The id is not checked to be a number: "Nan" and an empty id pass through as they are.
    QTest::newRow("comment list Nan") << "B/static/replaylist-Nan" << other << 0 << int(K::CommentList)
                                      << "Nan" << "";
    QTest::newRow("comment list empty id") << "B/static/replaylist-" << other << 0 << int(K::CommentList) << ""
                                           << "";
    QTest::newRow("gallery resolved on a foreign host") << "http://news.example.org/imgindex-1" << other << 3
                                                        << int(K::Ignored) << "" << "";
    QTest::newRow("comment list before reply") << "B/static/replaylist-replay-1" << other << 0
                                               << int(K::CommentList) << "1" << "";
    QTest::newRow("follow") << "B/static/guangzu-gz-77" << other << 0 << int(K::Follow) << "77" << "";
    QTest::newRow("unfollow") << "B/static/guangzu-cancel-77" << other << 0 << int(K::Unfollow) << "77" << "";
    QTest::newRow("follow resolved on a foreign host") << "http://news.example.org/guangzu-gz-77" << other << 0
                                                       << int(K::Ignored) << "" << "";
    QTest::newRow("follow word alone") << "B/static/guangzu" << other << 0 << int(K::Load) << "" << "";
    QTest::newRow("follow unknown verb") << "B/static/guangzu-x-77" << other << 0 << int(K::Load) << "" << "";
    QTest::newRow("follow before reply") << "B/static/guangzu-gz-77-replay" << other << 0 << int(K::Follow)
                                         << "replay" << "";
    QTest::newRow("reply") << "B/static/replay-5-amy" << other << 0 << int(K::Reply) << "amy" << "replay";
    QTest::newRow("reply name with dash") << "B/static/replay-5-a-b" << other << 0 << int(K::Reply) << "b"
                                          << "replay";
    // The percent-encoded name arrives as text, compared here with the same text built from UTF-8.
    QTest::newRow("reply Chinese name") << "B/static/replay-6-%E8%80%81%E7%8E%8B" << other << 0
                                        << int(K::Reply) << QString::fromUtf8("老王") << "replay";
    QTest::newRow("reply word not last") << "B/replay/page.html" << link << 0 << int(K::Load) << "" << "";
    QTest::newRow("author space") << "B/static/avatar" << other << 0 << int(K::AuthorSpace) << "" << "";
    // A last path piece "avatar.png" under pics also opens the author space, like the bare word
    // "avatar".
    QTest::newRow("avatar picture page") << "B/pics/avatar.png" << link << 0 << int(K::AuthorSpace) << "" << "";
    QTest::newRow("ordinary page") << "B/static/index.html" << link << 0 << int(K::Load) << "" << "";
    QTest::newRow("foreign page") << "http://news.example.org/a.html" << link << 0 << int(K::Load) << "" << "";
}

// Fills in the base and host placeholders, runs commandForURL with the row's type and picture
// count, and compares the kind, the value and the second value. load() must be true exactly for
// Load.
void TestWebViewClick::commandTable()
{
    QFETCH(QString, url);
    QFETCH(int, type);
    QFETCH(int, pictures);
    QFETCH(int, kind);
    QFETCH(QString, value);
    QFETCH(QString, value2);

    const QString base = m_server->baseUrl(); // "http://127.0.0.1:PORT/"
    const QString host = QUrl(base).host() + QLatin1Char(':') + QString::number(QUrl(base).port());
    auto fill = [&](QString text) {
        return text.replace(QLatin1String("B/"), base).replace(QLatin1String("HOST"), host);
    };
    QSNWebContext context;
    context.pictureCount = pictures;
    const QSNWebCommand command =
        QSNWebViewClick::commandForURL(fill(url), qh::NavigationRequest::Type(type), context);
    QCOMPARE(int(command.kind), kind);
    // Ignored is not a load, so load() separates it from Load.
    QCOMPARE(command.load(), kind == int(QSNWebCommand::Kind::Load));
    QCOMPARE(command.value, fill(value));
    QCOMPARE(command.value2, value2);
}

// Inside our own article, a foreign frame (an advert, an embedded page) may
// send a relative command into the main frame, which then resolves against
// the foreign document: no command of ours. (Who may send the others is
// the command gate's: see tst_webcommandgate.)
void TestWebViewClick::foreignFramesCommandNothing_data()
{
    // Each helper word, resolved against a foreign frame's folder, must come back as Ignored.
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("kind");

    using K = QSNWebCommand::Kind;
    const QString evil = QStringLiteral("http://ads.example.org/frame/");
    const QStringList commands{"guangzu-gz-77", "guangzu-cancel-77", "replay-5-amy", "replaylist-88",
                               "imgindex-1", "avatar"};
    // One row per word, named after it; all of them use the same foreign folder.
    for (const QString &c : commands)
        QTest::addRow("%s resolved in a foreign frame", qPrintable(c)) << evil + c << int(K::Ignored);
    // An ordinary page from that host is still a load; only command words are ignored.
    QTest::newRow("ordinary page in a sub-frame") << "http://ads.example.org/banner.html" << int(K::Load);
    // The same commands from the article itself are commands.
    QTest::newRow("follow from the article") << "B/static/guangzu-gz-77" << int(K::Follow);
    QTest::newRow("reply from the article") << "B/static/replay-5-amy" << int(K::Reply);
    QTest::newRow("login from the article") << "action:unlogin" << int(K::Unlogin);
}

// Uses the Other type, as the page script's helpers do, and 3 pictures. So the gallery row is
// Ignored for its host alone, not for a lack of pictures.
void TestWebViewClick::foreignFramesCommandNothing()
{
    QFETCH(QString, url);
    QFETCH(int, kind);

    const QString base = m_server->baseUrl();
    QSNWebContext context;
    context.pictureCount = 3;
    const QSNWebCommand command = QSNWebViewClick::commandForURL(QString(url).replace(QLatin1String("B/"), base),
                                                                 qh::NavigationRequest::Type::Other, context);
    QCOMPARE(int(command.kind), kind);
}

// On the e-paper host the answer follows whether the address holds "content_", and both rows set
// the flag to the opposite value. Elsewhere the answer is the flag itself.
void TestWebViewClick::epaperScriptRule_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("joinJS");
    QTest::addColumn<bool>("answer");

    QTest::newRow("e-paper page, no content_") << "http://paper.example.net/ipaper/index.html" << true << false;
    QTest::newRow("e-paper content page") << "http://paper.example.net/ipaper/content_12.html" << false << true;
    QTest::newRow("elsewhere, flag set") << "http://127.0.0.1:9/x.html" << true << true;
    QTest::newRow("elsewhere, flag clear") << "http://127.0.0.1:9/content_1.html" << false << false;
}

void TestWebViewClick::epaperScriptRule()
{
    QFETCH(QString, url);
    QFETCH(bool, joinJS);
    QFETCH(bool, answer);
    // Points the e-paper host at the rows' host for this check only.
    qh::AppConfig::instance().setValue(QStringLiteral("epaper/host"), QStringLiteral("paper.example.net"));
    QCOMPARE(QSNWebViewClick::isEpaperJoinJavaScriptWithURL(url, joinJS), answer);
    // Reloads the fixture's settings so later tests see the development server's hosts again.
    qh::AppConfig::instance().load(m_server->settingsFile());
}

// Only our content host with its exact port counts. A prefix match, a match in the query, or a
// file, about or data address never does.
void TestWebViewClick::configuredHosts_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("configured");

    QTest::newRow("content host") << "B/static/article.html" << true;
    QTest::newRow("other port") << "http://127.0.0.1:1/static/article.html" << false;
    QTest::newRow("host as a prefix") << "http://127.0.0.1.evil.example:PORT/" << false;
    QTest::newRow("host in the query") << "http://evil.example/?127.0.0.1:PORT/" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("blank") << "about:blank" << false;
    QTest::newRow("data") << "data:text/html,<p>x</p>" << false;
}

void TestWebViewClick::configuredHosts()
{
    QFETCH(QString, url);
    QFETCH(bool, configured);
    const QUrl base(m_server->baseUrl());
    // B/ becomes the base URL and PORT its port number, so the prefix and query rows use the real
    // port.
    url.replace(QLatin1String("B/"), base.toString()).replace(QLatin1String("PORT"), QString::number(base.port()));
    QCOMPARE(QSNWebHosts::isConfiguredHost(QUrl(url)), configured);
}

// fullScripts gives six texts in a fixed order. The first records the version and the two flags as
// 1 or 0, plus the token. The rest define helpers that navigate to the relative words
// commandForURL reads. shortScript carries only the version, the installed mark and the token.
void TestWebViewClick::scriptTexts()
{
    const QStringList full = QSNJavascript::fullScripts(QStringLiteral("3.0.0"), true, false, QString());
    QCOMPARE(full.size(), 6);
    QCOMPARE(full.at(0), QStringLiteral("var qsapp={}; qsapp.user={} ;qsapp.version ='3.0.0';qsapp.installed=1;"
                                        "qsapp.user.is_followd_author=1;qsapp.user.is_logined=0;qsapp.user.token='';"));
    // Each helper sets location.href to a relative word such as "guangzu-gz-"+uid. The word
    // resolves against the page's own address, so it reaches the same rules as the command table.
    QCOMPARE(full.at(1), QStringLiteral("qsapp.unfollow=function(uid){window.location.href= 'guangzu-'+'cancel-'+uid; };"
                                        "qsapp.follow=function(uid){window.location.href= 'guangzu-'+'gz-'+uid; };"));
    QCOMPARE(full.at(2), QStringLiteral("qsapp.replay=function(commentid,username){window.location.href= "
                                        "'replay-'+commentid+'-'+username; };"));
    QCOMPARE(full.at(3), QStringLiteral("qsapp.replaylist=function(docid){window.location.href= 'replaylist-'+docid;};"));
    QCOMPARE(full.at(4), QStringLiteral("qsapp.imgindex=function(idx){window.location.href= 'imgindex-'+idx;}"));
    QCOMPARE(full.at(5), QStringLiteral("qsapp.user.user_space=function(){window.location.href= 'avatar';}"));

    // Flags reversed: the second argument sets is_followd_author, the third is_logined, and the
    // fourth becomes the token.
    const QStringList loggedIn = QSNJavascript::fullScripts(QStringLiteral("3.0.0"), false, true, QStringLiteral("ab12"));
    QCOMPARE(loggedIn.at(0), QStringLiteral("var qsapp={}; qsapp.user={} ;qsapp.version ='3.0.0';qsapp.installed=1;"
                                            "qsapp.user.is_followd_author=0;qsapp.user.is_logined=1;qsapp.user.token='ab12';"));

    QCOMPARE(QSNJavascript::shortScript(QStringLiteral("3.0.0"), QStringLiteral("ab12")),
             QStringLiteral("var qsapp={}; qsapp.user={} ;qsapp.version ='3.0.0';qsapp.installed=1;qsapp.user.token='ab12';"));
}

void TestWebViewClick::scriptValuesEscaped_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("literal");

    QTest::newRow("plain") << "9f8e7d6c5b4a" << "9f8e7d6c5b4a";
    QTest::newRow("Chinese") << QString::fromUtf8("青禾") << QString::fromUtf8("青禾");
    QTest::newRow("quote") << "a'b" << "a\\'b";
    // Each quote gets a backslash, so the whole value stays inside one single-quoted literal.
    QTest::newRow("breaking out") << "';alert(1);'" << "\\';alert(1);\\'";
    QTest::newRow("backslash") << "a\\b" << "a\\\\b";
    QTest::newRow("line breaks") << "a\nb\rc" << "a\\nb\\rc";
    QTest::newRow("line separator") << QString(QChar(0x2028)) << "\\u2028";
    QTest::newRow("control") << QString(QChar(0x01)) << "\\u0001";
}

void TestWebViewClick::scriptValuesEscaped()
{
    QFETCH(QString, value);
    QFETCH(QString, literal);
    QCOMPARE(QSNJavascript::escapeJsString(value), literal);
    // The escaped value must appear inside quotes in the short script, where it is used as both
    // the version and the token.
    QVERIFY(QSNJavascript::shortScript(value, value).contains(QLatin1Char('\'') + literal + QLatin1Char('\'')));
}

// A page global read as a 32-bit integer. Fractions truncate toward zero, text is parsed, and
// undefined, NaN or a list give 0. Large numbers wrap modulo 2^32: 4294967298 is 2^32 + 2, so it
// gives 2.
void TestWebViewClick::pageGlobalAsInt32_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("number");

    QTest::newRow("number") << QVariant(2.0) << 2;
    QTest::newRow("fraction") << QVariant(-1.7) << -1;
    QTest::newRow("text") << QVariant(QStringLiteral("3")) << 3;
    QTest::newRow("undefined") << QVariant() << 0;
    QTest::newRow("not a number") << QVariant(qQNaN()) << 0;
    QTest::newRow("wraps") << QVariant(4294967298.0) << 2;
    QTest::newRow("list") << QVariant(QVariantList{1}) << 0;
}

void TestWebViewClick::pageGlobalAsInt32()
{
    QFETCH(QVariant, value);
    QFETCH(int, number);
    QCOMPARE(QSNWebViewClick::int32Value(value), number);
}

// A trusted page holds a frame of another site (an advert, an embedded
// video) whose link aims at the whole page: one real click makes the engine
// ask for a main-frame navigation while our page is still shown. Nothing is
// done for it and nothing of it loads; the same link in our page itself
// does its command. "B/" is the development server's base.
void TestWebViewClick::foreignFrameLinkCommandsNothing_data()
{
    QTest::addColumn<QString>("foreign"); // the frame's link
    QTest::addColumn<QString>("own");     // the same command in our page
    QTest::addColumn<QString>("effect");  // a route on the server, "reply", "comments", "login" or a page class
    QTest::addColumn<QString>("key");     // the form field or page property that tells the two apart
    QTest::addColumn<QString>("value");   // its value for our own link

    QTest::newRow("follow") << "B/static/guangzu-gz-5" << "B/static/guangzu-gz-6" << "Zone&a=follow" << "uid" << "6";
    QTest::newRow("unfollow") << "B/static/guangzu-cancel-5" << "B/static/guangzu-cancel-6" << "Zone&a=unfollow"
                              << "uid" << "6";
    QTest::newRow("reply under a name the frame chose") << "B/static/replay-7-mallory" << "B/static/replay-8-amy"
                                                        << "reply" << "" << "amy";
    QTest::newRow("comment list") << "B/static/replaylist-5" << "B/static/replaylist-6" << "comments" << "" << "6";
    QTest::newRow("gallery") << "B/static/imgindex-1" << "B/static/imgindex-1" << QSNWebViewClick::kGalleryPageClass
                             << "index" << "1";
    QTest::newRow("author space") << "B/pics/avatar" << "B/static/avatar" << QSNWebViewClick::kSpacePageClass << "uid"
                                  << "20001";
    QTest::newRow("pay link") << "B/api.php?m=Zorfipay&a=index&uid=5" << "B/api.php?m=Zorfipay&a=index&uid=6"
                              << QSNWebViewClick::kPayPageClass << "URLString" << "B/api.php?m=Zorfipay&a=index&uid=6";
    QTest::newRow("article link") << "B/friends.php?m=Doc&a=detail&id=5" << "B/friends.php?m=Doc&a=detail&id=6"
                                  << QSNWebViewClick::kArticlePageClass << "docid" << "6";
    QTest::newRow("login") << "action:unlogin" << "action:unlogin" << "login" << "" << "";
}

// Registers the page classes, logs in for the rows that need it, and loads our page with our own
// link and a foreign frame whose link aims at the whole page. It clicks the frame, then our link.
// Only our link's effect must happen, exactly once, and the shown page must not change.
void TestWebViewClick::foreignFrameLinkCommandsNothing()
{
    QFETCH(QString, foreign);
    QFETCH(QString, own);
    QFETCH(QString, effect);
    QFETCH(QString, key);
    QFETCH(QString, value);

    const QString base = m_server->baseUrl(); // "http://127.0.0.1:PORT/"
    const auto fill = [&](QString text) { return text.replace(QLatin1String("B/"), base); };
    // Fills B/ in all three values, so the pay row's expected URLString is the full address.
    foreign = fill(foreign);
    own = fill(own);
    value = fill(value);

    // Stand-ins of the pages commands open, named after their class.
    const QStringList pageClasses{QSNWebViewClick::kArticlePageClass, QSNWebViewClick::kPayPageClass,
                                  QSNWebViewClick::kGalleryPageClass, QSNWebViewClick::kSpacePageClass};
    // Each factory names its page after its class, so opened() can find pages by the row's effect.
    for (const QString &name : pageClasses) {
        qh::PageRegistry::instance().registerPage(name, [name] {
            auto *page = new qh::Page;
            page->setObjectName(name);
            return page;
        });
    }
    auto login = qh::test::RecordingLoginPresenter::install();
    // The login row stays logged out so action:unlogin has a reason to present the login. Every
    // other row logs in, so follows can be sent.
    if (effect != QLatin1String("login"))
        QVERIFY(!qh::test::loginSampleUser().isEmpty());

    qh::test::ForeignSite site;
    QVERIFY(site.isListening());
    // The foreign site serves /ad.html with a link to the frame's address.
    site.setAdvert(QStringLiteral("/ad.html"), foreign);

    qh::AppWindow window;
    auto *stack = qh::test::showStack(&window);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Pushed over the stack's root, which makes two pages; a command that opens a page makes
    // three.
    auto *page = new CommandPage;
    stack->pushPage(page, false);
    qh::WebView *web = page->web;
    QSignalSpy finished(web, &qh::WebView::didFinishLoad);
    const QUrl trusted(base + QStringLiteral("static/index.html"));
    web->loadUrl(trusted);
    // Waits up to 30 seconds for the first load of our page to finish.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);

    // Our page: the picture index the gallery reads, and our own link.
    qh::test::evaluate(web, QStringLiteral("window.idx=1;var a=document.createElement('a');a.id='qh-own';"
                                           "a.href='%1';a.textContent='own';a.style.cssText='display:block;"
                                           "position:fixed;left:0;top:200px;width:300px;height:60px;"
                                           "background:#cfc';document.body.appendChild(a);1")
                                .arg(own));
    // placeForeignFrame returns a negative x when the frame could not be found under the mouse.
    const QPoint frame = qh::test::placeForeignFrame(web, site.url(QStringLiteral("/ad.html")));
    QVERIFY2(frame.x() >= 0, "the foreign frame never felt the mouse");
    qh::test::saveScreen(&window, QStringLiteral("webviewclick_foreign_frame"));

    // What the page decided, with who asked.
    QList<qh::NavigationRequest> decided;
    // Heard only while this function runs: the view may live on.
    QObject listening;
    // The listening object is the connection's context: destroying it at the end of this function
    // cuts the connection, even if the view lives on.
    connect(web, &qh::WebView::requestSeen, &listening,
            [&](const qh::NavigationRequest &request, bool) { decided << request; });
    // Returns the first decided request whose address matches exactly, or nothing.
    const auto decidedFor = [&](const QString &url) -> std::optional<qh::NavigationRequest> {
        for (const qh::NavigationRequest &r : std::as_const(decided)) {
            if (r.url.toString() == url)
                return r;
        }
        return std::nullopt;
    };

    // A real click inside the frame; the test then waits until the page has decided the frame's
    // request.
    qh::test::clickAt(web, frame);
    QTRY_VERIFY_WITH_TIMEOUT(decidedFor(foreign).has_value(), 15000);
    const qh::NavigationRequest fromFrame = *decidedFor(foreign);
    QCOMPARE(web->url(), trusted);

    // The same command from our own page acts; once it has, whatever the
    // frame's click would have done has happened too.
    decided.clear();
    const QPoint ownLink = qh::test::elementCentre(web, QStringLiteral("#qh-own"));
    QVERIFY(ownLink.x() >= 0);
    qh::test::clickAt(web, ownLink);
    QTRY_VERIFY_WITH_TIMEOUT(decidedFor(own).has_value(), 15000);

    // The pages on the stack whose name equals the row's effect.
    const auto opened = [&] {
        QList<qh::Page *> out;
        for (qh::Page *p : stack->pages()) {
            if (p->objectName() == effect)
                out << p;
        }
        return out;
    };
    if (effect == QLatin1String("reply")) {
        QTRY_COMPARE_WITH_TIMEOUT(page->replies, QStringList{value}, 5000);
    } else if (effect == QLatin1String("comments")) {
        QTRY_COMPARE_WITH_TIMEOUT(page->commentLists, QStringList{value}, 5000);
    } else if (effect == QLatin1String("login")) {
        QTRY_COMPARE_WITH_TIMEOUT(login->presented, 1, 5000);
    } else if (pageClasses.contains(effect)) {
        QTRY_COMPARE_WITH_TIMEOUT(opened().size(), 1, 10000);
        QCOMPARE(opened().first()->property(qPrintable(key)).toString(), value);
    } else {
        // A server route must see exactly one request, and still one after a round trip, and its
        // form field must hold our link's value (6, not 5).
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(effect).size(), 1, 10000);
        QVERIFY(roundTrip());
        QCOMPARE(server().requests(effect).size(), 1);
        QCOMPARE(server().lastRequest(effect)->form.value(key), value);
    }
    // Each kind of effect happened only in the row that expects it; for instance, no page opened
    // when the effect was a server request.
    QCOMPARE(page->replies.size(), effect == QLatin1String("reply") ? 1 : 0);
    QCOMPARE(page->commentLists.size(), effect == QLatin1String("comments") ? 1 : 0);
    QCOMPARE(login->presented, effect == QLatin1String("login") ? 1 : 0);
    QCOMPARE(stack->pages().size(), pageClasses.contains(effect) ? 3 : 2);

    // Neither link loaded: the server never saw them, and our page stays.
    for (const QString &target : {foreign, own}) {
        const QUrl url(target);
        const QString route = url.path() == QLatin1String("/friends.php") ? QStringLiteral("Doc&a=detail") : url.path();
        QVERIFY2(url.scheme() != QLatin1String("http") || server().requests(route).isEmpty(), qPrintable(route));
    }
    QCOMPARE(web->url(), trusted);
    // The foreign site only ever served the advert page.
    QCOMPARE(site.requests(), QStringList{QStringLiteral("/ad.html")});
    // Each was decided knowing who asked: the foreign frame's main-frame
    // request, and our page's.
    QVERIFY(fromFrame.isMainFrame);
    QVERIFY(fromFrame.initiatorKnown);
    QCOMPARE(fromFrame.initiator.toString(), site.origin());
    QVERIFY(decidedFor(own)->initiatorKnown);
    QCOMPARE(decidedFor(own)->initiator.toString(), base);

    // Also done in cleanup(); here it comes before the registrations made by this test are
    // removed.
    AppUserInformation::setLoginPresenter(nullptr);
    for (const QString &name : pageClasses)
        qh::PageRegistry::instance().unregisterPage(name);
}

// A full QApplication, since the tests show widgets and a web engine.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Set before the test object creates any web view.
    qh::WebView::setOffTheRecord(true);
    TestWebViewClick test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webviewclick.moc"
