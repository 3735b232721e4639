/*
 * Provides a loopback HTTP server whose replies misbehave on purpose, and OpenSSL helpers that
 * make keys and certificates while the tests run and turn them into Qt types. HostileServer keeps
 * each socket's incoming bytes in m_buffers until the headers and the declared body have arrived,
 * records the request in m_seen and lets answer() choose a reply from the path. All outgoing bytes
 * pass through write(), which adds them to m_sent. makeCert builds a certificate from a CertRecipe
 * and either self-signs it or signs it with an issuer's key. shared_ptr with custom deleters owns
 * the OpenSSL objects.
 */
#pragma once

// Loopback peers that misbehave the way hostile or broken servers do, and
// certificates made at test time for the pinning checks.

#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace peers {

// An HTTP/1.1 server on loopback whose replies are chosen by path:
//   /ok                small JSON reply
//   /endless           a body without an end, written as fast as it is read
//   /declared-huge     a Content-Length of 200 MB, then silence
//   /drip              one byte every 50 ms of a 10,000-byte body
//   /to/<code>/<url>   a redirect (301, 302, 307, 308) to the rest of the path
//   /hang              accepts and never answers
// Every request is recorded with its path and body.
class HostileServer : public QObject
{
public:
    // One parsed request: method and path are the first two space-separated tokens of the request
    // line, and body is exactly Content-Length bytes after the blank line.
    struct Seen
    {
        QByteArray method;
        QByteArray path;
        QByteArray body;
    };

    // Sockets are parented to the server so any still open die with it, and a disconnect deletes
    // them earlier.
    HostileServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several queued connections, so the loop
            // drains them all.
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                s->setParent(this);
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { onRead(s); });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        // Port 0 lets the system choose a free port, and url() reads it back. The handler is
        // connected before listening so no early connection is missed.
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    [[nodiscard]] QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    [[nodiscard]] const QList<Seen> &seen() const { return m_seen; }
    // Sums every byte handed to QTcpSocket::write, not the bytes the peer has actually read.
    [[nodiscard]] qint64 bytesSent() const { return m_sent; }

