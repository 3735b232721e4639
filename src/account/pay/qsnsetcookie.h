#pragma once

#include "core/trkmodel.h"

#include <QList>
#include <QNetworkCookie>
#include <QString>

// The partner wallet's cookies in the web view's cookie store. They go to
// the configured wallet domain only (with a leading dot for a domain name,
// so that its every host gets them; an IP address takes them as it is),
// path "/", no expiry.
class QSNSetCookie : public TRKModel
{
    Q_OBJECT
public:
    // Empties the whole store (every domain), then sets "device" = "ios" and
    // "version" = the app's version. Returns the "device" cookie.
    static QList<QNetworkCookie> setPayCookie();
    // Nothing in the app calls it.
    static void setPurseCookie() { }

    // The wallet page's cookies, set on top of what the store holds:
    // "zraccesstoken" (the device token, or the configured placeholder),
    // "device", "version", and with a device token "deviceid" and
    // "zr_wallet_sign".
    static void setWalletCookies(const QString &deviceToken);

    // The cookie domain of the configured wallet domain.
    [[nodiscard]] static QString cookieDomain();
};
