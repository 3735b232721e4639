#include "trkcachefile.h"

#include <QFile>

#include <utility>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TRKCacheFile {

namespace {
// Makes a new temporary from `pattern` (exclusively, so nothing planted
// there is opened) and locks it before anything is written. One removed
// between its making and its lock (by a clearing that took it for a
// leftover) is made again.
int makeLockedTemporary(QByteArray *temp, const QByteArray &pattern)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        *temp = pattern;
        const int fd = ::mkostemp(temp->data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        int locked = 0;
        do
            locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        struct stat info{};
        if (locked != 0 || (::fstat(fd, &info) == 0 && info.st_nlink > 0))
            return fd; // a file system without locks: written all the same
        ::close(fd);
    }
    return -1;
}
} // namespace

Prepared::Prepared(Prepared &&other) noexcept
    : temp(std::exchange(other.temp, {}))
    , target(std::exchange(other.target, {}))
    , fd(std::exchange(other.fd, -1))
    , ok(std::exchange(other.ok, false))
{
}

Prepared &Prepared::operator=(Prepared &&other) noexcept
{
    if (this != &other) {
        release();
        temp = std::exchange(other.temp, {});
        target = std::exchange(other.target, {});
        fd = std::exchange(other.fd, -1);
        ok = std::exchange(other.ok, false);
    }
    return *this;
}

Prepared::~Prepared()
{
    release();
}

void Prepared::release()
{
    if (!temp.isEmpty())
        ::unlink(temp.constData());
    temp.clear();
    // Lets go of the lock only once the temporary name is gone.
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

Prepared prepare(const QString &path, const QByteArray &bytes)
{
    Prepared file;
    file.target = QFile::encodeName(path);
    struct stat existing{};
    if (::lstat(file.target.constData(), &existing) == 0 && S_ISDIR(existing.st_mode))
        return file;
    const qsizetype slash = file.target.lastIndexOf('/');
    file.fd = makeLockedTemporary(&file.temp, file.target.left(slash + 1) + temporaryPrefix + "XXXXXX");
    if (file.fd < 0) {
        file.temp.clear();
        return file;
    }
    bool ok = ::fchmod(file.fd, S_IRUSR | S_IWUSR) == 0;
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (ok && left > 0) {
        const ssize_t n = ::write(file.fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        data += n;
        left -= n;
    }
    file.ok = ok && ::fdatasync(file.fd) == 0;
    return file;
}

namespace {
// Opens and locks the regular file standing at `path`, making sure it is
// still the one there once the lock is held; -1 when no regular file
// stands there (nothing to hold).
int lockStanding(const QByteArray &path)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            return -1;
        struct stat held{};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            ::close(fd);
            return -1;
        }
        int locked = 0;
        do
            locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        struct stat current{};
        if (locked != 0
            || (::lstat(path.constData(), &current) == 0 && current.st_dev == held.st_dev
                && current.st_ino == held.st_ino))
            return fd;
        // Replaced while this waited: hold the one there now.
        ::close(fd);
    }
    return -1;
}
} // namespace

bool commit(Prepared &file, bool keep)
{
    if (file.temp.isEmpty())
        return false;
    if (!file.ok || !keep) {
        file.release();
        return false;
    }
    const int replaced = lockStanding(file.target);
    const bool ok = ::rename(file.temp.constData(), file.target.constData()) == 0;
    if (replaced >= 0)
        ::close(replaced);
    if (!ok) {
        file.release();
        return false;
    }
    file.temp.clear();
    return true;
}

bool write(const QString &path, const QByteArray &bytes)
{
    Prepared file = prepare(path, bytes);
    return commit(file);
}

bool removeIfUnheld(const QString &path, const std::function<bool()> &stillToGo)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat held{};
    struct stat current{};
    const bool removed = ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && stillToGo() && ::lstat(native.constData(), &current) == 0 && held.st_dev == current.st_dev
        && held.st_ino == current.st_ino && ::unlink(native.constData()) == 0;
    ::close(fd);
    return removed;
}

QByteArray readRegular(const QString &path)
{
    bool tooLarge = false;
    return readRegular(path, -1, &tooLarge);
}

QByteArray readRegular(const QString &path, qint64 limit, bool *tooLarge)
{
    *tooLarge = false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return {};
    QByteArray bytes;
    struct stat info{};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        if (limit >= 0 && info.st_size > limit) {
            *tooLarge = true;
            ::close(fd);
            return {};
        }
        bytes.resize(qsizetype(info.st_size));
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        // A file that shrank while it was read keeps what was there.
        bytes.truncate(done);
    }
    ::close(fd);
    return bytes;
}

} // namespace TRKCacheFile
