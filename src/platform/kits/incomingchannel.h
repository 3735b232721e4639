#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLocalSocket;

namespace qh {

class HeldLock;

// One running app per profile, and the way a later start reaches it. The
// first start holds a lock file in the profile for its whole life and
// listens on a local socket inside the owner-only profile folder (else in
// XDG_RUNTIME_DIR, else in an owner-only folder of the app's own under the
// system's temporary folder); a later start hands
// its URLs (and --notify payloads) over and exits. Both ends check that
// the process on the other end belongs to the same user.
class IncomingChannel : public QObject
{
    Q_OBJECT
public:
    explicit IncomingChannel(QObject *parent = nullptr);
    ~IncomingChannel() override;

    // The socket path of the current profile; empty when no private place
    // for it exists (hand-over is then off).
    [[nodiscard]] static QString socketName();
    // Why socketName() is empty, in a sentence naming each place that was
    // refused and the reason; empty when there is a place.
    [[nodiscard]] static QString socketProblem();
    // The lock file of the current profile.
    [[nodiscard]] static QString lockFileName();

    enum class Handed {
        NotReached, // no instance listening (or not this user's): nothing was sent
        Delivered,  // the running instance took it and said so
        Queued,     // written to the running instance, which has not answered in time
    };
    // Sends to a running instance, once: what has been written is never
    // sent again, since a stopped or busy instance reads every message it
    // was sent as soon as it runs on (a resend would open the link twice).
    static Handed handOver(const QStringList &urls, const QStringList &notifications, int timeoutMs = 2000);
    // Sends to a running instance; true when one took it and said so.
    static bool sendToRunning(const QStringList &urls, const QStringList &notifications, int timeoutMs = 2000);

    enum class Start { Claimed, HandedOver, Queued, Busy, NoPlace, Unwritable, Stopped, NobodyRuns };
    // Takes the profile's lock, or hands what was given to the instance
    // holding it, retrying for up to `timeoutMs` while that one is still
    // starting (its socket not yet listening). Queued: the holder was sent
    // everything but has not answered (stopped or busy); it takes it when it
    // runs on. Busy: the profile stays locked by an instance that never
    // listened, and nothing was sent. NoPlace: the profile is locked and
    // there is no private place for the socket (socketProblem() says why),
    // so no waiting can help: answered at once, nothing sent. Unwritable:
    // the lock file cannot be made at all (a full disk, a read-only file
    // system, a folder that cannot be made), or a lock whose holder is gone
    // cannot be taken over for the same reason: no other instance is in the
    // way, and none is waited for. Stopped: SIGTERM or SIGINT came while
    // waiting (see stopsignals.h); nothing more was sent.
    // With `mayClaim` false the profile is never taken: a profile nobody
    // holds answers NobodyRuns at once, nothing sent.
    Start claimOrHandOver(const QStringList &urls, const QStringList &notifications, int timeoutMs = 10000,
                          bool mayClaim = true);
    // Takes the profile's lock without waiting; true when this object holds it.
    bool claim();
    [[nodiscard]] bool holdsProfile() const;

    // Starts listening (taking the lock first if needed); false when
    // another instance holds the profile.
    bool listen();
    [[nodiscard]] bool isListening() const;

    // The user id of the process at the other end of a connected local
    // socket, or -1 when it cannot be told.
    [[nodiscard]] static qint64 peerUid(qintptr socketDescriptor);

Q_SIGNALS:
    void urlReceived(const QString &url);
    void notificationReceived(const QString &payloadJson);

private:
    // Why the last claim() failed: the lock is another process's (or was
    // just taken away by a start that found its maker gone), or it cannot
    // be made at all.
    enum class LockError { None, Held, Unwritable };
    bool makeLock();
    void readMessage(QLocalSocket *socket);
    QLocalServer *m_server = nullptr;
    std::unique_ptr<HeldLock> m_lock;
    LockError m_lockError = LockError::None;
};

} // namespace qh
