/*
 * Accepts loopback connections, buffers each socket's bytes until the blank line that ends the
 * headers, then logs the request path and writes its routed reply, or a 404. Each answered reply
 * closes the connection, and sockets delete themselves on disconnect. Tests route paths before
 * causing requests and read count() afterwards.
 */
#pragma once

// A tiny HTTP/1.0 responder on loopback for the image and web tests: fixed
// replies by path, a request log, and a reply that never comes.

#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

namespace qh::test {

class TinyHttpServer : public QObject
{
public:
    struct Reply
    {
        int status = 200;
        QByteArray contentType = "text/html; charset=utf-8";
        QByteArray body;
        QList<QByteArray> extraHeaders;
        bool hang = false; // accept and never answer
    };

    // On `port`, or on a free one.
    explicit TinyHttpServer(quint16 port = 0)
    {
        // Drains every pending connection, since one newConnection signal can stand for several.
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                // Parenting to the server frees sockets still open when it is destroyed, such as
                // hung ones.
                s->setParent(this);
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { onRead(s); });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        // Port 0 lets the system choose a free port; url() reads back the real one.
        m_server.listen(QHostAddress::LocalHost, port);
    }

    void route(const QString &path, const Reply &reply) { m_routes.insert(path, reply); }
    [[nodiscard]] QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    [[nodiscard]] bool isListening() const { return m_server.isListening(); }
    [[nodiscard]] QStringList requests() const { return m_requests; }
    [[nodiscard]] int count(const QString &path) const { return int(m_requests.count(path)); }

private:
    void onRead(QTcpSocket *s)
    {
        QByteArray &buf = m_buffers[s];
        buf += s->readAll();
        // The request body is never read; the header block alone is enough to route.
        const int end = buf.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> first = buf.left(buf.indexOf("\r\n")).split(' ');
        m_buffers.remove(s);
        const QString target = first.size() > 1 ? QString::fromLatin1(first.at(1)) : QString();
        // The query string is cut off, so routes and counts match on the path alone.
        const QString path = target.section(QLatin1Char('?'), 0, 0);
        m_requests << path;
        const auto it = m_routes.constFind(path);
        // Paths with no route are still logged, then get a plain 404.
        Reply r = it != m_routes.cend() ? *it : Reply{404, "text/plain", "not found", {}, false};
        // The socket stays open and silent; its buffer entry is already gone.
        if (r.hang)
            return;
        QByteArray out = "HTTP/1.0 " + QByteArray::number(r.status) + " X\r\nContent-Type: " + r.contentType
            + "\r\nContent-Length: " + QByteArray::number(r.body.size()) + "\r\nConnection: close\r\n";
        for (const QByteArray &h : r.extraHeaders)
            out += h + "\r\n";
        out += "\r\n" + r.body;
        s->write(out);
        // disconnectFromHost waits for pending bytes to be written before it closes.
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, Reply> m_routes;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QStringList m_requests;
};

} // namespace qh::test
