#include "platform/widgets/webview.h"

#include "platform/base/logging.h"
#include "platform/base/profile.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QWebEngineCookieStore>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

namespace qh {

namespace {

const QByteArray CommandScheme = QByteArrayLiteral("action");

bool g_offTheRecord = false;
QPointer<QWebEngineProfile> g_profile;
QList<QNetworkCookie> g_cookies;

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

QUrl originFor(const QString &domain)
{
    QString host = domain.startsWith(QLatin1Char('.')) ? domain.mid(1) : domain;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    return url;
}

} // namespace

void WebView::registerSchemes()
{
    if (QWebEngineUrlScheme::schemeByName(CommandScheme).name() == CommandScheme)
        return;
    QWebEngineUrlScheme scheme(CommandScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QStringList WebView::commandSchemes()
{
    return {QString::fromLatin1(CommandScheme)};
}

void WebView::setOffTheRecord(bool offTheRecord)
{
    g_offTheRecord = offTheRecord;
}

QWebEngineProfile *WebView::sharedProfile()
{
    if (g_profile)
        return g_profile;
    QWebEngineProfile *profile;
    if (g_offTheRecord) {
        profile = new QWebEngineProfile(QCoreApplication::instance());
    } else {
        profile = new QWebEngineProfile(QStringLiteral("qinghe"), QCoreApplication::instance());
        Profile::ensureDir(Profile::dataDir() + QStringLiteral("/web"));
        profile->setPersistentStoragePath(Profile::dataDir() + QStringLiteral("/web"));
        profile->setCachePath(Profile::cachesDir() + QStringLiteral("/web"));
    }
    profile->installUrlSchemeHandler(CommandScheme, new CommandSchemeHandler(profile));
    QWebEngineCookieStore *store = profile->cookieStore();
    QObject::connect(store, &QWebEngineCookieStore::cookieAdded, profile, [](const QNetworkCookie &cookie) {
        for (qsizetype i = 0; i < g_cookies.size(); ++i) {
            if (sameCookie(g_cookies.at(i), cookie)) {
                g_cookies[i] = cookie;
                return;
            }
        }
        g_cookies.append(cookie);
    });
    QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, profile, [](const QNetworkCookie &cookie) {
        g_cookies.removeIf([&](const QNetworkCookie &c) { return sameCookie(c, cookie) && c.value() == cookie.value(); });
    });
    QObject::connect(profile, &QObject::destroyed, [] { g_cookies.clear(); });
    store->loadAllCookies();
    g_profile = profile;
    return profile;
}

WebView::WebView(QWidget *parent)
    : QWebEngineView(parent)
{
    m_page = new WebPage(sharedProfile(), this);
    setPage(m_page);
    m_page->setDecision([this](const NavigationRequest &request) { return decide(request); });

    connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        // A command URL that was refused never loads; ignore what the engine
        // says about it.
        if (commandSchemes().contains(info.url().scheme().toLower()))
            return;
        QPointer<WebView> self(this);
        auto delegate = [this]() -> WebViewDelegate * {
            return m_delegate && (!m_delegateIsObject || m_delegateObject) ? m_delegate : nullptr;
        };
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            m_loading = true;
            m_progress = 0;
            if (WebViewDelegate *d = delegate())
                d->webViewDidStartLoad(this);
            if (self)
                Q_EMIT didStartLoad();
            break;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            m_loading = false;
            if (WebViewDelegate *d = delegate())
                d->webViewDidFinishLoad(this);
            if (self)
                Q_EMIT didFinishLoad();
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus: {
            m_loading = false;
            const QString error = info.errorString().isEmpty() ? QStringLiteral("网页加载失败") : info.errorString();
            qCInfo(lcWeb) << "load failed" << info.url().toString(QUrl::RemoveQuery) << info.errorCode() << error;
            if (WebViewDelegate *d = delegate())
                d->webViewDidFailLoad(this, error);
            if (self)
                Q_EMIT didFailLoad(error);
            break;
        }
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            // Stopped by a newer navigation or by stop(): not a failure.
            m_loading = false;
            break;
        }
    });
    connect(m_page, &QWebEnginePage::loadProgress, this, [this](int percent) {
        m_progress = qBound(0, percent, 100);
        Q_EMIT progressChanged(m_progress);
    });
}

WebView::~WebView()
{
    // Deleting the page answers its pending scripts; their owners are being
    // torn down with us and must not hear them.
    m_destroying = true;
    m_page->disconnect(this);
    // The page must go before the view (and long before the profile).
    m_page->setDecision({});
    setPage(nullptr);
    delete m_page;
}

