// The request layer, the model request and the older request class against
// the development server on loopback.
#include "core/appuserinformation.h"
#include "core/lnrequestmodel.h"
#include "core/qsncircleheadermodel.h"
#include "core/qsnnetworkrequest.h"
#include "core/qsnreplyenvelope.h"
#include "core/qsnupdatedatas.h"
#include "core/qsnurlprotocol.h"
#include "core/trkmodel.h"

#include "platform/base/appconfig.h"
#include "platform/base/clock.h"
#include "platform/base/userdefaults.h"
#include "support/devserverfixture.h"
#include "support/replywaits.h"
#include "support/testsupport.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QThread>
#include <QTest>

#include <atomic>
#include <memory>

#include <sys/resource.h>

using qh::dev::Fault;

namespace {

// Filled by the callbacks of post; calls counts how many of the two callbacks ran, so a test can
// check that a request is answered exactly once.
struct Outcome
{
    bool done = false;
    int calls = 0;
    QByteArray bytes;
    QSNNetworkError error;
};

// Sends a POST through the shared request manager and returns the outcome both callbacks share;
// the lambdas keep it alive after the caller's scope. skippedWhenContextIsGone shows that deleting
// context keeps both callbacks from running.
std::shared_ptr<Outcome> post(const QString &url, const QVariantMap &parameters, QObject *context = nullptr)
{
    auto out = std::make_shared<Outcome>();
    QSNNetworkRequest::requestManager()->POST_N(
        url, parameters,
        [out](QNetworkReply *, const QByteArray &bytes) {
            out->done = true;
            ++out->calls;
            out->bytes = bytes;
        },
        [out](QNetworkReply *, const QSNNetworkError &error) {
            out->done = true;
            ++out->calls;
            out->error = error;
        },
        context);
    return out;
}

// done is set by either callback; parsed holds the success value and failure the message text.
struct ModelOutcome
{
    bool done = false;
    QVariant parsed;
    QString failure;
    // The model lives as long as the outcome: a reply after it is gone
    // runs nothing.
    std::unique_ptr<TRKModel> model = std::make_unique<TRKModel>();
};

std::shared_ptr<ModelOutcome> modelGet(const QString &url, const QVariantMap &parameters = {})
{
    auto out = std::make_shared<ModelOutcome>();
    out->model->GET(
        url, parameters,
        [out](const QVariant &parsed) {
            out->done = true;
            out->parsed = parsed;
        },
        [out](const QString &message) {
            out->done = true;
            out->failure = message;
        });
    return out;
}

// Builds a content service URL for a module and action string such as Discover&a=index from the
// app configuration.
QString content(const char *moduleAndAction)
{
    return qh::AppConfig::instance().contentUrl(QString::fromLatin1(moduleAndAction));
}

// Builds the map the fixture's recorded form is compared against; a repeated key keeps its last
// value, as QMap::insert replaces.
QMap<QString, QString> form(std::initializer_list<std::pair<QString, QString>> entries)
{
    QMap<QString, QString> m;
    for (const auto &[k, v] : entries)
        m.insert(k, v);
    return m;
}

// A loopback port that refuses connections.
quint16 closedPort()
{
    // Listening without a port picks any free one; closing it right away leaves a loopback port
    // with no listener.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// Collects what the protocol reports to its client: the HTTP status, the data appended in arrival
// order, and the error; finished turns true on success and on failure.
class RecordingClient : public QSNURLProtocolClient
{
public:
    int status = 0;
    QByteArray data;
    bool finished = false;
    QSNNetworkError error;
    void didReceiveResponse(QSNURLProtocol *, QNetworkReply *response) override
    {
        // Reads the status attribute of the reply; an absent attribute converts to 0.
        status = response->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }
    void didLoadData(QSNURLProtocol *, const QByteArray &d) override { data += d; }
    void didFinishLoading(QSNURLProtocol *) override { finished = true; }
    void didFailWithError(QSNURLProtocol *, const QSNNetworkError &e) override
    {
        error = e;
        finished = true;
    }
};

// A mark put into a reply's tree: the thread that lets go of the mark's
// last copy (with the tree holding it, or a copy taken from it) is noted.
class FreedOn
{
public:
    // Shared between the test and Hold; the fields are atomic because Hold may be destroyed on
    // another thread while the test polls them.
    struct Note
    {
        std::atomic<QThread *> thread{nullptr};
        std::atomic<bool> freed{false};
    };

    FreedOn() = default;
    // Every copy of a FreedOn shares one Hold, so the note is written only when the last copy is
    // gone; a default-made FreedOn has no Hold and writes nothing.
    explicit FreedOn(std::shared_ptr<Note> note)
        : m_hold(std::make_shared<Hold>(std::move(note)))
    {
    }

private:
    struct Hold
    {
        explicit Hold(std::shared_ptr<Note> n)
            : note(std::move(n))
        {
        }
        // Runs when the last shared_ptr to this Hold goes and records the thread that let it go.
        ~Hold()
        {
            note->thread = QThread::currentThread();
            note->freed = true;
        }
        std::shared_ptr<Note> note;
    };
    std::shared_ptr<Hold> m_hold;
};

// Answers every request with `body` (and its length), from a thread of its
// own: nothing of the serving runs on the main thread.
class BodyServer : public QThread
{
public:
    explicit BodyServer(QByteArray body)
        : m_body(std::move(body))
    {
        // Listening before the move makes the port known at once for url(); after moveToThread the
        // server's signals and these lambdas run in this thread's event loop.
        m_server.listen(QHostAddress::LocalHost);
        m_server.moveToThread(this);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // readyRead can fire again as more of the request arrives; the property makes
                    // each socket answer only once.
                    if (socket->property("answered").toBool())
                        return;
                    socket->setProperty("answered", true);
                    // The request is read and dropped: every path and body get the same reply.
                    socket->readAll();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                  + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n");
                    socket->write(m_body);
                    // disconnectFromHost closes only after pending data is written, and
                    // Connection: close tells the client not to reuse the socket.
                    socket->disconnectFromHost();
                });
                // Each socket deletes itself in the server's thread once the peer is disconnected.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // start() runs QThread's default run(), an event loop, which serves the connections.
        start();
    }
    ~BodyServer() override
    {
        // Stops the event loop and joins the thread before the members are destroyed.
        quit();
        wait();
    }
    [[nodiscard]] QUrl url() const
    {
        // The query picks no route of its own; every request gets the body, so only the port
        // matters.
        return QUrl(QStringLiteral("http://127.0.0.1:%1/app.php?m=Doc&a=info").arg(m_server.serverPort()));
    }

private:
    QByteArray m_body;
    QTcpServer m_server;
};

// Pages of memory the calling thread touched for the first time so far: a
// copy into memory of its own touches every page of it.
long freshPagesOfThisThread()
{
    rusage usage{};
    // RUSAGE_THREAD is Linux-specific; ru_minflt counts this thread's minor page faults, which
    // rise as fresh pages are touched.
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

} // namespace

