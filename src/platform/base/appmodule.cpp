/*
 * Loads one of the app's own modules by trying a fixed list of candidate paths in order and
 * returning the first entry point that resolves. A library that resolves is left loaded; one that
 * fails is logged and freed before the next candidate is tried.
 */
#include "platform/base/appmodule.h"

#include "platform/base/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace qh {

QFunctionPointer AppModule::resolve(QString *loadedFrom) const
{
    QStringList candidates;
    // The environment variable goes first, so it wins over every built-in location; an empty or
    // unset variable adds no candidate.
    const QString named = qEnvironmentVariable(environment);
    if (!named.isEmpty())
        candidates << named;
    const QDir appDir(QCoreApplication::applicationDirPath());
#ifdef QH_MODULE_INSTALL_DIR
    candidates << appDir.filePath(QStringLiteral(QH_MODULE_INSTALL_DIR "/") + fileName);
#endif
    candidates << appDir.filePath(fileName);
    if (!buildPath.isEmpty())
        candidates << buildPath;

    for (const QString &path : std::as_const(candidates)) {
        // Paths that do not exist are skipped silently; only a file that exists but will not load
        // or lacks `entry` gets a warning.
        if (!QFileInfo::exists(path))
            continue;
        // Never unloaded: the module's threads and objects outlive any caller.
        auto *library = new QLibrary(path);
        library->setLoadHints(hints);
        if (QFunctionPointer found = library->resolve(entry)) {
            if (loadedFrom)
                *loadedFrom = path;
            return found;
        }
        qCWarning(lcApp) << "module not usable:" << path << library->errorString();
        delete library;
    }
    // Reached when no candidate exists or every existing one failed.
    qCWarning(lcApp) << "module" << fileName << "not found";
    return nullptr;
}

} // namespace qh
