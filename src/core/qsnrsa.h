#pragma once

#include "core/trkmodel.h"

#include <QByteArray>
#include <QString>

#include <memory>

// RSA encryption with the public key and decryption with the private key
// of two PEM files named by the settings keys/rsaPublicKeyFile and
// keys/rsaPrivateKeyFile (empty: no key installed, and the operations
// answer the empty text).
//
// Scheme: RSA-OAEP (SHA-1, MGF1-SHA-1). A text longer than one block is
// cut into blocks of (key bytes - 42) UTF-8 bytes; the cipher blocks are
// joined and written in Base64. Decryption undoes exactly that. Any
// failure answers the empty text; neither keys nor texts are logged.
class QSNRsa : public TRKModel
{
    Q_OBJECT
public:
    static QSNRsa *rsaManager();

    // Reads the key files the settings name.
    QSNRsa();
    // Reads the given PEM files (either may be empty).
    QSNRsa(const QString &publicKeyPath, const QString &privateKeyPath);
    ~QSNRsa() override;

    [[nodiscard]] QString publicKeyPath() const { return _publicKeyPath; }
    [[nodiscard]] QString privateKeyPath() const { return _privateKeyPath; }
    [[nodiscard]] bool hasPublicKey() const;
    [[nodiscard]] bool hasPrivateKey() const;

    [[nodiscard]] QString encryptWithString(const QString &text) const;
    [[nodiscard]] QString decryptWithString(const QString &text) const;

private:
    struct Handler;
    QString _publicKeyPath;
    QString _privateKeyPath;
    std::unique_ptr<Handler> _handler;
};
