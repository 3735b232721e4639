/*
 * Registers the three message page types with the shared page registry, each under its own
 * kClassName, so the name used to open a page and the name registered are the same string.
 */
#include "community/messages/communitymessagepages.h"

#include "community/messages/qsmessagerlistviewcontroller.h"
#include "community/messages/qsnmymessageviewcotroller.h"
#include "community/messages/qsnshieldindlistviewcontroller.h"
#include "platform/views/pageregistry.h"

void registerCommunityMessagePages()
{
    auto &registry = qh::PageRegistry::instance();
    registry.registerPage<QSMessagerListViewController>(QSMessagerListViewController::kClassName);
    registry.registerPage<QSNMyMessageViewCotroller>(QSNMyMessageViewCotroller::kClassName);
    registry.registerPage<QSNShieldindListViewController>(QSNShieldindListViewController::kClassName);
}
