/*
 * Resets the web cookie store, then sets the wallet's two cookies for the configured wallet
 * domain, reduced to its host.
 */
#include "pageparts/web/qsnwebwalletcookies.h"

#include "platform/base/appconfig.h"
#include "platform/widgets/webview.h"

#include <QUrl>

namespace QSNWebWalletCookies {

void setPayCookie()
{
    qh::WebView::deleteAllCookies();
    QString domain = qh::AppConfig::instance().walletDomain();
    // The setting may carry a port; cookies are per host.
    const QUrl asUrl(QStringLiteral("http://") + domain);
    // For wallet.example:8443 the parsed host wallet.example is used; when parsing yields no host,
    // the raw setting stays.
    if (asUrl.isValid() && !asUrl.host().isEmpty())
        domain = asUrl.host();
    qh::WebView::setCookie(domain, QStringLiteral("/"), QStringLiteral("device"), QStringLiteral("ios"));
    qh::WebView::setCookie(domain, QStringLiteral("/"), QStringLiteral("version"),
                           qh::AppConfig::instance().appVersion());
}

} // namespace QSNWebWalletCookies
