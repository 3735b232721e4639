// Quitting with Ctrl+Q while an article's web page is open: the program
// ends cleanly and the web engine does not warn that the web profile went
// before a page still using it ("Release of profile requested but
// WebEnginePage still not deleted"). Quitting (Ctrl+Q, SIGTERM) while
// "开始直播" waits for the service: the next start of the qinghe program
// stops the broadcast the service made. The app runs in a child process, so
// that everything it leaves at the end goes as the program's does: the
// window stays until the process ends, as the qinghe program leaves it.

#include "support/appprocess.h"
#include "support/login.h"
#include "support/waits.h"
#include "roadfixture.h"

#include "core/qsnreplyenvelope.h"
#include "platform/base/securefile.h"
#include "platform/base/stopsignals.h"
#include "platform/widgets/webview.h"

#include <QApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

constexpr const char *kChildArgument = "--quit-with-a-web-page";

void say(const char *text)
{
    std::fprintf(stderr, "tst_quit: %s\n", text);
    std::fflush(stderr);
}

// The test's own server and fixture are left running on purpose (see
// below): the program ends without tearing them down under their threads.
[[noreturn]] void end(int code, const char *text)
{
    say(text);
    std::_Exit(code);
}

// The user's road: "首页", a feed row, its article's web page; then Ctrl+Q.
int quitWithAWebPage(int argc, char **argv)
{
    int code = 0;
    {
        QApplication app(argc, argv);
        // Left to the end of the process with the window it shows; its
        // server's thread with it.
        auto *road = new qh::test::RoadFixture;
        if (!road->prepare() || !road->launch())
            end(3, "the app did not start");
        if (!road->tapTab(QStringLiteral("首页")) || !road->waitForPage(QStringLiteral("QSNFoundViewController")))
            end(3, "no \"首页\"");
        QWidget *row = road->scrollTo(QStringLiteral("本地科技企业发布新一代智能家居平台"));
        if (!row || !road->tap(row) || !road->waitForPage(QStringLiteral("QSNTextContentsViewController")))
            end(3, "the article did not open");
        if (!road->waitForWeb())
            end(3, "the article's web page did not load");
        road->shot(QStringLiteral("quit_with_a_web_page"));
        say("a web page is open; Ctrl+Q");
        QTimer::singleShot(0, &app, [road] { road->key(Qt::Key_Q, Qt::ControlModifier); });
        code = QApplication::exec();
        say("the event loop has ended");
    }
    end(code, "the application object is gone");
}

constexpr const char *kStartLiveArgument = "--quit-while-a-broadcast-starts";
const QString kTitle = QStringLiteral("夜市直播");

// One run of the app on the profile and against the server the test gives
// (arguments: settings file, profile folder): logs in, starts a broadcast
// from "我的", and once the service has it, quits as the test says: a line
// on its input for Ctrl+Q, or a SIGTERM from the test, which ends the run as
// the qinghe program's own does.
int quitWhileABroadcastStarts(int argc, char **argv)
{
    int code = 0;
    {
        QApplication app(argc, argv);
        if (!qh::quitOnStopSignals(app))
            end(3, "cannot watch for SIGTERM");
        auto *road = new qh::test::RoadFixture;
        if (argc < 4 || !road->prepareOn(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]))
            || !road->launch())
            end(3, "the app did not start");
        if (!road->logIn())
            end(3, "no login");
        if (!road->tapText(QStringLiteral("直播"), 15000, true)
            || !road->waitForPage(QStringLiteral("QSNStartLiveViewController")))
            end(3, "no start-live page");
        if (!road->tapText(QStringLiteral("给直播写个标题吧")))
            end(3, "no title field");
        road->type(kTitle);
        if (!road->tap(road->findButton(QStringLiteral("开始直播"))))
            end(3, "no \"开始直播\"");
        road->shot(QStringLiteral("quit_while_a_broadcast_starts"));
        say("the broadcast is asked for");
        // Heard from the program's own event loop only: a quit asked for
        // before it runs would be lost.
        auto *quit = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
        QObject::connect(quit, &QSocketNotifier::activated, &app, [road, quit] {
            quit->setEnabled(false);
            say("Ctrl+Q");
            road->key(Qt::Key_Q, Qt::ControlModifier);
        });
        code = QApplication::exec();
        say("the event loop has ended");
        // What the program's end does: the profile is let go.
        road->shutDown();
    }
    end(code, "the application object is gone");
}

} // namespace

