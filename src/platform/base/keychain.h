#pragma once

#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace qh {

// The keychain item store: generic items addressed by a service name, each
// holding attributes ("account", ...). The phone keeps these in its
// keychain; here an owner-only file in the profile stands in for it.
class KeychainStore
{
public:
    virtual ~KeychainStore() = default;
    [[nodiscard]] virtual std::optional<QVariantMap> item(const QString &service) const = 0;
    virtual bool setItem(const QString &service, const QVariantMap &attributes) = 0;
    virtual bool removeItem(const QString &service) = 0;
};

class FileKeychainStore final : public KeychainStore
{
public:
    explicit FileKeychainStore(QString path);
    std::optional<QVariantMap> item(const QString &service) const override;
    bool setItem(const QString &service, const QVariantMap &attributes) override;
    bool removeItem(const QString &service) override;

private:
    QString m_path;
};

namespace Keychain {
// The store in use: a file store in the profile unless a test set another.
KeychainStore *store();
void setStore(std::unique_ptr<KeychainStore> store); // null: back to the profile's file
} // namespace Keychain

} // namespace qh
