#include "shell/qsnsessionnotice.h"

#include "core/appuserinformation.h"
#include "core/qsnpagehooks.h"
#include "core/qsnsessionrefusal.h"
#include "core/qsnupdatedatas.h"
#include "platform/base/logging.h"
#include "platform/views/appwindow.h"
#include "platform/views/page.h"
#include "platform/widgets/alertview.h"
#include "shell/qsntabbarcontroller.h"

#include <QPointer>

namespace {

const QString kTitle = QStringLiteral("温馨提示");
const QString kMessage = QStringLiteral("登录已失效，请重新登录");
const QString kCancel = QStringLiteral("取消");
const QString kLogin = QStringLiteral("登录");

using Pages = QList<QPointer<qh::Page>>;

// Some part of `widget` lies inside every widget that holds it (what lies
// over it does not count: the wait the request showed may still cover it).
bool inSight(const QWidget *widget)
{
    if (!widget->isVisible())
        return false;
    QRect seen = widget->rect();
    for (const QWidget *w = widget; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        seen = seen.translated(w->pos()) & w->parentWidget()->rect();
        if (seen.isEmpty())
            return false;
    }
    return true;
}

// The page in front asked; a page that holds pages of its own (the circles
// page and its columns) asked through the ones of them in sight.
Pages pagesThatAsked(qh::Page *front)
{
    if (!front)
        return {};
    if (qobject_cast<QSNUpdateDataPage *>(front))
        return {front};
    Pages held;
    for (qh::Page *page : front->findChildren<qh::Page *>()) {
        if (qobject_cast<QSNUpdateDataPage *>(page) && inSight(page))
            held << page;
    }
    return held.isEmpty() ? Pages{front} : held;
}

// Asks the pages again for what they show, now with the new session, each
// once: through their reload hook, which their appearance after the login
// then does not run a second time. A page without the hook shows what it
// shows for any session.
void reload(const Pages &pages)
{
    for (const QPointer<qh::Page> &page : pages) {
        if (page)
            QSNUpdateDatas::updateManager()->reloadNow(page);
    }
}

void tell()
{
    QSNTabBarController *tabs = QSNTabBarController::shareTabBar();
    auto *window = tabs ? qobject_cast<qh::AppWindow *>(tabs->window()) : nullptr;
    const Pages asked = pagesThatAsked(window ? window->topMostPage() : nullptr);
    // Of no more use: later requests go without it, and every page shows
    // the user as logged out (the page that asked too, should the user
    // cancel) rather than empty.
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
