/*
 * Registers each account page class with the page registry under its own class name, then lets the
 * user-centre and payment modules register theirs.
 */
#include "accountpages.h"

#include "pay/paypages.h"

#include "qseditpwdviewcontroller.h"
#include "qsloginaviewcontroller.h"
#include "qsnregistviewcontroller.h"
#include "qsregisterviewcontroller.h"

#include "platform/views/pageregistry.h"
#include "usercentre/usercentrepages.h"

void registerAccountPages()
{
    qh::PageRegistry &registry = qh::PageRegistry::instance();
    // The string is the key that PageRegistry::create looks up, so it must match exactly the name
    // callers ask for.
    registry.registerPage<QSLoginaViewController>(QStringLiteral("QSLoginaViewController"));
    registry.registerPage<QSNRegistViewController>(QStringLiteral("QSNRegistViewController"));
    registry.registerPage<QSNRequestRegViewController>(QStringLiteral("QSNRequestRegViewController"));
    registry.registerPage<QSRegisterViewController>(QStringLiteral("QSRegisterViewController"));
    registry.registerPage<QSForgetPasswordViewController>(QStringLiteral("QSForgetPasswordViewController"));
    registry.registerPage<QSEditPwdViewController>(QStringLiteral("QSEditPwdViewController"));
    registry.registerPage<QSRelatedViewController>(QStringLiteral("QSRelatedViewController"));
    registerUserCentrePages();
    registerPayPages();
}
