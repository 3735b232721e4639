/*
 * Keeps keychain items as one map from service name to attribute map in a single file, which every
 * call reads whole and every change rewrites whole, and picks the store the rest of the app uses.
 * The profile's file store is built on first use and rebuilt when the profile's keychain path
 * changes. A store set through setStore() stays until it is replaced.
 */
#include "keychain.h"

#include "profile.h"
#include "securefile.h"

namespace qh {

FileKeychainStore::FileKeychainStore(QString path)
    : m_path(std::move(path))
{
}

std::optional<QVariantMap> FileKeychainStore::item(const QString &service) const
{
    // Every lookup rereads the file, so a change made through another store object on the same
    // path shows at once.
    const QVariantMap all = SecureFile::readMap(m_path);
    const auto it = all.find(service);
    if (it == all.end())
        return std::nullopt;
    return it->toMap();
}

bool FileKeychainStore::setItem(const QString &service, const QVariantMap &attributes)
{
    QVariantMap all = SecureFile::readMap(m_path);
    // Replaces any earlier attributes of the service wholesale rather than merging them.
    all.insert(service, attributes);
    return SecureFile::writeMap(m_path, all);
}

bool FileKeychainStore::removeItem(const QString &service)
{
    QVariantMap all = SecureFile::readMap(m_path);
    // Removing a service that is not there returns false and leaves the file alone.
    if (all.remove(service) == 0)
        return false;
    return SecureFile::writeMap(m_path, all);
}

namespace Keychain {

namespace {
struct Current {
    std::unique_ptr<KeychainStore> store;
    // Empty for a store set through setStore(), which a later profile change therefore never
    // replaces.
    QString filePath; // set while the store is the profile's file store
};
Current &current()
{
    static Current c;
    return c;
}
}

KeychainStore *store()
{
    Current &c = current();
    // The file store follows the profile, which tests move between folders.
    const bool fileStoreOutOfDate = !c.filePath.isEmpty() && c.filePath != Profile::keychainFile();
    if (!c.store || fileStoreOutOfDate) {
        Profile::requireChosen("the keychain");
        c.filePath = Profile::keychainFile();
        c.store = std::make_unique<FileKeychainStore>(c.filePath);
    }
    return c.store.get();
}

void setStore(std::unique_ptr<KeychainStore> store)
{
    Current &c = current();
    c.store = std::move(store);
    // With a null store, the next store() call builds the profile's file store again.
    c.filePath.clear();
}

} // namespace Keychain

} // namespace qh
