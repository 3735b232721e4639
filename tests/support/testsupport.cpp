#include "testsupport.h"

#include "platform/base/keychain.h"
#include "platform/base/profile.h"
#include "platform/base/userdefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>

#include <sys/stat.h>

namespace {
QStringList &removedAtExit()
{
    // Never destroyed: read by the exit handler, after the statics.
    static auto *paths = new QStringList;
    return *paths;
}

void removeAll()
{
    for (const QString &path : std::as_const(removedAtExit()))
        QDir(path).removeRecursively();
}

// Without a runtime folder of the session, Qt and the sound server's client
// each make one of their own in TMPDIR and leave it there. CTest names the
// tests' own (in the build folder), made again here if it has gone; a
// program run without one gets one that goes with it.
void privateRuntimeFolder()
{
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        const QByteArray named = qgetenv("XDG_RUNTIME_DIR");
        if (!named.isEmpty())
            ::mkdir(named.constData(), 0700);
        return;
    }
    QByteArray folder = QFile::encodeName(QDir::tempPath()) + "/qh-test-runtime-XXXXXX";
    if (!::mkdtemp(folder.data()))
        return;
    qputenv("XDG_RUNTIME_DIR", folder);
    qh::test::removeAtExit(QFile::decodeName(folder));
}
Q_CONSTRUCTOR_FUNCTION(privateRuntimeFolder)
} // namespace

namespace qh::test {

TempProfile::TempProfile()
{
    // Also when the object is never destroyed: a program asked only to list
    // its functions (-functions) ends with exit() while its test object,
    // and so a profile it holds, still lives.
    removeAtExit(m_dir.path());
    Profile::setRoot(m_dir.path());
    UserDefaults::standard()->reload();
    Keychain::setStore(nullptr);
}

TempProfile::~TempProfile()
{
    Profile::setRoot({});
    Keychain::setStore(nullptr);
    // The stores of the run keep the files they opened, and write them
    // again until the program ends (the user defaults when it exits): the
    // folder goes at exit.
    m_dir.setAutoRemove(false);
}

QString saveScreen(QWidget *widget, const QString &name)
{
    QDir().mkpath(QStringLiteral(QH_SCREENS_DIR));
    const QString path = QStringLiteral(QH_SCREENS_DIR "/") + name + QStringLiteral(".png");
    widget->grab().save(path);
    return path;
}

void removeAtExit(const QString &path)
{
    if (removedAtExit().isEmpty())
        std::atexit(removeAll);
    removedAtExit().append(path);
}

QString dataDir()
{
    return QStringLiteral(QH_TESTS_DATA_DIR);
}

} // namespace qh::test
