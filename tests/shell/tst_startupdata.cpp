// The start-up data (live permission, topic buttons), the usage report and
// the background fetch interval.

#include "core/qsnuserdocid.h"
#include "shell/qsnappinitdata.h"
#include "shell/qsntrafficstatistics.h"
#include "shelltestfixture.h"
#include "support/testsupport.h"

#include "platform/kits/phoneapplication.h"
#include "platform/views/screenmetrics.h"

#include <QPushButton>
#include <QTest>

#include <memory>

// Each test function runs against the fixture's local server, and m_init is the shared init-data
// manager, so its state outlives a single function unless it is reset.
class TestStartupData : public QObject, private qh::test::ShellTestFixture
{
    Q_OBJECT

    QSNAppInitData *m_init = QSNAppInitData::initDataManager();

private Q_SLOTS:
    // The server is started once for every function; a failed start stops the whole test case
    // here.
    void initTestCase() { QVERIFY(startServer()); }

    void init()
    {
        // The clock is not made manual here; the QTRY waits below only poll until the reply has
        // been handled, and nothing advances time.
        beginTest(/*manualClock*/ false);
        // The manager is shared, so a live permission kept by one data row would otherwise still
        // be there in the next.
        m_init->reset();
    }

    void cleanup()
    {
        // Undoes any size set by topicButtonsFillRowsOfThree so later functions see the default
        // screen.
        qh::ScreenMetrics::reset();
        endTest();
    }

    void cleanupTestCase() { stopServer(); }

