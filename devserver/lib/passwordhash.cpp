/*
 * Hashes and checks passwords with PBKDF2-HMAC-SHA256 from OpenSSL's libcrypto. make draws a
 * random salt, derives kHashBytes with kRounds, and joins scheme, rounds, base64 salt and base64
 * hash with '$'. matches and isHash both go through parse, which rejects anything not of that
 * four-part form. matches then derives with the rounds and salt read from the stored text, not
 * with kRounds, so hashes written with other round counts still check.
 */
#include "passwordhash.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace qh::dev::PasswordHash {

namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");
// Enough to make guessing slow, few enough that a login of a registered
// account stays well under a tenth of a second.
constexpr int kRounds = 100000;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// A stored hash is never trusted to set an unbounded amount of work.
constexpr int kMostRounds = 10000000;

QByteArray derive(const QString &password, const QByteArray &salt, int rounds)
{
    const QByteArray secret = password.toUtf8();
    // The output buffer is sized to kHashBytes. When derivation fails, an empty array comes back;
    // make treats it as failure, and in matches it cannot equal a 32-byte stored hash.
    QByteArray out(kHashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), rounds, EVP_sha256(), kHashBytes,
                          reinterpret_cast<unsigned char *>(out.data()))
        != 1)
        return {};
    return out;
}

struct Parsed
{
    int rounds = 0;
    QByteArray salt;
    QByteArray hash;
};

bool parse(const QString &stored, Parsed *parsed)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    // Base64 never uses '$', so a well-formed hash splits into exactly four parts.
    if (parts.size() != 4 || parts.at(0) != kScheme)
        return false;
    bool ok = false;
    parsed->rounds = parts.at(1).toInt(&ok);
    const auto decode = [](const QString &text, QByteArray *into) {
        // AbortOnBase64DecodingErrors makes a stray character fail the decode instead of being
        // skipped. An empty salt or hash is refused as well.
        const auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        *into = result.decoded;
        return bool(result) && !into->isEmpty();
    };
    // Rounds must lie in 1..kMostRounds and the stored hash must be exactly kHashBytes long, so
    // the comparison in matches always covers equal sizes.
    return ok && parsed->rounds > 0 && parsed->rounds <= kMostRounds && decode(parts.at(2), &parsed->salt)
        && decode(parts.at(3), &parsed->hash) && parsed->hash.size() == kHashBytes;
}

} // namespace

QString make(const QString &password)
{
    QByteArray salt(kSaltBytes, '\0');
    // Without random bytes no hash is made, and the caller receives an empty string instead of a
    // hash with a predictable salt.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), kSaltBytes) != 1)
        return {};
    const QByteArray hash = derive(password, salt, kRounds);
    if (hash.isEmpty())
        return {};
    return kScheme + QLatin1Char('$') + QString::number(kRounds) + QLatin1Char('$') + QString::fromLatin1(salt.toBase64())
        + QLatin1Char('$') + QString::fromLatin1(hash.toBase64());
}

bool matches(const QString &password, const QString &stored)
{
    Parsed parsed;
    if (!parse(stored, &parsed))
        return false;
    const QByteArray hash = derive(password, parsed.salt, parsed.rounds);
    // CRYPTO_memcmp takes the same time wherever the bytes differ, so timing does not reveal how
    // much of the hash matched.
    return hash.size() == parsed.hash.size() && CRYPTO_memcmp(hash.constData(), parsed.hash.constData(), size_t(hash.size())) == 0;
}

bool isHash(const QString &stored)
{
    Parsed parsed;
    return parse(stored, &parsed);
}

} // namespace qh::dev::PasswordHash
