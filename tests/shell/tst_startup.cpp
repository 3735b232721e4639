// The launch sequence through the application delegate: welcome pages on
// the first start, the advertisement on later ones, the start-up requests,
// service registration, incoming URLs, remote notifications and the device
// token.

#include "core/qsnupdatedatas.h"
#include "shell/qsappdelegate.h"
#include "shell/qsnadvertiseview.h"
#include "shell/qsnadvertiseviewcontroller.h"
#include "shell/qsnavigationcontroller.h"
#include "shell/qsnappinitdata.h"
#include "shell/qsnarticleopener.h"
#include "shell/qsnconfigusenotification.h"
#include "shell/qsntabbarcontroller.h"
#include "shell/qsnwelcomeviewcontroller.h"
#include "shell/qsbaseviewcontroller.h"
#include "shell/timerview.h"
#include "shelltestfixture.h"
#include "support/testsupport.h"

#include "platform/base/appconfig.h"
#include "platform/base/clock.h"
#include "platform/base/userdefaults.h"
#include "platform/kits/analytics.h"
#include "platform/kits/kitjournal.h"
#include "platform/kits/partnerapps.h"
#include "platform/kits/phoneapplication.h"
#include "platform/kits/pushservice.h"
#include "platform/kits/shareservice.h"
#include "platform/views/appwindow.h"
#include "platform/views/navigationstack.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/imageview.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using qh::Clock;
using qh::PhoneApplication;

// A page in front that reloads when its tab is tapped again.
class ReloadingPage : public QSBaseViewController, public QSNUpdateDataPage
{
    Q_OBJECT
    Q_INTERFACES(QSNUpdateDataPage)
public:
    // Counts the reloads. Tests expect exactly 1 after a re-tap of the selected tab, which shows
    // that the tab bar reached the page through QSNUpdateDataPage.
    void __updateData() override { ++updates; }
    int updates = 0;
};

// A pushed page of one colour, to tell in a picture which page shows.
class ColourPage : public QSBaseViewController
{
    Q_OBJECT
public:
    // Only stores the colour; the coloured fill is built in viewDidLoad.
    explicit ColourPage(const QColor &colour)
        : m_colour(colour)
    {
    }

protected:
    void viewDidLoad() override
    {
        QSBaseViewController::viewDidLoad();
        auto *fill = new QWidget(this);
        // The fill starts 64 points from the top and is one screen in size. The swipe test reads
        // colours at y 300, which lies inside it.
        fill->setGeometry(QRect(QPoint(0, 64), qh::ScreenMetrics::size().toSize()));
        // Without autoFillBackground the widget would not paint its palette's Window colour, and
        // grabbed pictures would show whatever lies behind it.
        fill->setAutoFillBackground(true);
        QPalette pal = fill->palette();
        pal.setColor(QPalette::Window, m_colour);
        fill->setPalette(pal);
        fill->show();
    }

private:
    QColor m_colour;
};

// Runs the launch through QSAppDelegate against the development server. Each test builds a fresh
// delegate through launch(). cleanup dismisses any alerts left open and tears the run down through
// endRun, so the pages made for one run are not carried into the next.
class TestStartup : public QObject, private qh::test::ShellTestFixture
{
    Q_OBJECT

    std::unique_ptr<QSAppDelegate> m_delegate;

    PhoneApplication *app() { return PhoneApplication::sharedApplication(); }

    // Stores the key's own text as its value, the same value a first launch stores (see
    // firstStartShowsTheWelcomePagesOnce). The next launch then goes to the advertisement instead
    // of the welcome pages.
    void markStartedBefore()
    {
        qh::UserDefaults::standard()->setValue(QSNWelcomeViewController::kFristStartKey,
                                               QSNWelcomeViewController::kFristStartKey);
    }

    // A new delegate replaces m_delegate; the unique_ptr assignment destroys the old one. The
    // result is whatever the application's launch returns.
    bool launch(const QVariantMap &options = {})
    {
        m_delegate = std::make_unique<QSAppDelegate>();
        app()->setDelegate(m_delegate.get());
        return app()->launch(options);
    }

    // Ends the run: the window goes, the one-per-run pages are forgotten.
    void endRun()
    {
        // The root page is detached before the window is deleted. Each shared page is then deleted
        // through its getter and released, so the next launch builds a new one.
        if (m_delegate && m_delegate->window()) {
            m_delegate->window()->setRootPage(nullptr);
            delete m_delegate->window();
        }
        m_delegate.reset();
        delete QSNAdvertiseViewController::initAdvertise();
        QSNAdvertiseViewController::releaseShared();
        delete QSNWelcomeViewController::firstStartManager();
        QSNWelcomeViewController::releaseShared();
        timerView::releaseShared();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(startServer()); }

