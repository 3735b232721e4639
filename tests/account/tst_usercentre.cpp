// The "我的" tab and what hangs from it: the menu model and its sections,
// the card in both states, the row routing, the settings page (push switch,
// cache size and clearing, share, information pages), the personal settings
// with the avatar upload, and logging out.

#include "accounttestfixture.h"

#include "account/qsloginaviewcontroller.h"
#include "account/usercentre/qsinfopages.h"
#include "account/usercentre/qsnmylistmodel.h"
#include "account/usercentre/qsnmyviewcontroller.h"
#include "account/usercentre/qspersonalsettingsviewcontroller.h"
#include "account/usercentre/qssetviewcontroller.h"
#include "account/usercentre/usercentrelogout.h"
#include "account/usercentre/usercentresupport.h"
#include "core/qsnhttp.h"
#include "core/qsnnetworkrequest.h"
#include "platform/base/notificationcenter.h"
#include "platform/base/profile.h"
#include "platform/base/userdefaults.h"
#include "platform/kits/phoneapplication.h"
#include "platform/widgets/actionsheet.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/imageview.h"
#include "pageparts/share/qsnshareview.h"
#include "shell/qsnbadgeconfiguse.h"
#include "support/testsupport.h"
#include "support/webwaits.h"

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <optional>

#include <sys/mount.h>

using qh::ProgressHud;

namespace {

// A page other areas build, standing in under their class name; it keeps
// what the opener set on it.
class StandInPage : public qh::Page
{
    Q_OBJECT
public:
    // Title and object name both carry the registered class name, so nameOf reports it and title
    // checks on a StandInPage see the same string.
    explicit StandInPage(const QString &name) { setTitle(name); setObjectName(name); }
    // The list page takes its kind the way the user lists do.
    Q_INVOKABLE void initWithUID(int kind) { setProperty("kind", kind); }
};

// Stand-ins carry the name they stand in for.
QString nameOf(const qh::Page *page)
{
    // A null page gives an empty string, which never equals a class name, so a check on a missing
    // page fails instead of crashing.
    if (!page)
        return {};
    // Real pages have no object name and fall back to their class name, while StandInPage objects
    // give their registered name, so one comparison covers both.
    return page->objectName().isEmpty() ? page->className() : page->objectName();
}

// Turns one menu section into strings: rows from the server arrive as QSMyListResultPtr and give
// their title, and fixed rows are plain strings or icon names. An out-of-range section gives an
// empty list, because QList::value returns a default.
QStringList texts(const QList<QVariantList> &sections, int section)
{
    QStringList out;
    for (const QVariant &v : sections.value(section)) {
        if (v.userType() == qMetaTypeId<QSMyListResultPtr>())
            out << v.value<QSMyListResultPtr>()->title();
        else
            out << v.toString();
    }
    return out;
}

// Applies texts to every section in order, so a whole menu compares against one nested list
// literal.
QList<QStringList> allTexts(const QList<QVariantList> &sections)
{
    QList<QStringList> out;
    for (int i = 0; i < sections.size(); ++i)
        out << texts(sections, i);
    return out;
}

} // namespace

// Each test starts in init with beginAccountTest and ends in cleanup with endAccountTest. The
// shared singletons this file touches are reset there, since they outlive a single test.
class TestUserCentre : public QObject, public qh::test::AccountTestFixture
{
    Q_OBJECT

    void loadLivePermission(const QByteArray &reply = {})
    {
        // An empty reply leaves the server's current init reply in place, so a caller that set it
        // earlier only reloads.
        if (!reply.isEmpty())
            server().setReply(QStringLiteral("App&a=init"), reply);
        bool done = false;
        // Both the success block and the failure block set done, so the wait ends on either
        // outcome; the caller checks the permission afterwards.
        QSNAppInitData::initDataManager()->requestInitDataSuccessBlock([&] { done = true; }, [&] { done = true; });
        QTRY_VERIFY(done);
    }
    // Shows the "我的" tab and gives its page.
    QSNMyViewController *myTab()
    {
        // Index 3 is the "我的" tab; settle lets its page appear and send its requests.
        tabs()->setSelectedIndex(3);
        settle();
        // The tab's root page is the first page of its stack; qobject_cast gives null for any
        // other type, and callers check that with QVERIFY.
        auto *page = qobject_cast<QSNMyViewController *>(tabs()->selectedViewController()->pages().first());
        return page;
    }
    // "我的" asks for the badges each time it shows a logged-in user; the
    // sample reply marks tab 1, which nothing else does.
    void waitForBadgeReply() { QTRY_COMPARE(tabs()->badgeValue(1), QStringLiteral("N")); }
    // Switching to tab 0 and back makes the tab show again, which is when it asks for its rows and
    // badges anew.
    void leaveAndReturn()
    {
        tabs()->setSelectedIndex(0);
        settle();
        tabs()->setSelectedIndex(3);
        settle();
    }
    qh::Page *topPage() { return stack()->pages().last(); }
    qh::Page *presentedAnywhere()
    {
        // Checks the top page, then the stack, then the tab bar, and returns the first thing
        // presented; the order only matters when more than one of them presents.
        for (qh::Page *from : {topPage(), static_cast<qh::Page *>(stack()), static_cast<qh::Page *>(tabs())}) {
            if (from && from->presentedPage())
                return from->presentedPage();
        }
        return nullptr;
    }
    // Closes what a page of the stacks presents (the fixture closes what the
    // stacks present).
    void closePresented()
    {
        // Walks every page of every tab's stack, not only the top one, and dismisses without
        // animation so nothing stays presented into the next test.
        for (QSNavigationController *s : tabs()->viewControllers()) {
            for (qh::Page *page : s->pages()) {
                if (page->presentedPage()) {
                    page->dismissPage(false);
                    settle();
                }
            }
        }
    }
    QString presentedRootTitle()
    {
        qh::Page *presented = presentedAnywhere();
        if (!presented)
            return {};
        // A presented navigation stack is named by its root page; a bare presented page is named
        // by itself.
        if (auto *nav = qobject_cast<qh::NavigationStack *>(presented))
            return nameOf(nav->pages().first());
        return nameOf(presented);
    }
    void registerStandIns()
    {
        // These five pages belong to other areas. Registering factories under their class names
        // makes routing open StandInPage objects, which keep the properties the opener set.
        for (const QString &name :
             {QStringLiteral("QSNMyPurseViewController"), QStringLiteral("QSHistoryAndCollectionViewController"),
              QStringLiteral("QSNMessageViewController"), QStringLiteral("QSNStartLiveViewController"),
              QStringLiteral("QSMessagerListViewController")}) {
            qh::PageRegistry::instance().registerPage(name, [name] { return static_cast<qh::Page *>(new StandInPage(name)); });
        }
    }
    // Every call writes to the same "pick.png", overwriting the last picture. The uniform fill
    // lets avatarUpload check a single pixel of what the page shows.
    QString writePicture(const QSize &size, const QColor &colour)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = m_files->filePath(QStringLiteral("pick.png"));
        image.save(path);
        return path;
    }

    // Made when the run starts: a program that only lists its functions
    // leaves no folder behind.
    std::optional<QTemporaryDir> m_files;

