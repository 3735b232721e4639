// The request layer against peers that misbehave: bounded replies,
// same-origin redirects, the error texts of real network failures,
// certificate pinning against chains made at test time, the reachability
// probe and the URL-protocol pass-through.
#include "tst_requestsafety_peers.h"

#include "core/qsnnetworkrequest.h"
#include "core/qsnurlprotocol.h"

#include "platform/base/appconfig.h"
#include "support/childprocess.h"
#include "support/devserverfixture.h"
#include "support/testsupport.h"
#include "support/waits.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Result of one request as the callbacks leave it. done is set by either callback, bytes only on
// success and error only on failure, so a successful request keeps a default-constructed error.
struct Outcome
{
    bool done = false;
    QByteArray bytes;
    QSNNetworkError error;
};

// Starts the POST through the shared request manager and returns at once. The callbacks fill the
// Outcome only later, when the event loop runs, so callers poll out->done with QTRY or QH_TRY.
// Each lambda holds its own copy of the shared_ptr, so the Outcome outlives both this call and the
// caller's copy until the last callback has run.
std::shared_ptr<Outcome> post(const QString &url, const QVariantMap &parameters = {})
{
    auto out = std::make_shared<Outcome>();
    QSNNetworkRequest::requestManager()->POST_N(
        url, parameters,
        [out](QNetworkReply *, const QByteArray &bytes) {
            out->done = true;
            out->bytes = bytes;
        },
        [out](QNetworkReply *, const QSNNetworkError &error) {
            out->done = true;
            out->error = error;
        });
    return out;
}

// Lets the system pick a free loopback port, records it and stops listening, so a connection to
// that port is refused instead of hanging.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// Words of Latin letters in a user text: none may reach a user.
bool hasEnglish(const QString &text)
{
    // Matches anywhere in the text. A lone Latin letter passes, but any two adjacent ones count as
    // a word. The expression is static, so it is built once for all calls.
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    return word.match(text).hasMatch();
}

// Environment variable that marks the binary relaunched by offlineInANetworkNamespace. The parent
// sets it for the child, and each of the two test functions skips in the other's process.
const char kOfflineChild[] = "QH_OFFLINE_CHILD";

} // namespace

