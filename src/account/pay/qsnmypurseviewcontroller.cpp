/*
 * Shows the user's wallet page in a web view. On load it asks the content service for the wallet
 * address with the user's token, then loads whatever address the model holds, keeping a progress
 * HUD over the window until the outcome is known. The web view callbacks set the wallet cookies at
 * each load start, answer "action:" links through a command gate instead of loading them, and take
 * the page's title once it has loaded. A progress strip follows the load percent and sits on the
 * navigation bar only while this page is showing, and the menu opens two pages on the wallet home
 * host.
 */
#include "account/pay/qsnmypurseviewcontroller.h"

#include "account/pay/qsnpayprogressview.h"
#include "account/pay/qsnsetcookie.h"

#include "pageparts/web/qsnwebcommandgate.h"

#include "core/appuserinformation.h"
#include "core/qsndefaultresult.h"
#include "core/qsnreplyenvelope.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/kits/analytics.h"
#include "platform/views/barbutton.h"
#include "platform/views/navigationbar.h"
#include "platform/views/navigationstack.h"
#include "platform/widgets/actionsheet.h"
#include "platform/widgets/progresshud.h"
#include "ui/trknavigationbuttonitem.h"
#include "platform/views/pictures.h"

#include <QUrl>

QSNMyPurseViewController::QSNMyPurseViewController(QWidget *parent)
    : QSBaseViewController(parent)
{
    setHidesBottomBarWhenPushed(true);
}

QSNMyPurseViewController::~QSNMyPurseViewController()
{
    // The strip has no parent until it is attached, and while attached it belongs to the bar; if
    // the bar has already destroyed it, the QPointer is null and this delete does nothing.
    delete _progressView;
}

void QSNMyPurseViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    setTitle(QStringLiteral("我的钱包"));
    initViewAndData();
    qh::Analytics::shared()->event(QStringLiteral("User_information_visit"));
}

void QSNMyPurseViewController::initViewAndData()
{
    _webView = new qh::WebView(this);
    _webView->setGeometry(rect());
    _webView->setDelegate(this);
    _webView->setPageBackground(QColor(235, 235, 242));
    _webView->show();
    _model = new QSNDefaultResult(this);
    // Made without a parent; viewWillAppear lays it on the navigation bar.
    _progressView = new QSNPayProgressView;
    // The web view reports whole percent and the strip takes a fraction, so 45 becomes 0.45.
    connect(_webView.data(), &qh::WebView::progressChanged, _progressView.data(),
            [this](int percent) { _progressView->setProgress(percent / 100.0); });
    // The page number is not used by the request.
    __requestNetworking(0);
    TRKNavigationButtonItem::buttonItemCustomWithImageName(QStringLiteral("icon50_back"), this,
                                                           &QSNMyPurseViewController::back, 0);
    TRKNavigationButtonItem::buttonItemCustomWithImageName(QStringLiteral("icon50_more_white"), this,
                                                           &QSNMyPurseViewController::__showPurseMessage, 1);
    if (auto *button = qobject_cast<qh::BarButton *>(rightBarItem()))
        button->setPicture(qh::Pictures::pixmap(QStringLiteral("icon50_more_white")));
}

void QSNMyPurseViewController::resizeEvent(QResizeEvent *event)
{
    QSBaseViewController::resizeEvent(event);
    if (_webView)
        _webView->setGeometry(rect());
}

void QSNMyPurseViewController::__updateData()
{
    // Asks again only when the session differs from the one the last request was made with.
    if (m_askedWith.changed())
        __requestNetworking(1);
}

void QSNMyPurseViewController::__requestNetworking(qint64)
{
    // Marks the session this request belongs to, so that __updateData can tell when a later login
    // needs a new address.
    m_askedWith.asked();
    qh::ProgressHud::show(QString(), window());
    // The reply can arrive after the page is gone; each callback checks this guard first.
    QPointer<QSNMyPurseViewController> self(this);
    QVariantMap parameters;
    parameters.insert(QStringLiteral("token"), AppUserInformation::shareUserInformation()->GetToken());
    _model->GET(
        qh::AppConfig::instance().contentUrl(QStringLiteral("Wallet&a=index")), parameters,
        [self](const QVariant &parsed) {
            if (!self)
                return;
            const QVariantMap reply = parsed.toMap();
            const bool answered = QSNReplyEnvelope::isContentSuccess(parsed);
            // A failed reply leaves the model as it was, so an address it held before is still
            // loaded below.
            if (answered)
                self->_model->initWithDictionary(reply.value(QStringLiteral("data")));
            const QUrl url = self->_model->url();
            if (url.isValid() && !url.isEmpty())
                self->_webView->loadUrl(url);
            // The HUD is simply dismissed only when the reply succeeded and gave an address; every
            // other case goes on to explain itself.
            if (answered && !url.isEmpty()) {
                qh::ProgressHud::dismiss(self->window());
                return;
            }
            // Without an address the page stays empty: the user hears why
            // instead of looking at a blank wallet (from the notice, when
            // the service no longer knows the session).
            const QString failed = QStringLiteral("加载失败");
            // A successful reply without an address shows "加载失败"; a refused reply shows the
            // service's own refusal text, with "加载失败" as its fallback; an empty result just
            // dismisses the HUD.
            const QString message = answered ? failed : QSNReplyEnvelope::refusalText(parsed, failed);
            if (message.isEmpty())
                qh::ProgressHud::dismiss(self->window());
            else
                qh::ProgressHud::showError(message, self->window());
        },
        [self](const QString &message) {
            // Transport failures show their own message.
            if (self)
                qh::ProgressHud::showError(message, self->window());
        });
}

