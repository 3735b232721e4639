#include "account/pay/qspayviewcontroller.h"

#include "account/pay/qsnsetcookie.h"

#include "pageparts/web/qsnwebcommandgate.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/views/navigationstack.h"
#include "platform/widgets/progresshud.h"

#include <QUrl>

namespace {

QString authority(const QUrl &url)
{
    return url.port() < 0 ? url.host() : url.host() + QLatin1Char(':') + QString::number(url.port());
}

// "host" or "host:port" of a setting written with or without a scheme.
QString settingAuthority(const QString &setting)
{
    const QUrl url = setting.contains(QLatin1String("://")) ? QUrl(setting) : QUrl(QStringLiteral("http://") + setting);
    return url.isValid() ? authority(url) : QString();
}

bool isWebScheme(const QUrl &url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

} // namespace

QSPayViewController::QSPayViewController(QWidget *parent)
    : QSBaseViewController(parent)
{
    setHidesBottomBarWhenPushed(true);
}

QSPayViewController::~QSPayViewController() = default;

QSPayViewController::LinkKind QSPayViewController::linkKind(const QUrl &url)
{
    if (!url.isValid() || !isWebScheme(url))
        return LinkKind::None;
    const QString at = authority(url);
    const QString domain = settingAuthority(qh::AppConfig::instance().walletDomain());
    const QString payHost = settingAuthority(qh::AppConfig::instance().walletPayHost());
    const bool onDomain = !domain.isEmpty() && at.compare(domain, Qt::CaseInsensitive) == 0;
    const bool onPayHost = !payHost.isEmpty() && at.compare(payHost, Qt::CaseInsensitive) == 0;
    const QString path = url.path();
    if (onDomain && path == QLatin1String("/payment/alipay/pay"))
        return LinkKind::AlipayPay;
    if (onPayHost && path == QLatin1String("/mpay/closePage"))
        return LinkKind::ClosePage;
    if (onDomain && path == QLatin1String("/payment/wxpay/apppay"))
        return LinkKind::WeChatPay;
    return LinkKind::None;
}

bool QSPayViewController::parseReturnURL(const QString &URLString, PayResult *result)
{
    const QUrl url(URLString);
    const QString appId = PayTool::wechatPayAppId();
    if (appId.isEmpty() || url.scheme().compare(appId, Qt::CaseInsensitive) != 0 || url.host() != QLatin1String("pay")
        || url.path() != QLatin1String("/") || !url.query(QUrl::FullyEncoded).startsWith(QLatin1String("returnKey")))
        return false;
    PayResult out;
    for (const QString &item : url.query(QUrl::FullyEncoded).split(QLatin1Char('&'))) {
        const QStringList pieces = item.split(QLatin1Char('='));
        if (pieces.first() != QLatin1String("ret"))
            continue;
        bool isNumber = false;
        const int ret = pieces.size() == 2 ? pieces.last().toInt(&isNumber) : 0;
        if (isNumber && ret == 0)
            out = {1, QStringLiteral("支付成功")};
        else if (isNumber && ret == -2)
            out = {3, QStringLiteral("取消支付")};
        else
            out = {2, QStringLiteral("支付失败")}; // -1, any other code, or no number at all
        break;
    }
    if (result)
        *result = out;
    return true;
}

void QSPayViewController::payHandleURLString(const QString &URLString)
{
    PayResult result;
    if (!parseReturnURL(URLString, &result))
        return;
    PayTool::sharedPayTool()->report(result.state, result.message, PayTool::WeChatPay);
}

QList<QNetworkCookie> QSPayViewController::addRequestCookie()
{
    return QSNSetCookie::setPayCookie();
}

void QSPayViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    _webView = new qh::WebView(this);
    _webView->setGeometry(rect());
    _webView->setDelegate(this);
    _webView->show();
    QSNSetCookie::setPayCookie();
    const QUrl url(m_URLString);
    if (url.isValid() && isWebScheme(url))
        _webView->loadUrl(url);
    else if (!m_URLString.isEmpty())
        qCWarning(lcWeb, "pay page: not a web address, nothing loaded");
    setTitle(title());
}

