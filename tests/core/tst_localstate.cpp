// Device-local state of the core: the refresh coordinator with the count of
// data-changing requests, the read marks and the device identifier.
#include "core/appuserinformation.h"
#include "core/qsnnetworkrequest.h"
#include "core/qsnpagehooks.h"
#include "core/qsnupdatedatas.h"
#include "core/qsnuserdocid.h"

#include "platform/base/appconfig.h"
#include "platform/base/keychain.h"
#include "platform/base/userdefaults.h"
#include "support/testsupport.h"

#include <QTest>

// Pages as the coordinator sees them: with both hooks, or none.
class HookedPage : public QObject, public QSNUpdateDataPage, public QSNGoToLoginPage
{
    Q_OBJECT
    Q_INTERFACES(QSNUpdateDataPage QSNGoToLoginPage)
public:
    // Counts of hook calls, so each test can tell how many refreshes or login hand-offs the
    // coordinator made.
    int updates = 0;
    int logins = 0;
    void __updateData() override { ++updates; }
    void __goToLogin() override { ++logins; }
};

// Page with neither hook. The coordinator can still record it by class name but has nothing to
// call on it.
class PlainPage : public QObject
{
    Q_OBJECT
};

class TestLocalState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();

    void noChangeNoRefresh();
    void firstAppearanceRecordsZero();
    void manyChangesOneRefresh();
    void pageWithoutHookStillAdvances();
    void sameClassSharesOneEntry();
    void reloadNowIsTheAppearancesReload();
    void goToLoginWaitsForAPageThatTakesIt();

    void dataChangeCount_data();
    void dataChangeCount();

    void readMarks();
    void readMarksSurviveRestartAndLogout();
    void deviceIdentifier();

};

// Clears the coordinator before every test. updateManager() hands out one shared object, so
// without this the count and the per-class records of one test would leak into the next.
void TestLocalState::init()
{
    QSNUpdateDatas::updateManager()->reset();
}

// After reset the count is 0. The first appearance records 0 and later ones find their record
// equal to the count, so the hook is never called.
void TestLocalState::noChangeNoRefresh()
{
    auto *c = QSNUpdateDatas::updateManager();
    HookedPage page;
    for (int i = 0; i < 3; ++i)
        c->updateData(&page);
    QCOMPARE(page.updates, 0);
}

// A class seen for the first time is recorded at 0, not at the current count. With the count at 1,
// the first appearance stores 0 without refreshing. The second finds 0 behind 1, refreshes and
// stores 1, and the third finds 1 equal to 1 and does nothing.
void TestLocalState::firstAppearanceRecordsZero()
{
    auto *c = QSNUpdateDatas::updateManager();
    c->setUpdateDataCount(1); // a login happened before the class was seen
    HookedPage page;
    c->updateData(&page);
    QCOMPARE(page.updates, 0);
    // Records are keyed by the page's class name, so the list is looked up with the plain name.
    QCOMPARE(c->updateViewControllerList().value(QStringLiteral("HookedPage")), 0);
    c->updateData(&page); // still behind: refreshes on its second appearance
    QCOMPARE(page.updates, 1);
    c->updateData(&page);
    QCOMPARE(page.updates, 1);
}

// Three follow requests raise the count from 0 to 3. The next appearance finds its record 0
// behind, refreshes once and stores 3, so the one after it does nothing, however many changes came
// in between.
void TestLocalState::manyChangesOneRefresh()
{
    auto *c = QSNUpdateDatas::updateManager();
    HookedPage page;
    c->updateData(&page);
    for (int i = 0; i < 3; ++i)
        QSNNetworkRequest::requestManager()->needUpdateURLWithURL(QStringLiteral("http://h/friends.php?m=Zone&a=follow"), {});
    c->updateData(&page);
    c->updateData(&page);
    QCOMPARE(page.updates, 1);
    QCOMPARE(c->updateViewControllerList().value(QStringLiteral("HookedPage")), 3);
}

// The record of a page without the refresh hook still moves up to the count, from 0 to 2 here, so
// the page is not seen as behind forever.
void TestLocalState::pageWithoutHookStillAdvances()
{
    auto *c = QSNUpdateDatas::updateManager();
    PlainPage page;
    c->updateData(&page);
    c->setUpdateDataCount(2);
    c->updateData(&page);
    QCOMPARE(c->updateViewControllerList().value(QStringLiteral("PlainPage")), 2);
    c->updateData(nullptr); // no top-most page: nothing happens
}

