#include "platform/widgets/webview.h"

#include "platform/base/clock.h"
#include "platform/base/logging.h"
#include "platform/base/profile.h"
#include "platform/views/appwindow.h"
#include "platform/views/page.h"
#include "platform/widgets/label.h"
#include "platform/widgets/webenginestart.h"

#include "platform/widgets/spinnerpainter.h"

#include <QApplication>
#include <QChildEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace qh {

namespace {

const QByteArray CommandScheme = QByteArrayLiteral("action");

bool g_offTheRecord = false;

// How the view checks that its page's renderer still answers: a question
// every beat on the app's clock. A renderer is told hung when its oldest
// question has gone unanswered for the bound on the clock and for the
// grace in real time (a clock moved on by hand, or a busy machine, gives it
// no time to answer), and a second question, asked once the first was
// overdue, has gone unanswered for a while too.
constexpr int kBeatMs = 2000;
constexpr qint64 kAnswerBoundMs = 6000;
constexpr qint64 kAnswerGraceMs = 3000;
constexpr qint64 kSecondAskGraceMs = 1500;

std::function<bool(const QUrl &)> &ownDocuments()
{
    static std::function<bool(const QUrl &)> own;
    return own;
}

struct AppLinks
{
    QString scheme;
    WebView::AppLinkHandler open;
};

AppLinks &appLinks()
{
    static AppLinks links;
    return links;
}

const QString kRefusedAddress = QStringLiteral("无法打开这个网页地址");
const QString kLoadFailed = QStringLiteral("网页加载失败\n轻点重新加载");

int portOf(const QUrl &url)
{
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

WebEngine::Setup engineSetup()
{
    WebEngine::Setup setup;
    setup.commandSchemes = {CommandScheme};
    if (!appLinks().scheme.isEmpty())
        setup.commandSchemes << appLinks().scheme.toLatin1();
    setup.offTheRecord = g_offTheRecord;
    if (!g_offTheRecord) {
        setup.storagePath = Profile::dataDir() + QStringLiteral("/web");
        setup.cachePath = Profile::cachesDir() + QStringLiteral("/web");
        Profile::ensureDir(setup.storagePath);
    }
    return setup;
}

WebEngine *loadEngine()
{
    return WebEngineStart::now(&engineSetup);
}

// Whether a web view has been made: the first one starts the engine.
bool g_engineStarted = false;

// Shown over a web view until its first page has come: the first page of a
// run waits seconds for the engine, and every later one for its renderer
// and its server, with nothing but white to look at otherwise. The engine
// comes up in parts between which the spinner moves.
class LoadingSign : public QWidget
{
public:
    explicit LoadingSign(QWidget *parent)
        : QWidget(parent)
    {
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::white);
        setPalette(pal);
        m_spin = new Timer(this);
        m_spin->setInterval(80);
        connect(m_spin, &Timer::timeout, this, [this] {
            m_step = (m_step + 1) % 12;
            update();
        });
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        m_spin->start();
    }
    void hideEvent(QHideEvent *event) override
    {
        QWidget::hideEvent(event);
        m_spin->stop();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor grey(140, 140, 140);
        const QRectF mark(width() / 2.0 - 18, height() / 2.0 - 36, 36, 36);
        paintSpinner(p, mark, m_step, grey);
        p.setPen(grey);
        p.drawText(QRectF(0, mark.bottom() + 12, width(), 24), Qt::AlignHCenter | Qt::AlignTop,
                   QStringLiteral("正在加载…"));
    }

private:
    Timer *m_spin = nullptr;
    int m_step = 0;
};

// Said over a page that cannot show: its address was refused, or its
// renderer ended. A tap (the primary button) runs the notice's action.
class PageNotice : public QWidget
{
public:
    PageNotice(const QString &text, std::function<void()> tap, QWidget *parent)
        : QWidget(parent)
        , m_tap(std::move(tap))
    {
        setObjectName(QStringLiteral("qh_web_notice"));
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::white);
        setPalette(pal);
        auto *layout = new QVBoxLayout(this);
        auto *label = new qh::Label(text, this);
        label->setObjectName(QStringLiteral("qh_web_notice_text"));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setStyleSheet(QStringLiteral("color:#8c8c8c;font-size:15px;"));
        layout->addStretch(1);
        layout->addWidget(label);
        layout->addStretch(1);
        if (m_tap)
            setCursor(Qt::PointingHandCursor);
    }
    [[nodiscard]] QString text() const { return findChild<QLabel *>()->text(); }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        m_pressed = event->button() == Qt::LeftButton;
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        if (!std::exchange(m_pressed, false) || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
            return;
        if (m_tap) {
            // The action replaces this notice: it runs once we are out.
            QMetaObject::invokeMethod(parentWidget(), m_tap, Qt::QueuedConnection);
        }
    }

private:
    std::function<void()> m_tap;
    bool m_pressed = false;
};

