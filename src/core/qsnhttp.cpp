#include "qsnhttp.h"

#include "qsnurlprotocol.h"

#include "platform/base/clock.h"
#include "platform/base/logging.h"

#include <QHttpMultiPart>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <algorithm>

namespace QSNHttp {

namespace {

int &timeoutSlot()
{
    // The phone platform's HTTP client gives up after 60 seconds.
    static int msecs = 60000;
    return msecs;
}

const char kCancelledProperty[] = "qsnCancelled";
const char kStartedProperty[] = "qsnStartedMSecs";

QByteArray percentEscaped(const QString &text)
{
    // Query-safe characters minus the delimiters, so that a value can hold
    // "&", "=" or "+" and still arrive whole.
    return QUrl::toPercentEncoding(text, QByteArray("/?"));
}

QString leafText(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QUrl:
        return value.toUrl().toString(QUrl::FullyEncoded);
    default:
        return value.toString();
    }
}

void collectPairs(const QString &key, const QVariant &value, QList<QPair<QString, QVariant>> &out)
{
    const int id = value.metaType().id();
    if (id == QMetaType::QVariantMap || id == QMetaType::QVariantHash) {
        QVariantMap map;
        if (id == QMetaType::QVariantHash) {
            const QVariantHash hash = value.toHash();
            for (auto it = hash.begin(); it != hash.end(); ++it)
                map.insert(it.key(), it.value());
        } else {
            map = value.toMap();
        }
        for (auto it = map.begin(); it != map.end(); ++it) // QMap: sorted keys
            collectPairs(key.isEmpty() ? it.key() : key + QLatin1Char('[') + it.key() + QLatin1Char(']'),
                         it.value(), out);
        return;
    }
    if (id == QMetaType::QVariantList || id == QMetaType::QStringList) {
        const QVariantList list = value.toList();
        for (const QVariant &v : list)
            collectPairs(key + QStringLiteral("[]"), v, out);
        return;
    }
    out.append({key, value});
}

} // namespace

QList<QPair<QString, QVariant>> formPairs(const QVariantMap &parameters)
{
    QList<QPair<QString, QVariant>> pairs;
    collectPairs(QString(), parameters, pairs);
    return pairs;
}

QByteArray formEncode(const QVariantMap &parameters)
{
    QByteArrayList parts;
    for (const auto &[key, value] : formPairs(parameters)) {
        if (!value.isValid() || value.metaType().id() == QMetaType::Nullptr)
            parts << percentEscaped(key);
        else
            parts << percentEscaped(key) + '=' + percentEscaped(leafText(value));
    }
    return parts.join('&');
}

QString dispositionName(QString name)
{
    return name.replace(QLatin1Char('"'), QStringLiteral("%22"));
}

QHttpMultiPart *formMultipart(const QVariantMap &parameters)
{
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto &[key, value] : formPairs(parameters)) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"").arg(dispositionName(key)));
        const bool null = !value.isValid() || value.metaType().id() == QMetaType::Nullptr;
        part.setBody(null ? QByteArray() : value.toString().toUtf8());
        multipart->append(part);
    }
    return multipart;
}

QNetworkAccessManager *manager()
{
    static QNetworkAccessManager *nam = new QNetworkAccessManager;
    return nam;
}

int timeoutInterval()
{
    return timeoutSlot();
}

void setTimeoutInterval(int msecs)
{
    timeoutSlot() = msecs > 0 ? msecs : 60000;
}

namespace {

QNetworkReply *attach(QNetworkReply *reply, const QString &logUrl, QObject *context, Completion completion)
{
    reply->setProperty(kStartedProperty, qh::Clock::instance()->nowMSecs());
    const bool hasContext = context != nullptr;
    QPointer<QObject> guard(context);
    if (context) {
        QObject::connect(context, &QObject::destroyed, reply, [reply] {
            reply->setProperty(kCancelledProperty, true);
            reply->abort();
        });
    }
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, logUrl, hasContext, guard, completion] {
        reply->deleteLater();
        const QSNNetworkError error = errorForReply(reply);
        const qint64 elapsed = qh::Clock::instance()->nowMSecs() - reply->property(kStartedProperty).toLongLong();
        qCDebug(lcHttp).noquote() << (reply->operation() == QNetworkAccessManager::GetOperation ? "GET" : "POST")
                                  << logUrl
                                  << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()
                                  << error.code << QStringLiteral("%1ms").arg(elapsed);
        if (hasContext && !guard)
            return;
        if (reply->property(kCancelledProperty).toBool() && hasContext)
            return;
        const QByteArray bytes = error.isError() ? QByteArray() : reply->readAll();
        if (completion)
            completion(reply, bytes, error);
    });
    return reply;
}

