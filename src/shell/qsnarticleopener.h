#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace qh {
class NavigationStack;
}

// Opens the pages that start-up hands the user to: the article page by
// document id (notifications, the app's URL scheme, launch adverts) and
// the advertisement web page. Both are made by class name, so they open as
// soon as their subsystem registers them; until then the request is only
// written down (requests(), and the log), and nothing is pushed.
namespace QSNArticleOpener {

inline const QString kArticlePageClass = QStringLiteral("QSNTextContentsViewController");
inline const QString kAdvertPageClass = QStringLiteral("QSWebViewController");

// Makes the article page (its "docid" set, and "url" when given) and pushes
// it, animated, on `stack`. Returns whether a page was pushed.
bool pushArticle(qh::NavigationStack *stack, const QString &docid, const QUrl &url = {});
// Makes the advertisement web page with `link` and the advert record
// (`advert`, a QObject) and pushes it on `stack`.
bool pushAdvertPage(qh::NavigationStack *stack, const QUrl &link, QObject *advert);

// The navigation stack of the page in front (the key window's top-most
// page), or the tab bar's selected stack when there is no window yet.
[[nodiscard]] qh::NavigationStack *topNavigationStack();
// The navigation stack that is the tab bar's selected page.
[[nodiscard]] qh::NavigationStack *selectedTabStack();

// Every request so far, oldest first: "open article <id>",
// "open advert page <link>".
[[nodiscard]] QStringList requests();
void clearRequests();

} // namespace QSNArticleOpener
