/*
 * Wraps a qh::WebView as its delegate. A link tap first goes to the QSNWebViewClick dispatcher,
 * which may refuse it. A main-frame request that is let through records m_pendingUrl, shows the
 * strip and sets or removes the page script. A load start then adds the wallet cookie on request
 * and sets the script again, and a finished load shows close only when history can go back. The
 * strip stays inside this container until addProgressView moves it under the host page's
 * navigation bar, and the back / close pair sits in that page's left bar slot.
 */
#include "pageparts/web/qsnwebview.h"

#include "pageparts/web/qsnjavascript.h"
#include "pageparts/web/qsnwebviewclick.h"
#include "pageparts/web/qsnwebpanels.h"
#include "pageparts/web/qsnwebprogressview.h"
#include "pageparts/web/qsnwebwalletcookies.h"

#include "core/viewcontrollerutils.h"
#include "platform/base/logging.h"
#include "platform/views/navigationbar.h"
#include "platform/views/navigationstack.h"
#include "platform/views/page.h"
#include "platform/views/pictures.h"

#include <QPushButton>
#include <QScreen>
#include <QGuiApplication>

namespace {

int screenWidth()
{
    // The width is capped at 414, and is 375 when there is no screen.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        return qMin(screen->geometry().width(), 414);
    return 375;
}

} // namespace

// --- QSNWebBackButton ------------------------------------------------------

QSNWebBackButton::QSNWebBackButton()
{
    _configuseView();
}

void QSNWebBackButton::_configuseView()
{
    // A third of the screen width, but at least 90: a 414-wide screen gives 138, a 240-wide screen
    // gives 90.
    setFixedSize(qMax(90, screenWidth() / 3), 44);
    setAttribute(Qt::WA_TranslucentBackground);
    m_backButton = new QPushButton(this);
    m_backButton->setGeometry(0, 0, 25, 40);
    m_backButton->setFlat(true);
    m_backButton->setFocusPolicy(Qt::NoFocus);
    m_backButton->setIcon(QIcon(qh::Pictures::pixmap(QStringLiteral("icon50_back"))));
    m_backButton->setIconSize(QSize(25, 25));
    m_backButton->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;padding-right:10px;}"));
    m_closeButton = new QPushButton(QStringLiteral("关闭"), this);
    m_closeButton->setGeometry(30, 5, 50, 30);
    m_closeButton->setFlat(true);
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    m_closeButton->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;color:white;font-size:16px;}"));
    m_closeButton->hide();
}

void QSNWebBackButton::showCloseButton()
{
    m_closeButton->show();
}

void QSNWebBackButton::hiddenCloseButton()
{
    m_closeButton->hide();
}

// --- QSNWebView ---------------------------------------------------------------

QSNWebView::QSNWebView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame);
    _configuseWebView(frame);
}

QSNWebView::~QSNWebView()
{
    // While addProgressView has it on the navigation bar, the strip is not a child of this widget
    // and would outlive it, so it is deleted here. The QPointer is null if the bar has already
    // deleted it.
    if (m_progressView && m_progressView->parent() != this)
        delete m_progressView;
}

void QSNWebView::_configuseWebView(const QRect &frame)
{
    m_webViewClick = new QSNWebViewClick(this);
    // Made without a parent. showWebBackButton places it on the host page's bar, and closeWebView
    // deletes it if no bar holds it.
    m_webBackButton = new QSNWebBackButton;
    m_isShowCloseButton = true;
    m_webView = new qh::WebView(this);
    m_webView->setGeometry(QRect(QPoint(0, 0), frame.size()));
    m_webView->setDelegate(this);
    QSNWebPanels::install(m_webView);
    connect(m_webView, &qh::WebView::progressChanged, this, [this](int percent) { setLoadProgress(percent / 100.0); });
    __setProgress();
    // Placed on a page already: its bar gets the pair now; otherwise the
    // page calls showWebBackButton once the container is in its view.
    if (parentWidget())
        showWebBackButton();
}

