/*
 * Encrypts and decrypts texts block by block with the RSA keys of two PEM files. The constructor
 * reads the files into a Handler at once. The first call to any has- or crypt method imports both
 * keys through CryptoKit under std::call_once and wipes the PEM bytes, so each key is parsed at
 * most once. rsaManager shares one instance built from the settings.
 */
#include "qsnrsa.h"

#include "platform/base/appconfig.h"
#include "platform/base/logging.h"

#include "core/cryptokit.h"

#include <QFile>

#include <mutex>

namespace {
// OAEP with SHA-1 takes 2 × 20 + 2 bytes of every block.
constexpr int oaepOverhead = 42;

QByteArray readPem(const QString &path)
{
    // No path configured gives no bytes, and importKey then answers no key.
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcApp) << "RSA key file cannot be read";
        return {};
    }
    return file.readAll();
}

std::unique_ptr<CryptoKit::RsaKey> importKey(QByteArray &pem, bool isPrivate)
{
    if (pem.isEmpty())
        return {};
    CryptoKit *kit = CryptoKit::instance();
    // With no CryptoKit instance there is no key, and the warning below is logged.
    std::unique_ptr<CryptoKit::RsaKey> key = kit ? kit->rsaKey(pem, isPrivate) : nullptr;
    // The PEM bytes are zeroed and released whether or not the import worked; the import runs only
    // once, so nothing later needs them.
    pem.fill('\0');
    pem.clear();
    if (!key)
        qCWarning(lcApp) << "RSA key file holds no usable" << (isPrivate ? "private" : "public") << "RSA key";
    return key;
}
} // namespace

// The key files are read at once, the keys made of them at their first
// use: that loads the crypto module, which no first screen needs.
struct QSNRsa::Handler
{
    QByteArray publicPem;
    QByteArray privatePem;
    std::once_flag imported;
    std::unique_ptr<CryptoKit::RsaKey> publicKey;
    std::unique_ptr<CryptoKit::RsaKey> privateKey;

    void import()
    {
        std::call_once(imported, [this] {
            publicKey = importKey(publicPem, false);
            privateKey = importKey(privatePem, true);
        });
    }
};

QSNRsa *QSNRsa::rsaManager()
{
    static QSNRsa *shared = nullptr;
    static std::once_flag once;
    std::call_once(once, [] { shared = new QSNRsa; });
    return shared;
}

QSNRsa::QSNRsa()
    : QSNRsa(qh::AppConfig::instance().value(QStringLiteral("keys/rsaPublicKeyFile")),
             qh::AppConfig::instance().value(QStringLiteral("keys/rsaPrivateKeyFile")))
{
}

QSNRsa::QSNRsa(const QString &publicKeyPath, const QString &privateKeyPath)
    : _publicKeyPath(publicKeyPath.isEmpty() ? QString() : publicKeyPath)
    , _privateKeyPath(privateKeyPath.isEmpty() ? QString() : privateKeyPath)
    , _handler(std::make_unique<Handler>())
{
    _handler->publicPem = readPem(_publicKeyPath);
    _handler->privatePem = readPem(_privateKeyPath);
}

QSNRsa::~QSNRsa() = default;

bool QSNRsa::hasPublicKey() const
{
    _handler->import();
    return bool(_handler->publicKey);
}

bool QSNRsa::hasPrivateKey() const
{
    _handler->import();
    return bool(_handler->privateKey);
}

QString QSNRsa::encryptWithString(const QString &text) const
{
    if (text.isEmpty())
        return {};
    _handler->import();
    const CryptoKit::RsaKey *key = _handler->publicKey.get();
    if (!key)
        return {};
    const int blockBytes = key->size() - oaepOverhead;
    if (blockBytes <= 0)
        return {};
    const QByteArray plain = text.toUtf8();
    QByteArray cipher;
    // With a 256-byte key, 500 UTF-8 bytes become blocks of 214, 214 and 72 bytes, giving 768
    // cipher bytes before Base64.
    for (qsizetype at = 0; at < plain.size(); at += blockBytes) {
        const QByteArray block = key->encryptBlock(plain.mid(at, blockBytes));
        // One failing block fails the whole text: the answer is empty, never a partial cipher.
        if (block.isEmpty())
            return {};
        cipher.append(block);
    }
    return QString::fromLatin1(cipher.toBase64());
}

QString QSNRsa::decryptWithString(const QString &text) const
{
    if (text.isEmpty())
        return {};
    _handler->import();
    const CryptoKit::RsaKey *key = _handler->privateKey.get();
    if (!key)
        return {};
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const int keyBytes = key->size();
    // Invalid Base64, an empty result, or a length that is not a whole number of key-sized blocks
    // answers empty. For a 256-byte key, 768 bytes is three blocks; 700 is refused.
    if (!decoded || keyBytes <= 0 || decoded.decoded.isEmpty() || decoded.decoded.size() % keyBytes != 0)
        return {};
    QByteArray plain;
    for (qsizetype at = 0; at < decoded.decoded.size(); at += keyBytes) {
        const QByteArray block = key->decryptBlock(decoded.decoded.mid(at, keyBytes));
        // An empty block decrypts to nothing, which is no failure.
        if (block.isNull())
            return {};
        plain.append(block);
    }
    // The plain bytes are joined before UTF-8 decoding, so a character split across two blocks
    // comes back whole.
    return QString::fromUtf8(plain);
}
