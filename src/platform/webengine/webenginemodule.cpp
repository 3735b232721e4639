// The web engine module: the only code that touches Qt WebEngine. The app
// loads it with its first web view (see platform/widgets/webview.cpp) and
// talks to it through the abstract classes of platform/widgets/webengine.h.
#include "platform/widgets/webengine.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QPointer>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QWebEngineCookieStore>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <cstdio>
#include <optional>

#include <csignal>

#include <unistd.h>

namespace qh {
namespace {

Q_LOGGING_CATEGORY(lcEngine, "qinghe.web")

// Command URLs are answered by their owners, never loaded; one that got
// through the decision still goes nowhere.
class CommandSchemeHandler : public QWebEngineUrlSchemeHandler
{
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob *job) override { job->fail(QWebEngineUrlRequestJob::RequestDenied); }
};

bool sameCookie(const QNetworkCookie &a, const QNetworkCookie &b)
{
    auto bare = [](QString d) { return d.startsWith(QLatin1Char('.')) ? d.mid(1) : d; };
    return a.name() == b.name() && bare(a.domain()) == bare(b.domain())
        && (a.path().isEmpty() ? QStringLiteral("/") : a.path()) == (b.path().isEmpty() ? QStringLiteral("/") : b.path());
}

NavigationRequest::Type typeOf(QWebEnginePage::NavigationType type)
{
    switch (type) {
    case QWebEnginePage::NavigationTypeLinkClicked:
        return NavigationRequest::Type::LinkClicked;
    case QWebEnginePage::NavigationTypeTyped:
        return NavigationRequest::Type::Typed;
    case QWebEnginePage::NavigationTypeFormSubmitted:
        return NavigationRequest::Type::FormSubmitted;
    case QWebEnginePage::NavigationTypeBackForward:
        return NavigationRequest::Type::BackForward;
    case QWebEnginePage::NavigationTypeReload:
        return NavigationRequest::Type::Reload;
    case QWebEnginePage::NavigationTypeRedirect:
        return NavigationRequest::Type::Redirect;
    case QWebEnginePage::NavigationTypeOther:
        break;
    }
    return NavigationRequest::Type::Other;
}

// Main-frame navigations held until the engine names the document that
// asked for them (see NavigationRequest). The engine asks the page about a
// navigation before its request starts, and says who asked only to the
// request interceptor. So a held navigation is let go on, and when its
// request comes here it is turned into a redirect to a marked address of
// its own; the page refuses that redirect (a refused navigation leaves the
// shown page as it was, where a blocked request would commit an error page
// in its place) and asks its owner again, with the initiator. Nothing of a
// held navigation reaches the network.
class HeldNavigations : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void hold(const NavigationRequest &request)
    {
        QMutexLocker lock(&m_mutex);
        // A held navigation that another one replaced never comes here.
        if (m_waiting.size() >= kMaxKept)
            m_waiting.removeFirst();
        m_waiting.append(request);
    }

    // The held request a marked address stands for, with its initiator.
    [[nodiscard]] std::optional<NavigationRequest> takeMarked(const QUrl &url)
    {
        const QString fragment = url.fragment(QUrl::FullyEncoded);
        if (!fragment.startsWith(QLatin1String(kMarker)))
            return std::nullopt;
        QMutexLocker lock(&m_mutex);
        for (qsizetype i = 0; i < m_marked.size(); ++i) {
            if (m_marked.at(i).first == fragment)
                return m_marked.takeAt(i).second;
        }
        return std::nullopt;
    }

    // What the engine reports about a navigation it ended on a marked
    // address: the address that was asked for.
    [[nodiscard]] static QUrl unmarked(const QUrl &url)
    {
        if (!url.fragment(QUrl::FullyEncoded).startsWith(QLatin1String(kMarker)))
            return url;
        return url.adjusted(QUrl::RemoveFragment);
    }

    // Runs on the UI thread in this engine; the lock keeps it sound on the
    // engine's own threads too.
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
            return;
        const QUrl asked = info.requestUrl().adjusted(QUrl::RemoveFragment);
        QMutexLocker lock(&m_mutex);
        for (qsizetype i = 0; i < m_waiting.size(); ++i) {
            if (m_waiting.at(i).url.adjusted(QUrl::RemoveFragment) != asked)
                continue;
            NavigationRequest request = m_waiting.takeAt(i);
            request.held = false;
            request.initiator = info.initiator();
            request.initiatorKnown = true;
            // Unguessable, so that no page can send an address of its own
            // for one that stands for a held navigation.
            const QString marker = QLatin1String(kMarker)
                                   + QString::number(QRandomGenerator::system()->generate64(), 16);
            if (m_marked.size() >= kMaxKept)
                m_marked.removeFirst();
            m_marked.append({marker, request});
            QUrl marked = info.requestUrl();
            marked.setFragment(marker, QUrl::TolerantMode);
            info.redirect(marked);
            return;
        }
    }

