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
