/*
 * Registers the five newspaper page types with the shared page registry, each under its own
 * kClassName constant, so that each page can be created later from that name alone. Each type
 * supplies its own name, so a renamed class keeps whatever name its constant holds.
 */
#include "reading/newspaper/readingnewspaperpages.h"

#include "reading/newspaper/qsdigitalviewcontroller.h"
#include "reading/newspaper/qslightapplicationviewcontroller.h"
#include "reading/newspaper/qsnmessageviewcontroller.h"
#include "reading/newspaper/qsnnewspapercontroller.h"
#include "reading/newspaper/qsnnewstextcontroller.h"

#include "platform/views/pageregistry.h"

void registerReadingNewspaperPages()
{
    qh::PageRegistry &registry = qh::PageRegistry::instance();
    registry.registerPage<QSNNewspaperController>(QSNNewspaperController::kClassName);
    registry.registerPage<QSNMessageViewController>(QSNMessageViewController::kClassName);
    registry.registerPage<QSNNewsTextController>(QSNNewsTextController::kClassName);
    registry.registerPage<QSDigitalViewController>(QSDigitalViewController::kClassName);
    registry.registerPage<QSLightApplicationViewController>(QSLightApplicationViewController::kClassName);
}
