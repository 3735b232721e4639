/*
 * Synchronous HTTP helpers for the tests. A request is started on a caller's
 * QNetworkAccessManager, and finish() then blocks in a local event loop until the reply ends. It
 * copies the status, body and content type into an Answer and schedules the reply for deletion.
 * post() and get() combine both steps with a manager of their own, for callers that need neither
 * several requests in flight nor extra headers.
 */
#pragma once

// Small synchronous HTTP helpers for talking to the development server.

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QUrl>

#include <initializer_list>
#include <utility>

namespace loopback {

struct Answer {
    // Stays 0 when no HTTP status line arrived (connection closed, reset or timed out), which
    // several tests check for.
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    // A body that is not a JSON object, or is empty, gives an empty object, so a missing key reads
    // as 0 or "" rather than failing.
    [[nodiscard]] QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// Percent-encodes each key and value and joins the pairs with '&'. For example {"token","t&k=1"}
// becomes token=t%26k%3D1, so the server sees one field and not two. An empty list gives an empty
// body.
inline QByteArray form(std::initializer_list<std::pair<QString, QString>> fields)
{
    QByteArray body;
    for (const auto &[key, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

inline QNetworkReply *startPost(QNetworkAccessManager &nam, const QString &url, const QByteArray &body,
                                const QList<std::pair<QByteArray, QByteArray>> &headers = {})
{
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    return nam.post(request, body);
}

inline Answer finish(QNetworkReply *reply)
{
    // A reply that has already finished never emits finished again, so the spy is used only while
    // it is still running. The wait is capped at 10 s, and after that the answer holds whatever
    // arrived.
    if (!reply->isFinished()) {
        QSignalSpy done(reply, &QNetworkReply::finished);
        done.wait(10000);
    }
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.body = reply->readAll();
    a.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    // The reply is deleted on the next return to the event loop, so callers must not use the
    // pointer after finish().
    reply->deleteLater();
    return a;
}

inline Answer post(const QString &url, const QByteArray &body = {})
{
    QNetworkAccessManager nam;
    return finish(startPost(nam, url, body));
}

inline Answer get(const QString &url)
{
    QNetworkAccessManager nam;
    return finish(nam.get(QNetworkRequest(QUrl(url))));
}

} // namespace loopback
