/*
 * Registers the album page with the page registry under its class name.
 */
#include "readingsharepages.h"

#include "reading/gallery/qsalbumcontroller.h"

#include "platform/views/pageregistry.h"

void registerReadingSharePages()
{
    qh::PageRegistry::instance().registerPage<QSAlbumController>(QStringLiteral("QSAlbumController"));
}
