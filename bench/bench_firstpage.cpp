// The first web page of a run, on an X display (see benchdisplay.h), as the
// main thread pays for it: the app, started as its entry point starts it on
// a new profile whose welcome pages were seen, a while after "首页" painted
// its first rows, opens the article of its first feed row as a tap on that
// row does; against a bare window that makes its first QWebEngineView the
// way a plain Qt program does (firstpage_bare, built beside it) and loads
// the same article page. Each side measures itself, from the tap to the
// page's load end: the main thread's CPU time, and the longest stretch of
// main-thread CPU between two turns of its event loop (a 1 ms heartbeat,
// heartbeat.h): what a key pressed meanwhile waits for at most. Then each
// opens a later page the same way, the engine up, to show what every page
// costs its main thread (the app's own article page, its requests and
// scripts, among it) apart from the engine's first start.
//
// Both are fresh processes, sampled in turn (after one uncounted round that
// fills the page cache), each round in the other order than the one
// before, so that a burst of load falls on both alike; the ratios of the
// medians are printed (goal <= 1.2 each), with the load average before and
// after. The development server runs in this process. QH_FIRSTPAGE_PERF=DIR
// records every app run with `perf record` into DIR and prints the span of
// its first page, to be read with `perf script -i DIR/app-1.data --time FROM,TO`.
#include "benchapp.h"
#include "benchdisplay.h"
#include "devserver.h"
#include "heartbeat.h"
#include "median.h"

#include "app/wiring/appstart.h"
#include "feed/discovery/qsnfoundviewcontroller.h"
#include "feed/models/qsnfoundmodel.h"
#include "platform/base/profile.h"
#include "platform/views/navigationstack.h"
#include "platform/widgets/webview.h"
#include "reading/article/qsntextcontentsviewcontroller.h"
#include "shell/qsnavigationcontroller.h"
#include "shell/qsntabbarcontroller.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kRounds = 7;
// How long each side shows its window before the tap: the app's start
// settles (its preloads end), as a user's first tap comes a while after the
// first rows.
constexpr int kSettleMs = 4000;
constexpr double kGoal = 1.2;

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll().split(' ').mid(0, 3).join(' '));
}

QSNFoundViewController *discoveryPage()
{
    QSNavigationController *stack = QSNTabBarController::shareTabBar()
        ? QSNTabBarController::shareTabBar()->selectedViewController()
        : nullptr;
    return stack ? qobject_cast<QSNFoundViewController *>(stack->pages().value(0)) : nullptr;
}

