#pragma once

#include <QString>

// Passwords as the development server keeps them in its accounts file: a
// salted PBKDF2-HMAC-SHA256 hash (OpenSSL's libcrypto), never the password.
// Written "pbkdf2-sha256$ROUNDS$SALT$HASH" (salt and hash in base64), so a
// later server can raise the rounds and still read what an earlier one wrote.
namespace qh::dev::PasswordHash {

// A new hash of `password` with a fresh random salt; empty when libcrypto
// cannot give random bytes or a hash (the password is then kept nowhere).
[[nodiscard]] QString make(const QString &password);

// Whether `password` is the one `stored` was made from. False for anything
// that is not a hash of this form.
[[nodiscard]] bool matches(const QString &password, const QString &stored);

// Whether `stored` reads as a hash of this form.
[[nodiscard]] bool isHash(const QString &stored);

} // namespace qh::dev::PasswordHash
