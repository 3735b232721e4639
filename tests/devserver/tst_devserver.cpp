/*
 * Tests for the development server (DevServer) through Qt Test. One server made in initTestCase
 * over a temporary data folder serves most slots, and init() resets it before each one. Fixtures
 * and child processes cover settings, kept accounts, locks and signals. Requests go through the
 * loopback helpers, or through rawPost's plain socket when the exact bytes and the errno of the
 * last recv() matter. Checks read the HTTP answers as well as the server's request log
 * (requests(), lastRequest()), and faults set per route make replies fail, wait, hold or drop.
 */
#include "support/childprocess.h"
#include "support/devserverfixture.h"
#include "support/testsupport.h"
#include "support/waits.h"
#include "loopbackhttp.h"

#include "devserver.h"
#include "platform/base/appconfig.h"

#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <optional>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace qh;
using qh::dev::DevServer;
using qh::dev::Fault;
using qh::dev::FaultKind;

using namespace loopback;

namespace {

// Opening WriteOnly truncates an existing file, which is how a later test replaces a kept accounts
// file. A failed QVERIFY returns only from this helper, but the running test is still marked as
// failed.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// One request written whole on a connection of its own, read as a plain
// socket reads it (nothing on the way softens a reset): what came back,
// the last recv() and its errno.
struct RawAnswer
{
    QByteArray got;
    // 0 after an orderly close, -1 after an error or the receive timeout. It also stays 0 when the
    // socket, connect or send failed and nothing was read.
    ssize_t last = 0;
    // Set only when last is negative, so 0 never stands for a real errno.
    int error = 0;
};

RawAnswer rawPost(quint16 port, const QByteArray &target, const QByteArray &body)
{
    RawAnswer answer;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return answer;
    // Closes the socket on every return path, the early failures included.
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    // A 20 s receive timeout ends the read loop with -1 on a server that never answers, instead of
    // blocking the test forever.
    const ::timeval wait{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const ::sockaddr *>(&to), sizeof to) != 0)
        return answer;
    const QByteArray request = "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                               "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    // A short send counts as failure and returns an empty answer, because a partial request would
    // make the server wait for the rest.
    if (::send(fd, request.constData(), size_t(request.size()), 0) != ssize_t(request.size()))
        return answer;
    char buffer[4096];
    while ((answer.last = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        answer.got.append(buffer, answer.last);
    // errno is read at once after the failing recv(), before any other call can change it.
    answer.error = answer.last < 0 ? errno : 0;
    return answer;
}

} // namespace

// Slots run in declaration order against the one shared m_server. Tests that set faults or replies
// on it rely on init() to start the next slot from a reset server with an empty log.
class TestDevServer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_dataDir.emplace();
        QVERIFY(m_dataDir->isValid());
        // The folders follow the route layout the rows below check: friends.php?m=Tag&a=index
        // reads content/Tag_index.json, api/user/profile reads account/user_profile.json, and
        // msg.php?m=SingleChat&a=unread reads msg/unread.json, named by the action alone.
        QDir(m_dataDir->path()).mkpath(QStringLiteral("content"));
        QDir(m_dataDir->path()).mkpath(QStringLiteral("account"));
        QDir(m_dataDir->path()).mkpath(QStringLiteral("msg"));
        QDir(m_dataDir->path()).mkpath(QStringLiteral("static/pages"));
        // "{{base}}" is replaced with the server's base URL when served, as
        // sampleAddressesPointAtTheServer checks.
        writeFile(m_dataDir->filePath(QStringLiteral("content/Tag_index.json")),
                  R"({"errcode":0,"errmsg":"成功","data":[{"name":"本地","url":"{{base}}/static/pages/a.html"}]})");
        writeFile(m_dataDir->filePath(QStringLiteral("account/user_profile.json")),
                  R"({"code":0,"message":"修改成功","data":null})");
        writeFile(m_dataDir->filePath(QStringLiteral("msg/unread.json")),
                  R"({"errcode":0,"errmsg":"成功","data":[]})");
        writeFile(m_dataDir->filePath(QStringLiteral("static/pages/a.html")), "<html><body>{{host}}</body></html>");
        // Lies at the root of the data folder, outside every served folder, as the target of the
        // escape rows.
        writeFile(m_dataDir->filePath(QStringLiteral("secret.txt")), "outside");
        m_server = std::make_unique<DevServer>(m_dataDir->path());
        // Port 0 lets the system pick a free port; port() reports the one actually bound.
        QVERIFY(m_server->listen(0));
        QVERIFY(m_server->port() != 0);
    }

    void init() { m_server->reset(); }

    // Adding a data file adds a route; a route without one fails in its own
    // service's envelope, with a Chinese message.
    void dataFileRoutes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("codeKey");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("content") << "friends.php?m=Tag&a=index" << "errcode" << 0 << "成功";
        QTest::newRow("account") << "api/user/profile" << "code" << 0 << "修改成功";
        QTest::newRow("message") << "msg.php?m=SingleChat&a=unread" << "errcode" << 0 << "成功";
        // A content route's error message echoes what follows "m=" in the query, here
        // "Nope&a=none".
        QTest::newRow("content missing") << "friends.php?m=Nope&a=none" << "errcode" << 404 << "接口不存在: Nope&a=none";
        // An account route's message echoes the whole path with its leading slash.
        QTest::newRow("account missing") << "api/nope/none" << "code" << 404 << "接口不存在: /api/nope/none";
        // %2F is decoded before lookup, and the decoded module still gets the plain 404 envelope
        // rather than the contents of secret.txt.
        QTest::newRow("module escapes folder") << "friends.php?m=..%2Fsecret&a=x" << "errcode" << 404
                                               << "接口不存在: ../secret&a=x";
        // An empty message skips the text check, so only the code is compared for this row.
        QTest::newRow("account escapes folder") << "api/..%2F..%2Fsecret" << "code" << 404 << "";
    }
    void dataFileRoutes()
    {
        QFETCH(QString, path);
        QFETCH(QString, codeKey);
        QFETCH(int, code);
        QFETCH(QString, message);
        // An empty token field is sent so the body has the shape the app's requests have.
        const Answer a = post(m_server->baseUrl() + path, form({{"token", ""}}));
        QCOMPARE(a.status, 200);
        const QJsonObject reply = a.json();
        QVERIFY2(reply.contains(codeKey), a.body.constData());
        QCOMPARE(reply.value(codeKey).toInt(), code);
        // Account routes carry the text under "message" and the other services under "errmsg", so
        // the key follows codeKey.
        if (!message.isEmpty())
            QCOMPARE(reply.value(codeKey == QLatin1String("code") ? "message" : "errmsg").toString(), message);
    }

    void sampleAddressesPointAtTheServer()
    {
        // The data file's "{{base}}" comes back as this server's address.
        const QJsonArray data = post(m_server->baseUrl() + "friends.php?m=Tag&a=index").json().value("data").toArray();
        QCOMPARE(data.at(0)["url"].toString(), m_server->baseUrl() + "static/pages/a.html");
        const Answer page = get(data.at(0)["url"].toString());
        QCOMPARE(page.status, 200);
        QVERIFY(page.contentType.startsWith("text/html"));
        // The page's "{{host}}" placeholder now reads the server's host and port.
        QVERIFY(page.body.contains(QStringLiteral("127.0.0.1:%1").arg(m_server->port()).toUtf8()));
    }

    void staticFilesStayInTheirFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("page") << "static/pages/a.html" << 200;
        // A path without a suffix is found by its .html file.
        QTest::newRow("without suffix") << "static/pages/a" << 200;
        QTest::newRow("missing") << "static/pages/b.html" << 404;
        // Both an encoded slash and encoded dots must fail to reach secret.txt one folder up.
        QTest::newRow("dot-dot") << "static/..%2Fsecret.txt" << 404;
        QTest::newRow("encoded dot-dot") << "static/%2E%2E/secret.txt" << 404;
    }
    void staticFilesStayInTheirFolder()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QCOMPARE(get(m_server->baseUrl() + path).status, status);
    }

    void recordsEveryRequest()
    {
        QNetworkAccessManager nam;
        // The values hold '&', '=', '+' and non-ASCII text. form() encodes each one, so the checks
        // below prove that the log decodes every field exactly once: '+' stays a plus, not a
        // space.
        const QByteArray body = form({{"platform", "iOS"}, {"token", "t&k=1"}, {"title", "新闻 a+b"}});
        finish(startPost(nam, m_server->baseUrl() + "friends.php?m=Tag&a=index", body,
                         {{"X-Client", "qinghe"}}));
        finish(startPost(nam, m_server->baseUrl() + "friends.php?m=Tag&a=index", form({{"page", "2"}})));

        QCOMPARE(m_server->requests().size(), 2);
        // requests() with a route returns only the entries of that route, here all of them.
        QCOMPARE(m_server->requests("Tag&a=index").size(), 2);
        const auto first = m_server->requests("Tag&a=index").first();
        QCOMPARE(first.method, "POST");
        QCOMPARE(first.path, "/friends.php");
        QCOMPARE(first.query.value("m"), "Tag");
        QCOMPARE(first.form.value("token"), "t&k=1");
        QCOMPARE(first.form.value("title"), "新闻 a+b");
        // Header names are kept lowercase in the log, whatever case the client sent.
        QCOMPARE(first.headers.value("x-client"), "qinghe");
        // The raw body is kept byte for byte next to the decoded form.
        QCOMPARE(first.body, body);
        // lastRequest() gives the newest entry of the route, here the second post.
        QCOMPARE(m_server->lastRequest("Tag&a=index")->form.value("page"), "2");
        // A route never asked for gives an empty optional, not an empty record.
        QVERIFY(!m_server->lastRequest("Zone&a=index").has_value());

        // The same log over HTTP, without recording itself.
        const QJsonArray log = QJsonDocument::fromJson(get(m_server->baseUrl() + "__dev/requests").body).array();
        QCOMPARE(log.size(), 2);
        QCOMPARE(log.at(0)["form"]["title"].toString(), "新闻 a+b");
        QCOMPARE(log.at(0)["headers"]["x-client"].toString(), "qinghe");
        // Reading the log over HTTP did not add itself, so the count is still 2.
        QCOMPARE(m_server->requests().size(), 2);

        m_server->clearRequests();
        QVERIFY(m_server->requests().isEmpty());
    }

    void recordsMultipartFieldsAndQueryOfGet()
    {
        QNetworkAccessManager nam;
        // Made on the heap and handed to the reply below, so it lives as long as the upload does
        // and is deleted with it.
        auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart text;
        text.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"content\""));
        text.setBody(QStringLiteral("意见:很好用").toUtf8());
        QHttpPart file;
        file.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"uploadfile\"; filename=\"a.png\""));
        // The file body contains text that looks like a part boundary, which must not split the
        // part.
        file.setBody(QByteArray("\x89PNG\r\n--not-a-boundary", 22));
        multi->append(text);
        multi->append(file);
        QNetworkReply *reply = nam.post(QNetworkRequest(QUrl(m_server->baseUrl() + "app.php?m=Feedback&a=receive")), multi);
        multi->setParent(reply);
        finish(reply);
        const auto rec = m_server->lastRequest("Feedback&a=receive");
        QVERIFY(rec.has_value());
        QCOMPARE(rec->form.value("content"), "意见:很好用");
        // File parts stay out of the form map; only text fields are kept there.
        QVERIFY(!rec->form.contains("uploadfile"));

        get(m_server->baseUrl() + "wallet/mlist?uid=7&name=%E6%96%B0");
        // Routes that are not content modules are filed under their path with the leading slash.
        const auto wallet = m_server->lastRequest("/wallet/mlist");
        QVERIFY(wallet.has_value());
        QCOMPARE(wallet->method, "GET");
        QCOMPARE(wallet->query.value("name"), "新");
    }

    void faults_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        // An empty codeKey means the body must not parse as JSON at all, and code is then ignored.
        QTest::addColumn<QString>("codeKey"); // empty: body is not JSON
        QTest::addColumn<int>("code");
        // The columns hold plain ints, cast back to FaultKind when the fault is built.
        const int e500 = int(FaultKind::Http500), notJson = int(FaultKind::NotJson), err = int(FaultKind::ErrorCode);
        QTest::newRow("500 content") << "friends.php?m=Tag&a=index" << "Tag&a=index" << e500 << 500 << "" << 0;
        QTest::newRow("500 account") << "api/user/profile" << "/api/user/profile" << e500 << 500 << "" << 0;
        QTest::newRow("not json") << "friends.php?m=Tag&a=index" << "Tag&a=index" << notJson << 200 << "" << 0;
        QTest::newRow("errcode content") << "friends.php?m=Tag&a=index" << "Tag&a=index" << err << 200 << "errcode" << 7;
        QTest::newRow("errcode message") << "msg.php?m=SingleChat&a=unread" << "SingleChat&a=unread" << err << 200
                                         << "errcode" << 7;
        QTest::newRow("code account") << "api/user/profile" << "/api/user/profile" << err << 200 << "code" << 7;
    }
    void faults()
    {
        QFETCH(QString, path);
        QFETCH(QString, route);
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(QString, codeKey);
        QFETCH(int, code);
        // The second field is the delay, as closingWithRepliesWaiting uses it. The code and
        // message appear in the envelope only for the error-code kind.
        m_server->setFault(route, Fault{FaultKind(kind), 0, code, QStringLiteral("系统繁忙")});
        const Answer a = post(m_server->baseUrl() + path);
        QCOMPARE(a.status, status);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(a.body, &error);
        if (codeKey.isEmpty()) {
            // For the non-JSON kinds only the failed parse is checked.
            QVERIFY(error.error != QJsonParseError::NoError);
        } else {
            QCOMPARE(doc.object().value(codeKey).toInt(), code);
            QCOMPARE(doc.object().value(codeKey == QLatin1String("code") ? "message" : "errmsg").toString(), "系统繁忙");
        }
        QCOMPARE(m_server->requests(route).size(), 1); // a failed request is still recorded

        m_server->clearFaults();
        // Clearing the faults brings the normal 200 reply back on the same route.
        QCOMPARE(post(m_server->baseUrl() + path).status, 200);
    }

    // A delayed reply is the normal one, and never comes before its delay.
    void delayedReplyComesLate()
    {
        m_server->setFault("Tag&a=index", Fault::delay(300));
        QElapsedTimer clock;
        clock.start();
        const Answer late = post(m_server->baseUrl() + "friends.php?m=Tag&a=index");
        // Only the lower bound is checked, so a slow machine cannot make it fail.
        QVERIFY(clock.elapsed() >= 300);
        QCOMPARE(late.json().value("errmsg").toString(), "成功");
    }

    void clientGivingUpOnDelayedReplyIsHarmless()
    {
        m_server->setFault("Tag&a=index", Fault::delay(300));
        {
            QNetworkAccessManager nam;
            QNetworkReply *reply = startPost(nam, m_server->baseUrl() + "friends.php?m=Tag&a=index", {});
            // The abort is made only once the server has recorded the request, so it hits a
            // request the server is already timing.
            QTRY_VERIFY_WITH_TIMEOUT(m_server->lastRequest("Tag&a=index").has_value(), 10000);
            // The manager goes at the end of the block, so the client side is gone well before the
            // server's timer fires.
            reply->abort();
        }
        // The server's timer fires on a closed connection before that of a
        // later request held longer, which is still answered.
        m_server->setFault("Tag&a=index", Fault::delay(600));
        // Its 600 ms timer ends after the aborted request's 300 ms one, so that stale timer fires
        // first while this connection still waits.
        QCOMPARE(post(m_server->baseUrl() + "friends.php?m=Tag&a=index").json().value("errcode").toInt(), 0);
        m_server->clearFaults();
        QCOMPARE(post(m_server->baseUrl() + "friends.php?m=Tag&a=index").json().value("errcode").toInt(), 0);
    }

    // A held route is recorded at once and answers nothing until released,
    // while other routes answer; a release answers every request it held
    // (or only the newest, or the oldest), and the route holds the next one
    // until its fault is lifted.
    void heldUntilReleased()
    {
        const QString route = QStringLiteral("Tag&a=index");
        const QString url = m_server->baseUrl() + "friends.php?m=Tag&a=index";
        const QString other = m_server->baseUrl() + "msg.php?m=SingleChat&a=unread";
        m_server->setFault(route, Fault::hold());
        QNetworkAccessManager nam;
        QNetworkReply *first = startPost(nam, url, "page=1");
        // Waiting for the first to be recorded makes it the oldest for certain.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(route).size(), 1, 10000);
        QNetworkReply *second = startPost(nam, url, "page=2");
        // Sent together, the second and third may reach the server in either order; the log tells
        // which came last.
        QNetworkReply *third = startPost(nam, url, "page=3");
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(route).size(), 3, 10000);
        // Asked after all were held, answered before them.
        QCOMPARE(finish(startPost(nam, other, {})).json().value("errcode").toInt(), 0);
        QVERIFY(!first->isFinished());
        QVERIFY(!second->isFinished());
        QVERIFY(!third->isFinished());

        // The newest alone overtakes the others.
        QCOMPARE(m_server->releaseHeld("SingleChat&a=unread"), 0);
        // The newest held request is the last one logged, found by its body.
        QNetworkReply *newest = m_server->requests(route).last().body == "page=2" ? second : third;
        QVERIFY(m_server->releaseNewestHeld(route));
        QCOMPARE(finish(newest).json().value("errcode").toInt(), 0);
        QVERIFY(!first->isFinished());
        // The oldest alone goes next, as a route that answers each request
        // a while after it came.
        QVERIFY(m_server->releaseOldestHeld(route));
        QCOMPARE(finish(first).json().value("errmsg").toString(), "成功");
        QNetworkReply *last = newest == second ? third : second;
        QVERIFY(!last->isFinished());
        // The return value counts the requests answered, here the one still held.
        QCOMPARE(m_server->releaseHeld(route), 1);
        QCOMPARE(finish(last).json().value("errcode").toInt(), 0);
        // Both return false once nothing is held on the route.
        QVERIFY(!m_server->releaseNewestHeld(route));
        QVERIFY(!m_server->releaseOldestHeld(route));

        // The hold outlives the releases, so this request is held too and becomes the fourth one
        // logged.
        QNetworkReply *later = startPost(nam, url, {});
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(route).size(), 4, 10000);
        QCOMPARE(finish(startPost(nam, other, {})).json().value("errcode").toInt(), 0);
        QVERIFY(!later->isFinished());
        // Replacing the hold with another fault answers the held request as it was. Only requests
        // made after the change get the 500.
        m_server->setFault(route, Fault::http500());
        QCOMPARE(finish(later).json().value("errmsg").toString(), "成功"); // the reply it was held with
        QCOMPARE(post(url).status, 500);
    }

    // A release or a lifted hold finds the client gone: nothing is sent, and
    // the route goes on answering.
    void releaseAfterTheClientGaveUpIsHarmless()
    {
        const QString route = QStringLiteral("Tag&a=index");
        const QString url = m_server->baseUrl() + "friends.php?m=Tag&a=index";
        m_server->setFault(route, Fault::hold());
        {
            QNetworkAccessManager nam;
            QNetworkReply *reply = startPost(nam, url, {});
            QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(route).size(), 1, 10000);
            reply->abort();
            // Sent on the same manager after the first abort, so two held requests end up with no
            // client.
            QNetworkReply *gone = startPost(nam, url, {});
            QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(route).size(), 2, 10000);
            gone->abort();
        }
        // The count covers both held requests even though neither client is there to read an
        // answer.
        QCOMPARE(m_server->releaseHeld(route), 2);

        QNetworkAccessManager nam;
        // The route still holds after the release, and clearing the faults answers this one
        // normally.
        QNetworkReply *next = startPost(nam, url, {});
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(route).size(), 3, 10000);
        m_server->clearFaults();
        QCOMPARE(finish(next).json().value("errcode").toInt(), 0);
        QCOMPARE(post(url).json().value("errcode").toInt(), 0);
    }

    // The server goes while replies wait: the connections close without a
    // reply, and nothing waits on a server that is gone.
    void closingWithRepliesWaiting_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("delayMs");
        // Ten minutes is far beyond any wait in the test, so the delayed replies only end when the
        // server goes.
        QTest::newRow("delayed") << int(FaultKind::Delay) << 10 * 60 * 1000;
        QTest::newRow("held") << int(FaultKind::Hold) << 0;
    }
    void closingWithRepliesWaiting()
    {
        QFETCH(int, kind);
        QFETCH(int, delayMs);
        // A server of its own, so destroying it leaves m_server for the other slots.
        auto server = std::make_unique<DevServer>(m_dataDir->path());
        QVERIFY(server->listen(0));
        server->setFault("Tag&a=index", Fault{FaultKind(kind), delayMs});
        QNetworkAccessManager nam;
        QNetworkReply *first = startPost(nam, server->baseUrl() + "friends.php?m=Tag&a=index", {});
        QNetworkReply *second = startPost(nam, server->baseUrl() + "friends.php?m=Tag&a=index", {});
        // Both requests must be waiting on the server before it is destroyed.
        QTRY_COMPARE_WITH_TIMEOUT(server->requests("Tag&a=index").size(), 2, 10000);
        // Destroys the server while both connections are waiting on it.
        server.reset();
        // Status 0: no HTTP response ever arrived on the closed connection.
        QCOMPARE(finish(first).status, 0);
        QCOMPARE(finish(second).status, 0);
    }

    // Both leave the client without an answer: the stalled request until
    // the client's own deadline, the closed one at once; other routes go on.
    void droppedReplies_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("error");
        // The stall kind never answers, so the 1500 ms transfer timeout cancels the request. The
        // close kind drops the connection, which the client reports as closed by the remote host.
        QTest::newRow("stall") << int(FaultKind::Stall) << int(QNetworkReply::OperationCanceledError);
        QTest::newRow("close") << int(FaultKind::Close) << int(QNetworkReply::RemoteHostClosedError);
    }
    void droppedReplies()
    {
        QFETCH(int, kind);
        QFETCH(int, error);
        m_server->setFault("Tag&a=index", Fault{FaultKind(kind)});
        QNetworkAccessManager nam;
        QNetworkRequest request(QUrl(m_server->baseUrl() + "friends.php?m=Tag&a=index"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        // Much shorter than the 20 s wait below, so the stalled row ends by the client's own
        // deadline.
        request.setTransferTimeout(1500);
        QNetworkReply *reply = nam.post(request, QByteArray("page=1"));
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(done.wait(20000));
        QCOMPARE(int(reply->error()), error);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 0);
        reply->deleteLater();
        // The dropped request was still recorded.
        QVERIFY(!m_server->requests("Tag&a=index").isEmpty());
        QCOMPARE(post(m_server->baseUrl() + "msg.php?m=SingleChat&a=unread").json().value("errcode").toInt(), 0);
        m_server->clearFaults();
        QCOMPARE(post(m_server->baseUrl() + "friends.php?m=Tag&a=index").json().value("errcode").toInt(), 0);
    }

    // A reset in the middle of the body: the whole length announced, half
    // the body sent, then a reset (not an orderly close) that a reader sees
    // as ECONNRESET. Read with a plain socket, as nothing on the way could
    // soften it.
    void resetCutsTheBodyInHalf()
    {
        // The normal body is fetched first so its length is known. More than 20 bytes makes half
        // of it a real part of the reply.
        const QByteArray whole = post(m_server->baseUrl() + "friends.php?m=Tag&a=index").body;
        QVERIFY(whole.size() > 20);
        m_server->setFault("Tag&a=index", Fault::reset());

        const RawAnswer answer = rawPost(m_server->port(), "/friends.php?m=Tag&a=index", "page=1");
        const QByteArray &got = answer.got;
        // -1 with ECONNRESET tells a reset from an orderly close, which would give 0.
        QCOMPARE(answer.last, ssize_t(-1));
        QCOMPARE(answer.error, ECONNRESET);

        // Splits the header block from the body at the first blank line.
        const qsizetype headEnd = got.indexOf("\r\n\r\n");
        QVERIFY2(headEnd > 0, got.constData());
        const QByteArray head = got.left(headEnd).toLower();
        QVERIFY2(head.startsWith("http/1.1 200"), head.constData());
        // The header promises the whole length even though only half follows.
        QVERIFY2(head.contains("content-length: " + QByteArray::number(whole.size())), head.constData());
        const QByteArray body = got.mid(headEnd + 4);
        // Half by integer division: a 61-byte body would arrive as its first 30 bytes.
        QCOMPARE(body, whole.left(whole.size() / 2));
        QVERIFY(m_server->lastRequest("Tag&a=index").has_value());

        // Over HTTP it is asked for by its name.
        QCOMPARE(dev::faultKindFromString("reset"), FaultKind::Reset);
        m_server->clearFaults();
    }

    // Taken, then closed: the request is done (the favourite made) and its
    // connection goes without a byte of an answer, so the client cannot
    // know whether it was.
    void takenThenClosedIsDoneWithoutAnAnswer()
    {
        // The fixture points AppConfig's service URLs at a server of its own, so the account and
        // content URLs below reach it.
        test::DevServerFixture fixture;
        QVERIFY(fixture.isReady());
        const QJsonObject login = post(AppConfig::instance().accountUrl("home/login"),
                                       form({{"username", "13800000000"}, {"passwd", "123456"}}))
                                      .json();
        const QString token = login["data"]["token"]["token"].toString();
        QVERIFY(!token.isEmpty());
        // This fault runs the request and then closes the connection before writing any reply.
        fixture.server().setFault("Favor&a=post", Fault::takeAndClose());
        const RawAnswer answer = rawPost(fixture.server().port(), "/friends.php?m=Favor&a=post",
                                         "docid=1001&token=" + token.toUtf8());
        QVERIFY2(answer.got.isEmpty(), answer.got.constData());
        // An orderly close and a reset are both accepted; only the lack of any bytes matters.
        QVERIFY(answer.last <= 0);
        // The request was recorded once.
        QCOMPARE(fixture.server().requests("Favor&a=post").size(), 1);
        fixture.server().clearFaults();
        const QJsonObject favourites =
            post(AppConfig::instance().contentUrl("Favor&a=lists"), form({{"token", token}})).json();
        // The favourite list, read after clearing the fault, proves the request took effect.
        QVERIFY2(favourites["data"].toArray().size() == 1, QJsonDocument(favourites).toJson().constData());
        QCOMPARE(dev::faultKindFromString("takeclose"), FaultKind::TakeAndClose);
    }

    void controlOverHttp()
    {
        // The fault is set with form fields, the code given as text. The control route answers in
        // the content envelope with errcode 0.
        Answer a = post(m_server->baseUrl() + "__dev/fault",
                        form({{"route", "/api/user/profile"}, {"kind", "errcode"}, {"code", "-3"}}));
        QCOMPARE(a.json().value("errcode").toInt(), 0);
        // The account route now answers with the code given over HTTP, -3.
        QCOMPARE(post(m_server->baseUrl() + "api/user/profile").json().value("code").toInt(), -3);

        // setReply replaces the whole reply body of the route.
        m_server->setReply("Tag&a=index", R"({"errcode":0,"errmsg":"替换","data":null})");
        QCOMPARE(post(m_server->baseUrl() + "friends.php?m=Tag&a=index").json().value("errmsg").toString(), "替换");

        // The reset over HTTP clears the fault and the replaced reply set above, and the request
        // log too.
        post(m_server->baseUrl() + "__dev/reset");
        QCOMPARE(post(m_server->baseUrl() + "api/user/profile").json().value("code").toInt(), 0);
        QCOMPARE(post(m_server->baseUrl() + "friends.php?m=Tag&a=index").json().value("errmsg").toString(), "成功");
        // Only the two posts after the reset are logged; control requests are not recorded.
        QCOMPARE(m_server->requests().size(), 2);

        // "refused" is taken as another name for the close kind, as the stored kind shows.
        a = post(m_server->baseUrl() + "__dev/fault", form({{"route", "Tag&a=index"}, {"kind", "refused"}}));
        QCOMPARE(a.json().value("data").toObject().value("kind").toString(), "close");
        // A closed connection leaves finish() with status 0.
        QCOMPARE(post(m_server->baseUrl() + "friends.php?m=Tag&a=index").status, 0);

        // A hold set over HTTP is lifted over HTTP, which answers what it held.
        a = post(m_server->baseUrl() + "__dev/fault", form({{"route", "Tag&a=index"}, {"kind", "hold"}}));
        QCOMPARE(a.json().value("data").toObject().value("kind").toString(), "hold");
        QNetworkAccessManager nam;
        QNetworkReply *held = startPost(nam, m_server->baseUrl() + "friends.php?m=Tag&a=index", {});
        // Three on this route: the post after the reset, the refused one and the held one.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests("Tag&a=index").size(), 3, 10000);
        // A different route is still answered while this one holds.
        QCOMPARE(finish(startPost(nam, m_server->baseUrl() + "api/user/profile", {})).json().value("code").toInt(), 0);
        QVERIFY(!held->isFinished());
        // Setting the kind "none" lifts the hold and sends the held request its normal reply.
        post(m_server->baseUrl() + "__dev/fault", form({{"route", "Tag&a=index"}, {"kind", "none"}}));
        QCOMPARE(finish(held).json().value("errmsg").toString(), "成功");
    }

    // What a user follows, favours and blocks, as checks read it: by
    // session, uid or number, following every route that changes it.
    void userStateOverHttp()
    {
        test::DevServerFixture fixture;
        QVERIFY(fixture.isReady());
        const QString base = fixture.baseUrl();
        // The state route takes a session token, a uid or a mobile number as the user, as the
        // checks below use all three.
        const auto state = [&base](const QString &who) {
            return get(base + "__dev/state?user=" + QUrl::toPercentEncoding(who)).json().value("data").toObject();
        };
        const auto list = [](const QJsonObject &object, const char *key) {
            QStringList out;
            for (const QJsonValue &value : object.value(QLatin1String(key)).toArray())
                out << value.toString();
            return out;
        };
        const QString token = post(base + "api/home/login", form({{"username", "13800000000"}, {"passwd", "123456"}}))
                                  .json()
                                  .value("data")
                                  .toObject()
                                  .value("token")
                                  .toObject()
                                  .value("token")
                                  .toString();
        QVERIFY(!token.isEmpty());
        const QJsonObject before = state(token);
        QVERIFY(!before.value("uid").toString().isEmpty());
        QVERIFY(!list(before, "follows").contains("20002"));

        // Builds the body by hand without encoding, which is enough for these digits. A route
        // starting with '/' is an account path used as it is, so "/api/favorites/set" posts to
        // api/favorites/set, while "Zone&a=follow" becomes friends.php?m=Zone&a=follow.
        const auto content = [&base, &token](const QString &route, const QString &key, const QString &value,
                                             std::initializer_list<std::pair<QString, QString>> more = {}) {
            QString body = QStringLiteral("token=%1&%2=%3").arg(token, key, value);
            for (const auto &field : more)
                body += QLatin1Char('&') + field.first + QLatin1Char('=') + field.second;
            const QString path = route.startsWith(QLatin1Char('/')) ? route.mid(1) : "friends.php?m=" + route;
            // A failed QVERIFY returns only from the lambda, but still marks the test as failed.
            QVERIFY(post(base + path, body.toUtf8()).status == 200);
        };
        content("Zone&a=follow", "uid", "20002");
        content("Zone&a=follow", "uid", "21001");
        content("Favor&a=post", "docid", "1003");
        content("/api/favorites/set", "docid", "1004");
        content("SingleChat&a=block", "touid", "20003", {{"isblock", "1"}});
        QJsonObject now = state(before.value("uid").toString());
        QVERIFY(list(now, "follows").contains("20002") && list(now, "follows").contains("21001"));
        QVERIFY(list(now, "favourites").contains("1003") && list(now, "favourites").contains("1004"));
        QVERIFY(list(now, "blocks").contains("20003"));
        // The state read by mobile number equals the state read by uid.
        QCOMPARE(state("13800000000"), now);

        content("Zone&a=unfollow", "uid", "20002");
        content("Favor&a=cancel", "docid", "1003");
        content("/api/favorites/del", "docid", "1004");
        content("SingleChat&a=block", "touid", "20003", {{"isblock", "0"}});
        now = state(token);
        // Lists compare in order, so the new follow that stays is expected after the earlier ones.
        QCOMPARE(list(now, "follows"), list(before, "follows") + QStringList{"21001"});
        QCOMPARE(list(now, "favourites"), list(before, "favourites"));
        QCOMPARE(list(now, "blocks"), list(before, "blocks"));

        // Not a request of the app: the log does not keep it.
        QVERIFY(fixture.server().requests("/__dev/state").isEmpty());
        const Answer nobody = get(base + "__dev/state?user=nobody");
        // An unknown user gets 404 with a message in the content envelope.
        QCOMPARE(nobody.status, 404);
        QCOMPARE(nobody.json().value("errmsg").toString(), "没有这个用户");
    }

    void settingsPointAtTheServer()
    {
        const QString file = m_dataDir->filePath("written.ini");
        // Writes an ini file pointing the app's services at this server.
        QVERIFY(m_server->writeSettings(file));
        QSettings ini(file, QSettings::IniFormat);
        const QString base = m_server->baseUrl();
        const QString hostPort = QStringLiteral("127.0.0.1:%1").arg(m_server->port());
        QCOMPARE(ini.value("service/content").toString(), base);
        // The account service gets the scheme, host and port without the trailing slash that
        // baseUrl() has.
        QCOMPARE(ini.value("service/account").toString(), "http://" + hostPort);
        QCOMPARE(ini.value("service/appweb").toString(), base);
        QCOMPARE(ini.value("service/webhome").toString(), base);
        QCOMPARE(ini.value("service/probe").toString(), base);
        // Host entries take the host and port alone, without a scheme.
        QCOMPARE(ini.value("epaper/host").toString(), hostPort);
        QCOMPARE(ini.value("wallet/domain").toString(), hostPort);
        QCOMPARE(ini.value("wallet/payhost").toString(), hostPort);
        QCOMPARE(ini.value("wallet/home").toString(), base + "wallet/");
        QCOMPARE(ini.value("live/playerVideo").toString(), base + "media/sample.mp4");
        // Everything else is the shipped value.
        QSettings shipped(QStringLiteral(QH_SOURCE_DIR "/config/defaults.ini"), QSettings::IniFormat);
        for (const QString &key : shipped.allKeys()) {
            // Every key outside the rewritten groups must equal its shipped value. Only the
            // private key file path differs, as it names this run's own file.
            if (!key.startsWith("service/") && !key.startsWith("epaper/") && !key.startsWith("wallet/")
                && !key.startsWith("live/") && key != QLatin1String("keys/alipayPrivateKeyFile"))
                QCOMPARE(ini.value(key), shipped.value(key));
        }
        // The run's throw-away order-signing key, owner-only.
        const QFileInfo key(ini.value("keys/alipayPrivateKeyFile").toString());
        QVERIFY(key.isFile());
        // No read bit for group or others may be set on the key file.
        QCOMPARE(key.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        QVERIFY(!ini.value("keys/service").toString().isEmpty());
    }

    // The fixture other tests use: the app's settings follow the server
    // while it lives and return to the shipped ones afterwards.
    // The settings hold partner secrets; the log keeps a bounded part of
    // each body.
    void settingsOwnerOnlyAndBodiesCapped()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("settings.ini");
        QVERIFY(m_server->writeSettings(file));
        // Neither group nor others may read or write the settings file.
        QCOMPARE(QFile::permissions(file) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        // A 300 KiB field is far larger than the log keeps.
        const QByteArray big = "note=" + QByteArray(300 * 1024, 'a');
        QCOMPARE(post(m_server->baseUrl() + "app.php?m=Feedback&a=receive", big).status, 200);
        const auto seen = m_server->lastRequest(QStringLiteral("Feedback&a=receive"));
        QVERIFY(seen.has_value());
        // The recorded body is cut to kMaxRecordedBody, and bodySize keeps the true length.
        QCOMPARE(seen->body.size(), qh::dev::kMaxRecordedBody);
        QCOMPARE(seen->bodySize, big.size());
        // The value is cut to the full cap and not to the cap minus 5, so the form is parsed from
        // the whole body and each value is cut on its own.
        QCOMPARE(seen->form.value(QStringLiteral("note")).size(), qh::dev::kMaxRecordedBody);
    }

    // A field name is capped in the log like a value: a body without "=",
    // or a long name in the query, is one huge name.
    void fieldNamesCapped_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("body");
        // A 2 MiB body without '=' is a single field name of that size.
        QTest::newRow("body without =") << QString() << QByteArray(2 * 1024 * 1024, 'k');
        QTest::newRow("long name before =") << QString() << QByteArray(2 * 1024 * 1024, 'k') + "=v";
        // The query adds a 300 Ki-character name next to the route's own fields.
        QTest::newRow("long name in the query") << QStringLiteral("&") + QString(300 * 1024, QLatin1Char('q')) + "=1"
                                                << QByteArray("content=x");
    }
    void fieldNamesCapped()
    {
        QFETCH(QString, query);
        QFETCH(QByteArray, body);
        QCOMPARE(post(m_server->baseUrl() + "app.php?m=Feedback&a=receive" + query, body).status, 200);
        const auto seen = m_server->lastRequest(QStringLiteral("Feedback&a=receive"));
        QVERIFY(seen.has_value());
        // bodySize always holds the real length, whatever the log keeps.
        QCOMPARE(seen->bodySize, body.size());
        // Every name in both the form and the query maps must fit the name cap.
        for (const auto *fields : {&seen->form, &seen->query}) {
            for (auto it = fields->cbegin(); it != fields->cend(); ++it)
                QVERIFY(it.key().size() <= qh::dev::kMaxRecordedName);
        }
    }

    // The program names its settings file but never prints what is in it
    // (partner secrets).
    void programDoesNotPrintItsSettings()
    {
        QProcess program;
        qh::test::endsWithTest(program);
        // Port 0 lets the program pick a free port.
        program.start(QStringLiteral(QH_DEVSERVER_PROGRAM), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--quiet")});
        QVERIFY(program.waitForStarted(10000));
        QByteArray out;
        // Waits until the whole line naming the settings file has arrived, since the output can
        // come in pieces.
        QVERIFY(QTest::qWaitFor(
            [&] {
                out += program.readAllStandardOutput();
                return out.contains("settings file for qinghe --config:") && out.endsWith('\n');
            },
            20000));
        // The path is the rest of that line after the marker, trimmed.
        const QString line = QString::fromUtf8(out).section(QStringLiteral("settings file for qinghe --config: "), 1).section('\n', 0, 0).trimmed();
        QSettings ini(line, QSettings::IniFormat);
        QMap<QString, QString> secrets;
        for (const QString &key : ini.allKeys()) {
            const QString value = ini.value(key).toString();
            // A value counts as secret when it has at least 8 characters and its key is under pay/
            // or keys/, or contains "ecret" (either case of its first letter) or "Key".
            if (value.size() >= 8 && (key.startsWith(QLatin1String("pay/")) || key.startsWith(QLatin1String("keys/"))
                                      || key.contains(QLatin1String("ecret")) || key.contains(QLatin1String("Key"))))
                secrets.insert(key, value);
        }
        // Without any secret found, the check below would prove nothing.
        QVERIFY(!secrets.isEmpty());
        // Everything it prints until it ends.
        program.terminate();
        QVERIFY(program.waitForFinished(60000));
        out += program.readAllStandardOutput();
        for (auto it = secrets.cbegin(); it != secrets.cend(); ++it)
            QVERIFY2(!out.contains(it.value().toUtf8()), qPrintable(it.key()));
    }

    // Stopped by a signal, the program leaves nothing behind in the temp
    // folder: neither its settings nor the throw-away private key. Also a
    // closed terminal, Ctrl+\ and a reader of its output that went away.
    void programStoppedBySignalCleansUp_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGQUIT") << int(SIGQUIT);
        QTest::newRow("SIGPIPE") << int(SIGPIPE);
        QTest::newRow("SIGUSR1") << int(SIGUSR1);
    }
    void programStoppedBySignalCleansUp()
    {
        QFETCH(int, signal);
        QProcess program;
        qh::test::endsWithTest(program);
        program.start(QStringLiteral(QH_DEVSERVER_PROGRAM), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--quiet")});
        QVERIFY(program.waitForStarted(30000));
        // Kills the program if the test leaves early, so no child outlives a failed check.
        const auto stop = qScopeGuard([&program] {
            program.kill();
            program.waitForFinished(30000);
        });
        QByteArray out;
        QVERIFY(QTest::qWaitFor(
            [&] {
                out += program.readAllStandardOutput();
                return out.contains("settings file for qinghe --config:") && out.endsWith('\n');
            },
            60000));
        const QString settings = QString::fromUtf8(out).section(QStringLiteral("settings file for qinghe --config: "), 1).section('\n', 0, 0).trimmed();
        const QString key = QSettings(settings, QSettings::IniFormat).value(QStringLiteral("keys/alipayPrivateKeyFile")).toString();
        QVERIFY2(QFileInfo(key).isFile(), qPrintable(key));
        const QStringList folders{QFileInfo(settings).path(), QFileInfo(key).path()};
        for (const QString &folder : folders) {
            // Both folders must be under the system temp path and owner-only.
            QVERIFY2(folder.startsWith(QDir::tempPath() + '/'), qPrintable(folder));
            QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                     QFile::Permissions());
        }

        QCOMPARE(::kill(pid_t(program.processId()), signal), 0);
        QVERIFY(program.waitForFinished(60000));
        // A normal exit with code 0 shows the program caught the signal and exited on its own,
        // rather than being ended by it.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        for (const QString &folder : folders)
            QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder + " is still there"));
    }

    void fixtureLoginGoodAndBad()
    {
        // Read before the fixture exists, to check that the shipped URL comes back afterwards.
        const QString shippedContent = AppConfig::instance().contentUrl("App&a=init");
        {
            test::DevServerFixture fixture;
            QVERIFY(fixture.isReady());
            // While the fixture lives, content URLs point at its server.
            QCOMPARE(AppConfig::instance().contentUrl("App&a=init"),
                     fixture.baseUrl() + "friends.php?m=App&a=init");

            const QString login = AppConfig::instance().accountUrl("home/login");
            const QJsonObject good = post(login, form({{"username", "13800000000"}, {"passwd", "123456"},
                                                       {"deviceid", "d1"}})).json();
            QCOMPARE(good.value("success").toInt(), 1);
            QCOMPARE(good.value("code").toInt(), 0);
            const QJsonObject data = good.value("data").toObject();
            QCOMPARE(data["user"]["mobile"].toString(), "13800000000");
            // The avatar URL points at the fixture's own server.
            QVERIFY(data["user"]["avatar"].toString().startsWith(fixture.baseUrl()));
            const QString token = data["token"]["token"].toString();
            QVERIFY(!token.isEmpty());
            QCOMPARE(data["token"]["uid"].toString(), data["user"]["uid"].toString());
            const QJsonObject again = post(login, form({{"username", "13800000000"}, {"passwd", "123456"}})).json();
            QVERIFY(again["data"]["token"]["token"].toString() != token); // fresh every time

            // A wrong password gives a failure code and the account service's error message.
            const QJsonObject bad = post(login, form({{"username", "13800000000"}, {"passwd", "12345"}})).json();
            QVERIFY(bad.value("success").toInt() != 1);
            QVERIFY(bad.value("code").toInt() != 0);
            QCOMPARE(bad.value("message").toString(), "账号或密码错误");
            const QJsonObject nobody = post(login, form({{"username", "13700000000"}, {"passwd", "123456"}})).json();
            QVERIFY(nobody.value("code").toInt() != 0);
        }
        // Destroying the fixture restored the shipped content URL.
        QCOMPARE(AppConfig::instance().contentUrl("App&a=init"), shippedContent);
    }

    // Kept accounts: a later server on the same file knows the sessions and
    // the accounts made with sign-up that an earlier one ended with, and
    // keeps them owner-only.
    void accountsAreKeptFromOneRunToTheNext()
    {
        QTemporaryDir keep;
        QVERIFY(keep.isValid());
        const QString file = keep.filePath(QStringLiteral("accounts.json"));
        const auto api = [](const QString &path,
                            std::initializer_list<std::pair<QString, QString>> fields) -> const QJsonObject {
            return post(AppConfig::instance().accountUrl(path), form(fields)).json();
        };
        const auto favourites = [](const QString &token) -> const QJsonObject {
            return post(AppConfig::instance().contentUrl("Favor&a=lists"), form({{"token", token}})).json();
        };
        QString madeToken;
        QString sampleToken;
        {
            test::DevServerFixture first;
            QVERIFY(first.isReady());
            // The accounts file is attached after the fixture is ready, and everything done from
            // here on is kept in it.
            QVERIFY(first.server().keepAccountsIn(file));
            // The sign-up goes through the verification step first, and its token is reused for
            // the registration.
            const QString sms = api("home/sms", {{"mobile", "13700000000"}, {"smstype", "1"}})["data"]["token"].toString();
            QCOMPARE(api("home/verifiessms", {{"mobile", "13700000000"}, {"token", sms}, {"txt", "123456"}})["code"].toInt(), 0);
            const QJsonObject made = api("user/register", {{"mobile", "13700000000"}, {"username", "新读者"},
                                                           {"passwd", "abcdef"}, {"token", sms}});
            QCOMPARE(made["code"].toInt(), 0);
            madeToken = made["data"]["token"]["token"].toString();
            sampleToken = api("home/login", {{"username", "13800000000"}, {"passwd", "123456"}})["data"]["token"]["token"].toString();
            QVERIFY(!madeToken.isEmpty() && !sampleToken.isEmpty());
        }
        // Only owner read and write bits may be set on the kept file.
        QCOMPARE(QFileInfo(file).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                 QFile::Permissions());
        {
            test::DevServerFixture second;
            QVERIFY(second.isReady());
            // Without the file: a server that forgot them.
            QCOMPARE(favourites(sampleToken)["errcode"].toInt(), 1010);
            // Loading the file brings back both the sample reader's session and the signed-up
            // account's.
            QVERIFY(second.server().keepAccountsIn(file));
            QCOMPARE(favourites(sampleToken)["errcode"].toInt(), 0);
            QCOMPARE(favourites(madeToken)["errcode"].toInt(), 0);
            const QJsonObject again = api("home/login", {{"username", "13700000000"}, {"passwd", "abcdef"}});
            QCOMPARE(again["code"].toInt(), 0);
            QCOMPARE(again["data"]["user"]["username"].toString(), "新读者");
        }
        // A file that is not what the server wrote is refused, not replaced.
        writeFile(file, "not json");
        test::DevServerFixture third;
        QVERIFY(third.isReady());
        // The server refuses the file, and the check below shows it left the contents unchanged.
        QVERIFY(!third.server().keepAccountsIn(file));
        QFile kept(file);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("not json"));
    }

    // What users did is kept too: a later server on the same file goes on
    // where the earlier one ended, with addresses of its own port.
    void whatUsersDidIsKeptFromOneRunToTheNext()
    {
        QTemporaryDir keep;
        QVERIFY(keep.isValid());
        const QString file = keep.filePath(QStringLiteral("accounts.json"));
        const auto content = [](const QString &route,
                                std::initializer_list<std::pair<QString, QString>> fields) -> const QJsonObject {
            return post(AppConfig::instance().contentUrl(route), form(fields)).json();
        };
        // Nine bytes of image data, compared exactly when the avatar is served back.
        const QByteArray picture("\xff\xd8\xff\xe0 kept", 9);
        QString token;
        QString commentId;
        {
            test::DevServerFixture first;
            QVERIFY(first.isReady());
            QVERIFY(first.server().keepAccountsIn(file));
            const QJsonObject login = post(AppConfig::instance().accountUrl("home/login"),
                                           form({{"username", "13800000000"}, {"passwd", "123456"}}))
                                          .json();
            token = login["data"]["token"]["token"].toString();
            QVERIFY(!token.isEmpty());
            QCOMPARE(content("Zone&a=follow", {{"token", token}, {"uid", "20002"}})["errcode"].toInt(), 0);
            QCOMPARE(content("Favor&a=post", {{"token", token}, {"docid", "1003"}})["errcode"].toInt(), 0);
            // Reading an article is what adds it to the read log checked later.
            QCOMPARE(content("Doc&a=info", {{"token", token}, {"id", "1004"}})["errcode"].toInt(), 0);
            const QJsonObject comment =
                content("Comment&a=post", {{"token", token}, {"docid", "1005"}, {"comment", "留下来的评论"}});
            QCOMPARE(comment["errcode"].toInt(), 0);
            commentId = comment["data"]["id"].toString();
            QCOMPARE(content("Comment&a=praise", {{"token", token}, {"id", commentId}})["errcode"].toInt(), 0);
            QCOMPARE(content("SingleChat&a=send", {{"token", token}, {"touid", "20001"}, {"text", "留下来的私信"}})["errcode"]
                         .toInt(),
                     0);
            QCOMPARE(content("SingleChat&a=block", {{"token", token}, {"touid", "20003"}, {"isblock", "1"}})["errcode"]
                         .toInt(),
                     0);
            QCOMPARE(content("App&a=cancelTabBadge", {{"token", token}, {"index", "1"}})["errcode"].toInt(), 0);
            QNetworkAccessManager nam;
            auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
            QHttpPart field;
            field.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"token\""));
            field.setBody(token.toUtf8());
            QHttpPart upload;
            upload.setHeader(QNetworkRequest::ContentDispositionHeader,
                             QStringLiteral("form-data; name=\"avatar\"; filename=\"avatar.jpg\""));
            upload.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("image/jpeg"));
            upload.setBody(picture);
            multi->append(field);
            multi->append(upload);
            QNetworkReply *reply = nam.post(QNetworkRequest(QUrl(AppConfig::instance().accountUrl("user/modify"))), multi);
            // The multipart body lives as long as the reply and goes with it.
            multi->setParent(reply);
            QCOMPARE(finish(reply).json()["code"].toInt(), 0);
        }
        test::DevServerFixture second;
        QVERIFY(second.isReady());
        QVERIFY(second.server().keepAccountsIn(file));
        // Without its trailing slash, so the "/uploads/" added below gives a single slash.
        const QString base = second.baseUrl().chopped(1); // without its "/"
        // The follow: the author's articles fill the Following feed.
        const QJsonArray following = content("Subscribe&a=index", {{"token", token}})["data"].toArray();
        QVERIFY(!following.isEmpty());
        // Read through toVariant, so the check holds whether the uid is kept as a number or as
        // text.
        QCOMPARE(following.first()["uid"].toVariant().toString(), QStringLiteral("20002"));
        // The favourite and the article read.
        QCOMPARE(content("Favor&a=lists", {{"token", token}})["data"][0]["docid"].toVariant().toString(), "1003");
        QCOMPARE(content("Doc&a=viewlog", {{"token", token}})["data"][0]["docid"].toVariant().toString(), "1004");
        // The comment, with its like and its writer's picture on this port.
        const QJsonObject comment = content("Comment&a=latest", {{"docid", "1005"}})["data"][0].toObject();
        QCOMPARE(comment["id"].toString(), commentId);
        QCOMPARE(comment["comment"].toString(), "留下来的评论");
        QCOMPARE(comment["praise_num"].toString(), "1");
        // The kept avatar address is rewritten to this server's port.
        QVERIFY2(comment["avatar"].toString().startsWith(base), qPrintable(comment["avatar"].toString()));
        // A like is still refused for a user who liked the comment in the earlier run.
        QCOMPARE(content("Comment&a=praise", {{"token", token}, {"id", commentId}})["errmsg"].toString(), "已经点过赞了");
        // A new comment does not take the kept one's id.
        QVERIFY(content("Comment&a=post", {{"token", token}, {"docid", "1005"}, {"comment", "又一条"}})["data"]["id"]
                    .toString()
                != commentId);
        // The message and the block.
        const QJsonArray chat = content("SingleChat&a=chatList", {{"token", token}, {"touid", "20001"}})["data"]["msglist"].toArray();
        QVERIFY(!chat.isEmpty());
        QCOMPARE(chat.last()["text"].toString(), "留下来的私信");
        QCOMPARE(content("SingleChat&a=blocklist", {{"token", token}})["data"][0]["touid"].toString(), "20003");
        // The badge seen.
        QCOMPARE(content("App&a=init", {{"token", token}})["data"]["notice"]["tabBadge"][1].toInt(), 0);
        // The avatar, served from this server.
        const QJsonObject login = post(AppConfig::instance().accountUrl("home/login"),
                                       form({{"username", "13800000000"}, {"passwd", "123456"}}))
                                      .json();
        const QString avatar = login["data"]["user"]["avatar"].toString();
        // The uploaded avatar is served from this server under /uploads/.
        QVERIFY2(avatar.startsWith(base + QStringLiteral("/uploads/")), qPrintable(avatar));
        QCOMPARE(get(avatar).body, picture);
    }

    // The tab badges a user saw are that user's: another user still sees
    // them, and a later run still knows them. The messages tab's ("信", the
    // way to the private messages) goes up again for its user with every
    // message delivered to them and at every run's start.
    void badgesSeenAreEachUsersOwn()
    {
        QTemporaryDir keep;
        QVERIFY(keep.isValid());
        const QString file = keep.filePath(QStringLiteral("accounts.json"));
        const auto content = [](const QString &route,
                                std::initializer_list<std::pair<QString, QString>> fields) -> const QJsonObject {
            return post(AppConfig::instance().contentUrl(route), form(fields)).json();
        };
        const auto login = [](const QString &mobile, const QString &password) {
            const QJsonObject answer =
                post(AppConfig::instance().accountUrl("home/login"), form({{"username", mobile}, {"passwd", password}})).json();
            return answer["data"]["token"]["token"].toString();
        };
        // Each call logs nothing in; it reads the four tab badges that the given session sees at
        // start.
        const auto badges = [&](const QString &token) {
            return content("App&a=init", {{"token", token}})["data"]["notice"]["tabBadge"].toArray();
        };
        QString reader;
        QString other;
        {
            test::DevServerFixture first;
            QVERIFY(first.isReady());
            QVERIFY(first.server().keepAccountsIn(file));
            reader = login("13800000000", "123456");
            other = login("13900000000", "654321");
            QVERIFY(!reader.isEmpty() && !other.isEmpty());
            // A fresh user starts with badges 1 and 3 raised.
            QCOMPARE(badges(reader), QJsonArray({0, 1, 0, 1}));
            QCOMPARE(content("App&a=cancelTabBadge", {{"token", reader}, {"index", "3"}})["errcode"].toInt(), 0);
            QCOMPARE(content("App&a=cancelTabBadge", {{"token", reader}, {"index", "1"}})["errcode"].toInt(), 0);
            QCOMPARE(badges(reader), QJsonArray({0, 0, 0, 0}));
            QCOMPARE(badges(other), QJsonArray({0, 1, 0, 1}));
            // A request without a session sees the default badges.
            QCOMPARE(badges(QString()), QJsonArray({0, 1, 0, 1}));
            // A message for the reader: news again.
            QCOMPARE(content("SingleChat&a=send", {{"token", other}, {"touid", "10001"}, {"text", "新消息"}})["errcode"].toInt(), 0);
            QCOMPARE(badges(reader), QJsonArray({0, 0, 0, 1}));
            QCOMPARE(content("App&a=cancelTabBadge", {{"token", reader}, {"index", "3"}})["errcode"].toInt(), 0);
            QCOMPARE(badges(reader), QJsonArray({0, 0, 0, 0}));
        }
        // Two runs, so the raised badge comes back at the start of each run and not only of the
        // first.
        for (int run = 0; run < 2; ++run) {
            test::DevServerFixture next;
            QVERIFY(next.isReady());
            QVERIFY(next.server().keepAccountsIn(file));
            // Each run: 信 up again, the other badge still seen.
            QCOMPARE(badges(reader), QJsonArray({0, 0, 0, 1}));
            QCOMPARE(badges(other), QJsonArray({0, 1, 0, 1}));
            QCOMPARE(content("App&a=cancelTabBadge", {{"token", reader}, {"index", "3"}})["errcode"].toInt(), 0);
            QCOMPARE(badges(reader), QJsonArray({0, 0, 0, 0}));
        }
    }

    // Passwords are kept as salted hashes, never as they were typed; a file
    // an older server wrote, with the passwords themselves, still loads, its
    // accounts log in as before, and it keeps them hashed from then on (the
    // badges it kept for everybody stand for each of its users).
    void passwordsAreKeptHashed()
    {
        QTemporaryDir keep;
        QVERIFY(keep.isValid());
        const QString file = keep.filePath(QStringLiteral("accounts.json"));
        // toInt(-1) makes an answer without a code count as a failed login.
        const auto loginCode = [](const QString &mobile, const QString &password) {
            return post(AppConfig::instance().accountUrl("home/login"), form({{"username", mobile}, {"passwd", password}}))
                .json()["code"]
                .toInt(-1);
        };
        const auto fileSays = [&] {
            QFile kept(file);
            return kept.open(QIODevice::ReadOnly) ? kept.readAll() : QByteArray();
        };
        // As an older server left it: two made accounts with one password,
        // the sample reader's changed one, a partner login without any.
        const QJsonObject profile{{"uid", "10100"}, {"username", "旧读者"}};
        // The older file format has plain "password" fields, no sessions, and one seenBadges list
        // for everybody: indexes 1 and 3.
        writeFile(file, QJsonDocument(QJsonObject{
                                          {"users", QJsonArray{
                                                        QJsonObject{{"uid", "10100"}, {"mobile", "13700000000"},
                                                                    {"username", "旧读者"}, {"password", "oldsecret1"},
                                                                    {"openid", ""}, {"profile", profile}},
                                                        QJsonObject{{"uid", "10101"}, {"mobile", "13700000001"},
                                                                    {"username", "另一位"}, {"password", "oldsecret1"},
                                                                    {"openid", ""}, {"profile", QJsonObject{{"uid", "10101"}}}},
                                                        QJsonObject{{"uid", "10001"}, {"mobile", "13800000000"},
                                                                    {"username", "清和读者"}, {"password", "changed99"},
                                                                    {"openid", ""}, {"profile", QJsonObject{{"uid", "10001"}}}},
                                                        QJsonObject{{"uid", "30005"}, {"mobile", ""}, {"username", "用户30005"},
                                                                    {"password", ""}, {"openid", "weixin/o-1"},
                                                                    {"profile", QJsonObject{{"uid", "30005"}}}}}},
                                          {"tokens", QJsonObject{}},
                                          {"seenBadges", QJsonArray{1, 3}}})
                                .toJson());
        // The first run converts the old file, and the second proves the converted file loads and
        // behaves the same.
        for (int run = 0; run < 2; ++run) {
            test::DevServerFixture server;
            QVERIFY(server.isReady());
            QString why;
            // On failure the reason is printed with the check.
            QVERIFY2(server.server().keepAccountsIn(file, &why), qPrintable(why));
            QCOMPARE(loginCode("13700000000", "oldsecret1"), 0);
            QCOMPARE(loginCode("13700000001", "oldsecret1"), 0);
            QVERIFY(loginCode("13700000000", "oldsecret2") != 0);
            QCOMPARE(loginCode("13800000000", "changed99"), 0);
            // The kept password replaces the sample reader's default one.
            QVERIFY(loginCode("13800000000", "123456") != 0);
            QCOMPARE(loginCode("13900000000", "654321"), 0); // the sample world's, untouched
            const QByteArray says = fileSays();
            // No password text and no "password" key remain anywhere in the file.
            QVERIFY2(!says.contains("oldsecret1") && !says.contains("changed99") && !says.contains("654321")
                         && !says.contains("\"password\""),
                     says.constData());
            const QJsonArray users = QJsonDocument::fromJson(says).object()["users"].toArray();
            QStringList hashes;
            for (const QJsonValue &user : users) {
                if (const QString uid = user["uid"].toString(); uid == QLatin1String("10100") || uid == QLatin1String("10101"))
                    hashes << user["passwordHash"].toString();
            }
            QCOMPARE(hashes.size(), 2);
            QVERIFY2(hashes.at(0).startsWith("pbkdf2-sha256$"), qPrintable(hashes.at(0)));
            // One password gives two different hashes, so each account has its own salt.
            QVERIFY2(hashes.at(0) != hashes.at(1), "one password, one salt"); // salted apart
            // The old list of badges seen stands for each of its users, 信 raised.
            const QJsonObject login = post(AppConfig::instance().accountUrl("home/login"),
                                           form({{"username", "13700000000"}, {"passwd", "oldsecret1"}}))
                                          .json();
            const QJsonObject init =
                post(AppConfig::instance().contentUrl("App&a=init"), form({{"token", login["data"]["token"]["token"].toString()}}))
                    .json();
            // The old shared list [1, 3] is applied to this user, with badge 3 raised again at
            // start, giving [0, 0, 0, 1].
            QCOMPARE(init["data"]["notice"]["tabBadge"].toArray(), QJsonArray({0, 0, 0, 1}));
        }
        // A password changed now is kept hashed too.
        test::DevServerFixture server;
        QVERIFY(server.isReady());
        QVERIFY(server.server().keepAccountsIn(file));
        const QJsonObject login = post(AppConfig::instance().accountUrl("home/login"),
                                       form({{"username", "13900000000"}, {"passwd", "654321"}}))
                                      .json();
        const QString token = login["data"]["token"]["token"].toString();
        // Changing a password needs the old one, given as origpwd.
        QCOMPARE(post(AppConfig::instance().accountUrl("user/modify"),
                      form({{"token", token}, {"origpwd", "654321"}, {"passwd", "brandnew7"}}))
                     .json()["code"]
                     .toInt(),
                 0);
        QVERIFY(!fileSays().contains("brandnew7"));
        QCOMPARE(loginCode("13900000000", "brandnew7"), 0);
    }

    // A server ended by SIGKILL cannot remove its private folders (its
    // settings file with the partner secrets, its throw-away pay key): the
    // next server to start does, before it makes its own; and one that ends
    // on its own leaves no place behind.
    void killedServersFoldersGoWithTheNextStart()
    {
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child's TMPDIR points into the test's folder, so what the servers leave behind can
        // be counted there.
        environment.insert(QStringLiteral("TMPDIR"), temp.path());
        const auto start = [&](QProcess &program, QStringList *folders) {
            program.setProcessEnvironment(environment);
            test::endsWithTest(program);
            program.start(QStringLiteral(QH_DEVSERVER_PROGRAM), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--quiet")});
            QByteArray out;
            QH_TRY_VERIFY((out += program.readAllStandardOutput()).contains("settings file for qinghe --config:")
                              && out.endsWith('\n'),
                          test::kClaimMs);
            const QString settings = QString::fromUtf8(out).section(QStringLiteral("settings file for qinghe --config: "), 1).section('\n', 0, 0).trimmed();
            const QString key = QSettings(settings, QSettings::IniFormat).value(QStringLiteral("keys/alipayPrivateKeyFile")).toString();
            QVERIFY2(QFileInfo(key).isFile(), qPrintable(key));
            *folders = {QFileInfo(settings).path(), QFileInfo(key).path()};
            // Each server's folders must be inside the test's temp folder.
            for (const QString &folder : std::as_const(*folders))
                QVERIFY2(folder.startsWith(temp.path() + '/'), qPrintable(folder));
        };
        QProcess killed;
        QStringList killedFolders;
        start(killed, &killedFolders);
        // A failed QVERIFY inside the lambda returns only from the lambda, so the test stops here
        // itself.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(::kill(pid_t(killed.processId()), SIGKILL), 0);
        QVERIFY(killed.waitForFinished(test::kClaimMs));
        for (const QString &folder : std::as_const(killedFolders))
            QVERIFY2(QFileInfo::exists(folder), qPrintable(folder + " went with a killed server"));

        QProcess next;
        QStringList nextFolders;
        start(next, &nextFolders);
        if (QTest::currentTestFailed())
            return;
        // Starting the next server removed the killed server's folders.
        for (const QString &folder : std::as_const(killedFolders))
            QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder + " is still there"));
        for (const QString &folder : std::as_const(nextFolders))
            QVERIFY2(QFileInfo::exists(folder), qPrintable(folder));
        next.terminate();
        QVERIFY(next.waitForFinished(test::kClaimMs));
        QCOMPARE(next.exitCode(), 0);
        // After a normal end nothing at all is left, hidden entries included.
        const QStringList left = QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
    }

    // A FILE.lock whose kernel lock nobody holds was left by a server that
    // is gone, whatever it says: the next server keeps the file. While a
    // process holds that lock, the file is that one's, even an empty lock
    // (a server between making it and writing in it).
    void lockOfAGoneServerIsTakenWhateverItSays_data()
    {
        QTest::addColumn<QByteArray>("says");
        QTest::newRow("empty: the machine stopped before the first write") << QByteArray();
        // Arbitrary bytes, so the lock's contents give the server nothing to go by.
        QTest::newRow("garbage") << QByteArray("\xff\x00 devserver?\n", 14);
        // Even the id of a running process does not count; only the kernel lock does.
        QTest::newRow("this process's id") << QByteArray::number(QCoreApplication::applicationPid()) + "\ndevserver\n";
    }
    void lockOfAGoneServerIsTakenWhateverItSays()
    {
        QFETCH(QByteArray, says);
        QTemporaryDir keep;
        QVERIFY(keep.isValid());
        const QString file = keep.filePath(QStringLiteral("accounts.json"));
        writeFile(file + QStringLiteral(".lock"), says);
        {
            // flock locks belong to the open file description. A server in this same process opens
            // the file anew, so it still conflicts with this lock.
            const int held = ::open(QFile::encodeName(file + QStringLiteral(".lock")).constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY(held >= 0);
            const auto close = qScopeGuard([held] { ::close(held); });
            QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
            test::DevServerFixture refused;
            QVERIFY(refused.isReady());
            QString why;
            QVERIFY(!refused.server().keepAccountsIn(file, &why));
            // The refusal gives its reason.
            QVERIFY2(why.contains(QStringLiteral("kept by another development server")), qPrintable(why));
        }
        test::DevServerFixture server;
        QVERIFY(server.isReady());
        QString why;
        QVERIFY2(server.server().keepAccountsIn(file, &why), qPrintable(why));
        QFile lock(file + QStringLiteral(".lock"));
        QVERIFY(lock.open(QIODevice::ReadOnly));
        // The server takes the lock and writes its own process id as the first line.
        QCOMPARE(lock.readLine().trimmed(), QByteArray::number(QCoreApplication::applicationPid()));
    }

    // One server at a time keeps a file: a second one on it is refused, with
    // the reason, while the first runs, and takes it once the first is gone;
    // the program says so and does not start.
    void oneServerAtATimeKeepsAFile()
    {
        QTemporaryDir keep;
        QVERIFY(keep.isValid());
        const QString file = keep.filePath(QStringLiteral("accounts.json"));
        // Held by pointer so the first server can be destroyed partway through, releasing the
        // file.
        auto first = std::make_unique<test::DevServerFixture>();
        QVERIFY(first->isReady());
        QVERIFY(first->server().keepAccountsIn(file));
        {
            test::DevServerFixture second;
            QVERIFY(second.isReady());
            QString why;
            QVERIFY(!second.server().keepAccountsIn(file, &why));
            QVERIFY2(why.contains(QStringLiteral("kept by another development server")), qPrintable(why));
            // The reason names the process that holds the file, here this test process.
            QVERIFY2(why.contains(QString::number(QCoreApplication::applicationPid())), qPrintable(why));
        }
        QProcess program;
        // Merges stderr into stdout so the refusal message is read whatever channel it goes to.
        program.setProcessChannelMode(QProcess::MergedChannels);
        test::endsWithTest(program);
        program.start(QStringLiteral(QH_DEVSERVER_PROGRAM), {QStringLiteral("--port"), QStringLiteral("0"),
                                                              QStringLiteral("--keep-accounts"), file});
        // Refused, the program ends by itself.
        QVERIFY(program.waitForFinished(test::kClaimMs));
        const QByteArray said = program.readAll();
        QCOMPARE(program.exitCode(), 1);
        QVERIFY2(said.contains("kept by another development server"), said.constData());
        // It never reached listening.
        QVERIFY2(!said.contains("listening"), said.constData());

        // Destroying the first server frees the file for the killed one below.
        first.reset();
        // A server killed while it kept the file leaves its lock, which the
        // next one takes over. Killed, it cannot remove its own temporary
        // folder either (the throw-away pay key): its temporary files go in
        // the test's folder, which the test removes.
        QProcess killed;
        killed.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Puts the killed server's temp folder inside keep, so it is removed with keep.
        environment.insert(QStringLiteral("TMPDIR"), keep.path());
        killed.setProcessEnvironment(environment);
        test::endsWithTest(killed);
        killed.start(QStringLiteral(QH_DEVSERVER_PROGRAM),
                     {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--quiet"),
                      QStringLiteral("--write-config"), keep.filePath(QStringLiteral("killed.ini")),
                      QStringLiteral("--keep-accounts"), file});
        QByteArray heard;
        // The settings file (naming the key) is written after "listening".
        QH_TRY_VERIFY((heard += killed.readAll()).contains("settings file for qinghe --config:")
                          || killed.state() == QProcess::NotRunning,
                      test::kClaimMs);
        QVERIFY2(heard.contains("listening"), heard.constData());
        // The running server's lock file exists.
        QVERIFY(QFile::exists(file + QStringLiteral(".lock")));
        const QString key = QSettings(keep.filePath(QStringLiteral("killed.ini")), QSettings::IniFormat)
                                .value(QStringLiteral("keys/alipayPrivateKeyFile"))
                                .toString();
        QVERIFY2(QFileInfo(key).isFile() && key.startsWith(keep.path() + QLatin1Char('/')), qPrintable(key));
        ::kill(pid_t(killed.processId()), SIGKILL);
        QVERIFY(killed.waitForFinished(test::kClaimMs));
        test::DevServerFixture third;
        QVERIFY(third.isReady());
        QString why;
        // A server killed while keeping the file leaves its lock behind, and the next one takes
        // the file over.
        QVERIFY2(third.server().keepAccountsIn(file, &why), qPrintable(why));
    }

private:
    // Made by the first test, not with the object: a program asked only for
    // its functions ends with exit() and never destroys it.
    std::optional<QTemporaryDir> m_dataDir;
    // The one server shared by the slots, made in initTestCase and reset in init().
    std::unique_ptr<DevServer> m_server;
};

QTEST_MAIN(TestDevServer)
#include "tst_devserver.moc"