private:
    static constexpr const char *kMarker = "qh-held-";
    static constexpr qsizetype kMaxKept = 16;

    QMutex m_mutex;
    QList<NavigationRequest> m_waiting;
    QList<QPair<QString, NavigationRequest>> m_marked;
};

class EnginePage : public QWebEnginePage
{
public:
    EnginePage(QWebEngineProfile *profile, WebEngineViewHost *host, QObject *parent)
        : QWebEnginePage(profile, parent)
        , m_host(host)
        , m_held(new HeldNavigations(this)) // a child: it outlives the page's own teardown
    {
        setUrlRequestInterceptor(m_held);
    }
    void detach() { m_host = nullptr; }
    [[nodiscard]] WebEngineViewHost *host() const { return m_host; }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (std::optional<NavigationRequest> held = m_held->takeMarked(url)) {
            // The second asking only decides whether to act.
            if (m_host)
                (void)m_host->engineAcceptNavigation(*held);
            return false;
        }
        NavigationRequest request;
        request.url = url;
        request.type = typeOf(type);
        request.isMainFrame = isMainFrame;
        const bool accepted = m_host && m_host->engineAcceptNavigation(request);
        if (!accepted && request.isHeld() && isMainFrame) {
            m_held->hold(request);
            return true;
        }
        return accepted;
    }
    void javaScriptAlert(const QUrl &origin, const QString &msg) override
    {
        if (m_host)
            m_host->engineAlert(origin, msg);
    }
    bool javaScriptConfirm(const QUrl &origin, const QString &msg) override
    {
        return m_host && m_host->engineConfirm(origin, msg);
    }
    // The app shows a page's alert and confirm as its own alerts and no
    // other panel: a prompt, from the page or from any frame inside it (an
    // advert asking for a password), is answered as cancelled, never with
    // the engine's own modal dialog over the app.
    bool javaScriptPrompt(const QUrl &origin, const QString &, const QString &, QString *) override
    {
        qCInfo(lcEngine) << "page prompt from" << origin.toString() << "not shown";
        return false;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                  const QString &sourceID) override
    {
        qCDebug(lcEngine) << "page console" << int(level) << QUrl(sourceID).toString(QUrl::RemoveQuery)
                          << lineNumber << message.left(300);
    }

private:
    WebEngineViewHost *m_host;
    HeldNavigations *m_held;
};

class Engine;
class EngineView;

// Every engine view made and not yet released: when the application quits
// their pages go, before the profile that the application object takes
// down with it (a page left over outlives its profile).
QList<EngineView *> &liveViews()
{
    static QList<EngineView *> views;
    return views;
}

class EngineView : public WebEngineView
{
public:
    EngineView(QWebEngineProfile *profile, QWidget *parent, WebEngineViewHost *host)
        : m_view(new QWebEngineView(parent))
        , m_page(new EnginePage(profile, host, m_view))
    {
        m_view->setPage(m_page);
        // A phone's web view has no menu on a long press; the engine's own
        // (English, with Back, Reload, Save page and View source, none of
        // which the app offers) would be a second browser inside the page.
        m_view->setContextMenuPolicy(Qt::NoContextMenu);
        recordAskedAddresses();
        EnginePage *page = m_page;
        QObject::connect(m_page, &QWebEnginePage::loadingChanged, m_page, [page](const QWebEngineLoadingInfo &info) {
            WebEngineViewHost *h = page->host();
            if (!h)
                return;
            const QUrl url = HeldNavigations::unmarked(info.url());
            switch (info.status()) {
            case QWebEngineLoadingInfo::LoadStartedStatus:
                h->engineLoadStarted(url);
                break;
            case QWebEngineLoadingInfo::LoadSucceededStatus:
                h->engineLoadEnded(url, WebEngineViewHost::LoadEnd::Succeeded, {}, 0);
                break;
            case QWebEngineLoadingInfo::LoadFailedStatus:
                h->engineLoadEnded(url, WebEngineViewHost::LoadEnd::Failed, info.errorString(), info.errorCode());
                break;
            case QWebEngineLoadingInfo::LoadStoppedStatus:
                h->engineLoadEnded(url, WebEngineViewHost::LoadEnd::Stopped, {}, 0);
                break;
            }
        });
        QObject::connect(m_page, &QWebEnginePage::loadProgress, m_page, [page](int percent) {
            if (WebEngineViewHost *h = page->host())
                h->engineProgress(percent);
        });
        QObject::connect(m_page, &QWebEnginePage::renderProcessTerminated, m_page,
                         [page](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                             qCInfo(lcEngine) << "page renderer ended" << int(status) << exitCode;
                             if (WebEngineViewHost *h = page->host())
                                 h->engineRendererGone();
                         });
    }

