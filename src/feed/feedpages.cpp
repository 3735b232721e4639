/*
 * Ties each of the four feed page types to its kClassName in the shared page registry, so that
 * those pages can later be created from that name. It must run before any page is created by these
 * names.
 */
#include "feed/feedpages.h"

#include "feed/discovery/qsnfoundviewcontroller.h"
#include "feed/following/qsnhomeviewcontroller.h"
#include "feed/topics/qsnthemelistviewcontroller.h"
#include "feed/topics/qsnthemeviewcontroller.h"

#include "platform/views/pageregistry.h"

void registerFeedPages()
{
    qh::PageRegistry &registry = qh::PageRegistry::instance();
    registry.registerPage<QSNFoundViewController>(QSNFoundViewController::kClassName);
    registry.registerPage<QSNHomeViewController>(QSNHomeViewController::kClassName);
    registry.registerPage<QSNThemeListViewController>(QSNThemeListViewController::kClassName);
    registry.registerPage<QSNThemeViewController>(QSNThemeViewController::kClassName);
}
