/*
 * A request handler with an on/off registration flag: offer logs the request's URL and, since
 * canInitWithRequest always returns false, always declines. An instance can also load its request
 * through the shared network manager and relay the headers, data, completion or failure to its
 * client. startLoading and stopLoading share m_connection, the reply in flight.
 */
#include "qsnurlprotocol.h"

#include "platform/base/logging.h"

#include <QNetworkAccessManager>

namespace {
bool &registeredSlot()
{
    // The flag is a function-local static, so it exists and reads false before any register call.
    static bool registered = false;
    return registered;
}
} // namespace

bool QSNURLProtocol::canInitWithRequest(const QNetworkRequest &request)
{
    qCDebug(lcHttp).noquote() << "QSNURLProtocol  request" << request.url().toString(QUrl::RemoveQuery);
    return false;
}

bool QSNURLProtocol::requestIsCacheEquivalent(const QNetworkRequest &a, const QNetworkRequest &b)
{
    // canonicalRequestForRequest returns the request unchanged, so two requests count as
    // equivalent exactly when their URLs match, whatever their headers or method.
    return canonicalRequestForRequest(a).url() == canonicalRequestForRequest(b).url();
}

void QSNURLProtocol::registerClass()
{
    registeredSlot() = true;
}

void QSNURLProtocol::unregisterClass()
{
    registeredSlot() = false;
}

bool QSNURLProtocol::isRegistered()
{
    return registeredSlot();
}

bool QSNURLProtocol::offer(const QNetworkRequest &request)
{
    return isRegistered() && canInitWithRequest(request);
}

QSNURLProtocol::QSNURLProtocol(const QNetworkRequest &request, QSNURLProtocolClient *client, QObject *parent)
    : QObject(parent)
    , m_request(request)
    , m_client(client)
{
}

QSNURLProtocol::QSNURLProtocol(const QNetworkRequest &request, const QByteArray &method, const QByteArray &body,
                               QSNURLProtocolClient *client, QObject *parent)
    : QObject(parent)
    , m_request(request)
    , m_method(method.isEmpty() ? QByteArrayLiteral("GET") : method)
    , m_body(body)
    , m_client(client)
{
}

QSNURLProtocol::~QSNURLProtocol()
{
    stopLoading();
}

void QSNURLProtocol::startLoading()
{
    // Only one reply is followed at a time: a running one is aborted and dropped before the new
    // one starts.
    stopLoading();
    QNetworkRequest request = m_request;
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // A GET with no body goes through get(); any other method, or any body, goes through
    // sendCustomRequest with both passed as given.
    QNetworkReply *reply = m_body.isEmpty() && m_method == "GET"
        ? QSNHttp::manager()->get(request)
        : QSNHttp::manager()->sendCustomRequest(request, m_method, m_body);
    m_connection = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        if (m_client)
            m_client->didReceiveResponse(this, reply);
    });
    connect(reply, &QIODevice::readyRead, this, [this, reply] {
        const QByteArray data = reply->readAll();
        if (m_client && !data.isEmpty())
            m_client->didLoadData(this, data);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        // A later startLoading may already have replaced m_connection, so it is cleared only while
        // it still points at this reply.
        if (m_connection == reply)
            m_connection = nullptr;
        const QSNNetworkError error = QSNHttp::errorForReply(reply);
        // Status codes pass through unchanged; only a transport failure fails.
        if (error.isError() && error.code != QSNErrorCode::BadServerResponse) {
            if (m_client)
                m_client->didFailWithError(this, error);
            return;
        }
        const QByteArray rest = reply->readAll();
        if (m_client && !rest.isEmpty())
            m_client->didLoadData(this, rest);
        if (m_client)
            m_client->didFinishLoading(this);
    });
}

void QSNURLProtocol::stopLoading()
{
    if (QNetworkReply *reply = m_connection) {
        m_connection = nullptr;
        // Disconnecting before abort keeps the finished signal that abort emits from reaching the
        // client as a failure.
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
}