// Two instances of one class share one entry. The second's appearance refreshes it and stores 1,
// so the first, though never refreshed itself, then counts as current.
void TestLocalState::sameClassSharesOneEntry()
{
    auto *c = QSNUpdateDatas::updateManager();
    HookedPage first;
    HookedPage second;
    c->updateData(&first);
    c->setUpdateDataCount(1);
    c->updateData(&second);
    c->updateData(&first);
    QCOMPARE(second.updates, 1);
    QCOMPARE(first.updates, 0);
}

// A page reloaded at once (after the login a forgotten session asked for)
// is not reloaded again by its appearance that follows; one without the
// hook is left alone, its record too.
void TestLocalState::reloadNowIsTheAppearancesReload()
{
    auto *c = QSNUpdateDatas::updateManager();
    HookedPage page;
    PlainPage plain;
    c->updateData(&page);
    c->updateData(&plain);
    c->setUpdateDataCount(4); // the login among them
    // reloadNow calls the hook at once, returns true and stores the count 4 as the class's record,
    // which is why the next appearance leaves the page alone.
    QVERIFY(c->reloadNow(&page));
    QCOMPARE(page.updates, 1);
    c->updateData(&page);
    QCOMPARE(page.updates, 1);
    QCOMPARE(c->updateViewControllerList().value(QStringLiteral("HookedPage")), 4);
    // Without the hook, reloadNow returns false and does not touch the record, which stays at the
    // 0 of its first appearance.
    QVERIFY(!c->reloadNow(&plain));
    QCOMPARE(c->updateViewControllerList().value(QStringLiteral("PlainPage")), 0);
    // Unseen before: reloaded all the same, and recorded as current.
    c->reset();
    // After reset the class has no record. reloadNow still reloads, taking updates from 1 to 2,
    // and stores 2, so the appearance that follows finds it current.
    c->setUpdateDataCount(2);
    QVERIFY(c->reloadNow(&page));
    QCOMPARE(page.updates, 2);
    c->updateData(&page);
    QCOMPARE(page.updates, 2);
}

// goToLogin acts only while the flag is set. A page without the login hook leaves the flag set.
// The first hooked page calls its hook once and clears the flag, so a second call does nothing.
void TestLocalState::goToLoginWaitsForAPageThatTakesIt()
{
    auto *c = QSNUpdateDatas::updateManager();
    HookedPage hooked;
    PlainPage plain;
    c->goToLogin(&hooked); // flag not set
    QCOMPARE(hooked.logins, 0);
    c->setIsGoToLogin(true);
    c->goToLogin(&plain);
    QVERIFY(c->isGoToLogin());
    c->goToLogin(&hooked);
    c->goToLogin(&hooked);
    QCOMPARE(hooked.logins, 1);
    QVERIFY(!c->isGoToLogin());
}

// Each row gives a request URL and parameters, how much the data-change count should rise, and the
// uid expected afterwards. Marks in the URL are matched with case, and each one found adds one.
void TestLocalState::dataChangeCount_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QVariantMap>("parameters");
    QTest::addColumn<int>("raised");
    QTest::addColumn<QString>("uid");

    const QString content = QStringLiteral("http://127.0.0.1/friends.php?m=");
    const QVariantMap withUid{{QStringLiteral("uid"), 88}};
    QTest::newRow("follow with uid") << content + "Zone&a=follow" << withUid << 1 << "88";
    QTest::newRow("unfollow counts once") << content + "Zone&a=unfollow" << QVariantMap() << 1 << "old";
    QTest::newRow("favourite post") << content + "Favor&a=post" << QVariantMap() << 1 << "old";
    QTest::newRow("favourite cancel") << content + "Favor&a=cancel" << withUid << 1 << "88";
    // Upper-case A does not match the favour mark, so neither the count nor the uid changes.
    QTest::newRow("case matters") << content + "Favor&A=post" << withUid << 0 << "old";
    QTest::newRow("account login keeps uid") << "http://127.0.0.1/api/home/login" << QVariantMap() << 1 << "old";
    QTest::newRow("scan to log in") << content + "User&a=qrdologin" << QVariantMap() << 1 << "old";
    // Both the favour mark and the login mark are present, so the count rises by 2, from 5 to 7.
    QTest::newRow("two marks count twice") << content + "Favor&a=post&next=login" << QVariantMap() << 2 << "old";
    // A uid holding a null pointer is treated as absent, and the stored uid is kept.
    QTest::newRow("null uid is no uid") << content + "Zone&a=follow"
                                        << QVariantMap{{QStringLiteral("uid"), QVariant::fromValue(nullptr)}} << 1
                                        << "old";
    // A request that changes nothing leaves the uid alone even when its parameters carry one; the
    // uid is taken only along with a data change.
    QTest::newRow("reading changes nothing") << content + "Discover&a=index" << withUid << 0 << "old";
}