private Q_SLOTS:
    void initTestCase()
    {
        // If the window cannot be set up, the whole run stops here.
        QVERIFY(setUpWindow());
        // The folder is made once and removed with the test object when the run ends.
        m_files.emplace();
        QVERIFY(m_files->isValid());
        // Registering once covers every test; feedbackRow registers and unregisters its own kit
        // page separately.
        registerStandIns();
    }
    void cleanupTestCase() { tearDownWindow(); }
    void init()
    {
        // The menu rows, the new-message flag and every tab badge live in singletons, so they are
        // cleared before each test. With external opening off, opened URLs can be read back from
        // openedURLs.
        beginAccountTest();
        QSNMyListModel::shareManager()->removeAllObjects();
        QSNBadgeConfiguse::badgeManager()->setIsShowNewMessager(false);
        for (int i = 0; i < QSNTabBarController::kTabCount; ++i)
            tabs()->setBadgeValue(QString(), i);
        qh::PhoneApplication::sharedApplication()->setOpensURLsExternally(false);
    }
    void cleanup()
    {
        // The picker hook is reset first, then presentations are closed, then the account test
        // ends, so a replaced picker never reaches the next test.
        QSPersonalSettingsViewController::setFilePicker({});
        closePresented();
        endAccountTest();
    }

    // --- Pure parts -----------------------------------------------------------------

    void maskedMobile_data()
    {
        // Fewer than 6 characters give an empty string, and exactly 6 are shown as they are. From
        // 7 on, the first three are kept, positions 3 to 6 become four stars and the rest is kept:
        // "13800001234" becomes "138" + "****" + "1234".
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("5") << "12345" << "";
        QTest::newRow("6 never reads past its end") << "123456" << "123456";
        QTest::newRow("7") << "1234567" << "123****";
        QTest::newRow("11") << "13800001234" << "138****1234";
    }
    void maskedMobile()
    {
        QFETCH(QString, mobile);
        QFETCH(QString, shown);
        QCOMPARE(QSUserCentre::maskedMobile(mobile), shown);
    }

    void cacheSizeText_data()
    {
        // The size counts whole MiB and prints one decimal. 1572864 bytes is 1.5 MiB and shows
        // "1.0 M", 13526630 bytes is about 12.9 MiB and shows "12.0 M", and anything below 1048576
        // shows "0.0 M".
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << quint64(0) << "0.0 M";
        QTest::newRow("just under 1 MiB") << quint64(1048575) << "0.0 M";
        QTest::newRow("1.5 MiB") << quint64(1572864) << "1.0 M";
        QTest::newRow("12.9 MiB") << quint64(13526630) << "12.0 M";
    }
    void cacheSizeText()
    {
        QFETCH(quint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(QSUserCentre::cacheSizeString(bytes), text);
    }

    void menuSections_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QByteArray>("init");
        QTest::addColumn<bool>("live");
        // The permission arrives as the string "1" or the number 2; only the row with "1" and a
        // logged-in user expects the live section.
        const QByteArray one = R"({"errcode":0,"data":{"perm":{"lvb":"1"}}})";
        const QByteArray two = R"({"errcode":0,"data":{"perm":{"lvb":2}}})";
        QTest::newRow("logged out, permission 1") << false << one << false;
        QTest::newRow("logged in, no permission") << true << QByteArray() << false;
        QTest::newRow("logged in, permission 2") << true << two << false;
        QTest::newRow("logged in, permission 1") << true << one << true;
    }
    void menuSections()
    {
        QFETCH(bool, loggedIn);
        QFETCH(QByteArray, init);
        QFETCH(bool, live);
        // A stored uid and token make the user count as logged in without any login request.
        if (loggedIn)
            AppUserInformation::shareUserInformation()->appStoredUserInformation(
                QVariantMap{{QStringLiteral("uid"), QStringLiteral("1")}, {QStringLiteral("token"), QStringLiteral("t")}});
        if (!init.isEmpty())
            loadLivePermission(init);
        QSNMyListModel *model = QSNMyListModel::shareManager();
        // Without the live section the fixed menu has three sections. The live one goes in at
        // index 1, pushing the others down, and its icon goes in at the same place in the icon
        // array.
        QList<QStringList> expected{{"钱包"}, {"收藏", "历史", "活动"}, {"反馈"}};
        QList<QStringList> icons{{"icon54_wallet"}, {"icon54_heart", "icon54_history", "icon54_horn"}, {"icon54_qa"}};
        if (live) {
            expected.insert(1, {"直播"});
            icons.insert(1, {"icon54_video"});
        }
        // Texts and icons must have the same shape, so a section and row index picks matching
        // entries in both.
        QCOMPARE(allTexts(model->setTextArray()), expected);
        QCOMPARE(allTexts(model->setIconArray()), icons);
    }

    void menuRows()
    {
        QSNMyListModel model;
        // An empty list adds no rows.
        model.addResults({});
        QVERIFY(model.datas().isEmpty());
        // The second entry is not a map, yet it still becomes a row, with an empty title.
        // "jsbridge" given as the string "1" reads as 1, and a null "navtivepay" reads as 0.
        model.addResults({QVariantMap{{"title", "甲"}, {"url", "http://x/a"}, {"jsbridge", "1"}, {"navtivepay", QVariant()}},
                          QVariant(QStringLiteral("not a row")),
                          QVariantMap{{"title", "乙"}, {"icon", "http://x/i.png"}, {"icon_2x", "http://x/i2.png"},
                                      {"icon_3x", "http://x/i3.png"}}});
        QCOMPARE(model.datas().size(), 3);
        QCOMPARE(model.datas().at(0)->title(), QStringLiteral("甲"));
        QCOMPARE(model.datas().at(0)->url(), QUrl("http://x/a"));
        QCOMPARE(model.datas().at(0)->jsbridge(), 1);
        QCOMPARE(model.datas().at(0)->navtivepay(), 0);
        QVERIFY(model.datas().at(1)->title().isEmpty());
        const auto row = model.datas().at(2);
        // The screen size picks the icon: 320×480 takes "icon", 320×568 and 375×667 take
        // "icon_2x", and 414×736 takes "icon_3x".
        QCOMPARE(row->iconForScreen(QSizeF(320, 480)), QUrl("http://x/i.png"));
        QCOMPARE(row->iconForScreen(QSizeF(320, 568)), QUrl("http://x/i2.png"));
        QCOMPARE(row->iconForScreen(QSizeF(375, 667)), QUrl("http://x/i2.png"));
        QCOMPARE(row->iconForScreen(QSizeF(414, 736)), QUrl("http://x/i3.png"));
    }

    // --- The tab ----------------------------------------------------------------------

    void myTabLoggedOut()
    {
        QSNMyViewController *page = myTab();
        QVERIFY(page);
        QCOMPARE(allTexts(page->setTexts()), (QList<QStringList>{{"钱包"}, {"收藏", "历史", "活动"}, {"反馈"}}));
        // Logged out, the tab sends no request for server rows.
        QCOMPARE(requestCount(QStringLiteral("Myspace&a=lists")), 0);
        QVERIFY(page->pcView()->loginButton());
        QCOMPARE(page->pcView()->loginButton()->text(), QStringLiteral("立即登录"));
        qh::test::saveScreen(m_window, QStringLiteral("mytab_loggedout"));

        // Both card buttons open the login page.
        click(page->pcView()->loginButton());
        settle();
        QCOMPARE(nameOf(topPage()), QStringLiteral("QSLoginaViewController"));
        stack()->popToRootViewControllerAnimated(false);
        settle();
        click(page->pcView()->avatarButton());
        settle();
        QCOMPARE(nameOf(topPage()), QStringLiteral("QSLoginaViewController"));
        QCOMPARE(stack()->pages().size(), 2); // the card's own tap stays out of it
        stack()->popToRootViewControllerAnimated(false);
        settle();
        // The point (30, 140) in the card's background is a tap on the card itself, away from its
        // buttons, and it must open login too.
        QTest::mouseClick(page->pcView()->loginBgView, Qt::LeftButton, {}, QPoint(30, 140));
        settle();
        QCOMPARE(nameOf(topPage()), QStringLiteral("QSLoginaViewController"));
        stack()->popToRootViewControllerAnimated(false);
        settle();

        // Gated rows present the login page instead of opening.
        page->pcView()->pcTableView->tapRow({0, 0});
        settle();
        QCOMPARE(presentedRootTitle(), QStringLiteral("QSLoginaViewController"));
        QCOMPARE(stack()->pages().size(), 1);
    }

    void myTabLoggedIn_data()
    {
        // Each row runs the whole logged-in tab once, with the init reply granting live permission
        // or not.
        QTest::addColumn<bool>("live");
        QTest::newRow("without live permission") << false;
        QTest::newRow("with live permission") << true;
    }
    void myTabLoggedIn()
    {
        QFETCH(bool, live);
        // The password login reloads the start-up data.
        server().setReply(QStringLiteral("App&a=init"),
                          live ? QByteArray(R"({"errcode":0,"data":{"perm":{"lvb":"1"}}})")
                               : QByteArray(R"({"errcode":0,"data":{"perm":{"lvb":"0"}}})"));
        // The login reloads init, so its reply has to be set before logIn; loadLivePermission then
        // reloads with the same reply.
        logIn();
        loadLivePermission();
        QSNMyViewController *page = myTab();
        // The server section only comes after a request, so the count is awaited: three fixed
        // sections plus the server's, plus one more with live.
        QTRY_COMPARE(page->setTexts().size(), live ? 5 : 4);
        QList<QStringList> expected{{"钱包"}, {"收藏", "历史", "活动"}, {"我的钱包", "青禾活动"}, {"反馈"}};
        if (live)
            expected.insert(1, {"直播"});
        QCOMPARE(allTexts(page->setTexts()), expected);
        // indexNum is the shift the live section adds to later sections: 1 with live, 0 without.
        QCOMPARE(page->indexNum(), live ? 1 : 0);
        // The rows request carries the token of the session that logIn made.
        QCOMPARE(lastForm(QStringLiteral("Myspace&a=lists")).value(QStringLiteral("token")),
                 AppUserInformation::shareUserInformation()->GetToken());
        QVERIFY(!page->pcView()->loginButton());
        QCOMPARE(page->pcView()->nicknameLabel->text(), AppUserInformation::shareUserInformation()->username());
        // The picture shows the card with the user's picture.
        QVERIFY(qh::test::picturesShown(m_window));
        qh::test::saveScreen(m_window, live ? QStringLiteral("mytab_loggedin_live") : QStringLiteral("mytab_loggedin"));

        // Coming back asks again and shows the rows once.
        leaveAndReturn();
        QTRY_COMPARE(requestCount(QStringLiteral("Myspace&a=lists")), 2);
        QTRY_COMPARE(page->setTexts().size(), live ? 5 : 4);
        QVERIFY(qh::test::repliesHandled());
        QCOMPARE(allTexts(page->setTexts()), expected);
    }

    void emptyOrFailedMenuAddsNoSection_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("notJson");
        // Each reply shape must leave only the fixed sections: an empty list, data that is not a
        // list, or a reply that is not JSON.
        QTest::newRow("empty list") << QByteArray(R"({"errcode":0,"data":[]})") << false;
        QTest::newRow("data not a list") << QByteArray(R"({"errcode":0,"data":{"a":1}})") << false;
        QTest::newRow("not JSON") << QByteArray() << true;
    }
    void emptyOrFailedMenuAddsNoSection()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, notJson);
        logIn();
        if (notJson)
            server().setFault(QStringLiteral("Myspace&a=lists"), qh::dev::Fault::notJson());
        else
            server().setReply(QStringLiteral("Myspace&a=lists"), reply);
        QSNMyViewController *page = myTab();
        // Waits for the single rows request and its handling, then expects nothing beyond the
        // three fixed sections and the live shift.
        QTRY_COMPARE(requestCount(QStringLiteral("Myspace&a=lists")), 1);
        QVERIFY(qh::test::repliesHandled());
        QCOMPARE(page->setTexts().size(), 3 + page->indexNum());
    }

    void rowRouting()
    {
        logIn();
        loadLivePermission();
        QSNMyViewController *page = myTab();
        // Five sections means both the live section and the server section are present; the
        // indices tapped below depend on that layout.
        QTRY_COMPARE(page->setTexts().size(), 5);
        qh::TableView *table = page->pcView()->pcTableView;

        table->tapRow({0, 0});
        settle();
        QCOMPARE(nameOf(topPage()), QStringLiteral("QSNMyPurseViewController"));
        stack()->popToRootViewControllerAnimated(false);
        settle();

        // Section 1 is live, and it presents the start-live page instead of pushing it.
        table->tapRow({1, 0});
        settle();
        QCOMPARE(presentedRootTitle(), QStringLiteral("QSNStartLiveViewController"));
        // After closing the presentation, the tab page and its table are fetched again, and the
        // rest of the test uses the fresh ones.
        closePresented();
        page = myTab();
        QTRY_COMPARE(page->setTexts().size(), 5);
        table = page->pcView()->pcTableView;

        // The three rows of section 2 open the same list page, with kind 0, 1 and 2 in row order.
        for (int kind = 0; kind < 3; ++kind) {
            table->tapRow({2, kind});
            settle();
            QCOMPARE(nameOf(topPage()), QStringLiteral("QSHistoryAndCollectionViewController"));
            // The stand-in records the kind; the real list page keeps it as "index".
            const QVariant seen = topPage()->property("kind").isValid() ? topPage()->property("kind")
                                                                         : topPage()->property("index");
            QCOMPARE(seen.toInt(), kind);
            stack()->popToRootViewControllerAnimated(false);
            settle();
            // Each pop brings the tab back and it refreshes its rows, so the test waits for all
            // five sections before the next tap.
            QTRY_COMPARE(page->setTexts().size(), 5);
        }

        // Section 3 holds the server rows. Row 1 opens a web page with its own title and jsbridge
        // 0, and row 0 opens one with nativepay and jsbridge both set to 1.
        table->tapRow({3, 1});
        settle();
        qh::Page *web = topPage();
        QCOMPARE(nameOf(web), QStringLiteral("QSNMessageViewController"));
        QVERIFY(web->property("url").toString().endsWith(QStringLiteral("/static/index.html")));
        QCOMPARE(web->property("myTitle").toString(), QStringLiteral("青禾活动"));
        QCOMPARE(web->property("jsbridge").toInt(), 0);
        stack()->popToRootViewControllerAnimated(false);
        settle();
        QTRY_COMPARE(page->setTexts().size(), 5);
        table->tapRow({3, 0});
        settle();
        QCOMPARE(topPage()->property("nativepay").toInt(), 1);
        QCOMPARE(topPage()->property("jsbridge").toInt(), 1);
        stack()->popToRootViewControllerAnimated(false);
        settle();

        // The settings button.
        auto *settings = page->rightBarItem();
        // The right bar item of the tab is the settings button and pushes QSSetViewController.
        QVERIFY(settings);
        click(qobject_cast<QAbstractButton *>(settings));
        settle();
        QCOMPARE(nameOf(topPage()), QStringLiteral("QSSetViewController"));
        stack()->popToRootViewControllerAnimated(false);
        settle();

        // The card opens the personal settings.
        page->editInfo();
        settle();
        QCOMPARE(nameOf(topPage()), QStringLiteral("QSPersonalSettingsViewController"));
    }

    void feedbackRow()
    {
        // Nobody is logged in here, and section 2 row 0 is the feedback row, which login does not
        // gate.
        QSNMyViewController *page = myTab();
        QList<QVariantMap> bars;
        QObject owner;
        // The observer collects each message-bar notification into bars for the checks below.
        qh::NotificationCenter::defaultCenter()->addObserver(&owner, QStringLiteral("QSNMessageBarShow"),
                                                             [&](const qh::Notification &n) { bars << n.userInfo; });
        // Without the kit: the message bar says so.
        qh::PageRegistry::instance().unregisterPage(QStringLiteral("QSNFeedbackKitViewController"));
        page->pcView()->pcTableView->tapRow({2, 0});
        settle();
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.first().value("title").toString(), QStringLiteral("接口调用失败，请保持网络通畅！"));

        qh::PageRegistry::instance().registerPage(QStringLiteral("QSNFeedbackKitViewController"), [] {
            return static_cast<qh::Page *>(new StandInPage(QStringLiteral("QSNFeedbackKitViewController")));
        });
        page->pcView()->pcTableView->tapRow({2, 0});
        settle();
        // With the kit registered, the row presents a navigation stack whose root is the kit,
        // titled "反馈" and given a "关闭" button that dismisses it.
        auto *presented = qobject_cast<qh::NavigationStack *>(page->presentedPage());
        QVERIFY(presented);
        qh::Page *kit = presented->pages().first();
        QCOMPARE(kit->title(), QStringLiteral("反馈"));
        auto *close = qobject_cast<QAbstractButton *>(kit->rightBarItem());
        QVERIFY(close);
        QCOMPARE(close->text(), QStringLiteral("关闭"));
        click(close);
        settle();
        QVERIFY(!page->presentedPage());
        // The kit is unregistered again so later tests start without it.
        qh::PageRegistry::instance().unregisterPage(QStringLiteral("QSNFeedbackKitViewController"));
    }

    // --- Settings ---------------------------------------------------------------------

    void pushSwitch_data()
    {
        // Only a device token of exactly 64 characters counts as valid; no token and 63 characters
        // behave the same.
        QTest::addColumn<QString>("deviceToken");
        QTest::newRow("no device token") << QString();
        QTest::newRow("63 characters") << QString(63, 'a');
        QTest::newRow("64 characters") << QString(64, 'a');
    }
    void pushSwitch()
    {
        QFETCH(QString, deviceToken);
        AppUserInformation::shareUserInformation()->setDeviceToken(deviceToken);
        auto *page = push<QSSetViewController>(QStringLiteral("QSSetViewController"));
        // The switch only exists once the page has loaded, hence the wait.
        QTRY_VERIFY(page->pushSwitch());
        const bool valid = deviceToken.size() == 64;
        const int alertsBefore = qh::AlertView::shownCount();
        // Turning push on stores "1" whatever the token. With an invalid token, one alert with tag
        // 10000 appears as well.
        page->switchAction(true);
        QCOMPARE(qh::UserDefaults::standard()->value(QStringLiteral("Qs_push")).toString(), QStringLiteral("1"));
        QCOMPARE(qh::AlertView::shownCount(), alertsBefore + (valid ? 0 : 1));
        if (!valid) {
            QCOMPARE(qh::AlertView::lastRecord().title, QStringLiteral("友情提示"));
            QCOMPARE(qh::AlertView::lastRecord().tag, 10000);
            qh::test::saveScreen(m_window, QStringLiteral("settings_push_alert"));
            // Button 1 of that alert opens the system notification settings URL.
            QVERIFY(qh::AlertView::lastShown()->pressButton(1));
            QCOMPARE(qh::PhoneApplication::sharedApplication()->openedURLs().last(),
                     QUrl(QStringLiteral("prefs:root=NOTIFICATIONS_ID")));
        }
        page->switchAction(false);
        QCOMPARE(qh::UserDefaults::standard()->value(QStringLiteral("Qs_push")).toString(), QStringLiteral("0"));
        // With a valid token, on and off each send one request, and registration carries the token
        // as "deviceid" and "iOS" as device. Without one no request goes out, checked once all
        // replies are handled.
        if (valid) {
            QTRY_COMPARE(requestCount(QStringLiteral("/api/service/reg")), 1);
            QTRY_COMPARE(requestCount(QStringLiteral("/api/service/unset")), 1);
            QCOMPARE(lastForm(QStringLiteral("/api/service/reg")).value("deviceid"), deviceToken);
            QCOMPARE(lastForm(QStringLiteral("/api/service/reg")).value("device"), QStringLiteral("iOS"));
        } else {
            QVERIFY(qh::test::repliesHandled());
            QCOMPARE(requestCount(QStringLiteral("/api/service/reg")), 0);
            QCOMPARE(requestCount(QStringLiteral("/api/service/unset")), 0);
        }
        // init does not reset the device token, so it is cleared here.
        AppUserInformation::shareUserInformation()->setDeviceToken(QString());
    }

    void cacheClearing()
    {
        const QString caches = qh::Profile::cachesDir();
        // A 1.5 MiB file two folders deep shows that nested files count; by the whole-MiB rule it
        // reads "1.0 M".
        QVERIFY(qh::Profile::ensureDir(caches + QStringLiteral("/some/deeper")));
        QFile file(caches + QStringLiteral("/some/deeper/blob"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1572864, 'x'));
        file.close();
        // The historicalRecords default has to be gone after clearing.
        qh::UserDefaults::standard()->setValue(QStringLiteral("historicalRecords"), QStringList{"a"});
        auto *page = push<QSSetViewController>(QStringLiteral("QSSetViewController"));
        QVERIFY(page->lb_size);
        QCOMPARE(page->lb_size->text(), QStringLiteral("1.0 M"));
        qh::test::saveScreen(m_window, QStringLiteral("settings"));

        // Row (0, 1) clears the cache. The progress message shows at once, but the file stays
        // until kClearDelayMs has passed.
        page->myTableView->tapRow({0, 1});
        QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("清除缓存…"));
        QVERIFY(QFile::exists(file.fileName()));
        settle(QSSetViewController::kClearDelayMs);
        QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("已清除缓存"));
        QVERIFY(!QFile::exists(file.fileName()));
        QVERIFY(!qh::UserDefaults::standard()->value(QStringLiteral("historicalRecords")).isValid());
        QCOMPARE(page->lb_size->text(), QStringLiteral("0.0 M"));
    }

    // A cache the disk will not let go of (here a folder another file
    // system is mounted on) is not told cleared.
    void cacheClearingThatFailsSaysSo()
    {
        const QString caches = qh::Profile::cachesDir();
        const QString held = caches + QStringLiteral("/held");
        QVERIFY(qh::Profile::ensureDir(held));
        // Mounting tmpfs on a folder inside the caches keeps that folder from being removed while
        // mounted. Without mount rights the test is skipped.
        if (::mount("tmpfs", QFile::encodeName(held).constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0)
            QSKIP("cannot mount a file system in the caches (needs root or CAP_SYS_ADMIN)");
        // The guard detaches the mount on every exit, including a failed QVERIFY; MNT_DETACH
        // unmounts lazily even while the mount is busy.
        const auto unmount = qScopeGuard([held] { ::umount2(QFile::encodeName(held).constData(), MNT_DETACH); });
        QFile inside(held + QStringLiteral("/blob"));
        QVERIFY(inside.open(QIODevice::WriteOnly));
        inside.write("x");
        inside.close();
        auto *page = push<QSSetViewController>(QStringLiteral("QSSetViewController"));
        page->myTableView->tapRow({0, 1});
        settle(QSSetViewController::kClearDelayMs);
        QCOMPARE(ProgressHud::lastKind(), ProgressHud::Kind::Error);
        QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("清除缓存失败"));
        // Checking the whole history, not only the last message, shows the success text never
        // appeared, not even before the error.
        for (const ProgressHud::Entry &entry : ProgressHud::history())
            QVERIFY(entry.text != QStringLiteral("已清除缓存"));
    }

    void settingsRows()
    {
        auto *page = push<QSSetViewController>(QStringLiteral("QSSetViewController"));
        // Section 1 row 0 opens the store page URL taken from config; row 1 shows the shared share
        // view.
        page->myTableView->tapRow({1, 0});
        QCOMPARE(qh::PhoneApplication::sharedApplication()->openedURLs().last(),
                 QUrl(qh::AppConfig::instance().value(QStringLiteral("usercentre/appStorePage"))));

        page->myTableView->tapRow({1, 1});
        QSNShareView *share = QSNShareView::shareManager();
        QVERIFY(share->isShown());
        QCOMPARE(share->shareTitle(), QStringLiteral("青禾晨报"));
        const QString link = QSUserCentre::downloadLink();
        QVERIFY(link.endsWith(QStringLiteral("/download/qsapp.php")));
        // The subtitle is the link, then the "分享自" words, then the link again and a closing
        // parenthesis.
        QCOMPARE(share->subTitle(), link + QStringLiteral(" (分享自@青禾晨报 手机客户端") + link + QStringLiteral(" )"));
        QCOMPARE(share->url(), link);
        QCOMPARE(share->theme(), 0);
        share->dimss();
        // The comma operator runs settle(50) before each check, so the event loop gets time to
        // hide the view; the wait gives up after 5 seconds.
        QTRY_VERIFY_WITH_TIMEOUT((settle(50), !share->isShown()), 5000);

        const QStringList pages{"QSScanViewController", "QSBQViewController", "QSAboutViewController"};
        const QStringList titles{"扫码下载", "版权声明", "关于"};
        const QStringList shots{"settings_download", "settings_copyright", "settings_about"};
        for (int row = 0; row < 3; ++row) {
            page->myTableView->tapRow({2, row});
            settle();
            QCOMPARE(nameOf(topPage()), pages.at(row));
            QCOMPARE(topPage()->title(), titles.at(row));
            if (row == 1) {
                auto *bq = qobject_cast<QSBQViewController *>(topPage());
                QTRY_VERIFY_WITH_TIMEOUT(requestCount(QStringLiteral("/qsapp/bq")) == 1, 10000);
                QTRY_VERIFY_WITH_TIMEOUT(!bq->webView->isLoading(), 10000);
                // The picture shows the page's words.
                QVERIFY(qh::test::pagePainted(bq->webView));
            }
            if (row == 2) {
                auto *about = qobject_cast<QSAboutViewController *>(topPage());
                QCOMPARE(about->versionLabel->text(), QStringLiteral("version ") + qh::AppConfig::instance().appVersion());
            }
            qh::test::saveScreen(m_window, shots.at(row));
            stack()->popViewControllerAnimated(false);
            settle();
        }
    }

    void copyrightProgressLine()
    {
        // No page load of its own: the test drives the load events.
        const QString home = qh::AppConfig::instance().webHome();
        // An empty webhome while pushing keeps the page from loading anything. It is restored at
        // once so later tests see the real value.
        qh::AppConfig::instance().setValue(QStringLiteral("service/webhome"), QString());
        auto *page = push<QSBQViewController>(QStringLiteral("QSBQViewController"));
        qh::AppConfig::instance().setValue(QStringLiteral("service/webhome"), home);
        auto ticks = [this](int n) {
            for (int i = 0; i < n; ++i)
                settle(QSBQViewController::kTickMs);
        };
        QVERIFY(page->progressView());
        // The full width is the parent's width, and the line's width follows progress times that
        // width.
        const int barWidth = page->progressView()->parentWidget()->width();
        // The load callbacks are called directly with no web view, so the test alone decides when
        // loading starts and ends.
        page->webViewDidStartLoad(nullptr);
        ticks(10);
        // Ten ticks give 0.10, so each tick adds 0.01. The next 70 ticks reach 0.8, and the last
        // 10 add nothing.
        QVERIFY(qAbs(page->progress() - 0.10) < 0.001);
        ticks(80);
        // At 0.8 the ticks stop and 0.8 is added: the line overshoots.
        QVERIFY(qAbs(page->progress() - 1.6) < 0.02);
        // With progress above 1.0, the line is wider than its bar.
        QVERIFY(page->progressView()->width() > barWidth);
        // Finishing sets the line to full width; 300 ms later it is gone and progress is back at
        // 0, ready for another load.
        page->webViewDidFinishLoad(nullptr);
        QCOMPARE(page->progressView()->width(), barWidth);
        settle(300);
        QCOMPARE(page->progressView()->width(), 0);
        QCOMPARE(page->progress(), 0.0);
    }

    // --- Personal settings and the avatar ------------------------------------------------

    void personalSettingsRows()
    {
        logIn();
        auto *page = push<QSPersonalSettingsViewController>(QStringLiteral("QSPersonalSettingsViewController"));
        // The picture shows the user's picture.
        QVERIFY(qh::test::picturesShown(m_window));
        // In section 0, row 1 shows the nickname, row 2 the masked mobile and row 3 opens the
        // password page; row 2 also opens the related-account page.
        auto *mobileCell = page->myTableView->cellForRow({0, 2});
        QVERIFY(mobileCell);
        QCOMPARE(mobileCell->detailTextLabel()->text(), QStringLiteral("138****0000"));
        QCOMPARE(page->myTableView->cellForRow({0, 1})->detailTextLabel()->text(),
                 AppUserInformation::shareUserInformation()->username());
        // The progress huds are dismissed so the screenshot shows only the page.
        ProgressHud::dismissAll();
        qh::test::saveScreen(m_window, QStringLiteral("personal_settings"));
        page->myTableView->tapRow({0, 3});
        settle();
        QCOMPARE(nameOf(topPage()), QStringLiteral("QSEditPwdViewController"));
        stack()->popViewControllerAnimated(false);
        settle();
        page->myTableView->tapRow({0, 2});
        settle();
        QCOMPARE(nameOf(topPage()), QStringLiteral("QSRelatedViewController"));
    }

    void avatarUpload()
    {
        logIn();
        const QString token = AppUserInformation::shareUserInformation()->GetToken();
        auto *page = push<QSPersonalSettingsViewController>(QStringLiteral("QSPersonalSettingsViewController"));
        const QString path = writePicture(QSize(900, 600), QColor(20, 160, 90));
        // The picker hook returns the file path without any dialog; cleanup resets it.
        QSPersonalSettingsViewController::setFilePicker([path](QWidget *) { return path; });
        // No camera here: the row opens the photo library at once.
        page->myTableView->tapRow({0, 0});
        QVERIFY(waitForMessage(QStringLiteral("上传成功"), ProgressHud::Kind::Success));
        const auto request = server().lastRequest(QStringLiteral("/api/user/modify"));
        QVERIFY(request);
        QCOMPARE(request->form.value(QStringLiteral("token")), token);
        // The form holds only what the page itself adds, with no platform field.
        QVERIFY(request->form.value(QStringLiteral("platform")).isEmpty()); // no request-layer defaults
        QVERIFY(request->body.contains("name=\"avatar\"; filename=\"avatar.png\""));
        QVERIFY(request->body.contains("image/jpeg"));
        // The JPEG data starts at the FF D8 start-of-image bytes after the multipart headers, so
        // start is above 0. The 900×600 picture arrives as 600×600.
        const qsizetype start = request->body.indexOf("\xff\xd8");
        QVERIFY(start > 0);
        QImage sent;
        QVERIFY(sent.loadFromData(request->body.mid(start), "JPEG"));
        QCOMPARE(sent.size(), QSize(600, 600));

        AppUserInformation *session = AppUserInformation::shareUserInformation();
        // On success, the new avatar URL goes to the session, the "AVATAR" default and the stored
        // user information alike. The page shows the picked picture, as the colour of pixel (0, 0)
        // shows.
        const QString avatar = session->avatar().toString();
        QVERIFY(avatar.contains(QStringLiteral("/uploads/avatar_")));
        QCOMPARE(qh::UserDefaults::standard()->value(QStringLiteral("AVATAR")).toString(), avatar);
        QCOMPARE(session->GetAppUserInformation().value(QStringLiteral("avatar")).toString(), avatar);
        QCOMPARE(page->iv_aver->image().pixelColor(0, 0), QColor(20, 160, 90));

        // The card shows the new picture.
        stack()->popToRootViewControllerAnimated(false);
        QSNMyViewController *my = myTab();
        QCOMPARE(my->pcView()->avatarImg->imageUrl(), QUrl(avatar));
        QTRY_VERIFY(!my->pcView()->avatarImg->showsPlaceholder());
        qh::test::saveScreen(m_window, QStringLiteral("mytab_new_avatar"));
    }

    void refusedUpload_data()
    {
        // Faults: 1 is an error code carrying the message, 2 a reply that is not JSON, 3 a code-0
        // reply whose avatar is null, 4 a closed connection.
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("code not 0") << 1 << "头像太大";
        QTest::newRow("not JSON") << 2 << "请求失败";
        QTest::newRow("no avatar in the data") << 3 << "成功但无头像";
        // Sent, and the connection dropped: not sent again by the network
        // layer, and not said to have failed.
        QTest::newRow("connection dropped") << 4 << QSNHttp::outcomeUnknownText();
    }
    void refusedUpload()
    {
        QFETCH(int, fault);
        QFETCH(QString, message);
        logIn();
        const QString before = AppUserInformation::shareUserInformation()->avatar().toString();
        if (fault == 1)
            server().setFault(QStringLiteral("/api/user/modify"), qh::dev::Fault::errorCode(1, message));
        else if (fault == 2)
            server().setFault(QStringLiteral("/api/user/modify"), qh::dev::Fault::notJson());
        else if (fault == 4)
            server().setFault(QStringLiteral("/api/user/modify"), qh::dev::Fault::close());
        else
            server().setReply(QStringLiteral("/api/user/modify"),
                              QStringLiteral(R"({"code":0,"message":"%1","data":{"avatar":null}})").arg(message).toUtf8());
        auto *page = push<QSPersonalSettingsViewController>(QStringLiteral("QSPersonalSettingsViewController"));
        const QString path = writePicture(QSize(100, 100), Qt::red);
        QSPersonalSettingsViewController::setFilePicker([path](QWidget *) { return path; });
        page->myTableView->tapRow({0, 0});
        // Each case shows its message as an error, keeps the old avatar, leaves "AVATAR" unset and
        // sends exactly one request, so a dropped connection is not sent again.
        QVERIFY(waitForMessage(message, ProgressHud::Kind::Error));
        QCOMPARE(AppUserInformation::shareUserInformation()->avatar().toString(), before);
        QVERIFY(!qh::UserDefaults::standard()->value(QStringLiteral("AVATAR")).isValid());
        QVERIFY(qh::test::repliesHandled());
        QCOMPARE(requestCount(QStringLiteral("/api/user/modify")), 1);
    }

    void cameraChoice()
    {
        // With a camera present but access denied, the row shows a three-button sheet instead of
        // opening the library.
        qh::AppConfig::instance().setValue(QStringLiteral("usercentre/camera"), QStringLiteral("true"));
        qh::AppConfig::instance().setValue(QStringLiteral("usercentre/cameraAccess"), QStringLiteral("denied"));
        logIn();
        auto *page = push<QSPersonalSettingsViewController>(QStringLiteral("QSPersonalSettingsViewController"));
        int picked = 0;
        QSPersonalSettingsViewController::setFilePicker([&picked](QWidget *) { ++picked; return QString(); });
        page->myTableView->tapRow({0, 0});
        qh::ActionSheet *sheet = qh::ActionSheet::lastShown();
        QVERIFY(sheet);
        QCOMPARE(sheet->buttonTitles(), (QStringList{"拍摄照片", "选取照片", "取消"}));
        qh::test::saveScreen(m_window, QStringLiteral("personal_settings_sheet"));
        // "拍摄照片" with access denied gives a "提示" alert whose only button is "知道了", and the picker
        // is never called.
        sheet->pressButton(0);
        QCOMPARE(qh::AlertView::lastRecord().title, QStringLiteral("提示"));
        QCOMPARE(qh::AlertView::lastRecord().buttons, QStringList{QStringLiteral("知道了")});
        qh::AlertView::lastShown()->pressButton(0);
        QCOMPARE(picked, 0);
        // A second tap shows the sheet again, and "选取照片" calls the picker once.
        page->myTableView->tapRow({0, 0});
        qh::ActionSheet::lastShown()->pressButton(1);
        QCOMPARE(picked, 1);
        // Config goes back to no camera with access allowed, which is what the other tests run
        // with.
        qh::AppConfig::instance().setValue(QStringLiteral("usercentre/camera"), QStringLiteral("false"));
        qh::AppConfig::instance().setValue(QStringLiteral("usercentre/cameraAccess"), QStringLiteral("authorized"));
    }

    // --- Logging out ------------------------------------------------------------------------

    void logoutClearsEverything()
    {
        logIn();
        QSNMyViewController *my = myTab();
        // Four sections: the three fixed ones and the server's, with no live section.
        QTRY_COMPARE(my->setTexts().size(), 4);
        // Waiting for the badge reply first stops it from arriving after the badges set below.
        waitForBadgeReply();
        tabs()->setBadgeValue(QStringLiteral("3"), 3);
        tabs()->setBadgeValue(QStringLiteral("1"), 1);
        QSNBadgeConfiguse::badgeManager()->setIsShowNewMessager(true);
        int notes = 0;
        QObject owner;
        qh::NotificationCenter::defaultCenter()->addObserver(&owner, QSUserCentre::kLogoutNotification,
                                                             [&](const qh::Notification &) { ++notes; });
        my->editInfo();
        settle();
        auto *page = qobject_cast<QSPersonalSettingsViewController *>(topPage());
        QVERIFY(page);
        // Logging out is done with the personal settings page's log-off button, reached from the
        // card.
        click(page->logOffButton());
        settle();
        // Logging out clears the login, the token, the menu rows, the new-message flag and all
        // four tab badges. It posts kLogoutNotification exactly once and pops the stack back to
        // the tab.
        QVERIFY(!AppUserInformation::isLogin());
        QVERIFY(AppUserInformation::shareUserInformation()->GetToken().isEmpty());
        QCOMPARE(notes, 1);
        QVERIFY(QSNMyListModel::shareManager()->datas().isEmpty());
        QVERIFY(!QSNBadgeConfiguse::badgeManager()->isShowNewMessager());
        for (int i = 0; i < 4; ++i)
            QVERIFY(tabs()->badgeValue(i).isEmpty());
        QCOMPARE(stack()->pages().size(), 1);
        // Nothing of the user shows on the tab.
        QCOMPARE(allTexts(my->setTexts()), (QList<QStringList>{{"钱包"}, {"收藏", "历史", "活动"}, {"反馈"}}));
        QVERIFY(my->pcView()->loginButton());
        QVERIFY(!my->pcView()->nicknameLabel);
        QVERIFY(!my->leftBarItem());
    }

    void messageEntry()
    {
        logIn();
        // The flag and the tab 3 badge are set before the tab shows, so it builds the message
        // button on its left.
        QSNBadgeConfiguse::badgeManager()->setIsShowNewMessager(true);
        tabs()->setBadgeValue(QStringLiteral("2"), 3);
        QSNMyViewController *my = myTab();
        waitForBadgeReply();
        auto *notice = qobject_cast<QAbstractButton *>(my->leftBarItem());
        QVERIFY(notice);
        // Tapping clears the badge at once and tells the server with cancelTabBadge and index "3",
        // then pushes the message list page.
        click(notice);
        settle();
        QVERIFY(tabs()->badgeValue(3).isEmpty());
        QTRY_COMPARE(requestCount(QStringLiteral("App&a=cancelTabBadge")), 1);
        QCOMPARE(lastForm(QStringLiteral("App&a=cancelTabBadge")).value("index"), QStringLiteral("3"));
        QCOMPARE(nameOf(topPage()), QStringLiteral("QSMessagerListViewController"));
    }
};

// QTEST_MAIN creates the application object the widgets need and runs each private slot, with
// every _data slot feeding rows to the test of the same name.
QTEST_MAIN(TestUserCentre)
#include "tst_usercentre.moc"
