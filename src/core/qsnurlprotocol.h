#pragma once

#include "qsnhttp.h"

#include <QNetworkRequest>
#include <QObject>
#include <QPointer>

class QSNURLProtocol;

// The loading system's side of a running handler.
class QSNURLProtocolClient
{
public:
    virtual ~QSNURLProtocolClient() = default;
    // `response` carries the status and headers; the reply is not to be
    // cached.
    virtual void didReceiveResponse(QSNURLProtocol *protocol, QNetworkReply *response) = 0;
    virtual void didLoadData(QSNURLProtocol *protocol, const QByteArray &data) = 0;
    virtual void didFinishLoading(QSNURLProtocol *protocol) = 0;
    virtual void didFailWithError(QSNURLProtocol *protocol, const QSNNetworkError &error) = 0;
};

// A diagnostic handler of the request path: once registered it writes one
// line per request offered to it and declines it, so the request loads as
// usual. Nothing registers it by default.
class QSNURLProtocol : public QObject
{
    Q_OBJECT
public:
    // Logs the request's URL and declines it.
    static bool canInitWithRequest(const QNetworkRequest &request);
    static QNetworkRequest canonicalRequestForRequest(const QNetworkRequest &request) { return request; }
    static bool requestIsCacheEquivalent(const QNetworkRequest &a, const QNetworkRequest &b);

    static void registerClass();
    static void unregisterClass();
    [[nodiscard]] static bool isRegistered();
    // Called by the request path for every request it sends; returns
    // whether the handler took it (it never does).
    static bool offer(const QNetworkRequest &request);

    QSNURLProtocol(const QNetworkRequest &request, QSNURLProtocolClient *client, QObject *parent = nullptr);
    // A request with its method ("GET", "POST", ...) and body, both passed
    // on as they are.
    QSNURLProtocol(const QNetworkRequest &request, const QByteArray &method, const QByteArray &body,
                   QSNURLProtocolClient *client, QObject *parent = nullptr);
    ~QSNURLProtocol() override;

    [[nodiscard]] const QNetworkRequest &request() const { return m_request; }
    [[nodiscard]] const QByteArray &method() const { return m_method; }
    [[nodiscard]] const QByteArray &body() const { return m_body; }
    [[nodiscard]] QNetworkReply *connection() const { return m_connection; }

    // Loads the request and passes everything through to the client.
    void startLoading();
    void stopLoading();

private:
    QNetworkRequest m_request;
    QByteArray m_method = QByteArrayLiteral("GET");
    QByteArray m_body;
    QSNURLProtocolClient *m_client = nullptr;
    QPointer<QNetworkReply> m_connection;
};
