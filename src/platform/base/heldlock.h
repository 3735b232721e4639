#pragma once

#include <QDir>
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// A lock that a process keeps on a file or a folder of its own for as long
// as it runs: the kernel's lock of the file (flock), which goes with the
// process however it ends (a crash, kill -9, a machine that stops). Whether
// a holder is gone is asked of the kernel alone, without writing anything:
// never read from what the file says (it may be empty, cut short, or name a
// process id that another process has by now) nor from its age.
//
// Whoever makes such a file takes its lock right after making it, and holds
// it only if the name still names it then: a start that found a lock whose
// holder is gone may have removed that very file in the moment between, and
// the maker then loses and tries again, instead of holding a lock nobody can
// see. Kept to this header so that programs outside the app's libraries (the
// development server) use it too.
namespace qh {

class HeldLock
{
public:
    HeldLock() = default;
    ~HeldLock() { release(); }
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;

    // Takes the lock of `fd`, which the caller opened on `path` (most often
    // having just made it): true when this object holds it and `path` still
    // names what `fd` is. The descriptor is this object's either way.
    bool adopt(int fd, const QString &path)
    {
        release();
        if (fd < 0)
            return false;
        struct stat held {};
        struct stat named {};
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0
            || ::lstat(QFile::encodeName(path).constData(), &named) != 0 || held.st_dev != named.st_dev
            || held.st_ino != named.st_ino) {
            ::close(fd);
            return false;
        }
        m_fd = fd;
        m_path = path;
        return true;
    }

    // Takes the lock of what `path` names now: true when no other process
    // holds it, that is, when whoever made it is gone. A link in its place
    // is never followed.
    bool take(const QString &path)
    {
        return adopt(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW), path);
    }

    // Makes the file `path` (never over one that is there), holds it, then
    // writes `says` in it for people who look (who holds it). True when
    // this object holds it; else `error` (when given) is EEXIST for a file
    // that is there (another's, or one taken away between its making and
    // its taking), or why the file could not be made or written, and
    // nothing of this attempt is left.
    bool make(const QString &path, const QByteArray &says, int *error = nullptr)
    {
        const auto fail = [error](int why) {
            if (error)
                *error = why;
            return false;
        };
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                              0600);
        if (fd < 0)
            return fail(errno);
        // Held before anything is written in it: a file whose kernel lock
        // nobody holds is always one whose maker is gone.
        if (!adopt(fd, path))
            return fail(EEXIST);
        qsizetype done = 0;
        while (done < says.size()) {
            const ssize_t written = ::write(m_fd, says.constData() + done, size_t(says.size() - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                const int why = written < 0 ? errno : EIO;
                remove();
                return fail(why);
            }
            done += written;
        }
        if (::fdatasync(m_fd) != 0) {
            const int why = errno;
            remove();
            return fail(why);
        }
        return true;
    }

    // Takes away `path` when whoever made it is gone, while holding it, so
    // that a later maker's file at the name is never the one removed.
    static bool removeIfHolderIsGone(const QString &path)
    {
        HeldLock gone;
        if (!gone.take(path))
            return false;
        gone.remove();
        return true;
    }

    // Whether the one who made `path` is gone. False when nothing is there:
    // making it anew decides then.
    [[nodiscard]] static bool holderIsGone(const QString &path)
    {
        HeldLock probe;
        return probe.take(path);
    }

    [[nodiscard]] bool isHeld() const { return m_fd >= 0; }
    [[nodiscard]] int descriptor() const { return m_fd; }
    [[nodiscard]] QString path() const { return m_path; }

    // Removes the file or folder (with all it holds) while still holding
    // it, so that no later holder's file goes in its place, then lets go.
    // Left alone when the name names something else by now.
    void remove()
    {
        if (m_fd < 0)
            return;
        struct stat held {};
        struct stat named {};
        const QByteArray name = QFile::encodeName(m_path);
        if (::fstat(m_fd, &held) == 0 && ::lstat(name.constData(), &named) == 0 && held.st_dev == named.st_dev
            && held.st_ino == named.st_ino) {
            if (S_ISDIR(named.st_mode))
                QDir(m_path).removeRecursively();
            else
                ::unlink(name.constData());
        }
        release();
    }

    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_path.clear();
    }

private:
    int m_fd = -1;
    QString m_path;
};

} // namespace qh
