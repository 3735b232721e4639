/*
 * Tests the shared user session: how appStoredUserInformation turns a login reply into one flat
 * stored record, the avatar fallback, refusal of malformed replies, logout, field edits, and the
 * login gate that asks a presenter for a login page. Each test starts with a fresh temporary
 * profile, a logged-out session, a reset update flag and a FakePresenter installed as the
 * session's login presenter. Cleanup removes the presenter before it drops the profile, then
 * reloads the app configuration. Assertions read the record back through UserDefaults under kKey,
 * so they check what was persisted and not only the in-memory getters.
 */
#include "core/appuserinformation.h"
#include "core/qsncircleheadermodel.h"
#include "core/qsnnetworkrequest.h"
#include "core/qsnupdatedatas.h"

#include "platform/base/appconfig.h"
#include "platform/base/userdefaults.h"
#include "support/testsupport.h"

#include <QTest>

#include <memory>

namespace {

// Settings key the tests expect the session record under; both stored() and the refusal test read
// it directly.
const QString kKey = QStringLiteral("APPUserInformationKey");

// An absent key gives an empty map, so a comparison against a missing record fails on its fields
// instead of crashing.
QVariantMap stored()
{
    return qh::UserDefaults::standard()->value(kKey).toMap();
}

// The nickname is null, and an avatar member is added only when a valid value is passed, so
// callers can reach the missing-avatar path.
QVariantMap loginPayload(const QVariant &avatar = QVariant())
{
    QVariantMap user{{QStringLiteral("username"), QStringLiteral("reader")},
                     {QStringLiteral("nickname"), QVariant::fromValue(nullptr)},
                     {QStringLiteral("mobile"), QStringLiteral("13800000000")},
                     {QStringLiteral("state"), 2}};
    // An invalid QVariant means no avatar member at all. This differs from the null avatar,
    // QVariant::fromValue(nullptr), that avatarRule_data passes.
    if (avatar.isValid())
        user.insert(QStringLiteral("avatar"), avatar);
    // The token dictionary sits beside user, not inside it. storesLoginPayload expects its token
    // and uid to be lifted into the flat record and the user key itself to be dropped.
    return {{QStringLiteral("user"), user},
            {QStringLiteral("token"), QVariantMap{{QStringLiteral("token"), QStringLiteral("tk-1")},
                                                  {QStringLiteral("uid"), 42}}}};
}

// Stands in for the shell: records what the gate asks for.
class FakePresenter : public AppLoginPresenter
{
public:
    // One presentLogin call as the fake saw it: the page it came from, both blocks, and the page
    // object it handed back.
    struct Shown
    {
        QObject *from = nullptr;
        std::function<void()> loginBlock;
        std::function<void()> cancelBlock;
        QObject *page = nullptr;
    };
    // Appended in call order, so tests pick a request with first() or last().
    QList<Shown> shown;
    QList<QObject *> dismissed;
    // The session gets only raw pointers to these pages; they stay valid until the fake is
    // destroyed.
    QObjectList pages; // owned

    // Frees every page handed out, including dismissed ones, because dismissLogin only records.
    ~FakePresenter() override { qDeleteAll(pages); }

    // Shows nothing. It makes a page object so that tests can compare the pointer the session
    // keeps (loginViewController) with the one returned here.
    QObject *presentLogin(QObject *fromPage, std::function<void()> loginBlock,
                          std::function<void()> cancelBlock) override
    {
        auto *page = new QObject;
        // Named login0, login1, … by request count, which tells pages apart in failure output.
        page->setObjectName(QStringLiteral("login%1").arg(shown.size()));
        pages << page;
        shown.append({fromPage, std::move(loginBlock), std::move(cancelBlock), page});
        return page;
    }
    // Only records the page and does not delete it, so a dismissed pointer can still be compared
    // later.
    void dismissLogin(QObject *loginPage) override { dismissed << loginPage; }
};

} // namespace

