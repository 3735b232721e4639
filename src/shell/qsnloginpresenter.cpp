#include "shell/qsnloginpresenter.h"

#include "platform/base/logging.h"
#include "platform/views/barbutton.h"
#include "platform/views/navigationstack.h"
#include "platform/views/pageregistry.h"
#include "platform/views/tabcontainer.h"
#include "shell/qsnavigationcontroller.h"
#include "shell/qsnsessionnotice.h"
#include "shell/qsntabbarcontroller.h"

#include <QPointer>

void QSNLoginPresenter::install()
{
    if (!AppUserInformation::loginPresenter())
        AppUserInformation::setLoginPresenter(std::make_unique<QSNLoginPresenter>());
    // A session the service forgot is told, and the login offered.
    QSNSessionNotice::install();
}

QObject *QSNLoginPresenter::presentLogin(QObject *fromPage, std::function<void()> loginBlock,
                                         std::function<void()> cancelBlock)
{
    qh::PageRegistry &registry = qh::PageRegistry::instance();
    if (!registry.has(kLoginPageClassName)) {
        qCWarning(lcApp) << "no login page is available";
        return nullptr;
    }
    qh::Page *presenter = qobject_cast<qh::Page *>(fromPage);
    if (!presenter)
        presenter = QSNTabBarController::shareTabBar()->selectedViewController();
    if (!presenter) {
        qCWarning(lcApp) << "no page to show the login page from";
        return nullptr;
    }
    // A page held inside another (a column of a scrolling page) shows
    // nothing over the window itself: the page that holds it does, or the
    // login would lie where neither back, Esc nor the keys reach it.
    while (qh::Page *holder = presenter->parentPage()) {
        if (qobject_cast<qh::NavigationStack *>(holder) || qobject_cast<qh::TabContainer *>(holder))
            break;
        presenter = holder;
    }
    // A page shows one modal page at a time: go over whatever it shows.
    while (presenter->presentedPage())
        presenter = presenter->presentedPage();

    qh::Page *page = registry.create(kLoginPageClassName);
    if (!page)
        return nullptr;
    const bool handed = QMetaObject::invokeMethod(page, "initWithIsLogin", Qt::DirectConnection,
                                                  Q_ARG(QSLoginBlock, QSLoginBlock(std::move(loginBlock))),
                                                  Q_ARG(QSLoginBlock, QSLoginBlock(std::move(cancelBlock))));
    if (!handed) {
        // Without its blocks a login could never finish the caller's action.
        qCWarning(lcApp) << "the login page takes no login blocks; not shown";
        delete page;
        return nullptr;
    }

    auto *cancel = new qh::BarButton(QStringLiteral("取消"));
    cancel->setObjectName(QStringLiteral("QSNLoginCancel"));
    cancel->setTextColor(Qt::white);
    QPointer<qh::Page> kept(page);
    QObject::connect(cancel, &QAbstractButton::clicked, page, [this, kept] {
        AppUserInformation *user = AppUserInformation::shareUserInformation();
        // The gate closes the page it keeps; an older login page left on
        // screen by a later gate call still closes itself.
        if (user->loginViewController() == kept.data())
            user->__cancelLogin();
        else if (kept)
            dismissLogin(kept);
    });
    page->setLeftBarItem(cancel);

    auto *stack = new QSNavigationController(page);
    presenter->presentPage(stack, true);
    return page;
}

void QSNLoginPresenter::dismissLogin(QObject *loginPage)
{
    auto *page = qobject_cast<qh::Page *>(loginPage);
    if (!page)
        return;
    qh::Page *shown = page->navigationStack() ? static_cast<qh::Page *>(page->navigationStack()) : page;
    if (qh::Page *from = shown->presentingPage())
        from->dismissPage(true);
}
