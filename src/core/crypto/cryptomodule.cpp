// The crypto module: OpenSSL's libcrypto, loaded by the first encryption,
// signature or certificate check (see core/cryptokit.h).
#include "core/cryptokit.h"

#include <openssl/bio.h>
#include <openssl/core_dispatch.h>
#include <openssl/decoder.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>
#include <vector>

namespace {

// These deleters let std::unique_ptr free OpenSSL objects with their own free calls, so every
// early return below releases what was made.
struct PkeyDeleter
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct CtxDeleter
{
    void operator()(EVP_PKEY_CTX *ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct X509Deleter
{
    void operator()(X509 *x) const { X509_free(x); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
using Ctx = std::unique_ptr<EVP_PKEY_CTX, CtxDeleter>;
using X509Ptr = std::unique_ptr<X509, X509Deleter>;

const unsigned char *bytesOf(const QByteArray &bytes)
{
    return reinterpret_cast<const unsigned char *>(bytes.constData());
}

// Holds one decoded EVP_PKEY and makes a fresh context for each block, so no padding state carries
// from one call to the next.
class Key final : public CryptoKit::RsaKey
{
public:
    explicit Key(Pkey key)
        : m_key(std::move(key))
    {
    }

    // For RSA this is the modulus in bytes, e.g. 256 for a 2048-bit key. It is the most that
    // encrypt or decrypt writes here.
    int size() const override { return EVP_PKEY_get_size(m_key.get()); }

    QByteArray encryptBlock(const QByteArray &plain) const override { return run(plain, true); }
    QByteArray decryptBlock(const QByteArray &cipher) const override { return run(cipher, false); }

private:
    // Padding can only be set after init. OpenSSL's default OAEP digest and MGF1 digest are SHA-1,
    // matching the header. Any failing step returns null bytes.
    QByteArray run(const QByteArray &in, bool encrypt) const
    {
        Ctx ctx(EVP_PKEY_CTX_new(m_key.get(), nullptr));
        if (!ctx)
            return {};
        const int init = encrypt ? EVP_PKEY_encrypt_init(ctx.get()) : EVP_PKEY_decrypt_init(ctx.get());
        if (init != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING) != 1)
            return {};
        const int keyBytes = size();
        if (keyBytes <= 0)
            return {};
        // outLength goes in as the buffer's capacity and comes back as the bytes written. For a
        // 2048-bit key that is 256 for encryption, and at most 214 bytes of plaintext from
        // decryption, since OAEP with SHA-1 uses 42.
        size_t outLength = size_t(keyBytes);
        QByteArray out(keyBytes, Qt::Uninitialized);
        auto *to = reinterpret_cast<unsigned char *>(out.data());
        const int done = encrypt ? EVP_PKEY_encrypt(ctx.get(), to, &outLength, bytesOf(in), size_t(in.size()))
                                 : EVP_PKEY_decrypt(ctx.get(), to, &outLength, bytesOf(in), size_t(in.size()));
        if (done != 1)
            return {};
        out.truncate(qsizetype(outLength));
        return out;
    }

    Pkey m_key;
};

// Null when the bytes are not one DER certificate. d2i_X509 advances a local copy of the pointer,
// not `der`.
X509Ptr toX509(const QByteArray &der)
{
    const unsigned char *data = bytesOf(der);
    return X509Ptr(d2i_X509(nullptr, &data, long(der.size())));
}

class Kit final : public CryptoKit
{
public:
    std::unique_ptr<RsaKey> rsaKey(const QByteArray &pem, bool isPrivate) override
    {
        if (pem.isEmpty())
            return {};
        // On success the decoder writes the key into `key`. The null structure argument accepts
        // any structure, so PKCS#8 and PKCS#1 PEM forms both decode.
        EVP_PKEY *key = nullptr;
        const int selection = isPrivate ? OSSL_KEYMGMT_SELECT_PRIVATE_KEY : OSSL_KEYMGMT_SELECT_PUBLIC_KEY;
        std::unique_ptr<OSSL_DECODER_CTX, decltype(&OSSL_DECODER_CTX_free)> decoder(
            OSSL_DECODER_CTX_new_for_pkey(&key, "PEM", nullptr, "RSA", selection, nullptr, nullptr),
            OSSL_DECODER_CTX_free);
        const unsigned char *data = bytesOf(pem);
        size_t length = size_t(pem.size());
        // Frees any key the decoder may have left behind; freeing null does nothing.
        if (!decoder || OSSL_DECODER_from_data(decoder.get(), &data, &length) != 1 || !key) {
            EVP_PKEY_free(key);
            return {};
        }
        return std::make_unique<Key>(Pkey(key));
    }

    QByteArray signSha1(const QByteArray &pem, const QByteArray &data) override
    {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())), BIO_free);
        if (!bio)
            return {};
        Pkey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
        if (!key)
            return {};
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        // Two calls are made. The first, with a null buffer, gives the largest signature length;
        // the second signs into a buffer of that size and reports the length written, which the
        // truncate keeps.
        size_t length = 0;
        if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha1(), nullptr, key.get()) != 1
            || EVP_DigestSign(ctx.get(), nullptr, &length, bytesOf(data), size_t(data.size())) != 1)
            return {};
        QByteArray out(qsizetype(length), '\0');
        if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &length, bytesOf(data),
                           size_t(data.size()))
            != 1)
            return {};
        out.truncate(qsizetype(length));
        return out;
    }

    // The raw OpenSSL handles are freed by hand after the lambda. Every early return inside it
    // therefore reaches the same cleanup, and the answer stays false.
    bool verifyServerChain(const QList<QByteArray> &anchors, const QList<QByteArray> &chain, bool checkHost,
                           const QByteArray &host, bool hostIsAddress, QString *refusal) override
    {
        if (anchors.isEmpty() || chain.isEmpty())
            return false;
        X509_STORE *store = X509_STORE_new();
        STACK_OF(X509) *untrusted = sk_X509_new_null();
        X509_STORE_CTX *ctx = X509_STORE_CTX_new();
        std::vector<X509Ptr> held;
        bool trusted = false;
        [&] {
            if (!store || !untrusted || !ctx)
                return;
            // Anchors that fail to parse or to be added are skipped. The store keeps its own
            // reference to each added certificate, and `held` keeps ours.
            for (const QByteArray &pin : anchors) {
                X509Ptr x = toX509(pin);
                if (!x || X509_STORE_add_cert(store, x.get()) != 1)
                    continue;
                held.push_back(std::move(x));
            }
            if (held.empty())
                return;
            // A pinned intermediate or leaf is an anchor of its own.
            X509_STORE_set_flags(store, X509_V_FLAG_PARTIAL_CHAIN);
            X509Ptr leaf = toX509(chain.first());
            if (!leaf)
                return;
            // Intermediates go on the untrusted stack, which does not own them. `held` keeps them
            // alive until the stack is freed. One unreadable intermediate makes the whole check
            // fail.
            for (qsizetype i = 1; i < chain.size(); ++i) {
                X509Ptr x = toX509(chain.at(i));
                if (!x)
                    return;
                if (sk_X509_push(untrusted, x.get()) == 0)
                    return;
                held.push_back(std::move(x));
            }
            if (X509_STORE_CTX_init(ctx, store, leaf.get(), untrusted) != 1)
                return;
            X509_VERIFY_PARAM *param = X509_STORE_CTX_get0_param(ctx);
            // The leaf must be fit for a TLS server. With checkHost set, an empty host refuses;
            // otherwise the host is matched as an IP address or as a DNS name.
            X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
            if (checkHost) {
                if (host.isEmpty())
                    return;
                const int set = hostIsAddress ? X509_VERIFY_PARAM_set1_ip_asc(param, host.constData())
                                              : X509_VERIFY_PARAM_set1_host(param, host.constData(), size_t(host.size()));
                if (set != 1)
                    return;
            }
            // Only a result of 1 counts as trusted. The refusal text is OpenSSL's wording for the
            // context's error code.
            trusted = X509_verify_cert(ctx) == 1;
            if (!trusted && refusal)
                *refusal = QString::fromUtf8(X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx)));
        }();
        if (ctx)
            X509_STORE_CTX_free(ctx);
        if (untrusted)
            sk_X509_free(untrusted); // the certificates are held above
        if (store)
            X509_STORE_free(store);
        return trusted;
    }
};

} // namespace

// The module's one C entry, looked up by name. The static Kit is built on the first call and lives
// until exit, and every call returns the same pointer.
extern "C" Q_DECL_EXPORT CryptoKit *qh_crypto_kit()
{
    static Kit kit;
    return &kit;
}
