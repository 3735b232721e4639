// From an article id to its page loaded with the page script object in it,
// on the development server, against a bare QWebEngineView loading the same
// page in the same run.
//
// After one uncounted round that warms both sides (the engine, the app's web
// profile and the bare view's, the server), the two are sampled in turn,
// each round in the other order than the one before, so that a burst of load
// on a shared machine falls on both sides alike; the ratio of the two
// medians is printed with its goal, beside each side's minimum, median and
// maximum and where the time goes: until the engine starts the load (for the
// article, the wait for "Doc&a=info") and the engine's load itself.
//
// Waits run the event loop until the event comes, never a busy loop of
// processEvents(): a main thread that spins takes a core from the engine's
// own processes, which on a loaded machine made the side measured in a
// busier moment look a third slower.
//
// Both show on an X display (see benchdisplay.h; QH_BENCH_PLATFORM=offscreen
// measures offscreen), in the app's window and in a window of the bare
// view's own, both drawn as the app draws web pages: the bare view is made
// once the app's web engine module is loaded, which sets that up.
#include "reading/article/qsntextcontentsviewcontroller.h"
#include "reading/readingpages.h"

#include "benchdisplay.h"
#include "devserver.h"
#include "median.h"
#include "platform/base/appconfig.h"
#include "platform/base/profile.h"
#include "platform/views/appwindow.h"
#include "platform/views/navigationstack.h"
#include "platform/views/pageregistry.h"
#include "platform/widgets/webview.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kRounds = 40;
constexpr double kGoal = 1.1;

QString g_base;
qh::NavigationStack *g_stack = nullptr;

struct Side
{
    std::vector<double> total;      // ms, from the first step to the load's end
    std::vector<double> beforeLoad; // ms, until the engine starts the load
    std::vector<double> load;       // ms, the engine's load
    int failures = 0;
};
Side g_article;
Side g_bare;
int g_injected = 0;

// Runs the event loop until `done` holds; the callbacks that change what it
// reads quit `loop`, so the wait takes no CPU of its own.
bool waitFor(QEventLoop &loop, const std::function<bool()> &done, int timeoutMs = 30000)
{
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs);
    while (!done() && deadline.isActive())
        loop.exec();
    return done();
}

const char *kDocs[] = {"1001", "1002", "1003", "1004", "1006"};

void record(Side &side, bool counted, bool ok, qint64 startedNs, qint64 finishedNs)
{
    if (!ok) {
        ++side.failures;
        return;
    }
    if (!counted)
        return;
    side.total.push_back(double(finishedNs) / 1e6);
    side.beforeLoad.push_back(double(startedNs) / 1e6);
    side.load.push_back(double(finishedNs - startedNs) / 1e6);
}

void articleOnce(int round, bool counted)
{
    QElapsedTimer clock;
    clock.start();
    qh::Page *page = qh::PageRegistry::instance().create(QStringLiteral("QSNTextContentsViewController"));
    page->setProperty("docid", QString::fromLatin1(kDocs[round % 5]));
    g_stack->pushPage(page, false);
    auto *article = static_cast<QSNTextContentsViewController *>(page);
    qint64 started = -1;
    qint64 finished = -1;
    QEventLoop loop;
    QObject::connect(article->webView(), &qh::WebView::didStartLoad, [&] {
        if (started < 0)
            started = clock.nsecsElapsed();
    });
    QObject::connect(article->webView(), &qh::WebView::didFinishLoad, [&] {
        finished = clock.nsecsElapsed();
        loop.quit();
    });
    const bool ok = waitFor(loop, [&] { return finished >= 0; }) && started >= 0;
    record(g_article, counted, ok, started, finished);
    // Outside the timing: the script object is there.
    bool answered = false;
    article->webView()->evaluateScript(QStringLiteral("typeof qsapp"), [&](const QVariant &v) {
        answered = true;
        g_injected += counted && v.toString() == QLatin1String("object");
        loop.quit();
    });
    waitFor(loop, [&] { return answered; });
    g_stack->popPage(false);
    QCoreApplication::processEvents();
}