void WebView::setDelegate(WebViewDelegate *delegate)
{
    m_delegate = delegate;
    m_delegateObject = dynamic_cast<QObject *>(delegate);
    m_delegateIsObject = m_delegateObject != nullptr;
}

void WebView::setDecision(WebPage::Decision decision)
{
    m_decision = std::move(decision);
}

bool WebView::decide(const NavigationRequest &request)
{
    bool accepted = true;
    bool asked = false;
    QPointer<WebView> self(this);
    if (m_decision) {
        asked = true;
        auto decision = m_decision;
        accepted = decision(request);
    }
    if (self && m_delegate && (!m_delegateIsObject || m_delegateObject)) {
        asked = true;
        accepted = m_delegate->webViewShouldStartLoad(this, request) && accepted;
    }
    if (!asked)
        accepted = !commandSchemes().contains(request.url.scheme().toLower());
    if (self) {
        m_lastRequest = request;
        Q_EMIT requestSeen(request, accepted);
    }
    return accepted;
}

void WebView::loadUrl(const QUrl &url)
{
    load(url);
}

void WebView::loadHtml(const QString &html, const QUrl &baseUrl)
{
    setHtml(html, baseUrl);
}

bool WebView::canGoBack() const
{
    return m_page->history()->canGoBack();
}

void WebView::goBack()
{
    if (canGoBack())
        m_page->history()->back();
}

void WebView::evaluateScript(const QString &script, ScriptResult done)
{
    QPointer<WebView> self(this);
    m_page->runJavaScript(script, QWebEngineScript::MainWorld, [self, done](const QVariant &result) {
        if (self && !self->m_destroying && done)
            done(result);
    });
}

void WebView::readGlobal(const QString &path, ScriptResult done)
{
    // Only a plain property path is run, never text that could be script.
    static const QRegularExpression pathPattern(
        QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]*(\\.[A-Za-z_$][A-Za-z0-9_$]*|\\[[0-9]+\\])*$"));
    if (!pathPattern.match(path).hasMatch()) {
        qCWarning(lcWeb) << "refused to read a page global that is not a property path";
        if (done)
            done(QVariant());
        return;
    }
    evaluateScript(QStringLiteral("(function(){try{var v=%1;return v===undefined?null:v;}catch(e){return null;}})()")
                       .arg(path),
                   std::move(done));
}

void WebView::addUserScript(const QString &name, const QString &source)
{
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

void WebView::setCookie(const QString &domain, const QString &path, const QString &name, const QString &value,
                        const QDateTime &expires)
{
    if (domain.isEmpty() || name.isEmpty()) {
        qCWarning(lcWeb) << "cookie without domain or name ignored";
        return;
    }
    QNetworkCookie cookie(name.toUtf8(), value.toUtf8());
    cookie.setDomain(domain);
    cookie.setPath(path.isEmpty() ? QStringLiteral("/") : path);
    if (expires.isValid())
        cookie.setExpirationDate(expires);
    sharedProfile()->cookieStore()->setCookie(cookie, originFor(domain));
}

void WebView::deleteCookie(const QString &domain, const QString &path, const QString &name)
{
    QNetworkCookie wanted(name.toUtf8());
    wanted.setDomain(domain);
    wanted.setPath(path.isEmpty() ? QStringLiteral("/") : path);
    QWebEngineCookieStore *store = sharedProfile()->cookieStore();
    bool found = false;
    const QList<QNetworkCookie> known = g_cookies;
    for (const QNetworkCookie &c : known) {
        if (sameCookie(c, wanted)) {
            store->deleteCookie(c, originFor(domain));
            found = true;
        }
    }
    if (!found)
        store->deleteCookie(wanted, originFor(domain));
}

void WebView::deleteAllCookies()
{
    sharedProfile()->cookieStore()->deleteAllCookies();
}

QList<QNetworkCookie> WebView::cookies()
{
    (void)sharedProfile();
    return g_cookies;
}

QList<QNetworkCookie> WebView::cookiesFor(const QString &domain)
{
    const QString bare = domain.startsWith(QLatin1Char('.')) ? domain.mid(1) : domain;
    QList<QNetworkCookie> out;
    for (const QNetworkCookie &c : cookies()) {
        const QString d = c.domain().startsWith(QLatin1Char('.')) ? c.domain().mid(1) : c.domain();
        if (d == bare || bare.endsWith(QLatin1Char('.') + d))
            out << c;
    }
    return out;
}

} // namespace qh
