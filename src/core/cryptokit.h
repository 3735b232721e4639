#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

// What the app asks of OpenSSL's libcrypto: RSA encryption of texts, RSA
// signatures of pay orders, and the check of a server's certificates
// against pinned ones. It lives in a module of its own (libqh_crypto.so),
// loaded by the first use: no first screen needs it, and mapping libcrypto
// with the app cost every start. Everything crossing between the app and
// the module goes through this abstract class, which needs no symbols of
// the other side.
class CryptoKit
{
public:
    // An RSA key read from PEM.
    class RsaKey
    {
    public:
        virtual ~RsaKey() = default;
        // Bytes of one cipher block.
        [[nodiscard]] virtual int size() const = 0;
        // RSA-OAEP (SHA-1, MGF1-SHA-1) of one block; null bytes on failure.
        [[nodiscard]] virtual QByteArray encryptBlock(const QByteArray &plain) const = 0;
        [[nodiscard]] virtual QByteArray decryptBlock(const QByteArray &cipher) const = 0;
    };

    // Loads the module once; null (logged) when it cannot be found.
    static CryptoKit *instance();

    // The RSA key in `pem` (PKCS#8 or PKCS#1 private keys, "PUBLIC KEY" or
    // "RSA PUBLIC KEY" public ones); null when it holds no usable key.
    [[nodiscard]] virtual std::unique_ptr<RsaKey> rsaKey(const QByteArray &pem, bool isPrivate) = 0;
    // The RSA signature over the SHA-1 of `data` (PKCS#1 v1.5) with the
    // private key in `pem`; null bytes on any failure.
    [[nodiscard]] virtual QByteArray signSha1(const QByteArray &pem, const QByteArray &data) = 0;
    // Whether `chain` (DER, leaf first) verifies as a TLS server's chain up
    // to one of `anchors` (DER), which are the only trust anchors (a pinned
    // intermediate or leaf is an anchor of its own). With `checkHost` the
    // leaf must name `host` (an address when `hostIsAddress`). `refusal`
    // gets the reason when it does not verify.
    [[nodiscard]] virtual bool verifyServerChain(const QList<QByteArray> &anchors, const QList<QByteArray> &chain,
                                                 bool checkHost, const QByteArray &host, bool hostIsAddress,
                                                 QString *refusal) = 0;

protected:
    virtual ~CryptoKit() = default;
};

extern "C" {
using QhCryptoKitEntry = CryptoKit *(*)();
}
#define QH_CRYPTO_KIT_ENTRY "qh_crypto_kit"