// Each test gets a fresh temporary profile and development server from init, and cleanup waits for
// pending replies before the server is torn down.
class TestRequest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void defaultsOnly();
    void callerParametersWin();
    void tokenFollowsTheSession();
    void countsBeforeSending();
    void transportFailures_data();
    void transportFailures();
    void errorCodeReachesTheCaller();
    void timeoutAfterCounting();
    void dataChangingRequestsAreNeverSentTwice_data();
    void dataChangingRequestsAreNeverSentTwice();
    void readRequestsMayBeSentAgain();
    void whichRequestsChangeData_data();
    void whichRequestsChangeData();
    void skippedWhenContextIsGone();
    void modelGoneBeforeReplyRunsNothing();
    void handleError_data();
    void handleError();
    void modelReplies_data();
    void modelReplies();
    void repliesAreReadInOrderAwayFromTheMainThread();
    void preparedWorkComesWithItsReplyAndNeverToAGoneCaller();
    void parsedRepliesAreFreedOffTheMainThread_data();
    void parsedRepliesAreFreedOffTheMainThread();
    void longReplyComesWholeAndInOrder();
    void longReplyIsNotCopiedOnTheMainThread();
    void getSendsOnlyCallerParameters();
    void fileUpload();
    void olderHelper();
    void olderHelperUploadName();
    void loggingProtocol();
    void reachability();
    void pinningPolicyWithoutCertificate();

    void circlesFromReply();
    void circlesOverlappingRefreshes();
    void circlesMalformedReplies_data();
    void circlesMalformedReplies();
    void circlesFailureLeavesEmpty();

private:
    // Created before the fixture in init and destroyed after it in cleanup.
    std::unique_ptr<qh::test::TempProfile> m_profile;
    std::unique_ptr<qh::test::DevServerFixture> m_fixture;
    // Borrowed from m_fixture; cleared before the fixture is reset.
    qh::dev::DevServer *m_server = nullptr;
};

void TestRequest::init()
{
    m_profile = std::make_unique<qh::test::TempProfile>();
    m_fixture = std::make_unique<qh::test::DevServerFixture>();
    QVERIFY(m_fixture->isReady());
    m_server = &m_fixture->server();
    // Logging out and resetting the update counter gives every test an empty token and a count of
    // zero.
    AppUserInformation::logout();
    QSNUpdateDatas::updateManager()->reset();
    // A test may shorten the timeout; init and cleanup both set it back to 60 seconds.
    QSNNetworkRequest::setTimeoutInterval(60000);
}

void TestRequest::cleanup()
{
    QSNNetworkRequest::setTimeoutInterval(60000);
    AppUserInformation::logout();
    // The circle reloads a stored session starts end before the server goes.
    QVERIFY(qh::test::repliesHandled());
    m_server = nullptr;
    m_fixture.reset();
    m_profile.reset();
}

void TestRequest::defaultsOnly()
{
    // An empty parameter map still sends the default fields.
    auto out = post(content("Discover&a=index"), {});
    QTRY_VERIFY_WITH_TIMEOUT(out->done, 5000);
    QVERIFY(!out->error.isError());
    QVERIFY(TRKModel::parseJSON(out->bytes).isValid());
    const auto request = m_server->lastRequest(QStringLiteral("Discover&a=index"));
    QVERIFY(request.has_value());
    QCOMPARE(request->method, QStringLiteral("POST"));
    // With no session the token field is sent, but empty.
    QCOMPARE(request->form, form({{QStringLiteral("platform"), QStringLiteral("iOS")},
                                  {QStringLiteral("version"), qh::AppConfig::instance().appVersion()},
                                  {QStringLiteral("token"), QString()}}));
    QVERIFY(request->headers.value("content-type").startsWith("application/x-www-form-urlencoded"));
}

void TestRequest::callerParametersWin()
{
    AppUserInformation::shareUserInformation()->appStoredUserInformation(
        QVariantMap{{QStringLiteral("token"), QStringLiteral("session-token")}});
    auto out = post(content("Discover&a=index"),
                    {{QStringLiteral("token"), QStringLiteral("mine")},
                     {QStringLiteral("page"), 2},
                     {QStringLiteral("q"), QStringLiteral("a&b=c 中")}});
    QTRY_VERIFY_WITH_TIMEOUT(out->done, 5000);
    const auto request = m_server->lastRequest(QStringLiteral("Discover&a=index"));
    QVERIFY(request.has_value());
    // The caller's token overrides the one of the stored session.
    QCOMPARE(request->form.value(QStringLiteral("token")), QStringLiteral("mine"));
    QCOMPARE(request->form.value(QStringLiteral("page")), QStringLiteral("2"));
    QCOMPARE(request->form.value(QStringLiteral("q")), QStringLiteral("a&b=c 中")); // escaped whole
    QCOMPARE(request->form.value(QStringLiteral("platform")), QStringLiteral("iOS"));
    QCOMPARE(request->form.value(QStringLiteral("version")), qh::AppConfig::instance().appVersion());
}

