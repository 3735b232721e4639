// Roads a user takes from the tab bar, with the pages of every area
// registered as the app does: "我的" → login, whatever the start-up data
// answers; "我的" → the private messages the badge configuration reports;
// "首页"'s scan button → the scanner, whatever the scan reply is; an app
// link → an article the service refuses. At each end no spinner stays, the
// user is told what happened, and what was on screen is kept.

#include "accounttestfixture.h"

#include "account/pay/qsnscancheckinviewcontroller.h"
#include "account/pay/qsnscancodeviewcontroller.h"
#include "account/qsloginaviewcontroller.h"
#include "account/usercentre/qsnmyviewcontroller.h"
#include "core/qsnnetworkrequest.h"
#include "community/messages/communitymessagepages.h"
#include "feed/feedpages.h"
#include "platform/kits/phoneapplication.h"
#include "platform/kits/qrcodereader.h"
#include "platform/widgets/webview.h"
#include "reading/article/qsntextcontentsviewcontroller.h"
#include "reading/readingpages.h"
#include "shell/qsappdelegate.h"
#include "shell/qsnbadgeconfiguse.h"
#include "support/testsupport.h"
#include "ui/qsresetview.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

using qh::ProgressHud;
using qh::dev::Fault;

namespace {

// A picture name for the running row.
QString rowName(const char *prefix)
{
    return QString::fromLatin1(prefix) + QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
}

bool isChinese(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff)
            return true;
    }
    return false;
}

// A click where the user would put a finger: whatever lies on top there
// (an overlay, for one) gets it.
void tapAt(QWidget *target)
{
    QWidget *window = target->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, target->mapTo(window, target->rect().center()));
}

} // namespace

class TestRoads : public QObject, public qh::test::AccountTestFixture
{
    Q_OBJECT

    qh::Page *top() { return stack()->topPage(); }
    QSNMyViewController *myTab()
    {
        tapTab(3);
        return qobject_cast<QSNMyViewController *>(stack()->rootPage());
    }
    // "我的" → the card's "立即登录" → the login page, filled and sent.
    QSLoginaViewController *logInFromTheMyTab(const QString &name)
    {
        QSNMyViewController *my = myTab();
        if (!my || !my->pcView()->loginButton())
            return nullptr;
        tapAt(my->pcView()->loginButton());
        settle();
        auto *login = qobject_cast<QSLoginaViewController *>(top());
        if (!login)
            return nullptr;
        qh::test::saveScreen(m_window, name + QStringLiteral("_form"));
        type(login->logView()->account_tf, QStringLiteral("13800000000"));
        type(login->logView()->pw_tf, QStringLiteral("123456"));
        tapAt(login->logView()->loginBtn);
        return login;
    }
    // Lets a self-hiding message go, so the page takes touches again.
    [[nodiscard]] bool letMessageGo()
    {
        return QTest::qWaitFor([] {
            qh::Clock::instance()->advance(1000);
            QCoreApplication::processEvents();
            return !ProgressHud::isVisibleNow();
        }, 15000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerFeedPages();
        registerReadingPages();
        registerCommunityMessagePages();
        QVERIFY(setUpWindow());
    }
    void cleanupTestCase() { tearDownWindow(); }
    void init()
    {
        beginAccountTest();
        QSNBadgeConfiguse::badgeManager()->setIsShowNewMessager(false);
        for (int i = 0; i < QSNTabBarController::kTabCount; ++i)
            tabs()->setBadgeValue(QString(), i);
    }
    void cleanup()
    {
        QSNNetworkRequest::setTimeoutInterval(0);
        endAccountTest();
    }

    // The session is stored before the start-up data is asked for, so the
    // login has succeeded whatever that request brings: the page closes as
    // after any login; a failed request only says what it could not load.
    void loginFromTheMyTab_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("with the permission") << 0 << QByteArray() << true;
        QTest::newRow("without the permission") << 0 << QByteArray(R"({"errcode":0,"errmsg":"","data":{}})") << true;
        QTest::newRow("refused") << int(qh::dev::FaultKind::ErrorCode) << QByteArray() << true;
        QTest::newRow("server error") << int(qh::dev::FaultKind::Http500) << QByteArray() << false;
        QTest::newRow("not JSON") << int(qh::dev::FaultKind::NotJson) << QByteArray() << false;
    }
    void loginFromTheMyTab()
    {
        QFETCH(int, fault);
        QFETCH(QByteArray, reply);
        QFETCH(bool, loaded);
        const QString route = QStringLiteral("App&a=init");
        if (fault == int(qh::dev::FaultKind::ErrorCode))
            server().setFault(route, Fault::errorCode(1, QStringLiteral("系统繁忙")));
        else if (fault)
            server().setFault(route, {qh::dev::FaultKind(fault)});
        else if (!reply.isEmpty())
            server().setReply(route, reply);

        const QString name = rowName("road_login_");
        QSLoginaViewController *login = logInFromTheMyTab(name);
        QVERIFY(login);
        QTRY_VERIFY(AppUserInformation::isLogin());
        QTRY_VERIFY(requestCount(route) >= 1);
        QTRY_VERIFY_WITH_TIMEOUT(overlayGone(), 10000);
        settle();
        qh::test::saveScreen(m_window, name);
        if (loaded)
            QVERIFY(waitForMessage(QStringLiteral("登陆成功"), ProgressHud::Kind::Success));
        else
            QVERIFY(waitForMessage(QStringLiteral("登陆成功，直播权限未能加载"), ProgressHud::Kind::Info));
        QTRY_VERIFY(qobject_cast<QSNMyViewController *>(top()));
        // "我的" shows who is logged in.
        auto *my = qobject_cast<QSNMyViewController *>(top());
        QVERIFY(!my->pcView()->loginButton());
        QCOMPARE(my->pcView()->nicknameLabel->text(), AppUserInformation::shareUserInformation()->username());
    }

