// Memory of the running app on "首页", in MiB: the resident memory of
// `qinghe` itself 10 s after it painted its first rows (goal <= 60 MiB),
// read from /proc by this program; and, in a child process started from
// this program (--child) that runs the app's pages and measures itself
// through /proc/self/status, what scrolling a 1,000-row feed from end to
// end costs. The first pass shows every row for the first time: what that
// adds (the rows' pictures, their measured heights, the addresses a row
// parses when it is first shown, the glyphs of new characters) is printed
// on its own, per row. Memory must then stay flat: the growth over ten
// more passes (goal < 1 %). The development server runs here, in the
// parent, serving one discovery page of 1,000 rows to both.
//
// And the app as a user has it on a desktop display (an X display, see
// benchdisplay.h; QH_BENCH_PLATFORM=offscreen measures offscreen), in a
// child of its own (--child-tour) that starts it as the entry point does
// (AppStart): its resident memory on "首页", after every other tab was
// tapped and left to load, and after an article was opened on top (goal
// <= 250 MiB), with whether a GL driver is mapped by then.
#include "benchapp.h"
#include "benchdisplay.h"
#include "devserver.h"
#include "median.h"

#include "app/wiring/appstart.h"

#include "account/accountpages.h"
#include "feed/discovery/qsnfoundviewcontroller.h"
#include "feed/feedpages.h"
#include "feed/models/qsnfoundmodel.h"
#include "platform/base/appconfig.h"
#include "platform/base/profile.h"
#include "platform/base/userdefaults.h"
#include "platform/kits/phoneapplication.h"
#include "platform/views/navigationstack.h"
#include "platform/views/pageregistry.h"
#include "platform/widgets/keyboardevents.h"
#include "platform/widgets/webview.h"
#include "reading/article/qsntextcontentsviewcontroller.h"
#include "reading/readingpages.h"
#include "shell/qsappdelegate.h"
#include "shell/qsnavigationcontroller.h"
#include "shell/qsntabbarcontroller.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kRows = 1000;
constexpr int kIdleMs = 10000;
constexpr int kPasses = 10;
// How long each stop of the tour is left to load and settle.
constexpr int kTourSettleMs = 4000;
constexpr int kTourRuns = 3;

BenchDisplay *g_display = nullptr;

qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QSNFoundViewController *discoveryPage()
{
    qh::NavigationStack *stack = QSNTabBarController::shareTabBar()->selectedViewController();
    return stack ? qobject_cast<QSNFoundViewController *>(stack->pages().value(0)) : nullptr;
}

int child(int argc, char **argv, const QString &profile, const QString &settings)
{
    QApplication app(argc, argv);
    qh::KeyboardEvents::install();
    registerAccountPages();
    qh::Profile::setRoot(profile);
    qh::AppConfig::instance().load(settings);
    qh::UserDefaults::standard()->reload();
    qh::UserDefaults::standard()->setValue(QStringLiteral("QSNWelcomeViewControllerFristStartKey"),
                                           QStringLiteral("QSNWelcomeViewControllerFristStartKey"));
    registerReadingPages();
    registerFeedPages();
    qh::PhoneApplication *phone = qh::PhoneApplication::sharedApplication();
    QSAppDelegate delegate;
    phone->setDelegate(&delegate);
    phone->launch({}, {});

    QSNFoundViewController *page = nullptr;
    for (int waited = 0; waited < 30000; waited += 100) {
        page = discoveryPage();
        if (page && page->model() && page->model()->hotDatas().size() >= kRows)
            break;
        settle(100);
    }
    if (!page || !page->model() || page->model()->hotDatas().size() < kRows) {
        std::fprintf(stderr, "bench_memory: the discovery page did not load its %d rows\n", kRows);
        return 1;
    }
    settle(kIdleMs);
    const qint64 idle = residentKb();

    qh::TableView *table = page->tableView();
    const auto pass = [table] {
        const qreal end = table->maximumOffset().y();
        for (qreal y = 0; y < end; y += table->height() * 0.8) {
            table->setContentOffset(QPointF(0, y));
            QCoreApplication::processEvents();
        }
        table->setContentOffset(QPointF(0, end));
        QCoreApplication::processEvents();
        table->setContentOffset(QPointF(0, 0));
        QCoreApplication::processEvents();
    };
    pass();
    settle(1000);
    const qint64 seen = residentKb();
    for (int i = 0; i < kPasses; ++i)
        pass();
    settle(1000);
    const qint64 after = residentKb();
    std::printf("rss_idle_kb=%lld rss_seen_kb=%lld rss_after_kb=%lld\n", static_cast<long long>(idle),
                static_cast<long long>(seen), static_cast<long long>(after));
    std::fflush(stdout);
    return 0;
}

