#include "shell/qsnsessionnotice.h"

#include "core/appuserinformation.h"
#include "core/qsnsessionrefusal.h"
#include "platform/base/logging.h"
#include "platform/views/appwindow.h"
#include "platform/views/page.h"
#include "platform/views/scrollview.h"
#include "platform/widgets/alertview.h"
#include "shell/qsbaseviewcontroller.h"
#include "shell/qsntabbarcontroller.h"
#include "ui/trkrefresh.h"
#include "ui/uiscrollviewtrkrefresh.h"

#include <QPointer>

namespace {

const QString kTitle = QStringLiteral("温馨提示");
const QString kMessage = QStringLiteral("登录已失效，请重新登录");
const QString kCancel = QStringLiteral("取消");
const QString kLogin = QStringLiteral("登录");

// Asks `page` again for what it shows, now with the new session: its
// reload hook, else a refresh of its list, else its first request.
void reload(qh::Page *page)
{
    if (!page)
        return;
    if (page->metaObject()->indexOfMethod("__updateData()") >= 0
        && QMetaObject::invokeMethod(page, "__updateData", Qt::DirectConnection)) {
        return;
    }
    for (qh::ScrollView *list : page->findChildren<qh::ScrollView *>()) {
        if (!list->isVisible())
            continue;
        if (TRKRefresh *header = UIScrollViewTRKRefresh::pullRefresh(list)) {
            header->autoRefresh();
            return;
        }
    }
    if (auto *base = qobject_cast<QSBaseViewController *>(page))
        base->__requestNetworking(0);
}

void tell()
{
    QSNTabBarController *tabs = QSNTabBarController::shareTabBar();
    auto *window = tabs ? qobject_cast<qh::AppWindow *>(tabs->window()) : nullptr;
    QPointer<qh::Page> asked = window ? window->topMostPage() : nullptr;
    // Of no more use: later requests go without it, and the pages show the
    // user as logged out rather than empty.
    AppUserInformation::logout();
    auto *alert = new qh::AlertView(kTitle, kMessage, kCancel, {kLogin});
    alert->setHandler([asked](int index) {
        if (index != 1)
            return;
        AppUserInformation::shareUserInformation()->isLoginWithloninSuccessBlock([asked] { reload(asked); }, [] {});
    });
    QSNSessionRefusal *refusal = QSNSessionRefusal::instance();
    refusal->setNoticeShowing(true);
    QObject::connect(alert, &QObject::destroyed, refusal, [refusal] { refusal->setNoticeShowing(false); });
    alert->show(window);
}

} // namespace

void QSNSessionNotice::install()
{
    static bool installed = false;
    if (std::exchange(installed, true))
        return;
    QObject::connect(QSNSessionRefusal::instance(), &QSNSessionRefusal::sessionRefused, QSNSessionRefusal::instance(),
                     [] { tell(); });
}
