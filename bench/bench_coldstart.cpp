// Cold start: the app from process start until the first frame with its tab
// bar is on screen (painted and flushed to the window), against a bare
// QApplication + QMainWindow program until its first frame is
// (coldstart_bare). Every program runs as a fresh process on a new profile
// (its caches, the shader caches among them, in a new folder), on an X
// display (see benchdisplay.h; QH_BENCH_PLATFORM=offscreen measures
// offscreen). The programs are sampled in turn, fifteen rounds after one
// round that is not counted (it fills the page cache), each round in
// another order, so that a burst of load on a shared machine falls on every
// side alike; the ratio of the medians is printed at the end with each
// side's spread.
//
// The app runs as this same program started with --child-app (it links
// every library the app links and goes through the app's entry point:
// translations, the one-app-per-profile channel, the pages), on a new
// profile whose welcome pages were already seen, so the launch
// advertisement is asked for. A small server in this process answers every
// request with an empty advertisement list, so the advertisement closes as
// soon as its reply is in (with no reply it would wait its 4 seconds).
//
// --child-bare-webengine runs the bare program with the web engine module
// loaded, which shows what the app pays when its first web page loads it
// (the GL driver among it: the app itself loads none before then).
#include "app/wiring/appstart.h"
#include "benchdisplay.h"
#include "median.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/base/profile.h"
#include "platform/base/qttranslations.h"
#include "platform/base/userdefaults.h"
#include "platform/views/tabbar.h"
#include "platform/widgets/webview.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

BenchDisplay *g_display = nullptr;

// Ends the program once its first frame is on screen: after the paint, when
// the frame painted has been flushed to the window, which happens before
// the next turn.
void endOnceOnScreen()
{
    static bool ending = false;
    if (!ending) {
        ending = true;
        QMetaObject::invokeMethod(qApp, [] { std::_Exit(0); }, Qt::QueuedConnection);
    }
}

class EndAtFirstPaint : public QObject
{
public:
    explicit EndAtFirstPaint(bool tabBarOnly)
        : m_tabBarOnly(tabBarOnly)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && (!m_tabBarOnly || qobject_cast<qh::TabBar *>(watched)))
            endOnceOnScreen();
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_tabBarOnly;
};

int childApp(int argc, char **argv, const QString &profile, const QString &port)
{
    qh::Profile::keepLibraryCachesIn(profile);
    QApplication app(argc, argv);
    // What the app's entry point does before it launches, through the start
    // it walks.
    qh::Logging::applyDefaults();
    qh::installQtTranslations();
    QApplication::setApplicationName(QStringLiteral("qinghe"));
    QApplication::setApplicationVersion(qh::AppConfig::instance().appVersion());
    qh::LaunchOptions options;
    options.profileDir = profile;
    AppStart start(options);
    if (!start.prepare())
        return 5;
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    for (const char *key : {"service/content", "service/account", "service/appweb", "service/probe"})
        qh::AppConfig::instance().setValue(QString::fromLatin1(key), base);
    // Welcome pages already seen: this start asks for the advertisement.
    qh::UserDefaults::standard()->setValue(QStringLiteral("QSNWelcomeViewControllerFristStartKey"),
                                           QStringLiteral("QSNWelcomeViewControllerFristStartKey"));
    EndAtFirstPaint end(true);
    app.installEventFilter(&end);
    start.launch();
    return app.exec();
}

int childBareWithWebEngine(int argc, char **argv, const QString &profile)
{
    QApplication app(argc, argv);
    // The engine keeps its storage in a throw-away profile, as the app's
    // child does, and nothing under HOME.
    qh::Profile::setRoot(profile);
    // What the app pays when its first web page loads the engine.
    if (!qh::WebView::engineAvailable())
        return 1;
    EndAtFirstPaint end(false);
    app.installEventFilter(&end);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("青禾")));
    window.resize(375, 667);
    window.show();
    return app.exec();
}

