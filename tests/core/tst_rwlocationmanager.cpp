/*
 * Tests RWLocationManager against a fake platform whose authorisation state the test sets and
 * whose calls go into one shared Journal. FakePlatform makes FakeManager objects that log
 * authorise, start and stop into the same journal, so the order of every platform call can be
 * compared as one list. The manager under test is reached through
 * RWLocationManager::locationManager() and gets a fresh FakePlatform in init before each test.
 * Tests call its delegate method locationManager(manager, …) directly with coordinates or an
 * error, then answer geocoding by invoking the saved completion. Each test checks how often the
 * result block ran, what it received and which alerts appeared.
 */
#include "core/rwlocationmanager.h"

#include "platform/kits/phoneapplication.h"
#include "platform/views/appwindow.h"
#include "platform/views/page.h"
#include "platform/widgets/alertview.h"
#include "support/testsupport.h"

#include <QTest>

namespace {
// Shared by the platform and every manager it makes. pendingGeocode holds the latest completion,
// so the test decides when geocoding answers and with what.
struct Journal
{
    QStringList calls;
    RWLocationPlatform::GeocodeCompletion pendingGeocode;
    QSLocationCoordinate geocoded;
    // Only observed: the unique_ptr from makeLocationManager gives ownership to the caller.
    RWPlatformLocationManager *lastManager = nullptr;
};

class FakeManager : public RWPlatformLocationManager
{
public:
    explicit FakeManager(std::shared_ptr<Journal> journal)
        : m_journal(std::move(journal))
    {
    }
    void requestWhenInUseAuthorization() override { m_journal->calls << QStringLiteral("authorise"); }
    void startUpdatingLocation() override { m_journal->calls << QStringLiteral("start"); }
    void stopUpdatingLocation() override { m_journal->calls << QStringLiteral("stop"); }

private:
    std::shared_ptr<Journal> m_journal;
};

class FakePlatform : public RWLocationPlatform
{
public:
    bool enabled = true;
    AuthorizationStatus status = AuthorizationStatus::NotDetermined;
    // A new platform, and with it an empty journal, is made in init, so each test starts with no
    // recorded calls.
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();

    bool locationServicesEnabled() const override { return enabled; }
    AuthorizationStatus authorizationStatus() const override { return status; }
    std::unique_ptr<RWPlatformLocationManager> makeLocationManager() override
    {
        journal->calls << QStringLiteral("make");
        auto manager = std::make_unique<FakeManager>(journal);
        journal->lastManager = manager.get();
        return manager;
    }
    // The completion is stored, not called, so a lookup stays pending until a test invokes
    // pendingGeocode.
    void reverseGeocodeLocation(const QSLocationCoordinate &location, GeocodeCompletion completion) override
    {
        journal->calls << QStringLiteral("geocode");
        journal->geocoded = location;
        journal->pendingGeocode = std::move(completion);
    }
};

struct Delivered
{
    int calls = 0;
    QStringList texts;
};

// The block captures Delivered by reference, so it must not run after the test's local Delivered
// is gone. Each call adds one to calls and replaces texts with the four strings.
RWLocationManager::LocationBlock recorder(Delivered &into)
{
    return [&into](const QString &name, const QString &province, const QString &city, const QString &district) {
        ++into.calls;
        into.texts = QStringList{name, province, city, district};
    };
}
} // namespace

class TestRWLocationManager : public QObject
{
    Q_OBJECT

    std::shared_ptr<FakePlatform> m_platform;

private Q_SLOTS:
    // Runs before each test. The system version is reset to 9.0 because a data row of
    // aRequestAsksOnceAndHandsBackThePlace sets it to 7.0.
    void init()
    {
        m_platform = std::make_shared<FakePlatform>();
        RWLocationManager::setPlatform(m_platform);
        qh::PhoneApplication::sharedApplication()->setSystemVersion(9.0);
    }
    void cleanupTestCase() { RWLocationManager::setPlatform(nullptr); }

