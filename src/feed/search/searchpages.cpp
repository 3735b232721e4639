/*
 * Lets the page registry create the search controller by its class name.
 */
#include "feed/search/searchpages.h"

#include "feed/search/qsnsearchviewcontroller.h"

#include "platform/views/pageregistry.h"

void registerSearchPages()
{
    qh::PageRegistry::instance().registerPage<QSNSearchViewController>(QSNSearchViewController::kClassName);
}
