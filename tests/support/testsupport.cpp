#include "testsupport.h"

#include "platform/base/keychain.h"
#include "platform/base/profile.h"
#include "platform/base/userdefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace {
// Pages with web views load the web engine after the application exists;
// the engine shares its GL context, which must be asked for before that.
void shareGlContexts()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
Q_CONSTRUCTOR_FUNCTION(shareGlContexts)
} // namespace

namespace qh::test {

TempProfile::TempProfile()
{
    Profile::setRoot(m_dir.path());
    UserDefaults::standard()->reload();
    Keychain::setStore(nullptr);
}

TempProfile::~TempProfile()
{
    Profile::setRoot({});
    Keychain::setStore(nullptr);
}

QString saveScreen(QWidget *widget, const QString &name)
{
    QDir().mkpath(QStringLiteral(QH_SCREENS_DIR));
    const QString path = QStringLiteral(QH_SCREENS_DIR "/") + name + QStringLiteral(".png");
    widget->grab().save(path);
    return path;
}

QString dataDir()
{
    return QStringLiteral(QH_TESTS_DATA_DIR);
}

} // namespace qh::test