// The app's side: prints "cpu_ms=… stretch_ms=…".
int appChild(int argc, char **argv, const QString &profile, const QString &settings)
{
    // What the entry point does before its application object.
    qh::Profile::keepLibraryCachesIn(profile);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qinghe"));
    qh::LaunchOptions options;
    options.profileDir = profile;
    options.configFile = settings;
    AppStart start(options);
    if (!start.prepare())
        return 5;
    start.launch();
    QSNFoundViewController *page = nullptr;
    for (int waited = 0; waited < 60000 && !qh::FirstPaint::reported(); waited += 50)
        settle(50);
    page = discoveryPage();
    if (!page || !page->model() || page->model()->hotDatas().isEmpty()) {
        std::fprintf(stderr, "bench_firstpage: 首页 showed no rows\n");
        return 1;
    }
    settle(kSettleMs);

    Heartbeat beat;
    beat.start();
    const qint64 monoFrom = Heartbeat::monotonicNs();
    const qint64 cpuFrom = Heartbeat::threadCpuNs();
    // What a tap on the first feed row does.
    page->didSelectRow(page->tableView(), qh::IndexPath(2, 0));
    auto *article = qobject_cast<QSNTextContentsViewController *>(
        QSNTabBarController::shareTabBar()->selectedViewController()->topPage());
    if (!article || !article->webView())
        return 1;
    bool loaded = false;
    QEventLoop loop;
    QObject::connect(article->webView(), &qh::WebView::didFinishLoad, &loop, [&] {
        loaded = true;
        loop.quit();
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    const double cpuMs = double(Heartbeat::threadCpuNs() - cpuFrom) / 1e6;
    beat.stopMs();
    if (!loaded) {
        std::fprintf(stderr, "bench_firstpage: the article did not load\n");
        return 1;
    }
    // A later article (the next row's), the engine up: what every article
    // costs the app's main thread.
    QSNTabBarController::shareTabBar()->selectedViewController()->popPage(false);
    settle(1000);
    const qint64 laterFrom = Heartbeat::threadCpuNs();
    page->didSelectRow(page->tableView(), qh::IndexPath(2, 1));
    auto *later = qobject_cast<QSNTextContentsViewController *>(
        QSNTabBarController::shareTabBar()->selectedViewController()->topPage());
    double laterMs = -1;
    if (later && later->webView()) {
        bool laterLoaded = false;
        QObject::connect(later->webView(), &qh::WebView::didFinishLoad, &loop, [&] {
            laterLoaded = true;
            loop.quit();
        });
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
        if (laterLoaded)
            laterMs = double(Heartbeat::threadCpuNs() - laterFrom) / 1e6;
    }
    std::printf("cpu_ms=%.3f stretch_ms=%.3f later_cpu_ms=%.3f\n", cpuMs, beat.busyMs(), laterMs);
    std::fflush(stdout);
    if (!qEnvironmentVariableIsEmpty("QH_FIRSTPAGE_PERF"))
        std::fprintf(stderr, "bench_firstpage: the app's first page from %.6f to %.6f s (perf script --time)\n",
                     double(monoFrom) / 1e9, double(Heartbeat::monotonicNs()) / 1e9);
    // The app's quit is not measured.
    std::_Exit(0);
}

struct Figures
{
    std::vector<double> cpu;
    std::vector<double> stretch;
    std::vector<double> later; // a later page's main-thread CPU
    int failures = 0;
};

bool runChild(const QString &program, const QStringList &arguments, const QProcessEnvironment &env, Figures &into,
              bool counted)
{
    QProcess proc;
    proc.setProcessEnvironment(env);
    proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QEventLoop loop;
    QObject::connect(&proc, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&proc, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(240000, &loop, &QEventLoop::quit);
    // QH_FIRSTPAGE_PERF=DIR records each app run with perf (sampled on CPU
    // time, stamped with the clock the run prints its page's span in).
    const QString perfDir = qEnvironmentVariable("QH_FIRSTPAGE_PERF");
    if (!perfDir.isEmpty() && arguments.value(0) == QLatin1String("--child-app")) {
        static int recorded = 0;
        proc.start(QStringLiteral("perf"),
                   QStringList{QStringLiteral("record"), QStringLiteral("-q"), QStringLiteral("-k"),
                               QStringLiteral("mono"), QStringLiteral("-F"), QStringLiteral("2000"), QStringLiteral("-g"),
                               QStringLiteral("-o"),
                               QDir(perfDir).filePath(QStringLiteral("app-%1.data").arg(++recorded)),
                               QStringLiteral("--"), program}
                       + arguments);
    } else {
        proc.start(program, arguments);
    }
    loop.exec();
    if (proc.state() != QProcess::NotRunning) {
        proc.kill();
        proc.waitForFinished();
    }
    double cpu = -1, stretch = -1, later = -1;
    const QByteArray out = proc.readAllStandardOutput();
    const bool ok = std::sscanf(out.constData(), "cpu_ms=%lf stretch_ms=%lf later_cpu_ms=%lf", &cpu, &stretch, &later) >= 2;
    if (!ok) {
        ++into.failures;
        return false;
    }
    if (counted) {
        into.cpu.push_back(cpu);
        into.stretch.push_back(stretch);
        if (later > 0)
            into.later.push_back(later);
    }
    return true;
}

void printSide(const char *name, const Figures &f)
{
    auto range = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? QStringLiteral("no run")
                         : QStringLiteral("min %1, median %2, max %3 ms")
                               .arg(v.front(), 0, 'f', 1)
                               .arg(median(v), 0, 'f', 1)
                               .arg(v.back(), 0, 'f', 1);
    };
    std::printf("  %-5s main-thread CPU %s\n", name, qPrintable(range(f.cpu)));
    std::printf("  %-5s longest stretch %s\n", name, qPrintable(range(f.stretch)));
    std::printf("  %-5s a later page's main-thread CPU %s\n", name, qPrintable(range(f.later)));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--child-app") == 0)
        return appChild(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));

    BenchDisplay display;
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qh::dev::DevServer server;
    if (!server.listen(0)) {
        std::fprintf(stderr, "bench_firstpage: the development server could not listen\n");
        return 1;
    }
    const QString settings = dir.filePath(QStringLiteral("devserver.ini"));
    server.writeSettings(settings);
    server.setReply(QStringLiteral("Adv&a=startup"), R"({"errcode":0,"errmsg":"成功","ads":[]})");
    const QString bare = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("firstpage_bare"));
    // The article the first row of the sample 首页 opens.
    const QString url = server.baseUrl() + QStringLiteral("static/article.html?id=1001");
    const QProcessEnvironment env = appEnvironment(&display);

    const QString loadBefore = loadAverage();
    std::printf("on the %s, %d rounds after one uncounted (load %s)\n", qPrintable(display.describe()), kRounds,
                qPrintable(loadBefore));
    std::fflush(stdout);
    Figures appSide, bareSide;
    for (int round = 0; round <= kRounds; ++round) {
        const bool counted = round > 0;
        const auto runApp = [&] {
            QTemporaryDir profile;
            markWelcomeSeen(profile.path());
            if (!runChild(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--child-app"), profile.path(), settings}, env, appSide, counted))
                std::printf("round %d: the app's run failed\n", round);
        };
        const auto runBare = [&] {
            QTemporaryDir home;
            QProcessEnvironment bareEnv = env;
            // The bare program's engine keeps its folders with the run.
            bareEnv.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
            bareEnv.insert(QStringLiteral("XDG_CACHE_HOME"), home.path());
            if (!runChild(bare, {url, QString::number(kSettleMs)}, bareEnv, bareSide, counted))
                std::printf("round %d: the bare run failed\n", round);
        };
        if (round % 2 == 0) {
            runApp();
            runBare();
        } else {
            runBare();
            runApp();
        }
    }
    std::printf("first web page, %zu app runs and %zu bare runs (load %s before, %s after):\n", appSide.cpu.size(),
                bareSide.cpu.size(), qPrintable(loadBefore), qPrintable(loadAverage()));
    printSide("app", appSide);
    printSide("bare", bareSide);
    const char *where = display.isX() ? "on X" : "offscreen";
    if (median(bareSide.cpu) > 0 && median(bareSide.stretch) > 0) {
        const double cpu = median(appSide.cpu) / median(bareSide.cpu);
        const double stretch = median(appSide.stretch) / median(bareSide.stretch);
        std::printf("first web page %s: main-thread CPU app / bare = %.2f (goal <= %.1f: %s)\n", where, cpu, kGoal,
                    cpu <= kGoal ? "met" : "missed");
        std::printf("first web page %s: longest stretch app / bare = %.2f (goal <= %.1f: %s)\n", where, stretch,
                    kGoal, stretch <= kGoal ? "met" : "missed");
    }
    // What is left of the first page once what every page costs is taken
    // away: the engine's own start.
    if (median(bareSide.cpu) > median(bareSide.later) && !appSide.later.empty() && !bareSide.later.empty())
        std::printf("first web page %s: the engine's start alone (first page less a later one), app / bare = %.2f\n",
                    where, (median(appSide.cpu) - median(appSide.later)) / (median(bareSide.cpu) - median(bareSide.later)));
    if (appSide.failures + bareSide.failures > 0)
        std::printf("runs that failed: app %d, bare %d\n", appSide.failures, bareSide.failures);
    return appSide.cpu.empty() || bareSide.cpu.empty() ? 1 : 0;
}
