#pragma once

#include <QImage>
#include <QString>
#include <QUrl>

class QWidget;

namespace qh {
class Page;
class WebView;
} // namespace qh

// What the newspaper's web pages share: the e-paper addresses, the rule for
// the short page script object, the bar items' pictures and the thin bars
// they hang under the navigation bar.
namespace NewspaperSupport {

// The e-paper home page the tab shows (setting "epaper/home"; without it
// https on the e-paper host, path "/ipaper").
[[nodiscard]] QUrl epaperHomeUrl();
// The same site over plain HTTP, as the older e-paper page asks for it.
[[nodiscard]] QUrl epaperPlainHomeUrl();
// The app download link closed into the e-paper share texts.
[[nodiscard]] QString appDownloadLink();

// Whether a page at `url` gets the short script object: only pages of the
// configured hosts, and of the e-paper site only its "content_" pages.
[[nodiscard]] bool joinsShortScript(const QUrl &url);
// Sets the short script object up for the documents the web view makes
// next when `join` and the rule allow it, else takes it out.
void applyShortScript(qh::WebView *webView, const QUrl &url, bool join);

// Sets a bar item's picture by name (the items are made by the UI kit,
// which draws only its own pictures).
void setBarPicture(QWidget *item, const QString &name);

// Hangs `bar` at the foot of the page's navigation bar (2 points high,
// full width), or takes it off again.
void attachToNavigationBar(qh::Page *page, QWidget *bar);
void detachFromNavigationBar(QWidget *bar, QWidget *keeper);

} // namespace NewspaperSupport
