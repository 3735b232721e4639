/*
 * Shows the service's page for a scanned login code in a qh::WebView and acts as that view's
 * delegate. _configuseView, run from viewDidLoad, loads the stored url when it is http or https
 * and adds a back button that pops to the root page. When menushare is nonzero it also adds a
 * share button, disabled while a page loads. webViewShouldStartLoad decides each request: it
 * injects the short script object, hands http links to QSNWebViewClick when jsbridge is 1, and
 * turns gated action:login and action:cancel links into a login request through QSNChange or a
 * pop. A progress view follows loading and sits on the navigation bar only while the page is
 * visible.
 */
#include "account/pay/qsnscanloginviewcontroller.h"

#include "account/pay/qsnpayprogressview.h"
#include "account/pay/qsnsetcookie.h"

#include "core/appuserinformation.h"
#include "core/qsnchange.h"
#include "core/qsnnetworkrequest.h"
#include "core/qsnreplyenvelope.h"
#include "core/trkmodel.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/views/barbutton.h"
#include "platform/views/navigationbar.h"
#include "platform/views/navigationstack.h"
#include "platform/widgets/progresshud.h"
#include "pageparts/web/qsnjavascript.h"
#include "pageparts/web/qsnwebcommandgate.h"
#include "pageparts/web/qsnwebviewclick.h"
#include "ui/trknavigationbuttonitem.h"
#include "platform/views/pictures.h"

#include <QUrl>

#include <memory>

namespace {
QSNScanLoginViewController::ShareHandler &shareHandler()
{
    // One function-local handler is shared by every page and stays empty until setShareHandler is
    // called.
    static QSNScanLoginViewController::ShareHandler handler;
    return handler;
}
} // namespace

void QSNScanLoginViewController::setShareHandler(ShareHandler handler)
{
    shareHandler() = std::move(handler);
}

QSNScanLoginViewController::QSNScanLoginViewController(QWidget *parent)
    : QSBaseViewController(parent)
{
    setHidesBottomBarWhenPushed(true);
}

QSNScanLoginViewController::~QSNScanLoginViewController()
{
    // The progress view has no parent, so the page deletes it. If it is already gone, the QPointer
    // is null and deleting null does nothing.
    delete _progressView;
}

void QSNScanLoginViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    _configuseView();
}

void QSNScanLoginViewController::_configuseView()
{
    _webViewClick = new QSNWebViewClick(this);
    _webView = new qh::WebView(this);
    _webView->setGeometry(rect());
    _webView->setDelegate(this);
    _webView->setPageBackground(Qt::white);
    _webView->show();
    __setProgress();
    const QUrl target = QUrl::fromUserInput(m_url);
    // Only http and https addresses are loaded. Anything else leaves the view empty.
    if (target.isValid() && (target.scheme() == QLatin1String("http") || target.scheme() == QLatin1String("https")))
        _webView->loadUrl(target);
    // The back button takes slot 0 and the share button slot 1. Because url and menushare are read
    // here, their setters must run before viewDidLoad.
    TRKNavigationButtonItem::buttonItemCustomWithImageName(QStringLiteral("icon50_back"), this,
                                                           &QSNScanLoginViewController::popToRootViewController, 0);
    if (m_menushare != 0) {
        TRKNavigationButtonItem::buttonItemCustomWithImageName(QStringLiteral("icon50_share2"), this,
                                                               &QSNScanLoginViewController::_showShare, 1);
        if (auto *button = qobject_cast<qh::BarButton *>(rightBarItem()))
            button->setPicture(qh::Pictures::pixmap(QStringLiteral("icon50_share2")));
    }
}

void QSNScanLoginViewController::__setProgress()
{
    _progressView = new QSNPayProgressView;
    connect(_webView.data(), &qh::WebView::progressChanged, _progressView.data(),
            [this](int percent) { _progressView->setProgress(percent / 100.0); });
}

void QSNScanLoginViewController::resizeEvent(QResizeEvent *event)
{
    QSBaseViewController::resizeEvent(event);
    if (_webView)
        _webView->setGeometry(rect());
}

void QSNScanLoginViewController::viewWillAppear(bool animated)
{
    QSBaseViewController::viewWillAppear(animated);
    // Attached only when the page is on a stack that has a bar. viewDidDisappear detaches it so it
    // is not left on the bar for the next page.
    if (_progressView && navigationStack() && navigationStack()->navigationBar())
        _progressView->attachTo(navigationStack()->navigationBar());
}

void QSNScanLoginViewController::viewDidDisappear(bool animated)
{
    QSBaseViewController::viewDidDisappear(animated);
    if (_progressView)
        _progressView->attachTo(nullptr);
}

void QSNScanLoginViewController::setShareEnabled(bool enabled)
{
    // Without a share button there is nothing to enable.
    if (m_menushare != 0 && rightBarItem())
        rightBarItem()->setEnabled(enabled);
}

void QSNScanLoginViewController::webViewDidStartLoad(qh::WebView *)
{
    setShareEnabled(false);
    // Only exactly 1 sets the pay cookie, and it does so as each load starts.
    if (m_nativepay == 1)
        QSNSetCookie::setPayCookie();
}

