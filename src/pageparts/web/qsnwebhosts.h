#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// The hosts whose pages the app trusts: the content service, the web host
// (where the partner wallet's pay links live) and the e-paper site, each
// from the settings. Pages on them get the page script object and may send
// commands that act for the user; any other site gets neither.
namespace QSNWebHosts {

// "host" or "host:port" as the settings give it, for the address tests
// that look for a host name followed by a path.
[[nodiscard]] QString contentHostName();
[[nodiscard]] QString webHostName();
[[nodiscard]] QString epaperHostName();
// The content service's test host (setting "service/contentTest"); empty
// when none is configured.
[[nodiscard]] QString contentTestHostName();

// Exact scheme, host and port of `url` against one configured host. A
// setting with a scheme allows that scheme only; a bare host allows http
// and https.
[[nodiscard]] bool isContentHost(const QUrl &url);
[[nodiscard]] bool isWebHost(const QUrl &url);
[[nodiscard]] bool isEpaperHost(const QUrl &url);
// Any of the three.
[[nodiscard]] bool isConfiguredHost(const QUrl &url);
// The partner wallet's own sites (settings "wallet/domain", "wallet/home"
// and "wallet/payhost"), where the wallet page leads.
[[nodiscard]] bool isWalletHost(const QUrl &url);

// The origins ("http://host:port") of the three, as a page's
// location.protocol + "//" + location.host reads them.
[[nodiscard]] QStringList configuredOrigins();

} // namespace QSNWebHosts
