/*
 * Finds and loads the crypto module, then asks the module's exported entry for the kit.
 */
#include "core/cryptokit.h"

#include "platform/base/appmodule.h"
#include "platform/base/logging.h"

CryptoKit *CryptoKit::instance()
{
    // Runs once. A failed load stores null, so every later call returns null without trying to
    // load again.
    static CryptoKit *const kit = [] {
        const qh::AppModule module{QStringLiteral("libqh_crypto.so"), "QH_CRYPTO_MODULE",
                                   QStringLiteral(QH_CRYPTO_MODULE_PATH), QH_CRYPTO_KIT_ENTRY};
        QString path;
        if (const auto entry = reinterpret_cast<QhCryptoKitEntry>(module.resolve(&path))) {
            qCInfo(lcApp) << "module loaded from" << path;
            return entry();
        }
        return static_cast<CryptoKit *>(nullptr);
    }();
    return kit;
}