void QSNWebView::__setProgress()
{
    // Without a page in front that has a navigation bar, the strip is sized for a 375 by 64 bar.
    // It sits on the bar's last 2 pixels, for example at y 62 for a height of 64.
    int w = 375, h = 64;
    if (qh::Page *top = topMostPage()) {
        if (qh::NavigationStack *stack = top->navigationStack(); stack && stack->navigationBar()) {
            w = stack->navigationBar()->width();
            h = stack->navigationBar()->height();
        }
    }
    m_progressView = new QSNWebProgressView(QRect(0, h - 2, w, 2));
    m_progressView->setParent(this);
    // Stays hidden until a main-frame load is let through.
    m_progressView->hide();
}

void QSNWebView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_webView)
        m_webView->setGeometry(rect());
}

void QSNWebView::setDelegate(QSNWebViewDelegate *delegate)
{
    m_delegate = delegate;
    // Lets every delegate call skip a QObject delegate that has since been deleted. A delegate
    // that is not a QObject is called for as long as it is set.
    m_delegateObject = dynamic_cast<QObject *>(delegate);
    m_delegateIsObject = m_delegateObject != nullptr;
}

void QSNWebView::loadURLString(const QString &string)
{
    if (m_webView)
        m_webView->loadUrl(QUrl(string));
}

void QSNWebView::closeWebView()
{
    loadURLString(QStringLiteral("about:blank"));
    if (m_webBackButton) {
        // A pair still on the page's bar is given back to the page by clearing the slot. Otherwise
        // it is deleted later here.
        if (qh::Page *page = hostPage(); page && page->leftBarItem() == m_webBackButton)
            page->setLeftBarItem(nullptr);
        else
            m_webBackButton->deleteLater();
    }
    m_webBackButton = nullptr;
}

qh::Page *QSNWebView::topMostPage()
{
    return Utils::currentViewController();
}

qh::Page *QSNWebView::hostPage() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        // A navigation stack is itself a page, so it is skipped to reach the page it shows.
        if (auto *page = qobject_cast<qh::Page *>(w); page && !qobject_cast<qh::NavigationStack *>(page))
            return page;
    }
    // A container placed among widgets with no page above them gets no page. Only a container with
    // no parent falls back to the page in front.
    return parentWidget() ? nullptr : topMostPage();
}

void QSNWebView::addProgressView()
{
    qh::Page *page = hostPage();
    qh::NavigationStack *stack = page ? page->navigationStack() : nullptr;
    // Needs a host page inside a navigation stack that has a bar. Otherwise the strip stays where
    // it is.
    if (!stack || !stack->navigationBar() || !m_progressView)
        return;
    qh::NavigationBar *bar = stack->navigationBar();
    m_progressView->setParent(bar);
    m_progressView->setGeometry(0, bar->height() - 2, bar->width(), 2);
    // Placed on the bar's bottom 2 pixels and raised above the bar's own children.
    m_progressView->raise();
    m_progressView->show();
}

void QSNWebView::removeProgressView()
{
    if (m_progressView) {
        m_progressView->hide();
        // Back under this widget, so the destructor leaves it to Qt's parent cleanup.
        m_progressView->setParent(this);
    }
}

void QSNWebView::showWebBackButton()
{
    if (!m_isShowCloseButton || !m_webBackButton)
        return;
    qh::Page *page = hostPage();
    if (!page)
        return;
    if (page->leftBarItem() != m_webBackButton)
        page->setLeftBarItem(m_webBackButton);
    // Earlier connections are dropped first, so calling this again does not make one click act
    // twice.
    disconnect(m_webBackButton->backButton(), nullptr, this, nullptr);
    disconnect(m_webBackButton->closeButton(), nullptr, this, nullptr);
    connect(m_webBackButton->backButton(), &QPushButton::clicked, this, &QSNWebView::_backPrevious);
    connect(m_webBackButton->closeButton(), &QPushButton::clicked, this, &QSNWebView::_closeViewController);
}

