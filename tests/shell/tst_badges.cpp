// Tab badges set from the "App&a=init" reply and cleared through
// "App&a=cancelTabBadge", against the development server.

#include "support/devserverfixture.h"
#include "platform/views/tabbar.h"
#include "shell/qsnbadgeconfiguse.h"
#include "shell/qsntabbarcontroller.h"
#include "support/replywaits.h"
#include "support/testsupport.h"

#include <QTest>

using qh::dev::Fault;
using qh::dev::FaultKind;

namespace {

// Keys of the two requests the server logs and answers: the init request that reports badges and
// the cancel request.
const QString kInit = QStringLiteral("App&a=init");
const QString kCancel = QStringLiteral("App&a=cancelTabBadge");

// Puts raw JSON text in place as the tabBadge value: initReply("[0,2,0,5]") gives a reply ending
// in "tabBadge":[0,2,0,5]}}}, closing notice, data and the whole object.
QByteArray initReply(const QByteArray &tabBadge)
{
    return QByteArray(R"({"errcode":0,"errmsg":"成功","data":{"perm":{"lvb":"1"},"notice":{"tabBadge":)") + tabBadge
        + QByteArray("}}}");
}

// Reads the badge text of each tab in tab order, one entry per tab, an empty string where no badge
// shows.
QStringList badges()
{
    QStringList out;
    for (int i = 0; i < QSNTabBarController::kTabCount; ++i)
        out << QSNTabBarController::shareTabBar()->badgeValue(i);
    return out;
}

} // namespace

// One server for the whole case, emptied before each test; init also clears every badge and the
// new-message flag, since the tab bar and the badge manager are shared across tests.
class TestBadges : public QObject
{
    Q_OBJECT

private:
    qh::test::TempProfile m_profile;
    std::unique_ptr<qh::test::DevServerFixture> m_dev;

    // Runs GETBadge and waits until its reply has been handled.
    void fetchBadges()
    {
        // Counting first makes the wait below end on this call's request, not on an earlier one.
        const qsizetype before = m_dev->server().requests(kInit).size();
        QSNBadgeConfiguse::badgeManager()->GETBadge();
        QTRY_COMPARE(m_dev->server().requests(kInit).size(), before + 1);
        // The request being logged does not mean its reply was handled; this waits for that before
        // the badges are checked.
        QVERIFY(qh::test::repliesHandled());
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_dev = std::make_unique<qh::test::DevServerFixture>();
        QVERIFY(m_dev->isReady());
        QSNTabBarController::shareTabBar()->resize(375, 667); // laid out for the picture
    }

    void cleanupTestCase() { m_dev.reset(); }

    void init()
    {
        m_dev->server().reset();
        for (int i = 0; i < QSNTabBarController::kTabCount; ++i)
            QSNTabBarController::shareTabBar()->setBadgeValue(QString(), i);
        QSNBadgeConfiguse::badgeManager()->setIsShowNewMessager(false);
    }

    // Rows map each tabBadge entry to a badge: positive numbers, true, and texts such as "1" or
    // "3x" show "N", while zero, negative numbers, null, objects and lists show none. Entries past
    // the last tab are dropped and a short list leaves the rest empty. In these rows the
    // new-message flag is set exactly when the last tab, index 3, gets a badge.
    void badgesFromTheInitReply_data()
    {
        QTest::addColumn<QByteArray>("tabBadge");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("newMessages");
        const QString n = QStringLiteral("N");
        QTest::newRow("0,2,0,5") << QByteArray("[0,2,0,5]") << QStringList{{}, n, {}, n} << true;
        QTest::newRow("numeric texts") << QByteArray(R"(["1","0","3x","-2"])") << QStringList{n, {}, n, {}} << false;
        QTest::newRow("nulls and junk") << QByteArray(R"([null,{"a":1},[2],true])") << QStringList{{}, {}, {}, n} << true;
        QTest::newRow("huge numbers") << QByteArray("[1e300,-1e300,99999999999999999999,0]") << QStringList{n, {}, n, {}} << false;
        QTest::newRow("more entries than tabs") << QByteArray("[0,0,0,0,7,9]") << QStringList{{}, {}, {}, {}} << false;
        QTest::newRow("short list") << QByteArray("[0,4]") << QStringList{{}, n, {}, {}} << false;
        QTest::newRow("not a list") << QByteArray(R"("0,1,0,1")") << QStringList{{}, {}, {}, {}} << false;
    }

