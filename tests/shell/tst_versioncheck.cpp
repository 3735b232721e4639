// The daily version check and the cached discovery reply.

#include "core/appuserinformation.h"
#include "core/qsnupdatedatas.h"
#include "core/trkcache.h"
#include "core/trkcachedisk.h"
#include "core/trkserialqueue.h"
#include "feed/models/qsnfoundmodel.h"
#include "shell/qsbaseviewcontroller.h"
#include "shell/qsnfeacholddata.h"
#include "shelltestfixture.h"
#include "support/testsupport.h"

#include "platform/base/clock.h"
#include "platform/base/userdefaults.h"
#include "platform/kits/phoneapplication.h"
#include "platform/views/appwindow.h"
#include "platform/views/tableview.h"
#include "platform/widgets/alertview.h"

#include <QTest>

#include <memory>

using qh::Clock;

namespace {
// Seconds in a day; the offer is due once this much time has passed since the stamp.
constexpr double kDay = 86400;
// Defaults key holding the reference time at which the last offer check started.
const QString kStamp = QStringLiteral("QSNShowUpdateVersionTimeKey");
} // namespace

// Each function checks the version manager against the fixture's server; alerts, stored defaults
// and the cache outlive a function unless cleared.
class TestVersionCheck : public QObject, private qh::test::ShellTestFixture
{
    Q_OBJECT

    QSNFeachOldData *m_check = QSNFeachOldData::oldDataManager();

    qh::UserDefaults *defaults() { return qh::UserDefaults::standard(); }
    // Counts version requests in the server's log so far.
    int versionRequests() { return int(server().requests(QStringLiteral("/api/home/version")).size()); }