    // The badge configuration is asked for whenever "我的" shows a logged-in
    // user; its word puts up the entry to the private messages.
    void messagesFromTheMyTab_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("entry");
        QTest::newRow("new messages") << QByteArray() << true;
        QTest::newRow("none") << QByteArray(R"({"errcode":0,"data":{"notice":{"tabBadge":[0,0,0,0]}}})") << false;
    }
    void messagesFromTheMyTab()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, entry);
        // Logged out, "我的" asks nothing and offers no entry.
        QSNMyViewController *my = myTab();
        QVERIFY(my);
        QVERIFY(qh::test::repliesHandled()); // what the last test left on its way
        const int before = requestCount(QStringLiteral("App&a=init"));
        tapTab(0);
        tapTab(3);
        settle();
        QVERIFY(qh::test::repliesHandled());
        QCOMPARE(requestCount(QStringLiteral("App&a=init")), before);
        QVERIFY(!my->leftBarItem());

        if (!reply.isEmpty())
            server().setReply(QStringLiteral("App&a=init"), reply);
        QVERIFY(logInFromTheMyTab(QStringLiteral("road_messages_login")));
        QTRY_VERIFY(qobject_cast<QSNMyViewController *>(top()));
        // The login's start-up data, then the badges as "我的" shows again.
        QTRY_COMPARE(requestCount(QStringLiteral("App&a=init")), before + 2);
        if (entry)
            QTRY_VERIFY(qobject_cast<QAbstractButton *>(my->leftBarItem()));
        // Asked again on every appearance. (Tab 1's mark shows the reply
        // has come, so no later one marks "我的" again after the tap below.)
        tapTab(0);
        tabs()->setBadgeValue(QString(), 1);
        tapTab(3);
        QTRY_COMPARE(requestCount(QStringLiteral("App&a=init")), before + 3);
        if (entry)
            QTRY_COMPARE(tabs()->badgeValue(1), QStringLiteral("N"));
        if (!entry) {
            QVERIFY(qh::test::repliesHandled());
            settle();
            QVERIFY(!my->leftBarItem());
            return;
        }
        QTRY_VERIFY(qobject_cast<QAbstractButton *>(my->leftBarItem()));
        QCOMPARE(tabs()->badgeValue(3), QStringLiteral("N"));
        qh::test::saveScreen(m_window, QStringLiteral("road_messages_entry"));
        tapAt(my->leftBarItem());
        settle();
        QCOMPARE(top()->className(), QStringLiteral("QSMessagerListViewController"));
        QVERIFY(tabs()->badgeValue(3).isEmpty());
        QTRY_COMPARE(requestCount(QStringLiteral("App&a=cancelTabBadge")), 1);
        QTRY_VERIFY(requestCount(QStringLiteral("SingleChat&a=msgList")) >= 1);
        QVERIFY(qh::test::repliesHandled());
        settle();
        // The picture shows the conversations with their pictures.
        QVERIFY(qh::test::picturesShown(m_window));
        qh::test::saveScreen(m_window, QStringLiteral("road_messages_list"));
    }

    // "首页" → its scan button → a code whose reply leads nowhere.
    void scannerFromTheHomeTab_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("server error") << int(qh::dev::FaultKind::Http500) << QByteArray() << QString();
        QTest::newRow("not JSON") << int(qh::dev::FaultKind::NotJson) << QByteArray() << QStringLiteral("请求失败");
        QTest::newRow("unmatched") << 0 << QByteArray(R"({"errcode":0})")
                                   << QStringLiteral("扫码失败，请重新扫码二维码");
        QTest::newRow("check-in without tpl") << 0 << QByteArray(R"({"errmsg":"活动未开始","data":{"type":"act"}})")
                                              << QStringLiteral("活动未开始");
        QTest::newRow("code not 0") << 0 << QByteArray("{\"code\":3,\"data\":{\"type\":\"login\",\"url\":\"http://h/q\"}}")
                                    << QStringLiteral("扫码失败，请重新扫码二维码");
        QTest::newRow("slow past the deadline") << int(qh::dev::FaultKind::Stall) << QByteArray() << QString();
    }
    void scannerFromTheHomeTab()
    {
        QFETCH(int, fault);
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        const QString route = QStringLiteral("QR&a=scan");
        if (fault == int(qh::dev::FaultKind::Stall)) {
            server().setFault(route, Fault::stall());
            QSNNetworkRequest::setTimeoutInterval(1000);
        } else if (fault) {
            server().setFault(route, {qh::dev::FaultKind(fault)});
        } else {
            server().setReply(route, reply);
        }
        tapTab(0);
        QAbstractButton *scan = nullptr;
        QTRY_VERIFY((scan = m_window->findChild<QAbstractButton *>(QStringLiteral("icon50_shao"))));
        // The button answers two seconds after the page was built.
        QTRY_VERIFY_WITH_TIMEOUT((settle(500), scan->isEnabled()), 5000);
        tapAt(scan);
        settle();
        auto *scanner = qobject_cast<QSNScanCodeViewController *>(top());
        QVERIFY(scanner);
        // No camera here: the code comes as a picture.
        QCOMPARE(scanner->reader()->feedImage(qh::QRCodeImage::encode(QStringLiteral("qhlogin:road"), 240)),
                 QStringLiteral("qhlogin:road"));
        QCOMPARE(ProgressHud::currentKind(), ProgressHud::Kind::Spinner);
        QTRY_COMPARE(requestCount(route), 1);
        QTRY_VERIFY_WITH_TIMEOUT(overlayGone(), 15000);
        QCOMPARE(ProgressHud::lastKind(), ProgressHud::Kind::Error);
        if (message.isEmpty())
            QVERIFY2(isChinese(ProgressHud::lastMessage()), qPrintable(ProgressHud::lastMessage()));
        else
            QCOMPARE(ProgressHud::lastMessage(), message);
        QCOMPARE(top(), scanner);
        qh::test::saveScreen(m_window, rowName("road_scan_"));
        // Back to "首页" once the message has gone.
        QVERIFY(letMessageGo());
        tapAt(scanner->leftBarItem());
        settle();
        QCOMPARE(top(), stack()->rootPage());
    }

    // An old link names an article the service no longer has.
    void refusedArticleFromAnAppLink_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown id") << 0 << QByteArray() << QStringLiteral("文章不存在或已被删除");
        QTest::newRow("refused") << int(qh::dev::FaultKind::ErrorCode) << QByteArray() << QStringLiteral("服务器繁忙,请稍后再试");
        QTest::newRow("refused without a word") << 0 << QByteArray(R"({"errcode":5,"data":null})") << QStringLiteral("请求失败");
        QTest::newRow("not JSON") << int(qh::dev::FaultKind::NotJson) << QByteArray() << QStringLiteral("请求失败");
        QTest::newRow("server error") << int(qh::dev::FaultKind::Http500) << QByteArray() << QString();
    }
    void refusedArticleFromAnAppLink()
    {
        QFETCH(int, fault);
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        const QString route = QStringLiteral("Doc&a=info");
        if (fault)
            server().setFault(route, {qh::dev::FaultKind(fault)});
        else if (!reply.isEmpty())
            server().setReply(route, reply);
        QSAppDelegate delegate;
        qh::PhoneApplication::sharedApplication()->setDelegate(&delegate);
        qh::PhoneApplication::sharedApplication()->deliverURL(QStringLiteral("com.mirelo.qhz://99999"));
        settle();
        auto *article = qobject_cast<QSNTextContentsViewController *>(top());
        QVERIFY(article);
        QTRY_COMPARE(requestCount(route), 1);
        QSResetView *cover = article->loadingBackgroundView();
        QTRY_COMPARE_WITH_TIMEOUT(cover->logoName(), QStringLiteral("logoload_failed.png"), 5000);
        QVERIFY(!cover->isHidden());
        QTRY_COMPARE(ProgressHud::lastKind(), ProgressHud::Kind::Error);
        if (message.isEmpty())
            QVERIFY2(isChinese(ProgressHud::lastMessage()), qPrintable(ProgressHud::lastMessage()));
        else
            QCOMPARE(ProgressHud::lastMessage(), message);
        settle();
        qh::test::saveScreen(m_window, rowName("road_article_"));
        // The cover offers to load again.
        QVERIFY(letMessageGo());
        qh::test::saveScreen(m_window, rowName("road_article_") + QStringLiteral("_reload"));
        tapAt(cover);
        QTRY_COMPARE(requestCount(route), 2);
        QTRY_COMPARE_WITH_TIMEOUT(cover->logoName(), QStringLiteral("logoload_failed.png"), 5000);
        // And back leaves the page.
        QVERIFY(letMessageGo());
        tapAt(article->leftBarItem());
        settle();
        QTRY_COMPARE(top(), stack()->rootPage());
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    qh::WebView::setOffTheRecord(true);
    TestRoads test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_roads.moc"