    void badgesFromTheInitReply()
    {
        QFETCH(QByteArray, tabBadge);
        QFETCH(QStringList, expected);
        QFETCH(bool, newMessages);
        m_dev->server().setReply(kInit, initReply(tabBadge));
        fetchBadges();
        QTRY_COMPARE(badges(), expected);
        QCOMPARE(QSNBadgeConfiguse::badgeManager()->isShowNewMessager(), newMessages);
    }

    // A reply only adds badges: a later zero count leaves the "N" already shown.
    void aShownBadgeStaysWhenTheCountDrops()
    {
        m_dev->server().setReply(kInit, initReply("[0,3,0,0]"));
        fetchBadges();
        m_dev->server().setReply(kInit, initReply("[0,0,0,0]"));
        fetchBadges();
        QTRY_COMPARE(badges().at(1), QStringLiteral("N"));
    }

    void failedRepliesMarkNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("HTTP 500") << int(FaultKind::Http500);
        QTest::newRow("not JSON") << int(FaultKind::NotJson);
        QTest::newRow("errcode") << int(FaultKind::ErrorCode);
    }

    void failedRepliesMarkNothing()
    {
        QFETCH(int, kind);
        Fault fault;
        // Each fault kind answers the init request with the same error message; none of them may
        // set a badge or the flag.
        fault.kind = FaultKind(kind);
        fault.message = QStringLiteral("出错了");
        m_dev->server().setFault(kInit, fault);
        fetchBadges();
        QCOMPARE(badges(), (QStringList{{}, {}, {}, {}}));
        QVERIFY(!QSNBadgeConfiguse::badgeManager()->isShowNewMessager());
    }

    void cancelClearsTheTabAndTellsTheServer()
    {
        // The server's sample data reports news on tabs 1 and 3.
        fetchBadges();
        QTRY_COMPARE(badges(), (QStringList{{}, QStringLiteral("N"), {}, QStringLiteral("N")}));
        QVERIFY(QSNBadgeConfiguse::badgeManager()->isShowNewMessager());
        qh::test::saveScreen(QSNTabBarController::shareTabBar()->tabBar(), QStringLiteral("badges_tabbar"));

        // The badge is cleared at once, before the server answers, and only on the tab given.
        QSNTabBarController::shareTabBar()->cancelBadgeWithIndex(3);
        QVERIFY(QSNTabBarController::shareTabBar()->badgeValue(3).isEmpty());
        QCOMPARE(QSNTabBarController::shareTabBar()->badgeValue(1), QStringLiteral("N"));
        QTRY_VERIFY(m_dev->server().lastRequest(kCancel).has_value());
        // The request names the cancelled tab as the text "3".
        QCOMPARE(m_dev->server().lastRequest(kCancel)->form.value(QStringLiteral("index")), QStringLiteral("3"));
        QVERIFY(qh::test::repliesHandled());
        QVERIFY(QSNBadgeConfiguse::badgeManager()->isShowNewMessager()); // a cancel leaves it

        // The server no longer reports the cancelled tab.
        QSNTabBarController::shareTabBar()->setBadgeValue(QString(), 1);
        fetchBadges();
        QTRY_COMPARE(badges(), (QStringList{{}, QStringLiteral("N"), {}, {}}));
    }

    void cancelOfAMissingTabSendsNothing()
    {
        // Both indices fall outside the tabs 0 to 3; neither may send a cancel request.
        QSNTabBarController::shareTabBar()->cancelBadgeWithIndex(4);
        QSNTabBarController::shareTabBar()->cancelBadgeWithIndex(-1);
        // Anything they sent would be answered, and logged, by now.
        QVERIFY(qh::test::repliesHandled());
        QVERIFY(m_dev->server().requests(kCancel).isEmpty());
    }
};

QTEST_MAIN(TestBadges)
#include "tst_badges.moc"
