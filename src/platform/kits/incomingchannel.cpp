#include "incomingchannel.h"

#include "platform/base/heldlock.h"
#include "platform/base/logging.h"
#include "platform/base/profile.h"
#include "platform/base/stopsignals.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <fcntl.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <utility>

namespace qh {

namespace {
// A message is one JSON object on one line; bigger ones are refused so a
// stray client cannot make the app hold unbounded data.
constexpr qint64 kMaxMessage = 256 * 1024;

bool isOwnPrivateFolder(const QString &folder)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// The name of the app's own owner-only folder under the system's temporary
// folder: the last place for the socket when neither the profile nor a
// runtime folder will do (run as root outside a login session, a profile
// folder others may enter). Empty when there is no temporary folder: Qt
// names none ("") when the system's is missing, and the socket then has no
// place here rather than one in "/".
QString ownTemporaryFolderName()
{
    const QString temporary = QDir::tempPath();
    if (temporary.isEmpty())
        return {};
    return temporary + QStringLiteral("/qinghe-") + QString::number(::geteuid());
}

// That folder, made when missing. A folder of that name that is not this
// user's own private directory (a link, another owner, open to others) is
// never used, nor changed.
QString ownTemporaryFolder()
{
    const QString folder = ownTemporaryFolderName();
    if (folder.isEmpty())
        return {};
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    return isOwnPrivateFolder(folder) ? folder : QString();
}

// A blocking wait of the socket, in short slices so that Ctrl+C (or
// SIGTERM) ends it at once rather than when it times out.
template <typename Wait>
bool waitUnlessStopped(Wait wait, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (stopRequested())
            return false;
        if (wait(int(qBound(qint64(0), deadline.remainingTime(), qint64(100)))))
            return true;
        if (deadline.hasExpired())
            return false;
    }
}

// What a lock file says, for people who look: the process id, the
// program's name and the machine's, one a line. Nothing reads it to decide.
QByteArray lockFileContents()
{
    const QString program = QCoreApplication::instance() ? QCoreApplication::applicationName() : QString();
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n' + program.toUtf8() + '\n'
        + QSysInfo::machineHostName().toUtf8() + '\n';
}

bool peerIsMe(QLocalSocket &socket)
{
    const qint64 uid = IncomingChannel::peerUid(socket.socketDescriptor());
    return uid >= 0 && uid == qint64(::geteuid());
}
} // namespace

IncomingChannel::IncomingChannel(QObject *parent)
    : QObject(parent)
{
}

IncomingChannel::~IncomingChannel()
{
    // The lock goes with the app; a kill -9 leaves it to the next start.
    if (m_lock)
        m_lock->remove();
}

namespace {
struct SocketPlace
{
    QString path;
    QStringList refused; // why each place was not taken, when none was
};

SocketPlace socketPlace()
{
    SocketPlace place;
    const QString folder = QDir(Profile::dataDir()).absolutePath();
    const QString inProfile = folder + QStringLiteral("/incoming.sock");
    // A socket path must fit sockaddr_un (with its terminating zero).
    constexpr qsizetype kMaxPath = sizeof(sockaddr_un::sun_path) - 1;
    const auto fits = [](const QString &path) { return QFile::encodeName(path).size() <= kMaxPath; };
    if (!fits(inProfile))
        place.refused << QStringLiteral("the profile's path is too long for a socket");
    else if (!isOwnPrivateFolder(folder))
        place.refused << QStringLiteral("%1 is not a folder only this user may enter").arg(folder);
    else {
        place.path = inProfile;
        return place;
    }
    // Elsewhere the profile is told apart by a hash of its path.
    const QString file = QStringLiteral("/qinghe-")
        + QString::fromLatin1(QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(24))
        + QStringLiteral(".sock");
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        place.refused << QStringLiteral("XDG_RUNTIME_DIR is not set");
    else if (!isOwnPrivateFolder(runtime))
        place.refused << QStringLiteral("XDG_RUNTIME_DIR (%1) is not a folder only this user may enter").arg(runtime);
    else if (!fits(runtime + file))
        place.refused << QStringLiteral("XDG_RUNTIME_DIR's path is too long for a socket");
    else {
        place.path = runtime + file;
        return place;
    }
    // Asked before the folder is made: one that could never hold the
    // socket would only be left behind.
    if (!fits(ownTemporaryFolderName() + file)) {
        place.refused << QStringLiteral("the temporary folder's path is too long for a socket");
        return place;
    }
    const QString own = ownTemporaryFolder();
    if (own.isEmpty())
        place.refused << QStringLiteral("%1/qinghe-%2 is not a folder only this user may enter")
                             .arg(QDir::tempPath())
                             .arg(::geteuid());
    else
        place.path = own + file;
    return place;
}
} // namespace

QString IncomingChannel::socketName()
{
    return socketPlace().path;
}

QString IncomingChannel::socketProblem()
{
    const SocketPlace place = socketPlace();
    return place.path.isEmpty() ? place.refused.join(QStringLiteral("; ")) : QString();
}

QString IncomingChannel::lockFileName()
{
    return Profile::dataDir() + QStringLiteral("/instance.lock");
}

qint64 IncomingChannel::peerUid(qintptr socketDescriptor)
{
    if (socketDescriptor < 0)
        return -1;
    struct ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
        || length != sizeof(credentials))
        return -1;
    return qint64(credentials.uid);
}