void TestRequest::tokenFollowsTheSession()
{
    // A real login: the account reply is stored, and the next request
    // carries its token; after a logout none does.
    std::shared_ptr<Outcome> login = std::make_shared<Outcome>();
    QSNNetworkRequest::requestManager()->POST(
        qh::AppConfig::instance().accountUrl(QStringLiteral("home/login")),
        {{QStringLiteral("username"), QStringLiteral("13800000000")}, {QStringLiteral("passwd"), QStringLiteral("123456")}},
        [login](QNetworkReply *, const QByteArray &bytes) {
            login->done = true;
            login->bytes = bytes;
        },
        [login](QNetworkReply *, const QSNNetworkError &error) {
            login->done = true;
            login->error = error;
        });
    // This POST raises the update count to 1 as soon as it is issued; olderHelper shows the older
    // helper leaves it at 0 for the same route.
    QCOMPARE(QSNUpdateDatas::updateManager()->updateDataCount(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(login->done, 5000);
    const QVariantMap reply = TRKModel::parseJSON(login->bytes).toMap();
    QCOMPARE(reply.value(QStringLiteral("success")).toInt(), 1);
    auto *session = AppUserInformation::shareUserInformation();
    // Storing the data part of the reply starts the session, which also starts a circle reload.
    session->appStoredUserInformation(reply.value(QStringLiteral("data")));
    QVERIFY(AppUserInformation::isLogin());
    const QString token = session->GetToken();
    QVERIFY(!token.isEmpty());
    // The circle reload the store started already went out as the new user.
    QTRY_VERIFY_WITH_TIMEOUT(m_server->lastRequest(QStringLiteral("Zone&a=index")).has_value(), 5000);
    QCOMPARE(m_server->lastRequest(QStringLiteral("Zone&a=index"))->form.value(QStringLiteral("token")), token);

    auto out = post(content("Discover&a=index"), {});
    QTRY_VERIFY_WITH_TIMEOUT(out->done, 5000);
    QCOMPARE(m_server->lastRequest(QStringLiteral("Discover&a=index"))->form.value(QStringLiteral("token")), token);

    AppUserInformation::logout();
    out = post(content("Discover&a=index"), {});
    QTRY_VERIFY_WITH_TIMEOUT(out->done, 5000);
    const auto after = m_server->lastRequest(QStringLiteral("Discover&a=index"));
    // After logout the token key is still present, with an empty value.
    QVERIFY(after->form.contains(QStringLiteral("token")));
    QCOMPARE(after->form.value(QStringLiteral("token")), QString());
}

void TestRequest::countsBeforeSending()
{
    // The counter records how many data-changing posts went out and the uid of the last one.
    auto *c = QSNUpdateDatas::updateManager();
    auto out = post(content("Zone&a=follow"), {{QStringLiteral("uid"), QStringLiteral("20001")}});
    // Counted inside post, before any reply, which done still being false confirms.
    QCOMPARE(c->updateDataCount(), 1);
    QCOMPARE(c->uid(), QStringLiteral("20001"));
    QVERIFY(!out->done);
    QTRY_VERIFY_WITH_TIMEOUT(out->done, 5000);
    post(content("Zone&a=unfollow"), {{QStringLiteral("uid"), QStringLiteral("20002")}});
    // The second request raises the count to 2 without waiting for an answer.
    QCOMPARE(c->updateDataCount(), 2);
}

void TestRequest::transportFailures_data()
{
    QTest::addColumn<int>("kind"); // 0: 500, 1: not JSON, 2: refused
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("modelText");
    QTest::newRow("HTTP 500") << 0 << QSNErrorCode::BadServerResponse
                              << "错误:\n请求失败：服务器内部错误 (500)";
    // A reply that is not JSON leaves the raw error code at 0; only the model reports a failure.
    QTest::newRow("not JSON") << 1 << 0 << "请求失败";
    QTest::newRow("refused") << 2 << QSNErrorCode::CannotConnectToHost << "不能连接到服务器,\n请查看网络设置";
}

void TestRequest::transportFailures()
{
    QFETCH(int, kind);
    QFETCH(int, code);
    QFETCH(QString, modelText);
    const QString route = QStringLiteral("Discover&a=index");
    // Kinds 0 and 1 set a fault on the route; kind 2 points the content service at a closed port,
    // so the connection is refused.
    if (kind == 0)
        m_server->setFault(route, Fault::http500());
    else if (kind == 1)
        m_server->setFault(route, Fault::notJson());
    else
        qh::AppConfig::instance().setValue(QStringLiteral("service/content"),
                                           QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()));

    auto raw = post(content("Discover&a=index"), {});
    auto model = modelGet(content("Discover&a=index"));
    // Both requests are in flight together, and each must end.
    QTRY_VERIFY_WITH_TIMEOUT(raw->done && model->done, 5000);
    QCOMPARE(raw->error.code, code);
    // The failure reaches exactly one callback, once.
    QCOMPARE(raw->calls, 1);
    QCOMPARE(model->failure, modelText);
    QVERIFY(!model->parsed.isValid());
}

void TestRequest::errorCodeReachesTheCaller()
{
    // Deciding on the envelope is the caller's: the model hands it over.
    m_server->setFault(QStringLiteral("Zone&a=follow"), Fault::errorCode(40001, QStringLiteral("请先登录")));
    m_server->setFault(QStringLiteral("/api/favorites/set"), Fault::errorCode(2, QStringLiteral("收藏失败")));
    auto content = modelGet(::content("Zone&a=follow"), {{QStringLiteral("uid"), QStringLiteral("20001")}});
    auto account = modelGet(qh::AppConfig::instance().accountUrl(QStringLiteral("favorites/set")));
    QTRY_VERIFY_WITH_TIMEOUT(content->done && account->done, 5000);
    QVERIFY(content->failure.isEmpty());
    // A parsed reply with a non-zero errcode reaches the success callback; the envelope helpers
    // then read its code and message.
    QVERIFY(!QSNReplyEnvelope::isContentSuccess(content->parsed));
    QCOMPARE(QSNReplyEnvelope::errcode(content->parsed), 40001);
    QCOMPARE(QSNReplyEnvelope::errmsg(content->parsed), QStringLiteral("请先登录"));
    QVERIFY(!QSNReplyEnvelope::isAccountSuccess(account->parsed));
    QCOMPARE(QSNReplyEnvelope::message(account->parsed), QStringLiteral("收藏失败"));
}

void TestRequest::timeoutAfterCounting()
{
    // 300 ms, so the stalled reply times out well inside the 5 second wait.
    QSNNetworkRequest::setTimeoutInterval(300);
    m_server->setFault(QStringLiteral("Favor&a=post"), Fault::stall());
    auto model = modelGet(content("Favor&a=post"), {{QStringLiteral("docid"), QStringLiteral("1")}});
    QTRY_VERIFY_WITH_TIMEOUT(model->done, 5000);
    // The service took the favourite and never answered: it may have been
    // made, so the user is not told it failed.
    QCOMPARE(model->failure, QSNHttp::outcomeUnknownText());
    // The failed request still raised the generation.
    QCOMPARE(QSNUpdateDatas::updateManager()->updateDataCount(), 1);
}

// The service takes a request that changes data, does it, and its
// connection drops before the answer. Qt's network layer would send the
// request again on its own (a chat message stored twice); it goes once, and
// the caller hears that the outcome is unknown, not that it failed.
void TestRequest::dataChangingRequestsAreNeverSentTwice_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("reused");
    QTest::newRow("chat message, kept-alive connection") << "SingleChat&a=send" << true;
    QTest::newRow("chat message, new connection") << "SingleChat&a=send" << false;
    QTest::newRow("follow, kept-alive connection") << "Zone&a=follow" << true;
    QTest::newRow("registration, kept-alive connection") << "/api/user/register" << true;
}

