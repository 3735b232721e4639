#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace qh {

// Hands incoming URLs (and --notify payloads) from a second `qinghe` start
// to the instance already running on the same profile. The first instance
// listens on a local socket whose name is derived from the profile folder,
// so two profiles (and every test's temporary profile) never meet; a later
// start sends what it was given and exits.
class IncomingChannel : public QObject
{
    Q_OBJECT
public:
    explicit IncomingChannel(QObject *parent = nullptr);
    ~IncomingChannel() override;

    // The socket name of the current profile.
    [[nodiscard]] static QString socketName();

    // Sends to a running instance; true when one took it.
    static bool sendToRunning(const QStringList &urls, const QStringList &notifications, int timeoutMs = 2000);

    // Starts listening; false when another instance already listens.
    bool listen();
    [[nodiscard]] bool isListening() const;

Q_SIGNALS:
    void urlReceived(const QString &url);
    void notificationReceived(const QString &payloadJson);

private:
    void readMessage(QLocalSocket *socket);
    QLocalServer *m_server = nullptr;
};

} // namespace qh
