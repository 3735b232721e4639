/*
 * Hosts the advert's web page in a web container that is made when the view loads and resized with
 * the page. Flags read from the advert record turn on the wallet cookie, the script bridge and the
 * share button. The container's load callbacks then enable the share button only after a load
 * finishes. Leaving the navigation stack closes the container, but being covered by another page
 * does not.
 */
#include "reading/web/qswebviewcontroller.h"

#include "pageparts/share/qsnshareview.h"
#include "platform/views/pictures.h"

#include "core/qsnreplyenvelope.h"
#include "platform/views/barbutton.h"
#include "platform/views/navigationstack.h"
#include "ui/trknavigationbuttonitem.h"

#include <memory>

QSWebViewController::QSWebViewController(QWidget *parent)
    : QSBaseViewController(parent)
{
    setHidesBottomBarWhenPushed(true);
}

QSWebViewController::~QSWebViewController() = default;

bool QSWebViewController::flag(const char *name) const
{
    // A missing record counts as off, and so does a property whose integer reading is zero; any
    // non-zero reading turns the flag on.
    return m_result && QSNReplyEnvelope::integerValue(m_result->property(name)) != 0;
}

void QSWebViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    // Made inside the page: a web view made without a parent and moved into
    // the window afterwards changes the window under a tap still being
    // delivered.
    _qsWebView = new QSNWebView(rect(), this);
    _qsWebView->setDelegate(this);
    _qsWebView->setIsSetPayCookie(flag("nativepay"));
    _qsWebView->setIsUseJS(flag("jsbridge"));
    _qsWebView->show();
    _qsWebView->addProgressView();
    _qsWebView->showWebBackButton();
    // An empty URL skips loading and leaves the container empty.
    if (!m_url.toString().isEmpty())
        _qsWebView->loadURLString(m_url.toString());
    if (flag("menushare")) {
        // Remembered so that setShareEnabled changes the right bar item only when that item is
        // this share button.
        m_hasShare = true;
        TRKNavigationButtonItem::buttonItemCustomWithImageName(QStringLiteral("icon50_share2"), this,
                                                               &QSWebViewController::_showShare, 1);
        if (auto *button = qobject_cast<qh::BarButton *>(rightBarItem()))
            button->setPicture(QPixmap::fromImage(qh::Pictures::image(QStringLiteral("icon50_share2"))));
    }
}

void QSWebViewController::resizeEvent(QResizeEvent *event)
{
    QSBaseViewController::resizeEvent(event);
    if (_qsWebView)
        _qsWebView->setGeometry(rect());
}

void QSWebViewController::viewWillDisappear(bool animated)
{
    QSBaseViewController::viewWillDisappear(animated);
    // Covered by a page pushed over it (the advert's article, a pay link),
    // it must come back as the user left it, with its back / close pair;
    // only a page leaving its stack closes the container.
    const qh::NavigationStack *stack = navigationStack();
    // A page with no stack at all also counts as leaving.
    const bool leaving = !stack || !stack->pages().contains(this);
    if (_qsWebView && leaving)
        _qsWebView->closeWebView();
}

void QSWebViewController::setShareEnabled(bool enabled)
{
    // Without a share button this does nothing, so the load callbacks have no effect on pages that
    // lack one.
    if (m_hasShare && rightBarItem())
        rightBarItem()->setEnabled(enabled);
}

void QSWebViewController::QSNWebViewDidStartLoad(qh::WebView *)
{
    setShareEnabled(false);
}

void QSWebViewController::QSNWebViewDidFinishLoad(qh::WebView *)
{
    setShareEnabled(true);
}

void QSWebViewController::QSNWebView_didFailLoadWithError(qh::WebView *, const QString &)
{
    setShareEnabled(false);
}

void QSWebViewController::_showShare()
{
    if (!_qsWebView)
        return;
    // Guarded so that the script reply can tell whether the page was destroyed before it arrived.
    QPointer<QSWebViewController> self(this);
    qh::WebView *web = _qsWebView->webView();
    // The two scripts share one string. The title callback fills it, and the link callback, asked
    // for second, reads it, using a fixed title when it is empty.
    auto title = std::make_shared<QString>();
    web->evaluateScript(QStringLiteral("document.title"), [title](const QVariant &value) { *title = value.toString(); });
    web->evaluateScript(QStringLiteral("location.href"), [self, title](const QVariant &href) {
        if (!self)
            return;
        const QString shareTitle = title->isEmpty() ? QStringLiteral("青禾晨报") : *title;
        QSNShareView::shareManager()->postSNSForPage(self, shareTitle, QStringLiteral("分享自青禾自媒体"),
                                                     qh::Pictures::image(QStringLiteral("logo250_qs.png")),
                                                     href.toString(), QSNShareView::ThemeWeb);
    });
}