void TestRequest::dataChangingRequestsAreNeverSentTwice()
{
    QFETCH(QString, route);
    QFETCH(bool, reused);
    const qh::AppConfig &config = qh::AppConfig::instance();
    // Routes starting with /api/ go to the account service, SingleChat ones to the message
    // service, the rest to the content service; mid(5) and mid(13) drop those prefixes, so
    // SingleChat&a=send becomes send.
    const QString url = route.startsWith(QLatin1String("/api/")) ? config.accountUrl(route.mid(5))
        : route.startsWith(QLatin1String("SingleChat&a=")) ? config.messageUrl(route.mid(13))
                                                          : config.contentUrl(route);
    if (reused) {
        // A request answered on the connection the next one goes on.
        auto first = post(content("Discover&a=index"), {});
        QTRY_VERIFY_WITH_TIMEOUT(first->done, 5000);
        QVERIFY(!first->error.isError());
    } else {
        // Dropping cached connections makes the request under test open a new one.
        QSNHttp::manager()->clearConnectionCache();
    }
    // The server records the request and drops the connection without an answer.
    m_server->setFault(route, Fault::takeAndClose());
    auto out = post(url, {{QStringLiteral("touid"), QStringLiteral("10002")}, {QStringLiteral("text"), QStringLiteral("在吗")},
                          {QStringLiteral("uid"), QStringLiteral("20001")}});
    QTRY_VERIFY_WITH_TIMEOUT(out->done, 10000);
    // One callback only, even though the connection dropped.
    QCOMPARE(out->calls, 1);
    QVERIFY(out->error.isError());
    QVERIFY(out->error.outcomeUnknown);
    QCOMPARE(out->error.code, QSNErrorCode::NetworkConnectionLost);
    // Both text helpers give the outcome-unknown text, even when a caller's own failure text is
    // passed.
    QCOMPARE(QSNNetworkRequest::handleError(out->error), QSNHttp::outcomeUnknownText());
    QCOMPARE(QSNNetworkRequest::failureText(out->error, QStringLiteral("提交失败")), QSNHttp::outcomeUnknownText());
    // A request after it has been answered: nothing of the first one is
    // still on its way.
    m_server->clearFaults();
    auto later = post(content("Discover&a=index"), {});
    QTRY_VERIFY_WITH_TIMEOUT(later->done, 5000);
    // The server saw the data-changing request once, so it was not sent again.
    QCOMPARE(m_server->requests(route).size(), 1);
}

// A request that only reads may still be sent again by the network layer
// when its connection drops: it changes nothing, and the reader gets its
// answer when the server gives one.
void TestRequest::readRequestsMayBeSentAgain()
{
    auto first = post(content("Discover&a=index"), {});
    QTRY_VERIFY_WITH_TIMEOUT(first->done, 5000);
    m_server->setFault(QStringLiteral("Tag&a=index"), Fault::takeAndClose());
    auto out = post(content("Tag&a=index"), {});
    QTRY_VERIFY_WITH_TIMEOUT(out->done, 10000);
    QVERIFY(out->error.isError());
    QVERIFY(!out->error.outcomeUnknown);
    QCOMPARE(QSNNetworkRequest::handleError(out->error), QStringLiteral("错误:\n网络连接已中断。"));
    // More than one recorded request shows the read was sent again.
    QVERIFY2(m_server->requests(QStringLiteral("Tag&a=index")).size() > 1,
             "the read was not sent again when its connection dropped");
}

void TestRequest::whichRequestsChangeData_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("changes");
    // Hosts here are arbitrary; the rows below show that a prefix before /api/ still counts and
    // that a static page with the same query does not.
    const QString content = QStringLiteral("http://news.example/friends.php?m=");
    const QString account = QStringLiteral("http://user.example/api/");
    QTest::newRow("follow") << content + "Zone&a=follow" << true;
    QTest::newRow("unfollow") << content + "Zone&a=unfollow" << true;
    QTest::newRow("favourite") << content + "Favor&a=post" << true;
    QTest::newRow("favourite list") << content + "Favor&a=lists" << false;
    QTest::newRow("like") << content + "Comment&a=praise" << true;
    QTest::newRow("comments") << content + "Comment&a=latest" << false;
    QTest::newRow("broadcast start") << content + "LVB&a=create" << true;
    QTest::newRow("broadcast stop") << content + "LVB&a=stop" << true;
    QTest::newRow("broadcasts") << content + "LVB&a=live" << false;
    QTest::newRow("chat message") << "http://news.example/msg.php?m=SingleChat&a=send" << true;
    QTest::newRow("block") << "http://news.example/msg.php?m=SingleChat&a=block" << true;
    QTest::newRow("chat") << "http://news.example/msg.php?m=SingleChat&a=chatList" << false;
    QTest::newRow("feedback") << "http://web.example/app.php?m=Feedback&a=receive" << true;
    QTest::newRow("registration") << account + "user/register" << true;
    QTest::newRow("password change") << account + "user/modify" << true;
    QTest::newRow("password reset") << account + "home/verifypwdsms" << true;
    QTest::newRow("number binding") << account + "home/verifymobilesms" << true;
    QTest::newRow("code text message") << account + "home/sms" << true;
    QTest::newRow("login") << account + "home/login" << false;
    QTest::newRow("code check") << account + "home/verifiessms" << false;
    QTest::newRow("account under a prefix") << "http://user.example/v2/api/user/register" << true;
    // Only the a key names the action; b=follow does not count.
    QTest::newRow("action in another key") << content + "Zone&b=follow" << false;
    QTest::newRow("a page") << "http://news.example/static/article.html?m=Zone&a=follow" << false;
}

void TestRequest::whichRequestsChangeData()
{
    QFETCH(QString, url);
    QFETCH(bool, changes);
    QCOMPARE(QSNHttp::changesData(QUrl(url)), changes);
}

void TestRequest::skippedWhenContextIsGone()
{
    // Allocated on the heap so it can be deleted while its request is still out.
    auto *page = new QObject;
    auto out = post(content("Discover&a=index"), {}, page);
    // No answer is handled before the event loop runs again: the page goes
    // while its request is out.
    delete page;
    // The request has ended (cut short, or answered) and been handled.
    QVERIFY(qh::test::repliesHandled());
    // Neither callback ran, since the context went first.
    QVERIFY(!out->done);
}

void TestRequest::modelGoneBeforeReplyRunsNothing()
{
    int calls = 0;
    auto *model = new TRKModel;
    model->GET(
        content("Discover&a=index"), {}, [&calls](const QVariant &) { ++calls; },
        [&calls](const QString &) { ++calls; });
    delete model; // while its request is out, as above
    QVERIFY(qh::test::repliesHandled());
    // Deleting the model kept both of its callbacks from running.
    QCOMPARE(calls, 0);
    // The same request with the model alive is answered.
    auto live = modelGet(content("Discover&a=index"));
    QTRY_VERIFY_WITH_TIMEOUT(live->done, 5000);
}

void TestRequest::handleError_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("text");
    // For these first three codes the description x is not in the text; for the last two the
    // description follows the error prefix.
    QTest::newRow("offline") << -1009 << "x" << "哎哟 ~ 你的网络有问题,\n请查看网络设置";
    QTest::newRow("cannot connect") << -1004 << "x" << "不能连接到服务器,\n请查看网络设置";
    QTest::newRow("timed out") << -1001 << "x" << "请求超时";
    QTest::newRow("bad status") << -1011 << "请求失败：找不到请求的内容 (404)" << "错误:\n请求失败：找不到请求的内容 (404)";
    QTest::newRow("other") << -1003 << "未能找到使用指定主机名的服务器。" << "错误:\n未能找到使用指定主机名的服务器。";
}

