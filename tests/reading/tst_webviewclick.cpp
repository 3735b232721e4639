// The follow and favourite requests of the web command object, against the
// development server on loopback.
#include "reading/actions/qsnwebviewclick.h"
#include "readingtestsupport.h"

#include "core/appuserinformation.h"
#include "core/qsndefaultresult.h"
#include "core/qsnupdatedatas.h"
#include "platform/views/appwindow.h"
#include "platform/views/navigationstack.h"
#include "platform/views/pageregistry.h"
#include "platform/widgets/progresshud.h"
#include "support/devserverfixture.h"
#include "support/testsupport.h"

#include <QTest>

#include <memory>

using qh::ProgressHud;
using qh::dev::Fault;

namespace {

struct Calls
{
    int success = 0;
    int failure = 0;
    QString message;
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

private:
    qh::dev::DevServer &server() { return m_server->server(); }

    std::unique_ptr<qh::test::DevServerFixture> m_server;
    std::unique_ptr<qh::test::TempProfile> m_profile;
};

void TestWebViewClick::initTestCase()
{
    m_server = std::make_unique<qh::test::DevServerFixture>();
    QVERIFY(m_server->isReady());
}

void TestWebViewClick::init()
{
    m_profile = std::make_unique<qh::test::TempProfile>();
    AppUserInformation::logout();
    server().reset();
    ProgressHud::clearHistory();
}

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

void TestWebViewClick::followReplies_data()
{
    QTest::addColumn<bool>("follow");
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("fault"); // 0 none, 1 errcode 1, 2 HTTP 500
    QTest::addColumn<int>("successes");
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("hudKind");

    QTest::newRow("follow") << true << "Zone&a=follow" << 0 << 1 << 0 << int(ProgressHud::Kind::Success);
    QTest::newRow("unfollow") << false << "Zone&a=unfollow" << 0 << 1 << 0 << int(ProgressHud::Kind::Success);
    QTest::newRow("refused is an error") << true << "Zone&a=follow" << 1 << 0 << 1 << int(ProgressHud::Kind::Error);
    QTest::newRow("transport failure") << true << "Zone&a=follow" << 2 << 0 << 1 << int(ProgressHud::Kind::None);
}

void TestWebViewClick::followReplies()
{
    QFETCH(bool, follow);
    QFETCH(QString, route);
    QFETCH(int, fault);
    QFETCH(int, successes);
    QFETCH(int, failures);
    QFETCH(int, hudKind);

    const QString token = qh::test::loginSampleUser();
    QVERIFY(!token.isEmpty());
    if (fault == 1)
        server().setFault(route, Fault::errorCode(1, QStringLiteral("关注失败了")));
    else if (fault == 2)
        server().setFault(route, Fault::http500());
    ProgressHud::clearHistory();
    const int generation = QSNUpdateDatas::updateManager()->updateDataCount();

    QSNWebViewClick click;
    auto calls = std::make_shared<Calls>();
    click.__follorWitiIsFollor(
        follow, QStringLiteral("20002"), [calls] { ++calls->success; },
        [calls](const QString &message) {
            ++calls->failure;
            calls->message = message;
        });
    QTRY_COMPARE_WITH_TIMEOUT(calls->success + calls->failure, 1, 5000);
    QTest::qWait(50);
    QCOMPARE(calls->success, successes);
    QCOMPARE(calls->failure, failures);

    const auto sent = server().lastRequest(route);
    QVERIFY(sent.has_value());
    QCOMPARE(sent->form.value(QStringLiteral("uid")), QStringLiteral("20002"));
    QCOMPARE(sent->form.value(QStringLiteral("token")), token);
    QCOMPARE(QSNUpdateDatas::updateManager()->updateDataCount(), generation + 1);
    QCOMPARE(QSNUpdateDatas::updateManager()->uid(), QStringLiteral("20002"));

    QCOMPARE(int(ProgressHud::lastKind()), hudKind);
    if (fault == 0)
        QVERIFY(!ProgressHud::lastMessage().isEmpty());
    if (fault == 1) {
        QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("关注失败了"));
        QVERIFY(calls->message.isEmpty());
    }
    if (fault == 2)
        QVERIFY(!calls->message.isEmpty());
}

