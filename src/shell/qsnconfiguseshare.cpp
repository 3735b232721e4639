/*
 * Sets up the share and analytics clients from the settings' "keys/" entries and passes incoming
 * URLs and the becoming-active event to the share client. configuseSDK gives the share client its
 * app key before any platform credentials, and the same service key starts analytics.
 */
#include "qsnconfiguseshare.h"

#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/kits/analytics.h"
#include "platform/kits/shareservice.h"

namespace {
QString key(const char *name)
{
    // The name is joined to "keys/", so key("qqAppId") reads the setting "keys/qqAppId".
    return qh::AppConfig::instance().value(QStringLiteral("keys/") + QLatin1String(name));
}
} // namespace

QSNConfiguseShare *QSNConfiguseShare::configuseManager()
{
    static QSNConfiguseShare *manager = new QSNConfiguseShare;
    return manager;
}

void QSNConfiguseShare::configuseSDK()
{
    const qh::AppConfig &config = qh::AppConfig::instance();
    const QString version = config.appVersion();
    const QString serviceKey = key("service");
    qh::ShareService *share = qh::ShareService::shared();
    share->setAppKey(serviceKey);
    qCInfo(lcApp).noquote() << "version" << version;
    qh::Analytics *analytics = qh::Analytics::shared();
    analytics->start(serviceKey, 1, QString());
    analytics->setAppVersion(version);
    share->setWeChat(key("wechatAppId"), key("wechatAppSecret"), QString());
    // QQ gets the web home address as its third argument and Weibo the wallet home address; WeChat
    // gets an empty text there.
    share->setQQ(key("qqAppId"), key("qqAppKey"), config.webHome());
    share->setSinaSSO(key("weiboAppKey"), key("weiboAppSecret"), config.walletHome());
}

bool QSNConfiguseShare::handleOpenURL(const QUrl &url)
{
    return qh::ShareService::shared()->handleOpenURL(url);
}

void QSNConfiguseShare::become()
{
    qh::ShareService::shared()->applicationDidBecomeActive();
}
