#include "live/livepages.h"

#include "live/list/qslivelistviewcontroller.h"
#include "live/panorama/qsnlifeviewcontroller.h"
#include "live/player/qsnplayerliveviewcontroller.h"
#include "live/start/leftbroadcasts.h"
#include "live/start/qsnstartliveviewcontroller.h"
#include "live/watch/qsliveviewcontroller.h"

#include "platform/views/pageregistry.h"

// Registers each live page type under its kClassName string, so the page registry can create that
// page from its name alone. It then installs the stopper for broadcasts left on air.
void registerLivePages()
{
    qh::PageRegistry &registry = qh::PageRegistry::instance();
    registry.registerPage<QSLiveListViewController>(QSLiveListViewController::kClassName);
    registry.registerPage<QSLiveViewController>(QSLiveViewController::kClassName);
    registry.registerPage<QSNStartLiveViewController>(QSNStartLiveViewController::kClassName);
    registry.registerPage<QSNPlayerLiveViewController>(QSNPlayerLiveViewController::kClassName);
    registry.registerPage<QSNLifeViewController>(QSNLifeViewController::kClassName);
    // A broadcast an earlier run left on air is stopped at the start.
    LeftBroadcasts::registerStopper();
}