void QSPayViewController::resizeEvent(QResizeEvent *event)
{
    QSBaseViewController::resizeEvent(event);
    if (_webView)
        _webView->setGeometry(rect());
}

bool QSPayViewController::isWalletPage(const QUrl &url)
{
    if (!url.isValid() || !isWebScheme(url))
        return false;
    const QString at = authority(url);
    for (const QString &setting : {qh::AppConfig::instance().walletDomain(), qh::AppConfig::instance().walletPayHost()}) {
        const QString wanted = settingAuthority(setting);
        if (!wanted.isEmpty() && at.compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool QSPayViewController::webViewShouldStartLoad(qh::WebView *webView, const qh::NavigationRequest &request)
{
    const LinkKind kind = linkKind(request.url);
    if (kind == LinkKind::None)
        return true;
    // An order is built from the link itself: only the wallet's own page
    // may hand one over, never a page the wallet led elsewhere or a foreign
    // frame inside it.
    if (!QSNWebCommandGate::admits(webView ? webView->url() : QUrl(), request, &QSPayViewController::isWalletPage)) {
        // The engine told of this navigation's start but tells of no end
        // once it is refused: the wait it showed would stay, and hold every
        // tap of the page behind it.
        if (showsFeedback())
            qh::ProgressHud::dismiss(window());
        return false;
    }
    switch (kind) {
    case LinkKind::AlipayPay:
    case LinkKind::WeChatPay:
        payWithLink(kind == LinkKind::WeChatPay, request);
        return false;
    case LinkKind::ClosePage:
        closePage();
        return false;
    case LinkKind::None:
        break;
    }
    return true;
}

void QSPayViewController::payWithLink(bool weChat, const qh::NavigationRequest &request)
{
    // The order is read from the link as the wallet's page wrote it: QUrl
    // reads "subject=100%" (a stray "%", refused) and "subject=100%25" (a
    // "%", paid as written) alike. A link the page did not tell is read
    // from what QUrl made of it, where that has one reading.
    QPointer<QSPayViewController> self(this);
    const QUrl url = request.url;
    _webView->askedAddress(request, [self, weChat, url](const std::optional<QString> &text) {
        if (!self)
            return;
        PayToolModel order;
        if (text)
            order = weChat ? PayToolModel::payWeiXinModelWithUrl(*text) : PayToolModel::payZhiFuBaoModelWithUrl(*text);
        else
            order = weChat ? PayToolModel::payWeiXinModelWithUrl(url) : PayToolModel::payZhiFuBaoModelWithUrl(url);
        PayTool::sharedPayTool()->payType(weChat ? PayTool::WeChatPay : PayTool::Alipay, order, self.data());
    });
}

bool QSPayViewController::showsFeedback() const
{
    return !m_closing && navigationStack() && navigationStack()->topPage() == this;
}

void QSPayViewController::webViewDidStartLoad(qh::WebView *)
{
    if (showsFeedback())
        qh::ProgressHud::show(QStringLiteral("加载中"), window());
}

void QSPayViewController::webViewDidFinishLoad(qh::WebView *)
{
    if (showsFeedback())
        qh::ProgressHud::dismiss(window());
}

void QSPayViewController::webViewDidFailLoad(qh::WebView *, const QString &)
{
    if (showsFeedback())
        qh::ProgressHud::showError(QStringLiteral("加载失败"), window());
}

void QSPayViewController::payToolPayState(int state, const QString &message, int)
{
    // Closing first: the page's disappearance takes the overlay down, and
    // the result has to stay on screen after it.
    QWidget *hudWindow = window();
    closePage();
    if (state == 1)
        qh::ProgressHud::showSuccess(message, hudWindow);
    else if (state == 2 || state == 3)
        // The wallet reports some refusals and unconfirmed payments with no
        // text; an error mark alone would say nothing.
        qh::ProgressHud::showError(message.isEmpty() ? QStringLiteral("支付未完成，请稍后查看订单状态") : message,
                                   hudWindow);
}

void QSPayViewController::closePage()
{
    qh::NavigationStack *stack = navigationStack();
    if (stack && stack->topPage() == this) {
        m_closing = true;
        if (_webView)
            _webView->stopLoading();
        stack->popPage(true);
    }
}