    void initReplyKeepsTheLivePermission_data()
    {
        // An empty reply with fault 0 leaves the server's own sample answer in place, which the
        // first row expects to give "1".
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("lvb");
        QTest::addColumn<int>("successes");
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("withoutPermission");
        QTest::newRow("sample") << QByteArray() << 0 << "1" << 1 << 0 << 0;
        // A number is kept as its text ("2"), and a non-zero errcode still counts as success once
        // the value is present.
        QTest::newRow("number, errcode not 0")
            << QByteArray(R"({"errcode": 5, "data": {"perm": {"lvb": 2}}})") << 0 << "2" << 1 << 0 << 0;
        // Replies that parse but carry no usable value reach the third block, not the failure
        // block.
        QTest::newRow("no data") << QByteArray(R"({"errcode": 0})") << 0 << "" << 0 << 0 << 1;
        QTest::newRow("no lvb") << QByteArray(R"({"data": {"perm": {}}})") << 0 << "" << 0 << 0 << 1;
        QTest::newRow("lvb null") << QByteArray(R"({"data": {"perm": {"lvb": null}}})") << 0 << "" << 0 << 0 << 1;
        QTest::newRow("data a list") << QByteArray(R"({"data": [1, 2]})") << 0 << "" << 0 << 0 << 1;
        // Transport and parse faults are the only rows that reach the failure block.
        QTest::newRow("http 500") << QByteArray() << int(qh::dev::FaultKind::Http500) << "" << 0 << 1 << 0;
        QTest::newRow("not json") << QByteArray() << int(qh::dev::FaultKind::NotJson) << "" << 0 << 1 << 0;
    }
    void initReplyKeepsTheLivePermission()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, fault);
        QFETCH(QString, lvb);
        QFETCH(int, successes);
        QFETCH(int, failures);
        QFETCH(int, withoutPermission);
        // A fault takes precedence over a reply; with neither, the server answers with its
        // default.
        if (fault)
            server().setFault(QStringLiteral("App&a=init"), {qh::dev::FaultKind(fault)});
        else if (!reply.isEmpty())
            server().setReply(QStringLiteral("App&a=init"), reply);
        int ok = 0, failed = 0, without = 0;
        // The three blocks are success, failure and without-permission; the counters are captured
        // by reference and stay alive until the waits below end.
        m_init->requestInitDataSuccessBlock([&] { ++ok; }, [&] { ++failed; }, [&] { ++without; });
        QTRY_COMPARE(server().requests(QStringLiteral("App&a=init")).size(), 1);
        // Exactly one block hears how the request ended.
        QTRY_COMPARE(ok + failed + without, 1);
        // Waits until the reply has been processed, so the counts and the stored value are final.
        QVERIFY(qh::test::repliesHandled());
        QCOMPARE(ok, successes);
        QCOMPARE(failed, failures);
        QCOMPARE(without, withoutPermission);
        QCOMPARE(m_init->lvb().toString(), lvb);
        // An empty expected text stands for "no value stored", which must show as an invalid
        // variant.
        QCOMPARE(m_init->lvb().isValid(), !lvb.isEmpty());
        const auto request = *server().lastRequest(QStringLiteral("App&a=init"));
        // The request carries only the three common form fields.
        QCOMPARE(QStringList(request.form.keys()), (QStringList{"platform", "token", "version"}));

        // A later reply without it leaves the value as it was; empty blocks are skipped.
        if (!lvb.isEmpty()) {
            server().clearFaults();
            server().setReply(QStringLiteral("App&a=init"), R"({"data": {}})");
            // Both blocks are default-constructed, so this checks that an unset block is not
            // called.
            m_init->requestInitDataSuccessBlock({}, {});
            // The count is 2 because the first request of this row is still in the log.
            QTRY_COMPARE(server().requests(QStringLiteral("App&a=init")).size(), 2);
            QVERIFY(qh::test::repliesHandled());
            QCOMPARE(m_init->lvb().toString(), lvb);
        }
    }

    void topicButtonsFillRowsOfThree_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<QRect>>("frames");
        // Rows hold three 90-wide buttons stepping 100 across from x 10; a second row sits 44
        // lower, so the fourth button (index 3) lands at column 0, row 1: (10, 104).
        QTest::newRow("none") << "375x667" << 0 << QList<QRect>{};
        QTest::newRow("one row, 320") << "320x568" << 3
                                      << QList<QRect>{{10, 60, 90, 36}, {110, 60, 90, 36}, {210, 60, 90, 36}};
        QTest::newRow("fourth alone") << "320x568" << 4
                                      << QList<QRect>{{10, 60, 90, 36}, {110, 60, 90, 36}, {210, 60, 90, 36},
                                                      {10, 104, 90, 36}};
    }
    void topicButtonsFillRowsOfThree()
    {
        QFETCH(QString, screen);
        QFETCH(int, count);
        QFETCH(QList<QRect>, frames);
        // Fails the row if the size text is not accepted.
        QVERIFY(qh::ScreenMetrics::setSize(screen));
        QWidget view;
        QStringList titles;
        for (int i = 0; i < count; ++i)
            titles << QStringLiteral("话题%1").arg(i + 1);
        m_init->initLiveTitle(titles, &view);
        // The checks below rely on findChildren returning the buttons in the order they were made.
        const QList<QPushButton *> buttons = view.findChildren<QPushButton *>();
        QCOMPARE(buttons.size(), count);
        for (int i = 0; i < count; ++i) {
            QCOMPARE(buttons.at(i)->geometry(), frames.at(i));
            QCOMPARE(buttons.at(i)->text(), titles.at(i));
            // The tag is 23334 plus the button's index.
            QCOMPARE(buttons.at(i)->property("tag").toInt(), 23334 + i);
        }
    }

    void tappingATopicReportsItsIndex()
    {
        QWidget view;
        const QStringList titles{"一", "二", "三", "四", "五", "六", "七"};
        m_init->initLiveTitle(titles, &view);
        QList<qint64> tapped;
        // With no block set, a tap must do nothing.
        QTest::mouseClick(view.findChildren<QPushButton *>().at(6), Qt::LeftButton); // no block yet: nothing
        // Set after the layout, yet it still reaches the existing buttons, so the block is looked
        // up at tap time.
        m_init->setTagButtonBlock([&](qint64 index) { tapped << index; });
        const QList<QPushButton *> buttons = view.findChildren<QPushButton *>();
        // Index 6 gives 23334 + 6 = 23340.
        QCOMPARE(buttons.at(6)->property("tag").toInt(), 23340);
        QTest::mouseClick(buttons.at(6), Qt::LeftButton);
        QTest::mouseClick(buttons.at(0), Qt::LeftButton);
        // The reported value is the button's index, in tap order.
        QCOMPARE(tapped, (QList<qint64>{6, 0}));
        // A second layout adds a second set.
        m_init->initLiveTitle(titles, &view);
        // Earlier buttons are not removed: 7 + 7 = 14.
        QCOMPARE(view.findChildren<QPushButton *>().size(), 14);
    }

    void usageReportHasNoParametersOfItsOwn()
    {
        QSNTrafficStatistics::TrafficStatisticsManager()->trafficStatisticsARFuncion();
        // lastRequest gives an optional that is empty until the report has arrived.
        QTRY_VERIFY(server().lastRequest(QStringLiteral("Reporting&a=ar")).has_value());
        const auto request = *server().lastRequest(QStringLiteral("Reporting&a=ar"));
        QCOMPARE(QStringList(request.form.keys()), (QStringList{"platform", "token", "version"}));
        // No identifier stored on this device: none is given.
        QVERIFY(QSNTrafficStatistics::TrafficStatisticsManager()->GetUDID().isEmpty());
        // GetUDID reads what the TRKUDID manager holds, so setting it there shows through at once.
        TRKUDID::UDIDManager()->setUDID(QStringLiteral("5F0C-11"));
        QCOMPARE(QSNTrafficStatistics::TrafficStatisticsManager()->GetUDID(), QStringLiteral("5F0C-11"));
    }

    void backgroundFetchAsksForTheMinimumInterval()
    {
        // Clears any interval left by earlier work, so the check below can only pass from the next
        // line.
        qh::PhoneApplication::sharedApplication()->reset();
        // Only creating the singleton is needed; the returned manager is not used.
        QSNBackgroundFetchData::backgroundDataManager();
        QVERIFY(qh::PhoneApplication::sharedApplication()->backgroundFetchIntervalSet());
        QCOMPARE(qh::PhoneApplication::sharedApplication()->minimumBackgroundFetchInterval(),
                 qh::PhoneApplication::BackgroundFetchIntervalMinimum);
    }
};

QTEST_MAIN(TestStartupData)
#include "tst_startupdata.moc"
