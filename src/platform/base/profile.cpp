#include "profile.h"

#include <QDir>
#include <QStandardPaths>

namespace qh {

namespace {
QString &rootRef()
{
    static QString root;
    return root;
}
}

void Profile::setRoot(const QString &dir)
{
    rootRef() = dir.isEmpty() ? QString() : QDir(dir).absolutePath();
    if (!rootRef().isEmpty())
        ensureDir(rootRef());
}

QString Profile::root()
{
    return rootRef();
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

} // namespace qh
