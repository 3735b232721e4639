// Quitting with Ctrl+Q while an article's web page is open: the program
// ends cleanly and the web engine does not warn that the web profile went
// before a page still using it ("Release of profile requested but
// WebEnginePage still not deleted"). Quitting (Ctrl+Q, SIGTERM) while
// "开始直播" waits for the service, or on air: the next start settles the
// broadcast the service made, asking the user where the app cannot know
// that the channel is its own. The app runs in a child process, so that
// everything it leaves at the end goes as the program's does: the window
// stays until the process ends, as the qinghe program leaves it.

#include "support/appprocess.h"
#include "support/login.h"
#include "support/waits.h"
#include "roadfixture.h"

#include "../live/tst_live_rtmp.h"

#include "core/qsnreplyenvelope.h"
#include "platform/base/securefile.h"
#include "platform/base/stopsignals.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/webview.h"

#include <QApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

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
constexpr const char *kNextStartArgument = "--answer-at-the-next-start";
const QString kTitle = QStringLiteral("夜市直播");
const QString kAsked = QStringLiteral("上次的直播可能还在进行");

// What the run does on a line on its input: the first time `first`, later
// Ctrl+Q. Heard from the program's own event loop only: a quit asked for
// before it runs would be lost.
void onInputLines(QApplication &app, qh::test::RoadFixture *road, std::function<void()> first)
{
    auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    QObject::connect(input, &QSocketNotifier::activated, &app, [road, input, first = std::move(first)]() mutable {
        char line[64];
        if (::read(STDIN_FILENO, line, sizeof line) <= 0)
            input->setEnabled(false);
        if (first) {
            std::exchange(first, {})();
            return;
        }
        input->setEnabled(false);
        say("Ctrl+Q");
        road->key(Qt::Key_Q, Qt::ControlModifier);
    });
}

// One run of the app on the profile and against the server the test gives
// (arguments: settings file, profile folder, "onair" or not): logs in,
// starts a broadcast from "我的", and once the service has it (on air: once
// it is on air), quits as the test says: a line on its input for Ctrl+Q,
// or a SIGTERM from the test, which ends the run as the qinghe program's
// own does.
int quitWhileABroadcastStarts(int argc, char **argv)
{
    int code = 0;
    {
        QApplication app(argc, argv);
        if (!qh::quitOnStopSignals(app))
            end(3, "cannot watch for SIGTERM");
        auto *road = new qh::test::RoadFixture;
        if (argc < 5 || !road->prepareOn(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]))
            || !road->launch())
            end(3, "the app did not start");
        const bool onAir = qstrcmp(argv[4], "onair") == 0;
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
        if (onAir) {
            if (!road->waitFor(QStringLiteral("正在直播"), qh::test::kClaimMs, true))
                end(3, "not on air");
            road->shot(QStringLiteral("quit_on_air"));
            say("the broadcast is on air");
        } else {
            road->shot(QStringLiteral("quit_while_a_broadcast_starts"));
            say("the broadcast is asked for");
        }
        onInputLines(app, road, {});
        code = QApplication::exec();
        say("the event loop has ended");
        // What the program's end does: the profile is let go.
        road->shutDown();
    }
    end(code, "the application object is gone");
}

