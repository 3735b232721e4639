/*
 * Registers six user-centre page classes with the page registry under their class names, so code
 * such as pushPage can build them from a string. It has to run before any of these names is looked
 * up, because pushPage treats a name that create cannot build as unknown.
 */
#include "usercentrepages.h"

#include "platform/views/pageregistry.h"
#include "qsinfopages.h"
#include "qsnmyviewcontroller.h"
#include "qspersonalsettingsviewcontroller.h"
#include "qssetviewcontroller.h"

void registerUserCentrePages()
{
    qh::PageRegistry &registry = qh::PageRegistry::instance();
    registry.registerPage<QSNMyViewController>(QStringLiteral("QSNMyViewController"));
    registry.registerPage<QSPersonalSettingsViewController>(QStringLiteral("QSPersonalSettingsViewController"));
    registry.registerPage<QSSetViewController>(QStringLiteral("QSSetViewController"));
    registry.registerPage<QSBQViewController>(QStringLiteral("QSBQViewController"));
    registry.registerPage<QSAboutViewController>(QStringLiteral("QSAboutViewController"));
    registry.registerPage<QSScanViewController>(QStringLiteral("QSScanViewController"));
}
