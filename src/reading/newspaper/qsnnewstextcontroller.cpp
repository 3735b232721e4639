/*
 * Shows one e-paper article in the QSNWebView container. viewDidLoad sets the container to set pay
 * cookies and use JavaScript, adds its progress view and web back button, and loads the address if
 * one was given. The share button follows each load: it is disabled at start and on failure and
 * enabled on finish. Each finished load also offers to read the extracted text aloud. The
 * container's progress view is removed while the page is off screen and added back when it
 * returns.
 */
#include "reading/newspaper/qsnnewstextcontroller.h"

#include "platform/views/pictures.h"
#include "reading/newspaper/newspapersupport.h"
#include "reading/newspaper/qsnspeeknews.h"
#include "pageparts/share/qsnshareview.h"

#include "ui/trknavigationbuttonitem.h"

#include <memory>

QSNNewsTextController::QSNNewsTextController(QWidget *parent)
    : QSBaseViewController(parent)
{
}

QSNNewsTextController::~QSNNewsTextController() = default;

void QSNNewsTextController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    m_qsWebView = new QSNWebView(rect());
    // The delegate is set before any load, so the start, finish and failure callbacks of the first
    // load already reach this page.
    m_qsWebView->setDelegate(this);
    m_qsWebView->setIsSetPayCookie(true);
    m_qsWebView->setIsUseJS(true);
    m_qsWebView->setParent(this);
    m_qsWebView->show();
    m_qsWebView->addProgressView();
    m_qsWebView->showWebBackButton();
    // An empty address loads nothing and leaves a blank page.
    if (!m_url.toString().isEmpty())
        m_qsWebView->loadURLString(m_url.toString());
    TRKNavigationButtonItem::buttonItemCustomWithImageName(QStringLiteral("icon50_share2"), this,
                                                           &QSNNewsTextController::__showShare, 1);
    NewspaperSupport::setBarPicture(rightBarItem(), QStringLiteral("icon50_share2"));
}

void QSNNewsTextController::viewWillAppear(bool animated)
{
    QSBaseViewController::viewWillAppear(animated);
    // Back from a page pushed above: the bar goes under the navigation bar
    // again (the container took it off when this page left the screen).
    if (m_qsWebView)
        m_qsWebView->addProgressView();
}

void QSNNewsTextController::viewWillDisappear(bool animated)
{
    QSBaseViewController::viewWillDisappear(animated);
    if (m_qsWebView)
        m_qsWebView->removeProgressView();
}

void QSNNewsTextController::resizeEvent(QResizeEvent *event)
{
    QSBaseViewController::resizeEvent(event);
    if (m_qsWebView)
        m_qsWebView->setGeometry(rect());
}

void QSNNewsTextController::setShareEnabled(bool enabled)
{
    if (rightBarItem())
        rightBarItem()->setEnabled(enabled);
}

void QSNNewsTextController::QSNWebViewDidStartLoad(qh::WebView *)
{
    // Disabled while a load runs, so a share does not pick up the title and address of a page that
    // is only half loaded.
    setShareEnabled(false);
}

void QSNNewsTextController::QSNWebViewDidFinishLoad(qh::WebView *webView)
{
    setShareEnabled(true);
    QPointer<QSNNewsTextController> self(this);
    // The guarded pointer skips the offer to read aloud when the page has been destroyed before
    // the text arrives.
    QSNWebViewLoadData::loadDataManager()->loadDataFromJS(webView, [self](const QString &text) {
        if (self)
            QSNSpeekNews::speekManager()->speechNews(text, self);
    });
}

void QSNNewsTextController::QSNWebView_didFailLoadWithError(qh::WebView *, const QString &)
{
    setShareEnabled(false);
}

void QSNNewsTextController::__showShare()
{
    if (!m_qsWebView)
        return;
    // The title is stored in m_title through the guarded pointer, and the second callback reads
    // it. An empty title becomes the paper's name, and that name then stays in m_title until the
    // next share overwrites it.
    QPointer<QSNNewsTextController> self(this);
    qh::WebView *web = m_qsWebView->webView();
    web->evaluateScript(QStringLiteral("document.title"), [self](const QVariant &value) {
        if (self)
            self->m_title = value.toString();
    });
    web->evaluateScript(QStringLiteral("location.href"), [self](const QVariant &href) {
        if (!self)
            return;
        if (self->m_title.isEmpty())
            self->m_title = QStringLiteral("青禾晨报");
        QSNShareView::shareManager()->postSNSForPage(self, self->m_title, QStringLiteral("分享自 @青禾晨报 手机客户端"),
                                                     qh::Pictures::image(QStringLiteral("logo250_qs.png")),
                                                     href.toString(), QSNShareView::ThemeWeb);
    });
}