bool someWindowShows()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [](const QWidget *w) { return w->isVisible(); });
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

QStringList WebView::commandSchemes()
{
    return {QString::fromLatin1(CommandScheme)};
}

void WebView::setAppLinks(const QString &scheme, AppLinkHandler open)
{
    if (g_engineStarted && scheme.toLower() != appLinks().scheme)
        qCWarning(lcWeb) << "the app's own links are set after the engine loaded; its pages cannot ask for them";
    appLinks() = {scheme.toLower(), std::move(open)};
}

WebView::Destination WebView::destinationOf(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return Destination::Web;
    if (scheme == QLatin1String("about") || scheme == QLatin1String("data") || scheme == QLatin1String("blob"))
        return Destination::Engine;
    if (commandSchemes().contains(scheme))
        return Destination::Command;
    if (!scheme.isEmpty() && scheme == appLinks().scheme)
        return Destination::AppLink;
    return Destination::Refused;
}

void WebView::setOffTheRecord(bool offTheRecord)
{
    g_offTheRecord = offTheRecord;
}

bool WebView::engineAvailable()
{
    return loadEngine() != nullptr;
}

WebView::WebView(QWidget *parent)
    : QWidget(parent)
{
    m_page = new WebPage(this);
    m_page->setDecision([this](const NavigationRequest &request) { return decide(request); });
    m_beat = new Timer(this);
    m_beat->setInterval(kBeatMs);
    connect(m_beat, &Timer::timeout, this, &WebView::beat);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_starting = new LoadingSign(this);
    m_starting->setObjectName(QStringLiteral("qh_web_engine_starting"));
    if (g_engineStarted || !someWindowShows()) {
        // Shown once a page is asked for.
        m_starting->hide();
        attachEngine();
        return;
    }
    // The first web page while the app is on screen: say so, and bring the
    // engine up without holding the window (see WebEngineStart). What is
    // asked of the page meanwhile is done in order as soon as it is there.
    layout->addWidget(m_starting);
    WebEngineStart::whenReady(this, &engineSetup, [this](WebEngine *) { attachEngine(); });
}

void WebView::preloadEngine()
{
    WebEngineStart::preload();
}

void WebView::showLoadingSign()
{
    if (!m_starting || !m_attached || !m_engine)
        return;
    m_starting->setGeometry(rect());
    m_starting->raise();
    m_starting->show();
}

void WebView::dropLoadingSign()
{
    if (!m_starting)
        return;
    m_starting->hide();
    m_starting->deleteLater();
    m_starting = nullptr;
}

bool WebView::isEngineStarting() const
{
    return !m_attached;
}

void WebView::attachEngine()
{
    if (m_attached)
        return;
    m_attached = true;
    if (m_starting && m_starting->isVisible())
        m_starting->repaint();
    if (WebEngine *engine = loadEngine()) {
        m_engine.reset(engine->createView(this, this));
        g_engineStarted = true;
        layout()->addWidget(m_engine->widget());
        // Focus (and with it the keyboard) goes to the page.
        setFocusProxy(m_engine->widget());
        // The engine's widgets come and go with its renderer: each is
        // watched as it arrives (see eventFilter).
        m_engine->widget()->installEventFilter(this);
        for (QWidget *inside : m_engine->widget()->findChildren<QWidget *>())
            inside->installEventFilter(this);
        // A phone's web view draws no focus ring round what a finger
        // tapped; here one showed round the last link whenever an overlay
        // gave the focus back to the page.
        m_engine->addUserScript(QStringLiteral("qh-page-looks"), QStringLiteral(R"JS((function () {
    var style = document.createElement('style');
    style.textContent = ':focus { outline: none !important; }';
    var root = document.head || document.documentElement;
    if (root)
        root.appendChild(style);
    else
        document.addEventListener('DOMContentLoaded', function () { document.head.appendChild(style); });
})();)JS"));
    } else {
        auto *missing = new qh::Label(QStringLiteral("网页无法显示"), this);
        missing->setAlignment(Qt::AlignCenter);
        layout()->addWidget(missing);
    }
    const std::vector<std::function<void()>> pending = std::exchange(m_pending, {});
    QPointer<WebView> self(this);
    for (const auto &step : pending) {
        if (!self)
            return;
        step();
    }
    // A page stays white for seconds while its renderer starts, and a page
    // without a navigation bar has no strip to show that: the sign stays
    // over the page until its first load ends.
    if (m_starting)
        layout()->removeWidget(m_starting);
    if (m_starting && m_engine && isLoading())
        showLoadingSign();
    else if (m_starting && m_starting->isVisible())
        dropLoadingSign();
    // Said before the engine came (an address refused at once): it stays
    // over the page.
    if (m_notice)
        m_notice->raise();
}

