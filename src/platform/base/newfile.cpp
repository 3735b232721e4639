#include "newfile.h"

#include "profile.h"
#include "securefile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace qh::NewFile {

namespace {

// Gives `from` the name `to` unless a file has it: false with EEXIST then.
bool takeName(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    // A file system without that kind of rename: a second link refuses an
    // existing name as well.
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    ::unlink(from.constData());
    return true;
}

} // namespace

QString write(const QString &folder, const std::function<QString(int)> &nameFor, int tries, const QByteArray &bytes,
              int *error)
{
    int cause = 0;
    const auto fail = [&](int code) {
        if (cause == 0)
            cause = code != 0 ? code : EIO;
        return false;
    };
    const auto failed = [&]() {
        if (error)
            *error = cause != 0 ? cause : EIO;
        return QString();
    };
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        // Why: the folder's own cause (a file where it should be, a full
        // or read-only disk).
        fail(folder.isEmpty() ? ENOENT : Profile::writeError(folder));
        return failed();
    }
    // Made with the permissions any new file of the user's gets (0666 under
    // the umask), under a name no other file has.
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = QFile::encodeName(QDir(folder).filePath(
            QStringLiteral(".qinghe-new-%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))));
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        fail(errno);
        return failed();
    }
    int written = 0;
    bool ok = SecureFile::writeAllAndClose(fd, bytes, &written) || fail(written);
    QString named;
    for (int n = 0; ok && n < tries && named.isEmpty(); ++n) {
        const QString path = QDir(folder).filePath(nameFor(n));
        if (takeName(temp, QFile::encodeName(path)))
            named = path;
        else if (errno != EEXIST)
            ok = fail(errno);
    }
    if (named.isEmpty()) {
        ::unlink(temp.constData());
        if (ok)
            fail(EEXIST);
        return failed();
    }
    if (error)
        *error = 0;
    return named;
}

} // namespace qh::NewFile
