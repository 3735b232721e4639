/*
 * Builds the app's root tab container: one lazily made shared instance holding four tabs, each a
 * QSNavigationController around a page the page registry creates by class name. Four static lists
 * give each tab's class name, title and picture names, index by index; __initViewController()
 * combines them when the view loads. A logout notice clears every badge, and the shouldSelect hook
 * turns a tap on the selected tab into a reload of its front page. Accessors call
 * loadViewIfNeeded() so the tabs exist before they are read.
 */
#include "shell/qsntabbarcontroller.h"

#include "core/appuserinformation.h"
#include "platform/base/logging.h"
#include "platform/base/notificationcenter.h"
#include "platform/base/theme.h"
#include "platform/views/pageregistry.h"
#include "platform/views/tabbar.h"
#include "shell/qsbaseviewcontroller.h"
#include "shell/qsnavigationcontroller.h"
#include "shell/qsnbadgeconfiguse.h"
#include "platform/views/pictures.h"
#include "shell/qsnloginpresenter.h"
#include "shell/qsnupdatedatas_pages.h"

#include <QPointer>

QSNTabBarController *QSNTabBarController::shareTabBar()
{
    // Made again only if a window that held it took it down with it.
    static QPointer<QSNTabBarController> shared;
    // The QPointer turns null if the instance is destroyed, so the next call makes a new one and
    // calls install() again.
    if (!shared) {
        shared = new QSNTabBarController;
        shared->setKeepAlive(true);
        // The login gate presents from this tab bar's selected stack.
        QSNLoginPresenter::install();
    }
    return shared;
}

QSNTabBarController::QSNTabBarController(QWidget *parent)
    : qh::TabContainer(parent)
{
    setShouldSelect([this](qh::Page *page) { return tabBarControllerShouldSelectViewController(page); });
    // The badges are the user's news: they go with the session, however it
    // ended.
    qh::NotificationCenter::defaultCenter()->addObserver(
        this, AppUserInformation::kLogoutNotification, [this](const qh::Notification &) {
            // Hides the new-message flag as well as each tab's badge text.
            QSNBadgeConfiguse::badgeManager()->setIsShowNewMessager(false);
            for (int i = 0; i < kTabCount; ++i)
                setBadgeValue(QString(), i);
        });
}

QSNTabBarController::~QSNTabBarController() = default;

QStringList QSNTabBarController::viewControllerNames()
{
    return {QStringLiteral("QSNFoundViewController"), QStringLiteral("QSNHomeViewController"),
            QStringLiteral("QSNNewspaperController"), QStringLiteral("QSNMyViewController")};
}

QStringList QSNTabBarController::titles()
{
    return {QStringLiteral("首页"), QStringLiteral("关注"), QStringLiteral("报纸"), QStringLiteral("我的")};
}

QStringList QSNTabBarController::imageNames()
{
    return {QStringLiteral("icon50_home"), QStringLiteral("icon50_concern"), QStringLiteral("icon50_epaper"),
            QStringLiteral("icon50_my")};
}

QStringList QSNTabBarController::selectedImageNames()
{
    // Each base name gains "_on": "icon50_home" becomes "icon50_home_on".
    QStringList names = imageNames();
    for (QString &name : names)
        name += QStringLiteral("_on");
    return names;
}

void QSNTabBarController::viewDidLoad()
{
    // The base class runs first, then the bar is styled, then the tabs are built.
    qh::TabContainer::viewDidLoad();
    qh::TabBar *bar = tabBar();
    bar->setSelectedTitleColor(QColor(254, 78, 69));
    bar->setBackgroundColor(Qt::white);
    bar->setShowsTopLine(false);
    bar->setBackgroundImage(qh::Pictures::pixmap(QStringLiteral("tab_bar_bg")));
    __initViewController();
}

void QSNTabBarController::__initViewController()
{
    const QStringList names = viewControllerNames();
    const QStringList tabTitles = titles();
    const QStringList images = imageNames();
    const QStringList selectedImages = selectedImageNames();
    QList<qh::Page *> stacks;
    // The loop runs over the size of names and uses at(i) on the other three lists, so those lists
    // must be at least as long.
    for (int i = 0; i < names.size(); ++i)
        stacks.append(__setNavigationControllerWithTitle(tabTitles.at(i), images.at(i), selectedImages.at(i), names.at(i)));
    setPages(stacks);
}

QSNavigationController *QSNTabBarController::__setNavigationControllerWithTitle(const QString &title,
                                                                                const QString &imageName,
                                                                                const QString &selectedImageName,
                                                                                const QString &viewControllerName)
{
    qh::PageRegistry &registry = qh::PageRegistry::instance();
    // create() is tried only for registered names; a null from either path falls back to the
    // placeholder below.
    qh::Page *page = registry.has(viewControllerName) ? registry.create(viewControllerName) : nullptr;
    if (!page) {
        // The subsystem of this tab has not registered its page yet.
        qCInfo(lcApp) << "no page class" << viewControllerName << "registered; its tab shows an empty page";
        // The placeholder carries the tab's class name and title, so the tab still has a page.
        page = new QSBaseViewController(viewControllerName, nullptr);
        page->setTitle(title);
    }
    auto *stack = new QSNavigationController(page);
    qh::TabItem *item = stack->tabItem();
    item->setTitle(title);
    item->setImage(__cancelUnselected(qh::Pictures::pixmap(imageName)));
    item->setSelectedImage(__cancelSelected(qh::Pictures::pixmap(selectedImageName)));
    return stack;
}

QList<QSNavigationController *> QSNTabBarController::viewControllers()
{
    loadViewIfNeeded();
    QList<QSNavigationController *> stacks;
    const QList<qh::Page *> all = pages();
    // Pages that are not a QSNavigationController are skipped, so the list can be shorter than the
    // tab count.
    for (qh::Page *page : all) {
        if (auto *stack = qobject_cast<QSNavigationController *>(page))
            stacks.append(stack);
    }
    return stacks;
}

QSNavigationController *QSNTabBarController::selectedViewController()
{
    loadViewIfNeeded();
    return qobject_cast<QSNavigationController *>(selectedPage());
}

void QSNTabBarController::setBadgeValue(const QString &badgeValue, int index)
{
    loadViewIfNeeded();
    if (qh::TabItem *item = tabItem(index))
        item->setBadgeValue(badgeValue);
}

QString QSNTabBarController::badgeValue(int index) const
{
    // Being const, this method does not load the view; an index with no tab item gives an empty
    // string.
    qh::TabItem *item = tabItem(index);
    return item ? item->badgeValue() : QString();
}

void QSNTabBarController::cancelBadgeWithIndex(int index)
{
    loadViewIfNeeded();
    qh::TabItem *item = tabItem(index);
    if (!item)
        return; // no such tab, so nothing to tell the server either
    item->setBadgeValue(QString());
    // The local badge is cleared before the badge manager is told.
    QSNBadgeConfiguse::badgeManager()->cancelBadgeWithIndex(index);
}

bool QSNTabBarController::tabBarControllerShouldSelectViewController(qh::Page *page)
{
    // A tap on another tab, or with a null page, returns true and selects normally.
    if (page && page == selectedPage()) {
        // A re-tap reloads the page in front; the stack is left as it is.
        QSNUpdateDatasPages::reloadCurrentViewController();
        return false;
    }
    return true;
}