void QSNMyPurseViewController::webViewDidStartLoad(qh::WebView *)
{
    QSNSetCookie::setWalletCookies(AppUserInformation::shareUserInformation()->deviceToken());
}

bool QSNMyPurseViewController::webViewShouldStartLoad(qh::WebView *webView, const qh::NavigationRequest &request)
{
    if (request.url.scheme() == QLatin1String("action")) {
        // The wallet's own page, on the wallet's sites or ours.
        static const QSNWebCommandGate gate(QStringList{QStringLiteral("action:back")}, [](const QUrl &url) {
            return QSNWebHosts::isWalletHost(url) || QSNWebHosts::isConfiguredHost(url);
        });
        if (gate.ask(webView ? webView->url() : QUrl(), request) == QSNWebCommandGate::Answer::Act)
            webView->goBack();
        // A command is not a page: loading it would only put an error page
        // in the history.
        return false;
    }
    return true;
}

void QSNMyPurseViewController::webViewDidFinishLoad(qh::WebView *webView)
{
    QPointer<QSNMyPurseViewController> self(this);
    // The title is read asynchronously; an empty one keeps the current title.
    webView->readGlobal(QStringLiteral("document.title"), [self](const QVariant &title) {
        if (self && !title.toString().isEmpty())
            self->setTitle(title.toString());
    });
}

void QSNMyPurseViewController::webViewDidFailLoad(qh::WebView *, const QString &error)
{
    qCInfo(lcWeb, "加载失败:%s", qPrintable(error));
}

void QSNMyPurseViewController::back()
{
    // Back walks the web history first and leaves the page only when there is nothing earlier to
    // go back to.
    if (_webView && _webView->canGoBack()) {
        _webView->goBack();
        return;
    }
    if (qh::NavigationStack *stack = navigationStack())
        stack->popPage(true);
}

void QSNMyPurseViewController::__showPurseMessage()
{
    auto *sheet = new qh::ActionSheet(QString(), QStringLiteral("取消"),
                                      {QStringLiteral("账号设置"), QStringLiteral("交易明细")});
    QPointer<QSNMyPurseViewController> self(this);
    sheet->setHandler([self, sheet](int index) {
        if (!self)
            return;
        // The choice is matched by button title, not position, so the order of the sheet's buttons
        // does not matter; the cancel button and anything else map to -1.
        const QString title = sheet->buttonTitle(index);
        self->actionSheetClickedButtonAtIndex(title == QStringLiteral("账号设置")   ? 0
                                              : title == QStringLiteral("交易明细") ? 1
                                                                                     : -1);
    });
    sheet->show(window());
}

void QSNMyPurseViewController::actionSheetClickedButtonAtIndex(int index)
{
    if (index != 0 && index != 1) {
        qCInfo(lcUi, "取消");
        return;
    }
    QUrl url(qh::AppConfig::instance().walletHome());
    url.setScheme(QStringLiteral("http"));
    url.setPath(index == 0 ? QStringLiteral("/wallet/mmanage") : QStringLiteral("/wallet/mlist"));
    url.setQuery(QString());
    if (_webView)
        _webView->loadUrl(url);
}

void QSNMyPurseViewController::viewWillAppear(bool animated)
{
    QSBaseViewController::viewWillAppear(animated);
    // Attached only when there is a stack with a bar; otherwise the strip stays detached and
    // hidden.
    if (_progressView && navigationStack() && navigationStack()->navigationBar())
        _progressView->attachTo(navigationStack()->navigationBar());
}

void QSNMyPurseViewController::viewWillDisappear(bool animated)
{
    QSBaseViewController::viewWillDisappear(animated);
    // Detaching removes the strip's resize filter from the bar and hides it.
    if (_progressView)
        _progressView->attachTo(nullptr);
}