void QSNScanLoginViewController::webViewDidFinishLoad(qh::WebView *)
{
    setShareEnabled(true);
}

void QSNScanLoginViewController::webViewDidFailLoad(qh::WebView *, const QString &error)
{
    setShareEnabled(false);
    qCInfo(lcWeb, "error %s", qPrintable(error));
}

bool QSNScanLoginViewController::webViewShouldStartLoad(qh::WebView *webView, const qh::NavigationRequest &request)
{
    const QString scheme = request.url.scheme();
    // Main-frame http and https requests get the script when jsbridge is nonzero. http loads
    // directly unless jsbridge is 1, when QSNWebViewClick's answer decides. https always loads,
    // action links never load, and any other scheme is allowed.
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    // The short script object goes into every page this view loads next; it
    // carries the user's token, so only pages of the configured hosts get it.
    if (web && m_jsbridge != 0 && request.isMainFrame)
        QSNJavascript::setShortJsWithWebView(webView, request.url);
    if (scheme == QLatin1String("http")) {
        if (m_jsbridge != 1)
            return true;
        return _webViewClick->webView(webView, request.url.toString(), nullptr, {}, request.type, nullptr, request);
    }
    if (web)
        return true;
    if (scheme == QLatin1String("action")) {
        // Only the service's own confirmation page may log a screen in with
        // this user's session, or close this page.
        static const QSNWebCommandGate gate(QStringList{QStringLiteral("action:login"), QStringLiteral("action:cancel")});
        // The gate judges the request together with the current page's address. Only an Act answer
        // runs the command: login sends the request, and cancel pops.
        if (gate.ask(webView ? webView->url() : QUrl(), request) == QSNWebCommandGate::Answer::Act) {
            if (request.url.toString() == QLatin1String("action:login"))
                scanCodeLogin();
            else
                popToRootViewController();
        }
        // Commands are no pages.
        return false;
    }
    return true;
}

void QSNScanLoginViewController::scanCodeLogin()
{
    QSNChange::Order order;
    order.url = qh::AppConfig::instance().contentUrl(QStringLiteral("User&a=qrdologin"));
    order.parameters = {{QStringLiteral("qrdata"), m_codeData},
                        {QStringLiteral("token"), AppUserInformation::shareUserInformation()->GetToken()}};
    // A code logs one screen in once: confirmed again while it is out, it
    // waits for that answer.
    order.key = QStringLiteral("User&a=qrdologin\n") + m_codeData;
    // The key joins the endpoint and the code text with a newline.
    order.page = this;
    order.wait = QStringLiteral("授权中");
    QPointer<QSNScanLoginViewController> self(this);
    // Runs only when the service took the request and the page still exists. close set to 1 pops
    // to the root page.
    order.acted = [self](const QSNChange::Outcome &outcome) {
        if (!outcome.taken() || !self)
            return;
        const QVariantMap data = QSNReplyEnvelope::data(outcome.reply).toMap();
        if (QSNReplyEnvelope::integerValue(data.value(QStringLiteral("close"))) == 1)
            self->popToRootViewController();
        qCDebug(lcHttp, "jsonObject errcode 0");
    };
    // Taken shows the success text. Refused shows the refusal text, or nothing when that text is
    // empty. Failed gets the default message.
    order.told = [](const QSNChange::Outcome &outcome) {
        switch (outcome.result) {
        case QSNChange::Result::Taken:
            return QSNChange::Told::success(QStringLiteral("登陆成功"));
        case QSNChange::Result::Refused: {
            // The notice's word, when the session is what was refused.
            const QString refusal = QSNReplyEnvelope::refusalText(outcome.reply, QStringLiteral("授权失败"));
            return refusal.isEmpty() ? QSNChange::Told::nothing() : QSNChange::Told::error(refusal);
        }
        case QSNChange::Result::Failed:
            break;
        }
        return QSNChange::defaultTold(outcome);
    };
    QSNChange::send(std::move(order));
}

void QSNScanLoginViewController::_showShare()
{
    if (!_webView)
        return;
    QPointer<QSNScanLoginViewController> self(this);
    // The shared string carries document.title from the first script's answer into the second,
    // which pairs it with location.href. An empty title falls back to a fixed name.
    auto title = std::make_shared<QString>();
    _webView->evaluateScript(QStringLiteral("document.title"), [title](const QVariant &value) { *title = value.toString(); });
    _webView->evaluateScript(QStringLiteral("location.href"), [self, title](const QVariant &href) {
        // Gone on before the page answered: the panel would open over another.
        if (!self || !self->isFrontPage())
            return;
        const QString shareTitle = title->isEmpty() ? QStringLiteral("青禾晨报") : *title;
        // Without a handler the share is only logged.
        if (shareHandler())
            shareHandler()(shareTitle, href.toString(), self->window());
        else
            qCInfo(lcUi, "share panel not available");
    });
}

void QSNScanLoginViewController::popToRootViewController()
{
    // With no stack, nothing happens.
    if (qh::NavigationStack *stack = navigationStack())
        stack->popToRoot(true);
}
