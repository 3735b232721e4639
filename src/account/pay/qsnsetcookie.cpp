/*
 * Writes the partner wallet's cookies into the web view's store, all on path "/" and all on one
 * domain derived from the configured wallet domain. cookieDomain strips any port and puts a dot
 * before a domain name, and both setters route every cookie through the local set helper.
 */
#include "account/pay/qsnsetcookie.h"

#include "platform/base/appconfig.h"
#include "platform/widgets/webview.h"

#include <QHostAddress>
#include <QUrl>

namespace {
const QString kPath = QStringLiteral("/");

void set(const QString &name, const QString &value)
{
    qh::WebView::setCookie(QSNSetCookie::cookieDomain(), kPath, name, value);
}
} // namespace

QString QSNSetCookie::cookieDomain()
{
    const QString setting = qh::AppConfig::instance().walletDomain();
    // The setting may carry a port; cookies belong to hosts.
    const QUrl asUrl(QStringLiteral("http://") + setting);
    const QString host = asUrl.isValid() && !asUrl.host().isEmpty() ? asUrl.host() : setting;
    // An IP address, a dotless name or a name that already starts with a dot is returned as is.
    if (QHostAddress(host).isNull() && host.contains(QLatin1Char('.')) && !host.startsWith(QLatin1Char('.')))
        return QLatin1Char('.') + host;
    return host;
}

QList<QNetworkCookie> QSNSetCookie::setPayCookie()
{
    qh::WebView::deleteAllCookies();
    set(QStringLiteral("device"), QStringLiteral("ios"));
    set(QStringLiteral("version"), qh::AppConfig::instance().appVersion());
    QNetworkCookie device("device", "ios");
    device.setDomain(cookieDomain());
    device.setPath(kPath);
    return {device};
}

void QSNSetCookie::setWalletCookies(const QString &deviceToken)
{
    const QString placeholder =
        qh::AppConfig::instance().value(QStringLiteral("wallet/tokenPlaceholder"), QStringLiteral("000"));
    set(QStringLiteral("zraccesstoken"), deviceToken.isEmpty() ? placeholder : deviceToken);
    set(QStringLiteral("device"), QStringLiteral("ios"));
    set(QStringLiteral("version"), qh::AppConfig::instance().appVersion());
    if (deviceToken.isEmpty())
        return;
    set(QStringLiteral("deviceid"), deviceToken);
    set(QStringLiteral("zr_wallet_sign"), deviceToken);
}