void TestRequest::handleError()
{
    QFETCH(int, code);
    QFETCH(QString, description);
    QFETCH(QString, text);
    QSNNetworkError error;
    error.code = code;
    error.localizedDescription = description;
    QCOMPARE(QSNNetworkRequest::handleError(error), text);
}

void TestRequest::modelReplies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("success");
    QTest::newRow("object") << QByteArray(R"({"errcode":0,"data":{}})") << true;
    QTest::newRow("list") << QByteArray("[1,2]") << true;
    QTest::newRow("errcode not 0 is still a reply") << QByteArray(R"({"errcode":3,"errmsg":"x"})") << true;
    // Null fields still make a valid reply for the model.
    QTest::newRow("nulls") << QByteArray(R"({"errcode":null,"data":null})") << true;
    // Past double's range: read as infinity, the rest of the reply kept.
    QTest::newRow("huge numbers") << QByteArray(R"({"errcode":1e999999,"data":123456789012345678901234567890})") << true;
    // A bare number at the top level is a failure, unlike an object or a list.
    QTest::newRow("bare number") << QByteArray("123") << false;
    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("truncated") << QByteArray(R"({"errcode":0,"data":[1,2)") << false;
    QTest::newRow("html") << QByteArray("<html></html>") << false;
}

void TestRequest::modelReplies()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, success);
    m_server->setReply(QStringLiteral("Doc&a=info"), body);
    auto model = modelGet(content("Doc&a=info"), {{QStringLiteral("id"), QStringLiteral("1")}});
    QTRY_VERIFY_WITH_TIMEOUT(model->done, 5000);
    if (success) {
        QVERIFY(model->failure.isEmpty());
        if (QJsonDocument::fromJson(body).isNull()) { // Qt's parser refuses numbers past double's range
            const QVariantMap reply = model->parsed.toMap();
            // The errcode past the range reads as infinity, and data's toString gives back the
            // same 30 digits.
            QCOMPARE(reply.value(QStringLiteral("errcode")).toDouble(), qInf());
            QCOMPARE(reply.value(QStringLiteral("data")).toString(), QStringLiteral("123456789012345678901234567890"));
            return;
        }
        // Otherwise the model's tree must equal Qt's own parse of the body.
        QCOMPARE(model->parsed, QJsonDocument::fromJson(body).toVariant());
    } else {
        // Every failing body gives the same generic text.
        QCOMPARE(model->failure, QStringLiteral("请求失败"));
    }
}

// Replies are parsed on the reply reader's thread and answered on the main
// thread in the order they were handed in, failures included; an answer
// whose context is gone is dropped, and the bytes reach the caller as they
// came.
void TestRequest::repliesAreReadInOrderAwayFromTheMainThread()
{
    // About 2.8 MB of JSON in 200000 elements, so its parse takes long enough for the later
    // entries to queue behind it.
    QByteArray big = "[";
    for (int i = 0; i < 200000; ++i)
        big += i ? ",{\"k\":[1,2,3]}" : "{\"k\":[1,2,3]}";
    big += "]";
    QStringList order;
    bool onMain = true;
    const auto note = [&](const QString &what) {
        order << what;
        // Stays true only if every answer ran on the main thread.
        onMain = onMain && QThread::currentThread() == QCoreApplication::instance()->thread();
    };
    auto *gone = new QObject;
    TRKModel::parseJSONInBackground(big, nullptr, [&](const QVariant &parsed) {
        note(QStringLiteral("big %1").arg(parsed.toList().size()));
    });
    // Its context is deleted before the event loop runs, so this answer is dropped and never
    // reaches order.
    TRKModel::parseJSONInBackground("{\"a\":1}", gone, [&](const QVariant &) { note(QStringLiteral("gone")); });
    TRKModel::parseJSONInBackground("not json", nullptr, [&](const QVariant &parsed) {
        // Invalid JSON still gets an answer, with an invalid QVariant.
        note(parsed.isValid() ? QStringLiteral("valid") : QStringLiteral("invalid"));
    });
    // Queued behind the three parses, so it is answered after them.
    TRKModel::afterPendingReplies(nullptr, [&] { note(QStringLiteral("failure")); });
    delete gone;
    // Nothing is answered inside the call.
    QVERIFY(order.isEmpty());
    // Three answers in all: the dropped one never comes.
    QH_TRY_COMPARE(order.size(), 3, qh::test::kCertainMs);
    QCOMPARE(order, (QStringList{"big 200000", "invalid", "failure"}));
    QVERIFY(onMain);

    const QByteArray body = "{\n  \"errcode\": 0, \"data\": {\"b\": 2, \"a\": 1}\n}\n";
    m_server->setReply(QStringLiteral("Doc&a=info"), body);
    TRKModel model;
    QByteArray came;
    QVariant parsed;
    model.GETWithReply(
        content("Doc&a=info"), {},
        [&](const QVariant &reply, const QByteArray &bytes) {
            parsed = reply;
            came = bytes;
        },
        {});
    // A non-empty came means the callback ran; it holds the raw bytes, whitespace and key order
    // untouched.
    QTRY_VERIFY_WITH_TIMEOUT(!came.isEmpty(), 5000);
    QCOMPARE(came, body);
    QCOMPARE(parsed, QJsonDocument::fromJson(body).toVariant());
}

// The work a caller asks for on a parsed reply runs on the reply reader's
// thread and reaches the main thread with that reply, in order; a caller
// gone while its reply was still being worked on gets nothing; a reply that
// does not parse is never handed to the work.
void TestRequest::preparedWorkComesWithItsReplyAndNeverToAGoneCaller()
{
    QSemaphore hold;
    std::atomic<int> preparedOnMain{0};
    std::atomic<int> preparedBroken{0};
    // Prepare step run on the reader thread, returning n * 10 in a std::any. For n == 1 it blocks
    // on hold until the test releases it, so that reply is still in work when its caller is
    // deleted.
    const auto times10 = [&](const QVariant &parsed) -> std::any {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            ++preparedOnMain;
        if (!parsed.isValid())
            ++preparedBroken;
        const int n = parsed.toMap().value(QStringLiteral("n")).toInt();
        if (n == 1)
            hold.acquire(); // the reader is busy with the first reply
        return n * 10;
    };
    QStringList answered;
    const auto note = [&](const QVariant &, std::any &prepared) {
        // An empty prepared value shows the work was not run, as for the reply that fails to
        // parse.
        answered << (prepared.has_value() ? QString::number(std::any_cast<int>(prepared)) : QStringLiteral("none"));
    };
    auto *gone = new QObject;
    TRKModel::parseJSONInBackground("{\"n\":1}", gone, times10, note);
    TRKModel::parseJSONInBackground("{\"n\":2}", nullptr, times10, note);
    // Truncated JSON: the answer still comes, but the prepare step is skipped.
    TRKModel::parseJSONInBackground("{\"n\":", nullptr, times10, note);
    // The first caller goes while its reply is still being worked on.
    delete gone;
    hold.release();
    // Two answers are awaited: 20 for n = 2, and none for the broken reply; the first caller was
    // gone.
    QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 2, 10000);
    bool drained = false;
    // A marker queued behind the three, so once it has run no late answer for the gone caller can
    // still come.
    TRKModel::afterPendingReplies(nullptr, [&] { drained = true; });
    QTRY_VERIFY_WITH_TIMEOUT(drained, 10000);
    QCOMPARE(answered, (QStringList{"20", "none"}));
    // The prepare step never ran on the main thread and never saw an invalid reply.
    QCOMPARE(preparedOnMain.load(), 0);
    QCOMPARE(preparedBroken.load(), 0);
}