    void init()
    {
        beginTest();
        // Resets the application, every fake service, the kit journal, the article opener's log
        // and the init data. The journal order, URL counts and request lists checked below then
        // contain only what this test caused.
        app()->reset();
        qh::PushService::shared()->reset();
        qh::ShareService::shared()->reset();
        qh::Analytics::shared()->reset();
        qh::AlipayService::defaultService()->reset();
        qh::KitJournal::clear();
        QSNArticleOpener::clearRequests();
        QSNAppInitData::initDataManager()->reset();
    }

    void cleanup()
    {
        // Alerts left open by the notification tests are dismissed before the window goes.
        for (qh::AlertView *alert : qh::AlertView::visibleAlerts())
            alert->dismiss();
        endRun();
        endTest();
    }

    void cleanupTestCase() { stopServer(); }

    void firstStartShowsTheWelcomePagesOnce()
    {
        QVERIFY(launch());
        auto *welcome = qobject_cast<QSNWelcomeViewController *>(m_delegate->window()->rootPage());
        QVERIFY(welcome);
        // The mark is stored before the user has seen anything.
        QCOMPARE(qh::UserDefaults::standard()->value(QSNWelcomeViewController::kFristStartKey).toString(),
                 QStringLiteral("QSNWelcomeViewControllerFristStartKey"));
        QVERIFY(m_delegate->window()->isVisible());

        // Four pictures side by side, the enter button on the last one only.
        qh::ScrollView *scroll = welcome->scrollView();
        const qreal w = qh::ScreenMetrics::width();
        // The content is four screen widths wide and one screen high; with a width of 375 it is
        // 1500 wide.
        QCOMPARE(scroll->contentSize(), QSizeF(4 * w, qh::ScreenMetrics::height()));
        QVERIFY(scroll->isPagingEnabled());
        QVERIFY(!scroll->bounces());
        const QList<qh::ImageView *> pictures = scroll->findChildren<qh::ImageView *>();
        QCOMPARE(pictures.size(), 4);
        // The enter button's parent starts at 3 × width, which is where the fourth picture begins.
        QCOMPARE(welcome->enterButton()->parentWidget()->geometry().x(), int(3 * w));
        // Worked number: with a width of 320, the button sits at x (320 − 150) / 2 = 85, at 80% of
        // the height, and is 160 by 43.
        QCOMPARE(welcome->enterButton()->geometry(),
                 QRectF((w - 150) / 2, qh::ScreenMetrics::height() * 0.8, 160, 43).toRect());
        QCOMPARE(welcome->pageControl()->numberOfPages(), 4);
        qh::test::saveScreen(m_delegate->window(), QStringLiteral("welcome_page"));

        // The current page is the offset divided by the width, rounded to the nearest page: 1.5
        // widths gives page 2, 1.4 gives page 1, and 3 gives page 3.
        scroll->setContentOffset(QPointF(1.5 * w, 0));
        QCOMPARE(welcome->pageControl()->currentPage(), 2);
        scroll->setContentOffset(QPointF(1.4 * w, 0));
        QCOMPARE(welcome->pageControl()->currentPage(), 1);
        scroll->setContentOffset(QPointF(3 * w, 0));
        QCOMPARE(welcome->pageControl()->currentPage(), 3);
        qh::test::saveScreen(m_delegate->window(), QStringLiteral("welcome_last_page"));

        // No advertisement on this start; the other start-up requests go out.
        QTRY_VERIFY(server().lastRequest(QStringLiteral("App&a=init")).has_value());
        QTRY_VERIFY(server().lastRequest(QStringLiteral("/api/home/version")).has_value());
        QVERIFY(!server().lastRequest(QStringLiteral("Adv&a=startup")).has_value());

        // A start ended before "enter" shows the advertisement next time.
        endRun();
        // markStartedBefore is not called; the mark stored by the first launch is still there, so
        // this launch goes to the advertisement.
        launch();
        QVERIFY(qobject_cast<QSNAdvertiseViewController *>(m_delegate->window()->rootPage()));
    }

