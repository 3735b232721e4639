// The one path of requests that change data, against the development
// server: its answer is read after its wait was left, told once and never
// over another wait (nor over one shown over its own), only to the session
// that sent it, a form's refusal only while the form is open (the form
// opened again takes the request over); one request per key and session,
// the state it changed told to every page, an answer that never came read
// back, a success for values other than the form shows said so, and a
// follow refused for a forgotten session sent again after the login only
// for the account that sent it.

#include "core/appuserinformation.h"
#include "core/qsnchange.h"
#include "core/qsnnetworkrequest.h"
#include "core/qsnreplyenvelope.h"
#include "core/qsnupdatedatas.h"
#include "core/qsnhttp.h"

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
const QString kComment = QStringLiteral("Comment&a=post");
const QString kComments = QStringLiteral("Comment&a=latest");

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
    // A comment on article 1001 as the comment pages send it: one out per
    // article, and the newest comments read back when no answer came.
    QSNChange::Order comment(const QString &words)
    {
        QSNChange::Order order;
        order.url = qh::AppConfig::instance().contentUrl(kComment);
        order.parameters = {{QStringLiteral("docid"), QStringLiteral("1001")},
                           {QStringLiteral("comment"), words},
                           {QStringLiteral("token"), AppUserInformation::shareUserInformation()->GetToken()}};
        order.key = QStringLiteral("comment\n1001");
        order.values = words;
        order.page = m_page;
        order.wait = QStringLiteral("评论发表中");
        order.readBack = QSNChange::ReadBack{qh::AppConfig::instance().contentUrl(kComments),
                                             {{QStringLiteral("docid"), QStringLiteral("1001")}},
                                             [words](const QVariant &reply) -> std::optional<bool> {
                                                 if (QSNReplyEnvelope::errcode(reply) != 0)
                                                     return std::nullopt;
                                                 for (const QVariant &c : QSNReplyEnvelope::data(reply).toList()) {
                                                     if (c.toMap().value(QStringLiteral("comment")) == words)
                                                         return true;
                                                 }
                                                 return false;
                                             }};
        return order;
    }
    // Messages (not waits) told since the record was emptied.
    static int wordsTold()
    {
        int n = 0;
        for (const ProgressHud::Entry &entry : ProgressHud::history())
            n += entry.kind != ProgressHud::Kind::Spinner ? 1 : 0;
        return n;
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
        QTest::addColumn<bool>("reopened");
        QTest::addColumn<QString>("word");
        QTest::newRow("refused, form open") << true << false << false << "提交失败";
        QTest::newRow("refused, form closed") << true << true << false << "";
        QTest::newRow("taken, form closed") << false << true << false << "提交成功";
        // Confirmed again from the form opened anew, the request is that
        // form's: its refusal is told there.
        QTest::newRow("refused, form closed and confirmed again from a new one") << true << true << true << "提交失败";
    }
    void formRefusalToldOnlyWhileItIsOpen()
    {
        QFETCH(bool, refused);
        QFETCH(bool, closed);
        QFETCH(bool, reopened);
        QFETCH(QString, word);
        server().setFault(kFeedback, qh::dev::Fault::hold());
        const QString words = refused ? QString() : QStringLiteral("字体可以再大一点");
        QSNChange *change = QSNChange::send(feedback(words));
        QH_TRY_COMPARE(server().requests(kFeedback).size(), 1, qh::test::kClaimMs);
        QVERIFY(ProgressHud::leaveWait(m_window.get()));
        if (closed)
            delete m_page;
        if (reopened) {
            m_page = new QWidget(m_window.get());
            m_page->show();
            QCOMPARE(QSNChange::send(feedback(words)), change);
            QVERIFY(ProgressHud::leaveWait(m_window.get()));
        }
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

    // A wait shown over the request's own (another step of the user's, a
    // page loading) is not the request's: its answer waits for it to end.
    void aWaitShownOverItsOwnIsNotItsOwn()
    {
        server().setFault(kFollow, qh::dev::Fault::hold());
        QSNChange *change = QSNChange::send(follow());
        QH_TRY_COMPARE(server().requests(kFollow).size(), 1, qh::test::kClaimMs);
        ProgressHud::show(QStringLiteral("加载中"), m_window.get());
        QCOMPARE(server().releaseHeld(kFollow), 1);
        QVERIFY(finishes(change));
        QVERIFY(qh::test::nextTurn());
        QCOMPARE(ProgressHud::currentKind(m_window.get()), ProgressHud::Kind::Spinner);
        QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("加载中"));
        QCOMPARE(timesTold(QStringLiteral("关注成功")), 0);
        ProgressHud::dismiss(m_window.get());
        QCOMPARE(timesTold(QStringLiteral("关注成功")), 1);
    }

    // What a request is belongs to the session that confirms it: the same
    // follow by another user while the first is out is a request of its own
    // (with that user's session), and adding and removing a favourite are
    // two requests, never one waiting for the other.
    void aRequestsKeyIsItsActionAndSession_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("otherUser");
        QTest::newRow("the same follow by another user") << kFollow << kFollow << true;
        QTest::newRow("a favourite removed while its adding is out") << "Favor&a=post" << "Favor&a=cancel" << false;
    }
    void aRequestsKeyIsItsActionAndSession()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, otherUser);
        const auto order = [this](const QString &route) {
            QSNChange::Order o = route == kFollow ? QSNChange::followOrder(true, QStringLiteral("20001"))
                                                  : QSNChange::favourOrder(route == QLatin1String("Favor&a=post"),
                                                                           QStringLiteral("1003"));
            o.page = m_page;
            return o;
        };
        server().setFault(first, qh::dev::Fault::hold());
        QPointer<QSNChange> out = QSNChange::send(order(first));
        QH_TRY_COMPARE(server().requests(first).size(), 1, qh::test::kClaimMs);
        if (otherUser) {
            AppUserInformation::logout();
            QVERIFY(!qh::test::loginSampleUser(QStringLiteral("13900000000"), QStringLiteral("654321")).isEmpty());
        }
        QSNChange *again = QSNChange::send(order(second));
        QVERIFY(again);
        QVERIFY(again != out);
        const int sent = first == second ? 2 : 1;
        QH_TRY_COMPARE(server().requests(second).size(), sent, qh::test::kClaimMs);
        QCOMPARE(server().requests(second).last().form.value(QStringLiteral("token")),
                 AppUserInformation::shareUserInformation()->GetToken());
        QPointer<QSNChange> other(again);
        server().clearFaults();
        QH_TRY_VERIFY(out.isNull() && other.isNull(), qh::test::kClaimMs);
    }

    // A refusal for a forgotten session leads to a login, and the request
    // goes again, only for the account that sent it: with nobody logged in
    // any more, or another account in, no login page comes, the session in
    // stays, and the request ends without a word as one answered for
    // another session; another account logging in on the login page it led
    // to does not send it either.
    void forgottenSessionGoesAgainOnlyForItsAccount_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("logged out before the answer") << "logout";
        QTest::newRow("another account in before the answer") << "other";
        QTest::newRow("another account logs in on the login page") << "login";
    }
    void forgottenSessionGoesAgainOnlyForItsAccount()
    {
        QFETCH(QString, meanwhile);
        server().reset(); // the service's sessions are gone
        QSignalSpy changed(QSNChangeState::instance(), &QSNChangeState::followChanged);
        auto acted = std::make_shared<bool>(false);
        auto orphaned = std::make_shared<bool>(false);
        auto ended = std::make_shared<bool>(false);
        QSNChange::Order order = follow();
        order.acted = [acted](const QSNChange::Outcome &) { *acted = true; };
        order.orphaned = [orphaned](const QSNChange::Outcome &) { *orphaned = true; };
        order.ended = [ended] { *ended = true; };
        const bool atLogin = meanwhile == QLatin1String("login");
        if (!atLogin)
            server().setFault(kFollow, qh::dev::Fault::hold());
        QPointer<QSNChange> change = QSNChange::send(order);
        QH_TRY_COMPARE(server().requests(kFollow).size(), 1, qh::test::kClaimMs);
        QString in;
        int told = 0;
        if (atLogin) {
            QH_TRY_COMPARE(m_presenter->loginBlocks.size(), 1, qh::test::kClaimMs);
            QVERIFY(!AppUserInformation::isLogin());
            // The sender heard the refusal before the login page came.
            told = wordsTold();
            in = qh::test::loginSampleUser(QStringLiteral("13900000000"), QStringLiteral("654321"));
            QVERIFY(!in.isEmpty());
            QSignalSpy done(change.data(), &QSNChange::finished);
            m_presenter->loginBlocks.takeFirst()();
            QVERIFY(!done.isEmpty() || done.wait(qh::test::kClaimMs));
        } else {
            AppUserInformation::logout();
            if (meanwhile == QLatin1String("other")) {
                in = qh::test::loginSampleUser(QStringLiteral("13900000000"), QStringLiteral("654321"));
                QVERIFY(!in.isEmpty());
            }
            QCOMPARE(server().releaseHeld(kFollow), 1);
            QVERIFY(qh::test::repliesHandled());
            QVERIFY(m_presenter->loginBlocks.isEmpty());
        }
        QVERIFY(qh::test::repliesHandled());
        QVERIFY(qh::test::nextTurn());
        QCOMPARE(AppUserInformation::shareUserInformation()->GetToken(), in);
        QCOMPARE(server().requests(kFollow).size(), 1);
        QVERIFY(*orphaned);
        QVERIFY(!*acted);
        QVERIFY(*ended);
        QVERIFY(changed.isEmpty());
        QCOMPARE(wordsTold(), told);
        QH_TRY_VERIFY(change.isNull(), qh::test::kClaimMs);
    }

    // The login a forgotten session leads to is offered only while the user
    // is still with the request: its wait left, the refusal is read and
    // nothing more comes of it.
    void noLoginForARequestWhoseWaitWasLeft()
    {
        server().reset();
        server().setFault(kFollow, qh::dev::Fault::hold());
        QPointer<QSNChange> change = QSNChange::send(follow());
        QH_TRY_COMPARE(server().requests(kFollow).size(), 1, qh::test::kClaimMs);
        QVERIFY(ProgressHud::leaveWait(m_window.get()));
        QCOMPARE(server().releaseHeld(kFollow), 1);
        QVERIFY(qh::test::repliesHandled());
        QVERIFY(m_presenter->loginBlocks.isEmpty());
        QH_TRY_VERIFY(change.isNull(), qh::test::kClaimMs);
        QCOMPARE(server().requests(kFollow).size(), 1);
    }

    // Sent, and no answer came: the newest comments say whether the service
    // took it. Read back with it, it was taken (and not told as unknown);
    // without it, it failed like any other failure; a reading that fails
    // too leaves it of unknown outcome. A second confirmation while it is
    // read back waits for that reading; nothing is posted twice.
    void anAnswerThatNeverCameIsReadBack_data()
    {
        QTest::addColumn<qh::dev::Fault>("fault");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("result"); // 1 taken, 0 not taken, -1 unknown
        QTest::newRow("taken, then the connection dropped") << qh::dev::Fault::takeAndClose() << true << 1;
        QTest::newRow("dropped before it was taken") << qh::dev::Fault::close() << true << 0;
        QTest::newRow("taken, and the reading fails too") << qh::dev::Fault::takeAndClose() << false << -1;
    }
    void anAnswerThatNeverCameIsReadBack()
    {
        QFETCH(qh::dev::Fault, fault);
        QFETCH(bool, readable);
        QFETCH(int, result);
        server().setFault(kComment, fault);
        server().setFault(kComments, readable ? qh::dev::Fault::hold() : qh::dev::Fault::http500());
        auto seen = std::make_shared<QSNChange::Outcome>();
        QSNChange::Order order = comment(QStringLiteral("读完再评"));
        order.acted = [seen](const QSNChange::Outcome &outcome) { *seen = outcome; };
        QSNChange *change = QSNChange::send(order);
        QSignalSpy done(change, &QSNChange::finished);
        if (readable) {
            QH_TRY_COMPARE(server().requests(kComments).size(), 1, qh::test::kClaimMs);
            QCOMPARE(QSNChange::send(comment(QStringLiteral("读完再评"))), change);
            QCOMPARE(server().releaseHeld(kComments), 1);
        }
        QVERIFY(!done.isEmpty() || done.wait(qh::test::kClaimMs));
        QVERIFY(qh::test::repliesHandled());
        QCOMPARE(server().requests(kComment).size(), 1);
        QCOMPARE(seen->readBack, result >= 0);
        QCOMPARE(seen->taken(), result == 1);
        QCOMPARE(seen->error.outcomeUnknown, result == -1);
        QCOMPARE(timesTold(QSNHttp::outcomeUnknownText()), result == -1 ? 1 : 0);
        QStringList told;
        for (const ProgressHud::Entry &entry : ProgressHud::history())
            told << entry.text;
        QVERIFY2(timesTold(QSNChange::kNotTaken) == (result == 0 ? 1 : 0), qPrintable(told.join('|')));
        if (result == 1)
            QCOMPARE(ProgressHud::currentKind(m_window.get()), ProgressHud::Kind::None);
    }

    // A success told for values other than the form shows by then (the user
    // changed them, and a second confirmation was refused) says that what
    // was set is what was confirmed before; a form that shows them, or is
    // gone, hears the success alone.
    void successForOtherValuesThanTheFormShowsSaysSo_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("word");
        QTest::newRow("form shows what was sent") << false << false << "提交成功";
        QTest::newRow("form shows other words") << true << false << QStringLiteral("提交成功\n") + QSNChange::kSetEarlier;
        QTest::newRow("form gone") << true << true << "提交成功";
    }
    void successForOtherValuesThanTheFormShowsSaysSo()
    {
        QFETCH(bool, edited);
        QFETCH(bool, closed);
        QFETCH(QString, word);
        auto onScreen = std::make_shared<QString>(QStringLiteral("字体可以再大一点"));
        const auto order = [this, onScreen] {
            QSNChange::Order o = feedback(*onScreen);
            o.values = *onScreen;
            o.shown = [onScreen] { return QVariant(*onScreen); };
            return o;
        };
        server().setFault(kFeedback, qh::dev::Fault::hold());
        QSNChange *change = QSNChange::send(order());
        QH_TRY_COMPARE(server().requests(kFeedback).size(), 1, qh::test::kClaimMs);
        QVERIFY(ProgressHud::leaveWait(m_window.get()));
        if (edited) {
            *onScreen = QStringLiteral("字体再大些");
            QVERIFY(!QSNChange::send(order()));
        }
        if (closed)
            delete m_page;
        QCOMPARE(server().releaseHeld(kFeedback), 1);
        QVERIFY(finishes(change));
        QVERIFY(qh::test::nextTurn());
        QCOMPARE(timesTold(word), 1);
        QCOMPARE(ProgressHud::lastKind(), ProgressHud::Kind::Success);
    }
};

QTEST_MAIN(TestChangePath)
#include "tst_changepath.moc"
