// The one path of requests that change data, against the development
// server: its answer is read after its wait was left, told once and never
// over another wait, only to the session that sent it, a form's refusal
// only while the form is open; one request per key, the state it changed
// told to every page, and a follow refused for a forgotten session sent
// again after the login.

#include "core/appuserinformation.h"
#include "core/qsnchange.h"
#include "core/qsnnetworkrequest.h"
#include "core/qsnupdatedatas.h"

#include "platform/base/appconfig.h"
#include "platform/widgets/progresshud.h"
#include "support/devserverfixture.h"
#include "support/login.h"
#include "support/replywaits.h"
#include "support/testsupport.h"
#include "support/waits.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <memory>

using qh::ProgressHud;
using Told = QSNChange::Told;

namespace {

const QString kFollow = QStringLiteral("Zone&a=follow");
const QString kFeedback = QStringLiteral("Feedback&a=receive");

// Stands in for the shell's login page: records the blocks it is given.
class Presenter : public AppLoginPresenter
{
public:
    QList<std::function<void()>> loginBlocks;
    QObject *presentLogin(QObject *, std::function<void()> loginBlock, std::function<void()>) override
    {
        loginBlocks << std::move(loginBlock);
        return nullptr;
    }
    void dismissLogin(QObject *) override {}
};

} // namespace

class TestChangePath : public QObject
{
    Q_OBJECT

    std::unique_ptr<qh::test::TempProfile> m_profile;
    std::unique_ptr<qh::test::DevServerFixture> m_fixture;
    std::unique_ptr<QWidget> m_window;
    QPointer<QWidget> m_page;
    Presenter *m_presenter = nullptr;

    qh::dev::DevServer &server() { return m_fixture->server(); }

    // A follow of author 20001 by the page, as the rows send it.
    QSNChange::Order follow(bool withWait = true)
    {
        QSNChange::Order order = QSNChange::followOrder(true, QStringLiteral("20001"));
        order.page = m_page;
        if (withWait)
            order.wait = QString();
        return order;
    }
    // Feedback from the page as a form, with `content`.
    QSNChange::Order feedback(const QString &content)
    {
        QSNChange::Order order;
        order.url = qh::AppConfig::instance().appWebUrl(kFeedback);
        order.parameters = {{QStringLiteral("devid"), QStringLiteral("ios")}, {QStringLiteral("content"), content}};
        order.key = kFeedback;
        order.page = m_page;
        order.form = true;
        order.wait = QStringLiteral("正在提交");
        order.told = [](const QSNChange::Outcome &outcome) {
            return outcome.taken() ? Told::success(QStringLiteral("提交成功")) : Told::error(QStringLiteral("提交失败"));
        };
        return order;
    }
    int timesTold(const QString &text) const
    {
        int n = 0;
        for (const ProgressHud::Entry &entry : ProgressHud::history())
            n += entry.text == text && entry.kind != ProgressHud::Kind::Spinner ? 1 : 0;
        return n;
    }
    // Waits for `change` to be read, acted on and told.
    static bool finishes(QSNChange *change)
    {
        if (!change)
            return false;
        QSignalSpy spy(change, &QSNChange::finished);
        return spy.wait(qh::test::kClaimMs) || !spy.isEmpty();
    }

private Q_SLOTS:
    void init()
    {
        m_profile = std::make_unique<qh::test::TempProfile>();
        m_fixture = std::make_unique<qh::test::DevServerFixture>();
        QVERIFY(m_fixture->isReady());
        auto presenter = std::make_unique<Presenter>();
        m_presenter = presenter.get();
        AppUserInformation::setLoginPresenter(std::move(presenter));
        AppUserInformation::logout();
        QVERIFY(!qh::test::loginSampleUser().isEmpty());
        m_window = std::make_unique<QWidget>();
        m_window->resize(375, 667);
        m_page = new QWidget(m_window.get());
        m_page->resize(375, 667);
        m_window->show();
        ProgressHud::clearHistory();
    }
    void cleanup()
    {
        server().clearFaults();
        QVERIFY(qh::test::repliesHandled());
        QTRY_COMPARE_WITH_TIMEOUT(QSNChange::outCount(), 0, qh::test::kClaimMs);
        ProgressHud::dismissAll();
        AppUserInformation::logout();
        AppUserInformation::setLoginPresenter(nullptr);
        m_window.reset();
        m_fixture.reset();
        m_profile.reset();
    }

