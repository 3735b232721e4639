#pragma once

// The partner wallet's cookies for web pages that may lead to a payment:
// the web cookie store is emptied, then "device" = "ios" and "version" =
// the app's version are set for the wallet's domain, path "/".
namespace QSNWebWalletCookies {
void setPayCookie();
}
