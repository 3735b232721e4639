#pragma once

#include <QObject>
#include <QString>

namespace qh {

// Where the app hears that something it keeps in the profile could not be
// written (a full disk, a read-only file system, a store that is not a
// file): every writer of the profile's stores and caches reports its
// failures here, from any thread, and the start tells the user once.
class ProfileWrites : public QObject
{
    Q_OBJECT
public:
    static ProfileWrites *instance();

    // From any thread: writing `path` failed with `error` (an errno).
    static void report(const QString &path, int error);

Q_SIGNALS:
    // On the thread of each receiver (queued from other threads).
    void failed(const QString &path, int error);

private:
    ProfileWrites() = default;
};

} // namespace qh
