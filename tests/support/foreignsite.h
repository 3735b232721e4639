#pragma once

// A web site that is not ours, for the tests of what pages may command: it
// serves fixed pages on a loopback port of its own, so its documents are of
// another origin than the development server's (the configured hosts), and
// a frame of it inside one of our pages is a foreign frame.
//
// Its pages carry a link that fills the whole page and targets the top
// window, as an advert's would, and tell the page around them when the
// mouse moves over them, so a test knows the frame is there to be clicked.
// Other addresses of it may send the visitor on with a redirect.

#include "support/webwaits.h"

#include "platform/widgets/webview.h"

#include <QHash>
#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace qh::test {

class ForeignSite : public QObject
{
public:
    ForeignSite()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    [[nodiscard]] bool isListening() const { return m_server.isListening(); }
    [[nodiscard]] QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    // The origin its documents ask with.
    [[nodiscard]] QString origin() const { return url(QStringLiteral("/")); }
    [[nodiscard]] QStringList requests() const { return m_requests; }

    // `path` answers 302 with `location`: a site that sends its visitor on.
    void setRedirect(const QString &path, const QString &location) { m_redirects.insert(path, location.toUtf8()); }

    // `html` served at `path`.
    void setPage(const QString &path, const QString &html) { m_pages.insert(path, html.toUtf8()); }

    // A page at `path` that is one link to `target`, aimed at the top window.
    void setAdvert(const QString &path, const QString &target)
    {
        m_pages.insert(path, QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
                                            "<body style=\"margin:0;background:#fde\">"
                                            "<a id=\"ad\" href=\"%1\" target=\"_top\" style=\"position:absolute;"
                                            "left:0;top:0;right:0;bottom:0;display:block;font-size:20px\">广告</a>"
                                            "<script>document.addEventListener('mousemove',function(){"
                                            "parent.postMessage('qh-frame-hover','*');});</script></body></html>")
                                 .arg(target.toHtmlEscaped())
                                 .toUtf8());
    }

private:
    void answer(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> line = buffer.left(buffer.indexOf("\r\n")).split(' ');
        m_buffers.remove(socket);
        const QString path = line.size() > 1 ? QString::fromLatin1(line.at(1)).section(QLatin1Char('?'), 0, 0) : QString();
        m_requests << path;
        if (const auto redirect = m_redirects.constFind(path); redirect != m_redirects.cend()) {
            socket->write("HTTP/1.0 302 Found\r\nLocation: " + *redirect
                          + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        const auto page = m_pages.constFind(path);
        const QByteArray body = page != m_pages.cend() ? *page : QByteArray("not found");
        socket->write(QByteArray(page != m_pages.cend() ? "HTTP/1.0 200 OK\r\n" : "HTTP/1.0 404 Not Found\r\n")
                      + "Content-Type: text/html; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size())
                      + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, QByteArray> m_pages;
    QHash<QString, QByteArray> m_redirects;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QStringList m_requests;
};

// Puts a frame of `frameUrl` over the top left of the page `view` shows,
// 300 by 150 CSS pixels, and returns its centre in the view's widget
// coordinates once the frame is there to take a click: the mouse is moved
// over it until the frame's page says it felt the mouse. (-1, -1) when it
// never did.
inline QPoint placeForeignFrame(WebView *view, const QString &frameUrl)
{
    evaluate(view, QStringLiteral("(function(){window.qhFrameHover=false;"
                                  "window.addEventListener('message',function(e){if(e.data==='qh-frame-hover')"
                                  "window.qhFrameHover=true;});"
                                  "var f=document.createElement('iframe');f.id='qh-foreign';f.src='%1';"
                                  "f.style.cssText='position:fixed;left:0;top:0;width:300px;height:150px;border:0;"
                                  "z-index:99';document.body.appendChild(f);return 1;})()")
                       .arg(frameUrl));
    QWidget *target = mouseTarget(view);
    const QPoint centre(150, 75);
    int step = 0;
    const bool felt = QTest::qWaitFor(
        [&] {
            QTest::mouseMove(target, centre + QPoint(step++ % 2, 0));
            return evaluate(view, QStringLiteral("window.qhFrameHover===true")).toBool();
        },
        20000);
    return felt ? centre : QPoint(-1, -1);
}

} // namespace qh::test
