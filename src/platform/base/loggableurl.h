#pragma once

#include <QString>

class QUrl;

namespace qh {
// What of an outside URL may go into the log: its scheme and host only.
// Return URLs of partners carry codes, tokens and payment results in the
// path, query, fragment or user info, so none of those is ever written.
[[nodiscard]] QString loggableUrl(const QString &url);

// A navigation's address for the log, without its query, as the engine
// hands it over. Under a scheme other than the web's, a host that QUrl read
// as an IPv4 address is not shown: QUrl writes a number there as an address
// ("com.mirelo.qhz://1002" becomes "com.mirelo.qhz://0.0.3.234"), which no
// page wrote. (The app's own links are logged as written when they open.)
[[nodiscard]] QString loggableNavigation(const QUrl &url);
} // namespace qh