    // Makes the service offer the given version and download address, with showOauth2 set to 1 and
    // a fixed description.
    void serviceOffers(const QString &version, const QString &url = QStringLiteral("https://example.invalid/app"))
    {
        server().setReply(QStringLiteral("/api/home/version"),
                          QStringLiteral(R"({"code": 0, "message": "成功", "data": {"ios": {"version": "%1",
                                         "desc": "新版本：阅读更流畅", "url": "%2", "showOauth2": 1}}})")
                              .arg(version, url)
                              .toUtf8());
    }

    // Runs one check and waits for its reply.
    void check()
    {
        // Counting from the current total lets one function call check() more than once.
        const int before = versionRequests();
        m_check->versionUpdate();
        QTRY_COMPARE(versionRequests(), before + 1);
        QVERIFY(qh::test::repliesHandled());
        // init sets -1 as "not copied yet", so this fails if the reply's settings were never
        // copied.
        QVERIFY(QSNUpdateDatas::updateManager()->showOauth() != -1);
    }

    // Waits until a read of the stored discovery reply has been answered
    // and what it set off handled: the cache answers from its queue, and a
    // reply it found is read on the reply reader.
    void storedReadDone()
    {
        // Running an empty task synchronously on the disk queue returns only after the reads
        // queued before it.
        TRKCache::sharedCache()->cacheDisk()->diskIoQueue()->sync([] {});
        // Delivers the cache's answer, which is posted back to this thread as an event.
        QCoreApplication::sendPostedEvents();
        QVERIFY(qh::test::repliesHandled());
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(startServer()); }

    void init()
    {
        beginTest();
        // Clears the opened addresses and other application state left by an earlier function.
        qh::PhoneApplication::sharedApplication()->reset();
        QSNUpdateDatas::updateManager()->setShowOauth(-1); // "not copied yet"
        // "unset" tells apart a reply that was not copied from one copied with an empty address.
        AppUserInformation::shareUserInformation()->setAppURL(QStringLiteral("unset"));
    }

    void cleanup()
    {
        // Dismisses any offer left on screen so the next function starts without one.
        for (qh::AlertView *alert : qh::AlertView::visibleAlerts())
            alert->dismiss();
        endTest();
    }

    void cleanupTestCase() { stopServer(); }

    void firstLaunchStampsBeforeAskingAndMayOfferAtOnce()
    {
        // The root page gives the alert something to show over in the saved picture.
        qh::AppWindow window; // the alert needs a window to show over
        window.setRootPage(new QSBaseViewController);
        window.makeKeyAndVisible();
        serviceOffers(QStringLiteral("3.1.0"));
        const double now = QSNFeachOldData::referenceDateNow();
        // The fixture's clock starts each function at a fixed value, so the reference time is this
        // difference.
        QCOMPARE(now, 1'800'000'000.0 - 978'307'200.0);
        m_check->versionUpdate();
        // With no stamp stored, the check is due at once, and the stamp is written as soon as the
        // request goes out.
        QCOMPARE(defaults()->value(kStamp).toDouble(), now); // before the reply
        QTRY_VERIFY(m_check->updateAlert());
        qh::AlertView *alert = m_check->updateAlert();
        QVERIFY(alert->title().isEmpty());
        QCOMPARE(alert->message(), QStringLiteral("新版本：阅读更流畅"));
        // Index 0 declines and index 1 downloads; both indexes are used below.
        QCOMPARE(alert->buttonTitles(), (QStringList{"取消", "去App Store下载"}));
        QCOMPARE(QSNUpdateDatas::updateManager()->showOauth(), qint64(1));
        QCOMPARE(AppUserInformation::shareUserInformation()->appURL(), QStringLiteral("https://example.invalid/app"));
        // The picture shows the offer over the page.
        QVERIFY(qh::test::inSight(alert->widget()->findChild<QWidget *>(QStringLiteral("message"))));
        qh::test::saveScreen(&window, QStringLiteral("version_alert"));
        const auto request = *server().lastRequest(QStringLiteral("/api/home/version"));
        QCOMPARE(request.form.value("platform"), QStringLiteral("iOS"));
        // The app sends its own version 3.0.0, so 3.1.0 is newer and offered.
        QCOMPARE(request.form.value("version"), QStringLiteral("3.0.0"));

        // Pressing download opens the address from the reply.
        alert->pressButton(1);
        QCOMPARE(qh::PhoneApplication::sharedApplication()->openedURLs(),
                 QList<QUrl>{QUrl("https://example.invalid/app")});
        window.setRootPage(nullptr);
    }

    void offerComesAtMostOncePerDay()
    {
        serviceOffers(QStringLiteral("3.1.0"));
        // The stamp is placed 86399 seconds back, one second short of a day.
        const double stamp = QSNFeachOldData::referenceDateNow() - (kDay - 1);
        defaults()->setValue(kStamp, stamp);
        check();
        // No offer one second short of a day, but the settings are copied.
        QVERIFY(!m_check->updateAlert());
        QCOMPARE(QSNUpdateDatas::updateManager()->showOauth(), qint64(1));
        QCOMPARE(AppUserInformation::shareUserInformation()->appURL(), QStringLiteral("https://example.invalid/app"));
        // With no offer, the stamp is left as it was.
        QCOMPARE(defaults()->value(kStamp).toDouble(), stamp);

        // 86399 + 1000 seconds is now past a day, so the next check offers.
        Clock::instance()->advance(1000);
        const double started = QSNFeachOldData::referenceDateNow();
        m_check->versionUpdate();
        // Advancing after the call proves the stamp records the start of the check, not the
        // arrival of the reply.
        Clock::instance()->advance(5000); // the stamp is the time the check started
        QTRY_VERIFY(m_check->updateAlert());
        QCOMPARE(defaults()->value(kStamp).toDouble(), started);

        // Declining changes nothing further: the next offer is a day later.
        m_check->updateAlert()->pressButton(0);
        QVERIFY(qh::PhoneApplication::sharedApplication()->openedURLs().isEmpty());
        QCOMPARE(defaults()->value(kStamp).toDouble(), started);
        check();
        // Still within a day of the stamp, so no new alert appears.
        QVERIFY(!m_check->updateAlert());
    }

    void versionsCompareByParts_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("app");
        QTest::addColumn<bool>("newer");
        QTest::newRow("2.1.0 > 2.0.9") << "2.1.0" << "2.0.9" << true;
        // Parts compare as numbers: 10 > 9, though "2.10" sorts before "2.9.1" as text.
        QTest::newRow("2.10 > 2.9.1") << "2.10" << "2.9.1" << true;
        QTest::newRow("3.0 > 2.9.9") << "3.0" << "2.9.9" << true;
        QTest::newRow("10.0 > 9.9.9") << "10.0" << "9.9.9" << true;
        QTest::newRow("same text") << "3.0.0" << "3.0.0" << false;
        // A missing part counts as 0, so these are equal.
        QTest::newRow("3.0 = 3.0.0") << "3.0" << "3.0.0" << false;
        QTest::newRow("older") << "2.9" << "3.0.0" << false;
        // A part with trailing letters still counts as higher than 0.
        QTest::newRow("suffix") << "3.0.1beta" << "3.0.0" << true;
        QTest::newRow("empty") << "" << "3.0.0" << false;
        // A part too large for an integer still compares as newer.
        QTest::newRow("huge part") << "3.99999999999999999999999" << "3.0.0" << true;
    }
    void versionsCompareByParts()
    {
        QFETCH(QString, service);
        QFETCH(QString, app);
        QFETCH(bool, newer);
        QCOMPARE(QSNFeachOldData::isNewerVersion(service, app), newer);
    }

    void oddRepliesOfferNothing_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("fault");
        QTest::addColumn<qint64>("showOauth");
        QTest::addColumn<QString>("appURL");
        QTest::addColumn<bool>("offered");
        // -1 and "unset" in the expected columns are the values init sets, meaning nothing was
        // copied; 0 and "" mean a reply was copied whose fields were missing or null.
        QTest::newRow("no ios") << QByteArray(R"({"code": 0, "data": {}})") << 0 << qint64(0) << "" << false;
        QTest::newRow("code missing, nulls")
            << QByteArray(R"({"data": {"ios": {"version": null, "url": null, "showOauth2": null}}})") << 0 << qint64(0)
            << "" << false;
        // A non-zero code copies nothing and offers nothing.
        QTest::newRow("code not 0") << QByteArray(R"({"code": 3, "data": {"ios": {"version": "9.0"}}})") << 0
                                    << qint64(-1) << "unset" << false;
        // Numbers and number texts read as what they say: version 9 is
        // newer than the app, so it is offered.
        QTest::newRow("wrong types") << QByteArray(R"({"code": "0", "data": {"ios": {"version": 9, "showOauth2": "2"}}})")
                                     << 0 << qint64(2) << "" << true;
        // Faults leave every setting as init set it.
        QTest::newRow("http 500") << QByteArray() << int(qh::dev::FaultKind::Http500) << qint64(-1) << "unset" << false;
        QTest::newRow("not json") << QByteArray() << int(qh::dev::FaultKind::NotJson) << qint64(-1) << "unset" << false;
    }
    void oddRepliesOfferNothing()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, fault);
        QFETCH(qint64, showOauth);
        QFETCH(QString, appURL);
        QFETCH(bool, offered);
        if (fault)
            server().setFault(QStringLiteral("/api/home/version"), {qh::dev::FaultKind(fault)});
        else
            server().setReply(QStringLiteral("/api/home/version"), reply);
        m_check->versionUpdate();
        // One request, because each function starts with a fresh request log.
        QTRY_COMPARE(versionRequests(), 1);
        QVERIFY(qh::test::repliesHandled());
        QCOMPARE(QSNUpdateDatas::updateManager()->showOauth(), showOauth);
        QCOMPARE(AppUserInformation::shareUserInformation()->appURL(), appURL);
        // No stamp is stored, so only a reply that is accepted and names a newer version brings an
        // offer.
        QCOMPARE(bool(m_check->updateAlert()), offered);
    }

    void downloadLinkMustBeAWebAddress()
    {
        // 4.0 is newer than the app's 3.0.0, so the offer appears.
        serviceOffers(QStringLiteral("4.0"), QStringLiteral("file:///etc/passwd"));
        m_check->versionUpdate();
        QTRY_VERIFY(m_check->updateAlert());
        m_check->updateAlert()->pressButton(1);
        // The address is not a web one, so pressing download opens nothing.
        QVERIFY(qh::PhoneApplication::sharedApplication()->openedURLs().isEmpty());
        // Not opened, and not in silence.
        QCOMPARE(qh::AlertView::lastRecord().message, QStringLiteral("下载地址有误，无法打开。"));
    }

    void cachedDiscoveryReplyFillsTheModel()
    {
        QSNFoundModel model;
        qh::TableView table;
        // The cache lives as long as the program: forget what an earlier
        // function stored there.
        TRKCache::sharedCache()->removeDiskCacheDataForKey(QSNFeachOldData::kFollowDatasKey);
        TRKCache::sharedCache()->removeMemoryCacheDataForKey(QSNFeachOldData::kFollowDatasKey);
        // Waits for the queued disk removal before reading.
        storedReadDone();
        // Nothing stored yet: nothing happens.
        m_check->isFristFollowViewController = true;
        m_check->GETFollowOldDataWithTableView(&table, &model, nullptr);
        storedReadDone();
        QVERIFY(model.hotDatas().isEmpty());
        QVERIFY(m_check->isFristFollowViewController);

        const QVariantMap reply{
            {"errcode", 0},
            {"data", QVariantMap{{"toutu", QVariantList{QVariantMap{{"docid", "1"}, {"title", "头条"}}}},
                                 {"hotdocs", QVariantList{QVariantMap{{"docid", "2"}}, QVariantMap{{"docid", "3"}}}},
                                 {"hotcate", QVariant::fromValue(nullptr)}}}};
        m_check->storageFollowOldData(reply);
        m_check->GETFollowOldDataWithTableView(&table, &model, nullptr);
        // The read answers asynchronously, so the counts are polled.
        QTRY_COMPARE(model.hotDatas().size(), 2);
        QCOMPARE(model.toutuDatas().size(), 1);
        // The titles come from the toutu entries.
        QCOMPARE(model.GetTouTuTitles(), QStringList{"头条"});
        QVERIFY(!m_check->isFristFollowViewController);

        // A stored reply that is not JSON fills nothing.
        QSNFoundModel other;
        TRKCache::sharedCache()->setDataToDiskWithData("not json at all", QSNFeachOldData::kFollowDatasKey);
        // The disk tier answers reads from the memory copy of its last read,
        // which a write does not replace.
        TRKCache::sharedCache()->removeMemoryCacheDataForKey(QSNFeachOldData::kFollowDatasKey);
        m_check->GETFollowOldDataWithTableView(&table, &other, nullptr);
        storedReadDone();
        // The stored bytes do not parse, so the model stays empty.
        QVERIFY(other.hotDatas().isEmpty());
    }

    // A fresh reply is stored as the bytes that came (not written out again)
    // and reads back into the model; one that is no object is not stored.
    void discoveryReplyIsStoredAsItCame()
    {
        // The odd spacing and newline show whether the bytes are kept unchanged; of the three
        // hotdocs entries, only the object with a docid reaches the model.
        const QByteArray bytes = "{\"data\":  {\"hotdocs\": [{\"docid\": \"7\"}, [], {}]},\n\"errcode\": 0}";
        m_check->storageFollowOldReply(bytes, TRKModel::parseJSON(bytes));
        // This reply is a list, not an object, so it is not stored and the earlier bytes remain.
        m_check->storageFollowOldReply("[1]", TRKModel::parseJSON("[1]"));
        // The memory copy is dropped so the read below comes from disk.
        TRKCache::sharedCache()->removeMemoryCacheDataForKey(QSNFeachOldData::kFollowDatasKey);
        QByteArray stored;
        // The answer arrives through the callback later, hence the wait below.
        TRKCache::sharedCache()->dataForKey(QSNFeachOldData::kFollowDatasKey,
                                            [&](const QByteArray &data, const QString &) { stored = data; });
        QTRY_VERIFY(!stored.isEmpty());
        QCOMPARE(stored, bytes);

        QSNFoundModel model;
        // A null table is accepted; only the model is filled.
        m_check->GETFollowOldDataWithTableView(nullptr, &model, nullptr);
        QTRY_COMPARE(model.hotDatas().size(), 1);
        QCOMPARE(model.hotDatas().at(0)->docid(), QStringLiteral("7"));
    }
};

QTEST_MAIN(TestVersionCheck)
#include "tst_versioncheck.moc"
