#include "shell/qsnupdatedatas_pages.h"

#include "core/qsnupdatedatas.h"
#include "core/viewcontrollerutils.h"
#include "platform/views/page.h"

namespace QSNUpdateDatasPages {

qh::Page *currentViewController()
{
    return Utils::currentViewController();
}

void updateData()
{
    QSNUpdateDatas::updateManager()->updateData(currentViewController());
}

void goToLogin()
{
    QSNUpdateDatas::updateManager()->goToLogin(currentViewController());
}

bool reloadCurrentViewController()
{
    qh::Page *page = currentViewController();
    return page && page->invoke("__updateData");
}

} // namespace QSNUpdateDatasPages