bool glDriverMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = maps.readAll();
    return all.contains("_dri.so") || all.contains("libLLVM");
}

// The tour of --child-tour: prints "home_kb=… tabs_kb=… article_kb=… gl=…".
int tourChild(int argc, char **argv, const QString &profile, const QString &settings)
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
    for (int waited = 0; waited < 60000; waited += 100) {
        page = discoveryPage();
        if (page && page->model() && !page->model()->hotDatas().isEmpty())
            break;
        settle(100);
    }
    if (!page || !page->model() || page->model()->hotDatas().isEmpty()) {
        std::fprintf(stderr, "bench_memory: 首页 showed no rows\n");
        return 1;
    }
    settle(kTourSettleMs);
    const qint64 home = residentKb();
    QSNTabBarController *tabs = QSNTabBarController::shareTabBar();
    for (int tab = 1; tab < QSNTabBarController::kTabCount; ++tab) {
        tabs->tapTab(tab);
        settle(kTourSettleMs);
    }
    tabs->tapTab(0);
    settle(kTourSettleMs);
    const qint64 afterTabs = residentKb();

    qh::Page *article = qh::PageRegistry::instance().create(QStringLiteral("QSNTextContentsViewController"));
    if (!article)
        return 1;
    article->setProperty("docid", QStringLiteral("1001"));
    // Its web view is made as it is pushed.
    tabs->selectedViewController()->pushPage(article, false);
    qh::WebView *web = static_cast<QSNTextContentsViewController *>(article)->webView();
    if (!web)
        return 1;
    bool loaded = false;
    QEventLoop loop;
    QObject::connect(web, &qh::WebView::didFinishLoad, &loop, [&] {
        loaded = true;
        loop.quit();
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    if (!loaded)
        loop.exec();
    if (!loaded) {
        std::fprintf(stderr, "bench_memory: the article did not load\n");
        return 1;
    }
    settle(kTourSettleMs);
    std::printf("home_kb=%lld tabs_kb=%lld article_kb=%lld gl=%d\n", static_cast<long long>(home),
                static_cast<long long>(afterTabs), static_cast<long long>(residentKb()), glDriverMapped() ? 1 : 0);
    std::fflush(stdout);
    return 0;
}

QByteArray thousandRows(const QString &dataDir)
{
    QFile file(dataDir + QStringLiteral("/content/Discover_index.json"));
    file.open(QIODevice::ReadOnly);
    QJsonObject reply = QJsonDocument::fromJson(file.readAll()).object();
    QJsonObject data = reply.value(QStringLiteral("data")).toObject();
    const QJsonArray sample = data.value(QStringLiteral("hotdocs")).toArray();
    QJsonArray rows;
    for (int i = 0; i < kRows; ++i) {
        QJsonObject row = sample.at(i % sample.size()).toObject();
        row.insert(QStringLiteral("docid"), QString::number(50000 + i));
        row.insert(QStringLiteral("title"), QStringLiteral("第 %1 条:").arg(i + 1) + row.value(QStringLiteral("title")).toString());
        rows.append(row);
    }
    data.insert(QStringLiteral("hotdocs"), rows);
    reply.insert(QStringLiteral("data"), data);
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

// The app alone: `qinghe` itself (neither the development server nor this
// program linked in) on a fresh profile, its resident memory read from
// /proc kIdleMs after it reported its first rows painted. -1 when it did
// not get there; `failure` then says why.
qint64 appAloneIdleKb(const QString &settings, const QProcessEnvironment &env, QString *failure)
{
    const QString program = appProgram();
    QTemporaryDir profile;
    markWelcomeSeen(profile.path());
    QProcess app;
    app.setProcessEnvironment(env);
    QByteArray errors;
    bool painted = false;
    QEventLoop loop;
    QObject::connect(&app, &QProcess::readyReadStandardError, &loop, [&] {
        errors += app.readAllStandardError();
        if (!painted && errors.contains("first rows painted")) {
            painted = true;
            QTimer::singleShot(kIdleMs, &loop, &QEventLoop::quit);
        }
    });
    QObject::connect(&app, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&app, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    app.start(program, {QStringLiteral("--config"), settings, QStringLiteral("--profile"), profile.path()});
    loop.exec();
    qint64 kb = -1;
    if (app.state() == QProcess::Running && painted) {
        QFile status(QStringLiteral("/proc/%1/status").arg(app.processId()));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : status.readAll().split('\n')) {
                if (line.startsWith("VmRSS:"))
                    kb = line.mid(6).trimmed().split(' ').value(0).toLongLong();
            }
        }
    } else {
        *failure = app.error() == QProcess::FailedToStart ? QStringLiteral("could not start %1").arg(program)
                   : painted                              ? QStringLiteral("ended while idle")
                                                          : QStringLiteral("did not paint its first rows");
    }
    app.terminate();
    if (!app.waitForFinished(10000)) {
        app.kill();
        app.waitForFinished();
    }
    return kb;
}

void BM_MemoryOnDiscovery(benchmark::State &state)
{
    QTemporaryDir dir;
    qh::dev::DevServer server;
    if (!server.listen(0)) {
        state.SkipWithError("the development server could not listen");
        return;
    }
    const QString settings = dir.filePath(QStringLiteral("devserver.ini"));
    server.writeSettings(settings);
    server.setReply(QStringLiteral("Adv&a=startup"), R"({"errcode":0,"errmsg":"成功","ads":[]})");
    // The base address is filled in by the server only in its own files.
    QByteArray rows = thousandRows(QStringLiteral(QH_DEVSERVER_DATA_DIR));
    rows.replace("{{base}}", server.baseUrl().chopped(1).toUtf8());
    server.setReply(QStringLiteral("Discover&a=index"), rows);

    for (auto _ : state) {
        QTemporaryDir profile;
        const QProcessEnvironment env = appEnvironment(nullptr);
        bool crashed = false;
        const QByteArray out = runSelf({QStringLiteral("--child"), profile.path(), settings}, env, 120000, &crashed);
        qint64 idle = -1, seen = -1, after = -1;
        std::sscanf(out.constData(), "rss_idle_kb=%lld rss_seen_kb=%lld rss_after_kb=%lld",
                    reinterpret_cast<long long *>(&idle), reinterpret_cast<long long *>(&seen),
                    reinterpret_cast<long long *>(&after));
        QString appFailure;
        const qint64 alone = appAloneIdleKb(settings, env, &appFailure);
        // Each figure is printed when it was measured, and a failed one says so.
        if (alone > 0)
            std::printf("resident of qinghe alone on 首页 after %d s idle: %.1f MiB (goal <= 60)\n", kIdleMs / 1000,
                        double(alone) / 1024);
        else
            std::printf("resident of qinghe alone on 首页: run failed (%s)\n", qPrintable(appFailure));
        if (idle > 0 && seen > 0 && after > 0)
            std::printf("in the bench's child (the app's libraries plus this program and the development server "
                        "linked in): %.1f MiB after %d s idle; the first pass over %d rows, each seen once: +%.1f MiB "
                        "(%.2f KiB a row); %d passes more: %.1f MiB, growth %.2f %% (goal < 1)\n",
                        double(idle) / 1024, kIdleMs / 1000, kRows, double(seen - idle) / 1024,
                        double(seen - idle) / kRows, kPasses, double(after) / 1024,
                        100.0 * double(after - seen) / double(seen));
        else
            std::printf("scrolling growth: run failed (the child %s)\n",
                        crashed ? "crashed" : "did not report its memory");
        if (alone > 0)
            state.counters["alone_idle_MiB"] = double(alone) / 1024;
        if (idle > 0 && seen > 0 && after > 0) {
            state.counters["child_idle_MiB"] = double(idle) / 1024;
            state.counters["first_pass_MiB"] = double(seen) / 1024;
            state.counters["after_scroll_MiB"] = double(after) / 1024;
            state.counters["growth_pct"] = 100.0 * double(after - seen) / double(seen);
        }
    }
}
BENCHMARK(BM_MemoryOnDiscovery)->Iterations(1)->Unit(benchmark::kSecond);

// The tour of the app on the display, kTourRuns times, each on a new
// profile whose welcome pages were seen, against the sample data.
void BM_MemoryAfterEveryTab(benchmark::State &state)
{
    QTemporaryDir dir;
    qh::dev::DevServer server;
    if (!server.listen(0)) {
        state.SkipWithError("the development server could not listen");
        return;
    }
    const QString settings = dir.filePath(QStringLiteral("devserver.ini"));
    server.writeSettings(settings);
    server.setReply(QStringLiteral("Adv&a=startup"), R"({"errcode":0,"errmsg":"成功","ads":[]})");
    std::vector<double> home, tabs, article;
    int withGl = 0;
    for (auto _ : state) {
        for (int run = 0; run < kTourRuns; ++run) {
            QTemporaryDir profile;
            markWelcomeSeen(profile.path());
            bool crashed = false;
            const QByteArray out = runSelf({QStringLiteral("--child-tour"), profile.path(), settings},
                                           appEnvironment(g_display), 300000, &crashed);
            long long h = -1, t = -1, a = -1;
            int gl = 0;
            if (std::sscanf(out.constData(), "home_kb=%lld tabs_kb=%lld article_kb=%lld gl=%d", &h, &t, &a, &gl) != 4) {
                std::printf("tour %d failed (the child %s)\n", run + 1, crashed ? "crashed" : "reported nothing");
                continue;
            }
            std::printf("tour %d: 首页 %.1f MiB, after every tab %.1f MiB, after an article %.1f MiB%s\n", run + 1,
                        double(h) / 1024, double(t) / 1024, double(a) / 1024, gl ? " (a GL driver is mapped)" : "");
            std::fflush(stdout);
            home.push_back(double(h) / 1024);
            tabs.push_back(double(t) / 1024);
            article.push_back(double(a) / 1024);
            withGl += gl;
        }
    }
    if (article.empty())
        return;
    std::printf("on the %s, median of %zu tours: 首页 %.1f MiB, after every tab %.1f MiB, after an article %.1f MiB "
                "(goal <= 250); a GL driver mapped in %d\n",
                qPrintable(g_display->describe()), article.size(), median(home), median(tabs), median(article),
                withGl);
    state.counters["home_MiB"] = median(home);
    state.counters["tabs_MiB"] = median(tabs);
    state.counters["article_MiB"] = median(article);
}
BENCHMARK(BM_MemoryAfterEveryTab)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--child") == 0)
        return child(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc >= 4 && std::strcmp(argv[1], "--child-tour") == 0)
        return tourChild(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    BenchDisplay display;
    g_display = &display;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