bool QSNWebView::webViewShouldStartLoad(qh::WebView *webView, const qh::NavigationRequest &request)
{
    const QString text = request.url.toString();
    qCDebug(lcWeb) << "request.URL.absoluteString" << request.url.toString(QUrl::RemoveQuery);
    bool allowed = true;
    // Only link taps with a non-empty address go to the dispatcher. If it returns false, the load
    // is refused.
    if (!text.isEmpty() && request.isLinkClick()) {
        allowed = m_webViewClick->webView(webView, text, nullptr, {}, request.type, nullptr, request);
        if (allowed && m_delegate && (!m_delegateIsObject || m_delegateObject))
            m_delegate->QSNWebViewShowViewController();
    }
    if (allowed && request.isMainFrame) {
        // The strip shows for a page that comes, not for one refused.
        if (m_progressView)
            m_progressView->setHidden(false);
        m_pendingUrl = request.url;
        // Set before the document exists, so the new page's own scripts already find the script.
        // The target is the request's address, not the one still shown.
        _setJS();
    }
    return allowed;
}

void QSNWebView::webViewDidStartLoad(qh::WebView *webView)
{
    _setParameter();
    if (m_delegate && (!m_delegateIsObject || m_delegateObject))
        m_delegate->QSNWebViewDidStartLoad(webView);
}

void QSNWebView::_setParameter()
{
    // The wallet cookie is set before the script, and only when the container was asked for it.
    _setPayCookie();
    _setJS();
}

void QSNWebView::_setPayCookie()
{
    if (m_isSetPayCookie)
        QSNWebWalletCookies::setPayCookie();
}

void QSNWebView::_setJS()
{
    // m_pendingUrl is the last main-frame address let through. Before any has been let through,
    // the address the web view shows is used.
    const QUrl target = m_pendingUrl.isValid() ? m_pendingUrl : m_webView->url();
    if (QSNWebViewClick::isEpaperJoinJavaScriptWithURL(target.toString(), m_isUseJS))
        QSNJavascript::setShortJsWithWebView(m_webView, target);
    else
        QSNJavascript::removeJsFromWebView(m_webView);
}

void QSNWebView::webViewDidFinishLoad(qh::WebView *webView)
{
    _showCloseButton();
    if (m_delegate && (!m_delegateIsObject || m_delegateObject))
        m_delegate->QSNWebViewDidFinishLoad(webView);
}

void QSNWebView::webViewDidFailLoad(qh::WebView *webView, const QString &error)
{
    // However a load ended without a page, nothing waits for it any more.
    if (m_progressView)
        m_progressView->setHidden(true);
    if (m_delegate && (!m_delegateIsObject || m_delegateObject))
        m_delegate->QSNWebView_didFailLoadWithError(webView, error);
}

void QSNWebView::_showCloseButton()
{
    if (m_webBackButton)
        m_webBackButton->closeButton()->setHidden(!m_webView->canGoBack());
}

void QSNWebView::setLoadProgress(double progress)
{
    if (!m_progressView)
        return;
    // Animated when the value moves forward. A lower value, as at a new load, is set at once.
    m_progressView->setProgress(progress, true);
    if (progress >= 0.1)
        m_progressView->setHidden(true);
}

void QSNWebView::_backPrevious()
{
    // Back walks the web history first. From the first page it leaves the page, as close does.
    if (m_webView->canGoBack()) {
        m_webView->goBack();
        return;
    }
    _closeViewController();
}

void QSNWebView::_closeViewController()
{
    // Pops the page in front, found through the current page rather than hostPage().
    qh::Page *page = topMostPage();
    if (qh::NavigationStack *stack = page ? page->navigationStack() : nullptr)
        stack->popPage(true);
}
