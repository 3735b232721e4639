// The helpers other tests stand on say yes only when what they claim is so.
#include "support/devserverfixture.h"
#include "support/login.h"
#include "support/testsupport.h"

#include "core/appuserinformation.h"

#include <QTest>

using qh::dev::Fault;

// Checks qh::test::followAuthors against the development server: each data row sets whether a user
// is logged in and which route answers badly or with a canned reply, then compares the helper's
// yes or no with the expected one.
class TestTestHelpers : public QObject
{
    Q_OBJECT
private:
    // Made once in initTestCase and released in cleanupTestCase, after the fixture, in the reverse
    // order of their creation.
    std::unique_ptr<qh::test::TempProfile> m_profile;
    std::unique_ptr<qh::test::DevServerFixture> m_fixture;

    qh::dev::DevServer &server() { return m_fixture->server(); }

private Q_SLOTS:
    void initTestCase()
    {
        m_profile = std::make_unique<qh::test::TempProfile>();
        m_fixture = std::make_unique<qh::test::DevServerFixture>();
        // Without a running server every later row would fail on its requests, so the run stops
        // here instead.
        QVERIFY(m_fixture->isReady());
    }
    void init()
    {
        // Runs before every row, so the faults, canned replies and login of one row never carry
        // into the next.
        server().reset();
        AppUserInformation::logout();
    }
    void cleanupTestCase()
    {
        AppUserInformation::logout();
        m_fixture.reset();
        m_profile.reset();
    }

    // A follow counts when the service took it and keeps it; a refusal, a
    // failed request or a reply that only says "成功" is no follow.
    void followAuthorsOnlyWhenFollowed_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("route"); // where the service misbehaves
        QTest::addColumn<int>("fault");     // a FaultKind, or -1: answers `reply`
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("followed");
        // With an empty route the test sets nothing at all, so "none" rows meet the server as
        // reset.
        const int none = int(qh::dev::FaultKind::None);
        QTest::newRow("taken") << "20002" << true << "" << none << QByteArray() << true;
        QTest::newRow("circle author") << "21001" << true << "" << none << QByteArray() << true;
        QTest::newRow("logged out") << "20002" << false << "" << none << QByteArray() << false;
        QTest::newRow("refused") << "20002" << true << "Zone&a=follow" << int(qh::dev::FaultKind::ErrorCode)
                                 << QByteArray() << false;
        QTest::newRow("server error") << "20002" << true << "Zone&a=follow" << int(qh::dev::FaultKind::Http500)
                                      << QByteArray() << false;
        QTest::newRow("not JSON") << "20002" << true << "Zone&a=follow" << int(qh::dev::FaultKind::NotJson)
                                  << QByteArray() << false;
        QTest::newRow("connection closed") << "20002" << true << "Zone&a=follow" << int(qh::dev::FaultKind::Close)
                                           << QByteArray() << false;
        // The service says errcode 0 but brings no data, so the helper has nothing showing the
        // follow took.
        QTest::newRow("success without the follow") << "20002" << true << "Zone&a=follow" << -1
                                                    << QByteArray("{\"errcode\":0,\"errmsg\":\"成功\",\"data\":null}") << false;
        // The reply confirms uid 20001 only; the helper is asked for 20001 and 20002, so the
        // missing 20002 makes the whole answer false.
        QTest::newRow("another author followed") << "20002" << true << "Zone&a=follow" << -1
                                                 << QByteArray("{\"errcode\":0,\"errmsg\":\"成功\",\"data\":{\"uid\":\"20001\",\"followed\":true}}")
                                                 << false;
        // The follow route answers normally; the refusal is on Zone&a=space, so the helper's later
        // look at what the service kept fails.
        QTest::newRow("said followed, not kept") << "20002" << true << "Zone&a=space" << int(qh::dev::FaultKind::ErrorCode)
                                                 << QByteArray() << false;
        // A number the server has no author for; the follow of it must not count.
        QTest::newRow("nobody of that number") << "99999" << true << "" << none << QByteArray() << false;
    }
    void followAuthorsOnlyWhenFollowed()
    {
        QFETCH(QString, uid);
        QFETCH(bool, loggedIn);
        QFETCH(QString, route);
        QFETCH(int, fault);
        QFETCH(QByteArray, reply);
        QFETCH(bool, followed);
        if (loggedIn)
            QVERIFY(!qh::test::loginSampleUser().isEmpty());
        // A negative fault means a canned reply on the route; otherwise a fault is set only when a
        // route is named.
        if (fault < 0)
            server().setReply(route, reply);
        else if (!route.isEmpty())
            server().setFault(route, Fault(qh::dev::FaultKind(fault)));
        // Each failing row expects the helper to log a warning beginning "followAuthors: ", and
        // this keeps it out of the output.
        if (!followed)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^followAuthors: ")));
        // The first uid is always 20001, so a true result means both authors were followed, not
        // only the row's own.
        QCOMPARE(qh::test::followAuthors({QStringLiteral("20001"), uid}), followed);
        // For logged-in rows the follow request must have been sent, so a false answer comes from
        // the reply rather than from a request never made.
        if (loggedIn)
            QVERIFY(!server().requests(QStringLiteral("Zone&a=follow")).isEmpty());
    }
};

QTEST_MAIN(TestTestHelpers)
#include "tst_testhelpers.moc"
