#include "runfolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace qh::dev {

namespace {

const QString kRunPrefix = QStringLiteral("run-");

// This user's own folder, open to nobody else; made when missing. A folder
// of that name that is anything else (a link, another owner's, open to
// others) is never used.
bool makePlace(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

} // namespace

QString RunFolder::place()
{
    return QDir::tempPath() + QStringLiteral("/qinghe-devserver-") + QString::number(::geteuid());
}

int RunFolder::removeLeftovers()
{
    const QString folder = place();
    struct stat st {};
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return 0;
    int removed = 0;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({kRunPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        HeldLock gone;
        if (gone.take(dir.filePath(name))) {
            gone.remove();
            ++removed;
        }
    }
    return removed;
}

RunFolder::RunFolder()
{
    removeLeftovers();
    const QString folder = place();
    // A server that ends may remove the emptied place, and a cleaner may
    // take a folder just made before it was held: both are rare, and the
    // next try finds its way.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!makePlace(folder)) {
            qWarning("devserver: %s is not a folder only this user may enter; nothing is kept there",
                     qPrintable(folder));
            return;
        }
        QByteArray name = QFile::encodeName(folder + QLatin1Char('/') + kRunPrefix + QStringLiteral("XXXXXX"));
        if (!::mkdtemp(name.data())) {
            if (errno == ENOENT)
                continue;
            return;
        }
        if (m_held.take(QFile::decodeName(name)))
            return;
    }
}

RunFolder::~RunFolder()
{
    if (!m_held.isHeld())
        return;
    m_held.remove();
    // The place goes with the last run in it; it stays while others use it.
    ::rmdir(QFile::encodeName(place()).constData());
}

} // namespace qh::dev