// QTest runs these slots in declaration order and wraps each one in init and cleanup.
class TestSession : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void storesLoginPayload();
    void avatarRule_data();
    void avatarRule();
    void refusesNonDictionariesAndTokenlessLogins_data();
    void refusesNonDictionariesAndTokenlessLogins();
    void logoutClearsTokenKeepsOthers();
    void deleteUserInformationDropsToken();
    void editeDataChangesOneField();
    void editeDataWithoutUserStoresRecord();
    void recordSurvivesRestart();

    void gateLoggedIn();
    void gateBlockFormLogsInThenRunsBlock();
    void gatePlainFormOnlyCloses();
    void gateCancelRunsNothing();
    void gateWithoutLoginPage();

private:
    // Fresh for each test, so settings stored by one test never reach the next.
    std::unique_ptr<qh::test::TempProfile> m_profile;
    // Non-owning view of the presenter the session holds; nulled whenever that presenter is
    // replaced.
    FakePresenter *m_presenter = nullptr;
};

void TestSession::init()
{
    // The profile comes first, so that the logout and reset below act on this test's empty
    // storage.
    m_profile = std::make_unique<qh::test::TempProfile>();
    // The circle reload a store starts must not reach anything: a closed
    // loopback port answers at once.
    qh::AppConfig::instance().setValue(QStringLiteral("service/content"), QStringLiteral("http://127.0.0.1:9/"));
    // The session from shareUserInformation outlives each test, so without this logout it would
    // carry the previous test's token.
    AppUserInformation::logout();
    // Reset so that tests can see storing or editing set the update flag again.
    QSNUpdateDatas::updateManager()->reset();
    auto presenter = std::make_unique<FakePresenter>();
    // The raw pointer is taken before the move, because presenter is empty afterwards.
    m_presenter = presenter.get();
    AppUserInformation::setLoginPresenter(std::move(presenter));
}

void TestSession::cleanup()
{
    // The presenter goes first; m_presenter would then point at freed memory, so it is nulled
    // next.
    AppUserInformation::setLoginPresenter(nullptr);
    m_presenter = nullptr;
    m_profile.reset();
    // Undoes the content service address set in init.
    qh::AppConfig::instance().load();
}

void TestSession::storesLoginPayload()
{
    auto *session = AppUserInformation::shareUserInformation();
    auto *circles = QSNCircleHeaderModel::headTitlesManager();
    // A stale title is seeded so that the test can see the reload clear it after storing.
    circles->setTitles({QStringLiteral("stale")});
    QVERIFY(!AppUserInformation::isLogin());
    QCOMPARE(session->GetToken(), QStringLiteral(""));
    // Both checks are needed: QCOMPARE against "" also accepts a null QString, so this line proves
    // the empty token is not null.
    QVERIFY(!session->GetToken().isNull());

    session->appStoredUserInformation(loginPayload());

    const QVariantMap record = stored();
    QCOMPARE(record.value(QStringLiteral("username")).toString(), QStringLiteral("reader"));
    // The payload has no avatar and no icon is passed, so the stored avatar falls back to "as".
    QCOMPARE(record.value(QStringLiteral("avatar")).toString(), QStringLiteral("as"));
    QCOMPARE(record.value(QStringLiteral("token")).toString(), QStringLiteral("tk-1"));
    QCOMPARE(record.value(QStringLiteral("uid")).toString(), QStringLiteral("42"));
    // A null nickname is stored as a single space, not as null or empty.
    QCOMPARE(record.value(QStringLiteral("nickname")).toString(), QStringLiteral(" "));
    // The user dictionary is flattened: its members become top-level fields of the record.
    QVERIFY(!record.contains(QStringLiteral("user")));

    QVERIFY(AppUserInformation::isLogin());
    QCOMPARE(session->token(), QStringLiteral("tk-1"));
    QCOMPARE(session->GetToken(), QStringLiteral("tk-1"));
    QCOMPARE(session->uid(), QStringLiteral("42"));
    QCOMPARE(session->nickname(), QStringLiteral(" "));
    QCOMPARE(session->state(), 2);
    QCOMPARE(session->avatar(), QUrl(QStringLiteral("as"))); // a relative address
    // Storing sets the update flag that init reset.
    QVERIFY(QSNUpdateDatas::updateManager()->isUpdateDatas());
    QVERIFY(circles->titles().isEmpty()); // the reload has started
    // Every request from now on carries the new token.
    QCOMPARE(QSNNetworkRequest::defaultParameters().value(QStringLiteral("token")).toString(), QStringLiteral("tk-1"));
}

