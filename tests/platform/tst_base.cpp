#include "support/testsupport.h"

#include "platform/base/appconfig.h"
#include "platform/base/clock.h"
#include "platform/base/keychain.h"
#include "platform/base/launchoptions.h"
#include "platform/base/notificationcenter.h"
#include "platform/base/profile.h"
#include "platform/base/userdefaults.h"

#include <QFile>
#include <QTest>

using namespace qh;
using qh::test::TempProfile;

class TestBase : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void manualClockFiresTimersInOrder()
    {
        Clock::instance()->setManual(true, QDateTime::fromSecsSinceEpoch(1000));
        QStringList fired;
        Timer a, b, repeat;
        a.setSingleShot(true);
        b.setSingleShot(true);
        connect(&a, &Timer::timeout, this, [&] { fired << QStringLiteral("a"); });
        connect(&b, &Timer::timeout, this, [&] { fired << QStringLiteral("b"); });
        connect(&repeat, &Timer::timeout, this, [&] { fired << QStringLiteral("r"); });
        b.start(2500);
        a.start(1500);
        repeat.start(1000);

        Clock::instance()->advance(999);
        QVERIFY(fired.isEmpty());
        Clock::instance()->advance(2001);
        QCOMPARE(fired, (QStringList{"r", "a", "r", "b", "r"}));
        QCOMPARE(Clock::instance()->nowMSecs(), 1000 * 1000 + 3000);
        QVERIFY(!a.isActive());
        QVERIFY(repeat.isActive());

        bool ranAfterContextGone = false;
        auto *context = new QObject;
        Timer::singleShot(500, context, [&] { ranAfterContextGone = true; });
        delete context;
        Clock::instance()->advance(1000);
        QVERIFY(!ranAfterContextGone);
        Clock::instance()->setManual(false);
    }

    void shippedConfigHasKeysAndUrls()
    {
        AppConfig &c = AppConfig::instance();
        QVERIFY(c.load());
        QCOMPARE(c.value("keys/service"), QStringLiteral("3c9e04b7d2a1f6e8c5b90d47"));
        QVERIFY(c.contentUrl("Discover&a=index").endsWith("/friends.php?m=Discover&a=index"));
        QVERIFY(c.accountUrl("home/login").endsWith(":8765/api/home/login"));
        QVERIFY(c.messageUrl("send").endsWith("/msg.php?m=SingleChat&a=send"));
        QVERIFY(!c.load("/nonexistent/settings.ini"));
        QVERIFY(c.value("keys/service").size() == 24); // still the shipped values

        c.setValue("keys/service", "override");
        QCOMPARE(c.value("keys/service"), QStringLiteral("override"));
        QVERIFY(c.load());
        QCOMPARE(c.value("keys/service"), QStringLiteral("3c9e04b7d2a1f6e8c5b90d47"));
    }

    void configFileReplacesDefaults()
    {
        TempProfile profile;
        const QString file = profile.path() + "/my.ini";
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[service]\ncontent=http://127.0.0.1:4000\naccount=http://127.0.0.1:4001/\n");
        f.close();
        QVERIFY(AppConfig::instance().load(file));
        QCOMPARE(AppConfig::instance().contentUrl("App&a=init"), QStringLiteral("http://127.0.0.1:4000/friends.php?m=App&a=init"));
        QCOMPARE(AppConfig::instance().accountUrl("home/version"), QStringLiteral("http://127.0.0.1:4001/api/home/version"));
        AppConfig::instance().load();
    }

    void userDefaultsPersistOwnerOnly()
    {
        TempProfile profile;
        UserDefaults *d = UserDefaults::standard();
        QVariantMap user{{"token", "abc"}, {"uid", 7}};
        d->setValue("APPUserInformationKey", user);
        d->setValue("QSN_AD_IMAGE_DATA", QByteArray("\x89PNG\0\1", 6));
        d->reload();
        QCOMPARE(d->value("APPUserInformationKey").toMap(), user);
        QCOMPARE(d->value("QSN_AD_IMAGE_DATA").toByteArray(), QByteArray("\x89PNG\0\1", 6));
        const auto perms = QFile::permissions(Profile::userDefaultsFile());
        QVERIFY(perms.testFlag(QFile::ReadOwner) && perms.testFlag(QFile::WriteOwner));
        QVERIFY(!(perms & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)));
        d->remove("APPUserInformationKey");
        d->reload();
        QVERIFY(!d->contains("APPUserInformationKey"));
    }

    void damagedStoreReadsEmpty()
    {
        TempProfile profile;
        QFile f(Profile::userDefaultsFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("garbage that is not a store");
        f.close();
        UserDefaults::standard()->reload();
        QVERIFY(UserDefaults::standard()->keys().isEmpty());
    }

    void keychainItems()
    {
        TempProfile profile;
        KeychainStore *k = Keychain::store();
        QVERIFY(!k->item("TRKKeychainKey"));
        QVERIFY(k->setItem("TRKKeychainKey", {{"account", "device-1"}}));
        QCOMPARE(Keychain::store()->item("TRKKeychainKey")->value("account").toString(), QStringLiteral("device-1"));
        QVERIFY(!(QFile::permissions(Profile::keychainFile()) & (QFile::ReadOther | QFile::ReadGroup)));
        QVERIFY(k->removeItem("TRKKeychainKey"));
        QVERIFY(!k->item("TRKKeychainKey"));
    }

    void notificationsByNameSenderAndOwner()
    {
        auto *center = NotificationCenter::defaultCenter();
        QObject sender, other;
        auto *owner = new QObject;
        int any = 0, fromSender = 0;
        center->addObserver(owner, "N", [&](const Notification &) { ++any; });
        center->addObserver(owner, "N", [&](const Notification &n) { ++fromSender; QCOMPARE(n.userInfo.value("k").toInt(), 1); }, &sender);
        center->post("N", &other, {{"k", 1}});
        center->post("N", &sender, {{"k", 1}});
        center->post("M", &sender);
        QCOMPARE(any, 2);
        QCOMPARE(fromSender, 1);
        center->removeObserver(owner, "N");
        center->post("N");
        QCOMPARE(any, 2);
        center->addObserver(owner, "N", [&](const Notification &) { ++any; });
        delete owner;
        center->post("N");
        QCOMPARE(any, 2);
    }

    void launchOptions_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<bool>("ok");
        QTest::newRow("nothing") << QStringList{"qinghe"} << "" << "" << QStringList{} << true;
        QTest::newRow("all") << QStringList{"qinghe", "--config", "a.ini", "--profile", "/p", "com.mirelo.qhz://123"}
                             << "a.ini" << "/p" << QStringList{"com.mirelo.qhz://123"} << true;
        QTest::newRow("missing value") << QStringList{"qinghe", "--config"} << "" << "" << QStringList{} << false;
        QTest::newRow("unknown") << QStringList{"qinghe", "--bogus"} << "" << "" << QStringList{} << false;
    }

    void launchOptions()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, config);
        QFETCH(QString, profile);
        QFETCH(QStringList, urls);
        QFETCH(bool, ok);
        const LaunchOptions o = LaunchOptions::parse(args);
        QCOMPARE(o.error.isEmpty(), ok);
        if (!ok)
            return;
        QCOMPARE(o.configFile, config);
        QCOMPARE(o.profileDir, profile);
        QCOMPARE(o.urls, urls);
    }
};

QTEST_GUILESS_MAIN(TestBase)
#include "tst_base.moc"
