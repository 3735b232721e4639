#include "platform/widgets/webenginestart.h"

#include "platform/base/appmodule.h"
#include "platform/base/logging.h"
#include "platform/base/workerpools.h"
#include "platform/views/desktopkeys.h"
#include "platform/views/frameanimator.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

QT_BEGIN_NAMESPACE
// How Qt's own modules (the web engine among them) set the context every
// OpenGL context of the application shares with.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
Q_GUI_EXPORT QOpenGLContext *qt_gl_global_share_context();
QT_END_NAMESPACE

namespace qh::WebEngineStart {

namespace {

enum class Stage {
    Idle,        // nothing loaded
    Loading,     // the worker loads the libraries
    Loaded,      // the module is loaded (or known missing)
    ContextMade, // the GL context the engine reads is made
    Up,          // the engine is set up, its profile made
};

// What the worker found; written by it before it ends, read on the main
// thread once it has.
struct Found
{
    QhWebEngineEntry entry = nullptr;
    QString path;
    bool glDriver = false;
    // The GL context the engine reads, made on the worker and handed to
    // the main thread; null when it was not made there.
    QOpenGLContext *context = nullptr;
};

struct Waiting
{
    QPointer<QObject> context;
    bool hasContext = false;
    std::function<void(WebEngine *)> ready;
};

struct Start
{
    Stage stage = Stage::Idle;
    QPointer<QThread> worker;
    Found found;
    WebEngine *engine = nullptr;
    SetupSource setup;
    std::vector<Waiting> waiting;
    bool stepQueued = false;
};

Start &state()
{
    static Start start;
    return start;
}

const AppModule kEngineModule{QStringLiteral("libqh_webengine.so"), "QH_WEBENGINE_MODULE",
                              QStringLiteral(QH_WEBENGINE_MODULE_PATH), QH_WEB_ENGINE_ENTRY};

QOpenGLContext *g_engineShareContext = nullptr;

void dropEngineShareContext()
{
    if (qt_gl_global_share_context() == g_engineShareContext)
        qt_gl_set_global_share_context(nullptr);
    delete std::exchange(g_engineShareContext, nullptr);
}

// The engine reads the application's shared GL context as it starts (and
// crashes on a missing one), although its pages draw in software (see the
// module); its libraries look for it as they load. Asked for with the
// application (Qt::AA_ShareOpenGLContexts), Qt made it with the
// application, which loaded the GL driver, a hundred megabytes of
// libraries, at every start, before the first frame. Here the context is
// the application's from the engine's first need; made (create()) later,
// as a part of its own.
void setEngineShareContext()
{
    if (qt_gl_global_share_context())
        return;
    g_engineShareContext = new QOpenGLContext;
    qt_gl_set_global_share_context(g_engineShareContext);
    qAddPostRoutine(dropEngineShareContext);
}

// The context, made on the worker after the GL driver it needs, ready for
// the main thread: Qt makes GL contexts on threads of their own where the
// platform can (Qt Quick's render thread does), and on X it can.
QOpenGLContext *contextMadeHere(QThread *mainThread)
{
    auto *context = new QOpenGLContext;
    if (!context->create()) {
        delete context;
        return nullptr;
    }
    context->moveToThread(mainThread);
    return context;
}

void createEngineShareContext()
{
    Found &found = state().found;
    if (QOpenGLContext *made = std::exchange(found.context, nullptr)) {
        // The one the worker made takes the place of the one not made.
        if (qt_gl_global_share_context() == g_engineShareContext && g_engineShareContext
            && !g_engineShareContext->isValid()) {
            qt_gl_set_global_share_context(made);
            delete std::exchange(g_engineShareContext, made);
            return;
        }
        delete made;
    }
    setEngineShareContext();
    // Where no context can be made (no GL driver), one that was never made
    // still lets the engine start: pages do not need it.
    if (g_engineShareContext && !g_engineShareContext->isValid() && !g_engineShareContext->create())
        qCInfo(lcWeb) << "no OpenGL context for the web engine to share; its pages draw in software anyway";
}

Found loadModule(bool glDriver, QThread *mainThread = nullptr)
{
    Found found;
    AppModule module = kEngineModule;
    // On the worker every symbol is bound as the libraries load; bound
    // call by call instead, the main thread paid for it as the engine ran.
    if (mainThread)
        module.hints = QLibrary::ResolveAllSymbolsHint;
    found.entry = reinterpret_cast<QhWebEngineEntry>(module.resolve(&found.path));
    if (found.entry && glDriver) {
        AppModule preloadGl = kEngineModule;
        preloadGl.entry = QH_WEB_ENGINE_PRELOAD_GL;
        if (const auto load = reinterpret_cast<QhWebEnginePreloadGl>(preloadGl.resolve()))
            found.glDriver = load();
        if (found.glDriver && mainThread)
            found.context = contextMadeHere(mainThread);
    }
    return found;
}

void scheduleStep(int delayMs = 0);

void workerEnded()
{
    Start &s = state();
    if (s.stage != Stage::Loading)
        return; // taken already by a caller that could not wait
    s.stage = Stage::Loaded;
    qCInfo(lcWeb).nospace() << "web engine module loaded on a worker"
                            << (s.found.context ? ", with the GL driver and context"
                                : s.found.glDriver ? ", with the GL driver" : "");
    if (!s.waiting.empty())
        scheduleStep();
}

void startWorker()
{
    Start &s = state();
    if (s.stage != Stage::Idle)
        return;
    s.stage = Stage::Loading;
    setEngineShareContext();
    // Only X is asked for a GL driver; elsewhere (offscreen, Wayland) the
    // context finds its own, if any.
    const bool glDriver = QGuiApplication::platformName() == QLatin1String("xcb");
    // Read (and kept by Qt) here, so that the worker reads it, never makes it.
    (void)QCoreApplication::applicationDirPath();
    QThread *mainThread = QThread::currentThread();
    QThread *worker = QThread::create([glDriver, mainThread] { state().found = loadModule(glDriver, mainThread); });
    worker->setObjectName(QStringLiteral("WebEngineLoad"));
    worker->setParent(QCoreApplication::instance());
    QObject::connect(worker, &QThread::finished, QCoreApplication::instance(), &workerEnded, Qt::QueuedConnection);
    // A quit while it loads waits for it: the libraries it maps must not
    // be half set up while exit() takes the rest down.
    const QPointer<QThread> guard(worker);
    WorkerPools::adoptWorker(worker, [guard] {
        if (guard)
            guard->wait();
    });
    QObject::connect(worker, &QObject::destroyed, [worker] { WorkerPools::releaseWorker(worker); });
    s.worker = worker;
    worker->start();
}

// The worker's load, taken on the main thread (waited for when it runs).
void takeLoad()
{
    Start &s = state();
    if (s.stage == Stage::Idle) {
        createEngineShareContext();
        s.found = loadModule(false);
        s.stage = Stage::ContextMade;
        return;
    }
    if (s.stage == Stage::Loading) {
        if (s.worker)
            s.worker->wait();
        s.stage = Stage::Loaded;
    }
}

void setUpEngine()
{
    Start &s = state();
    s.stage = Stage::Up;
    s.engine = s.found.entry ? s.found.entry() : nullptr;
    if (!s.engine) {
        qCWarning(lcWeb) << "no web engine module found; web pages cannot be shown";
        return;
    }
    s.engine->setUp(s.setup ? s.setup() : WebEngine::Setup{});
    s.engine->prepare();
    qCInfo(lcWeb) << "web engine loaded from" << s.found.path;
}

// What the waiting views show meanwhile is on screen before a part runs.
void showWaiting()
{
    for (const Waiting &w : state().waiting) {
        auto *widget = qobject_cast<QWidget *>(w.context.data());
        if (widget && widget->isVisible())
            widget->repaint();
    }
}

void step()
{
    Start &s = state();
    s.waiting.erase(std::remove_if(s.waiting.begin(), s.waiting.end(),
                                   [](const Waiting &w) { return w.hasContext && !w.context; }),
                    s.waiting.end());
    // Nobody waits (the page went): the rest waits for the next need.
    if (s.waiting.empty() || s.stage == Stage::Loading)
        return;
    // A part runs for a tenth of a second and more, seconds on a loaded
    // machine: never in the middle of a slide, which would stand still
    // half done for as long, and after the keys held for its end.
    if (DesktopKeys::holdsKeys()) {
        scheduleStep(FrameAnimator::kFrameMs);
        return;
    }
    showWaiting();
    switch (s.stage) {
    case Stage::Idle:
        startWorker();
        return;
    case Stage::Loading:
        return;
    case Stage::Loaded:
        createEngineShareContext();
        s.stage = Stage::ContextMade;
        break;
    case Stage::ContextMade:
        setUpEngine();
        break;
    case Stage::Up: {
        Waiting first = std::move(s.waiting.front());
        s.waiting.erase(s.waiting.begin());
        if (!first.hasContext || first.context)
            first.ready(s.engine);
        break;
    }
    }
    if (!s.waiting.empty())
        scheduleStep();
}

void scheduleStep(int delayMs)
{
    Start &s = state();
    if (s.stepQueued)
        return;
    s.stepQueued = true;
    QTimer::singleShot(delayMs, QCoreApplication::instance(), [] {
        state().stepQueued = false;
        step();
    });
}

} // namespace

void preload()
{
    if (state().stage != Stage::Idle || !QCoreApplication::instance())
        return;
    qCInfo(lcWeb) << "loading the web engine's libraries on a worker";
    startWorker();
}

WebEngine *now(const SetupSource &setup)
{
    Start &s = state();
    if (s.stage == Stage::Up)
        return s.engine;
    if (setup)
        s.setup = setup;
    takeLoad();
    if (s.stage == Stage::Loaded) {
        createEngineShareContext();
        s.stage = Stage::ContextMade;
    }
    if (s.stage == Stage::ContextMade)
        setUpEngine();
    if (!s.waiting.empty())
        scheduleStep();
    return s.engine;
}

void whenReady(QObject *context, SetupSource setup, std::function<void(WebEngine *)> ready)
{
    Start &s = state();
    if (setup)
        s.setup = std::move(setup);
    s.waiting.push_back({context, context != nullptr, std::move(ready)});
    if (s.stage == Stage::Idle)
        startWorker();
    else if (s.stage != Stage::Loading)
        scheduleStep();
}

bool isUp()
{
    return state().stage == Stage::Up;
}

bool isLoading()
{
    return state().stage == Stage::Loading;
}

} // namespace qh::WebEngineStart