void bareOnce(int round, bool counted)
{
    const QUrl url(g_base + QStringLiteral("static/article.html?id=") + QString::fromLatin1(kDocs[round % 5]));
    QElapsedTimer clock;
    clock.start();
    auto *view = new QWebEngineView;
    view->resize(375, 559);
    view->show();
    qint64 started = -1;
    qint64 finished = -1;
    QEventLoop loop;
    QObject::connect(view, &QWebEngineView::loadStarted, [&] {
        if (started < 0)
            started = clock.nsecsElapsed();
    });
    QObject::connect(view, &QWebEngineView::loadFinished, [&] {
        finished = clock.nsecsElapsed();
        loop.quit();
    });
    view->load(url);
    const bool ok = waitFor(loop, [&] { return finished >= 0; }) && started >= 0;
    record(g_bare, counted, ok, started, finished);
    delete view;
    QCoreApplication::processEvents();
}

void printSpread(const char *what, std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    if (v.empty()) {
        std::printf("  %-32s no run\n", what);
        return;
    }
    std::printf("  %-32s min %6.1f, median %6.1f, max %6.1f ms\n", what, v.front(), median(v), v.back());
}

// Both sides, round by round; the benchmark's own time is the article's.
void BM_ArticleAgainstBareView(benchmark::State &state)
{
    articleOnce(0, false);
    bareOnce(0, false);
    int round = 0;
    for (auto _ : state) {
        ++round;
        if (round % 2 == 0) {
            articleOnce(round, true);
            bareOnce(round, true);
        } else {
            bareOnce(round, true);
            articleOnce(round, true);
        }
        state.SetIterationTime(g_article.total.empty() ? 0 : g_article.total.back() / 1e3);
    }
}
BENCHMARK(BM_ArticleAgainstBareView)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);

} // namespace

int main(int argc, char **argv)
{
    BenchDisplay display;
    display.applyHere();
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    // The engine's sandbox does not start for root, and the bare view starts
    // the engine before the app's module could see to it.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    std::printf("on the %s\n", qPrintable(display.describe()));
    QTemporaryDir profile;
    qh::Profile::setRoot(profile.path());
    qh::WebView::setOffTheRecord(true);
    qh::dev::DevServer server;
    if (!server.listen(0)) {
        std::fprintf(stderr, "bench_article: the development server could not listen\n");
        return 1;
    }
    const QString settings = profile.filePath(QStringLiteral("devserver.ini"));
    if (!server.writeSettings(settings) || !qh::AppConfig::instance().load(settings))
        return 1;
    g_base = server.baseUrl();
    registerReadingPages();
    qh::AppWindow window;
    g_stack = new qh::NavigationStack(new qh::Page);
    window.setRootPage(g_stack);
    window.makeKeyAndVisible();
    if (!qh::WebView::engineAvailable()) {
        std::fprintf(stderr, "bench_article: the web engine module could not be loaded\n");
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("article by id, %zu loads (script object in %d):\n", g_article.total.size(), g_injected);
    printSpread("from the page to the load's end", g_article.total);
    printSpread("until the load starts", g_article.beforeLoad);
    printSpread("the engine's load", g_article.load);
    std::printf("bare web view, %zu loads:\n", g_bare.total.size());
    printSpread("from the view to the load's end", g_bare.total);
    printSpread("until the load starts", g_bare.beforeLoad);
    printSpread("the engine's load", g_bare.load);
    if (const double bare = median(g_bare.total); bare > 0) {
        const double ratio = median(g_article.total) / bare;
        std::printf("ratio article / bare web view = %.2f (medians; goal <= %.1f: %s)\n", ratio, kGoal,
                    ratio <= kGoal ? "met" : "missed");
    }
    if (const double bareLoad = median(g_bare.load); bareLoad > 0)
        std::printf("ratio of the engine's loads alone = %.2f (medians)\n", median(g_article.load) / bareLoad);
    if (g_article.failures + g_bare.failures > 0)
        std::printf("loads that did not end: article %d, bare %d\n", g_article.failures, g_bare.failures);
    return 0;
}