    void returnEntersFromTheLastWelcomePage()
    {
        QVERIFY(launch());
        auto *welcome = qobject_cast<QSNWelcomeViewController *>(m_delegate->window()->rootPage());
        QVERIFY(welcome);
        qh::ScrollView *scroll = welcome->scrollView();
        const qreal w = qh::ScreenMetrics::width();
        // A click gives the pages the keys; Return on a first page does nothing.
        QTest::mouseClick(scroll, Qt::LeftButton, {}, QPoint(int(w / 2), 100));
        // The key goes to the focused widget if there is one, otherwise to the scroll view.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : scroll, Qt::Key_Return);
        QCOMPARE(m_delegate->window()->rootPage(), welcome);
        // Three Right presses, each followed by 1000 ms of clock, so each page's scroll animation
        // can end before the next press. The offset finishes at 3 × width.
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : scroll, Qt::Key_Right);
            Clock::instance()->advance(1000);
        }
        QTRY_COMPARE(scroll->contentOffset(), QPointF(3 * w, 0));
        qh::test::saveScreen(m_delegate->window(), QStringLiteral("welcome_last_page_by_keys"));
        // On the last page, Return enters: the root becomes the shared tab bar.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : scroll, Qt::Key_Return);
        QCOMPARE(m_delegate->window()->rootPage(), QSNTabBarController::shareTabBar());
    }

    void enteringHandsOverToTheTabBarWithTheDelegate()
    {
        launch();
        auto *welcome = qobject_cast<QSNWelcomeViewController *>(m_delegate->window()->rootPage());
        QVERIFY(welcome);
        QTest::mouseClick(welcome->enterButton(), Qt::LeftButton);
        QSNTabBarController *tabBar = QSNTabBarController::shareTabBar();
        QCOMPARE(m_delegate->window()->rootPage(), tabBar);

        // The backdrop lies hidden under everything and follows the tab bar's slide.
        ScreenShotView *backdrop = m_delegate->screenshotView();
        QVERIFY(backdrop && backdrop->isHidden());
        QCOMPARE(backdrop->parentWidget(), m_delegate->window());
        // Sliding the tab bar 160 points to the right lightens the backdrop's mask below
        // kMaskAlpha. The translation is reset afterwards so the checks below start from rest.
        tabBar->setTranslation(QPointF(160, 0));
        QVERIFY(backdrop->maskAlpha() < ScreenShotView::kMaskAlpha);
        tabBar->setTranslation(QPointF());

        // Re-tapping the selected tab reloads the page in front and keeps the stack.
        auto *page = new ReloadingPage;
        QSNavigationController *stack = tabBar->selectedViewController();
        // Pushed without animation, so the depth read on the next line already includes the page.
        stack->pushPage(page, false);
        const int depth = stack->count();
        // Re-tapping the selected tab reloads the front page once and pops nothing, so the stack
        // depth is unchanged.
        tabBar->tapTab(tabBar->selectedIndex());
        QCOMPARE(page->updates, 1);
        QCOMPARE(stack->count(), depth);
        // Another tab is simply selected.
        const int other = (tabBar->selectedIndex() + 1) % QSNTabBarController::kTabCount;
        tabBar->tapTab(other);
        QCOMPARE(tabBar->selectedIndex(), other);
        QCOMPARE(page->updates, 1);
        // Puts the selection back on the first tab.
        tabBar->setSelectedIndex(0);
    }

    void laterStartRegistersServicesAndSendsTheStartupRequests()
    {
        markStartedBefore();
        QVERIFY(launch());
        auto *advert = qobject_cast<QSNAdvertiseViewController *>(m_delegate->window()->rootPage());
        QVERIFY(advert);

        // Service registration, in order, with the configured credentials.
        const qh::AppConfig &config = qh::AppConfig::instance();
        const QStringList journal = qh::KitJournal::entries();
        // The six registration calls must appear one after another, in this order, starting where
        // "share.appKey" first appears in the journal.
        const QStringList registration{"share.appKey", "analytics.start 1", "analytics.setAppVersion 3.0.0",
                                       "share.wechat", "share.qq", "share.weibo"};
        const qsizetype first = journal.indexOf(registration.first());
        QVERIFY(first >= 0);
        QCOMPARE(journal.mid(first, registration.size()), registration);
        QVERIFY(journal.indexOf("push.start") < first); // notifications come before the services
        // The first partner is registered with the config's id and secret and no URL. The other
        // two partners take the config's webHome and walletHome.
        const auto wechat = qh::ShareService::shared()->registration(qh::ShareService::Partner::WeChat);
        QCOMPARE(wechat.appId, config.value("keys/wechatAppId"));
        QCOMPARE(wechat.secret, config.value("keys/wechatAppSecret"));
        QVERIFY(wechat.url.isEmpty());
        QCOMPARE(qh::ShareService::shared()->registration(qh::ShareService::Partner::QQ).url, config.webHome());
        QCOMPARE(qh::ShareService::shared()->registration(qh::ShareService::Partner::Weibo).url, config.walletHome());
        QCOMPARE(qh::Analytics::shared()->appKey(), config.value("keys/service"));
        QCOMPARE(qh::PushService::shared()->appKey(), config.value("keys/service"));
        QVERIFY(!qh::PushService::shared()->logEnabled());

        // The start-up requests and their parameters.
        for (const char *route : {"App&a=init", "Adv&a=startup", "/api/home/version"})
            QTRY_VERIFY2(server().lastRequest(QString::fromLatin1(route)).has_value(), route);
        // The line above showed that lastRequest has a value, so dereferencing it reads the form
        // that was recorded.
        const auto init = *server().lastRequest("App&a=init");
        QCOMPARE(init.form.value("platform"), QStringLiteral("iOS"));
        QCOMPARE(init.form.value("version"), config.appVersion());
        QVERIFY(init.form.contains("token"));
        const auto version = *server().lastRequest("/api/home/version");
        QCOMPARE(version.form.value("platform"), QStringLiteral("iOS"));
        QCOMPARE(version.form.value("version"), QStringLiteral("3.0.0"));
        // These values come from the start-up replies, which arrive asynchronously, so they are
        // polled rather than read once.
        QTRY_COMPARE(QSNAppInitData::initDataManager()->lvb().toString(), QStringLiteral("1"));
        QTRY_COMPARE(QSNUpdateDatas::updateManager()->showOauth(), qint64(1));

        // Skipping: the ring of a 3-second advert, tapped until the time is used up.
        QTRY_COMPARE(advert->state(), QSNAdvertiseViewController::State::Showing);
        timerView *ring = advert->advertiseView()->adTimerView();
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(ring, Qt::LeftButton);
        QSNTabBarController *tabBar = QSNTabBarController::shareTabBar();
        QCOMPARE(m_delegate->window()->rootPage(), tabBar);
        auto *page = new ReloadingPage;
        tabBar->selectedViewController()->pushPage(page, false);
        tabBar->tapTab(tabBar->selectedIndex());
        QCOMPARE(page->updates, 1); // the delegate answers the tab bar
    }

    // "answer" is deliverURL's return value and "opened" lists the articles requested. "toShare"
    // and "toAlipay" count the URLs each service saw. The article id is taken after the last "//"
    // of the app scheme, even inside other text; an empty id opens nothing. Only the pay result
    // skips the share service, and only it and the partner return answer true.
    void incomingUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<int>("toShare");
        QTest::addColumn<int>("toAlipay");
        QTest::newRow("app scheme") << "com.mirelo.qhz://123" << false << QStringList{"open article 123"} << 1 << 0;
        QTest::newRow("long id") << "com.mirelo.qhz://12345678901" << false << QStringList{"open article 12345678901"}
                                 << 1 << 0;
        QTest::newRow("scheme inside other text")
            << "qhz-relay:go?to=com.mirelo.qhz://55" << false << QStringList{"open article 55"} << 1 << 0;
        QTest::newRow("last // wins") << "com.mirelo.qhz://x//77" << false << QStringList{"open article 77"} << 1 << 0;
        QTest::newRow("scheme without id") << "com.mirelo.qhz://" << false << QStringList{} << 1 << 0;
        QTest::newRow("alipay result") << "qhpay://safepay/?%7B%22resultStatus%22%3A%229000%22%7D" << true
                                       << QStringList{} << 0 << 1;
        QTest::newRow("wechat return") << "wx5e2b8f1d4c7a93e6://oauth?code=abc" << true << QStringList{} << 1 << 0;
        QTest::newRow("unknown") << "https://example.invalid/page" << false << QStringList{} << 1 << 0;
    }
    void incomingUrls()
    {
        QFETCH(QString, url);
        QFETCH(bool, answer);
        QFETCH(QStringList, opened);
        QFETCH(int, toShare);
        QFETCH(int, toAlipay);
        markStartedBefore();
        launch();
        QStringList payPage;
        // The handler captures the local list by reference. Clearing it right after the delivery
        // means it no longer refers to that list once the test returns.
        QSAppDelegate::setPayURLHandler([&](const QString &text) { payPage << text; });
        QCOMPARE(app()->deliverURL(url, QStringLiteral("com.tencent.xin")), answer);
        QSAppDelegate::setPayURLHandler({});
        QCOMPARE(QSNArticleOpener::requests(), opened);
        QCOMPARE(payPage.size(), 1); // every URL reaches the pay page first
        QCOMPARE(qh::ShareService::shared()->handledURLs().size(), toShare);
        QCOMPARE(qh::AlipayService::defaultService()->processedURLs().size(), toAlipay);
    }

    void notificationWhileRunningAsksFirst()
    {
        markStartedBefore();
        launch();
        // A notification that arrives while the app runs clears the badge from 3 to 0 and reaches
        // the push service once with its automatic alert off. The app then shows its own alert,
        // built from the title and summary.
        app()->setApplicationIconBadgeNumber(3);
        app()->deliverRemoteNotification({{"docid", "77"}, {"title", "突发新闻"}, {"summary", "地铁三号线今日开通"}});
        QCOMPARE(app()->applicationIconBadgeNumber(), 0);
        QCOMPARE(qh::PushService::shared()->handledNotifications().size(), 1);
        QVERIFY(!qh::PushService::shared()->autoAlert());
        qh::AlertView *alert = qh::AlertView::lastShown();
        QVERIFY(alert && alert->isVisible());
        QCOMPARE(alert->title(), QStringLiteral("突发新闻"));
        QCOMPARE(alert->message(), QStringLiteral("地铁三号线今日开通"));
        QCOMPARE(alert->buttonTitles(), (QStringList{"取消", "确定"}));
        // Nothing opens until the second button is pressed.
        QVERIFY(QSNArticleOpener::requests().isEmpty());
        QVERIFY(alert->pressButton(QStringLiteral("确定")));
        QCOMPARE(QSNArticleOpener::requests(), QStringList{"open article 77"});

        // "取消" opens nothing; a one-character id shows no alert at all.
        app()->deliverRemoteNotification({{"docid", "78"}, {"title", "t"}, {"summary", "s"}});
        // Button 0 is the first title, the one that opens nothing. The id "9" that follows is one
        // character long, so no alert appears, and the request count stays at 1.
        QVERIFY(qh::AlertView::lastShown()->pressButton(0));
        app()->deliverRemoteNotification({{"docid", "9"}, {"title", "t"}, {"summary", "s"}});
        QVERIFY(qh::AlertView::visibleAlerts().isEmpty());
        QCOMPARE(QSNArticleOpener::requests().size(), 1);

        // Two before an answer: one alert at a time, the later one, which
        // opens the later article.
        app()->deliverRemoteNotification({{"docid", "101"}, {"title", "一"}, {"summary", ""}});
        // The id arrives as a number, not text, and still opens as "open article 102". The second
        // alert replaces the first, and the manager's notificationAlert points at it. mid(1) skips
        // the earlier request for 77.
        app()->deliverRemoteNotification({{"docid", 102}, {"title", "二"}, {"summary", ""}});
        const QList<qh::AlertView *> alerts = qh::AlertView::visibleAlerts();
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.first()->title(), QStringLiteral("二"));
        QCOMPARE(QSNConfiguseNotification::notificationManager()->notificationAlert(), alerts.first());
        QVERIFY(alerts.first()->pressButton(1));
        QCOMPARE(QSNArticleOpener::requests().mid(1), QStringList{"open article 102"});
    }

    // Rows: with badge 0 the payload opens nothing and the call answers false; with badge 2 it
    // opens 4567 and answers true; with badge 1 and no payload the answer is false. In every row
    // the badge ends at 0 and the options reach the push service unchanged.
    void launchNotificationOpensItsArticleOnlyWithABadge_data()
    {
        QTest::addColumn<int>("badge");
        QTest::addColumn<bool>("withPayload");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("badge 0") << 0 << true << false << QStringList{};
        QTest::newRow("badge 2") << 2 << true << true << QStringList{"open article 4567"};
        QTest::newRow("badge 1, no payload") << 1 << false << false << QStringList{};
    }
    void launchNotificationOpensItsArticleOnlyWithABadge()
    {
        QFETCH(int, badge);
        QFETCH(bool, withPayload);
        QFETCH(bool, answer);
        QFETCH(QStringList, opened);
        app()->setApplicationIconBadgeNumber(badge);
        // One local notification is scheduled so the test can show that the call clears them.
        app()->scheduleLocalNotification({{"alertBody", "稍后提醒"}});
        QVariantMap options;
        if (withPayload)
            options.insert(qh::LaunchOptionsKey::RemoteNotification, QVariantMap{{"docid", "4567"}});
        // Called directly on the notification manager; nothing is launched in this test.
        QCOMPARE(QSNConfiguseNotification::notificationManager()->isNotificationMessagerWithApplication(app(), options),
                 answer);
        QCOMPARE(QSNArticleOpener::requests(), opened);
        QCOMPARE(app()->applicationIconBadgeNumber(), 0);
        QVERIFY(app()->scheduledLocalNotifications().isEmpty());
        QCOMPARE(qh::PushService::shared()->launchOptions(), options);
    }

    void commandLineNotificationOpensItsArticleAtLaunch()
    {
        markStartedBefore();
        // A payload with no aps badge still sets the badge to 1, so the launch opens 88, and it
        // shows no alert.
        const QVariantMap options = app()->launchOptionsFor({}, {R"({"docid": "88", "title": "t"})"});
        QCOMPARE(app()->applicationIconBadgeNumber(), 1);
        launch(options);
        QCOMPARE(QSNArticleOpener::requests(), QStringList{"open article 88"});
        QVERIFY(qh::AlertView::visibleAlerts().isEmpty()); // no alert at launch

        app()->reset();
        // A payload whose aps badge is 0 is still taken as a notification but leaves the badge at
        // 0. Text that is not JSON gives no options at all.
        QVERIFY(app()->launchOptionsFor({}, {R"({"docid": "1", "aps": {"badge": 0}})"}).contains(
            qh::LaunchOptionsKey::RemoteNotification));
        QCOMPARE(app()->applicationIconBadgeNumber(), 0);
        QVERIFY(app()->launchOptionsFor({}, {"not json"}).isEmpty());
    }

    // Numbers of a launch notification read into range: an id as its own
    // text, a badge clamped, never an out-of-range conversion.
    void launchNotificationNumbers_data()
    {
        // Rows: a numeric docid of 1e300 opens as the text "1e+300". A badge of 1e300 is clamped
        // to 2147483647, the int maximum. A badge of −1e300 becomes 0 and so opens nothing. A
        // badge given as the text "3" is read as 3. The id 9007199254740993 opens exactly; read as
        // a double, it would become 9007199254740992.
        QTest::addColumn<QString>("payload");
        QTest::addColumn<int>("badge");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("docid 1e300") << R"({"docid": 1e300, "aps": {"badge": 1}})" << 1
                                     << QStringList{"open article 1e+300"};
        QTest::newRow("badge 1e300") << R"({"docid": "4567", "aps": {"badge": 1e300}})" << 2147483647
                                     << QStringList{"open article 4567"};
        QTest::newRow("badge -1e300") << R"({"docid": "4567", "aps": {"badge": -1e300}})" << 0 << QStringList{};
        QTest::newRow("badge as text") << R"({"docid": 4567, "aps": {"badge": "3"}})" << 3
                                       << QStringList{"open article 4567"};
        QTest::newRow("id beyond 2^53") << R"({"docid": 9007199254740993, "aps": {"badge": 1}})" << 1
                                        << QStringList{"open article 9007199254740993"};
    }
    void launchNotificationNumbers()
    {
        QFETCH(QString, payload);
        QFETCH(int, badge);
        QFETCH(QStringList, opened);
        markStartedBefore();
        // The options must carry the payload, and the badge must already be set before launch uses
        // them.
        const QVariantMap options = app()->launchOptionsFor({}, {payload});
        QVERIFY(options.contains(qh::LaunchOptionsKey::RemoteNotification));
        QCOMPARE(app()->applicationIconBadgeNumber(), badge);
        launch(options);
        QCOMPARE(QSNArticleOpener::requests(), opened);
    }

    void deviceTokenKeepsItsGroupsAndSetsThePushMark()
    {
        markStartedBefore();
        launch();
        // No token has arrived yet, so the push mark is empty.
        QVERIFY(m_delegate->pushset().isEmpty());
        // The registration the notification object made when it was created
        // (once per run) was wiped by this test's reset of the platform.
        app()->registerUserNotificationSettings(QSNConfiguseNotification::kNotificationTypes);
        // The twelve token bytes are kept by the delegate as hex text in three groups of eight
        // characters, separated by spaces.
        const QByteArray token = QByteArray::fromHex("0a1b2c3d4e5f60718293a4b5");
        // With notifications off, the token is recorded but the push mark stays empty. With them
        // on, the mark becomes "1". The push service receives the token both times, and a later
        // registration failure leaves the mark as it is.
        app()->setNotificationsAllowed(false);
        app()->deliverDeviceToken(token);
        QVERIFY(m_delegate->pushset().isEmpty()); // notifications off: unchanged
        QCOMPARE(m_delegate->dvtoken(), QStringLiteral("0a1b2c3d 4e5f6071 8293a4b5"));
        app()->setNotificationsAllowed(true);
        app()->deliverDeviceToken(token);
        QCOMPARE(m_delegate->pushset(), QStringLiteral("1"));
        QCOMPARE(qh::PushService::shared()->deviceTokens(), (QList<QByteArray>{token, token}));
        app()->deliverRegistrationFailure(QStringLiteral("no service"));
        QCOMPARE(m_delegate->pushset(), QStringLiteral("1"));
    }

    void becomingActiveReachesTheShareClient()
    {
        markStartedBefore();
        launch();
        // One become-active delivery reaches the share service exactly once.
        app()->deliverDidBecomeActive();
        QCOMPARE(qh::ShareService::shared()->becomeActiveCount(), 1);
    }

    // --- On a desktop window -----------------------------------------------------

    void swipeBackUncoversThePageBelow_data()
    {
        QTest::addColumn<bool>("firstStart");
        QTest::newRow("first start: after the welcome pages") << true;
        QTest::newRow("later start: after the advertisement") << false;
    }
    void swipeBackUncoversThePageBelow()
    {
        QFETCH(bool, firstStart);
        // On a later start the advert's request answers with HTTP 500, so the advert gives way
        // only when its wait runs out.
        if (!firstStart) {
            markStartedBefore();
            server().setFault(QStringLiteral("Adv&a=startup"), qh::dev::Fault(qh::dev::FaultKind::Http500));
        }
        QVERIFY(launch());
        qh::AppWindow *window = m_delegate->window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        qh::Page *first = window->rootPage();
        QSNTabBarController *tabBar = QSNTabBarController::shareTabBar();
        if (firstStart) {
            QTest::mouseClick(QSNWelcomeViewController::firstStartManager()->enterButton(), Qt::LeftButton);
        } else {
            // The advert's request fails; the launch wait runs out on the
            // clock and the frame takes over.
            QTRY_VERIFY(server().lastRequest(QStringLiteral("Adv&a=startup")).has_value());
            QVERIFY(qh::test::repliesHandled());
            // At most 50 steps of 500 ms, 25 seconds of clock, processing events between steps and
            // stopping as soon as the tab bar is the root.
            for (int i = 0; i < 50 && window->rootPage() != tabBar; ++i) {
                Clock::instance()->advance(500);
                QCoreApplication::processEvents();
            }
        }
        QCOMPARE(window->rootPage(), tabBar);
        // The page handed over from is kept for the run, but hidden.
        QVERIFY(first && first != tabBar);
        QVERIFY(first->isHidden());

        QSNavigationController *stack = tabBar->selectedViewController();
        // The red page is pushed under the blue one, and each push gets 600 ms of clock so its
        // animation can end before the next step.
        stack->pushViewController(new ColourPage(Qt::red), false);
        Clock::instance()->advance(600);
        auto *top = new ColourPage(Qt::blue);
        stack->pushViewController(top, false);
        Clock::instance()->advance(600);

        // Half-way with the mouse from the left edge.
        QWidget *target = top->childAt(200, 300);
        QVERIFY(target);
        // Window points: the page (and the stack) slide along with the drag.
        auto at = [&](int x) { return target->mapFrom(window, QPoint(x, 300)); };
        // The press is at x 10; the moves run 30, 50 … 190, nine steps. The translation of 170
        // equals the distance dragged, 190 − 10.
        QTest::mousePress(target, Qt::LeftButton, {}, at(10));
        for (int x = 30; x <= 190; x += 20)
            QTest::mouseMove(target, at(x), 16);
        QCOMPARE(tabBar->translation().x(), 170.0);
        const QImage shot = window->grab().toImage();
        qh::test::saveScreen(window, firstStart ? QStringLiteral("startup_swipe_after_welcome")
                                                : QStringLiteral("startup_swipe_after_advert"));
        // What shows left of the sliding page is the backdrop with the
        // picture of the page below (red under a lightening mask).
        QWidget *uncovered = window->childAt(40, 300);
        QVERIFY(uncovered);
        QVERIFY(qobject_cast<ScreenShotView *>(uncovered) || qobject_cast<ScreenShotView *>(uncovered->parentWidget()));
        // The grabbed picture can be larger than the window in pixels, so window points are
        // scaled: x 40 becomes 40 × shot width / window width.
        const QColor seen = shot.pixelColor(40 * shot.width() / window->width(), 300 * shot.height() / window->height());
        // Red under a lightening mask: red stays above 150 while green and blue stay below 60.
        QVERIFY2(seen.red() > 150 && seen.green() < 60 && seen.blue() < 60, qPrintable(seen.name()));
        // The sliding page itself still shows at its new place.
        const QColor page = shot.pixelColor(300 * shot.width() / window->width(), 300 * shot.height() / window->height());
        // x 300 lies inside the blue page after its 170-point slide.
        QCOMPARE(page, QColor(Qt::blue));

        // After the release and 600 ms of clock, the tab bar's translation is back to 0 and the
        // backdrop is hidden again.
        QTest::mouseRelease(target, Qt::LeftButton, {}, at(190), 16);
        Clock::instance()->advance(600);
        QCOMPARE(stack->count(), 2);
        QCOMPARE(tabBar->translation(), QPointF(0, 0));
        QVERIFY(m_delegate->screenshotView()->isHidden());
    }

    void welcomeLaysOutFromTheScreen_data()
    {
        QTest::addColumn<QSizeF>("screen");
        // One row per supported screen size, named "widthxheight".
        for (const QSizeF &size : qh::ScreenMetrics::supportedSizes())
            QTest::newRow(qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()))) << size;
    }
    void welcomeLaysOutFromTheScreen()
    {
        QFETCH(QSizeF, screen);
        QVERIFY(qh::ScreenMetrics::setSize(screen));
        // The scope guard resets the screen metrics even when a failed check returns from the test
        // early.
        auto restore = qScopeGuard([] { qh::ScreenMetrics::reset(); });
        QVERIFY(launch());
        auto *welcome = qobject_cast<QSNWelcomeViewController *>(m_delegate->window()->rootPage());
        QVERIFY(welcome);
        QCOMPARE(m_delegate->window()->size(), screen.toSize());

        // The dots: a band 60 points above the bottom, centred on the screen.
        QSNPageControl *dots = welcome->pageControl();
        // Worked number: on a 320 by 568 screen the dots take the band from y 508 to 538 across
        // the full width.
        QCOMPARE(dots->geometry(), QRect(0, int(screen.height() - 60), int(screen.width()), 30));
        const QRectF firstDot = dots->dotRect(0);
        const QRectF lastDot = dots->dotRect(dots->numberOfPages() - 1);
        QCOMPARE((firstDot.left() + lastDot.right()) / 2, screen.width() / 2);
        QVERIFY(firstDot.left() > 0 && lastDot.right() < screen.width());

        // The pictures are drawn for this screen, not squashed from another.
        const QList<qh::ImageView *> pictures = welcome->scrollView()->findChildren<qh::ImageView *>();
        QCOMPARE(pictures.size(), 4);
        for (qh::ImageView *picture : pictures) {
            QCOMPARE(picture->size(), screen.toSize());
            QCOMPARE(picture->image().size(), screen.toSize());
        }
        qh::test::saveScreen(m_delegate->window(), QStringLiteral("welcome_%1x%2").arg(screen.width()).arg(screen.height()));

        // A notch of the wheel turns one page and stops on it.
        qh::ScrollView *scroll = welcome->scrollView();
        // One notch is a delta of −120, meaning downward. Advancing by kWheelRestMs ends the
        // wheel's rest period, and the extra 1000 ms lets the paging animation finish on exactly
        // one screen width, page 1.
        QWheelEvent e(QPointF(100, 100), scroll->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(scroll, &e);
        Clock::instance()->advance(qh::ScrollView::kWheelRestMs);
        Clock::instance()->advance(1000);
        QCOMPARE(scroll->contentOffset(), QPointF(screen.width(), 0));
        QCOMPARE(dots->currentPage(), 1);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
