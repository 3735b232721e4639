/*
 * Registers the circles page and the author space page under their class names, so other code can
 * create them by name.
 */
#include "community/communitypages.h"

#include "community/circles/qsncircleviewcontroller.h"
#include "community/space/qsnspaceviewcontroller.h"

#include "platform/views/pageregistry.h"

void registerCommunityPages()
{
    qh::PageRegistry &registry = qh::PageRegistry::instance();
    registry.registerPage<QSNCircleViewController>(QSNCircleViewController::kClassName);
    registry.registerPage<QSNSpaceViewController>(QSNSpaceViewController::kClassName);
}
