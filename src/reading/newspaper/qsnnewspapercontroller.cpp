/*
 * Runs the newspaper tab's e-paper view. viewDidLoad titles the page, logs a visit on the front
 * page only, and builds the web view, a share button and the progress strip. Each navigation first
 * goes to the shared command dispatcher. A link tap it allows is cancelled here and opens as a
 * QSNNewsTextController pushed above this page. An allowed main-frame load gets the short script
 * object. On a secondary page (isNotHomePage), each load start also sets the script for the
 * pending address and the pay cookie, and each finished load offers to read the page text aloud.
 * Leaving the screen detaches the strip and stops any speech.
 */
#include "reading/newspaper/qsnnewspapercontroller.h"

#include "pageparts/web/qsnwebviewclick.h"
#include "platform/views/pictures.h"
#include "reading/newspaper/newspapersupport.h"
#include "reading/newspaper/qsnnewstextcontroller.h"
#include "reading/newspaper/qsnspeeknews.h"
#include "pageparts/share/qsnshareview.h"
#include "pageparts/web/qsnwebprogressview.h"
#include "pageparts/web/qsnwebwalletcookies.h"

#include "platform/kits/analytics.h"
#include "platform/views/navigationbar.h"
#include "platform/views/navigationstack.h"
#include "ui/trknavigationbuttonitem.h"

#include <memory>

QSNNewspaperController::QSNNewspaperController(QWidget *parent)
    : QSBaseViewController(parent)
{
}

QSNNewspaperController::~QSNNewspaperController()
{
    // Qt deletes the strip with this widget only while this widget is its parent. A strip that has
    // been moved to another parent is freed here, and the QPointer is null if that parent has
    // already deleted it.
    if (m_progressView && m_progressView->parent() != this)
        delete m_progressView;
}

void QSNNewspaperController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    setTitle(QStringLiteral("报纸"));
    if (!m_isNotHomePage)
        qh::Analytics::shared()->event(QStringLiteral("Epaper_visit"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    __initViewAndData();
}

void QSNNewspaperController::__initViewAndData()
{
    m_webViewClick = new QSNWebViewClick(this);
    m_webView = new qh::WebView(this);
    m_webView->setGeometry(rect());
    m_webView->setDelegate(this);
    if (m_url.toString().isEmpty())
        m_url = NewspaperSupport::epaperHomeUrl();
    m_webView->setPageBackground(Qt::transparent);
    m_webView->show();
    m_webView->loadUrl(NewspaperSupport::epaperHomeUrl());
    TRKNavigationButtonItem::buttonItemCustomWithImageName(QStringLiteral("icon50_share2"), this,
                                                           &QSNNewspaperController::__showShare, 1);
    NewspaperSupport::setBarPicture(rightBarItem(), QStringLiteral("icon50_share2"));
    // The share button stays disabled until the first load finishes, so a share cannot read an
    // empty page.
    if (rightBarItem())
        rightBarItem()->setEnabled(false);
    __setProgress();
}

void QSNNewspaperController::__setProgress()
{
    connect(m_webView, &qh::WebView::progressChanged, this, [this](int percent) {
        if (m_progressView)
            m_progressView->setProgress(percent / 100.0, true);
    });
    int w = 375, h = 44;
    // If there is no stack or bar, the page assumes a 375×44 bar. The strip is the bar's bottom 2
    // pixels, for example y = 42 on a 44-pixel bar.
    if (qh::NavigationStack *stack = navigationStack(); stack && stack->navigationBar()) {
        w = stack->navigationBar()->width();
        h = stack->navigationBar()->height();
    }
    m_progressView = new QSNWebProgressView(QRect(0, h - 2, w, 2));
    m_progressView->setParent(this);
    m_progressView->hide();
}

void QSNNewspaperController::resizeEvent(QResizeEvent *event)
{
    QSBaseViewController::resizeEvent(event);
    if (m_webView)
        m_webView->setGeometry(rect());
}

void QSNNewspaperController::viewWillAppear(bool animated)
{
    QSBaseViewController::viewWillAppear(animated);
    NewspaperSupport::attachToNavigationBar(this, m_progressView);
}

void QSNNewspaperController::viewWillDisappear(bool animated)
{
    QSBaseViewController::viewWillDisappear(animated);
    NewspaperSupport::detachFromNavigationBar(m_progressView, this);
    // Stops any reading aloud this page started, so it does not continue after the page has left
    // the screen.
    QSNSpeekNews::speekManager()->stopSpeech();
}

bool QSNNewspaperController::webViewShouldStartLoad(qh::WebView *webView, const qh::NavigationRequest &request)
{
    const QString text = request.url.toString();
    const bool r = m_webViewClick->webView(webView, text, nullptr, {}, request.type, nullptr, request);
    // Refused requests and non-link navigations (main-frame, subframe, script-driven) return the
    // dispatcher's answer unchanged. Only the main frame records the pending address and gets the
    // script.
    if (!r || !request.isLinkClick()) {
        if (r && request.isMainFrame) {
            m_pendingUrl = request.url;
            NewspaperSupport::applyShortScript(m_webView, request.url, m_isNotHomePage);
        }
        return r;
    }
    // The front page stays: the article opens above it.
    auto *page = new QSNNewsTextController;
    page->setUrl(QUrl(text));
    if (qh::NavigationStack *stack = navigationStack())
        stack->pushPage(page, true);
    else
        delete page;
    return false;
}

void QSNNewspaperController::webViewDidStartLoad(qh::WebView *webView)
{
    Q_UNUSED(webView)
    if (!m_isNotHomePage)
        return;
    const QUrl target = m_pendingUrl.isValid() ? m_pendingUrl : m_webView->url();
    NewspaperSupport::applyShortScript(m_webView, target, true);
    QSNWebWalletCookies::setPayCookie();
}

void QSNNewspaperController::webViewDidFinishLoad(qh::WebView *webView)
{
    // The share button is enabled on every finished load, front page included.
    if (rightBarItem())
        rightBarItem()->setEnabled(true);
    if (!m_isNotHomePage)
        return;
    // The text arrives asynchronously. Through the guarded pointer, the offer to read aloud is
    // skipped if this page has been destroyed in the meantime.
    QPointer<QSNNewspaperController> self(this);
    QSNWebViewLoadData::loadDataManager()->loadDataFromJS(webView, [self](const QString &text) {
        if (self)
            QSNSpeekNews::speekManager()->speechNews(text, self);
    });
}

void QSNNewspaperController::webViewDidFailLoad(qh::WebView *, const QString &)
{
}

void QSNNewspaperController::__showShare()
{
    if (!m_webView)
        return;
    QPointer<QSNNewspaperController> self(this);
    // The title is held in a shared string so that the first callback can hand it to the second.
    // The second uses whatever value has been stored by then, and an empty title falls back to the
    // paper's name.
    auto title = std::make_shared<QString>();
    m_webView->evaluateScript(QStringLiteral("document.title"),
                              [title](const QVariant &value) { *title = value.toString(); });
    m_webView->evaluateScript(QStringLiteral("location.href"), [self, title](const QVariant &href) {
        if (!self)
            return;
        const QString shareTitle = title->isEmpty() ? QStringLiteral("青禾晨报") : *title;
        QSNShareView::shareManager()->postSNSForPage(self, shareTitle, QStringLiteral("分享自 @青禾晨报 手机客户端"),
                                                     qh::Pictures::image(QStringLiteral("logo250_qs.png")),
                                                     href.toString(), QSNShareView::ThemeWeb);
    });
}