void TestRequest::parsedRepliesAreFreedOffTheMainThread_data()
{
    QTest::addColumn<bool>("callerGoes");
    QTest::addColumn<bool>("callerCopies");
    QTest::newRow("answered, nothing kept") << false << false;
    QTest::newRow("answered, parts copied while answered") << false << true;
    QTest::newRow("caller gone before the answer") << true << false;
}

// Freeing a parsed reply of megabytes stopped the main thread for tens of
// milliseconds: once the caller has had it, the tree, and whatever the
// prepared work left of it, are let go of on the reply reader's thread,
// also when the caller went first or copied parts of it while answered.
void TestRequest::parsedRepliesAreFreedOffTheMainThread()
{
    QFETCH(bool, callerGoes);
    QFETCH(bool, callerCopies);
    // 2000 records, so the tree is of some size yet quick to build.
    QByteArray reply = "{\"errcode\":0,\"data\":[";
    for (int i = 0; i < 2000; ++i)
        reply += (i ? ",{\"docid\":\"" : "{\"docid\":\"") + QByteArray::number(i) + "\"}";
    reply += "]}";
    const auto tree = std::make_shared<FreedOn::Note>();
    const auto leftOver = std::make_shared<FreedOn::Note>();
    auto *caller = new QObject;
    bool answered = false;
    TRKModel::parseJSONInBackground(
        reply, caller,
        [tree, leftOver](const QVariant &parsed) -> std::any {
            // The reader's own tree, marked where it was made.
            QVariantMap marked = parsed.toMap();
            // The mark lives inside the parsed tree; its note records the thread on which the
            // tree's last copy goes.
            marked.insert(QStringLiteral("mark"), QVariant::fromValue(FreedOn(tree)));
            // Writes the marked map back into the reader's value, so the tree handed to the answer
            // carries the mark.
            const_cast<QVariant &>(parsed) = marked;
            // The prepared result carries its own mark, so freeing what the prepare step left is
            // tracked apart from the tree.
            return FreedOn(leftOver);
        },
        [&](const QVariant &parsed, std::any &) {
            answered = true;
            if (!callerCopies)
                return;
            // These copies end with the lambda on the main thread; the test still requires the
            // tree's last copy to be released off it.
            const QVariant whole = parsed;
            const QVariantList rows = parsed.toMap().value(QStringLiteral("data")).toList();
            QCOMPARE(rows.size(), 2000);
            QVERIFY(whole.toMap().contains(QStringLiteral("mark")));
        });
    if (callerGoes)
        delete caller;
    // Both marks freed means the tree and the prepared result have both been let go of.
    QTRY_VERIFY_WITH_TIMEOUT(tree->freed && leftOver->freed, 10000);
    QCOMPARE(answered, !callerGoes);
    QThread *main = QCoreApplication::instance()->thread();
    QVERIFY2(tree->thread != main, "the parsed reply was freed on the main thread");
    QVERIFY2(leftOver->thread != main, "what the prepared work left was freed on the main thread");
    // When the caller stayed, it is deleted only now, after the checks.
    if (!callerGoes)
        delete caller;
}

// A reply of megabytes is taken over piece by piece as it arrives; the
// caller still gets every byte, in order, once.
void TestRequest::longReplyComesWholeAndInOrder()
{
    QByteArray body = "{\"errcode\":0,\"data\":[";
    // Grows to at least 3 MiB; each entry is its index and 40 copies of a letter cycling through
    // the alphabet, so misplaced pieces change the bytes.
    for (int i = 0; body.size() < 3 * 1024 * 1024; ++i)
        body += (i ? ",\"" : "\"") + QByteArray::number(i) + QByteArray(40, char('a' + i % 26)) + '"';
    body += "]}";
    m_server->setReply(QStringLiteral("Doc&a=info"), body);
    int calls = 0;
    QByteArray came;
    QSNNetworkRequest::requestManager()->POST_N(
        content("Doc&a=info"), {},
        [&](QNetworkReply *, const QByteArray &bytes) {
            ++calls;
            came = bytes;
        },
        [&](QNetworkReply *, const QSNNetworkError &) { ++calls; });
    // One call is expected within 20 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 20000);
    QCOMPARE(came.size(), body.size());
    QVERIFY(came == body);
}

// A reply of megabytes was copied into the caller's bytes on the main
// thread (a tenth of a second and more at start-up): its bytes are made on
// a worker, and the main thread touches none of their pages.
void TestRequest::longReplyIsNotCopiedOnTheMainThread()
{
    QByteArray body = "{\"errcode\":0,\"data\":[";
    // At least 12 MiB, served from BodyServer's own thread, so serving faults no page on the main
    // thread.
    for (int i = 0; body.size() < 12 * 1024 * 1024; ++i)
        body += (i ? ",\"" : "\"") + QByteArray::number(i) + QByteArray(60, char('a' + i % 26)) + '"';
    body += "]}";
    const BodyServer server(body);
    // Number of 4 KiB pages in the body; a copy made on the main thread would fault about that
    // many.
    const long pages = long(body.size() / 4096);
    int calls = 0;
    QByteArray came;
    // Counted on the main thread, where this test and the callback run.
    const long before = freshPagesOfThisThread();
    (void)QSNHttp::send(QSNHttp::Method::Post, server.url(), "m=Doc", "application/x-www-form-urlencoded", nullptr,
                        [&](QNetworkReply *, const QByteArray &bytes, const QSNNetworkError &error) {
                            ++calls;
                            QVERIFY2(!error.isError(), qPrintable(error.localizedDescription));
                            came = bytes;
                        });
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 30000);
    const long touched = freshPagesOfThisThread() - before;
    // Fewer than a quarter of the body's pages: the bytes were not built on the main thread.
    QVERIFY2(touched < pages / 4, qPrintable(QStringLiteral("the main thread touched %1 new pages for a reply of %2")
                                                 .arg(touched)
                                                 .arg(pages)));
    QCOMPARE(came.size(), body.size());
    QVERIFY(came == body);
}

