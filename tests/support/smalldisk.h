#pragma once

// A file system of a few megabytes of the test's own (tmpfs), to fill.
// Mounting needs root or CAP_SYS_ADMIN: without, problem() says so and the
// test skips.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace qh::test {

// A file system of a few megabytes of its own, mounted for the test.
class SmallDisk
{
public:
    SmallDisk()
    {
        if (!m_dir.isValid()) {
            m_problem = QStringLiteral("no temporary folder");
            return;
        }
        if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=24m,mode=0700")
            != 0) {
            m_problem = QStringLiteral("cannot mount a small file system (%1): needs root or CAP_SYS_ADMIN")
                            .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = true;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    [[nodiscard]] QString problem() const { return m_problem; }
    [[nodiscard]] QString path() const { return m_dir.path(); }

    // Fills the disk, then gives `leave` bytes back.
    bool fill(qint64 leave = 0) { return fillAt(path(), leave); }
    // The same for the disk mounted at `mountPoint`, from any program.
    static bool fillAt(const QString &mountPoint, qint64 leave = 0)
    {
        const QByteArray name = QFile::encodeName(mountPoint + QStringLiteral("/filler"));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(1 << 16, 'x');
        for (qsizetype chunk = block.size(); chunk > 0; chunk /= 2) {
            while (::write(fd, block.constData(), size_t(chunk)) == chunk) {
            }
        }
        bool ok = errno == ENOSPC;
        if (ok && leave > 0) {
            const off_t size = ::lseek(fd, 0, SEEK_END);
            ok = ::ftruncate(fd, size > leave ? size - leave : 0) == 0;
        }
        ::close(fd);
        return ok;
    }

private:
    QTemporaryDir m_dir;
    QString m_problem;
    bool m_mounted = false;
};

} // namespace qh::test
