#include "qsnrsa.h"

#include "platform/base/appconfig.h"
#include "platform/base/logging.h"

#include <QFile>

#include <openssl/core_dispatch.h>
#include <openssl/decoder.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <mutex>

namespace {
// OAEP with SHA-1 takes 2 × 20 + 2 bytes of every block.
constexpr int oaepOverhead = 42;

struct PkeyDeleter
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct CtxDeleter
{
    void operator()(EVP_PKEY_CTX *ctx) const { EVP_PKEY_CTX_free(ctx); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
using Ctx = std::unique_ptr<EVP_PKEY_CTX, CtxDeleter>;

QByteArray readPem(const QString &path)
{
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcApp) << "RSA key file cannot be read";
        return {};
    }
    return file.readAll();
}

Pkey importKey(const QByteArray &pem, bool isPrivate)
{
    if (pem.isEmpty())
        return {};
    // Any PEM structure of an RSA key: PKCS#8 or PKCS#1 private keys,
    // "PUBLIC KEY" or "RSA PUBLIC KEY" public ones.
    EVP_PKEY *key = nullptr;
    const int selection = isPrivate ? OSSL_KEYMGMT_SELECT_PRIVATE_KEY : OSSL_KEYMGMT_SELECT_PUBLIC_KEY;
    std::unique_ptr<OSSL_DECODER_CTX, decltype(&OSSL_DECODER_CTX_free)> decoder(
        OSSL_DECODER_CTX_new_for_pkey(&key, "PEM", nullptr, "RSA", selection, nullptr, nullptr),
        OSSL_DECODER_CTX_free);
    const auto *data = reinterpret_cast<const unsigned char *>(pem.constData());
    size_t length = size_t(pem.size());
    if (!decoder || OSSL_DECODER_from_data(decoder.get(), &data, &length) != 1 || !key) {
        EVP_PKEY_free(key);
        qCWarning(lcApp) << "RSA key file holds no usable" << (isPrivate ? "private" : "public") << "RSA key";
        return {};
    }
    return Pkey(key);
}

Ctx oaepContext(EVP_PKEY *key, bool encrypt)
{
    Ctx ctx(EVP_PKEY_CTX_new(key, nullptr));
    if (!ctx)
        return {};
    const int init = encrypt ? EVP_PKEY_encrypt_init(ctx.get()) : EVP_PKEY_decrypt_init(ctx.get());
    if (init != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING) != 1)
        return {};
    return ctx;
}
} // namespace

struct QSNRsa::Handler
{
    Pkey publicKey;
    Pkey privateKey;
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
    _handler->publicKey = importKey(readPem(_publicKeyPath), false);
    _handler->privateKey = importKey(readPem(_privateKeyPath), true);
}

QSNRsa::~QSNRsa() = default;

bool QSNRsa::hasPublicKey() const
{
    return bool(_handler->publicKey);
}

bool QSNRsa::hasPrivateKey() const
{
    return bool(_handler->privateKey);
}

QString QSNRsa::encryptWithString(const QString &text) const
{
    EVP_PKEY *key = _handler->publicKey.get();
    if (!key || text.isEmpty())
        return {};
    const int keyBytes = EVP_PKEY_get_size(key);
    const int blockBytes = keyBytes - oaepOverhead;
    if (blockBytes <= 0)
        return {};
    Ctx ctx = oaepContext(key, true);
    if (!ctx)
        return {};
    const QByteArray plain = text.toUtf8();
    QByteArray cipher;
    for (qsizetype at = 0; at < plain.size(); at += blockBytes) {
        const QByteArray block = plain.mid(at, blockBytes);
        size_t outLength = size_t(keyBytes);
        QByteArray out(keyBytes, Qt::Uninitialized);
        if (EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &outLength,
                             reinterpret_cast<const unsigned char *>(block.constData()), size_t(block.size()))
            != 1)
            return {};
        cipher.append(out.constData(), qsizetype(outLength));
    }
    return QString::fromLatin1(cipher.toBase64());
}

QString QSNRsa::decryptWithString(const QString &text) const
{
    EVP_PKEY *key = _handler->privateKey.get();
    if (!key || text.isEmpty())
        return {};
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const int keyBytes = EVP_PKEY_get_size(key);
    if (!decoded || keyBytes <= 0 || decoded.decoded.isEmpty() || decoded.decoded.size() % keyBytes != 0)
        return {};
    Ctx ctx = oaepContext(key, false);
    if (!ctx)
        return {};
    QByteArray plain;
    for (qsizetype at = 0; at < decoded.decoded.size(); at += keyBytes) {
        size_t outLength = size_t(keyBytes);
        QByteArray out(keyBytes, Qt::Uninitialized);
        if (EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &outLength,
                             reinterpret_cast<const unsigned char *>(decoded.decoded.constData() + at), size_t(keyBytes))
            != 1)
            return {};
        plain.append(out.constData(), qsizetype(outLength));
    }
    return QString::fromUtf8(plain);
}
