#pragma once

#include "qsnhttp.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QVariantMap>

#include <functional>

// Certificate pinning of the request layer (built, used by no request).
struct QSNSecurityPolicy
{
    QList<QSslCertificate> pinnedCertificates;
    bool allowInvalidCertificates = false;
    bool validatesDomainName = true;

    // True when the server's chain (leaf first) verifies up to a pinned
    // certificate, the pinned ones being the only trust anchors: each link
    // signed by the next, every certificate within its validity and, with
    // validatesDomainName, the leaf naming `host`. A pinned certificate
    // merely carried in the chain proves nothing. With
    // allowInvalidCertificates only a leaf that is itself pinned passes.
    // No pinned certificate: nothing is trusted.
    [[nodiscard]] bool evaluateServerTrust(const QList<QSslCertificate> &chain, const QString &host) const;

    // The TLS settings that make a connection verify the same way during
    // the handshake: the pinned certificates as the only authorities, the
    // peer verified (host name included).
    [[nodiscard]] QSslConfiguration sslConfiguration() const;
};

// The one gateway to the content and account services: form POSTs with the
// default parameters "platform", "version" and "token", the count of
// data-changing requests for the refresh coordinator, and the user texts of
// transport failures. Callbacks run on the main thread.
class QSNNetworkRequest : public QObject
{
    Q_OBJECT
public:
    using SuccessBlock = std::function<void(QNetworkReply *operation, const QByteArray &responseObject)>;
    using FailureBlock = std::function<void(QNetworkReply *operation, const QSNNetworkError &error)>;

    static QSNNetworkRequest *requestManager();

    // Form POST with the defaults under the caller's parameters (a caller's
    // key wins). With `context`, the blocks are skipped once it is gone.
    void POST_N(const QString &url, const QVariantMap &parameters, SuccessBlock success, FailureBlock failure,
                QObject *context = nullptr);
    // The same request without the diagnostic line (account pages).
    void POST(const QString &url, const QVariantMap &parameters, SuccessBlock success, FailureBlock failure,
              QObject *context = nullptr);
    // GET with the caller's parameters only: no defaults, no count.
    // Nothing in the app calls it.
    void GET_N(const QString &url, const QVariantMap &parameters, SuccessBlock success, FailureBlock failure,
               QObject *context = nullptr);
    // Multipart POST of one file under the form field "uploadfile" with the
    // defaults and the caller's parameters. `fileKey` is not used.
    // Nothing in the app calls it.
    void POSTFile_N(const QString &url, const QVariantMap &parameters, const QString &filePath,
                    const QString &fileKey, SuccessBlock success, FailureBlock failure,
                    QObject *context = nullptr);

    // The user text of a failure ("请求超时", ...).
    [[nodiscard]] static QString handleError(const QSNNetworkError &error);
    // A page's own text for a failed request that changes data (`failed`,
    // "提交失败"), unless the service may have done it all the same: then
    // the text that says the outcome is unknown.
    [[nodiscard]] static QString failureText(const QSNNetworkError &error, const QString &failed);

    // Raises the refresh generation once for every data-changing substring
    // in `url`; a "uid" parameter goes to the coordinator.
    void needUpdateURLWithURL(const QString &url, const QVariantMap &parameters);

    // The three defaults as they stand now.
    [[nodiscard]] static QVariantMap defaultParameters();

    // Reachability probe of the configured address (10 s). The caller
    // waits for the answer, but the main thread's event loop is not
    // re-entered meanwhile: the probe runs on a thread of its own.
    // Nothing in the app calls it.
    [[nodiscard]] bool networkDetection();
    // The same probe without waiting: `done` runs on the main thread with
    // the answer, unless `context` is gone by then.
    void networkDetection(QObject *context, std::function<void(bool reachable)> done);

    // Pinning policy over the certificate named by the setting
    // "service/pinnedCertificate" (none configured: no pinned certificate).
    [[nodiscard]] static QSNSecurityPolicy customSecurityPolicy();

    [[nodiscard]] QNetworkAccessManager *manager() const;
    [[nodiscard]] QNetworkReply *operation() const { return m_operation; }
    [[nodiscard]] const QVariantList &operationPool() const { return m_operationPool; }

    // Transfer timeout of every request; 60 s unless a test shortens it.
    static void setTimeoutInterval(int msecs);
    [[nodiscard]] static int timeoutInterval();

private:
    QSNNetworkRequest();
    void sendForm(const QString &url, const QVariantMap &parameters, SuccessBlock success, FailureBlock failure,
                  QObject *context, bool logToken);
    void finish(QNetworkReply *reply, const QByteArray &bytes, const QSNNetworkError &error,
                const SuccessBlock &success, const FailureBlock &failure);
    QVariantMap mergedParameters(const QVariantMap &parameters) const;

    QPointer<QNetworkReply> m_operation;
    QVariantList m_operationPool;
};
