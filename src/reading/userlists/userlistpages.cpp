/*
 * Registers the reader's list page with the page registry and watches the stored user record,
 * emptying the lists' cached replies when the user logs out or is replaced. The watch keeps the
 * last seen uid in a shared string captured by its slot, and clearing walks the controller's cache
 * keys through both the memory tier and the disk tier.
 */
#include "reading/userlists/userlistpages.h"

#include "reading/userlists/qshistoryandcollectionviewcontroller.h"

#include "core/appuserinformation.h"
#include "core/trkcache.h"
#include "platform/base/userdefaults.h"
#include "platform/views/pageregistry.h"

#include <QPointer>

#include <memory>

void registerReadingUserListPages()
{
    qh::PageRegistry::instance().registerPage<QSHistoryAndCollectionViewController>(
        QSHistoryAndCollectionViewController::kClassName);
    QSNUserListCaches::installSessionWatch();
}

namespace QSNUserListCaches {

namespace {
QString storedUid()
{
    // An absent or non-dictionary record gives an empty map, so the uid reads as empty.
    const QVariantMap record = qh::UserDefaults::standard()->value(AppUserInformation::kUserInformationKey).toMap();
    return record.value(QStringLiteral("uid")).toString().trimmed();
}
} // namespace

void clear()
{
    TRKCache *cache = TRKCache::sharedCache();
    for (const QString &key : QSHistoryAndCollectionViewController::cacheKeys()) {
        cache->removeMemoryCacheDataForKey(key);
        cache->removeDiskCacheDataForKey(key);
    }
}

void installSessionWatch()
{
    qh::UserDefaults *defaults = qh::UserDefaults::standard();
    // The static guarded pointer makes a second install return early while the watcher lives; the
    // watcher is parented to the defaults object, so it goes when that object goes.
    static QPointer<QObject> watcher;
    if (watcher)
        return;
    watcher = new QObject(defaults);
    auto lastUid = std::make_shared<QString>(storedUid());
    QObject::connect(defaults, &qh::UserDefaults::changed, watcher, [lastUid](const QString &key) {
        if (key != AppUserInformation::kUserInformationKey)
            return;
        const QString uid = storedUid();
        const bool loggedOut = !AppUserInformation::isLogin();
        // An edit of the same user's record (nickname, avatar) keeps the lists.
        if (loggedOut || (!lastUid->isEmpty() && uid != *lastUid))
            clear();
        *lastUid = loggedOut ? QString() : uid;
    });
}

} // namespace QSNUserListCaches