void TestWebViewClick::followAfterLoginReopensArticle()
{
    auto login = qh::test::RecordingLoginPresenter::install();
    // The article page the follow came from, on a stack in the key window.
    qh::PageRegistry::instance().registerPage(QSNWebViewClick::kArticlePageClass,
                                              [] { return new qh::Page; });
    qh::AppWindow window;
    auto *root = new qh::Page;
    auto *stack = new qh::NavigationStack(root);
    window.setRootPage(stack);
    window.makeKeyAndVisible();
    auto *article = new qh::Page;
    stack->pushPage(article, false);

    QSNDefaultResult record;
    record.setDocid(QStringLiteral("1002"));
    record.setUrl(QUrl(m_server->baseUrl() + QStringLiteral("static/article.html?id=1002")));
    QSNWebViewClick click;
    click.setModel(&record);
    click.setViewController(article);

    auto calls = std::make_shared<Calls>();
    click.__follorWitiIsFollor(true, QStringLiteral("20002"), [calls] { ++calls->success; },
                               [calls](const QString &) { ++calls->failure; });
    QCOMPARE(login->presented, 1);
    QTest::qWait(100);
    QVERIFY(!server().lastRequest(QStringLiteral("Zone&a=follow")).has_value());

    const QString token = qh::test::loginSampleUser();
    QVERIFY(!token.isEmpty());
    login->loginBlock();

    QCOMPARE(stack->pages().size(), 2);
    qh::Page *fresh = stack->topPage();
    QVERIFY(fresh != article);
    QCOMPARE(fresh->property("docid").toString(), QStringLiteral("1002"));
    QCOMPARE(fresh->property("url").toUrl(), record.url());
    QTRY_COMPARE_WITH_TIMEOUT(calls->success, 1, 5000);
    QCOMPARE(server().lastRequest(QStringLiteral("Zone&a=follow"))->form.value(QStringLiteral("token")), token);
}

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
    QTest::qWait(200);
    QCOMPARE(calls->success + calls->failure, 0);
    QVERIFY(server().requests(QStringLiteral("Zone&a=unfollow")).isEmpty());
}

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
    QTest::newRow("transport failure") << false << "Favor&a=cancel" << 2 << 0 << 0;
}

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
    QTRY_VERIFY_WITH_TIMEOUT(server().lastRequest(route).has_value(), 5000);
    if (fault == 2)
        QTRY_COMPARE_WITH_TIMEOUT(ProgressHud::lastKind(), ProgressHud::Kind::Error, 5000);
    else
        QTRY_COMPARE_WITH_TIMEOUT(calls->success + calls->failure, 1, 5000);
    QTest::qWait(50);
    QCOMPARE(calls->success, successes);
    QCOMPARE(calls->failure, failures);

    const auto sent = server().lastRequest(route);
    QCOMPARE(sent->form.value(QStringLiteral("docid")), QStringLiteral("1003"));
    QCOMPARE(sent->form.value(QStringLiteral("token")), token);
    if (fault == 0)
        QCOMPARE(calls->message, add ? QStringLiteral("收藏成功") : QStringLiteral("已取消收藏"));
    if (fault == 1)
        QCOMPARE(calls->message, QStringLiteral("收藏失败"));
}

void TestWebViewClick::favouriteWithoutTokenSendsNothing()
{
    QSNWebViewClick click;
    auto calls = std::make_shared<Calls>();
    click.favoredWithId(QStringLiteral("1003"), true, [calls](const QString &) { ++calls->success; },
                        [calls](const QString &) { ++calls->failure; });
    QCOMPARE(ProgressHud::lastKind(), ProgressHud::Kind::Error);
    QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("登录后才能收藏"));
    QTest::qWait(200);
    QCOMPARE(calls->success + calls->failure, 0);
    QVERIFY(server().requests(QStringLiteral("Favor&a=post")).isEmpty());
}

QTEST_MAIN(TestWebViewClick)
#include "tst_webviewclick.moc"