// The next start after a quit while "开始直播" waited, as a user meets it:
// on the profile and against the server the test gives (arguments:
// settings file, profile folder), still logged in as the user who asked.
// The app asks whether to stop the broadcast it may have left; the user
// taps "结束直播" on a line on the input, and the next line quits.
int answerAtTheNextStart(int argc, char **argv)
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
        qh::AlertView *asked = nullptr;
        const auto asks = [&asked] {
            for (qh::AlertView *alert : qh::AlertView::visibleAlerts()) {
                if (alert->title() == kAsked)
                    asked = alert;
            }
            return asked != nullptr;
        };
        if (!QTest::qWaitFor(asks, qh::test::kClaimMs) || !road->findButton(QStringLiteral("结束直播")))
            end(3, "the app did not ask");
        road->shot(QStringLiteral("quit_next_start_asks"));
        const QString message = asked->message();
        std::fprintf(stderr, "tst_quit: asked: %s\n", message.toUtf8().constData());
        std::fflush(stderr);
        onInputLines(app, road, [road] {
            if (!road->tap(road->findButton(QStringLiteral("结束直播"))))
                end(3, "no \"结束直播\"");
            say("the user said to stop it");
        });
        code = QApplication::exec();
        say("the event loop has ended");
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

    // The app quits while the service makes the broadcast (before its
    // answer), or on air. The next start settles it: a channel the answer
    // named is stopped at once; where no answer came, the app cannot know
    // the channel is its own, so it asks, and stops it on the user's word.
    // Then the live list shows it ended, and the record is gone.
    void quitLeavesABroadcastTheNextStartSettles_data()
    {
        QTest::addColumn<bool>("bySignal");
        QTest::addColumn<bool>("onAir");
        QTest::newRow("Ctrl+Q while it starts") << false << false;
        QTest::newRow("SIGTERM while it starts") << true << false;
        QTest::newRow("Ctrl+Q on air") << false << true;
    }
    void quitLeavesABroadcastTheNextStartSettles()
    {
        QFETCH(bool, bySignal);
        QFETCH(bool, onAir);
        // This program's own profile, for what it asks the server itself.
        qh::test::TempProfile own;
        QTemporaryDir temp;
        QTemporaryDir profile;
        QVERIFY(temp.isValid() && profile.isValid());
        const QString records = profile.path() + QStringLiteral("/data/running.dat");
        qh::test::DevServerFixture server;
        QVERIFY(server.isReady());
        server.server().setReply(QStringLiteral("Adv&a=startup"), R"({"errcode":0,"errmsg":"成功","ads":[]})");
        std::optional<qh::test::RtmpServer> rtmp;
        if (onAir) {
            // nginx with its RTMP module comes with the project's packages.
            rtmp.emplace();
            QVERIFY2(rtmp->isReady(), qPrintable(rtmp->problem()));
            server.server().setRtmpBase(rtmp->pushBase());
        } else {
            server.server().setFault(QStringLiteral("LVB&a=create"), qh::dev::Fault::hold());
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), temp.path());
        env.insert(QStringLiteral("HOME"), temp.path());

        // The first run: the broadcast asked for, the service has made it.
        QProcess first;
        first.setProcessEnvironment(env);
        first.setProcessChannelMode(QProcess::MergedChannels);
        qh::test::EndsProcesses endsFirst(first);
        first.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kStartLiveArgument), server.settingsFile(), profile.path(),
                     onAir ? QStringLiteral("onair") : QStringLiteral("asked")});
        // The service has the request, and the run waits in its own event
        // loop, as the program does between what the user does.
        const QByteArray ready = onAir ? "tst_quit: the broadcast is on air" : "tst_quit: the broadcast is asked for";
        QByteArray said;
        QH_TRY_VERIFY(((said += first.readAll()).contains(ready)
                       && !server.server().requests(QStringLiteral("LVB&a=create")).isEmpty())
                          || first.state() == QProcess::NotRunning,
                      qh::test::kCertainMs);
        said += first.readAll();
        QVERIFY2(first.state() == QProcess::Running, said.right(6000).constData());
        QVERIFY(server.server().lastRequest(QStringLiteral("LVB&a=create"))->form.value("title") == kTitle);

        // The broadcast it made is on air.
        const auto listed = [&]() -> QString {
            const QVariant list = qh::test::askContent(QStringLiteral("LVB&a=live"), {{QStringLiteral("page"), 1}});
            for (const QVariant &row : QSNReplyEnvelope::data(list).toList()) {
                const QVariantMap channel = row.toMap();
                if (channel.value(QStringLiteral("title")).toString() == kTitle)
                    return channel.value(QStringLiteral("channel_status")).toString()
                        + QLatin1Char(':') + channel.value(QStringLiteral("relateid")).toString();
            }
            return {};
        };
        const QString made = listed();
        QVERIFY2(made.startsWith(QStringLiteral("1:")), qPrintable(made));
        const QString channelid = made.mid(2);
        const QVariantMap kept = qh::SecureFile::readMap(records);
        QCOMPARE(kept.size(), 1);
        // On air, its record names its channel; while the create is out,
        // it cannot.
        QCOMPARE(kept.first().toMap().value(QStringLiteral("fields")).toMap().value(QStringLiteral("channelid")).toString(),
                 onAir ? channelid : QString());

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
        // Nobody will go on air on it, and nothing stopped it.
        QCOMPARE(listed(), made);
        QVERIFY(server.server().requests(QStringLiteral("LVB&a=stop")).isEmpty());
        QCOMPARE(qh::SecureFile::readMap(records).keys(), kept.keys());
        server.server().clearFaults();

        // The next start.
        QProcess next;
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qinghe.app.info=true"));
        next.setProcessEnvironment(env);
        next.setProcessChannelMode(QProcess::MergedChannels);
        qh::test::EndsProcesses endsNext(next);
        QByteArray nextSaid;
        if (onAir) {
            // The program itself: it stops the channel without a word.
            next.start(QStringLiteral(QH_APP_BINARY), {QStringLiteral("--config"), server.settingsFile(),
                                                       QStringLiteral("--profile"), profile.path()});
            QH_TRY_VERIFY((nextSaid += next.readAll()).contains("first screen:") || next.state() == QProcess::NotRunning,
                          qh::test::kCertainMs);
        } else {
            // A user's run: it asks, and the user's tap stops the channel.
            next.start(QCoreApplication::applicationFilePath(),
                       {QString::fromLatin1(kNextStartArgument), server.settingsFile(), profile.path()});
            // The whole line that says what was asked.
            const auto askedLine = [&] {
                const qsizetype at = nextSaid.indexOf("tst_quit: asked:");
                const qsizetype end = at < 0 ? -1 : nextSaid.indexOf('\n', at);
                return end < 0 ? QByteArray() : nextSaid.mid(at, end - at);
            };
            QH_TRY_VERIFY(!(nextSaid += next.readAll(), askedLine()).isEmpty() || next.state() == QProcess::NotRunning,
                          qh::test::kCertainMs);
            if (next.state() != QProcess::Running)
                std::fwrite(nextSaid.constData(), 1, size_t(nextSaid.size()), stderr);
            QVERIFY2(next.state() == QProcess::Running, nextSaid.right(6000).constData());
            const QByteArray asked = askedLine();
            // The broadcast named: its title and when it was made.
            QVERIFY2(asked.contains(kTitle.toUtf8()), asked.constData());
            QVERIFY2(asked.contains("创建于"), asked.constData());
            // Asked once the channels were read: nothing stopped before the answer.
            QVERIFY(server.server().requests(QStringLiteral("LVB&a=stop")).isEmpty());
            QCOMPARE(listed(), made);
            QVERIFY(next.write("stop\n") == 5);
        }
        auto stopNext = qScopeGuard([&] {
            if (onAir) {
                next.terminate();
            } else if (next.state() == QProcess::Running) {
                next.write("quit\n");
            }
            if (!next.waitForFinished(30000))
                next.kill();
            next.waitForFinished(30000);
        });
        QH_TRY_VERIFY(!server.server().requests(QStringLiteral("LVB&a=stop")).isEmpty()
                          || next.state() == QProcess::NotRunning,
                      qh::test::kClaimMs);
        nextSaid += next.readAll();
        QVERIFY2(next.state() == QProcess::Running, nextSaid.right(6000).constData());
        const auto stop = server.server().lastRequest(QStringLiteral("LVB&a=stop"));
        QCOMPARE(stop->form.value(QStringLiteral("channelid")), channelid);
        QCOMPARE(server.server().requests(QStringLiteral("LVB&a=stop")).size(), 1);
        QH_TRY_COMPARE(listed(), QStringLiteral("0:") + channelid, qh::test::kClaimMs);
        // Its record goes once the stop is answered: a later start has
        // nothing more to settle.
        QH_TRY_VERIFY(qh::SecureFile::readMap(records).isEmpty(), qh::test::kClaimMs);
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], kChildArgument) == 0)
        return quitWithAWebPage(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], kStartLiveArgument) == 0)
        return quitWhileABroadcastStarts(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], kNextStartArgument) == 0)
        return answerAtTheNextStart(argc, argv);
    QApplication app(argc, argv);
    TestQuit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quit.moc"
