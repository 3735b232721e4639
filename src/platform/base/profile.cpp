#include "profile.h"

#include "logging.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qh {

namespace {
QString &rootRef()
{
    static QString root;
    return root;
}
bool g_chosen = false;
}

void Profile::setRoot(const QString &dir)
{
    g_chosen = true;
    rootRef() = dir.isEmpty() ? QString() : QDir(dir).absolutePath();
    if (!rootRef().isEmpty())
        ensureDir(rootRef());
    // Qt's own widgets (the file dialog) keep their settings in the user's
    // "QtProject" file, which every profile would share.
    const QString settings = rootRef().isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        : rootRef() + QStringLiteral("/settings");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);
}

QString Profile::root()
{
    return rootRef();
}

void Profile::requireChosen(const char *store)
{
    if (g_chosen)
        return;
    qCCritical(lcApp) << store << "opened before the profile was chosen: it stays in the standard folders";
    Q_ASSERT_X(g_chosen, store, "opened before the profile was chosen");
}

QString Profile::dataDir()
{
    const QString dir = rootRef().isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        : rootRef() + QStringLiteral("/data");
    ensureDir(dir);
    return dir;
}

QString Profile::cachesDir()
{
    const QString dir = rootRef().isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
        : rootRef() + QStringLiteral("/caches");
    ensureDir(dir);
    return dir;
}

QString Profile::userDefaultsFile()
{
    return dataDir() + QStringLiteral("/userdefaults.dat");
}

QString Profile::keychainFile()
{
    return dataDir() + QStringLiteral("/keychain.dat");
}

bool Profile::ensureDir(const QString &path)
{
    QDir dir(path);
    if (dir.exists())
        return true;
    if (!QDir().mkpath(path))
        return false;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

QString Profile::describeWriteError(int error)
{
    QString words;
    switch (error) {
    case ENOSPC:
        words = QStringLiteral("磁盘已满");
        break;
    case EDQUOT:
        words = QStringLiteral("超出磁盘配额");
        break;
    case EROFS:
        words = QStringLiteral("文件系统只读");
        break;
    case EACCES:
    case EPERM:
        words = QStringLiteral("没有写入权限");
        break;
    case ENOTDIR:
    case ENOENT:
        words = QStringLiteral("文件夹不存在");
        break;
    default:
        words = QStringLiteral("无法写入");
        break;
    }
    return words + QStringLiteral("：") + QString::fromLocal8Bit(std::strerror(error));
}

int Profile::writeError(const QString &folder)
{
    // A folder that cannot be made fails where its nearest existing
    // ancestor is: the probe goes there, so the cause is the true one.
    QString place = QDir(folder).absolutePath();
    if (!ensureDir(place)) {
        while (!QFileInfo::exists(place) && !QFileInfo(place).isSymLink())
            place = QFileInfo(place).absolutePath();
        if (!QFileInfo(place).isDir())
            return ENOTDIR;
    }
    QByteArray probe = QFile::encodeName(place + QStringLiteral("/.write-probe.XXXXXX"));
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    // A full disk still makes an empty file; a byte shows whether it holds one.
    const char byte = 0;
    const bool written = ::write(fd, &byte, 1) == 1 && ::fsync(fd) == 0;
    const int error = written ? 0 : errno;
    ::close(fd);
    ::unlink(probe.constData());
    return error;
}

void Profile::keepLibraryCachesIn(const QString &dir)
{
    // The GL driver's shader cache writes its index through a shared
    // memory map of a sparse file: once the disk is full, the next store
    // into it is a SIGBUS that kills the app at a paint, wherever the
    // folder lies. Nothing else can make that write fail softly, so the
    // driver keeps no cache; Qt's own program cache beside it writes plain
    // files and stays.
    qputenv("MESA_SHADER_CACHE_DISABLE", "true");
    qputenv("MESA_GLSL_CACHE_DISABLE", "true");
    if (dir.isEmpty())
        return;
    const QString root = QDir(dir).absolutePath();
    const QString caches = root + QStringLiteral("/caches/system");
    // Made before a library looks for it: some give up on a missing folder
    // (and say so) rather than make it. Each level is owner-only, as the
    // profile's own folders are.
    for (const QString &folder : {root, root + QStringLiteral("/caches"), caches})
        ensureDir(folder);
    qputenv("XDG_CACHE_HOME", QFile::encodeName(caches));
}

QString Profile::dropUnusableTemporaryFolder()
{
    const QByteArray folder = qgetenv("TMPDIR");
    if (folder.isEmpty())
        return {};
    struct stat st {};
    if (::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(folder.constData(), W_OK | X_OK) == 0)
        return {};
    qunsetenv("TMPDIR");
    return QStringLiteral("TMPDIR (%1) is not a folder this user may write in; temporary files go to %2")
        .arg(QString::fromLocal8Bit(folder), QDir::tempPath());
}

} // namespace qh