// Answers every request with an empty advertisement list, on a thread of
// its own (the benchmark's thread waits for the child).
class EmptyAdvertServer : public QThread
{
public:
    quint16 start()
    {
        m_server.listen(QHostAddress::LocalHost);
        const quint16 port = m_server.serverPort();
        m_server.moveToThread(this);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
        QThread::start();
        return port;
    }
    ~EmptyAdvertServer() override
    {
        quit();
        wait();
    }

private:
    static void serve(QTcpSocket *socket)
    {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto seen = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, seen] {
            *seen += socket->readAll();
            const qsizetype end = seen->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            qsizetype length = 0;
            for (const QByteArray &line : seen->left(end).split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            if (seen->size() < end + 4 + length)
                return;
            const QByteArray body = R"({"errcode":0,"errmsg":"成功","ads":[]})";
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
};

// One program started over and over: its times and its failed runs.
struct Child
{
    const char *name;
    QString program;
    QStringList arguments;
    std::vector<double> seconds;
    QStringList failures;
};

// A run that fails (no clean end within 60 s) is named and its time still
// counts, so the ratio is printed whatever happened; the ratio line names
// the failed runs. Run 0 is the warm-up, whose time does not count.
void runChild(Child &c, int run)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    g_display->apply(env);
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false;*.info=false;*.warning=false"));
    QTemporaryDir profile;
    // A new profile for every program: caches start empty, where the app
    // keeps them (the bare programs would otherwise use HOME's). The
    // folder is there, as libraries that give up on a missing one need.
    const QString caches = profile.filePath(QStringLiteral("caches/system"));
    QDir().mkpath(caches);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), caches);
    QStringList args = c.arguments;
    args.replaceInStrings(QStringLiteral("@PROFILE@"), profile.path());
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(c.program, args);
    QString failure;
    if (!child.waitForFinished(60000)) {
        failure = child.error() == QProcess::FailedToStart ? QStringLiteral("could not start")
                                                           : QStringLiteral("did not end within 60 s");
        child.kill();
        child.waitForFinished();
    } else if (child.exitStatus() != QProcess::NormalExit) {
        failure = QStringLiteral("crashed");
    } else if (child.exitCode() != 0) {
        failure = QStringLiteral("exit code %1").arg(child.exitCode());
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (!failure.isEmpty()) {
        c.failures << QStringLiteral("%1 run %2: %3").arg(QLatin1String(c.name)).arg(run).arg(failure);
        std::fprintf(stderr, "%s run %d failed: %s\n", c.name, run, qPrintable(failure));
    }
    if (run > 0)
        c.seconds.push_back(seconds);
}

constexpr int kRounds = 15;

std::vector<Child> &children()
{
    static std::vector<Child> list;
    return list;
}

// All programs, round by round; the benchmark's own time is the app's.
void BM_ColdStart(benchmark::State &state)
{
    std::vector<Child> &list = children();
    for (std::size_t k = 0; k < list.size(); ++k)
        runChild(list[k], 0);
    int round = 0;
    for (auto _ : state) {
        ++round;
        double appSeconds = 0;
        for (std::size_t k = 0; k < list.size(); ++k) {
            Child &c = list[(k + std::size_t(round)) % list.size()];
            runChild(c, round);
            if (&c == &list.back())
                appSeconds = c.seconds.back();
        }
        state.SetIterationTime(appSeconds);
    }
    for (Child &c : list)
        state.counters[std::string(c.name) + "_median_ms"] = median(c.seconds) * 1e3;
}
BENCHMARK(BM_ColdStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--child-app") == 0)
        return childApp(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc >= 3 && std::strcmp(argv[1], "--child-bare-webengine") == 0)
        return childBareWithWebEngine(argc, argv, QString::fromLocal8Bit(argv[2]));

    BenchDisplay display;
    g_display = &display;
    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    const QString bare = QCoreApplication::applicationDirPath() + QStringLiteral("/coldstart_bare");
    EmptyAdvertServer server;
    const quint16 port = server.start();
    // The bare program first (the baseline), the app last: its times are
    // the benchmark's own.
    children() = {{"bare", bare, {}, {}, {}}};
    children().push_back(
        {"bare_with_webengine", self, {QStringLiteral("--child-bare-webengine"), QStringLiteral("@PROFILE@")}, {}, {}});
    children().push_back(
        {"app", self, {QStringLiteral("--child-app"), QStringLiteral("@PROFILE@"), QString::number(port)}, {}, {}});
    std::printf("on the %s\n", qPrintable(display.describe()));
    std::fflush(stdout);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto spread = [](const Child &c) {
        std::vector<double> v = c.seconds;
        std::sort(v.begin(), v.end());
        if (v.empty())
            std::printf("%-30s no run\n", c.name);
        else
            std::printf("%-30s %d runs: min %.1f ms, median %.1f ms, max %.1f ms\n", c.name, int(v.size()),
                        v.front() * 1e3, median(v) * 1e3, v.back() * 1e3);
    };
    for (const Child &c : children())
        spread(c);
    const auto ratio = [](const Child &subject, const Child &baseline, const char *goal) {
        const double b = median(baseline.seconds);
        if (b <= 0)
            return;
        const QStringList failed = subject.failures + baseline.failures;
        std::printf("ratio %-30s / %-6s = %.2f (medians%s)%s%s\n", subject.name, baseline.name,
                    median(subject.seconds) / b, goal, failed.isEmpty() ? "" : "; failed runs (their times count): ",
                    qPrintable(failed.join(QStringLiteral(", "))));
    };
    const std::vector<Child> &list = children();
    ratio(list.back(), list.front(), "; goal <= 2");
    for (std::size_t k = 1; k + 1 < list.size(); ++k)
        ratio(list[k], list.front(), "");
    return 0;
}
