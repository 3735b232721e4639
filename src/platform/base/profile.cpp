#include "profile.h"

#include "logging.h"

#include <QDir>
#include <QStandardPaths>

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

} // namespace qh
