#pragma once

#include "platform/widgets/webpage.h"

#include <QByteArrayList>
#include <QColor>
#include <QList>
#include <QNetworkCookie>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

class QWidget;

// The web engine lives in a module of its own (qh_webengine), loaded when
// the first web view is made: the engine's libraries are most of what the
// dynamic loader would otherwise map before the first screen. Everything
// that crosses between the app and the module goes through these abstract
// classes (virtual calls need no symbols of the other side).
namespace qh {

// What an engine view tells the web view hosting it.
class WebEngineViewHost
{
public:
    enum class LoadEnd { Succeeded, Failed, Stopped };

    virtual bool engineAcceptNavigation(const NavigationRequest &request) = 0;
    // `origin` is that of the document that asks ("http://host:port").
    virtual void engineAlert(const QUrl &origin, const QString &message) = 0;
    virtual bool engineConfirm(const QUrl &origin, const QString &message) = 0;
    // The page's renderer ended (it crashed or was killed): nothing of the
    // page shows or answers any more until it is loaded again.
    virtual void engineRendererGone() = 0;
    virtual void engineLoadStarted(const QUrl &url) = 0;
    virtual void engineLoadEnded(const QUrl &url, LoadEnd end, const QString &error, int code) = 0;
    virtual void engineProgress(int percent) = 0;

protected:
    ~WebEngineViewHost() = default;
};

// One page shown in one engine widget.
class WebEngineView
{
public:
    using ScriptResult = std::function<void(const QVariant &result)>;

    virtual ~WebEngineView() = default;
    [[nodiscard]] virtual QWidget *widget() = 0;
    virtual void load(const QUrl &url) = 0;
    virtual void setHtml(const QString &html, const QUrl &baseUrl) = 0;
    virtual void reload() = 0;
    virtual void stop() = 0;
    [[nodiscard]] virtual bool canGoBack() const = 0;
    virtual void goBack() = 0;
    [[nodiscard]] virtual QUrl url() const = 0;
    [[nodiscard]] virtual QString title() const = 0;
    // `done` runs with the result unless the view is gone by then.
    virtual void runScript(const QString &script, ScriptResult done) = 0;
    virtual void addUserScript(const QString &name, const QString &source) = 0;
    virtual void setBackgroundColor(const QColor &color) = 0;
    // Stops telling the host anything; the host is being destroyed.
    virtual void detach() = 0;
    // The addresses the page's own document has asked to go to (a link
    // tapped, a script setting its location, a form sent), newest last, as
    // texts: what the page wrote, before QUrl read it. A list of texts,
    // empty when the page told none.
    virtual void askedAddresses(ScriptResult done) = 0;
    // The process id of the page's renderer (0 when none runs).
    [[nodiscard]] virtual qint64 rendererId() const = 0;
    // Ends the page's renderer (one that no longer answers); its end is
    // told to the host as any other. False when none runs.
    virtual bool endRenderer() = 0;
};

// The module's one engine: schemes, the shared profile and its cookies.
class WebEngine
{
public:
    struct Setup
    {
        // Schemes the app answers itself and never loads (its command
        // schemes and its own links); any other scheme that no web page
        // shows is refused by the engine itself, never handed to another
        // program.
        QByteArrayList commandSchemes;
        bool offTheRecord = false;
        QString storagePath; // persistent storage, when not off the record
        QString cachePath;
    };

    virtual ~WebEngine() = default;
    // Once, before anything else: registers the schemes and keeps where the
    // profile goes (made on first need).
    virtual void setUp(const Setup &setup) = 0;
    // Makes the profile now, which starts the engine itself (the rest of a
    // first page's cost is its view).
    virtual void prepare() = 0;
    [[nodiscard]] virtual WebEngineView *createView(QWidget *parent, WebEngineViewHost *host) = 0;
    virtual void setCookie(const QNetworkCookie &cookie, const QUrl &origin) = 0;
    virtual void deleteCookie(const QString &domain, const QString &path, const QString &name,
                              const QUrl &origin) = 0;
    virtual void deleteAllCookies() = 0;
    [[nodiscard]] virtual QList<QNetworkCookie> cookies() = 0;
};

} // namespace qh

// The module's entry point, found by name after loading it.
extern "C" {
using QhWebEngineEntry = qh::WebEngine *(*)();
// Loads the X display's GL driver on the calling thread and keeps it
// loaded; true when it is.
using QhWebEnginePreloadGl = bool (*)();
}
#define QH_WEB_ENGINE_ENTRY "qh_web_engine"
#define QH_WEB_ENGINE_PRELOAD_GL "qh_web_engine_preload_gl"
