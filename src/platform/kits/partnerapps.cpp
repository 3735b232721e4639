/*
 * Records calls to the partner apps' client libraries in the kit journal and answers the installed
 * checks from settings. WeChat's registered app id and sent requests live in one shared state
 * object. Alipay result URLs are parsed here and passed on to the pending AlipayPayment callback.
 */
#include "partnerapps.h"

#include "kitjournal.h"
#include "paystandins.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace qh {

namespace {
struct WeChatState
{
    QString appId;
    QList<QVariantMap> requests;
};
WeChatState &wechat()
{
    static WeChatState state;
    return state;
}
// Reads a boolean setting under partners/, false when absent; for example key "qqInstalled" reads
// partners/qqInstalled.
bool installed(const char *key)
{
    return AppConfig::instance().flag(QStringLiteral("partners/") + QLatin1String(key), false);
}
} // namespace

bool WeChatApi::registerApp(const QString &appId)
{
    KitJournal::noteStandIn("WeChat");
    wechat().appId = appId;
    KitJournal::record(QStringLiteral("wechat.registerApp"));
    return true;
}

bool WeChatApi::isWXAppInstalled()
{
    return installed("wechatInstalled");
}

bool WeChatApi::sendReq(const QVariantMap &request)
{
    KitJournal::noteStandIn("WeChat");
    wechat().requests.append(request);
    KitJournal::record(QStringLiteral("wechat.sendReq"));
    // The request is kept even when WeChat is not installed; only the answer depends on the
    // setting.
    return isWXAppInstalled();
}

bool WeChatApi::handleOpenURL(const QUrl &url)
{
    KitJournal::record(QStringLiteral("wechat.handleOpenURL"));
    // Matches only when an app id was registered; for example id "wxAbc" accepts scheme "wxabc",
    // because the comparison ignores case.
    return !wechat().appId.isEmpty() && url.scheme().compare(wechat().appId, Qt::CaseInsensitive) == 0;
}

QString WeChatApi::registeredAppId()
{
    return wechat().appId;
}

QList<QVariantMap> WeChatApi::sentRequests()
{
    return wechat().requests;
}

void WeChatApi::reset()
{
    wechat() = WeChatState();
}

bool QQApi::isQQInstalled()
{
    KitJournal::noteStandIn("QQ");
    return installed("qqInstalled");
}

bool WeiboApi::isWeiboAppInstalled()
{
    KitJournal::noteStandIn("Weibo");
    return installed("weiboInstalled");
}

AlipayService *AlipayService::defaultService()
{
    static AlipayService *service = new AlipayService;
    return service;
}

bool AlipayService::isInstalled()
{
    KitJournal::noteStandIn("Alipay");
    return installed("alipayInstalled");
}

void AlipayService::processOrderWithPaymentResult(const QUrl &url, const ResultCallback &callback)
{
    KitJournal::noteStandIn("Alipay");
    m_processed.append(url);
    KitJournal::record(QStringLiteral("alipay.processOrderWithPaymentResult"));
    const QString query = url.query(QUrl::FullyDecoded);
    const QJsonDocument doc = QJsonDocument::fromJson(query.toUtf8());
    // A query that is not a JSON object ends the call, so neither the callback nor the pending
    // payment hears of it.
    if (!doc.isObject()) {
        qCInfo(lcKit, "Alipay: the result URL carries no readable result");
        return;
    }
    if (callback)
        callback(doc.object().toVariantMap());
    // The library then reports to the callback its payment started with.
    AlipayPayment::defaultService()->deliverResult(doc.object().toVariantMap());
}

} // namespace qh