// Starting from 5 and uid old makes both a rise and an unchanged value visible. For example, the
// follow row with uid 88 ends at 6 and 88.
void TestLocalState::dataChangeCount()
{
    QFETCH(QString, url);
    QFETCH(QVariantMap, parameters);
    QFETCH(int, raised);
    QFETCH(QString, uid);
    auto *c = QSNUpdateDatas::updateManager();
    c->setUpdateDataCount(5);
    c->setUid(QStringLiteral("old"));
    QSNNetworkRequest::requestManager()->needUpdateURLWithURL(url, parameters);
    QCOMPARE(c->updateDataCount(), 5 + raised);
    QCOMPARE(c->uid(), uid);
}

// An unknown id reads as a null string. Saving the same id twice keeps one entry and an empty id
// adds none, so user defaults hold exactly one pair, mapping 100 to itself.
void TestLocalState::readMarks()
{
    qh::test::TempProfile profile;
    auto *marks = QSNUserDocid::userDocidManager();
    QVERIFY(marks->loadUserDocid(QStringLiteral("100")).isNull());
    marks->saveUserDocid(QStringLiteral("100"));
    marks->saveUserDocid(QStringLiteral("100"));
    marks->saveUserDocid(QString()); // a row without an id marks nothing
    QCOMPARE(marks->loadUserDocid(QStringLiteral("100")), QStringLiteral("100"));
    QCOMPARE(qh::UserDefaults::standard()->value(QStringLiteral("QSNTitleColorKey")).toMap(),
             (QVariantMap{{QStringLiteral("100"), QStringLiteral("100")}}));
    QVERIFY(marks->loadUserDocid(QStringLiteral("101")).isNull());
}

void TestLocalState::readMarksSurviveRestartAndLogout()
{
    qh::test::TempProfile profile;
    qh::AppConfig::instance().setValue(QStringLiteral("service/content"), QStringLiteral("http://127.0.0.1:9/"));
    {
        // Saves through an instance that is destroyed before user defaults are reloaded, so the
        // new instance can only find 7 in storage.
        QSNUserDocid earlierRun;
        earlierRun.saveUserDocid(QStringLiteral("7"));
    }
    qh::UserDefaults::standard()->reload();
    QSNUserDocid thisRun;
    QCOMPARE(thisRun.loadUserDocid(QStringLiteral("7")), QStringLiteral("7"));

    // A save in this run keeps what the earlier run stored.
    thisRun.saveUserDocid(QStringLiteral("8"));
    QCOMPARE(thisRun.loadDic().size(), 1); // read before the save
    // loadUserDocid reads storage again, so after it loadDic holds both 7 and 8. This shows that
    // the save of 8 kept the earlier mark.
    QCOMPARE(thisRun.loadUserDocid(QStringLiteral("7")), QStringLiteral("7"));
    QCOMPARE(thisRun.loadDic().size(), 2);

    // Storing a session and then logging out must leave the read marks in place.
    auto *session = AppUserInformation::shareUserInformation();
    session->appStoredUserInformation(QVariantMap{{QStringLiteral("token"), QStringLiteral("t")}});
    AppUserInformation::logout();
    QCOMPARE(thisRun.loadUserDocid(QStringLiteral("8")), QStringLiteral("8"));
    // Reloads the configuration, replacing the service address set at the start of the test.
    qh::AppConfig::instance().load();
}

// With nothing stored, the identifier reads as an empty, non-null string. Setting it on a fresh
// reader is seen through the shared UDIDManager and lands in keychain item TRKKeychainKey under
// account.
void TestLocalState::deviceIdentifier()
{
    qh::test::TempProfile profile;
    TRKUDID reader;
    QCOMPARE(reader.UDID(), QStringLiteral(""));
    QVERIFY(!reader.UDID().isNull());
    reader.setUDID(QStringLiteral("device-1"));
    QCOMPARE(TRKUDID::UDIDManager()->UDID(), QStringLiteral("device-1"));
    const auto item = qh::Keychain::store()->item(QStringLiteral("TRKKeychainKey"));
    QVERIFY(item.has_value());
    QCOMPARE(item->value(QStringLiteral("account")).toString(), QStringLiteral("device-1"));
}

QTEST_GUILESS_MAIN(TestLocalState)
#include "tst_localstate.moc"
