#include "qsappdelegate.h"

#include "qsbaseviewcontroller.h"

#include "qsnadvertiseview.h"
#include "qsnadvertiseviewcontroller.h"
#include "qsnappinitdata.h"
#include "qsnavigationcontroller.h"
#include "qsnconfigusenotification.h"
#include "qsnconfiguseshare.h"
#include "qsnfeacholddata.h"
#include "qsntabbarcontroller.h"
#include "qsnwelcomeviewcontroller.h"
#include "screenshotview.h"
#include "timerview.h"

#include "platform/base/logging.h"
#include "platform/kits/partnerapps.h"
#include "platform/views/appwindow.h"
#include "platform/views/pictures.h"
#include "platform/views/screenmetrics.h"
#include "platform/views/tabbar.h"

#include <QFontDatabase>
#include <QThreadPool>

namespace {
QSAppDelegate::PayURLHandler &payHandler()
{
    static QSAppDelegate::PayURLHandler handler;
    return handler;
}
} // namespace

QSAppDelegate::QSAppDelegate() = default;

QSAppDelegate::~QSAppDelegate()
{
    qh::PhoneApplication *app = qh::PhoneApplication::sharedApplication();
    if (app->delegate() == this)
        app->setDelegate(nullptr);
}

QSAppDelegate *QSAppDelegate::appDelegate()
{
    return dynamic_cast<QSAppDelegate *>(qh::PhoneApplication::sharedApplication()->delegate());
}

QSAppDelegate *QSAppDelegate::shareAppDelegate()
{
    return appDelegate();
}

void QSAppDelegate::setPayURLHandler(PayURLHandler handler)
{
    payHandler() = std::move(handler);
}

bool QSAppDelegate::application(qh::PhoneApplication *app, const QVariantMap &launchOptions)
{
    // The first text laid out reads the font configuration and lists the
    // fonts: some 10 ms that would fall on the main thread between the
    // advertisement's reply and the first tab's request. The font database
    // is shared by all threads (the fonts each thread opens are not, so
    // only the list is made here); a worker fills it meanwhile, and the
    // quit path joins the global pool.
    QThreadPool::globalInstance()->start([] { (void)QFontDatabase::families(); });

    // The launch picture (some 4 ms to decode) and the headline strip's
    // placeholder are decoded meanwhile, off the main thread.
    if (!QSNWelcomeViewController::firstStartManager()->isFristStart())
        qh::Pictures::decodeAhead({QSNAdvertiseView::_getBackgroundImage(), QStringLiteral("pic_default")});

    // 1. The window.
    m_window = new qh::AppWindow;
    m_window->setWindowTitle(QStringLiteral("青禾自媒体"));

    // 2. The first screen.
    QSNWelcomeViewController *welcome = QSNWelcomeViewController::firstStartManager();
    const bool advertFirst = !welcome->isFristStart();
    if (!advertFirst) {
        welcome->showFristStartView();
        m_window->setRootPage(welcome);
    } else {
        QSNAdvertiseViewController *advertise = QSNAdvertiseViewController::initAdvertise();
        QPointer<QSAppDelegate> self(this);
        advertise->setCloseAdvertiseBlock([self] {
            if (!self || !self->m_window)
                return;
            QSNTabBarController *tabBar = QSNTabBarController::shareTabBar();
            if (self->m_window->rootPage() != tabBar)
                self->m_window->setRootPage(tabBar);
            self->becomeTabBarDelegate(tabBar);
        });
        m_window->setRootPage(advertise);
    }

    // 3. Notifications (may push a launch notification's article).
    QSNConfiguseNotification::notificationManager()->isNotificationMessagerWithApplication(app, launchOptions);

    // 4, 5. The window and the status bar.
    m_window->makeKeyAndVisible();
    app->setStatusBarHidden(false);

    // 6, 7. Outside services and the version check.
    QSNConfiguseShare::configuseManager()->configuseSDK();
    QSNFeachOldData::oldDataManager()->versionUpdate();

    // 8-11. The swipe-back backdrop under all content, following the tab
    // bar's sideways offset, hidden until a swipe.
    const QSizeF size = qh::ScreenMetrics::size();
    m_screenshotView = new ScreenShotView(QRect(0, 0, int(size.width()), int(size.height())));
    m_window->insertBackView(m_screenshotView);
    m_screenshotView->followTranslationOf(QSNTabBarController::shareTabBar());
    m_screenshotView->hide();

    // The advertisement's request is on its way now. The tab bar and the
    // page of its first tab are built meanwhile, so that closing the
    // advertisement (at once when its reply fails) only has to show them.
    if (advertFirst) {
        QSNTabBarController *tabBar = QSNTabBarController::shareTabBar();
        tabBar->setContainerGeometry(m_window->rect());
        if (QSNavigationController *first = tabBar->selectedViewController()) {
            first->loadViewIfNeeded();
            if (qh::Page *page = first->rootPage())
                page->loadViewIfNeeded();
        }
        tabBar->ensurePolished();
    }

    // 12. Start-up data; nothing to do with its outcome here.
    QSNAppInitData::initDataManager()->requestInitDataSuccessBlock({}, {});
    return true;
}