void WebView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_starting && m_attached)
        m_starting->setGeometry(rect());
    if (m_notice)
        m_notice->setGeometry(rect());
}

void WebView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    restartBeat();
    m_beat->start();
}

void WebView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A page out of sight is not watched: nobody would read the notice.
    m_beat->stop();
}

void WebView::restartBeat()
{
    m_heard = m_asked;
    m_renderer = m_engine ? m_engine->rendererId() : 0;
}

void WebView::askRenderer()
{
    const int ask = ++m_asked;
    m_lastAsked.start();
    QPointer<WebView> self(this);
    m_engine->runScript(QStringLiteral("0"), [self, ask](const QVariant &) {
        if (self && !self->m_destroying)
            self->rendererAnswered(ask);
    });
}

void WebView::rendererAnswered(int ask)
{
    // Answers come in the order asked; any answer shows the renderer lives.
    m_heard = std::max(m_heard, ask);
    if (m_heard < m_asked) {
        m_waitingSince = Clock::instance()->nowMSecs();
        m_waitingFor.start();
    }
    if (m_hungNotice) {
        qCInfo(lcWeb) << "the renderer of" << url().toString(QUrl::RemoveQuery) << "answers again";
        dropNotice();
    }
}

void WebView::beat()
{
    if (m_destroying || !m_engine || !isVisible())
        return;
    const qint64 renderer = m_engine->rendererId();
    // A new renderer does not answer for the old one; a page waiting on
    // its own confirm panel has its renderer wait for the answer too.
    if (renderer != m_renderer || renderer <= 0 || m_page->panelShows()) {
        restartBeat();
        if (renderer <= 0 || m_page->panelShows())
            return;
    }
    if (m_heard == m_asked) {
        m_waitingSince = Clock::instance()->nowMSecs();
        m_waitingFor.start();
        askRenderer();
        return;
    }
    // Told already: the question out says when it answers again.
    if (m_hungNotice || m_reloadWhenGone)
        return;
    const bool overdue = Clock::instance()->nowMSecs() - m_waitingSince >= kAnswerBoundMs
                         && m_waitingFor.elapsed() >= kAnswerGraceMs;
    if (!overdue)
        return;
    // The first question may have gone astray with a page that went.
    if (m_asked - m_heard < 2) {
        askRenderer();
        return;
    }
    if (m_lastAsked.elapsed() >= kSecondAskGraceMs)
        tellRendererLost(true);
}

