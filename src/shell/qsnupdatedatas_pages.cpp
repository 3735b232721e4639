/*
 * Thin forwarders: the first three hand the page found by Utils::currentViewController to the
 * refresh coordinator, and the last calls the page's hook directly.
 */
#include "shell/qsnupdatedatas_pages.h"

#include "core/qsnpagehooks.h"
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
    // Pages that are not a QSNUpdateDataPage, and a null page, answer false.
    auto *page = qobject_cast<QSNUpdateDataPage *>(currentViewController());
    if (!page)
        return false;
    page->__updateData();
    return true;
}

} // namespace QSNUpdateDatasPages