IncomingChannel::Handed IncomingChannel::handOver(const QStringList &urls, const QStringList &notifications,
                                                  int timeoutMs)
{
    const QString name = socketName();
    if (name.isEmpty())
        return Handed::NotReached;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!waitUnlessStopped([&](int ms) { return socket.waitForConnected(ms); }, timeoutMs))
        return Handed::NotReached;
    // URLs can carry tokens: they go only to a listener of this user.
    if (!peerIsMe(socket)) {
        qCWarning(lcKit) << "the incoming-URL socket belongs to another user; nothing sent";
        socket.abort();
        return Handed::NotReached;
    }
    QJsonObject message;
    message.insert(QStringLiteral("urls"), QJsonArray::fromStringList(urls));
    message.insert(QStringLiteral("notifications"), QJsonArray::fromStringList(notifications));
    socket.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
    if (!waitUnlessStopped([&](int ms) { return socket.bytesToWrite() == 0 || socket.waitForBytesWritten(ms); },
                           timeoutMs)) {
        // The line may be partly in the socket already; the running app
        // drops a message that is not a whole line.
        return socket.bytesToWrite() > 0 ? Handed::NotReached : Handed::Queued;
    }
    // The running instance answers once it has taken the message; the
    // kernel keeps the message for it until then, even after we close.
    if (!waitUnlessStopped([&](int ms) { return socket.bytesAvailable() > 0 || socket.waitForReadyRead(ms); },
                           timeoutMs))
        return Handed::Queued;
    return socket.readAll().startsWith("ok") ? Handed::Delivered : Handed::NotReached;
}

bool IncomingChannel::sendToRunning(const QStringList &urls, const QStringList &notifications, int timeoutMs)
{
    return handOver(urls, notifications, timeoutMs) == Handed::Delivered;
}

bool IncomingChannel::makeLock()
{
    if (!m_lock)
        m_lock = std::make_unique<HeldLock>();
    int error = 0;
    if (m_lock->make(lockFileName(), lockFileContents(), &error)) {
        m_lockError = LockError::None;
        return true;
    }
    // Anything but a lock that is there (no room for a few bytes, a folder
    // that cannot be written): the profile cannot be written.
    m_lockError = error == EEXIST ? LockError::Held : LockError::Unwritable;
    return false;
}

bool IncomingChannel::claim()
{
    if (holdsProfile())
        return true;
    if (makeLock())
        return true;
    // Every holder keeps the kernel's lock on the file for its whole life:
    // without it the holder is gone, whatever process now has its pid and
    // whatever the file says. A profile that takes no write (a full disk)
    // keeps the old lock: a new one would be left empty, and the start says
    // the disk is full.
    // Taken away, it is taken while held and only while still the file at
    // that name, so a start that raced ahead and made a new lock keeps it.
    if (m_lockError == LockError::Held && Profile::writeError(Profile::dataDir()) == 0
        && HeldLock::removeIfHolderIsGone(lockFileName())) {
        qCInfo(lcKit) << "took over the profile's lock left by a qinghe that is gone";
        return makeLock();
    }
    return false;
}

bool IncomingChannel::holdsProfile() const
{
    return m_lock && m_lock->isHeld();
}

IncomingChannel::Start IncomingChannel::claimOrHandOver(const QStringList &urls, const QStringList &notifications,
                                                         int timeoutMs, bool mayClaim)
{
    const QDeadlineTimer deadline(timeoutMs);
    bool said = false;
    for (;;) {
        if (stopRequested())
            return Start::Stopped;
        if (!mayClaim) {
            // Asked of the kernel's lock alone; nothing is taken or made.
            const QString lock = lockFileName();
            if (!QFile::exists(lock) || HeldLock::holderIsGone(lock))
                return Start::NobodyRuns;
        } else {
            if (claim())
                return Start::Claimed;
            // Held by another process is the one failure waiting can end.
            if (m_lockError != LockError::Held)
                return Start::Unwritable;
            // A lock left by a holder that is gone is taken over by writing
            // beside it; when that write is what fails (a full disk),
            // nobody is in the way and no wait helps.
            if (HeldLock::holderIsGone(lockFileName()) && Profile::writeError(Profile::dataDir()) != 0)
                return Start::Unwritable;
        }
        // Without a place for the socket the holder cannot listen either:
        // waiting for it would only delay the same answer.
        if (socketName().isEmpty())
            return Start::NoPlace;
        const int remaining = int(qMax<qint64>(1, deadline.remainingTime()));
        switch (handOver(urls, notifications, qMin(remaining, 2000))) {
        case Handed::Delivered:
            return Start::HandedOver;
        case Handed::Queued:
            return Start::Queued;
        case Handed::NotReached:
            break;
        }
        if (deadline.hasExpired())
            return Start::Busy;
        if (!std::exchange(said, true))
            qCDebug(lcKit) << "another start holds the profile and does not listen yet; waiting for it";
        // The holder is still starting (or just ending): ask again shortly.
        if (stopRequested())
            return Start::Stopped;
        QThread::msleep(100);
    }
}

bool IncomingChannel::listen()
{
    if (m_server)
        return true;
    // Only the profile's one instance may (re)make its socket: a socket
    // without the lock may belong to an instance that is still starting.
    if (!claim())
        return false;
    const QString name = socketName();
    if (name.isEmpty()) {
        qCWarning(lcKit).noquote() << "no private folder for the incoming-URL socket; later starts cannot hand over:"
                                   << socketProblem();
        return false;
    }
    // Holding the lock, what is left is the socket of an instance that ended badly.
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
            if (!peerIsMe(*socket)) {
                qCWarning(lcKit) << "incoming connection from another user; refused";
                socket->abort();
                socket->deleteLater();
                continue;
            }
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
