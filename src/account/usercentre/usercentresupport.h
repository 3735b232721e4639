#pragma once

#include <QImage>
#include <QString>
#include <QtGlobal>

namespace qh {
class Page;
} // namespace qh

// What the "我的" tab and the settings page share.
namespace QSUserCentre {

// The bound mobile number as the personal settings show it: empty up to 5
// characters, the 4th to the 7th replaced by "****" from 7 characters on,
// and a 6-character number as it stands (there is nothing to mask after
// its 3rd character that would leave its end readable).
[[nodiscard]] QString maskedMobile(const QString &mobile);

// Bytes of every file under the profile's caches folder.
[[nodiscard]] quint64 cacheSize();
// Whole mebibytes, rounded down, as "%.1f M" ("12.0 M", "0.0 M").
[[nodiscard]] QString cacheSizeString(quint64 bytes);
[[nodiscard]] inline QString cacheSizeString() { return cacheSizeString(cacheSize()); }
// Removes everything under the caches folder, the stored
// "historicalRecords" and the picture caches; false when something under
// the caches folder could not be removed.
[[nodiscard]] bool clearCaches();

// The feedback service kit's page, presented from `from` inside a
// navigation stack of its own with a "关闭" item; `title` names it. When the
// kit cannot make its page, the message bar says why.
void openFeedback(qh::Page *from, const QString &title);

// Pushes the page registered under `className` on `from`'s stack; false
// when the class is unknown or `from` is in no stack.
bool pushPage(qh::Page *from, const QString &className);

// The share panel with the given content (no analytics theme).
void share(const QString &title, const QString &subTitle, const QImage &image, const QString &link);

// The app's download page on the product web site.
[[nodiscard]] QString downloadLink();

} // namespace QSUserCentre