    ~EngineView() override { release(); }

    // The page and its view go now; the view shows nothing from here on.
    void release()
    {
        liveViews().removeOne(this);
        if (!m_page)
            return;
        detach();
        // The page must go before the view (and long before the profile).
        m_view->setPage(nullptr);
        delete m_page;
        delete m_view;
        m_page = nullptr;
        m_view = nullptr;
    }

    QWidget *widget() override { return m_view; }
    void load(const QUrl &url) override
    {
        if (m_view)
            m_view->load(url);
    }
    void setHtml(const QString &html, const QUrl &baseUrl) override
    {
        if (m_view)
            m_view->setHtml(html, baseUrl);
    }
    void reload() override
    {
        if (m_view)
            m_view->reload();
    }
    void stop() override
    {
        if (m_view)
            m_view->stop();
    }
    bool canGoBack() const override { return m_page && m_page->history()->canGoBack(); }
    void goBack() override
    {
        if (m_page)
            m_page->history()->back();
    }
    QUrl url() const override { return m_view ? m_view->url() : QUrl(); }
    qint64 rendererId() const override { return m_page ? m_page->renderProcessPid() : 0; }
    bool endRenderer() override
    {
        // The engine cannot end a renderer that has stopped answering (a
        // reload waits on it for ever); the process is ours to end.
        const qint64 pid = rendererId();
        if (pid <= 0 || pid == ::getpid())
            return false;
        qCWarning(lcEngine) << "ending the page renderer" << pid << "that stopped answering";
        return ::kill(pid_t(pid), SIGKILL) == 0;
    }
    QString title() const override { return m_view ? m_view->title() : QString(); }
    void runScript(const QString &script, ScriptResult done) override
    {
        if (!m_page)
            return;
        m_page->runJavaScript(script, QWebEngineScript::MainWorld, [done](const QVariant &result) {
            if (done)
                done(result);
        });
    }
    void addUserScript(const QString &name, const QString &source) override
    {
        if (!m_page)
            return;
        QWebEngineScriptCollection &scripts = m_page->scripts();
        for (const QWebEngineScript &old : scripts.find(name))
            scripts.remove(old);
        QWebEngineScript script;
        script.setName(name);
        script.setSourceCode(source);
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::MainWorld);
        script.setRunsOnSubFrames(false);
        scripts.insert(script);
    }
    void askedAddresses(ScriptResult done) override
    {
        if (!m_page)
            return;
        m_page->runJavaScript(QStringLiteral("window.__qhAsked ? window.__qhAsked.slice() : []"),
                              QWebEngineScript::ApplicationWorld, [done](const QVariant &result) {
                                  if (done)
                                      done(result);
                              });
    }
    void setBackgroundColor(const QColor &color) override
    {
        if (m_page)
            m_page->setBackgroundColor(color);
    }
    void detach() override
    {
        if (!m_page)
            return;
        m_page->detach();
        m_page->disconnect(m_page);
    }

private:
    // The engine hands every address over as a QUrl, which reads some texts
    // its own way (a number where a host stands as an IPv4 address, every
    // "%" of a query escaped once more where one starts no escape). What
    // the page's document asked for is noted in a world of the app's own,
    // which the page's scripts cannot reach, as the page wrote it; the
    // last few are kept.
    void recordAskedAddresses()
    {
        QWebEngineScript script;
        script.setName(QStringLiteral("qh-asked-addresses"));
        script.setSourceCode(QStringLiteral(R"JS((function () {
    if (!window.navigation || window.__qhAsked)
        return;
    var asked = [];
    Object.defineProperty(window, '__qhAsked', {value: asked});
    navigation.addEventListener('navigate', function (event) {
        asked.push(String(event.destination.url));
        if (asked.length > 8)
            asked.shift();
    });
})();)JS"));
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::ApplicationWorld);
        script.setRunsOnSubFrames(false);
        m_page->scripts().insert(script);
    }

    QWebEngineView *m_view;
    EnginePage *m_page;
};

class Engine : public WebEngine
{
public:
    void setUp(const Setup &setup) override
    {
        m_setup = setup;
        // Pages are drawn by Qt Quick's software renderer into the window's
        // own painting, as they are where there is no GL (offscreen). Drawn
        // through OpenGL, a page makes Qt destroy and remake the app's
        // window to compose it (black for seconds, a tap reaching a window
        // that is gone), unless the window composed everything through
        // OpenGL from its first frame, which loaded the GL driver and
        // compiled its shaders at every start, on the main thread. Before
        // the first view: Qt Quick takes the renderer with its first window.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        allowRunningAsRoot();
        for (const QByteArray &name : setup.commandSchemes) {
            if (QWebEngineUrlScheme::schemeByName(name).name() == name)
                continue;
            QWebEngineUrlScheme scheme(name);
            scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
            QWebEngineUrlScheme::registerScheme(scheme);
        }
    }