// The rows cover avatar precedence. An avatar in the payload beats the partner icon; a missing or
// null avatar takes the icon; with neither, the record gets "as".
void TestSession::avatarRule_data()
{
    QTest::addColumn<QVariant>("avatar");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("expected");
    const QString icon = QStringLiteral("http://a.example/wx.png");
    QTest::newRow("none, no icon") << QVariant() << QString() << "as";
    QTest::newRow("null, partner icon") << QVariant::fromValue(nullptr) << icon << icon;
    QTest::newRow("none, partner icon") << QVariant() << icon << icon;
    QTest::newRow("own avatar wins") << QVariant(QStringLiteral("http://a.example/me.png")) << icon
                                     << "http://a.example/me.png";
}

void TestSession::avatarRule()
{
    QFETCH(QVariant, avatar);
    QFETCH(QString, icon);
    QFETCH(QString, expected);
    auto *session = AppUserInformation::shareUserInformation();
    session->appStoredUserInformation(loginPayload(avatar), icon);
    QCOMPARE(stored().value(QStringLiteral("avatar")).toString(), expected);
    // Only http results are also checked as QUrls; "as" is compared as stored text alone.
    if (expected.startsWith(QLatin1String("http")))
        QCOMPARE(session->avatar(), QUrl(expected));
}

// Every row must leave nothing stored and the session logged out. The rows are non-map payloads, a
// map without a token dictionary, and a map whose token is null.
void TestSession::refusesNonDictionariesAndTokenlessLogins_data()
{
    QTest::addColumn<QVariant>("payload");
    QTest::newRow("nothing") << QVariant();
    QTest::newRow("null") << QVariant::fromValue(nullptr);
    QTest::newRow("list") << QVariant(QVariantList{1, 2});
    QTest::newRow("text") << QVariant(QStringLiteral("user"));
    QVariantMap noToken = loginPayload();
    noToken.remove(QStringLiteral("token"));
    QTest::newRow("user without token") << QVariant(noToken);
    QVariantMap nullToken = loginPayload();
    nullToken.insert(QStringLiteral("token"), QVariantMap{{QStringLiteral("token"), QVariant::fromValue(nullptr)}});
    QTest::newRow("user with null token") << QVariant(nullToken);
}

void TestSession::refusesNonDictionariesAndTokenlessLogins()
{
    QFETCH(QVariant, payload);
    AppUserInformation::shareUserInformation()->appStoredUserInformation(payload);
    QVERIFY(!AppUserInformation::isLogin());
    // Checks that the key is absent, not just empty, so a refused login writes nothing at all.
    QVERIFY(!qh::UserDefaults::standard()->contains(kKey));
}

void TestSession::logoutClearsTokenKeepsOthers()
{
    auto *session = AppUserInformation::shareUserInformation();
    session->appStoredUserInformation(loginPayload());
    QVERIFY(AppUserInformation::isLogin());

    AppUserInformation::logout();
    QVERIFY(!AppUserInformation::isLogin());
    QCOMPARE(session->GetToken(), QStringLiteral(""));
    // Logout clears only the token; the uid and the rest of the record stay.
    QCOMPARE(session->uid(), QStringLiteral("42"));
    QCOMPARE(QSNNetworkRequest::defaultParameters().value(QStringLiteral("token")).toString(), QString());

    // The logout reached the stored file, not only memory.
    qh::UserDefaults::standard()->reload();
    // The check repeats after reload, so the cleared token must have been written to storage.
    QVERIFY(!AppUserInformation::isLogin());
}

