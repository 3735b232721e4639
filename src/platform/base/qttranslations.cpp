/*
 * Installs Qt's Chinese (China) catalogue on the running application once per process. It tries
 * the combined "qt" file first and the "qtbase" one after it, both from Qt's translations folder.
 */
#include "platform/base/qttranslations.h"

#include "platform/base/logging.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace qh {

bool installQtTranslations()
{
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application there is nothing to install on. No translator is made and nothing is
    // remembered, so a later call tries again.
    if (!app)
        return false;
    // Set only after a successful install; a failed load leaves it null, so the next call loads
    // again.
    static QTranslator *installed = nullptr;
    if (installed)
        return true;
    // Parented to the application, so it goes when the application does.
    auto *translator = new QTranslator(app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // qt_zh_CN pulls in qtbase and the other modules' files it names.
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"), QStringLiteral("_"), folder)
        && !translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                             folder)) {
        qCWarning(lcApp).noquote() << "Qt's Chinese translations are missing in" << folder
                                   << "(package qt6-translations-l10n): Qt's dialogs stay in English";
        // Not installed, so it is freed here rather than left to the parent.
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

} // namespace qh