// Each test function gets a fresh temporary profile from init, and cleanup reloads the
// configuration, so settings written with setValue in one test or row are not relied on by the
// next.
class TestRequestSafety : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function and every data row. It sets the 60000 ms transfer timeout
    // that the tests which lower it take as their baseline.
    void init()
    {
        m_profile = std::make_unique<qh::test::TempProfile>();
        QSNNetworkRequest::setTimeoutInterval(60000);
    }
    void cleanup()
    {
        // Reloads the configuration while the temporary profile still exists and restores the
        // timeout lowered by replyLimits and errorTexts; only then is the profile dropped.
        qh::AppConfig::instance().load();
        QSNNetworkRequest::setTimeoutInterval(60000);
        m_profile.reset();
    }

    // A code of 0 marks the row that must succeed. The endless and declared-huge bodies must stop
    // at the 1 MiB cap, and the dripping body must end by timing out.
    void replyLimits_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("code");
        QTest::newRow("endless body") << "/endless" << QSNErrorCode::DataLengthExceedsMaximum;
        QTest::newRow("declared larger than the cap") << "/declared-huge" << QSNErrorCode::DataLengthExceedsMaximum;
        QTest::newRow("dripping body") << "/drip" << QSNErrorCode::TimedOut;
        QTest::newRow("small reply") << "/ok" << 0;
    }
    void replyLimits()
    {
        QFETCH(QString, path);
        QFETCH(int, code);
        peers::HostileServer server;
        // Settings are stored as text. 1048576 is 1024 * 1024 bytes, and the deadline is in
        // seconds, so 1.5 becomes 1500 ms, as deadlineSetting shows for other values.
        qh::AppConfig::instance().setValue(QStringLiteral("service/maxReplyBytes"), QStringLiteral("1048576"));
        qh::AppConfig::instance().setValue(QStringLiteral("service/requestDeadline"), QStringLiteral("1.5"));
        // Every drip resets the transfer timeout; only the deadline ends it.
        QSNNetworkRequest::setTimeoutInterval(1000);
        auto out = post(server.url(path));
        // Far inside what the endless and dripping bodies would take (the
        // drip lasts 500 s), far beyond the deadline on a loaded machine.
        QTRY_VERIFY_WITH_TIMEOUT(out->done, 20000);
        // For the ok row only the success callback ran, so the error is still the default and its
        // code must be 0.
        QCOMPARE(out->error.code, code);
        if (code != 0) {
            // A failed reply hands on no partial body, and the user text from handleError must
            // have no Latin words. QVERIFY2 prints that text when the check fails.
            QVERIFY(out->bytes.isEmpty());
            QVERIFY2(!hasEnglish(QSNNetworkRequest::handleError(out->error)),
                     qPrintable(QSNNetworkRequest::handleError(out->error)));
        }
        // The reply ended at the cap with the cap's error and handed on no
        // bytes (checked above). How much of the stream arrives before the
        // cap is noticed, and how long Qt's network thread goes on reading
        // after the reply was aborted, depend on the machine's speed and
        // load (loopback moves tens of megabytes between two progress
        // reports), so neither is asserted.
        QCOMPARE(QSNHttp::maxReplyBytes(), qint64(1048576));
    }

    // With nothing set, the cap is 16 * 1024 * 1024 = 16,777,216 bytes. The overall deadline must
    // be no shorter than the 60000 ms transfer timeout that init set.
    void replyCapDefaultsTo16MB()
    {
        qh::AppConfig::instance().load();
        QCOMPARE(QSNHttp::maxReplyBytes(), 16ll * 1024 * 1024);
        QVERIFY(QSNHttp::requestDeadlineMSecs() >= QSNNetworkRequest::timeoutInterval());
    }

    // A deadline setting that would end every request before its answer
    // (below a millisecond it rounded to 0) is read as the shortest sane
    // one; what cannot be read at all is the default.
    void deadlineSetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("msecs");
        QTest::newRow("under a millisecond") << "0.0004" << 1000;
        QTest::newRow("a tenth of a second") << "0.1" << 1000;
        QTest::newRow("two seconds") << "2" << 2000;
        QTest::newRow("beyond a day") << "1e9" << 24 * 3600 * 1000;
        QTest::newRow("zero") << "0" << 120000;
        QTest::newRow("negative") << "-5" << 120000;
        QTest::newRow("not a number") << "soon" << 120000;
    }
    void deadlineSetting()
    {
        QFETCH(QString, setting);
        QFETCH(int, msecs);
        qh::AppConfig::instance().setValue(QStringLiteral("service/requestDeadline"), setting);
        QCOMPARE(QSNHttp::requestDeadlineMSecs(), msecs);
    }

    // Each of the four redirect statuses is tried twice, once landing on the same server and once
    // on a second server.
    void redirects_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("sameOrigin");
        for (int status : {301, 302, 307, 308}) {
            QTest::addRow("%d same origin", status) << status << true;
            QTest::addRow("%d other origin", status) << status << false;
        }
    }
    void redirects()
    {
        QFETCH(int, status);
        QFETCH(bool, sameOrigin);
        peers::HostileServer service;
        peers::HostileServer elsewhere; // another port: another origin
        // The target is percent-encoded, so its colon and slashes stay inside one path segment
        // after /to/<status>/.
        const QString target = (sameOrigin ? service : elsewhere).url(QStringLiteral("/landing"));
        const QString url = service.url(QStringLiteral("/to/%1/%2")
                                            .arg(status)
                                            .arg(QString::fromLatin1(QUrl::toPercentEncoding(target))));
        // The token parameter stands for a session secret that a redirect to another origin must
        // not carry.
        auto out = post(url, {{QStringLiteral("token"), QStringLiteral("secret-session-token")}});
        QH_TRY_VERIFY(out->done, qh::test::kCertainMs);
        if (sameOrigin) {
            QCOMPARE(out->error.code, 0);
            // Two requests reached the one server: the original and the followed one at /landing.
            // Only 307 and 308 keep the method and body under HTTP, so only for them is the token
            // expected again in the second body.
            QCOMPARE(service.seen().size(), 2);
            QCOMPARE(service.seen().at(1).path, QByteArray("/landing"));
            if (status == 307 || status == 308)
                QVERIFY(service.seen().at(1).body.contains("token=secret-session-token"));
        } else {
            // Redirects to another origin are refused with this code before any connection is
            // made, so the second server records nothing.
            QCOMPARE(out->error.code, QSNErrorCode::RedirectToNonExistentLocation);
            QVERIFY(elsewhere.seen().isEmpty()); // the token never left for the other host
            QVERIFY(!hasEnglish(QSNNetworkRequest::handleError(out->error)));
        }
    }

    // Each row gives a URL, the transfer timeout to use, the expected code and the exact user
    // text. The server is kept in m_peer because data rows hold only URL strings, and the server
    // must still be listening when errorTexts runs each row.
    void errorTexts_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("transferTimeoutMs");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        m_peer = std::make_unique<peers::HostileServer>();
        QTest::newRow("refused") << QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort()) << 60000
                                 << QSNErrorCode::CannotConnectToHost << "不能连接到服务器,\n请查看网络设置";
        // /hang never answers, so a 300 ms transfer timeout ends the request quickly with
        // TimedOut.
        QTest::newRow("no answer") << m_peer->url(QStringLiteral("/hang")) << 300 << QSNErrorCode::TimedOut
                                   << "请求超时";
        QTest::newRow("status 404") << m_peer->url(QStringLiteral("/to/404/x")) << 60000
                                    << QSNErrorCode::BadServerResponse << "错误:\n请求失败：找不到请求的内容 (404)";
        QTest::newRow("status 503") << m_peer->url(QStringLiteral("/to/503/x")) << 60000
                                    << QSNErrorCode::BadServerResponse << "错误:\n请求失败：服务暂时不可用 (503)";
        // Speaking TLS to the plain HTTP port fails the handshake. The 5000 ms timeout bounds the
        // wait if the peer stays silent.
        QTest::newRow("TLS to a plain server") << m_peer->url(QStringLiteral("/ok")).replace("http:", "https:")
                                               << 5000 << QSNErrorCode::SecureConnectionFailed
                                               << "错误:\n发生了 SSL 错误，无法建立与该服务器的安全连接。";
        QTest::newRow("unsupported scheme") << QStringLiteral("gopher://127.0.0.1:1/x") << 60000
                                            << QSNErrorCode::UnsupportedURL << "错误:\n不支持的网址。";
    }
    void errorTexts()
    {
        QFETCH(QString, url);
        QFETCH(int, transferTimeoutMs);
        QFETCH(int, code);
        QFETCH(QString, text);
        // Applied per row; cleanup puts back 60000.
        QSNNetworkRequest::setTimeoutInterval(transferTimeoutMs);
        auto out = post(url);
        QH_TRY_VERIFY(out->done, qh::test::kCertainMs);
        QCOMPARE(out->error.code, code);
        // Exact comparison, so any change to the wording or its line break fails the row.
        QCOMPARE(QSNNetworkRequest::handleError(out->error), text);
    }

    // Run in a network namespace of its own: no interface but a loopback
    // that is down, no route, no name server reachable.
    void offlineInANetworkNamespace()
    {
        // In the parent, runs the same binary under unshare -rn: -r maps the user to root in a new
        // user namespace, so no privilege is needed, and -n gives a fresh network namespace. Only
        // offlineChild is run there.
        if (qEnvironmentVariableIsSet(kOfflineChild))
            QSKIP("this is the child");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kOfflineChild), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        qh::test::endsWithTest(child);
        child.start(QStringLiteral("unshare"), {QStringLiteral("-rn"), QCoreApplication::applicationFilePath(),
                                                QStringLiteral("offlineChild")});
        // Hosts without unshare skip rather than fail.
        if (!child.waitForStarted(5000))
            QSKIP("unshare is not available");
        QVERIFY(child.waitForFinished(60000));
        const QByteArray output = child.readAllStandardOutput() + child.readAllStandardError();
        // Kernels that refuse unprivileged namespaces print these texts, and the test skips there
        // too.
        if (output.contains("unshare failed") || output.contains("Operation not permitted"))
            QSKIP("no network namespaces here");
        QVERIFY2(child.exitCode() == 0, output.constData());
        // The PASS line is required as well as exit code 0, because a skipped offlineChild would
        // also exit 0.
        QVERIFY2(output.contains("PASS   : TestRequestSafety::offlineChild"), output.constData());
    }
    void offlineChild()
    {
        if (!qEnvironmentVariableIsSet(kOfflineChild))
            QSKIP("runs inside offlineInANetworkNamespace");
        QVERIFY(QSNHttp::networkLooksOffline());
        const QString offline = QStringLiteral("哎哟 ~ 你的网络有问题,\n请查看网络设置");
        auto byName = post(QStringLiteral("http://news.qinghe-test.invalid/friends.php?m=Discover&a=index"));
        auto byAddress = post(QStringLiteral("http://192.0.2.10/friends.php?m=Discover&a=index"));
        QH_TRY_VERIFY(byName->done && byAddress->done, qh::test::kCertainMs);
        QCOMPARE(byName->error.code, QSNErrorCode::NotConnectedToInternet);
        QCOMPARE(QSNNetworkRequest::handleError(byName->error), offline);
        QCOMPARE(byAddress->error.code, QSNErrorCode::NotConnectedToInternet);
        QCOMPARE(QSNNetworkRequest::handleError(byAddress->error), offline);
    }

    // Pins are matched by certificate, not by name. evilCa has the real root's subject but a
    // different key, so the two stranger rows fail, even when the real root is appended to the
    // chain. A leaf alone passes because the pinned root is not required in the chain. The IP row
    // passes only because this leaf lists 127.0.0.1. An empty pin list trusts nothing, and an
    // empty chain is refused.
    void pinning_data()
    {
        QTest::addColumn<QList<QSslCertificate>>("pins");
        QTest::addColumn<QList<QSslCertificate>>("chain");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("trusted");

        using namespace peers;
        // Separate keys make each signature verifiable only against its own issuer.
        const Key caKey = newKey(), leafKey = newKey(), evilKey = newKey(), evilLeafKey = newKey();
        const Cert ca = makeCert({"Qinghe Test Root", {}, {}, true}, caKey);
        const Cert leaf = makeCert({"localhost", {"localhost"}, {"127.0.0.1"}}, leafKey, ca, caKey);
        const Cert expired = makeCert({"localhost", {"localhost"}, {}, false, -7200, -3600}, leafKey, ca, caKey);
        const Cert evilCa = makeCert({"Qinghe Test Root", {}, {}, true}, evilKey);
        const Cert evilLeaf = makeCert({"localhost", {"localhost"}, {}}, evilLeafKey, evilCa, evilKey);
        // A leaf that is no authority signs a certificate of its own.
        const Cert underLeaf = makeCert({"localhost", {"localhost"}, {}}, evilLeafKey, leaf, leafKey);
        const QList<QSslCertificate> pinCa{toQt(ca)};

        QTest::newRow("chain to the pinned root") << pinCa << QList{toQt(leaf), toQt(ca)} << "localhost" << true;
        QTest::newRow("leaf alone, root pinned") << pinCa << QList{toQt(leaf)} << "localhost" << true;
        QTest::newRow("by IP address") << pinCa << QList{toQt(leaf), toQt(ca)} << "127.0.0.1" << true;
        QTest::newRow("pinned leaf itself") << QList{toQt(leaf)} << QList{toQt(leaf)} << "localhost" << true;
        QTest::newRow("forged chain holding the pin")
            << pinCa << QList{toQt(evilLeaf), toQt(evilCa), toQt(ca)} << "localhost" << false;
        QTest::newRow("stranger's root of the same name") << pinCa << QList{toQt(evilLeaf), toQt(evilCa)}
                                                          << "localhost" << false;
        QTest::newRow("other host") << pinCa << QList{toQt(leaf), toQt(ca)} << "news.example.com" << false;
        QTest::newRow("expired") << pinCa << QList{toQt(expired), toQt(ca)} << "localhost" << false;
        // underLeaf is issued by leaf, which was made without the authority flag, so the chain is
        // refused even though it ends at the pinned root.
        QTest::newRow("signed by a leaf") << pinCa << QList{toQt(underLeaf), toQt(leaf), toQt(ca)} << "localhost"
                                          << false;
        QTest::newRow("nothing pinned") << QList<QSslCertificate>{} << QList{toQt(leaf), toQt(ca)} << "localhost"
                                        << false;
        QTest::newRow("empty chain") << pinCa << QList<QSslCertificate>{} << "localhost" << false;
    }
    // Checks the policy directly, with no network involved.
    void pinning()
    {
        QFETCH(QList<QSslCertificate>, pins);
        QFETCH(QList<QSslCertificate>, chain);
        QFETCH(QString, host);
        QFETCH(bool, trusted);
        QSNSecurityPolicy policy;
        policy.pinnedCertificates = pins;
        QCOMPARE(policy.evaluateServerTrust(chain, host), trusted);
    }

    void pinnedPolicyFromSettings()
    {
        using namespace peers;
        const Key caKey = newKey(), leafKey = newKey();
        const Cert ca = makeCert({"Qinghe Test Root", {}, {}, true}, caKey);
        const Cert leaf = makeCert({"localhost", {"localhost"}, {}}, leafKey, ca, caKey);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("pinned.pem")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(toQt(ca).toPem());
        file.close();
        qh::AppConfig::instance().setValue(QStringLiteral("service/pinnedCertificate"), file.fileName());
        const QSNSecurityPolicy policy = QSNNetworkRequest::customSecurityPolicy();
        QCOMPARE(policy.pinnedCertificates, QList{toQt(ca)});
        QVERIFY(!policy.allowInvalidCertificates);
        QVERIFY(policy.validatesDomainName);
        QVERIFY(policy.evaluateServerTrust({toQt(leaf), toQt(ca)}, QStringLiteral("localhost")));
        QVERIFY(!policy.evaluateServerTrust({toQt(leaf), toQt(ca)}, QStringLiteral("127.0.0.2")));
    }

    // The same rule during a real handshake with a TLS server on loopback.
    void pinnedHandshake_data()
    {
        QTest::addColumn<bool>("forged");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("connects");
        QTest::newRow("chain to the pin") << false << "localhost" << true;
        QTest::newRow("forged chain") << true << "localhost" << false;
        QTest::newRow("other name") << false << "127.0.0.1" << false;
    }
    void pinnedHandshake()
    {
        QFETCH(bool, forged);
        QFETCH(QString, host);
        QFETCH(bool, connects);
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        using namespace peers;
        const Key caKey = newKey(), leafKey = newKey(), evilKey = newKey();
        const Cert ca = makeCert({"Qinghe Test Root", {}, {}, true}, caKey);
        const Cert evilCa = makeCert({"Qinghe Test Root", {}, {}, true}, evilKey);
        const Cert leaf = forged ? makeCert({"localhost", {"localhost"}, {}}, leafKey, evilCa, evilKey)
                                 : makeCert({"localhost", {"localhost"}, {}}, leafKey, ca, caKey);

        QSslServer server;
        QSslConfiguration serverTls = QSslConfiguration::defaultConfiguration();
        serverTls.setLocalCertificateChain(forged ? QList{toQt(leaf), toQt(evilCa), toQt(ca)}
                                                  : QList{toQt(leaf), toQt(ca)});
        serverTls.setPrivateKey(toQt(leafKey));
        // The server asks no certificate of the client.
        serverTls.setPeerVerifyMode(QSslSocket::VerifyNone);
        server.setSslConfiguration(serverTls);
        // Drains every pending connection. nextPendingConnection makes each socket a child of the
        // server, so the sockets go when the server does. Any readable data is discarded and
        // answered with a fixed two-byte body before the socket closes.
        QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [&server] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                    s->readAll();
                    s->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                    s->disconnectFromHost();
                });
            }
        });
        QVERIFY(server.listen(QHostAddress::LocalHost));

        // Only the configuration from policy.sslConfiguration is given to a plain
        // QNetworkAccessManager, so the pin must take effect through that configuration alone.
        QSNSecurityPolicy policy;
        policy.pinnedCertificates = {toQt(ca)};
        QNetworkAccessManager nam;
        QNetworkRequest request(QUrl(QStringLiteral("https://%1:%2/").arg(host).arg(server.serverPort())));
        request.setSslConfiguration(policy.sslConfiguration());
        QNetworkReply *reply = nam.get(request);
        QH_TRY_VERIFY(reply->isFinished(), qh::test::kCertainMs);
        QCOMPARE(reply->error() == QNetworkReply::NoError, connects);
        if (connects)
            QCOMPARE(reply->readAll(), QByteArray("ok"));
        else
            QCOMPARE(QSNHttp::errorForReply(reply).code, QSNErrorCode::SecureConnectionFailed);
        // The reply is deleted before nam leaves scope.
        delete reply;
    }

    // The call without arguments blocks and returns the answer, yet must not run this thread's
    // event loop. A zero-delay timer queued before it has therefore not fired when it returns, and
    // fires only when QTRY_VERIFY spins the loop.
    void probeKeepsTheMainLoopStill()
    {
        qh::test::DevServerFixture server;
        QVERIFY(server.isReady());
        qh::AppConfig::instance().setValue(QStringLiteral("service/probe"), server.baseUrl());
        bool ranMeanwhile = false;
        QTimer::singleShot(0, this, [&] { ranMeanwhile = true; });
        QVERIFY(QSNNetworkRequest::requestManager()->networkDetection());
        QVERIFY(!ranMeanwhile); // no event of this thread ran inside the probe
        QTRY_VERIFY(ranMeanwhile);

        int answers = 0;
        bool reachable = false;
        // The callback form must answer later, never inside the call, and exactly once.
        QSNNetworkRequest::requestManager()->networkDetection(this, [&](bool r) {
            ++answers;
            reachable = r;
        });
        QCOMPARE(answers, 0); // never inside the call
        QTRY_COMPARE(answers, 1);
        QVERIFY(reachable);

        // With the probe pointed at a refused port, both forms must report unreachable.
        qh::AppConfig::instance().setValue(QStringLiteral("service/probe"),
                                           QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()));
        QVERIFY(!QSNNetworkRequest::requestManager()->networkDetection());
        answers = 0;
        QSNNetworkRequest::requestManager()->networkDetection(this, [&](bool r) {
            ++answers;
            reachable = r;
        });
        QTRY_COMPARE(answers, 1);
        QVERIFY(!reachable);
    }

    // Sends a form POST through QSNURLProtocol and checks on the dev server that the method and
    // body arrived unchanged.
    void urlProtocolKeepsMethodAndBody()
    {
        qh::test::DevServerFixture server;
        QVERIFY(server.isReady());
        // A failure also sets finished, so the wait ends; status then stays 0 and the status check
        // fails.
        struct Client : QSNURLProtocolClient
        {
            int status = 0;
            bool finished = false;
            void didReceiveResponse(QSNURLProtocol *, QNetworkReply *r) override
            {
                status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            }
            void didLoadData(QSNURLProtocol *, const QByteArray &) override { }
            void didFinishLoading(QSNURLProtocol *) override { finished = true; }
            void didFailWithError(QSNURLProtocol *, const QSNNetworkError &) override { finished = true; }
        } client;
        QNetworkRequest request(QUrl(qh::AppConfig::instance().contentUrl(QStringLiteral("Discover&a=index"))));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        QSNURLProtocol protocol(request, "POST", "page=2&platform=iOS", &client);
        protocol.startLoading();
        QH_TRY_VERIFY(client.finished, qh::test::kCertainMs);
        QCOMPARE(client.status, 200);
        const auto seen = server.server().lastRequest(QStringLiteral("Discover&a=index"));
        QVERIFY(seen.has_value());
        QCOMPARE(seen->method, QStringLiteral("POST"));
        QCOMPARE(seen->form.value(QStringLiteral("page")), QStringLiteral("2"));
    }

    // Uploads a file together with a bool, a bool and a double as parameters. The server must see
    // the same texts that formEncode produces for an ordinary form: true as 1, false as 0 and 2.5
    // as 2.5.
    void multipartBooleansAsFormPosts()
    {
        qh::test::DevServerFixture server;
        QVERIFY(server.isReady());
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("note.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("hello");
        file.close();
        // The success callback only sets done; on failure the error is kept for inspection.
        auto out = std::make_shared<Outcome>();
        QSNNetworkRequest::requestManager()->POSTFile_N(
            qh::AppConfig::instance().appWebUrl(QStringLiteral("Feedback&a=receive")),
            {{QStringLiteral("anonymous"), true}, {QStringLiteral("notify"), false}, {QStringLiteral("score"), 2.5}},
            file.fileName(), {}, [out](QNetworkReply *, const QByteArray &) { out->done = true; },
            [out](QNetworkReply *, const QSNNetworkError &e) {
                out->done = true;
                out->error = e;
            });
        QH_TRY_VERIFY(out->done, qh::test::kCertainMs);
        const auto seen = server.server().lastRequest(QStringLiteral("Feedback&a=receive"));
        QVERIFY(seen.has_value());
        // The same texts a form post sends.
        const QByteArray form = QSNHttp::formEncode({{QStringLiteral("anonymous"), true},
                                                     {QStringLiteral("notify"), false},
                                                     {QStringLiteral("score"), 2.5}});
        QCOMPARE(form, QByteArray("anonymous=1&notify=0&score=2.5"));
        QCOMPARE(seen->form.value(QStringLiteral("anonymous")), QStringLiteral("1"));
        QCOMPARE(seen->form.value(QStringLiteral("notify")), QStringLiteral("0"));
        QCOMPARE(seen->form.value(QStringLiteral("score")), QStringLiteral("2.5"));
    }

private:
    // Recreated by init and dropped by cleanup around every test function and row.
    std::unique_ptr<qh::test::TempProfile> m_profile;
    // Created in errorTexts_data and kept until the test object is destroyed, so its URLs stay
    // valid for every row.
    std::unique_ptr<peers::HostileServer> m_peer;
};

// The resulting binary also accepts a test function name as an argument, which
// offlineInANetworkNamespace uses to run offlineChild alone in its child process.
QTEST_MAIN(TestRequestSafety)
#include "tst_requestsafety.moc"
