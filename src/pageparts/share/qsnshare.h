#pragma once

#include <QImage>
#include <QString>

// The share operation any page can run: composes the platform's share text
// after fixed rules, hands text, picture, title and link to the share
// service client and starts that platform's action on the page selected in
// the tab bar. The outcome is the client's; nothing is reported back.
namespace QSNShare {

// `shareType` is a platform name of the share client: "qq", "sina",
// "wxsession", "wxtimeline" or "qzone" (exact, case-sensitive). An unknown
// name prepares no content; its action still runs.
void POSTSNSWithTitle(const QString &title, const QString &subTitle, const QImage &image,
                      const QString &urlResource, const QString &shareType);

// A middle part of `image` as a thumbnail; the app logo is kept whole.
// Nothing in the app calls it.
[[nodiscard]] QImage scrollImageWithImage(const QImage &image);

// The app's download link that closes every share note (setting
// "share/downloadLink").
[[nodiscard]] QString downloadLink();

// The text handed to the client for `shareType`; a null string when that
// platform is given no text. What POSTSNSWithTitle sets.
[[nodiscard]] QString shareText(const QString &title, const QString &subTitle, const QString &urlResource,
                                const QString &shareType);

} // namespace QSNShare