    // Leaving the wait ends nothing: the answer comes and is acted on and
    // told, once; the outcome knows the user left.
    void answerIsReadAfterTheWaitWasLeft()
    {
        server().setFault(kFollow, qh::dev::Fault::hold());
        auto acted = std::make_shared<bool>(false);
        auto left = std::make_shared<bool>(false);
        QSNChange::Order order = follow();
        order.acted = [acted](const QSNChange::Outcome &outcome) { *acted = outcome.taken() && outcome.left; };
        order.left = [left] { *left = true; };
        QSNChange *change = QSNChange::send(order);
        QVERIFY(ProgressHud::waitShows(m_window.get()));
        QH_TRY_COMPARE(server().requests(kFollow).size(), 1, qh::test::kClaimMs);
        QVERIFY(ProgressHud::leaveWait(m_window.get()));
        QVERIFY(*left);
        QVERIFY(!ProgressHud::isVisibleNow(m_window.get()));
        QCOMPARE(server().releaseHeld(kFollow), 1);
        QVERIFY(finishes(change));
        QVERIFY(*acted);
        QCOMPARE(timesTold(QStringLiteral("关注成功")), 1);
        QCOMPARE(ProgressHud::currentKind(m_window.get()), ProgressHud::Kind::Success);
    }

    // An answer that comes while the user is in another wait is told once
    // that wait is over, after its own word; never over it.
    void neverToldOverAnotherWait_data()
    {
        QTest::addColumn<qh::dev::Fault>("fault");
        QTest::addColumn<QString>("word");
        QTest::newRow("taken") << qh::dev::Fault() << "关注成功";
        QTest::newRow("refused") << qh::dev::Fault::errorCode(1, QStringLiteral("关注太频繁")) << "关注太频繁";
        QTest::newRow("failed") << qh::dev::Fault::http500() << "";
    }
    void neverToldOverAnotherWait()
    {
        QFETCH(qh::dev::Fault, fault);
        QFETCH(QString, word);
        server().setFault(kFollow, fault);
        // The user is in another wait when the answer comes.
        ProgressHud::show(QStringLiteral("正在登录…"), m_window.get());
        QSNChange *change = QSNChange::send(follow(false));
        QVERIFY(finishes(change));
        QVERIFY(qh::test::nextTurn());
        QCOMPARE(ProgressHud::currentKind(m_window.get()), ProgressHud::Kind::Spinner);
        QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("正在登录…"));
        // That wait ends with its own word, which has its time; then the
        // follow's answer is told.
        ProgressHud::showSuccess(QStringLiteral("登录成功"), m_window.get());
        QVERIFY(qh::test::nextTurn());
        QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("登录成功"));
        ProgressHud::dismiss(m_window.get());
        QCOMPARE(ProgressHud::lastKind(), fault.kind == qh::dev::FaultKind::None ? ProgressHud::Kind::Success
                                                                                  : ProgressHud::Kind::Error);
        if (!word.isEmpty())
            QCOMPARE(timesTold(word), 1);
    }

    // The answer belongs to the session that sent it: another one in by
    // then (logged out, or another user) is not acted for (the request's
    // clean-up for such an answer runs instead); another user hears
    // nothing, the user who only logged out hears how it went.
    void answerBelongsToTheSessionThatSent_data()
    {
        QTest::addColumn<bool>("otherUser");
        QTest::newRow("logged out meanwhile") << false;
        QTest::newRow("another user logged in") << true;
    }
    void answerBelongsToTheSessionThatSent()
    {
        QFETCH(bool, otherUser);
        QSignalSpy changed(QSNChangeState::instance(), &QSNChangeState::followChanged);
        server().setFault(kFollow, qh::dev::Fault::hold());
        auto acted = std::make_shared<bool>(false);
        auto orphaned = std::make_shared<bool>(false);
        QSNChange::Order order = follow(false);
        order.acted = [acted](const QSNChange::Outcome &) { *acted = true; };
        order.orphaned = [orphaned](const QSNChange::Outcome &outcome) { *orphaned = outcome.taken(); };
        QSNChange *change = QSNChange::send(order);
        QH_TRY_COMPARE(server().requests(kFollow).size(), 1, qh::test::kClaimMs);
        AppUserInformation::logout();
        if (otherUser)
            QVERIFY(!qh::test::loginSampleUser(QStringLiteral("13900000000"), QStringLiteral("654321")).isEmpty());
        QCOMPARE(server().releaseHeld(kFollow), 1);
        QVERIFY(finishes(change));
        QVERIFY(qh::test::nextTurn());
        QVERIFY(!*acted);
        QVERIFY(*orphaned);
        QCOMPARE(timesTold(QStringLiteral("关注成功")), otherUser ? 0 : 1);
        QVERIFY(changed.isEmpty());
        QVERIFY(!QSNChangeState::instance()->followed(QStringLiteral("20001")).has_value());
    }

    // A form's refusal is told while the form is open, and only then: it
    // keeps what was typed for another try. Taken, it is told either way.
    void formRefusalToldOnlyWhileItIsOpen_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("word");
        QTest::newRow("refused, form open") << true << false << "提交失败";
        QTest::newRow("refused, form closed") << true << true << "";
        QTest::newRow("taken, form closed") << false << true << "提交成功";
    }
    void formRefusalToldOnlyWhileItIsOpen()
    {
        QFETCH(bool, refused);
        QFETCH(bool, closed);
        QFETCH(QString, word);
        server().setFault(kFeedback, qh::dev::Fault::hold());
        QSNChange *change = QSNChange::send(feedback(refused ? QString() : QStringLiteral("字体可以再大一点")));
        QH_TRY_COMPARE(server().requests(kFeedback).size(), 1, qh::test::kClaimMs);
        QVERIFY(ProgressHud::leaveWait(m_window.get()));
        if (closed)
            delete m_page;
        const int told = ProgressHud::history().size();
        QCOMPARE(server().releaseHeld(kFeedback), 1);
        QVERIFY(finishes(change));
        QVERIFY(qh::test::nextTurn());
        if (word.isEmpty()) {
            QCOMPARE(ProgressHud::history().size(), told);
        } else {
            QCOMPARE(timesTold(word), 1);
        }
    }

    // One request out per key: confirmed again with the same values, the
    // second waits for the first's answer (told once); with other values it
    // is refused with a reason, nothing goes, and the first's answer is the
    // one told.
    void oneRequestOutPerKey_data()
    {
        QTest::addColumn<bool>("sameValues");
        QTest::newRow("same values") << true;
        QTest::newRow("other values") << false;
    }
    void oneRequestOutPerKey()
    {
        QFETCH(bool, sameValues);
        server().setFault(kFeedback, qh::dev::Fault::hold());
        auto acted = std::make_shared<int>(0);
        QSNChange::Order first = feedback(QStringLiteral("字体可以再大一点"));
        first.acted = [acted](const QSNChange::Outcome &) { ++*acted; };
        QSNChange *change = QSNChange::send(first);
        QH_TRY_COMPARE(server().requests(kFeedback).size(), 1, qh::test::kClaimMs);
        QVERIFY(ProgressHud::leaveWait(m_window.get()));

        QSNChange::Order second = feedback(sameValues ? QStringLiteral("字体可以再大一点") : QStringLiteral("字体再大些"));
        second.acted = [acted](const QSNChange::Outcome &) { *acted += 10; };
        QSNChange *again = QSNChange::send(second);
        if (sameValues) {
            QCOMPARE(again, change);
            QVERIFY(ProgressHud::waitShows(m_window.get()));
        } else {
            QVERIFY(!again);
            QCOMPARE(ProgressHud::currentKind(m_window.get()), ProgressHud::Kind::Error);
            QCOMPARE(ProgressHud::lastMessage(), QSNChange::kBusy);
        }
        QCOMPARE(server().releaseHeld(kFeedback), 1);
        QVERIFY(finishes(change));
        QVERIFY(qh::test::repliesHandled());
        QCOMPARE(server().requests(kFeedback).size(), 1);
        QCOMPARE(*acted, sameValues ? 10 : 1);
        QCOMPARE(timesTold(QStringLiteral("提交成功")), 1);
    }

    // What a taken request changed is told to every page, and kept for the
    // session; a refusal changes nothing.
    void takenStateIsToldToEveryPage_data()
    {
        QTest::addColumn<qh::dev::Fault>("fault");
        QTest::newRow("taken") << qh::dev::Fault();
        QTest::newRow("refused") << qh::dev::Fault::errorCode(1, QStringLiteral("不行"));
        QTest::newRow("not JSON") << qh::dev::Fault::notJson();
    }
    void takenStateIsToldToEveryPage()
    {
        QFETCH(qh::dev::Fault, fault);
        const bool taken = fault.kind == qh::dev::FaultKind::None;
        QSignalSpy changed(QSNChangeState::instance(), &QSNChangeState::favourChanged);
        server().setFault(QStringLiteral("Favor&a=post"), fault);
        QSNChange::Order order = QSNChange::favourOrder(true, QStringLiteral("1003"));
        order.page = m_page;
        QVERIFY(finishes(QSNChange::send(order)));
        QCOMPARE(changed.size(), taken ? 1 : 0);
        if (taken) {
            QCOMPARE(changed.first().at(0).toString(), QStringLiteral("1003"));
            QCOMPARE(changed.first().at(1).toBool(), true);
            QCOMPARE(QSNChangeState::instance()->favoured(QStringLiteral("1003")), std::optional<bool>(true));
            // Another session has not changed it.
            AppUserInformation::logout();
            QVERIFY(!QSNChangeState::instance()->favoured(QStringLiteral("1003")).has_value());
        } else {
            QCOMPARE(ProgressHud::lastKind(), ProgressHud::Kind::Error);
        }
    }

    // Refused because the service no longer knows the session: the dead
    // session is dropped and the login offered; after it the same request
    // goes with the new session and is acted on. The login page gone
    // without a login drops it.
    void refusedForAForgottenSessionGoesAgainAfterTheLogin_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("logIn");
        QTest::newRow("follow, logged in again") << kFollow << true;
        QTest::newRow("favourite, logged in again") << "Favor&a=post" << true;
        QTest::newRow("follow, login page closed") << kFollow << false;
    }
    void refusedForAForgottenSessionGoesAgainAfterTheLogin()
    {
        QFETCH(QString, route);
        QFETCH(bool, logIn);
        const QString stale = AppUserInformation::shareUserInformation()->GetToken();
        server().reset(); // the service's sessions are gone
        QSignalSpy changed(QSNChangeState::instance(), &QSNChangeState::followChanged);
        auto acted = std::make_shared<bool>(false);
        auto ended = std::make_shared<bool>(false);
        QSNChange::Order order = route == kFollow ? QSNChange::followOrder(true, QStringLiteral("20001"))
                                                : QSNChange::favourOrder(true, QStringLiteral("1003"));
        order.page = m_page;
        order.acted = [acted](const QSNChange::Outcome &outcome) { *acted = outcome.taken(); };
        order.ended = [ended] { *ended = true; };
        QPointer<QSNChange> change = QSNChange::send(order);
        QH_TRY_COMPARE(m_presenter->loginBlocks.size(), 1, qh::test::kClaimMs);
        QVERIFY(!AppUserInformation::isLogin());
        QCOMPARE(server().lastRequest(route)->form.value(QStringLiteral("token")), stale);
        if (!logIn) {
            // The login page goes with its blocks, unused.
            m_presenter->loginBlocks.clear();
            QH_TRY_VERIFY(change.isNull(), qh::test::kClaimMs);
            QVERIFY(*ended);
            QVERIFY(!*acted);
            QCOMPARE(server().requests(route).size(), 1);
            return;
        }
        const QString fresh = qh::test::loginSampleUser();
        QVERIFY(!fresh.isEmpty());
        m_presenter->loginBlocks.takeFirst()();
        QVERIFY(finishes(change));
        QCOMPARE(server().requests(route).size(), 2);
        QCOMPARE(server().lastRequest(route)->form.value(QStringLiteral("token")), fresh);
        QVERIFY(*acted);
        QVERIFY(*ended);
        QCOMPARE(changed.size(), route == kFollow ? 1 : 0);
    }

    // A request sent in the turn that showed a wait is not that wait's to
    // end: leaving it leaves the request out, and its answer is read.
    void aWaitLeftEndsNoRequestOfThePath()
    {
        server().setFault(kFollow, qh::dev::Fault::hold());
        ProgressHud::show(QStringLiteral("加载中"), m_window.get());
        auto acted = std::make_shared<bool>(false);
        QSNChange::Order order = follow(false);
        order.acted = [acted](const QSNChange::Outcome &outcome) { *acted = outcome.taken(); };
        QSNChange *change = QSNChange::send(order);
        QH_TRY_COMPARE(server().requests(kFollow).size(), 1, qh::test::kClaimMs);
        QVERIFY(ProgressHud::leaveWait(m_window.get()));
        QCOMPARE(server().releaseHeld(kFollow), 1);
        QVERIFY(finishes(change));
        QVERIFY(*acted);
    }
};

QTEST_MAIN(TestChangePath)
#include "tst_changepath.moc"