bool WebView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildAdded) {
        if (QObject *child = static_cast<QChildEvent *>(event)->child(); child && child->isWidgetType()) {
            child->installEventFilter(this);
            // The engine's widget that takes the keys comes with the page's
            // renderer; it is made the engine view's focus proxy after this.
            if (m_engine && watched == m_engine->widget())
                QMetaObject::invokeMethod(this, &WebView::takeFocusFromContainer, Qt::QueuedConnection);
        }
    } else if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
        // Focus that arrives as by Tab makes the engine move to the page's
        // first link, scrolling it to its top. Here it comes when a widget
        // over the page that held the focus hides (a sheet, a page, an
        // overlay) and Qt passes the focus on; the reader wants the page
        // where it was. A phone's web view has no Tab order to enter by.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
            QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
            QCoreApplication::sendEvent(watched, &plain);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void WebView::takeFocusFromContainer()
{
    // The first page of a run comes in front before the engine has a
    // widget that takes the keys, so the page it is on keeps the focus
    // itself and Page Down or an arrow did nothing until a click. Focus
    // that still sits on something holding this view is the view's once it
    // can take it; focus anywhere else (a field, another page) stays.
    QWidget *focused = QApplication::focusWidget();
    if (!focused && window()->isActiveWindow())
        focused = window();
    if (!focused || focused == this || !focused->isAncestorOf(this) || !isVisible() || !isEnabled())
        return;
    // Only on the page in front: a page covered meanwhile (an author's
    // space pushed over the article) leaves the keys where they are.
    if (auto *appWindow = qobject_cast<AppWindow *>(window())) {
        Page *own = nullptr;
        for (QWidget *up = parentWidget(); up && !own; up = up->parentWidget())
            own = qobject_cast<Page *>(up);
        // A presented page on its way out no longer counts.
        Page *front = appWindow->keyPage();
        if (own && front && own != front && !front->isAncestorOf(own))
            return;
    }
    QWidget *taker = this;
    while (taker->focusProxy())
        taker = taker->focusProxy();
    if (taker->focusPolicy() & Qt::ClickFocus)
        setFocus(Qt::OtherFocusReason);
}

bool WebView::whenAttached(std::function<void()> step)
{
    if (m_attached)
        return false;
    m_pending.push_back(std::move(step));
    return true;
}

WebView::~WebView()
{
    // Deleting the page answers its pending scripts; their owners are being
    // torn down with us and must not hear them.
    m_destroying = true;
    m_page->setDecision({});
    if (m_engine)
        m_engine->detach();
    // The engine's page must go before the rest of us.
    m_engine.reset();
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
    QPointer<WebView> self(this);
    switch (destinationOf(request.url)) {
    case Destination::Web:
    case Destination::Engine:
    case Destination::Command:
        if (m_decision) {
            auto decision = m_decision;
            accepted = decision(request);
        }
        if (self && m_delegate && (!m_delegateIsObject || m_delegateObject))
            accepted = m_delegate->webViewShouldStartLoad(this, request) && accepted;
        // A command address is answered by its owner, never loaded: one that
        // no owner took would show the engine's error page in place of the
        // page.
        if (destinationOf(request.url) == Destination::Command)
            accepted = false;
        break;
    case Destination::AppLink:
        // Opened in the app, or not, the same way from every page; never
        // loaded.
        if (const AppLinkHandler open = appLinks().open)
            open(this, request);
        else
            qCInfo(lcWeb) << "a link of the app's own scheme refused: nothing opens them here";
        accepted = false;
        break;
    case Destination::Refused:
        // Only the scheme: the rest may be a person's address or number.
        qCInfo(lcWeb).noquote() << "navigation to a" << request.url.scheme().toLower()
                                << "address refused: web pages open no other program";
        accepted = false;
        break;
    }
    if (!self)
        return false;
    // A refused page load never starts, so it is not being loaded either.
    if (!accepted && request.isMainFrame) {
        m_loadAsked = false;
        if (!m_loading && m_attached)
            dropLoadingSign();
        // A redirect belongs to a load that has started (the link's, whose
        // server sent it on): refused, that load ends where it is.
        if (request.isRedirect() && m_loading)
            m_redirectRefused = true;
        // The page the app itself asked for is refused: nothing will load,
        // and the page says so as it says a refused address.
        if (!request.isHeld() && !m_loading && m_askedUrl.isValid() && request.url == m_askedUrl) {
            m_askedUrl = QUrl();
            failAsked(kRefusedAddress);
        }
    }
    // A held request is reported when it is decided, with its initiator.
    if (!request.isHeld()) {
        m_lastRequest = request;
        Q_EMIT requestSeen(request, accepted);
    }
    return accepted;
}

void WebView::askedAddress(const NavigationRequest &request, AskedAddress done)
{
    if (!m_engine) {
        if (done)
            done(std::nullopt);
        return;
    }
    QPointer<WebView> self(this);
    const QUrl wanted = request.url;
    m_engine->askedAddresses([self, wanted, done](const QVariant &result) {
        if (!self || self->m_destroying || !done)
            return;
        std::optional<QString> found;
        for (const QVariant &entry : result.toList()) {
            const QString text = entry.toString();
            if (text.isEmpty() || QUrl::fromEncoded(text.toUtf8()) != wanted)
                continue;
            if (found && *found != text) {
                qCInfo(lcWeb) << "the page asked for two addresses that read alike; neither is taken as asked";
                done(std::nullopt);
                return;
            }
            found = text;
        }
        done(found);
    });
}

