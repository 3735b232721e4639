/*
 * Shows the e-paper site over plain HTTP in a web view of its own, with a share button and a
 * two-point progress bar. The bar hangs under the navigation bar only while the page is visible.
 * viewDidLoad starts the load together with a timeout timer, which stops a load still running; a
 * finished or failed load stops the timer. A link click never loads in place:
 * webViewShouldStartLoad pushes a light application page for it and refuses the load. Sharing
 * reads the page's current address by script and posts it with the app's download link.
 */
#include "reading/newspaper/qsdigitalviewcontroller.h"

#include "platform/views/pictures.h"
#include "reading/newspaper/newspapersupport.h"
#include "reading/newspaper/qslightapplicationviewcontroller.h"
#include "pageparts/share/qsnshareview.h"
#include "pageparts/web/qsnwebprogressview.h"

#include "platform/base/clock.h"
#include "platform/base/logging.h"
#include "platform/base/userdefaults.h"
#include "platform/views/navigationbar.h"
#include "platform/views/navigationstack.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/actionsheet.h"
#include "ui/trknavigationbuttonitem.h"

#include <QDesktopServices>

QSDigitalViewController::QSDigitalViewController(QWidget *parent)
    : QSBaseViewController(parent)
{
}

QSDigitalViewController::~QSDigitalViewController()
{
    // While the page is attached, the progress view's parent is the navigation bar, so it is not
    // deleted along with this controller's children and is deleted here. The QPointer is null if
    // the view is already gone.
    if (m_progressView && m_progressView->parent() != this)
        delete m_progressView;
}

void QSDigitalViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    setTitle(QStringLiteral("青禾晨报"));
    const QColor background(247, 249, 250);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, background);
    setPalette(pal);
    const int W = int(qh::ScreenMetrics::width());
    const int H = int(qh::ScreenMetrics::height());
    m_webView = new qh::WebView(this);
    m_webView->setGeometry(0, 0, W, H - 64 - 49);
    m_webView->setPageBackground(background);
    m_webView->setDelegate(this);
    m_webView->show();
    // The phone gave the request a 60-second timeout; the web engine has
    // none per request, so the page stops a load still running by then.
    m_timeout = new qh::Timer(this);
    m_timeout->setSingleShot(true);
    m_timeout->setInterval(kTimeoutMs);
    connect(m_timeout, &qh::Timer::timeout, this, [this] {
        if (m_webView && m_webView->isLoading()) {
            qCInfo(lcWeb) << "e-paper load gave up after" << kTimeoutMs / 1000 << "s";
            m_webView->stopLoading();
        }
    });
    // The timer is started only here, so only this first load is bounded by it; later reloads and
    // back steps are not.
    m_webView->loadUrl(NewspaperSupport::epaperPlainHomeUrl());
    m_timeout->start();
    TRKNavigationButtonItem::buttonItemCustomWithImageName(QStringLiteral("icon50_share"), this,
                                                           &QSDigitalViewController::showMoreContent, 1);
    NewspaperSupport::setBarPicture(rightBarItem(), QStringLiteral("icon50_share"));
    __setProgress();
}

void QSDigitalViewController::__setProgress()
{
    // The engine reports 0 to 100; the progress view takes 0 to 1.
    connect(m_webView, &qh::WebView::progressChanged, this, [this](int percent) {
        if (m_progressView)
            m_progressView->setProgress(percent / 100.0, true);
    });
    // Falls back to 375 × 44 when there is no navigation bar yet. The strip stays hidden under
    // this page until viewWillAppear hangs it on the bar.
    int w = 375, h = 44;
    if (qh::NavigationStack *stack = navigationStack(); stack && stack->navigationBar()) {
        w = stack->navigationBar()->width();
        h = stack->navigationBar()->height();
    }
    m_progressView = new QSNWebProgressView(QRect(0, h - 2, w, 2));
    m_progressView->setParent(this);
    m_progressView->hide();
}

void QSDigitalViewController::viewWillAppear(bool animated)
{
    QSBaseViewController::viewWillAppear(animated);
    NewspaperSupport::attachToNavigationBar(this, m_progressView);
}

void QSDigitalViewController::viewWillDisappear(bool animated)
{
    QSBaseViewController::viewWillDisappear(animated);
    NewspaperSupport::detachFromNavigationBar(m_progressView, this);
}