QNetworkRequest makeRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutInterval());
    QSNURLProtocol::offer(request);
    return request;
}

} // namespace

QNetworkReply *send(Method method, const QUrl &url, const QByteArray &body, const QByteArray &contentType,
                    QObject *context, Completion completion)
{
    QNetworkRequest request = makeRequest(url);
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QNetworkReply *reply = method == Method::Get ? manager()->get(request) : manager()->post(request, body);
    // Queries of a GET may hold the caller's values: log the address only.
    const QString logUrl = method == Method::Get ? url.adjusted(QUrl::RemoveQuery).toString() : url.toString();
    return attach(reply, logUrl, context, std::move(completion));
}

QNetworkReply *sendMultipart(const QUrl &url, QHttpMultiPart *multipart, QObject *context, Completion completion)
{
    QNetworkReply *reply = manager()->post(makeRequest(url), multipart);
    multipart->setParent(reply);
    return attach(reply, url.toString(), context, std::move(completion));
}

QSNNetworkError errorForReply(QNetworkReply *reply)
{
    QSNNetworkError e;
    e.networkError = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        const int code = status.toInt();
        e.httpStatus = code;
        if (code >= 200 && code <= 299 && reply->error() == QNetworkReply::NoError)
            return e;
        if (code < 200 || code > 299) {
            QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toLower();
            if (reason.isEmpty())
                reason = QStringLiteral("unknown");
            e.code = QSNErrorCode::BadServerResponse;
            e.localizedDescription = QStringLiteral("Request failed: %1 (%2)").arg(reason).arg(code);
            return e;
        }
    }
    switch (reply->error()) {
    case QNetworkReply::NoError:
        return e;
    case QNetworkReply::OperationCanceledError:
        if (reply->property(kCancelledProperty).toBool()) {
            e.code = QSNErrorCode::Cancelled;
            e.localizedDescription = QStringLiteral("已取消");
        } else {
            // Nobody cancelled it: the transfer timeout ended it.
            e.code = QSNErrorCode::TimedOut;
            e.localizedDescription = QStringLiteral("请求超时。");
        }
        return e;
    case QNetworkReply::TimeoutError:
        e.code = QSNErrorCode::TimedOut;
        e.localizedDescription = QStringLiteral("请求超时。");
        return e;
    case QNetworkReply::ConnectionRefusedError:
        e.code = QSNErrorCode::CannotConnectToHost;
        e.localizedDescription = QStringLiteral("未能连接到服务器。");
        return e;
    case QNetworkReply::HostNotFoundError:
        e.code = QSNErrorCode::CannotFindHost;
        e.localizedDescription = QStringLiteral("未能找到使用指定主机名的服务器。");
        return e;
    case QNetworkReply::RemoteHostClosedError:
        e.code = QSNErrorCode::NetworkConnectionLost;
        e.localizedDescription = QStringLiteral("网络连接已中断。");
        return e;
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        e.code = QSNErrorCode::NotConnectedToInternet;
        e.localizedDescription = QStringLiteral("似乎已断开与互联网的连接。");
        return e;
    case QNetworkReply::SslHandshakeFailedError:
        e.code = QSNErrorCode::SecureConnectionFailed;
        e.localizedDescription = QStringLiteral("发生了 SSL 错误，无法建立与该服务器的安全连接。");
        return e;
    default:
        e.code = QSNErrorCode::Unknown;
        e.localizedDescription = reply->errorString();
        return e;
    }
}

} // namespace QSNHttp