bool WebView::engineAcceptNavigation(const NavigationRequest &request)
{
    if (m_destroying)
        return false;
    return m_page->acceptNavigationRequest(request);
}

void WebView::setOwnDocuments(std::function<bool(const QUrl &)> own)
{
    ownDocuments() = std::move(own);
}

bool WebView::fromOwnDocument(const QUrl &origin) const
{
    // The document that asks must be the page's own main document (its
    // origin), not a frame of another site inside it (an advert), and the
    // page one of the app's.
    const QUrl page = url();
    const bool same = origin.isValid() && !page.isEmpty() && origin.scheme() == page.scheme()
                      && origin.host().compare(page.host(), Qt::CaseInsensitive) == 0
                      && portOf(origin) == portOf(page)
                      && (page.scheme() == QLatin1String("http") || page.scheme() == QLatin1String("https"));
    if (!same)
        return false;
    const auto &own = ownDocuments();
    return !own || own(page);
}

void WebView::engineAlert(const QUrl &origin, const QString &message)
{
    if (m_destroying)
        return;
    if (!fromOwnDocument(origin)) {
        qCInfo(lcWeb) << "page alert from" << origin.toString() << "not shown: not the app's own page";
        return;
    }
    m_page->javaScriptAlert(message);
}

bool WebView::engineConfirm(const QUrl &origin, const QString &message)
{
    if (m_destroying)
        return false;
    if (!fromOwnDocument(origin)) {
        qCInfo(lcWeb) << "page confirm from" << origin.toString() << "not shown: not the app's own page";
        return false;
    }
    return m_page->javaScriptConfirm(message);
}

void WebView::engineRendererGone()
{
    if (m_destroying)
        return;
    restartBeat();
    if (std::exchange(m_reloadWhenGone, false)) {
        // The hung renderer the user ended: the page comes again.
        m_loading = false;
        m_progress = 0;
        dropNotice();
        reloadPage();
        return;
    }
    tellRendererLost(false);
}

void WebView::tellRendererLost(bool hung)
{
    // A load asked for and not yet started ends here too: it never will.
    const bool wasLoading = m_loading || m_loadAsked;
    m_askedUrl = QUrl();
    m_loading = false;
    m_loadAsked = false;
    m_progress = 0;
    if (m_attached)
        dropLoadingSign();
    qCWarning(lcWeb) << "the renderer of" << url().toString(QUrl::RemoveQuery)
                     << (hung ? "does not answer; the page says so" : "ended; the page says so");
    showNotice(QStringLiteral("网页已停止响应\n轻点重新加载"), [this, hung] {
        dropNotice();
        // A reload would wait on a hung renderer: it is ended first, and
        // the page loads again once it is gone.
        if (hung && m_engine && m_engine->endRenderer())
            m_reloadWhenGone = true;
        else
            reloadPage();
    });
    m_hungNotice = hung;
    QPointer<WebView> self(this);
    if (wasLoading) {
        const QString error = QStringLiteral("网页已停止响应");
        if (m_delegate && (!m_delegateIsObject || m_delegateObject))
            m_delegate->webViewDidFailLoad(this, error);
        if (self)
            Q_EMIT didFailLoad(error);
    }
    if (!self)
        return;
    if (hung)
        Q_EMIT rendererHung();
    else
        Q_EMIT rendererGone();
}

qint64 WebView::rendererId() const
{
    return m_engine ? m_engine->rendererId() : 0;
}

void WebView::showNotice(const QString &text, std::function<void()> tap)
{
    dropNotice();
    m_reloadWhenGone = false;
    auto *notice = new PageNotice(text, std::move(tap), this);
    notice->setGeometry(rect());
    notice->show();
    notice->raise();
    m_notice = notice;
}

void WebView::dropNotice()
{
    m_hungNotice = false;
    if (!m_notice)
        return;
    m_notice->hide();
    m_notice->deleteLater();
    m_notice = nullptr;
}

bool WebView::isLoadableAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return url.isValid() && !url.host().isEmpty();
    return url == QUrl(QStringLiteral("about:blank"));
}

void WebView::refuseAddress(const QUrl &url)
{
    // Said where the page would show, as a failed load: the address came
    // from a reply or a page, and only web addresses are shown.
    qCWarning(lcWeb) << "refused to load an address that is not a web address:"
                     << (url.scheme().isEmpty() ? QStringLiteral("no") : url.scheme()) << "scheme";
    failAsked(kRefusedAddress);
}

