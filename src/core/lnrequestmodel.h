#pragma once

#include "qsnhttp.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <functional>

// The older request class: one completion per request, the caller's
// parameters as they are (no defaults, no refresh count), and the one text
// "网络请求失败" for every transport failure.
class LNRequestModel : public QObject
{
    Q_OBJECT
public:
    // (reply bytes or empty, error text or null, request)
    using Completion3 = std::function<void(const QByteArray &response, const QString &error, QNetworkReply *operation)>;
    // (reply bytes or empty, error text or null)
    using Completion2 = std::function<void(const QByteArray &response, const QString &error)>;
    // (parsed JSON or invalid, client error; code 0 for none)
    using UploadCompletion = std::function<void(const QVariant &response, const QSNNetworkError &error)>;

    static LNRequestModel *requestManager();

    // Nothing in the app calls it.
    void getURL(const QString &url, const QVariantMap &parameters, Completion3 completion, QObject *context = nullptr);
    // A form POST despite its name.
    // Nothing in the app calls it.
    void getRequestWithURL(const QString &url, const QVariantMap &parameters, Completion3 completion,
                           QObject *context = nullptr);
    // Form POST; note the parameters come first.
    void postLNRequestWithParam(const QVariantMap &parameters, const QString &url, Completion2 completion,
                                QObject *context = nullptr);
    // Multipart upload of one PNG picture under the form field `fileName`,
    // named after the local time ("yyyyMMddHHmmss.png").
    // Nothing in the app calls it.
    void postFileDataWithParam(const QVariantMap &parameters, const QString &url, const QByteArray &file,
                               const QString &fileName, UploadCompletion completion, QObject *context = nullptr);

    [[nodiscard]] QNetworkAccessManager *manager() const;
    [[nodiscard]] QNetworkReply *operation() const { return m_operation; }
    [[nodiscard]] const QVariantList &operationPool() const { return m_operationPool; }

    LNRequestModel();

private:
    QPointer<QNetworkReply> m_operation;
    QVariantList m_operationPool;
};
