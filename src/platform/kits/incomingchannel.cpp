#include "incomingchannel.h"

#include "platform/base/logging.h"
#include "platform/base/profile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>

namespace qh {

namespace {
// A message is one JSON object on one line; bigger ones are refused so a
// stray client cannot make the app hold unbounded data.
constexpr qint64 kMaxMessage = 256 * 1024;
} // namespace

IncomingChannel::IncomingChannel(QObject *parent)
    : QObject(parent)
{
}

IncomingChannel::~IncomingChannel() = default;

QString IncomingChannel::socketName()
{
    const QString folder = QDir(Profile::dataDir()).absolutePath();
    const QByteArray hash = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("qinghe-") + QString::fromLatin1(hash);
}

bool IncomingChannel::sendToRunning(const QStringList &urls, const QStringList &notifications, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketName());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QJsonObject message;
    message.insert(QStringLiteral("urls"), QJsonArray::fromStringList(urls));
    message.insert(QStringLiteral("notifications"), QJsonArray::fromStringList(notifications));
    socket.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The running instance answers once it has taken the message.
    if (!socket.waitForReadyRead(timeoutMs))
        return false;
    return socket.readAll().startsWith("ok");
}

bool IncomingChannel::listen()
{
    if (m_server)
        return true;
    const QString name = socketName();
    {
        // Listening would take the name over from a running instance, so
        // ask first whether one answers.
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(300))
            return false;
    }
    // What is left is the socket file of an instance that ended badly.
    QLocalServer::removeServer(name);
    auto *server = new QLocalServer(this);
    // Only this user's processes may hand URLs to the app.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        qCWarning(lcKit) << "cannot listen for incoming URLs:" << server->errorString();
        delete server;
        return false;
    }
    m_server = server;
    connect(server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readMessage(socket); });
        }
    });
    return true;
}

bool IncomingChannel::isListening() const
{
    return m_server && m_server->isListening();
}

void IncomingChannel::readMessage(QLocalSocket *socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxMessage) {
            qCWarning(lcKit) << "incoming message too long; dropped";
            socket->abort();
        }
        return;
    }
    const QByteArray line = socket->readLine(kMaxMessage);
    const QJsonDocument doc = QJsonDocument::fromJson(line);
    if (!doc.isObject()) {
        socket->write("error\n");
        socket->disconnectFromServer();
        return;
    }
    socket->write("ok\n");
    socket->flush();
    socket->disconnectFromServer();
    const QJsonObject message = doc.object();
    for (const QJsonValue &v : message.value(QStringLiteral("urls")).toArray()) {
        if (v.isString())
            Q_EMIT urlReceived(v.toString());
    }
    for (const QJsonValue &v : message.value(QStringLiteral("notifications")).toArray()) {
        if (v.isString())
            Q_EMIT notificationReceived(v.toString());
    }
}

} // namespace qh