    void prepare() override { (void)profile(); }

    WebEngineView *createView(QWidget *parent, WebEngineViewHost *host) override
    {
        auto *view = new EngineView(profile(), parent, host);
        liveViews().append(view);
        return view;
    }

    void setCookie(const QNetworkCookie &cookie, const QUrl &origin) override
    {
        profile()->cookieStore()->setCookie(cookie, origin);
    }

    void deleteCookie(const QString &domain, const QString &path, const QString &name, const QUrl &origin) override
    {
        QNetworkCookie wanted(name.toUtf8());
        wanted.setDomain(domain);
        wanted.setPath(path);
        QWebEngineCookieStore *store = profile()->cookieStore();
        bool found = false;
        const QList<QNetworkCookie> known = m_cookies;
        for (const QNetworkCookie &c : known) {
            if (sameCookie(c, wanted)) {
                store->deleteCookie(c, origin);
                found = true;
            }
        }
        if (!found)
            store->deleteCookie(wanted, origin);
    }

    void deleteAllCookies() override { profile()->cookieStore()->deleteAllCookies(); }

    QList<QNetworkCookie> cookies() override
    {
        (void)profile();
        return m_cookies;
    }

private:
    // The engine's sandbox refuses to start for root and takes the whole
    // app down with it at the first web page. Started as root, web pages
    // run without that sandbox; read before the engine starts (its first
    // profile), and said once.
    static void allowRunningAsRoot()
    {
        if (::geteuid() != 0 || qEnvironmentVariableIntValue("QTWEBENGINE_DISABLE_SANDBOX") != 0
            || qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("--no-sandbox")))
            return;
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        std::fprintf(stderr, "qinghe: running as root: web pages are shown without the web engine's sandbox, "
                             "which does not run for root.\n");
        std::fflush(stderr);
    }

    // A named profile makes its storage and cache folders under the user's
    // standard folders as it is made, before it can be told where they go:
    // it is made while those point into the app's own storage, so nothing
    // is written under HOME.
    QWebEngineProfile *namedProfile()
    {
        const QString defaults = m_setup.storagePath + QStringLiteral("/engine-defaults");
        QList<std::pair<const char *, std::optional<QByteArray>>> saved;
        for (const char *name : {"XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            saved.append({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
            qputenv(name, QFile::encodeName(defaults));
        }
        auto *profile = new QWebEngineProfile(QStringLiteral("qinghe"), QCoreApplication::instance());
        for (const auto &[name, value] : saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
        return profile;
    }

    // The app's one web profile, made on first need.
    QWebEngineProfile *profile()
    {
        if (m_profile)
            return m_profile;
        QWebEngineProfile *profile;
        if (m_setup.offTheRecord) {
            profile = new QWebEngineProfile(QCoreApplication::instance());
        } else {
            profile = namedProfile();
            profile->setPersistentStoragePath(m_setup.storagePath);
            profile->setCachePath(m_setup.cachePath);
        }
        for (const QByteArray &name : m_setup.commandSchemes)
            profile->installUrlSchemeHandler(name, new CommandSchemeHandler(profile));
        // A link of a scheme that no web page shows (mailto:, tel:, another
        // app's) would be handed to the desktop's opener, with the page's
        // words and no question: the engine refuses every one itself. The
        // app's own schemes, registered above, still reach its decision.
        profile->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
        // A load that fails shows no page of the engine's own (English, with
        // the address and the network's error code): the view says it in
        // the app's words.
        profile->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        QWebEngineCookieStore *store = profile->cookieStore();
        QObject::connect(store, &QWebEngineCookieStore::cookieAdded, profile, [this](const QNetworkCookie &cookie) {
            for (qsizetype i = 0; i < m_cookies.size(); ++i) {
                if (sameCookie(m_cookies.at(i), cookie)) {
                    m_cookies[i] = cookie;
                    return;
                }
            }
            m_cookies.append(cookie);
        });
        QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, profile, [this](const QNetworkCookie &cookie) {
            m_cookies.removeIf(
                [&](const QNetworkCookie &c) { return sameCookie(c, cookie) && c.value() == cookie.value(); });
        });
        QObject::connect(profile, &QObject::destroyed, [this] { m_cookies.clear(); });
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, profile, [] {
            const QList<EngineView *> views = liveViews();
            for (EngineView *view : views)
                view->release();
        });
        store->loadAllCookies();
        m_profile = profile;
        return profile;
    }

    Setup m_setup;
    QPointer<QWebEngineProfile> m_profile;
    QList<QNetworkCookie> m_cookies;
};

} // namespace
} // namespace qh

extern "C" Q_DECL_EXPORT qh::WebEngine *qh_web_engine()
{
    static qh::Engine engine;
    return &engine;
}
