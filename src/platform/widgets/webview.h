#pragma once

#include "platform/widgets/webengine.h"
#include "platform/widgets/webpage.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QNetworkCookie>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qh {

class Timer;
class WebView;

// Delegate-style receiver of a web view's load events; every method has a
// default, so owners implement what they use. A delegate that is also a
// QObject is held weakly.
class WebViewDelegate
{
public:
    virtual ~WebViewDelegate() = default;
    virtual bool webViewShouldStartLoad(WebView *, const NavigationRequest &) { return true; }
    virtual void webViewDidStartLoad(WebView *) {}
    virtual void webViewDidFinishLoad(WebView *) {}
    virtual void webViewDidFailLoad(WebView *, const QString &error) { Q_UNUSED(error) }
};

// The web view host: loads pages, tells its owner about load start, finish,
// failure and progress and about each request (which it may refuse), runs
// script with a result callback, reads page globals and keeps cookies in
// the app's one web profile.
//
// Every navigation of every web view is decided here, by its scheme, before
// any owner is asked: web addresses (http, https) and what the engine shows
// of its own (about:, data:, blob:) go to the owner's decision; command URLs
// of the app's "action:" scheme ("action:login", "action:back", ...) too,
// and never load; the app's own links ("com.mirelo.qhz://ID") go to the one
// handler set for them (setAppLinks) and never load; every other address
// (mailto:, tel:, a file, another program's scheme) is refused and logged.
// Nothing leaves the app through a page: the engine itself refuses schemes
// it does not know instead of handing them to the desktop's opener.
//
// The engine itself is loaded with the first web view (or the first cookie
// call), its libraries perhaps ahead of it (preloadEngine); until then the
// app has not paid for it.
class WebView : public QWidget, private WebEngineViewHost
{
    Q_OBJECT
public:
    using ScriptResult = std::function<void(const QVariant &result)>;

    explicit WebView(QWidget *parent = nullptr);
    ~WebView() override;

    // The app's command schemes, registered with the engine as it loads
    // (before its first page).
    [[nodiscard]] static QStringList commandSchemes(); // {"action"}

    // The app's own links: `scheme` ("com.mirelo.qhz") is never loaded;
    // `open` is asked about each navigation to it, from any web view, and
    // acts on it or not (it may hold the request as a command's decider
    // does). Set before the first web view: the engine learns the scheme
    // as it loads. Without it the app's links are refused as any other.
    using AppLinkHandler = std::function<void(WebView *view, const NavigationRequest &request)>;
    static void setAppLinks(const QString &scheme, AppLinkHandler open);
    // What a navigation to `url` is to every web view.
    enum class Destination {
        Web,     // http and https
        Engine,  // about:, data:, blob: (shown by the engine itself)
        Command, // the app's command schemes
        AppLink, // the app's own links
        Refused, // everything else
    };
    [[nodiscard]] static Destination destinationOf(const QUrl &url);

    // The app's one web profile is kept under the profile folder, or in
    // memory only after setOffTheRecord(true) (tests); before first use.
    static void setOffTheRecord(bool offTheRecord);
    // Whether the engine module could be loaded (loads it when not yet).
    [[nodiscard]] static bool engineAvailable();
    // Loads the engine's libraries (and the X display's GL driver) on a
    // worker, so that the first web page pays only what must run on the
    // main thread. Once the app's first screen is painted; does nothing
    // after the first call or once the engine is loaded.
    static void preloadEngine();

    [[nodiscard]] WebPage *webPage() const { return m_page; }
    // The first web view made while a window shows waits for the engine,
    // which comes up without holding the window, showing that it loads;
    // true until then.
    [[nodiscard]] bool isEngineStarting() const;

    void setDelegate(WebViewDelegate *delegate);
    // Decision on each request; a delegate's answer is asked too and both
    // must accept. Without either, web addresses load. Command URLs are
    // never loaded, whatever the answers: their owners act on them.
    void setDecision(WebPage::Decision decision);

    // Loads web addresses (http and https) and "about:blank" only; any other
    // (a local file, a script, another scheme) is refused: the page says so
    // and the load is reported failed.
    void loadUrl(const QUrl &url);
    [[nodiscard]] static bool isLoadableAddress(const QUrl &url);
    void loadHtml(const QString &html, const QUrl &baseUrl = {});
    void reloadPage();
    void stopLoading();
    // The address and title of the page shown now.
    [[nodiscard]] QUrl url() const;
    [[nodiscard]] QString title() const;
    // True too while the engine starts with a page asked for.
    [[nodiscard]] bool isLoading() const;
    [[nodiscard]] int loadProgress() const { return m_progress; } // 0..100
    [[nodiscard]] bool canGoBack() const;
    void goBack();

    // Runs `script` in the main world; `done` gets its result (an invalid
    // QVariant for undefined, a failure or a page gone meanwhile).
    void evaluateScript(const QString &script, ScriptResult done = {});
    // Reads a page global by its path ("document.title", "imglist").
    void readGlobal(const QString &path, ScriptResult done);
    // Adds a script that runs in every page at document creation, before
    // the page's own scripts (named so it can be replaced).
    void addUserScript(const QString &name, const QString &source);
    // What shows where the page paints nothing (transparent lets the view
    // behind show through).
    void setPageBackground(const QColor &color);