void TestSession::deleteUserInformationDropsToken()
{
    auto *session = AppUserInformation::shareUserInformation();
    session->appStoredUserInformation(loginPayload());
    // Expected to end the login the same way logout does, leaving an empty token.
    session->deleteUserInformation();
    QVERIFY(!AppUserInformation::isLogin());
    QCOMPARE(session->GetToken(), QStringLiteral(""));
}

void TestSession::editeDataChangesOneField()
{
    auto *session = AppUserInformation::shareUserInformation();
    session->appStoredUserInformation(loginPayload());
    const QVariantMap before = stored();
    // The flag and titles are made stale so that the edit can be seen to set the flag and restart
    // the reload, as a full store does.
    QSNUpdateDatas::updateManager()->setIsUpdateDatas(false);
    QSNCircleHeaderModel::headTitlesManager()->setTitles({QStringLiteral("stale")});

    session->editeData(QStringLiteral("http://a.example/new.png"), QStringLiteral("avatar"));

    QVariantMap after = stored();
    QCOMPARE(after.value(QStringLiteral("avatar")).toString(), QStringLiteral("http://a.example/new.png"));
    // The old avatar is put back and the whole maps are compared, which proves that no other field
    // changed.
    after.insert(QStringLiteral("avatar"), before.value(QStringLiteral("avatar")));
    QCOMPARE(after, before);
    QCOMPARE(session->avatar(), QUrl(QStringLiteral("http://a.example/new.png")));
    QVERIFY(QSNUpdateDatas::updateManager()->isUpdateDatas());
    QVERIFY(QSNCircleHeaderModel::headTitlesManager()->titles().isEmpty());

    // An invalid value removes the field; the avatar rule then puts "as" back.
    session->editeData(QVariant(), QStringLiteral("avatar"));
    QCOMPARE(stored().value(QStringLiteral("avatar")).toString(), QStringLiteral("as"));
}

void TestSession::editeDataWithoutUserStoresRecord()
{
    // With nothing stored, an edit creates a record holding only that field plus the avatar
    // fallback. The test expects isLogin to report true for it even though it has no token.
    AppUserInformation::shareUserInformation()->editeData(QStringLiteral("13900000000"), QStringLiteral("mobile"));
    const QVariantMap expected{{QStringLiteral("mobile"), QStringLiteral("13900000000")},
                               {QStringLiteral("avatar"), QStringLiteral("as")}};
    QCOMPARE(stored(), expected);
    QVERIFY(AppUserInformation::isLogin());
}

void TestSession::recordSurvivesRestart()
{
    QVariantMap payload = loginPayload();
    QVariantMap user = payload.value(QStringLiteral("user")).toMap();
    // Nested values are stored as they come, nulls included.
    user.insert(QStringLiteral("extra"), QVariantList{1, QVariant::fromValue(nullptr)});
    payload.insert(QStringLiteral("user"), user);
    AppUserInformation::shareUserInformation()->appStoredUserInformation(payload);

    qh::UserDefaults::standard()->reload();
    // A second AppUserInformation built after the reload has to read the record from storage, as
    // it would after a restart.
    AppUserInformation fresh;
    QCOMPARE(fresh.token(), QStringLiteral("tk-1"));
    QCOMPARE(fresh.username(), QStringLiteral("reader"));
    QCOMPARE(fresh.mobile(), QStringLiteral("13800000000"));
    // Both elements are still there, so the null inside the list survived storage.
    QCOMPARE(fresh.GetAppUserInformation().value(QStringLiteral("extra")).toList().size(), 2);
}

// --- login gate ---

