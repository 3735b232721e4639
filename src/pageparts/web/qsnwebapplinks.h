#pragma once

#include <QString>

// The app's own links ("com.mirelo.qhz://ID") inside its web pages. A page
// asks for one as it asks for a command, and it acts as a command does
// (QSNWebCommandGate: the page's own document on one of the app's hosts,
// never a frame of another site, never through a redirect): the article
// opens in the app, as the same URL handed to the app opens it. The id is
// read as the page wrote it, never from what QUrl made of it; a link whose
// text the page did not tell opens nothing. Nothing of it is loaded.
namespace QSNWebAppLinks {

// Makes every web view take the app's links this way; before the first one.
void install();

// The scheme of the app's links, without "://".
[[nodiscard]] QString scheme();

} // namespace QSNWebAppLinks