void WebView::failAsked(const QString &error)
{
    m_loadAsked = false;
    if (m_attached)
        dropLoadingSign();
    showNotice(error);
    // Told after the caller's own step, as a load's end is: the owner may
    // be in the middle of asking for it.
    QPointer<WebView> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, error] {
            if (!self || self->m_destroying)
                return;
            if (self->m_delegate && (!self->m_delegateIsObject || self->m_delegateObject))
                self->m_delegate->webViewDidFailLoad(self, error);
            if (self)
                Q_EMIT self->didFailLoad(error);
        },
        Qt::QueuedConnection);
}

void WebView::engineLoadStarted(const QUrl &url)
{
    if (m_destroying)
        return;
    // Only web pages load. A command URL or an app link that was refused
    // never does; an address of a scheme no page shows the engine refuses
    // itself, without asking: it is told as refused, and the page stays.
    switch (destinationOf(url)) {
    case Destination::Web:
    case Destination::Engine:
        break;
    case Destination::Refused: {
        qCInfo(lcWeb).noquote() << "navigation to a" << url.scheme().toLower()
                                << "address refused: web pages open no other program";
        m_refusedStart = url;
        NavigationRequest request;
        request.url = url;
        Q_EMIT requestSeen(request, false);
        return;
    }
    case Destination::Command:
    case Destination::AppLink:
        m_refusedStart = url;
        return;
    }
    m_loading = true;
    m_askedUrl = QUrl();
    m_loadAsked = false;
    m_redirectRefused = false;
    m_progress = 0;
    // A page coming again replaces what was said in its place; questions
    // to the page that went may never be answered.
    dropNotice();
    restartBeat();
    QPointer<WebView> self(this);
    if (m_delegate && (!m_delegateIsObject || m_delegateObject))
        m_delegate->webViewDidStartLoad(this);
    if (self)
        Q_EMIT didStartLoad();
}

void WebView::engineLoadEnded(const QUrl &url, LoadEnd end, const QString &errorText, int code)
{
    // The engine ends a load whose redirect was refused as stopped, on the
    // address refused, which may be a command's. For the page it is a load
    // that failed: it started, and nothing came of it.
    // A redirect to a scheme the engine refuses itself ends the same way,
    // without asking anyone.
    const Destination destination = destinationOf(url);
    const bool notAPage = destination != Destination::Web && destination != Destination::Engine;
    // ... unless the engine told of its start: then it was a navigation of
    // its own, which ends as it started, unseen.
    const bool startedRefused = notAPage && std::exchange(m_refusedStart, QUrl()) == url;
    const bool redirectRefused = std::exchange(m_redirectRefused, false)
                                 || (destination == Destination::Refused && !startedRefused && m_loading);
    if (m_destroying || (notAPage && !redirectRefused))
        return;
    if (destination == Destination::Refused)
        qCInfo(lcWeb).noquote() << "navigation to a" << url.scheme().toLower()
                                << "address refused: web pages open no other program";
    if (redirectRefused && end == LoadEnd::Stopped)
        end = LoadEnd::Failed;
    m_loading = false;
    // A load stopped by the next one asked for keeps the sign for that one.
    if (m_attached && (end != LoadEnd::Stopped || !m_loadAsked))
        dropLoadingSign();
    m_loadAsked = false;
    QPointer<WebView> self(this);
    auto delegate = [this]() -> WebViewDelegate * {
        return m_delegate && (!m_delegateIsObject || m_delegateObject) ? m_delegate : nullptr;
    };
    switch (end) {
    case LoadEnd::Succeeded:
        if (WebViewDelegate *d = delegate())
            d->webViewDidFinishLoad(this);
        if (self)
            Q_EMIT didFinishLoad();
        break;
    case LoadEnd::Failed: {
        const QString error = errorText.isEmpty() ? QStringLiteral("网页加载失败") : errorText;
        qCInfo(lcWeb) << "load failed" << url.toString(QUrl::RemoveQuery) << code << error;
        // Said where the page would show, before the owner hears of it (it
        // may take its own cover away for the notice); a tap asks for the
        // same address once more. A refused redirect leaves what showed as
        // it was, and the owner says what it says of it; what was said in
        // this load already (a renderer lost) stays.
        if (!redirectRefused && !m_notice) {
            showNotice(kLoadFailed, [this, url] {
                dropNotice();
                loadUrl(url);
            });
        }
        if (WebViewDelegate *d = delegate())
            d->webViewDidFailLoad(this, error);
        if (self)
            Q_EMIT didFailLoad(error);
        break;
    }
    case LoadEnd::Stopped:
        // Stopped by a newer navigation or by stop(): not a failure.
        break;
    }
}

