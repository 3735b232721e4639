/*
 * Shows the web page for one menu row. viewDidLoad sets a white background and the row's title,
 * then builds the web view, a 2-pixel progress strip and a back button. Each navigation first goes
 * to the shared command dispatcher. When jsbridge is 1, a link tap the dispatcher allows opens a
 * new page of this type that takes over the row's settings. Any other allowed main-frame load gets
 * the short script object. The strip is attached to the navigation bar while the page is on screen
 * and detached when it leaves.
 */
#include "reading/newspaper/qsnmessageviewcontroller.h"

#include "pageparts/web/qsnjavascript.h"
#include "pageparts/web/qsnwebviewclick.h"
#include "reading/newspaper/newspapersupport.h"
#include "pageparts/web/qsnwebprogressview.h"
#include "pageparts/web/qsnwebwalletcookies.h"

#include "platform/views/navigationbar.h"
#include "platform/views/navigationstack.h"
#include "ui/trknavigationbuttonitem.h"

QSNMessageViewController::QSNMessageViewController(QWidget *parent)
    : QSBaseViewController(parent)
{
}

QSNMessageViewController::~QSNMessageViewController()
{
    // Qt's child deletion does not free a strip whose parent is now some other widget, so the
    // destructor deletes it here. The QPointer is null if that parent has already destroyed it.
    if (m_progressView && m_progressView->parent() != this)
        delete m_progressView;
}

void QSNMessageViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setTitle(m_myTitle);
    __initViewAndData();
}

void QSNMessageViewController::__initViewAndData()
{
    m_webViewClick = new QSNWebViewClick(this);
    m_webView = new qh::WebView(this);
    m_webView->setGeometry(rect());
    m_webView->setDelegate(this);
    // A menu row without a link shows the e-paper.
    if (m_url.toString().isEmpty())
        m_url = NewspaperSupport::epaperHomeUrl();
    m_webView->setPageBackground(Qt::transparent);
    m_webView->show();
    m_webView->loadUrl(m_url);
    connect(m_webView, &qh::WebView::progressChanged, this, [this](int percent) {
        if (m_progressView)
            m_progressView->setProgress(percent / 100.0, true);
    });
    // If there is no navigation stack or bar, the page assumes a 375×44 bar. The strip covers the
    // bar's bottom 2 pixels: with a 44-pixel bar it sits at y = 42 across the full width.
    int w = 375, h = 44;
    if (qh::NavigationStack *stack = navigationStack(); stack && stack->navigationBar()) {
        w = stack->navigationBar()->width();
        h = stack->navigationBar()->height();
    }
    m_progressView = new QSNWebProgressView(QRect(0, h - 2, w, 2));
    m_progressView->setParent(this);
    m_progressView->hide();
    TRKNavigationButtonItem::buttonItemCustomWithImageName(QStringLiteral("icon50_back"), this,
                                                           &QSNMessageViewController::__back, 0);
}

void QSNMessageViewController::resizeEvent(QResizeEvent *event)
{
    QSBaseViewController::resizeEvent(event);
    if (m_webView)
        m_webView->setGeometry(rect());
}

void QSNMessageViewController::viewWillAppear(bool animated)
{
    QSBaseViewController::viewWillAppear(animated);
    NewspaperSupport::attachToNavigationBar(this, m_progressView);
}

void QSNMessageViewController::viewWillDisappear(bool animated)
{
    QSBaseViewController::viewWillDisappear(animated);
    NewspaperSupport::detachFromNavigationBar(m_progressView, this);
}

void QSNMessageViewController::__back()
{
    // The back button steps back through the web history first. Only when the view cannot go back
    // is the page popped, and with no stack nothing happens.
    if (m_webView && m_webView->canGoBack()) {
        m_webView->goBack();
        return;
    }
    if (qh::NavigationStack *stack = navigationStack())
        stack->popPage(true);
}

bool QSNMessageViewController::webViewShouldStartLoad(qh::WebView *webView, const qh::NavigationRequest &request)
{
    const QString text = request.url.toString();
    const bool r = m_webViewClick->webView(webView, text, nullptr, {}, request.type, nullptr, request);
    // The new page is marked as not the home page and takes over jsbridge and nativepay, so taps
    // inside it open further pages the same way. Returning false stops the load in this view.
    if (r && m_jsbridge == 1 && request.isLinkClick()) {
        auto *page = new QSNMessageViewController;
        page->setUrl(QUrl(text));
        page->setIsNotHomePage(true);
        page->setJsbridge(m_jsbridge);
        page->setNativepay(m_nativepay);
        if (qh::NavigationStack *stack = navigationStack())
            stack->pushPage(page, true);
        else
            delete page;
        return false;
    }
    if (r && request.isMainFrame) {
        // Stored so that webViewDidStartLoad gives the script the address being loaded and not the
        // previous page's address.
        m_pendingUrl = request.url;
        QSNJavascript::setShortJsWithWebView(m_webView, request.url);
    }
    return r;
}

void QSNMessageViewController::webViewDidStartLoad(qh::WebView *)
{
    // Pay cookies are set only on pages opened by a link tap (isNotHomePage) whose settings have
    // nativepay 1.
    if (m_nativepay == 1 && m_isNotHomePage)
        QSNWebWalletCookies::setPayCookie();
    // Every load of a menu page gets the short script object; the e-paper's
    // "content_" rule belongs to the newspaper tab alone. Foreign sites get
    // none (the script object checks the host).
    const QUrl target = m_pendingUrl.isValid() ? m_pendingUrl : m_webView->url();
    QSNJavascript::setShortJsWithWebView(m_webView, target);
}
