/*
 * Sends the older request class's GETs, form POSTs and one PNG upload through QSNHttp. Each reply
 * becomes bytes, or parsed JSON for the upload, together with one failure text. The singleton
 * keeps only the last single-part request's reply in m_operation, and that pointer empties itself
 * once the reply is deleted.
 */
#include "lnrequestmodel.h"

#include "qsnsessionrefusal.h"
#include "trkmodel.h"

#include "platform/base/clock.h"
#include "platform/base/logging.h"

#include <QHttpMultiPart>
#include <QNetworkRequest>

namespace {
const QByteArray kFormContentType("application/x-www-form-urlencoded");
// When QSNHttp cannot tell whether the server acted, QSNHttp's own text replaces the fixed failure
// text.
QString failedText(const QSNNetworkError &error)
{
    return error.outcomeUnknown ? QSNHttp::outcomeUnknownText() : QStringLiteral("网络请求失败");
}

// The bytes, or the one failure text, for the two requests that hand the
// reply over as well.
QSNHttp::Completion handOver(LNRequestModel::Completion3 completion)
{
    // On failure the callback gets empty bytes and a text; on success it gets the bytes and a null
    // text. The reply is passed along either way. Without a completion, a failure is only logged.
    return [completion = std::move(completion)](QNetworkReply *reply, const QByteArray &bytes,
                                                 const QSNNetworkError &error) {
        if (error.isError())
            qCDebug(lcHttp) << "request failed" << error.code << error.localizedDescription;
        if (completion)
            completion(error.isError() ? QByteArray() : bytes, error.isError() ? failedText(error) : QString(), reply);
    };
}
} // namespace

LNRequestModel *LNRequestModel::requestManager()
{
    // Made on first use and never deleted, so the returned pointer stays valid until exit.
    static LNRequestModel *manager = new LNRequestModel;
    return manager;
}

LNRequestModel::LNRequestModel() = default;

QNetworkAccessManager *LNRequestModel::manager() const
{
    return QSNHttp::manager();
}

void LNRequestModel::getURL(const QString &url, const QVariantMap &parameters, Completion3 completion,
                            QObject *context)
{
    QString full = url;
    if (!parameters.isEmpty()) {
        // Joins with "&" when the URL already has a query. For example, "…/list?page=1" gains "&"
        // and then the encoded parameters, while "…/list" gains "?".
        full += QUrl(url).hasQuery() ? QLatin1Char('&') : QLatin1Char('?');
        full += QString::fromLatin1(QSNHttp::formEncode(parameters));
    }
    m_operation = QSNHttp::send(QSNHttp::Method::Get, QUrl(full), {}, {}, context, handOver(std::move(completion)));
}

void LNRequestModel::getRequestWithURL(const QString &url, const QVariantMap &parameters, Completion3 completion,
                                       QObject *context)
{
    // Wrapped the same way as getURL, but the encoded parameters go in the body, sent as
    // x-www-form-urlencoded.
    m_operation = QSNHttp::send(QSNHttp::Method::Post, QUrl(url), QSNHttp::formEncode(parameters), kFormContentType,
                                context, handOver(std::move(completion)));
}

// The "token" read from the parameters (empty when absent) goes to QSNSessionRefusal together with
// the callback. This completion is not handed the reply.
void LNRequestModel::postLNRequestWithParam(const QVariantMap &parameters, const QString &url, Completion2 completion,
                                            QObject *context)
{
    // The caller's parameters carry the session when the request needs one.
    m_operation = QSNHttp::send(
        QSNHttp::Method::Post, QUrl(url), QSNHttp::formEncode(parameters), kFormContentType, context,
        QSNSessionRefusal::watched(parameters.value(QStringLiteral("token")).toString(),
                                   [completion](QNetworkReply *, const QByteArray &bytes, const QSNNetworkError &error) {
                                       if (completion)
                                           completion(error.isError() ? QByteArray() : bytes,
                                                      error.isError() ? failedText(error) : QString());
                                   }));
}

void LNRequestModel::postFileDataWithParam(const QVariantMap &parameters, const QString &url, const QByteArray &file,
                                           const QString &fileName, UploadCompletion completion, QObject *context)
{
    QHttpMultiPart *multipart = QSNHttp::formMultipart(parameters);
    // Local clock time to the second, so two uploads within one second get the same file name.
    const QString stamp = qh::Clock::instance()->now().toLocalTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    QHttpPart picture;
    picture.setHeader(QNetworkRequest::ContentDispositionHeader,
                      QStringLiteral("form-data; name=\"%1\"; filename=\"%2.png\"")
                          .arg(QSNHttp::dispositionName(fileName), stamp));
    picture.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("image/png"));
    picture.setBody(file);
    multipart->append(picture);

    // This request's reply is not kept in m_operation.
    QSNHttp::sendMultipart(QUrl(url), multipart, context,
                           [completion](QNetworkReply *, const QByteArray &bytes, const QSNNetworkError &error) {
                               if (error.isError()) {
                                   qCDebug(lcHttp) << "失败";
                                   if (completion)
                                       completion(QVariant(), error);
                                   return;
                               }
                               qCDebug(lcHttp) << "upload answered" << bytes.size() << "bytes";
                               // Success hands over TRKModel::parseJSON of the bytes with a
                               // default error; failure hands an invalid value with the client
                               // error.
                               if (completion)
                                   completion(TRKModel::parseJSON(bytes), QSNNetworkError());
                           });
}