bool QSAppDelegate::application(qh::PhoneApplication *, const qh::IncomingURL &url, const QString &, const QVariant &)
{
    QSNConfiguseNotification::notificationManager()->handleURLSchemeWithURL(url.text);
    if (payHandler())
        payHandler()(url.text);
    const QUrl parsed = url.url();
    if (parsed.host() == QLatin1String("safepay")) {
        qh::AlipayService::defaultService()->processOrderWithPaymentResult(parsed, [](const QVariantMap &) {});
        return true;
    }
    return QSNConfiguseShare::configuseManager()->handleOpenURL(parsed);
}

bool QSAppDelegate::application(qh::PhoneApplication *, const qh::IncomingURL &url)
{
    return QSNConfiguseShare::configuseManager()->handleOpenURL(url.url());
}

void QSAppDelegate::application(qh::PhoneApplication *app, const qh::RemoteNotification &notification)
{
    QSNConfiguseNotification::notificationManager()->notificationMessagerWithApplication(app, notification.userInfo);
}

void QSAppDelegate::application(qh::PhoneApplication *app, const QByteArray &deviceToken)
{
    qCInfo(lcApp) << "deviceToken received," << deviceToken.size() << "bytes";
    QSNConfiguseNotification::notificationManager()->resNotificationWithDeviceToken(deviceToken);
    const int types = app->systemVersion() > 8.0 ? app->currentUserNotificationTypes()
                                                 : app->enabledRemoteNotificationTypes();
    if (types != qh::NotificationType::None)
        setPushset(QStringLiteral("1"));
}

void QSAppDelegate::application(qh::PhoneApplication *, const qh::PushRegistrationError &)
{
}

void QSAppDelegate::applicationDidBecomeActive(qh::PhoneApplication *)
{
    QSNConfiguseShare::configuseManager()->become();
}

bool QSAppDelegate::tabBarController(QSNTabBarController *tabBarController, qh::Page *viewController)
{
    if (tabBarController->selectedPage() != viewController)
        return true;
    // The tab that is already selected: reload the page in front instead
    // of popping its stack.
    qh::Page *current = nullptr;
    if (qh::AppWindow *window = qh::AppWindow::keyWindow())
        current = window->topMostPage();
    if (!current)
        current = qh::AppWindow::topMostPageOf(tabBarController);
    if (auto *page = qobject_cast<QSNUpdateDataPage *>(current))
        page->__updateData();
    return false;
}

void QSAppDelegate::tabBarControllerDidSelect(QSNTabBarController *tabBarController, qh::Page *viewController)
{
    const int index = tabBarController->pages().indexOf(viewController);
    qh::TabItem *item = tabBarController->tabItem(index);
    if (item && item->tag() == 2)
        qCInfo(lcApp) << "通知刷新";
}

void QSAppDelegate::becomeTabBarDelegate(QSNTabBarController *tabBar)
{
    if (!tabBar || m_delegateOf == tabBar)
        return;
    m_delegateOf = tabBar;
    QPointer<QSAppDelegate> self(this);
    QPointer<QSNTabBarController> bar(tabBar);
    tabBar->setShouldSelect([self, bar](qh::Page *page) {
        if (!self || !bar)
            return true;
        return self->tabBarController(bar, page);
    });
    connect(tabBar, &qh::TabContainer::didSelectPage, this,
            [this, bar](qh::Page *page) {
                if (bar)
                    tabBarControllerDidSelect(bar, page);
            });
}