void TestRequest::getSendsOnlyCallerParameters()
{
    auto out = std::make_shared<Outcome>();
    QSNNetworkRequest::requestManager()->GET_N(
        content("Discover&a=index"), {{QStringLiteral("page"), 1}},
        [out](QNetworkReply *, const QByteArray &) { out->done = true; },
        [out](QNetworkReply *, const QSNNetworkError &e) {
            out->done = true;
            out->error = e;
        });
    QTRY_VERIFY_WITH_TIMEOUT(out->done, 5000);
    const auto request = m_server->lastRequest(QStringLiteral("Discover&a=index"));
    QCOMPARE(request->method, QStringLiteral("GET"));
    QCOMPARE(request->query.value(QStringLiteral("page")), QStringLiteral("1"));
    // GET carries only the caller's parameters: no token or platform defaults, and nothing in the
    // form.
    QVERIFY(!request->query.contains(QStringLiteral("token")));
    QVERIFY(!request->query.contains(QStringLiteral("platform")));
    QVERIFY(request->form.isEmpty());
}

void TestRequest::fileUpload()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("note.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("hello");
    file.close();

    auto out = std::make_shared<Outcome>();
    QSNNetworkRequest::requestManager()->POSTFile_N(
        qh::AppConfig::instance().appWebUrl(QStringLiteral("Feedback&a=receive")), {{QStringLiteral("k"), QStringLiteral("v")}},
        path, QStringLiteral("ignored"), [out](QNetworkReply *, const QByteArray &) { out->done = true; },
        [out](QNetworkReply *, const QSNNetworkError &e) {
            out->done = true;
            out->error = e;
        });
    QTRY_VERIFY_WITH_TIMEOUT(out->done, 5000);
    const auto request = m_server->lastRequest(QStringLiteral("Feedback&a=receive"));
    QVERIFY(request.has_value());
    QCOMPARE(request->form.value(QStringLiteral("k")), QStringLiteral("v"));
    QCOMPARE(request->form.value(QStringLiteral("platform")), QStringLiteral("iOS"));
    QVERIFY(request->body.contains("name=\"uploadfile\"; filename=\"note.txt\""));
    QVERIFY(request->body.contains("hello"));

    // A file that is not there fails, later, with a readable text.
    auto missing = std::make_shared<Outcome>();
    QSNNetworkRequest::requestManager()->POSTFile_N(
        qh::AppConfig::instance().appWebUrl(QStringLiteral("Feedback&a=receive")), {}, dir.filePath(QStringLiteral("none")),
        {}, [missing](QNetworkReply *, const QByteArray &) { missing->done = true; },
        [missing](QNetworkReply *, const QSNNetworkError &e) {
            missing->done = true;
            missing->error = e;
        });
    // The missing file is reported later, not inside the call.
    QVERIFY(!missing->done);
    QTRY_VERIFY_WITH_TIMEOUT(missing->done, 5000);
    // Only the prefix is checked, since the rest of the text comes from the failure.
    QVERIFY(QSNNetworkRequest::handleError(missing->error).startsWith(QStringLiteral("错误:\n")));
}

void TestRequest::olderHelper()
{
    struct Result
    {
        bool done = false;
        QByteArray bytes;
        QString error;
    };
    auto ok = std::make_shared<Result>();
    LNRequestModel::requestManager()->postLNRequestWithParam(
        {{QStringLiteral("mobile"), QStringLiteral("13800000000")}},
        qh::AppConfig::instance().accountUrl(QStringLiteral("home/login")),
        [ok](const QByteArray &bytes, const QString &error) {
            ok->done = true;
            ok->bytes = bytes;
            ok->error = error;
        });
    QCOMPARE(QSNUpdateDatas::updateManager()->updateDataCount(), 0); // "login" is not counted here
    QTRY_VERIFY_WITH_TIMEOUT(ok->done, 5000);
    // A null error string means success.
    QVERIFY(ok->error.isNull());
    // The older helper sends only the given parameters, no defaults.
    QCOMPARE(m_server->lastRequest(QStringLiteral("/api/home/login"))->form,
             form({{QStringLiteral("mobile"), QStringLiteral("13800000000")}}));

    m_server->setFault(QStringLiteral("/api/home/verifymobilesms"), Fault::http500());
    auto failed = std::make_shared<Result>();
    LNRequestModel::requestManager()->postLNRequestWithParam(
        {}, qh::AppConfig::instance().accountUrl(QStringLiteral("home/verifymobilesms")),
        [failed](const QByteArray &bytes, const QString &error) {
            failed->done = true;
            failed->bytes = bytes;
            failed->error = error;
        });
    QTRY_VERIFY_WITH_TIMEOUT(failed->done, 5000);
    // An HTTP 500 gives a fixed failure text and no bytes.
    QCOMPARE(failed->error, QStringLiteral("网络请求失败"));
    QVERIFY(failed->bytes.isEmpty());
}

void TestRequest::olderHelperUploadName()
{
    auto *clock = qh::Clock::instance();
    // A manual clock fixes the time the upload name is built from.
    clock->setManual(true, QDateTime(QDate(2016, 1, 2), QTime(3, 4, 5), Qt::LocalTime));
    bool done = false;
    QVariant parsed;
    LNRequestModel::requestManager()->postFileDataWithParam(
        {{QStringLiteral("uid"), QStringLiteral("1")}}, qh::AppConfig::instance().appWebUrl(QStringLiteral("Feedback&a=receive")),
        QByteArray("\x89PNG", 4), QStringLiteral("avatar"), [&](const QVariant &response, const QSNNetworkError &) {
            done = true;
            parsed = response;
        });
    // Restored right after the call, so the name is taken when the request is made.
    clock->setManual(false);
    QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
    const auto request = m_server->lastRequest(QStringLiteral("Feedback&a=receive"));
    // The file name is the manual time written as digits plus .png, and the field uses the name
    // argument.
    QVERIFY(request->body.contains("name=\"avatar\"; filename=\"20160102030405.png\""));
    QVERIFY(request->body.contains("image/png"));
    QVERIFY(!request->form.contains(QStringLiteral("token")));
    QVERIFY(parsed.isValid());
}

void TestRequest::loggingProtocol()
{
    QSNURLProtocol::registerClass();
    // The registered handler logs a debug line per request; ignoreMessage expects it and fails the
    // test if it never comes.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^QSNURLProtocol  request .*friends\\.php")));
    auto out = post(content("Discover&a=index"), {});
    // Unregistered right after the send; the request already out still completes.
    QSNURLProtocol::unregisterClass();
    QTRY_VERIFY_WITH_TIMEOUT(out->done, 5000);
    QVERIFY(!out->error.isError()); // loaded as if the handler were absent

    // Made to handle a request, it passes everything through.
    RecordingClient client;
    // Used directly with a client, the protocol loads the static page and reports status, data and
    // finish.
    QSNURLProtocol protocol(QNetworkRequest(QUrl(m_fixture->baseUrl() + QStringLiteral("static/index.html"))), &client);
    protocol.startLoading();
    QVERIFY(protocol.connection());
    QTRY_VERIFY_WITH_TIMEOUT(client.finished, 5000);
    QCOMPARE(client.status, 200);
    QVERIFY(!client.data.isEmpty());
    QVERIFY(!client.error.isError());
}