void TestSession::gateLoggedIn()
{
    auto *session = AppUserInformation::shareUserInformation();
    session->appStoredUserInformation(loginPayload());
    int ran = 0;
    // When logged in, the success block runs at once, the call returns true and no page is
    // presented.
    QVERIFY(session->isLoginWithloninSuccessBlock([&] { ++ran; }, [] {}));
    QCOMPARE(ran, 1);
    QObject page;
    QVERIFY(session->isLoginWithViewController(&page));
    QVERIFY(m_presenter->shown.isEmpty());
    // Empty blocks are skipped.
    QVERIFY(session->isLoginWithloninSuccessBlock({}, {}));
}

void TestSession::gateBlockFormLogsInThenRunsBlock()
{
    auto *session = AppUserInformation::shareUserInformation();
    int ran = 0;
    int cancelled = 0;
    // When logged out, the call returns false, runs nothing yet and asks the presenter for exactly
    // one login page.
    QVERIFY(!session->isLoginWithloninSuccessBlock([&] { ++ran; }, [&] { ++cancelled; }));
    QCOMPARE(ran, 0);
    QCOMPARE(m_presenter->shown.size(), 1);
    const auto shown = m_presenter->shown.first();
    QVERIFY(!shown.from); // the tab bar's selected page
    // The session keeps the page the presenter returned; __cancelLogin later acts on this kept
    // page.
    QCOMPARE(session->loginViewController(), shown.page);

    // The login page stores the user, then runs its login block.
    session->appStoredUserInformation(loginPayload());
    // The login block handed to the presenter dismisses the page first, then runs the caller's
    // success block.
    shown.loginBlock();
    QCOMPARE(m_presenter->dismissed, QList<QObject *>{shown.page});
    QCOMPARE(ran, 1);
    QCOMPARE(cancelled, 0);
    // The cancel block the page keeps passes its call on.
    shown.cancelBlock();
    // The cancel block handed to the presenter forwards to the caller's cancel block.
    QCOMPARE(cancelled, 1);
}

void TestSession::gatePlainFormOnlyCloses()
{
    auto *session = AppUserInformation::shareUserInformation();
    QObject page;
    // The page form takes no caller blocks: its login block only dismisses the page and its cancel
    // block does nothing.
    QVERIFY(!session->isLoginWithViewController(&page));
    QCOMPARE(m_presenter->shown.size(), 1);
    QCOMPARE(m_presenter->shown.first().from, &page);
    m_presenter->shown.first().loginBlock();
    QCOMPARE(m_presenter->dismissed.size(), 1);
    m_presenter->shown.first().cancelBlock(); // does nothing
}

void TestSession::gateCancelRunsNothing()
{
    auto *session = AppUserInformation::shareUserInformation();
    int ran = 0;
    int cancelled = 0;
    QVERIFY(!session->isLoginWithloninSuccessBlock([&] { ++ran; }, [&] { ++cancelled; }));
    // Two requests present two pages; only the last is kept.
    QVERIFY(!session->isLoginWithloninSuccessBlock([&] { ++ran; }, [&] { ++cancelled; }));
    // "取消" closes the page kept last.
    session->__cancelLogin();
    // Cancelling dismisses just that kept page and calls neither block of either request.
    QCOMPARE(m_presenter->dismissed, QList<QObject *>{m_presenter->shown.last().page});
    QCOMPARE(ran, 0);
    QCOMPARE(cancelled, 0);
}

void TestSession::gateWithoutLoginPage()
{
    // With no presenter, both gate forms still return false, cancelling does nothing, and no page
    // is kept.
    AppUserInformation::setLoginPresenter(nullptr);
    m_presenter = nullptr;
    auto *session = AppUserInformation::shareUserInformation();
    int ran = 0;
    QVERIFY(!session->isLoginWithloninSuccessBlock([&] { ++ran; }, {}));
    QObject page;
    QVERIFY(!session->isLoginWithViewController(&page));
    session->__cancelLogin();
    QCOMPARE(ran, 0);
    QVERIFY(!session->loginViewController());
}

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
