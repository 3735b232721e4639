#include "support/appprocess.h"
#include "support/testsupport.h"
#include "support/waits.h"

#include "platform/base/appconfig.h"
#include "platform/kits/analytics.h"
#include "platform/kits/incomingchannel.h"
#include "platform/kits/kitjournal.h"
#include "platform/kits/partnerapps.h"
#include "platform/kits/phoneapplication.h"
#include "platform/kits/pushservice.h"
#include "platform/kits/shareservice.h"
#include "platform/widgets/webpage.h"

#include <QSignalSpy>
#include <QLoggingCategory>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "platform/base/profile.h"
#include "platform/base/userdefaults.h"
#include "support/devserverfixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <thread>
#include <QTest>

using namespace qh;

namespace {
QStringList g_logged;
void captureLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_logged.append(message);
}
} // namespace

class TestKits : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        KitJournal::clear();
        ShareService::shared()->reset();
        PushService::shared()->reset();
        Analytics::shared()->reset();
        PhoneApplication::sharedApplication()->reset();
        AlipayService::defaultService()->reset();
        WeChatApi::reset();
    }

    void shareServiceAnswersOnlyRegisteredReturnSchemes_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("handled");
        QTest::newRow("wechat") << "wx5e2b8f1d4c7a93e6://oauth?code=1" << true;
        QTest::newRow("wechat upper-case") << "WX5E2B8F1D4C7A93E6://platformId=wechat" << true;
        QTest::newRow("qq") << "tencent1596027341://qzapp" << true;
        QTest::newRow("weibo") << "wb2758316094://response?id=1" << true;
        QTest::newRow("app scheme") << "com.mirelo.qhz://123" << false;
        QTest::newRow("web") << "http://127.0.0.1/" << false;
        QTest::newRow("no scheme") << "just-text" << false;
    }
    void shareServiceAnswersOnlyRegisteredReturnSchemes()
    {
        QFETCH(QString, url);
        QFETCH(bool, handled);
        ShareService *share = ShareService::shared();
        QVERIFY(!share->handleOpenURL(QUrl(url))); // nothing registered yet
        share->setWeChat("wx5e2b8f1d4c7a93e6", "secret", {});
        share->setQQ("1596027341", "key", "http://home/");
        share->setSinaSSO("2758316094", "secret", "http://wallet/");
        QCOMPARE(share->handleOpenURL(QUrl(url)), handled);
        QCOMPARE(share->handledURLs().size(), 2);
    }

    void credentialsAreNeverLogged()
    {
        const AppConfig &c = AppConfig::instance();
        const QStringList secrets{c.value("keys/service"), c.value("keys/wechatAppSecret"),
                                  c.value("keys/qqAppKey"), c.value("keys/weiboAppSecret")};
        for (const QString &s : secrets)
            QVERIFY(!s.isEmpty());
        g_logged.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("qinghe.*=true"));
        const QtMessageHandler previous = qInstallMessageHandler(captureLog);
        PushService::shared()->start(secrets[0], {});
        ShareService::shared()->setAppKey(secrets[0]);
        ShareService::shared()->setWeChat(c.value("keys/wechatAppId"), secrets[1], {});
        ShareService::shared()->setQQ(c.value("keys/qqAppId"), secrets[2], {});
        ShareService::shared()->setSinaSSO(c.value("keys/weiboAppKey"), secrets[3], {});
        Analytics::shared()->start(secrets[0], 1, {});
        qInstallMessageHandler(previous);
        const QString all = g_logged.join('\n') + KitJournal::entries().join('\n');
        for (const QString &s : secrets)
            QVERIFY2(!all.contains(s), qPrintable(all));
        QCOMPARE(KitJournal::entries(),
                 (QStringList{"push.start", "share.appKey", "share.wechat", "share.qq", "share.weibo", "analytics.start 1"}));
        QCOMPARE(Analytics::shared()->appKey(), secrets[0]);
    }

    // What the log says of a URL handed to the app: its scheme and its host
    // as the sender wrote it (the app's own links carry an article's id
    // there, which QUrl would read as an IPv4 address), never its user
    // info, path, query or fragment.
    void incomingUrlsAreLoggedAsWritten_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("logged");
        QTest::newRow("the app's link") << "com.mirelo.qhz://1002" << "com.mirelo.qhz://1002";
        QTest::newRow("an id with a leading 0") << "com.mirelo.qhz://0123/" << "com.mirelo.qhz://0123";
        QTest::newRow("a dotted id") << "com.mirelo.qhz://1.2" << "com.mirelo.qhz://1.2";
        QTest::newRow("WeChat Pay return") << "wx8c3f6a1e9b4d27f5://pay/?returnKey=k&ret=0" << "wx8c3f6a1e9b4d27f5://pay";
        QTest::newRow("user info and a port") << "http://reader:secret@Host.Example:8080/p?token=t#f"
                                               << "http://Host.Example";
        QTest::newRow("no host") << "mailto:reader@example.com" << "mailto:";
        QTest::newRow("no scheme") << "1002" << "(address without a scheme)";
    }
    void incomingUrlsAreLoggedAsWritten()
    {
        QFETCH(QString, url);
        QFETCH(QString, logged);
        g_logged.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("qinghe.*=true"));
        const QtMessageHandler previous = qInstallMessageHandler(captureLog);
        const auto restore = qScopeGuard([previous] {
            qInstallMessageHandler(previous);
            QLoggingCategory::setFilterRules(QString());
        });
        PhoneApplication::sharedApplication()->deliverURL(url);
        QCOMPARE(g_logged.filter(QStringLiteral("incoming URL")), QStringList{QStringLiteral("incoming URL ") + logged});
    }

    // A web page's navigation line says nothing untrue of its address: the
    // app's own link keeps its id out of QUrl's IPv4 reading (which no page
    // wrote), while a web address shows where the load goes.
    void navigationLinesSayNothingUntrue_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("logged");
        QTest::newRow("the app's link") << "com.mirelo.qhz://1002" << "com.mirelo.qhz://[a host QUrl rewrote]";
        QTest::newRow("an id with a leading 0") << "com.mirelo.qhz://0123/x" << "com.mirelo.qhz://[a host QUrl rewrote]/x";
        QTest::newRow("a named host") << "vnd.x://open/item?item=7" << "vnd.x://open/item";
        QTest::newRow("a web page") << "http://127.0.0.1:8080/static/a.html?id=1" << "http://127.0.0.1:8080/static/a.html";
        QTest::newRow("a number as a web host") << "http://1002/p" << "http://0.0.3.234/p";
    }
    void navigationLinesSayNothingUntrue()
    {
        QFETCH(QString, url);
        QFETCH(QString, logged);
        g_logged.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("qinghe.*=true"));
        const QtMessageHandler previous = qInstallMessageHandler(captureLog);
        const auto restore = qScopeGuard([previous] {
            qInstallMessageHandler(previous);
            QLoggingCategory::setFilterRules(QString());
        });
        WebPage page;
        NavigationRequest request;
        request.url = QUrl(url);
        (void)page.acceptNavigationRequest(request);
        const QStringList lines = g_logged.filter(QStringLiteral("navigation "));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QStringLiteral("navigation \"%1\"").arg(logged)), qPrintable(lines.first()));
        QVERIFY2(!lines.first().contains(QStringLiteral("0.0.3.234")) || url.startsWith(QStringLiteral("http")),
                 qPrintable(lines.first()));
    }

    void partnerAppsFollowTheSettings()
    {
        AppConfig &c = AppConfig::instance();
        QVERIFY(c.load());
        QVERIFY(!WeChatApi::isWXAppInstalled());
        QVERIFY(!QQApi::isQQInstalled());
        QVERIFY(!WeiboApi::isWeiboAppInstalled());
        QVERIFY(!AlipayService::isInstalled());
        QVERIFY(!WeChatApi::sendReq({{"type", "login"}}));
        c.setValue("partners/wechatInstalled", "true");
        c.setValue("partners/alipayInstalled", "1");
        QVERIFY(WeChatApi::isWXAppInstalled());
        QVERIFY(AlipayService::isInstalled());
        QVERIFY(WeChatApi::sendReq({{"type", "pay"}}));
        QCOMPARE(WeChatApi::sentRequests().size(), 2);
        c.setValue("partners/wechatInstalled", "false");
        c.setValue("partners/alipayInstalled", "false");
    }

    void alipayResultUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("status");
        QTest::newRow("json result") << "qhpay://safepay/?%7B%22memo%22%3A%7B%22ResultStatus%22%3A%229000%22%7D%2C%22resultStatus%22%3A%229000%22%7D"
                                     << "9000";
        QTest::newRow("not json") << "qhpay://safepay/?garbage" << "";
        QTest::newRow("no query") << "qhpay://safepay/" << "";
    }
    void alipayResultUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, status);
        QString seen;
        AlipayService::defaultService()->processOrderWithPaymentResult(
            QUrl(url), [&](const QVariantMap &r) { seen = r.value("resultStatus").toString(); });
        QCOMPARE(seen, status);
        AlipayService::defaultService()->processOrderWithPaymentResult(QUrl(url), {}); // empty callback skipped
        QCOMPARE(AlipayService::defaultService()->processedURLs().size(), 2);
    }

    void notificationTypesFollowPermission()
    {
        PhoneApplication *app = PhoneApplication::sharedApplication();
        QCOMPARE(app->currentUserNotificationTypes(), 0);
        app->registerForRemoteNotifications();
        app->registerUserNotificationSettings(7);
        QCOMPARE(app->currentUserNotificationTypes(), 7);
        app->setNotificationsAllowed(false);
        QCOMPARE(app->currentUserNotificationTypes(), 0);
        QCOMPARE(app->enabledRemoteNotificationTypes(), 0);

        app->scheduleLocalNotification({{"alertBody", "x"}});
        app->cancelAllLocalNotifications();
        QVERIFY(app->scheduledLocalNotifications().isEmpty());
        QCOMPARE(app->cancelAllCount(), 1);
        QVERIFY(!app->openURL(QUrl("https://example.invalid/app"))); // recorded, never opened in tests
        QCOMPARE(app->openedURLs().size(), 1);
    }

    void secondStartHandsUrlsToTheRunningInstance()
    {
        qh::test::TempProfile profile;
        QVERIFY(!IncomingChannel::sendToRunning({"com.mirelo.qhz://1"}, {}, 200)); // nobody runs yet
        IncomingChannel running;
        QVERIFY(running.listen());
        QSignalSpy urls(&running, &IncomingChannel::urlReceived);
        QSignalSpy notes(&running, &IncomingChannel::notificationReceived);

        IncomingChannel second;
        QVERIFY(!second.listen()); // the profile is taken

        bool sent = false;
        // The sender blocks on its socket, so it runs beside this thread's event loop.
        std::thread sender([&] { sent = IncomingChannel::sendToRunning({"com.mirelo.qhz://123"}, {R"({"docid":"77"})"}); });
        QTRY_COMPARE(urls.size(), 1);
        sender.join();
        QVERIFY(sent);
        QCOMPARE(urls.at(0).at(0).toString(), QStringLiteral("com.mirelo.qhz://123"));
        QCOMPARE(notes.size(), 1);

        const QString name = IncomingChannel::socketName();
        qh::test::TempProfile other;
        QVERIFY(IncomingChannel::socketName() != name);
    }

    // The socket sits in the owner-only profile folder, never at a name
    // others can take in a shared folder.
    void handOverSocketIsPrivate()
    {
        qh::test::TempProfile profile;
        const QString data = Profile::dataDir();
        QCOMPARE(IncomingChannel::socketName(), data + QStringLiteral("/incoming.sock"));
        IncomingChannel running;
        QVERIFY(running.listen());
        QVERIFY(QFileInfo::exists(IncomingChannel::socketName()));
        QVERIFY(running.holdsProfile());
        // A data folder others may enter is no place for it.
        QVERIFY(::chmod(QFile::encodeName(data).constData(), 0755) == 0);
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        const QString fallback = IncomingChannel::socketName();
        const QString own = QDir::tempPath() + QStringLiteral("/qinghe-%1/").arg(::geteuid());
        QVERIFY2(fallback.isEmpty() || (!runtime.isEmpty() && fallback.startsWith(runtime + QLatin1Char('/')))
                     || fallback.startsWith(own),
                 qPrintable(fallback));
        QVERIFY(::chmod(QFile::encodeName(data).constData(), 0700) == 0);
    }

    // A lock file whose kernel lock nobody holds was left by a holder that
    // is gone, whatever it says: the next claim takes it at once. While a
    // process holds the kernel's lock the profile is that one's, even with
    // the file still empty (a holder between making it and writing it).
    void lockIsTheHoldersWhateverItSays_data()
    {
        QTest::addColumn<QByteArray>("says");
        QTest::newRow("empty: the machine stopped before the first write") << QByteArray();
        QTest::newRow("garbage") << QByteArray("\x00\xff qinghe?\n\n\n7", 14);
        QTest::newRow("a lone id of a process that ended") << QByteArray("ended");
        QTest::newRow("the id of a process that runs (this test)") << QByteArray::number(QCoreApplication::applicationPid());
    }
    void lockIsTheHoldersWhateverItSays()
    {
        QFETCH(QByteArray, says);
        if (says == "ended") {
            QProcess ended;
            ended.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
            QVERIFY(ended.waitForFinished(30000));
            says = ended.readAll().trimmed();
            QVERIFY(!says.isEmpty());
        }
        qh::test::TempProfile profile;
        const QString lock = IncomingChannel::lockFileName();
        {
            QFile left(lock);
            QVERIFY(left.open(QIODevice::WriteOnly));
            QCOMPARE(left.write(says), says.size());
        }
        const auto saidNow = [&] {
            QFile file(lock);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(gone)");
        };

        {
            // Another holder keeps the kernel's lock (a file of its own,
            // opened apart from the channel's).
            const int held = ::open(QFile::encodeName(lock).constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY(held >= 0);
            const auto close = qScopeGuard([held] { ::close(held); });
            QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
            IncomingChannel start;
            QVERIFY(!start.claim());
            QVERIFY(!start.holdsProfile());
            QCOMPARE(saidNow(), says);
        }

        // Its holder gone, the lock is taken, and says who holds it now.
        IncomingChannel start;
        QVERIFY(start.claim());
        QVERIFY(start.holdsProfile());
        QCOMPARE(saidNow().split('\n').value(0), QByteArray::number(QCoreApplication::applicationPid()));
        // Nobody else takes it while it is held.
        IncomingChannel second;
        QVERIFY(!second.claim());
    }

    // Run as root outside a login session (no XDG_RUNTIME_DIR) with a
    // profile folder others may enter, or one whose path is too long for a
    // socket: the app's own owner-only folder in the temporary folder takes
    // the socket, and a second start still hands its link over. A folder of
    // that name that is not this user's private one is never used.
    void handOverWithoutAPrivateProfileOrRuntimeFolder_data()
    {
        QTest::addColumn<bool>("longPath");
        QTest::newRow("profile folder open to others") << false;
        QTest::newRow("profile path too long for a socket") << true;
    }
    void handOverWithoutAPrivateProfileOrRuntimeFolder()
    {
        QFETCH(bool, longPath);
        // The app's own folder in the temporary folder, and the socket in
        // it, must fit a socket's path: a short name for the folder that
        // stands for TMPDIR here, and a TMPDIR too long even for that
        // leaves the app no place for the socket, which it then says (as
        // another test checks), and nothing to check here.
        QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/XXXXXX"));
        QVERIFY(temp.isValid());
        const QString socketThere = temp.path() + QStringLiteral("/qinghe-%1/qinghe-%2.sock").arg(::geteuid()).arg(QString(24, QLatin1Char('0')));
        if (QFile::encodeName(socketThere).size() >= qsizetype(sizeof(sockaddr_un::sun_path)))
            QSKIP(qPrintable(QStringLiteral("TMPDIR (%1) is too long to hold the app's socket in a folder of its own: "
                                            "%2 characters of at most %3")
                                 .arg(QDir::tempPath())
                                 .arg(QFile::encodeName(socketThere).size())
                                 .arg(sizeof(sockaddr_un::sun_path) - 1)));
        const QByteArray oldTemp = qgetenv("TMPDIR");
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        const auto restore = qScopeGuard([&] {
            qputenv("TMPDIR", oldTemp);
            if (hadRuntime)
                qputenv("XDG_RUNTIME_DIR", oldRuntime);
        });
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        qunsetenv("XDG_RUNTIME_DIR");

        qh::test::TempProfile profile;
        const QString data = Profile::dataDir();
        if (longPath) {
            Profile::setRoot(profile.path() + QLatin1Char('/') + QString(120, QLatin1Char('p')));
            QVERIFY(QDir().mkpath(Profile::dataDir()));
            QVERIFY(::chmod(QFile::encodeName(Profile::dataDir()).constData(), 0700) == 0);
        } else {
            QVERIFY(::chmod(QFile::encodeName(data).constData(), 0755) == 0);
        }
        const QString own = temp.path() + QStringLiteral("/qinghe-%1").arg(::geteuid());

        g_logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureLog);
        IncomingChannel running;
        const bool listening = running.listen();
        qInstallMessageHandler(previous);
        QVERIFY2(listening, qPrintable(g_logged.join(QLatin1Char('\n'))));
        QVERIFY2(IncomingChannel::socketName().startsWith(own + QLatin1Char('/')), qPrintable(IncomingChannel::socketName()));
        struct stat st {};
        QCOMPARE(::lstat(QFile::encodeName(own).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
        QCOMPARE(st.st_uid, ::geteuid());

        QSignalSpy urls(&running, &IncomingChannel::urlReceived);
        bool sent = false;
        std::thread sender([&] { sent = IncomingChannel::sendToRunning({QStringLiteral("com.mirelo.qhz://88")}, {}); });
        QTRY_COMPARE(urls.size(), 1);
        sender.join();
        QVERIFY(sent);
        QCOMPARE(urls.at(0).at(0).toString(), QStringLiteral("com.mirelo.qhz://88"));

        // Someone else's folder (here: one others may enter) at that name.
        QVERIFY(::chmod(QFile::encodeName(own).constData(), 0777) == 0);
        QVERIFY(IncomingChannel::socketName().isEmpty());
        QVERIFY(::chmod(QFile::encodeName(own).constData(), 0700) == 0);
        // A link there is no folder of ours, even to a private one.
        QVERIFY(QDir(own).removeRecursively());
        QTemporaryDir target;
        QVERIFY(QFile::link(target.path(), own));
        QVERIFY(IncomingChannel::socketName().isEmpty());
    }

    // A temporary folder whose path leaves no room for the socket is no
    // place for it, and the app makes no folder of its own there that
    // could never hold it (a long TMPDIR, as a deep work folder gives).
    void temporaryFolderTooLongForTheSocketGetsNothing()
    {
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const QString deep = temp.path() + QLatin1Char('/') + QString(110, QLatin1Char('t'));
        QVERIFY(QDir().mkpath(deep));
        // Made before TMPDIR points there.
        qh::test::TempProfile profile;
        QVERIFY(::chmod(QFile::encodeName(Profile::dataDir()).constData(), 0755) == 0);
        const QByteArray oldTemp = qgetenv("TMPDIR");
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        const auto restore = qScopeGuard([&] {
            qputenv("TMPDIR", oldTemp);
            if (hadRuntime)
                qputenv("XDG_RUNTIME_DIR", oldRuntime);
        });
        qputenv("TMPDIR", QFile::encodeName(deep));
        qunsetenv("XDG_RUNTIME_DIR");

        QVERIFY(IncomingChannel::socketName().isEmpty());
        QVERIFY2(IncomingChannel::socketProblem().contains(QStringLiteral("too long for a socket")),
                 qPrintable(IncomingChannel::socketProblem()));
        const QStringList made = QDir(deep).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QVERIFY2(made.isEmpty(), qPrintable(made.join(QLatin1Char(' '))));
    }

    // A listener of another user at the socket's place hears nothing.
    void handOverOnlyToTheSameUser()
    {
        if (::geteuid() != 0)
            QSKIP("starting a listener as another user needs root");
        qh::test::TempProfile profile;
        // Under /tmp itself: the other user must reach the folder.
        QTemporaryDir shared(QStringLiteral("/tmp/qinghe-squat-XXXXXX"));
        QVERIFY(shared.isValid());
        QVERIFY(::chmod(QFile::encodeName(shared.path()).constData(), 0777) == 0);
        const QString squat = shared.filePath(QStringLiteral("s.sock"));
        QProcess other;
        other.setProcessChannelMode(QProcess::MergedChannels);
        other.setWorkingDirectory(QStringLiteral("/tmp"));
        QProcessEnvironment plain;
        plain.insert(QStringLiteral("PATH"), QStringLiteral("/usr/sbin:/usr/bin:/sbin:/bin"));
        other.setProcessEnvironment(plain);
        qh::test::endsWithTest(other);
        other.start(QStringLiteral("/usr/bin/setpriv"),
                    {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                     QStringLiteral("/usr/bin/python3"), QStringLiteral("-c"),
                     QStringLiteral("import socket,os,sys\n"
                                    "s=socket.socket(socket.AF_UNIX);s.bind(sys.argv[1]);os.chmod(sys.argv[1],0o777)\n"
                                    "s.listen(1);print('ready',flush=True)\n"
                                    "c,_=s.accept();d=c.recv(65536)\n"
                                    "print('GOT:'+d.decode(errors='replace'),flush=True)\n"
                                    "c.sendall(b'ok\\n')\n"),
                     squat});
        if (!other.waitForStarted(5000))
            QSKIP("setpriv is not available");
        QByteArray heard;
        QTRY_VERIFY_WITH_TIMEOUT((heard += other.readAll()).contains("ready") || other.state() == QProcess::NotRunning,
                                 10000);
        if (!heard.contains("ready"))
            QSKIP(qPrintable(QStringLiteral("cannot run a process as another user here: ") + QString::fromUtf8(heard)));
        // Moved into the private folder, as if it had been there first.
        QVERIFY(::rename(QFile::encodeName(squat).constData(),
                         QFile::encodeName(IncomingChannel::socketName()).constData())
                == 0);
        QVERIFY(!IncomingChannel::sendToRunning({QStringLiteral("com.mirelo.qhz://5?token=secret")}, {}, 2000));
        QVERIFY(other.waitForFinished(10000));
        QVERIFY(!(heard + other.readAll()).contains("secret"));
    }

    // A second start while the running app is stopped or busy: what it was
    // given reaches the app once, when the app runs on, and the start
    // reports that rather than a failure.
    void busyInstanceTakesTheUrlOnce()
    {
#ifndef QH_APP_BINARY
        QSKIP("the app is not built");
#else
        qh::test::TempProfile profile;
        qh::test::DevServerFixture server;
        QVERIFY(server.isReady());
        IncomingChannel running;
        QVERIFY(running.listen());
        QSignalSpy urls(&running, &IncomingChannel::urlReceived);

        QProcess second;
        second.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        second.setProcessEnvironment(env);
        qh::test::EndsProcesses endsSecond(second);
        second.start(QStringLiteral(QH_APP_BINARY),
                     {QStringLiteral("--config"), server.settingsFile(), QStringLiteral("--profile"), profile.path(),
                      QStringLiteral("com.mirelo.qhz://61")});
        // Waiting for the process does not run this thread's event loop:
        // the running app stays busy for the whole second start.
        QVERIFY(second.waitForFinished(120000));
        const QByteArray said = second.readAll();
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(said.contains("opens it as soon as it runs on"), said.constData());

        // A message sent afterwards is read after everything queued before it.
        QLocalSocket marker;
        marker.connectToServer(IncomingChannel::socketName());
        QVERIFY(marker.waitForConnected(5000));
        marker.write("{\"urls\":[\"com.mirelo.qhz://62\"]}\n");
        const auto received = [&](const QString &url) {
            return std::count_if(urls.cbegin(), urls.cend(),
                                 [&](const QList<QVariant> &args) { return args.at(0).toString() == url; });
        };
        QTRY_COMPARE_WITH_TIMEOUT(received(QStringLiteral("com.mirelo.qhz://62")), 1, 30000);
        QCOMPARE(received(QStringLiteral("com.mirelo.qhz://61")), 1);
#endif
    }

    // Started as root, as the README allows: the first web page shows (the
    // engine's sandbox, which refuses root, is off) and stderr says so once.
    void startedAsRootShowsWebPages()
    {
#ifndef QH_APP_BINARY
        QSKIP("the app is not built");
#else
        if (::geteuid() != 0)
            QSKIP("runs only as root");
        qh::test::TempProfile profile;
        qh::test::DevServerFixture server;
        QVERIFY(server.isReady());
        // Not the very first start: no welcome pages in front of the article.
        UserDefaults::standard()->setValue(QStringLiteral("QSNWelcomeViewControllerFristStartKey"),
                                           QStringLiteral("QSNWelcomeViewControllerFristStartKey"));
        QVERIFY(UserDefaults::standard()->synchronize());
        QProcess app;
        app.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
        app.setProcessEnvironment(env);
        // An app link opens the article, a web page, at once.
        qh::test::EndsProcesses endsApp(app);
        app.start(QStringLiteral(QH_APP_BINARY),
                  {QStringLiteral("--config"), server.settingsFile(), QStringLiteral("--profile"), profile.path(),
                   QStringLiteral("com.mirelo.qhz://1001")});
        QVERIFY(app.waitForStarted(30000));
        // The page asked for by the web engine itself.
        QH_TRY_VERIFY(!server.server().requests(QStringLiteral("/static/article.html")).isEmpty()
                                     || app.state() == QProcess::NotRunning,
                                 150000);
        QByteArray said = app.readAll();
        QVERIFY2(app.state() == QProcess::Running, said.constData());
        QVERIFY(!server.server().requests(QStringLiteral("/static/article.html")).isEmpty());
        QCOMPARE(said.count("running as root"), 1);
#endif
    }

    // The media, speech, QR, OpenGL widget and OpenSSL libraries come with
    // the first page that needs them: the real app, shown up to its first
    // feed rows, has mapped none of them (nor the web engine).
    void startsWithoutMediaLibraries()
    {
#ifndef QH_APP_BINARY
        QSKIP("the app is not built");
#else
        qh::test::TempProfile profile;
        qh::test::DevServerFixture server;
        QVERIFY(server.isReady());
        UserDefaults::standard()->setValue(QStringLiteral("QSNWelcomeViewControllerFristStartKey"),
                                           QStringLiteral("QSNWelcomeViewControllerFristStartKey"));
        QVERIFY(UserDefaults::standard()->synchronize());
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        app.setProcessEnvironment(env);
        qh::test::EndsProcesses endsApp(app);
        app.start(QStringLiteral(QH_APP_BINARY),
                  {QStringLiteral("--config"), server.settingsFile(), QStringLiteral("--profile"), profile.path()});
        QVERIFY(app.waitForStarted(30000));
        QByteArray said;
        QH_TRY_VERIFY((said += app.readAllStandardError()).contains("first rows painted")
                                     || app.state() == QProcess::NotRunning,
                                 120000);
        QVERIFY2(app.state() == QProcess::Running, said.constData());
        QFile maps(QStringLiteral("/proc/%1/maps").arg(app.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        QVERIFY(mapped.contains("libQt6Widgets"));
        for (const char *library : {"libQt6Multimedia", "libQt6TextToSpeech", "libZXing", "libQt6OpenGL",
                                    "libQt6WebEngine", "libqh_media", "libqh_speech", "libqh_qrcode",
                                    "libcrypto.so", "libssl.so", "libqh_crypto"})
            QVERIFY2(!mapped.contains(library), library);
#endif
    }

    // One app per profile, with the real program started beside this test.
    void oneInstancePerProfile()
    {
#ifndef QH_APP_BINARY
        QSKIP("the app is not built");
#else
        qh::test::TempProfile profile;
        qh::test::DevServerFixture server;
        QVERIFY(server.isReady());
        // Whatever fails below, no start outlives the function.
        qh::test::EndsProcesses ends;
        const auto start = [&](const QStringList &urls) {
            auto *p = new QProcess(this);
            p->setProcessChannelMode(QProcess::MergedChannels);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qinghe.*=true"));
            p->setProcessEnvironment(env);
            ends.watch(*p);
            p->start(QStringLiteral(QH_APP_BINARY),
                     QStringList{QStringLiteral("--config"), server.settingsFile(), QStringLiteral("--profile"),
                                 profile.path()}
                         + urls);
            return p;
        };
        const auto stop = [](QProcess *p) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
            p->deleteLater();
        };

        {
            // The first is still starting (holds the profile, not listening
            // yet): the second waits for it and hands over.
            IncomingChannel first;
            QVERIFY(first.claim());
            QSignalSpy urls(&first, &IncomingChannel::urlReceived);
            QProcess *second = start({QStringLiteral("com.mirelo.qhz://31")});
            // It found the profile held and nobody listening, and waits.
            QByteArray said;
            QH_TRY_VERIFY((said += second->readAll()).contains("does not listen yet"), 60000);
            QCOMPARE(second->state(), QProcess::Running);
            QVERIFY(first.listen());
            QH_TRY_COMPARE(urls.size(), 1, 60000);
            QCOMPARE(urls.at(0).at(0).toString(), QStringLiteral("com.mirelo.qhz://31"));
            // It may have ended while the URL came in: waitForFinished() is
            // false for a process already seen to end.
            QH_TRY_COMPARE(second->state(), QProcess::NotRunning, 60000);
            QCOMPARE(second->exitStatus(), QProcess::NormalExit);
            QCOMPARE(second->exitCode(), 0);
            stop(second);
        }
        {
            // A holder that never answers: a clear message, no second app.
            IncomingChannel stuck;
            QVERIFY(stuck.claim());
            QProcess *second = start({});
            QVERIFY(second->waitForFinished(40000));
            QCOMPARE(second->exitCode(), 4);
            QVERIFY(second->readAll().contains("another qinghe is using this profile"));
            stop(second);
        }

        // Four starts at once: one app runs, three hand over to it; the
        // codes in the URLs never reach the log.
        QList<QProcess *> starts;
        for (int i = 0; i < 4; ++i)
            starts << start({QStringLiteral("wx5e2b8f1d4c7a93e6://oauth?code=SECRET%1&state=login").arg(40 + i)});
        const auto exited = [&] {
            return std::count_if(starts.begin(), starts.end(),
                                 [](QProcess *p) { return p->state() == QProcess::NotRunning; });
        };
        QH_TRY_VERIFY(exited() == 3, 90000);
        QProcess *survivor = nullptr;
        for (QProcess *p : starts) {
            if (p->state() == QProcess::Running)
                survivor = p;
            else
                QCOMPARE(p->exitCode(), 0);
        }
        QVERIFY(survivor);
        QByteArray log;
        QH_TRY_VERIFY((log += survivor->readAll()).count("incoming URL wx5e2b8f1d4c7a93e6://oauth") >= 3,
                                 60000);
        // The one that runs took all three and runs on.
        QCOMPARE(exited(), 3);
        QCOMPARE(survivor->state(), QProcess::Running);
        QVERIFY(!log.contains("SECRET"));

        // Killed without a chance to clean up: the next start takes over.
        // Its socket is left behind, so until the next start listens a
        // connection is refused; once it listens it answers when it can.
        survivor->kill();
        QVERIFY(survivor->waitForFinished(10000));
        QProcess *next = start({});
        IncomingChannel::Handed handed = IncomingChannel::Handed::NotReached;
        QH_TRY_VERIFY(
            next->state() == QProcess::NotRunning
                || (handed = IncomingChannel::handOver({QStringLiteral("com.mirelo.qhz://50")}, {}, 60000))
                    != IncomingChannel::Handed::NotReached,
            120000);
        QCOMPARE(next->state(), QProcess::Running);
        QCOMPARE(handed, IncomingChannel::Handed::Delivered);
        for (QProcess *p : starts)
            stop(p);
        stop(next);
#endif
    }
};

QTEST_MAIN(TestKits)
#include "tst_kits.moc"