private:
    // Runs on each readyRead. A request can arrive in pieces, so the per-socket buffer keeps its
    // contents across calls until a whole request is present.
    void onRead(QTcpSocket *s)
    {
        QByteArray &buf = m_buffers[s];
        buf += s->readAll();
        if (buf.startsWith('\x16')) {
            // A TLS hello to this plain server: answer in plain text.
            m_buffers.remove(s);
            write(s, "HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n");
            s->disconnectFromHost();
            return;
        }
        // Headers not complete yet: the buffer is kept and the next readyRead tries again.
        const qsizetype end = buf.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buf.left(end);
        qsizetype length = 0;
        // The match ignores case, and mid(15) skips the fifteen characters of "content-length:".
        // Splitting on '\n' leaves a '\r' that trimmed() removes. A missing or unparsable value
        // gives 0, so the body is empty. If the header repeats, the last one wins.
        for (const QByteArray &line : head.split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        // If the headers end at index 100 with length 20, the buffer needs 124 bytes before the
        // request counts as complete.
        if (buf.size() < end + 4 + length)
            return;
        // value() yields an empty array when the request line has fewer tokens.
        const QList<QByteArray> first = head.left(head.indexOf("\r\n")).split(' ');
        Seen seen{first.value(0), first.value(1), buf.mid(end + 4, length)};
        // Dropping the buffer discards any bytes past the body, so a later request on the same
        // socket starts from an empty buffer.
        m_buffers.remove(s);
        m_seen.append(seen);
        answer(s, seen.path);
    }

    void write(QTcpSocket *s, const QByteArray &bytes)
    {
        m_sent += bytes.size();
        s->write(bytes);
    }

    void answer(QTcpSocket *s, const QByteArray &path)
    {
        // These two are prefix matches, so a query string still matches. The other paths must
        // match exactly, and an unknown path gets no reply, just like "/hang".
        if (path.startsWith("/ok") || path.startsWith("/landing")) {
            const QByteArray body = R"({"errcode":0,"errmsg":"ok"})";
            write(s, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                         + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            s->disconnectFromHost();
        } else if (path == "/endless") {
            write(s, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n");
            const QByteArray chunk(64 * 1024, 'x');
            // The QPointer lets the refill lambda skip a socket that was deleted after it
            // disconnected.
            QPointer<QTcpSocket> alive(s);
            auto more = [this, alive, chunk] {
                // A new 64 KB chunk is queued only while fewer than 256 KB wait to be sent. Each
                // bytesWritten then tops the queue up, so the body grows only as fast as the
                // client drains it.
                if (alive && alive->state() == QAbstractSocket::ConnectedState && alive->bytesToWrite() < 256 * 1024)
                    write(alive, chunk);
            };
            QObject::connect(s, &QTcpSocket::bytesWritten, s, more);
            // The first call starts the flow; after that, bytesWritten drives it.
            more();
        } else if (path == "/declared-huge") {
            // Only 1,024 of the 200,000,000 promised bytes are sent, and the connection is left
            // open.
            write(s, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 200000000\r\n\r\n"
                         + QByteArray(1024, 'x'));
        } else if (path == "/drip") {
            write(s, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 10000\r\n\r\n");
            // Parenting the timer to the socket stops it once the socket is deleted.
            auto *timer = new QTimer(s);
            QObject::connect(timer, &QTimer::timeout, s, [this, s] { write(s, "x"); });
            timer->start(50);
        } else if (path.startsWith("/to/")) {
            const QByteArray rest = path.mid(4);
            const QByteArray code = rest.left(3);
            const QByteArray location = QByteArray::fromPercentEncoding(rest.mid(4));
            write(s, "HTTP/1.1 " + code + " Moved\r\nLocation: " + location
                         + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            s->disconnectFromHost();
        }
        // "/hang": nothing.
    }

    QTcpServer m_server;
    // An entry is removed once a full request is parsed or a TLS hello is seen.
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Seen> m_seen;
    qint64 m_sent = 0;
};

// --- certificates ----------------------------------------------------------

struct KeyDeleter
{
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct CertDeleter
{
    void operator()(X509 *x) const { X509_free(x); }
};
using Key = std::shared_ptr<EVP_PKEY>;
using Cert = std::shared_ptr<X509>;

// An EC key on the P-256 curve, freed through KeyDeleter when the last shared copy goes.
inline Key newKey()
{
    return Key(EVP_EC_gen("prime256v1"), KeyDeleter());
}

// The validity bounds are seconds from now. The defaults run from an hour ago to a day ahead, and
// a negative notAfterSecs makes a certificate that has already expired.
struct CertRecipe
{
    QByteArray commonName;
    QList<QByteArray> dnsNames; // subjectAltName DNS entries
    QList<QByteArray> ipNames;  // subjectAltName IP entries
    bool isCa = false;
    qint64 notBeforeSecs = -3600; // relative to now
    qint64 notAfterSecs = 86400;
};

// The context carries both issuer and subject so that values such as "hash" for the subject key
// identifier can be computed. -1 appends the extension at the end. X509_add_ext keeps its own
// copy, which is why the local one is freed.
inline void addExtension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A certificate for `key`, signed by `issuerKey` as `issuer` (itself when
// both are null).
inline Cert makeCert(const CertRecipe &recipe, const Key &key, const Cert &issuer = {}, const Key &issuerKey = {})
{
    // Static, so every certificate made in the process gets the next number, starting at 1001.
    static long serial = 1000;
    X509 *x = X509_new();
    // The value is zero-based, so 2 means an X.509 v3 certificate, which is needed for the
    // extensions below.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), ++serial);
    X509_gmtime_adj(X509_getm_notBefore(x), long(recipe.notBeforeSecs));
    X509_gmtime_adj(X509_getm_notAfter(x), long(recipe.notAfterSecs));
    X509_set_pubkey(x, key.get());
    X509_NAME *name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>(recipe.commonName.constData()), -1, -1, 0);
    // Without an issuer, the issuer name is the certificate's own subject: a self-signed
    // certificate.
    X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer.get()) : name);
    X509 *signer = issuer ? issuer.get() : x;
    addExtension(x, signer, NID_basic_constraints, recipe.isCa ? "critical,CA:TRUE" : "critical,CA:FALSE");
    addExtension(x, signer, NID_subject_key_identifier, "hash");
    // Key usage is added only to CA certificates, limiting them to signing certificates and CRLs.
    if (recipe.isCa)
        addExtension(x, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    QByteArrayList alt;
    for (const QByteArray &dns : recipe.dnsNames)
        alt << "DNS:" + dns;
    for (const QByteArray &ip : recipe.ipNames)
        alt << "IP:" + ip;
    if (!alt.isEmpty())
        addExtension(x, signer, NID_subject_alt_name, alt.join(',').constData());
    // The issuer's key signs when one is given, otherwise the certificate's own key does.
    X509_sign(x, issuerKey ? issuerKey.get() : key.get(), EVP_sha256());
    return Cert(x, CertDeleter());
}

inline QSslCertificate toQt(const Cert &cert)
{
    // The BIO's data pointer is valid only until BIO_free, so the QByteArray copies it first.
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert.get());
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    const QSslCertificate out(QByteArray(data, int(size)), QSsl::Pem);
    BIO_free(bio);
    return out;
}

inline QSslKey toQt(const Key &key)
{
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // QSsl::Ec matches the EC keys from newKey, and the PEM is written without encryption.
    const QSslKey out(QByteArray(data, int(size)), QSsl::Ec, QSsl::Pem);
    BIO_free(bio);
    return out;
}

} // namespace peers