    // Both rows, services off while authorised and services on but denied, expect the same alert.
    void servicesOffOrDeniedTellTheUser_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("status");
        QTest::newRow("services off") << false << int(RWLocationPlatform::AuthorizationStatus::WhenInUse);
        QTest::newRow("denied") << true << int(RWLocationPlatform::AuthorizationStatus::Denied);
    }

    void servicesOffOrDeniedTellTheUser()
    {
        QFETCH(bool, enabled);
        QFETCH(int, status);
        m_platform->enabled = enabled;
        m_platform->status = RWLocationPlatform::AuthorizationStatus(status);

        // A visible window gives the alert a place to appear and lets the screen be saved.
        qh::AppWindow window;
        window.setRootPage(new qh::Page);
        window.makeKeyAndVisible();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        Delivered delivered;
        RWLocationManager::locationManager()->startLocation(recorder(delivered));
        qh::AlertView *alert = qh::AlertView::lastShown();
        QVERIFY(alert);
        QVERIFY(alert->isVisible());
        QCOMPARE(alert->title(), QStringLiteral("提示"));
        QCOMPARE(alert->message(), QStringLiteral("需要开启定位服务,请到设置->隐私,打开定位服务"));
        QCOMPARE(alert->buttonTitles(), QStringList{QStringLiteral("我知道了")});
        // Saved only for the denied row, so each run writes one image.
        if (enabled)
            qh::test::saveScreen(&window, QStringLiteral("core_location_alert"));
        // After the single button is pressed, no platform manager has been made and the block has
        // not run.
        QVERIFY(alert->pressButton(0));
        QVERIFY(!m_platform->journal->calls.contains(QStringLiteral("make")));
        QCOMPARE(delivered.calls, 0);
    }

    void aRequestAsksOnceAndHandsBackThePlace_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<double>("systemVersion");
        QTest::addColumn<QStringList>("calls");
        // NotDetermined and Restricted on system 9.0 expect an authorisation request between
        // creation and start. WhenInUse on 7.0 expects none.
        const QStringList withAuthorisation{"make", "authorise", "start"};
        QTest::newRow("not determined") << int(RWLocationPlatform::AuthorizationStatus::NotDetermined) << 9.0 << withAuthorisation;
        QTest::newRow("restricted") << int(RWLocationPlatform::AuthorizationStatus::Restricted) << 9.0 << withAuthorisation;
        QTest::newRow("allowed, older system") << int(RWLocationPlatform::AuthorizationStatus::WhenInUse) << 7.0
                                               << QStringList{"make", "start"};
    }

    void aRequestAsksOnceAndHandsBackThePlace()
    {
        QFETCH(int, status);
        QFETCH(double, systemVersion);
        QFETCH(QStringList, calls);
        m_platform->status = RWLocationPlatform::AuthorizationStatus(status);
        qh::PhoneApplication::sharedApplication()->setSystemVersion(systemVersion);
        auto *helper = RWLocationManager::locationManager();
        const int alertsBefore = qh::AlertView::shownCount();

        Delivered delivered;
        helper->startLocation(recorder(delivered));
        QCOMPARE(m_platform->journal->calls, calls);
        RWPlatformLocationManager *manager = helper->platformLocationManager();
        QCOMPARE(manager, m_platform->journal->lastManager);
        QCOMPARE(manager->delegate(), helper);
        QCOMPARE(manager->desiredAccuracy(), RWPlatformLocationManager::bestAccuracy);
        QCOMPARE(manager->distanceFilter(), 1000.0);

        // Two positions arrive in one update: only the last, (39.9, 116.4), is geocoded.
        // mid(calls.size()) drops the start-up calls so only the later ones are compared.
        helper->locationManager(manager, QList<QSLocationCoordinate>{{30.0, 120.0}, {39.9, 116.4}});
        // The last position is geocoded; updates stop before the answer.
        QCOMPARE(m_platform->journal->geocoded.latitude, 39.9);
        QCOMPARE(m_platform->journal->calls.mid(calls.size()), (QStringList{"geocode", "stop"}));
        QCOMPARE(delivered.calls, 0);

        // Answers with two placemarks and an empty error. Only the first placemark's four fields
        // reach the block, and no alert is shown.
        m_platform->journal->pendingGeocode({RWPlacemark{QStringLiteral("人民广场"), QStringLiteral("上海市"),
                                                         QStringLiteral("上海市"), QStringLiteral("黄浦区")},
                                             RWPlacemark{QStringLiteral("second"), {}, {}, {}}},
                                            {});
        QCOMPARE(delivered.calls, 1);
        QCOMPARE(delivered.texts, (QStringList{"人民广场", "上海市", "上海市", "黄浦区"}));
        QCOMPARE(qh::AlertView::shownCount(), alertsBefore);
    }

    void noPlacemarkOrAnErrorCallsNothing()
    {
        auto *helper = RWLocationManager::locationManager();
        Delivered delivered;
        helper->startLocation(recorder(delivered));
        helper->locationManager(helper->platformLocationManager(), QList<QSLocationCoordinate>{{39.9, 116.4}});
        // An error with no placemark delivers nothing.
        m_platform->journal->pendingGeocode({}, RWLocationError{QStringLiteral("no result")});
        QCOMPARE(delivered.calls, 0);

        // ignoreMessage both hides this info message and fails the test if it is never logged, so
        // a location error must log it.
        QTest::ignoreMessage(QtInfoMsg, "失败 timed out");
        helper->locationManager(helper->platformLocationManager(), RWLocationError{QStringLiteral("timed out")});
        QCOMPARE(delivered.calls, 0);
        // An empty update starts no lookup: the geocode count stays at the one from the first
        // update.
        helper->locationManager(helper->platformLocationManager(), QList<QSLocationCoordinate>{}); // nothing to geocode
        QCOMPARE(m_platform->journal->calls.count(QStringLiteral("geocode")), 1);
    }

    void aSecondRequestTakesOverTheBlock()
    {
        auto *helper = RWLocationManager::locationManager();
        Delivered first;
        Delivered second;
        helper->startLocation(recorder(first));
        RWPlatformLocationManager *firstManager = helper->platformLocationManager();
        helper->locationManager(firstManager, QList<QSLocationCoordinate>{{39.9, 116.4}});
        // The first request's completion is kept so it can be answered after the second request
        // has started.
        auto firstAnswer = m_platform->journal->pendingGeocode;

        // The answer to the first request goes to the second block, so a new request replaces the
        // block rather than queueing it. An empty district arrives as an empty string.
        helper->startLocation(recorder(second));
        firstAnswer({RWPlacemark{QStringLiteral("天安门"), QStringLiteral("北京市"), QStringLiteral("北京市"), QString()}}, {});
        QCOMPARE(first.calls, 0);
        QCOMPARE(second.calls, 1);
        QCOMPARE(second.texts.first(), QStringLiteral("天安门"));
        QVERIFY(second.texts.last().isEmpty());
    }

    // With the platform cleared, a request shows exactly one alert and the block never runs. A
    // separate RWStandInLocationPlatform is checked to report location services off. The next init
    // sets a platform again.
    void theStandInHasNoPositionSource()
    {
        RWLocationManager::setPlatform(nullptr);
        RWStandInLocationPlatform standIn;
        QVERIFY(!standIn.locationServicesEnabled());
        const int before = qh::AlertView::shownCount();
        Delivered delivered;
        RWLocationManager::locationManager()->startLocation(recorder(delivered));
        QCOMPARE(qh::AlertView::shownCount(), before + 1);
        qh::AlertView::lastShown()->pressButton(0);
        QCOMPARE(delivered.calls, 0);
    }
};

// The test class is declared in this .cpp file, so its moc output is included below.
QTEST_MAIN(TestRWLocationManager)
#include "tst_rwlocationmanager.moc"
