#include "support/testsupport.h"

#include "platform/base/appconfig.h"
#include "platform/kits/analytics.h"
#include "platform/kits/incomingchannel.h"
#include "platform/kits/kitjournal.h"
#include "platform/kits/partnerapps.h"
#include "platform/kits/phoneapplication.h"
#include "platform/kits/pushservice.h"
#include "platform/kits/shareservice.h"

#include <QSignalSpy>
#include <QLoggingCategory>

#include <thread>
#include <QTest>

using namespace qh;

namespace {
QStringList g_logged;
void captureLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_logged.append(message);
}
} // namespace

class TestKits : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        KitJournal::clear();
        ShareService::shared()->reset();
        PushService::shared()->reset();
        Analytics::shared()->reset();
        PhoneApplication::sharedApplication()->reset();
        AlipayService::defaultService()->reset();
        WeChatApi::reset();
    }

    void shareServiceAnswersOnlyRegisteredReturnSchemes_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("handled");
        QTest::newRow("wechat") << "wx5e2b8f1d4c7a93e6://oauth?code=1" << true;
        QTest::newRow("wechat upper-case") << "WX5E2B8F1D4C7A93E6://platformId=wechat" << true;
        QTest::newRow("qq") << "tencent1596027341://qzapp" << true;
        QTest::newRow("weibo") << "wb2758316094://response?id=1" << true;
        QTest::newRow("app scheme") << "com.mirelo.qhz://123" << false;
        QTest::newRow("web") << "http://127.0.0.1/" << false;
        QTest::newRow("no scheme") << "just-text" << false;
    }
    void shareServiceAnswersOnlyRegisteredReturnSchemes()
    {
        QFETCH(QString, url);
        QFETCH(bool, handled);
        ShareService *share = ShareService::shared();
        QVERIFY(!share->handleOpenURL(QUrl(url))); // nothing registered yet
        share->setWeChat("wx5e2b8f1d4c7a93e6", "secret", {});
        share->setQQ("1596027341", "key", "http://home/");
        share->setSinaSSO("2758316094", "secret", "http://wallet/");
        QCOMPARE(share->handleOpenURL(QUrl(url)), handled);
        QCOMPARE(share->handledURLs().size(), 2);
    }

    void credentialsAreNeverLogged()
    {
        const AppConfig &c = AppConfig::instance();
        const QStringList secrets{c.value("keys/service"), c.value("keys/wechatAppSecret"),
                                  c.value("keys/qqAppKey"), c.value("keys/weiboAppSecret")};
        for (const QString &s : secrets)
            QVERIFY(!s.isEmpty());
        g_logged.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("qinghe.*=true"));
        const QtMessageHandler previous = qInstallMessageHandler(captureLog);
        PushService::shared()->start(secrets[0], {});
        ShareService::shared()->setAppKey(secrets[0]);
        ShareService::shared()->setWeChat(c.value("keys/wechatAppId"), secrets[1], {});
        ShareService::shared()->setQQ(c.value("keys/qqAppId"), secrets[2], {});
        ShareService::shared()->setSinaSSO(c.value("keys/weiboAppKey"), secrets[3], {});
        Analytics::shared()->start(secrets[0], 1, {});
        qInstallMessageHandler(previous);
        const QString all = g_logged.join('\n') + KitJournal::entries().join('\n');
        for (const QString &s : secrets)
            QVERIFY2(!all.contains(s), qPrintable(all));
        QCOMPARE(KitJournal::entries(),
                 (QStringList{"push.start", "share.appKey", "share.wechat", "share.qq", "share.weibo", "analytics.start 1"}));
        QCOMPARE(Analytics::shared()->appKey(), secrets[0]);
    }

    void partnerAppsFollowTheSettings()
    {
        AppConfig &c = AppConfig::instance();
        QVERIFY(c.load());
        QVERIFY(!WeChatApi::isWXAppInstalled());
        QVERIFY(!QQApi::isQQInstalled());
        QVERIFY(!WeiboApi::isWeiboAppInstalled());
        QVERIFY(!AlipayService::isInstalled());
        QVERIFY(!WeChatApi::sendReq({{"type", "login"}}));
        c.setValue("partners/wechatInstalled", "true");
        c.setValue("partners/alipayInstalled", "1");
        QVERIFY(WeChatApi::isWXAppInstalled());
        QVERIFY(AlipayService::isInstalled());
        QVERIFY(WeChatApi::sendReq({{"type", "pay"}}));
        QCOMPARE(WeChatApi::sentRequests().size(), 2);
        c.setValue("partners/wechatInstalled", "false");
        c.setValue("partners/alipayInstalled", "false");
    }

    void alipayResultUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("status");
        QTest::newRow("json result") << "qhpay://safepay/?%7B%22memo%22%3A%7B%22ResultStatus%22%3A%229000%22%7D%2C%22resultStatus%22%3A%229000%22%7D"
                                     << "9000";
        QTest::newRow("not json") << "qhpay://safepay/?garbage" << "";
        QTest::newRow("no query") << "qhpay://safepay/" << "";
    }
    void alipayResultUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, status);
        QString seen;
        AlipayService::defaultService()->processOrderWithPaymentResult(
            QUrl(url), [&](const QVariantMap &r) { seen = r.value("resultStatus").toString(); });
        QCOMPARE(seen, status);
        AlipayService::defaultService()->processOrderWithPaymentResult(QUrl(url), {}); // empty callback skipped
        QCOMPARE(AlipayService::defaultService()->processedURLs().size(), 2);
    }

    void notificationTypesFollowPermission()
    {
        PhoneApplication *app = PhoneApplication::sharedApplication();
        QCOMPARE(app->currentUserNotificationTypes(), 0);
        app->registerForRemoteNotifications();
        app->registerUserNotificationSettings(7);
        QCOMPARE(app->currentUserNotificationTypes(), 7);
        app->setNotificationsAllowed(false);
        QCOMPARE(app->currentUserNotificationTypes(), 0);
        QCOMPARE(app->enabledRemoteNotificationTypes(), 0);

        app->scheduleLocalNotification({{"alertBody", "x"}});
        app->cancelAllLocalNotifications();
        QVERIFY(app->scheduledLocalNotifications().isEmpty());
        QCOMPARE(app->cancelAllCount(), 1);
        QVERIFY(!app->openURL(QUrl("https://example.invalid/app"))); // recorded, never opened in tests
        QCOMPARE(app->openedURLs().size(), 1);
    }

    void secondStartHandsUrlsToTheRunningInstance()
    {
        qh::test::TempProfile profile;
        QVERIFY(!IncomingChannel::sendToRunning({"com.mirelo.qhz://1"}, {}, 200)); // nobody runs yet
        IncomingChannel running;
        QVERIFY(running.listen());
        QSignalSpy urls(&running, &IncomingChannel::urlReceived);
        QSignalSpy notes(&running, &IncomingChannel::notificationReceived);

        IncomingChannel second;
        QVERIFY(!second.listen()); // the profile is taken

        bool sent = false;
        // The sender blocks on its socket, so it runs beside this thread's event loop.
        std::thread sender([&] { sent = IncomingChannel::sendToRunning({"com.mirelo.qhz://123"}, {R"({"docid":"77"})"}); });
        QTRY_COMPARE(urls.size(), 1);
        sender.join();
        QVERIFY(sent);
        QCOMPARE(urls.at(0).at(0).toString(), QStringLiteral("com.mirelo.qhz://123"));
        QCOMPARE(notes.size(), 1);

        const QString name = IncomingChannel::socketName();
        qh::test::TempProfile other;
        QVERIFY(IncomingChannel::socketName() != name);
    }
};

QTEST_MAIN(TestKits)
#include "tst_kits.moc"