void TestRequest::reachability()
{
    qh::AppConfig::instance().setValue(QStringLiteral("service/probe"), m_fixture->baseUrl());
    // networkDetection is true when the probe URL answers and false against a closed port.
    QVERIFY(QSNNetworkRequest::requestManager()->networkDetection());
    qh::AppConfig::instance().setValue(QStringLiteral("service/probe"),
                                       QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()));
    QVERIFY(!QSNNetworkRequest::requestManager()->networkDetection());
}

void TestRequest::pinningPolicyWithoutCertificate()
{
    const QSNSecurityPolicy policy = QSNNetworkRequest::customSecurityPolicy();
    QVERIFY(policy.pinnedCertificates.isEmpty());
    QVERIFY(policy.validatesDomainName);
    // With no pinned certificates, an empty trust input fails evaluation for the loopback host.
    QVERIFY(!policy.evaluateServerTrust({}, QStringLiteral("127.0.0.1")));
}

// --- circle categories ---

void TestRequest::circlesFromReply()
{
    auto *circles = QSNCircleHeaderModel::headTitlesManager();
    int calls = 0;
    QVariant argument = QStringLiteral("unset");
    // The titles are filled before the callback runs, and the callback gets an invalid QVariant.
    circles->GetTitlesWithSuccess([&](const QVariant &v) {
        ++calls;
        argument = v;
    });
    // Still empty right after the call: loading is asynchronous.
    QVERIFY(circles->titles().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 5000);
    QVERIFY(!argument.isValid());
    QVERIFY(!circles->titles().isEmpty());
    QCOMPARE(circles->titles().size(), circles->datas().size());
    QCOMPARE(circles->titles().first(), QStringLiteral("推荐"));
    QCOMPARE(circles->datas().first()->cateid(), QStringLiteral("1"));
    QCOMPARE(circles->datas().first()->name(), circles->titles().first());
    QVERIFY(circles->datas().first()->users().isEmpty()); // the mapping leaves the model's own list alone

    const auto request = m_server->lastRequest(QStringLiteral("Zone&a=index"));
    // With no session the token is sent, but empty.
    QVERIFY(request->form.contains(QStringLiteral("token")));
    QCOMPARE(request->form.value(QStringLiteral("token")), QString());
    // The reply is stored in user defaults under QSN_CIRCLE_KEY.
    QVERIFY(qh::UserDefaults::standard()->value(QStringLiteral("QSN_CIRCLE_KEY")).toMap().contains(QStringLiteral("data")));
}

void TestRequest::circlesOverlappingRefreshes()
{
    auto *circles = QSNCircleHeaderModel::headTitlesManager();
    int calls = 0;
    circles->GetTitlesWithSuccess([&](const QVariant &) { ++calls; });
    circles->GetTitlesWithSuccess([&](const QVariant &) { ++calls; });
    QTRY_COMPARE_WITH_TIMEOUT(calls, 2, 5000);
    const QStringList titles = circles->titles();
    // With two refreshes in flight no title appears twice, so a later reply replaces the list
    // rather than adding to it.
    QCOMPARE(titles.size(), QSet<QString>(titles.begin(), titles.end()).size());
    QCOMPARE(titles.size(), circles->datas().size());
}

void TestRequest::circlesMalformedReplies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("completes");
    // Number of entries kept after mapping; kept tells whether the reply is stored under
    // QSN_CIRCLE_KEY.
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("kept");
    QTest::newRow("empty list") << QByteArray(R"({"errcode":0,"data":[]})") << true << 0 << true;
    QTest::newRow("error without data") << QByteArray(R"({"errcode":1,"errmsg":"忙","data":null})") << false << 0 << true;
    QTest::newRow("data not a list") << QByteArray(R"({"data":{"name":"x"}})") << false << 0 << true;
    QTest::newRow("reply a list") << QByteArray(R"([{"name":"x"}])") << false << 0 << true;
    QTest::newRow("odd entries") << QByteArray(R"({"data":[{"cateid":5},{"name":null},"junk",{"name":["x"]},7]})")
                                 << true << 3 << true;
    QTest::newRow("huge numbers") << QByteArray(R"({"data":[{"name":"n","usernum":1e300,"cateid":123456789012345678901}]})")
                                  << true << 1 << true;
    QTest::newRow("not JSON") << QByteArray("<html>") << false << 0 << false;
}

void TestRequest::circlesMalformedReplies()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, completes);
    QFETCH(int, count);
    QFETCH(bool, kept);
    m_server->setReply(QStringLiteral("Zone&a=index"), body);
    auto *circles = QSNCircleHeaderModel::headTitlesManager();
    int calls = 0;
    circles->GetTitlesWithSuccess([&](const QVariant &) { ++calls; });
    auto *defaults = qh::UserDefaults::standard();
    // What to wait for depends on the row: the callback, the stored reply, or just the request
    // reaching the server.
    if (completes)
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 5000);
    else if (kept)
        QTRY_VERIFY_WITH_TIMEOUT(defaults->contains(QStringLiteral("QSN_CIRCLE_KEY")), 5000);
    else
        QTRY_VERIFY_WITH_TIMEOUT(m_server->lastRequest(QStringLiteral("Zone&a=index")).has_value(), 5000);
    // Waits until pending replies are handled before checking whether the callback ran.
    QVERIFY(qh::test::repliesHandled());
    QCOMPARE(calls, completes ? 1 : 0);
    QCOMPARE(circles->titles().size(), count);
    QCOMPARE(circles->datas().size(), count);
    QCOMPARE(defaults->contains(QStringLiteral("QSN_CIRCLE_KEY")), kept);
}

void TestRequest::circlesFailureLeavesEmpty()
{
    auto *circles = QSNCircleHeaderModel::headTitlesManager();
    int calls = 0;
    circles->GetTitlesWithSuccess([&](const QVariant &) { ++calls; });
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 5000);
    // After a first good load the route answers with HTTP 500.
    m_server->setFault(QStringLiteral("Zone&a=index"), Fault::http500());
    const qsizetype before = m_server->requests(QStringLiteral("Zone&a=index")).size();
    circles->GetTitlesWithSuccess([&](const QVariant &) { ++calls; });
    // Waits until the second request has reached the server, then for its reply to be handled.
    QTRY_COMPARE(m_server->requests(QStringLiteral("Zone&a=index")).size(), before + 1);
    QVERIFY(qh::test::repliesHandled());
    QCOMPARE(calls, 1);
    // The failed refresh empties titles and data, and its callback is not called.
    QVERIFY(circles->titles().isEmpty());
    QVERIFY(circles->datas().isEmpty());
}

QTEST_GUILESS_MAIN(TestRequest)
#include "tst_request.moc"