class TestQuit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ctrlQWithAWebPageOpen()
    {
        // Whatever the child leaves in its temporary folders goes with this one.
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), temp.path());
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        qh::test::EndsProcesses endsApp(app);
        app.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildArgument)});
        // The child bounds each of its own steps; this bound ends the test at
        // its line, before the watchdog would.
        QVERIFY(app.waitForFinished(240000));
        const QString log = QString::fromLocal8Bit(app.readAll());
        QVERIFY2(app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0, qPrintable(log.right(6000)));
        QVERIFY2(log.contains(QStringLiteral("tst_quit: a web page is open")), qPrintable(log.right(6000)));
        QVERIFY2(log.contains(QStringLiteral("tst_quit: the application object is gone")), qPrintable(log.right(6000)));
        QVERIFY2(!log.contains(QStringLiteral("WebEnginePage still not deleted")), qPrintable(log.right(6000)));
        QVERIFY2(!log.contains(QStringLiteral("Sanitizer")), qPrintable(log.right(6000)));
    }

    // The service made the broadcast, and the app quit before the answer
    // came: the next start of the qinghe program stops it, and the live
    // list shows it ended.
    void quitWhileABroadcastStartsStopsItAtTheNextStart_data()
    {
        QTest::addColumn<bool>("bySignal");
        QTest::newRow("Ctrl+Q") << false;
        QTest::newRow("SIGTERM") << true;
    }
    void quitWhileABroadcastStartsStopsItAtTheNextStart()
    {
        QFETCH(bool, bySignal);
        // This program's own profile, for what it asks the server itself.
        qh::test::TempProfile own;
        QTemporaryDir temp;
        QTemporaryDir profile;
        QVERIFY(temp.isValid() && profile.isValid());
        qh::test::DevServerFixture server;
        QVERIFY(server.isReady());
        server.server().setReply(QStringLiteral("Adv&a=startup"), R"({"errcode":0,"errmsg":"成功","ads":[]})");
        server.server().setFault(QStringLiteral("LVB&a=create"), qh::dev::Fault::hold());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), temp.path());
        env.insert(QStringLiteral("HOME"), temp.path());

        // The first run: the broadcast asked for, the service has made it.
        QProcess first;
        first.setProcessEnvironment(env);
        first.setProcessChannelMode(QProcess::MergedChannels);
        qh::test::EndsProcesses endsFirst(first);
        first.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kStartLiveArgument), server.settingsFile(), profile.path()});
        // The service has the request, and the run waits in its own event
        // loop, as the program does between what the user does.
        QByteArray said;
        QH_TRY_VERIFY(((said += first.readAll()).contains("tst_quit: the broadcast is asked for")
                       && !server.server().requests(QStringLiteral("LVB&a=create")).isEmpty())
                          || first.state() == QProcess::NotRunning,
                      qh::test::kCertainMs);
        said += first.readAll();
        QVERIFY2(first.state() == QProcess::Running, said.right(6000).constData());
        QVERIFY(server.server().lastRequest(QStringLiteral("LVB&a=create"))->form.value("title") == kTitle);
        if (bySignal)
            QVERIFY(::kill(pid_t(first.processId()), SIGTERM) == 0);
        else
            QVERIFY(first.write("quit\n") == 5);
        const bool ended = first.waitForFinished(qh::test::kClaimMs);
        said += first.readAll();
        // A message is cut short: all the run said goes to the log when it failed.
        if (!ended || first.exitCode() != 0)
            std::fwrite(said.constData(), 1, size_t(said.size()), stderr);
        QVERIFY(ended);
        QVERIFY2(first.exitStatus() == QProcess::NormalExit && first.exitCode() == 0, said.right(6000).constData());
        QVERIFY2(said.contains("tst_quit: the application object is gone"), said.right(6000).constData());

        // The broadcast it made is on air, and nobody will go on air on it.
        const auto onAir = [&]() -> QString {
            const QVariant list = qh::test::askContent(QStringLiteral("LVB&a=live"), {{QStringLiteral("page"), 1}});
            for (const QVariant &row : QSNReplyEnvelope::data(list).toList()) {
                const QVariantMap channel = row.toMap();
                if (channel.value(QStringLiteral("title")).toString() == kTitle)
                    return channel.value(QStringLiteral("channel_status")).toString()
                        + QLatin1Char(':') + channel.value(QStringLiteral("relateid")).toString();
            }
            return {};
        };
        const QString made = onAir();
        QVERIFY2(made.startsWith(QStringLiteral("1:")), qPrintable(made));
        QVERIFY(server.server().requests(QStringLiteral("LVB&a=stop")).isEmpty());

        // The next start of the program stops it.
        server.server().clearFaults();
        QProcess next;
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qinghe.app.info=true"));
        next.setProcessEnvironment(env);
        next.setProcessChannelMode(QProcess::MergedChannels);
        qh::test::EndsProcesses endsNext(next);
        next.start(QStringLiteral(QH_APP_BINARY), {QStringLiteral("--config"), server.settingsFile(),
                                                   QStringLiteral("--profile"), profile.path()});
        auto stopNext = qScopeGuard([&] {
            next.terminate();
            if (!next.waitForFinished(30000))
                next.kill();
            next.waitForFinished(30000);
        });
        QByteArray nextSaid;
        QH_TRY_VERIFY((nextSaid += next.readAll()).contains("first screen:") || next.state() == QProcess::NotRunning,
                      qh::test::kCertainMs);
        QH_TRY_VERIFY(!server.server().requests(QStringLiteral("LVB&a=stop")).isEmpty()
                          || next.state() == QProcess::NotRunning,
                      qh::test::kClaimMs);
        nextSaid += next.readAll();
        QVERIFY2(next.state() == QProcess::Running, nextSaid.right(6000).constData());
        const auto stop = server.server().lastRequest(QStringLiteral("LVB&a=stop"));
        QCOMPARE(stop->form.value(QStringLiteral("channelid")), made.mid(2));
        QCOMPARE(server.server().requests(QStringLiteral("LVB&a=stop")).size(), 1);
        QH_TRY_COMPARE(onAir(), QStringLiteral("0:") + made.mid(2), qh::test::kClaimMs);
        // Its record goes once the stop is answered: a later start has
        // nothing more to stop.
        QH_TRY_VERIFY(qh::SecureFile::readMap(profile.path() + QStringLiteral("/data/running.dat")).isEmpty(),
                      qh::test::kClaimMs);
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], kChildArgument) == 0)
        return quitWithAWebPage(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], kStartLiveArgument) == 0)
        return quitWhileABroadcastStarts(argc, argv);
    QApplication app(argc, argv);
    TestQuit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quit.moc"