qh::ActionSheet *QSDigitalViewController::showActionSheet()
{
    // The button list depends on canGoBack. With it, index 0 is refresh, 1 back and 2 open in the
    // browser; without it, 0 is refresh and 1 is open in the browser. Indices past the list do
    // nothing.
    const bool canGoBack = m_webView && m_webView->canGoBack();
    QStringList buttons{QStringLiteral("刷新")};
    if (canGoBack)
        buttons << QStringLiteral("后退");
    buttons << QStringLiteral("用 Safari 打开");
    auto *sheet = new qh::ActionSheet(QString(), QStringLiteral("取消"), buttons, qh::ActionSheet::CancelLast);
    QPointer<QSDigitalViewController> self(this);
    // The answer is read against the state the sheet was built for.
    sheet->setHandler([self, canGoBack](int index) {
        if (self)
            self->actionSheetClickedButtonAtIndex(index, canGoBack);
    });
    sheet->show(window());
    return sheet;
}

void QSDigitalViewController::actionSheetClickedButtonAtIndex(int buttonIndex, bool couldGoBack)
{
    if (!m_webView)
        return;
    switch (buttonIndex) {
    case 0:
        m_webView->reloadPage();
        break;
    case 1:
        // If the sheet offered back but the page can no longer go back, the tap does nothing.
        if (couldGoBack && m_webView->canGoBack())
            m_webView->goBack();
        else if (!couldGoBack)
            openInSystemBrowser();
        break;
    case 2:
        if (couldGoBack)
            openInSystemBrowser();
        break;
    default:
        break;
    }
}

void QSDigitalViewController::openInSystemBrowser()
{
    const QUrl url = m_webView->url();
    // An invalid or empty address opens nothing.
    if (url.isValid() && !url.isEmpty())
        QDesktopServices::openUrl(url);
}

void QSDigitalViewController::showMoreContent()
{
    if (!m_webView)
        return;
    QPointer<QSDigitalViewController> self(this);
    // The address is read from the page, not from the web view, and the answer comes later. The
    // QPointer makes the reply do nothing if the controller has been destroyed by then.
    m_webView->evaluateScript(QStringLiteral("location.href"), [self](const QVariant &href) {
        if (!self)
            return;
        const QString link = href.toString();
        const QString text = link + QStringLiteral(" (分享自@青禾晨报 手机客户端") + NewspaperSupport::appDownloadLink()
                             + QStringLiteral(" )");
        QSNShareView::shareManager()->postSNSForPage(self, QStringLiteral("青禾晨报"), text,
                                                     qh::Pictures::image(QStringLiteral("logo250_qs")), link,
                                                     QSNShareView::ThemeWeb);
    });
}

bool QSDigitalViewController::webViewShouldStartLoad(qh::WebView *, const qh::NavigationRequest &request)
{
    // Loads that do not come from a link click, such as the first load and reloads, go ahead in
    // place. Without a navigation stack the link page is deleted and nothing opens.
    if (!request.isLinkClick())
        return true;
    auto *page = new QSLightApplicationViewController;
    page->setUrl(request.url.toString());
    if (qh::NavigationStack *stack = navigationStack())
        stack->pushPage(page, true);
    else
        delete page;
    return false;
}

void QSDigitalViewController::webViewDidStartLoad(qh::WebView *)
{
}

void QSDigitalViewController::webViewDidFinishLoad(qh::WebView *)
{
    // Stops the timeout so it cannot cut off a load that starts later.
    if (m_timeout)
        m_timeout->stop();
    // The phone's web view read these to keep its caches small; our engine
    // keeps its caches per profile, so they are recorded for it here.
    qh::UserDefaults *defaults = qh::UserDefaults::standard();
    defaults->setValue(QStringLiteral("WebKitCacheModelPreferenceKey"), 0);
    defaults->setValue(QStringLiteral("WebKitDiskImageCacheEnabled"), false);
    defaults->setValue(QStringLiteral("WebKitOfflineWebApplicationCacheEnabled"), false);
    defaults->synchronize();
}

void QSDigitalViewController::webViewDidFailLoad(qh::WebView *, const QString &)
{
    if (m_timeout)
        m_timeout->stop();
}
