// From an article id to its page loaded with the page script object in it,
// on the development server, against a bare QWebEngineView loading the same
// page in the same run.
#include "reading/article/qsntextcontentsviewcontroller.h"
#include "reading/readingpages.h"

#include "core/qsndefaultresult.h"
#include "devserver.h"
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
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdio>

namespace {

QString g_base;
double g_articleNs = 0;
double g_bareNs = 0;
int g_injected = 0;
int g_runs = 0;

bool waitFor(const std::function<bool()> &done, int timeoutMs = 15000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

const char *kDocs[] = {"1001", "1002", "1003", "1004", "1006"};

void BM_ArticleById(benchmark::State &state)
{
    qh::AppWindow window;
    auto *stack = new qh::NavigationStack(new qh::Page);
    window.setRootPage(stack);
    window.makeKeyAndVisible();
    QElapsedTimer clock;
    qint64 totalNs = 0;
    int i = 0;
    for (auto _ : state) {
        const QString docid = QString::fromLatin1(kDocs[i++ % 5]);
        clock.start();
        qh::Page *page = qh::PageRegistry::instance().create(QStringLiteral("QSNTextContentsViewController"));
        page->setProperty("docid", docid);
        stack->pushPage(page, false);
        auto *article = static_cast<QSNTextContentsViewController *>(page);
        bool finished = false;
        QObject::connect(article->webView(), &qh::WebView::didFinishLoad, [&finished] { finished = true; });
        if (!waitFor([&] { return finished; })) {
            state.SkipWithError("the article did not load");
            break;
        }
        totalNs += clock.nsecsElapsed();
        // Outside the timing: the script object is there.
        state.PauseTiming();
        bool answered = false;
        article->webView()->evaluateScript(QStringLiteral("typeof qsapp"), [&](const QVariant &v) {
            answered = true;
            g_injected += v.toString() == QLatin1String("object");
        });
        waitFor([&] { return answered; });
        ++g_runs;
        stack->popPage(false);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    g_articleNs = double(totalNs) / qMax<qint64>(1, state.iterations());
}
BENCHMARK(BM_ArticleById)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_BareWebView(benchmark::State &state)
{
    QElapsedTimer clock;
    qint64 totalNs = 0;
    int i = 0;
    for (auto _ : state) {
        const QString url = g_base + QStringLiteral("static/article.html?id=") + QString::fromLatin1(kDocs[i++ % 5]);
        clock.start();
        auto *view = new QWebEngineView;
        view->resize(375, 559);
        view->show();
        bool finished = false;
        QObject::connect(view, &QWebEngineView::loadFinished, [&finished] { finished = true; });
        view->load(QUrl(url));
        if (!waitFor([&] { return finished; })) {
            state.SkipWithError("the page did not load");
            delete view;
            break;
        }
        totalNs += clock.nsecsElapsed();
        state.PauseTiming();
        delete view;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    g_bareNs = double(totalNs) / qMax<qint64>(1, state.iterations());
}
BENCHMARK(BM_BareWebView)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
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
    // Both sides start with a warm engine and a warm server.
    {
        QWebEngineView warm;
        bool done = false;
        QObject::connect(&warm, &QWebEngineView::loadFinished, [&done] { done = true; });
        warm.load(QUrl(g_base + QStringLiteral("static/article.html?id=1001")));
        waitFor([&] { return done; });
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_articleNs > 0 && g_bareNs > 0) {
        std::printf("article by id (script object in %d of %d) / bare web view: %.2f (article %.1f ms, bare %.1f ms)\n",
                    g_injected, g_runs, g_articleNs / g_bareNs, g_articleNs / 1e6, g_bareNs / 1e6);
    }
    return 0;
}