    // Cookies of the shared profile. `domain` without scheme ("example.com"
    // or ".example.com"); an empty path means "/".
    static void setCookie(const QString &domain, const QString &path, const QString &name,
                          const QString &value, const QDateTime &expires = {});
    static void deleteCookie(const QString &domain, const QString &path, const QString &name);
    static void deleteAllCookies();
    // Cookies the profile holds now, as the store reported them.
    [[nodiscard]] static QList<QNetworkCookie> cookies();
    [[nodiscard]] static QList<QNetworkCookie> cookiesFor(const QString &domain);

    // Which pages may raise the app's alerts and confirms (the app's own
    // hosts); unset, any page may. Only the page's main document ever does,
    // one panel at a time: a frame of another origin inside it never does.
    static void setOwnDocuments(std::function<bool(const QUrl &)> own);

    // The notice shown over the page instead of it (a refused address, a
    // renderer that ended), or null.
    [[nodiscard]] QWidget *notice() const { return m_notice; }
    // The process id of the page's renderer (0 when none runs).
    [[nodiscard]] qint64 rendererId() const;

    // The last request the page made and whether it was let through.
    [[nodiscard]] NavigationRequest lastRequest() const { return m_lastRequest; }

    // The address `request` goes to as the page's own document asked for
    // it: the text the page wrote, which QUrl reads its own way (a number
    // where a host stands becomes an IPv4 address, "com.mirelo.qhz://1002"
    // reads "com.mirelo.qhz://0.0.3.234"; a "%" that starts no escape makes
    // it escape every "%" of the query once more, so "a=100%" and
    // "a=100%25" read alike). `done` gets none when the document did not
    // ask for it itself (a redirect, a frame, a load the app started) or
    // asked for two texts that QUrl reads alike; it does not run when the
    // view goes first.
    using AskedAddress = std::function<void(const std::optional<QString> &text)>;
    void askedAddress(const NavigationRequest &request, AskedAddress done);

Q_SIGNALS:
    // The page's renderer ended and the page says so; a tap on it reloads.
    void rendererGone();
    // The page's renderer stopped answering and the page says so; a tap on
    // it ends that renderer and reloads. Should it answer again, the page
    // shows again.
    void rendererHung();
    // The same events the delegate hears.
    void didStartLoad();
    void didFinishLoad();
    void didFailLoad(const QString &error);
    void progressChanged(int percent);
    // A request held until its initiator is known is reported once, when
    // it is decided. One the engine refused without asking (a scheme no
    // page shows) is reported too, refused, as the page's main frame goes
    // nowhere.
    void requestSeen(const qh::NavigationRequest &request, bool accepted);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool decide(const NavigationRequest &request);
    void attachEngine();
    // The sign over a page that has not come yet (until the first load ends).
    void showLoadingSign();
    void dropLoadingSign();
    // Keeps `step` for when the engine is there; false when it is already.
    bool whenAttached(std::function<void()> step);
    // Takes the keyboard from a page (or other container) holding this view
    // that kept it while the engine had no widget to take it.
    void takeFocusFromContainer();

    // What the engine reports.
    bool engineAcceptNavigation(const NavigationRequest &request) override;
    void engineAlert(const QUrl &origin, const QString &message) override;
    bool engineConfirm(const QUrl &origin, const QString &message) override;
    void engineRendererGone() override;
    // Says on the page that its renderer is lost (ended, or hung).
    void tellRendererLost(bool hung);
    // The check that the page's renderer still answers, while the view shows.
    void beat();
    void askRenderer();
    void rendererAnswered(int ask);
    // Forgets the questions out (a new page, a new renderer).
    void restartBeat();
    [[nodiscard]] bool fromOwnDocument(const QUrl &origin) const;
    // Shows `text` over the page; a tap runs `tap` when one is given.
    void showNotice(const QString &text, std::function<void()> tap = {});
    void dropNotice();
    void refuseAddress(const QUrl &url);
    // The load asked for ends without a page: `error` shows over the page
    // and the owner hears of a failed load.
    void failAsked(const QString &error);
    void engineLoadStarted(const QUrl &url) override;
    void engineLoadEnded(const QUrl &url, LoadEnd end, const QString &error, int code) override;
    void engineProgress(int percent) override;

    std::unique_ptr<WebEngineView> m_engine; // nullptr when the module is missing
    bool m_attached = false;
    QPointer<QWidget> m_starting;
    std::vector<std::function<void()>> m_pending;
    QUrl m_requestedUrl;
    // The address last asked for with loadUrl(), until its load starts.
    QUrl m_askedUrl;
    // A navigation the engine refused itself as it started.
    QUrl m_refusedStart;
    WebPage *m_page = nullptr;
    WebViewDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsObject = false;
    WebPage::Decision m_decision;
    NavigationRequest m_lastRequest;
    bool m_loading = false;
    bool m_loadAsked = false;
    // The load under way was sent on by a redirect that was refused.
    bool m_redirectRefused = false;
    int m_progress = 0;
    bool m_destroying = false;
    QPointer<QWidget> m_notice;
    // The notice says the renderer stopped answering.
    bool m_hungNotice = false;
    // A tap ended the hung renderer: the page loads again once it is gone.
    bool m_reloadWhenGone = false;
    Timer *m_beat = nullptr;
    int m_asked = 0; // questions put to the renderer
    int m_heard = 0; // the last one answered (those before it are too)
    qint64 m_renderer = 0;
    qint64 m_waitingSince = 0; // on the app's clock
    QElapsedTimer m_waitingFor; // in real time, the same wait
    QElapsedTimer m_lastAsked;
};

} // namespace qh