void WebView::engineProgress(int percent)
{
    if (m_destroying)
        return;
    m_progress = qBound(0, percent, 100);
    Q_EMIT progressChanged(m_progress);
}

void WebView::loadUrl(const QUrl &url)
{
    if (!isLoadableAddress(url)) {
        refuseAddress(url);
        return;
    }
    if (whenAttached([this, url] { loadUrl(url); })) {
        m_requestedUrl = url;
        return;
    }
    if (m_engine) {
        m_loadAsked = true;
        m_askedUrl = url;
        showLoadingSign();
        m_engine->load(url);
    }
}

void WebView::loadHtml(const QString &html, const QUrl &baseUrl)
{
    if (whenAttached([this, html, baseUrl] { loadHtml(html, baseUrl); }))
        return;
    if (m_engine) {
        m_loadAsked = true;
        showLoadingSign();
        m_engine->setHtml(html, baseUrl);
    }
}

void WebView::reloadPage()
{
    if (whenAttached([this] { reloadPage(); }))
        return;
    if (m_engine) {
        m_loadAsked = true;
        m_engine->reload();
    }
}

void WebView::stopLoading()
{
    if (whenAttached([this] { stopLoading(); }))
        return;
    m_loadAsked = false;
    if (m_engine)
        m_engine->stop();
}

QUrl WebView::url() const
{
    if (!m_attached)
        return m_requestedUrl;
    return m_engine ? m_engine->url() : QUrl();
}

QString WebView::title() const
{
    return m_engine ? m_engine->title() : QString();
}

bool WebView::isLoading() const
{
    // From the moment a page is asked for, not only once the engine says it
    // started: a second page asked for in between would replace the first
    // in the history.
    return m_loading || m_loadAsked || (!m_attached && !m_pending.empty());
}

bool WebView::canGoBack() const
{
    return m_engine && m_engine->canGoBack();
}

void WebView::goBack()
{
    if (canGoBack())
        m_engine->goBack();
}

void WebView::evaluateScript(const QString &script, ScriptResult done)
{
    if (whenAttached([this, script, done] { evaluateScript(script, done); }))
        return;
    if (!m_engine) {
        if (done)
            done(QVariant());
        return;
    }
    QPointer<WebView> self(this);
    m_engine->runScript(script, [self, done](const QVariant &result) {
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
    if (whenAttached([this, name, source] { addUserScript(name, source); }))
        return;
    if (m_engine)
        m_engine->addUserScript(name, source);
}

void WebView::setPageBackground(const QColor &color)
{
    if (whenAttached([this, color] { setPageBackground(color); }))
        return;
    if (m_engine)
        m_engine->setBackgroundColor(color);
}

void WebView::setCookie(const QString &domain, const QString &path, const QString &name, const QString &value,
                        const QDateTime &expires)
{
    if (domain.isEmpty() || name.isEmpty()) {
        qCWarning(lcWeb) << "cookie without domain or name ignored";
        return;
    }
    WebEngine *engine = loadEngine();
    if (!engine)
        return;
    QNetworkCookie cookie(name.toUtf8(), value.toUtf8());
    cookie.setDomain(domain);
    cookie.setPath(path.isEmpty() ? QStringLiteral("/") : path);
    if (expires.isValid())
        cookie.setExpirationDate(expires);
    engine->setCookie(cookie, originFor(domain));
}

void WebView::deleteCookie(const QString &domain, const QString &path, const QString &name)
{
    if (WebEngine *engine = loadEngine())
        engine->deleteCookie(domain, path.isEmpty() ? QStringLiteral("/") : path, name, originFor(domain));
}

void WebView::deleteAllCookies()
{
    if (WebEngine *engine = loadEngine())
        engine->deleteAllCookies();
}

QList<QNetworkCookie> WebView::cookies()
{
    WebEngine *engine = loadEngine();
    return engine ? engine->cookies() : QList<QNetworkCookie>();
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
