// The forms around the account: the shared checks and code countdown, both
// registrations, the password reset, and the changes of password and mobile.

#include "accounttestfixture.h"

#include "account/accountsupport.h"
#include "account/qseditpwdviewcontroller.h"
#include "account/qsloginaviewcontroller.h"
#include "account/qsnregistviewcontroller.h"
#include "account/qsnverificationcode.h"
#include "account/qsregisterviewcontroller.h"
#include "core/qsnchange.h"
#include "core/qsnhttp.h"
#include "platform/base/clock.h"
#include "platform/views/gestures.h"
#include "support/testsupport.h"
#include "ui/ykeyboard.h"

#include <QLabel>
#include <QPushButton>

using qh::ProgressHud;
using Check = QSFormCheck::Check;

// Registers the list of checks as a metatype, so that QTest::addColumn and QFETCH can carry a
// whole check list in each data row of formChecks_data.
Q_DECLARE_METATYPE(QList<QSFormCheck::Check>)

class TestAccountForms : public QObject, public qh::test::AccountTestFixture
{
    Q_OBJECT

    // A code request for `phone` answered (the countdown is under way).
    bool codeSent(int before)
    {
        // Both conditions must hold: within 5 s the server has seen exactly one more request on
        // the code route than `before`, and the overlay then shows the success message. For
        // example, codeSent(1) after one earlier refused request waits for a count of 2.
        return QTest::qWaitFor([&] { return requestCount(QStringLiteral("/api/home/sms")) == before + 1; }, 5000)
               && waitForMessage(QStringLiteral("验证码发送成功"), ProgressHud::Kind::Success);
    }

    // A form of the account, filled in and ready to send, as a user reaches
    // it: its route, its fields, its button and what it says when done.
    struct Filled
    {
        // The server route the form's send button posts to; tests pass it to setFault,
        // requestCount and lastForm.
        QString route;
        // Callers read the first entry's text, and successForOtherValuesThanShownSaysWhatWasSet
        // appends a '9' to each entry, so every filled form lists at least one field.
        QList<QLineEdit *> edited; // the fields a second try changes
        // Left null when a step of fill fails, so every caller checks it before going on.
        QAbstractButton *send = nullptr;
        // The success message the form shows; a second try expects it followed by a newline and
        // QSNChange::kSetEarlier.
        QString done;
    };
    // Drives one form the way a user does, up to the point just before the send tap. Any wait that
    // fails returns an empty Filled. A name that matches none of the first three branches reaches
    // the two-step registration, and the "register" row relies on that.
    Filled fill(const QString &form)
    {
        Filled f;
        if (form == QLatin1String("reset")) {
            // codeSent(0) below expects this to be the test's first request on the code route.
            auto *page = push<QSForgetPasswordViewController>(QStringLiteral("QSForgetPasswordViewController"));
            QSForgetPwView *view = page->registerView();
            type(view->phoneNum_ft, QStringLiteral("13900000000"));
            click(view->vcBtn);
            if (!codeSent(0))
                return {};
            type(view->VC_tf, QStringLiteral("123456"));
            type(view->loginPw_tf, QStringLiteral("newpass"));
            type(view->repeatPw_tf, QStringLiteral("newpass"));
            // Both password fields are listed, so a second try changes them alike and they still
            // match.
            return {QStringLiteral("/api/home/verifypwdsms"), {view->loginPw_tf, view->repeatPw_tf}, view->loginBtn,
                    QStringLiteral("修改密码成功！")};
        }
        if (form == QLatin1String("password")) {
            // The default sample user's password, 123456, is what the old-password field receives
            // below.
            logIn();
            auto *page = push<QSEditPwdViewController>(QStringLiteral("QSEditPwdViewController"));
            type(page->_oldPwdField, QStringLiteral("123456"));
            type(page->_newPwdFiele, QStringLiteral("newpass"));
            type(page->_resetPwdField, QStringLiteral("newpass"));
            return {QStringLiteral("/api/user/modify"), {page->_newPwdFiele, page->_resetPwdField}, page->_enterBtn,
                    QStringLiteral("修改密码成功，请重新登录！")};
        }
        if (form == QLatin1String("mobile")) {
            // The mobile page needs a logged-in user. This is the second sample account, logging
            // in with its own password.
            logIn(QStringLiteral("13900000000"), QStringLiteral("654321"));
            auto *page = push<QSRelatedViewController>(QStringLiteral("QSRelatedViewController"));
            type(page->phoneNumFiled, QStringLiteral("13912340003"));
            click(page->getVCBtn);
            if (!codeSent(0))
                return {};
            type(page->vcField, QStringLiteral("123456"));
            // Only the code field is listed, so a second try changes only the code.
            return {QStringLiteral("/api/home/verifymobilesms"), {page->vcField}, page->enterBtn,
                    QStringLiteral("绑定成功！")};
        }
        // The two-step registration, at its second step.
        auto *login = push<QSLoginaViewController>(QStringLiteral("QSLoginaViewController"));
        // The registration starts from the login page's register button, and settle lets the push
        // finish before the top page is read.
        click(login->logView()->regBtn);
        settle();
        // qobject_cast gives null when another page is on top, and that ends the fill with an
        // empty Filled.
        auto *step1 = qobject_cast<QSNRegistViewController *>(stack()->topPage());
        if (!step1)
            return {};
        type(step1->_textFieldTel, QStringLiteral("13912340001"));
        // The code "button" is a label with a tap gesture attached; tap() fires it without any
        // mouse event.
        step1->_YZMLabel->findChild<qh::TapGesture *>()->tap();
        if (!waitForMessage(QStringLiteral("验证码已发送,请注意查收"), ProgressHud::Kind::Success))
            return {};
        type(step1->_textFieldYZM, QStringLiteral("123456"));
        click(step1->_nextButton);
        // Step 2 is pushed only after the server accepts the code, so this waits up to 5 s for it,
        // then settles the push animation.
        if (!QTest::qWaitFor([this] { return qobject_cast<QSNRequestRegViewController *>(stack()->topPage()); }, 5000))
            return {};
        settle();
        auto *step2 = qobject_cast<QSNRequestRegViewController *>(stack()->topPage());
        type(step2->_userNameTextField, QStringLiteral("newreader"));
        type(step2->_pswTextField, QStringLiteral("newpass"));
        // The nickname is the field a second try changes; the register row later checks that the
        // account keeps this first value, "newreader".
        return {QStringLiteral("/api/user/register"), {step2->_userNameTextField}, step2->_overBtn,
                QStringLiteral("注册成功")};
    }

private Q_SLOTS:
    // The window, the server and the manual clock are set up once for the whole run.
    void initTestCase() { QVERIFY(setUpWindow()); }
    void cleanupTestCase() { tearDownWindow(); }
    // Each test starts logged out with the shared managers reset, and ends with every page and
    // alert dismissed.
    void init() { beginAccountTest(); }
    void cleanup() { endAccountTest(); }

    // Each row runs a list of checks over a seven-value form. An empty message means every check
    // passes; the notice index and the focus field are compared only when a check fails.
    void formChecks_data()
    {
        QTest::addColumn<QList<Check>>("checks");
        QTest::addColumn<QStringList>("values"); // phone, token, code, nickname, password, repeated, old
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("notice");
        QTest::addColumn<int>("focus");
        // The check list of the one-page registration, used by most rows below.
        const QList<Check> onePage = QSFormCheck::kOnePageRegistration;
        const QString ok11 = QStringLiteral("13912345678");
        using F = QSFormCheck::Field;
        // Rows that give only a message expect notice -1 and no focus field.
        auto row = [&](const char *name, const QList<Check> &checks, const QStringList &values, const char *message,
                       int notice = -1, F focus = F::None) {
            QTest::newRow(name) << checks << values << QString::fromUtf8(message) << notice << int(focus);
        };
        row("all good", onePage, {ok11, "t", "123456", "青禾", "abcdef", "abcdef", ""}, "");
        // The phone check of this list passes an 11-character value that ends in a letter and
        // fails lengths 10 and 12.
        row("letter in 11 characters passes", onePage, {"1391234567a", "t", "1", "ab", "abcdef", "abcdef", ""}, "");
        row("10 digits", onePage, {"1391234567", "t", "1", "ab", "abcdef", "abcdef", ""}, "手机号错误");
        row("12 digits", onePage, {"139123456789", "t", "1", "ab", "abcdef", "abcdef", ""}, "手机号错误");
        // A code was typed but the token is empty, meaning no code was ever requested. This check
        // comes before the code check.
        row("code typed but never asked for", onePage, {ok11, "", "123456", "ab", "abcdef", "abcdef", ""}, "请获取验证码");
        // The code check fails on an empty code and reports notice index 1.
        row("no code", onePage, {ok11, "t", "", "ab", "abcdef", "abcdef", ""}, "验证码错误", 1);
        // Nickname lengths are counted in QString characters. One Chinese character fails, two
        // pass, 20 pass and 21 Latin letters fail.
        row("nickname 1", onePage, {ok11, "t", "1", "青", "abcdef", "abcdef", ""}, "昵称2-20个字符");
        row("nickname 2 Chinese", onePage, {ok11, "t", "1", "青禾", "abcdef", "abcdef", ""}, "");
        row("nickname 20", onePage, {ok11, "t", "1", QString(20, QChar(0x79BE)), "abcdef", "abcdef", ""}, "");
        row("nickname 21", onePage, {ok11, "t", "1", QString(21, 'a'), "abcdef", "abcdef", ""}, "昵称2-20个字符");
        // Password lengths 5 and 17 fail with notice index 2, and 16 passes.
        row("password 5", onePage, {ok11, "t", "1", "ab", "abcde", "abcde", ""}, "密码长度6-16个字符", 2);
        row("password 17", onePage, {ok11, "t", "1", "ab", QString(17, 'a'), QString(17, 'a'), ""}, "密码长度6-16个字符", 2);
        row("password 16", onePage, {ok11, "t", "1", "ab", QString(16, 'a'), QString(16, 'a'), ""}, "");
        // The repetition is checked for length before equality, so "abcde" against "abcdef" gets
        // the length message.
        row("repeat length", onePage, {ok11, "t", "1", "ab", "abcdef", "abcde", ""}, "密码长度6-16个字符");
        // The repetition is compared case-sensitively.
        row("case differs", onePage, {ok11, "t", "1", "ab", "abcdef", "ABCDEF", ""}, "密码输入不一致");
        // Each of these lists skips the checks its page has no field for: the reset has no
        // nickname, step 1 ends at the code, and step 2 has no repetition.
        row("reset skips the nickname", QSFormCheck::kPasswordReset, {ok11, "t", "1", "", "abcdef", "abcdef", ""}, "");
        row("step 1 stops at the code", QSFormCheck::kRegistrationStep1, {ok11, "t", "1", "", "", "", ""}, "");
        row("step 2 needs no repeat", QSFormCheck::kRegistrationStep2, {ok11, "t", "1", "ab", "abcdef", "", ""}, "");
        // The mobile code request uses its own wording for a bad number.
        row("mobile page phone text", QSFormCheck::kMobileCodeRequest, {"123", "", "", "", "", "", ""}, "手机号码错误");
        row("mobile change needs a code request", QSFormCheck::kMobileChange, {ok11, "", "", "", "", "", ""}, "请获取验证码");
        const QList<Check> change = QSFormCheck::kPasswordChange;
        // In the password change, the old password is checked first, so an all-empty form names
        // the old field and focuses it.
        row("old empty comes first", change, {"", "", "", "", "", "", ""}, "原密码不能为空!", -1, F::Old);
        row("new empty", change, {"", "", "", "", "", "", "x"}, "新密码不能为空！", -1, F::New);
        // Lengths 5 and 17 of the new password fail with separate messages, while 6 and 16 pass.
        // Each failure focuses the new-password field.
        row("new 5", change, {"", "", "", "", "abcde", "abcde", "x"}, "新密码少于6位数", -1, F::New);
        row("new 17", change, {"", "", "", "", QString(17, 'a'), QString(17, 'a'), "x"}, "新密码超过16位数", -1, F::New);
        row("new 6", change, {"", "", "", "", "abcdef", "abcdef", "x"}, "");
        row("new 16", change, {"", "", "", "", QString(16, 'a'), QString(16, 'a'), "x"}, "");
        row("repeat empty", change, {"", "", "", "", "abcdef", "", "x"}, "请确认新密码!", -1, F::Repeated);
        // A differing repetition fails with no notice index and no focus field.
        row("repeat differs", change, {"", "", "", "", "abcdef", "abcdeg", "x"}, "请确认输入密码是否一致!");
    }
    void formChecks()
    {
        QFETCH(QList<Check>, checks);
        QFETCH(QStringList, values);
        QFETCH(QString, message);
        QFETCH(int, notice);
        QFETCH(int, focus);
        // The argument order follows the value column: phone, token, code, nickname, password,
        // repeated, old.
        const QSFormCheck::Form form{values.at(0), values.at(1), values.at(2), values.at(3),
                                     values.at(4), values.at(5), values.at(6)};
        const auto failure = QSFormCheck::run(checks, form);
        // run returns an empty optional exactly when every check passes.
        QCOMPARE(failure.has_value(), !message.isEmpty());
        if (failure) {
            QCOMPARE(failure->message, message);
            QCOMPARE(failure->notice, notice);
            QCOMPARE(int(failure->focus), focus);
        }
    }

    // The countdown runs on the fixture's manual clock, so each settle moves it by a known amount.
    // For example, 999 ms gives no tick, and 1 ms more gives the first tick with 59.
    void countdownOnTheManualClock()
    {
        QSNCodeCountdown countdown;
        QCOMPARE(countdown.count(), 0);
        QList<qint64> ticks;
        int finished = 0;
        connect(&countdown, &QSNCodeCountdown::ticked, this, [&](qint64 c) { ticks << c; });
        connect(&countdown, &QSNCodeCountdown::finished, this, [&] { ++finished; });
        // start returns true only when it actually starts; it sets the count to 60.
        QVERIFY(countdown.start());
        QCOMPARE(countdown.count(), 60);
        settle(999);
        QVERIFY(ticks.isEmpty());
        settle(1);
        QCOMPARE(ticks, QList<qint64>{59});
        // A second start while it runs changes nothing.
        QVERIFY(!countdown.start());
        QCOMPARE(countdown.count(), 59);
        // 58 more seconds give ticks 58 down to 1, so the list holds 59 ticks and the countdown
        // still runs.
        settle(58'000);
        QCOMPARE(ticks.last(), 1);
        QVERIFY(countdown.isRunning());
        // The last second ticks 0 and emits finished exactly once, and the count goes back to 60.
        settle(1000);
        QCOMPARE(ticks.size(), 60);
        QCOMPARE(ticks.last(), 0);
        QCOMPARE(finished, 1);
        QVERIFY(!countdown.isRunning());
        QCOMPARE(countdown.count(), 60);
        // Once finished, it emits no more ticks, and a new start is accepted.
        settle(5000);
        QCOMPARE(ticks.size(), 60);
        QVERIFY(countdown.start());
    }

    void twoStepRegistration()
    {
        auto *login = push<QSLoginaViewController>(QStringLiteral("QSLoginaViewController"));
        click(login->logView()->regBtn);
        settle();
        auto *step1 = qobject_cast<QSNRegistViewController *>(stack()->topPage());
        QVERIFY(step1);
        QCOMPARE(step1->title(), QStringLiteral("注册账号"));
        qh::TapGesture *tap = step1->_YZMLabel->findChild<qh::TapGesture *>();
        QVERIFY(tap);

        // A short number: the code field gets the focus, no countdown starts.
        type(step1->_textFieldTel, QStringLiteral("1391234567"));
        // The check runs locally, so the message is there at once, with no request and no wait.
        tap->tap();
        QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("手机号错误"));
        QVERIFY(step1->_textFieldYZM->hasFocus());
        // Neither field's underline image changes on this path.
        QCOMPARE(step1->_YZMImage->property("imageName").toString(), QStringLiteral("line_zc"));
        QVERIFY(!step1->countdown()->isRunning());

        type(step1->_textFieldTel, QStringLiteral("13912340001"));
        QCOMPARE(step1->_telImage->property("imageName").toString(), QStringLiteral("line_zc"));
        tap->tap();
        QCOMPARE(step1->_YZMLabel->text(), QStringLiteral("60秒后重新发送"));
        QVERIFY(waitForMessage(QStringLiteral("验证码已发送,请注意查收"), ProgressHud::Kind::Success));
        // The token comes from the code reply. Step 2 and the register form must carry this same
        // value.
        const QString smsToken = step1->token();
        QVERIFY(!smsToken.isEmpty());
        // Taps while it counts down start nothing (also in its first second).
        tap->tap();
        // A tap during the first second and another after it both leave the label counting down
        // from the first start.
        settle(1000);
        tap->tap();
        QCOMPARE(step1->_YZMLabel->text(), QStringLiteral("59秒后重新发送"));
        QVERIFY(qh::test::repliesHandled());
        // Three taps resulted in one request.
        QCOMPARE(requestCount(QStringLiteral("/api/home/sms")), 1);
        qh::test::saveScreen(m_window, QStringLiteral("account_register_step1"));

        // The server refuses any code other than the one it accepts, and step 1 stays on top.
        type(step1->_textFieldYZM, QStringLiteral("000000"));
        click(step1->_nextButton);
        QVERIFY(waitForMessage(QStringLiteral("验证码错误"), ProgressHud::Kind::Error));
        QCOMPARE(stack()->topPage(), step1);

        type(step1->_textFieldYZM, QStringLiteral("123456"));
        click(step1->_nextButton);
        QTRY_VERIFY(qobject_cast<QSNRequestRegViewController *>(stack()->topPage()));
        settle();
        auto *step2 = qobject_cast<QSNRequestRegViewController *>(stack()->topPage());
        // Step 2 receives the number, the code and the token from step 1.
        QCOMPARE(step2->phoneNum(), QStringLiteral("13912340001"));
        QCOMPARE(step2->codeNum(), QStringLiteral("123456"));
        QCOMPARE(step2->token(), step1->token());
        QVERIFY(step2->_userNameTextField->hasFocus());

        // A one-character nickname fails the 2-20 check before any request, so the register route
        // sees none.
        type(step2->_userNameTextField, QStringLiteral("禾"));
        type(step2->_pswTextField, QStringLiteral("secret1"));
        // Focusing the password shows it; the eye hides it again.
        QVERIFY(!QSAccount::isSecureTextEntry(step2->_pswTextField));
        QVERIFY(step2->pswBtn->isChecked());
        // The eye is a checkable button; unchecking it hides the password again.
        click(step2->pswBtn);
        QVERIFY(QSAccount::isSecureTextEntry(step2->_pswTextField));
        QVERIFY(!step2->pswBtn->isChecked());
        click(step2->_overBtn);
        QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("昵称2-20个字符"));
        QCOMPARE(requestCount(QStringLiteral("/api/user/register")), 0);

        type(step2->_userNameTextField, QStringLiteral("两步新人"));
        qh::test::saveScreen(m_window, QStringLiteral("account_register_step2"));
        click(step2->_overBtn);
        QVERIFY(waitForMessage(QStringLiteral("注册成功"), ProgressHud::Kind::Success));
        const auto form = lastForm(QStringLiteral("/api/user/register"));
        // The register form sends email and avatar as a single space, not as empty values.
        QCOMPARE(form.value(QStringLiteral("email")), QStringLiteral(" "));
        QCOMPARE(form.value(QStringLiteral("avatar")), QStringLiteral(" "));
        QCOMPARE(form.value(QStringLiteral("token")), step2->token());
        QCOMPARE(form.value(QStringLiteral("mobile")), QStringLiteral("13912340001"));
        QCOMPARE(form.value(QStringLiteral("passwd")), QStringLiteral("secret1"));
        // A successful registration logs the user in under the nickname typed in step 2.
        QVERIFY(AppUserInformation::isLogin());
        QCOMPARE(AppUserInformation::shareUserInformation()->username(), QStringLiteral("两步新人"));
        settle();
        // After the success, the page stack returns to its root.
        QCOMPARE(stack()->count(), 1);

        // The new account logs in with its password.
        AppUserInformation::logout();
        logIn(QStringLiteral("13912340001"), QStringLiteral("secret1"));
    }

    void onePageRegistration()
    {
        auto *page = push<QSRegisterViewController>(QStringLiteral("QSRegisterViewController"));
        QSRegisterView *form = page->registerView();
        QCOMPARE(page->title(), QStringLiteral("注册账号"));
        // Each field's keyboard type is checked: digits for the number, ASCII for both passwords.
        QCOMPARE(QSAccount::keyboard(form->phoneNum_ft), QSAccount::Keyboard::NumberPad);
        QCOMPARE(QSAccount::keyboard(form->nickname_tf), QSAccount::Keyboard::Default);
        QCOMPARE(QSAccount::keyboard(form->loginPw_tf), QSAccount::Keyboard::AsciiCapable);
        QCOMPARE(QSAccount::keyboard(form->repeatPw_tf), QSAccount::Keyboard::AsciiCapable);
        // The password and its repetition are never shown.
        QCOMPARE(form->loginPw_tf->echoMode(), QLineEdit::Password);
        QCOMPARE(form->repeatPw_tf->echoMode(), QLineEdit::Password);
        QCOMPARE(form->nickname_tf->echoMode(), QLineEdit::Normal);
        QVERIFY(page->keyBoardController());
        // The page's YKeyboard finds the five inputs this test types into among the form's
        // children and grandchildren.
        QCOMPARE(page->keyBoardController()->collectTextInputs().size(), 5);

        // A number that is registered already: the notice says so.
        server().setFault(QStringLiteral("/api/home/sms"), qh::dev::Fault::errorCode(1, QStringLiteral("手机号码已经注册")));
        type(form->phoneNum_ft, QStringLiteral("13800000000"));
        click(form->vcBtn);
        // The button hides and the countdown label shows as soon as the button is tapped, before
        // the reply comes. The label's texts are checked exactly as the page writes them, right
        // after the tap and after one second.
        QVERIFY(form->vcBtn->isHidden());
        QVERIFY(form->countdownLabel->isVisible());
        QCOMPARE(form->countdownLabel->text(), QStringLiteral("50秒后重新发送"));
        QVERIFY(waitForMessage(QStringLiteral("手机号码已经注册"), ProgressHud::Kind::Error));
        // The service's refusal text also goes to the form's notice label.
        QCOMPARE(form->errorNiticeLabel->text(), QStringLiteral("手机号码已经注册"));
        settle(1000);
        QCOMPARE(form->countdownLabel->text(), QStringLiteral("59 秒后重新发送"));
        // With 60 s gone in all, the countdown ends, and the button replaces the label again.
        settle(59'000);
        QVERIFY(form->vcBtn->isVisible());
        QVERIFY(form->countdownLabel->isHidden());

        // A default Fault clears the fault, so the route answers normally again.
        server().setFault(QStringLiteral("/api/home/sms"), qh::dev::Fault());
        type(form->phoneNum_ft, QStringLiteral("13912340002"));
        click(form->vcBtn);
        // The refused request counts, so this waits for the second request on the route.
        QVERIFY(codeSent(1));
        type(form->nickname_tf, QStringLiteral("一页新人"));
        type(form->loginPw_tf, QStringLiteral("abcdef"));
        type(form->repeatPw_tf, QStringLiteral("abcdeg"));
        // No code has been typed, so the code check fails before the differing repetition is
        // looked at.
        click(form->loginBtn);
        QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("验证码错误"));
        QCOMPARE(form->errorNiticeLabel->text(), QStringLiteral("验证码错误"));
        type(form->VC_tf, QStringLiteral("123456"));
        click(form->loginBtn);
        QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("密码输入不一致"));
        // A failed local check sends nothing, not even the code check request.
        QCOMPARE(requestCount(QStringLiteral("/api/home/verifiessms")), 0);
        type(form->repeatPw_tf, QStringLiteral("abcdef"));
        qh::test::saveScreen(m_window, QStringLiteral("account_register_onepage"));
        click(form->loginBtn);
        QVERIFY(waitForMessage(QStringLiteral("注册成功"), ProgressHud::Kind::Success));
        // Exactly one code check went out, then the registration.
        QCOMPARE(requestCount(QStringLiteral("/api/home/verifiessms")), 1);
        const auto sent = lastForm(QStringLiteral("/api/user/register"));
        QCOMPARE(sent.value(QStringLiteral("email")), QStringLiteral(" "));
        QCOMPARE(sent.value(QStringLiteral("avatar")), QStringLiteral(" "));
        QVERIFY(AppUserInformation::isLogin());
        settle();
        QCOMPARE(stack()->count(), 1);
        QCOMPARE(stack()->presentedPage(), nullptr);
    }

    // The form is shifted up by 120 as if lifted for the keyboard. Ending the nickname's editing
    // must bring it back to the saved frame, and QTRY lets any animation finish first.
    void formGoesBackInPlace()
    {
        auto *page = push<QSRegisterViewController>(QStringLiteral("QSRegisterViewController"));
        QSRegisterView *form = page->registerView();
        const QRect frame = form->geometry();
        form->move(0, -120);
        page->alttextFieldDidEndEditing(form->nickname_tf);
        QTRY_COMPARE(form->geometry(), frame);
    }

    void passwordReset()
    {
        auto *login = push<QSLoginaViewController>(QStringLiteral("QSLoginaViewController"));
        // The login page's right bar item is a button that opens the reset page.
        qobject_cast<QAbstractButton *>(login->rightBarItem())->click();
        settle();
        auto *page = qobject_cast<QSForgetPasswordViewController *>(stack()->topPage());
        QVERIFY(page);
        QCOMPARE(page->title(), QStringLiteral("重置密码"));
        QSForgetPwView *form = page->registerView();
        QCOMPARE(form->errorNiticeLabel->text(), QStringLiteral("你可以用绑定的手机重置密码"));
        // The new password and its repetition are never shown; the number
        // and the code are.
        for (QLineEdit *field : form->findChildren<QLineEdit *>()) {
            const bool password = field->placeholderText().contains(QStringLiteral("密码"));
            QCOMPARE(field->echoMode(), password ? QLineEdit::Password : QLineEdit::Normal);
        }

        // A number nobody registered: the service says so; the countdown
        // runs all the same, and the page has no notice for it.
        type(form->phoneNum_ft, QStringLiteral("13700000009"));
        // The countdown starts on the tap even though the service refuses the number, and the
        // notice keeps its opening text.
        click(form->vcBtn);
        QCOMPARE(form->countdownLabel->text(), QStringLiteral("60秒后重新发送"));
        QVERIFY(waitForMessage(QStringLiteral("该手机号码尚未注册"), ProgressHud::Kind::Error));
        QCOMPARE(form->errorNiticeLabel->text(), QStringLiteral("你可以用绑定的手机重置密码"));
        // A tap while the countdown runs starts nothing new. After 60 s the label is read as the
        // page leaves it.
        click(form->vcBtn);
        settle(60'000);
        QCOMPARE(form->countdownLabel->text(), QStringLiteral("0 秒后重新发送"));

        // The earlier request got no token, so sending now is refused locally before any code
        // check.
        type(form->phoneNum_ft, QStringLiteral("13900000000"));
        click(form->loginBtn);
        QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("请获取验证码"));
        click(form->vcBtn);
        // codeSent(1) because the refused request earlier counts as the first.
        QVERIFY(codeSent(1));
        // The reset page asks for a code of the "password" type.
        QCOMPARE(lastForm(QStringLiteral("/api/home/sms")).value(QStringLiteral("smstype")), QStringLiteral("password"));

        // With no code typed, both the overlay and the notice report the code error.
        click(form->loginBtn);
        QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("验证码错误"));
        QCOMPARE(form->errorNiticeLabel->text(), QStringLiteral("验证码错误"));
        type(form->VC_tf, QStringLiteral("123456"));
        // Seventeen characters exceed the 6-16 range; the notice is compared with the text the
        // page writes for it.
        type(form->loginPw_tf, QString(17, 'n'));
        type(form->repeatPw_tf, QString(17, 'n'));
        click(form->loginBtn);
        QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("密码长度6-16个字符"));
        QCOMPARE(form->errorNiticeLabel->text(), QStringLiteral("密码少于6位数"));
        // A repeated password of the wrong length: no notice change.
        form->errorNiticeLabel->setText(QStringLiteral("-"));
        type(form->loginPw_tf, QStringLiteral("newpass"));
        type(form->repeatPw_tf, QStringLiteral("newpa"));
        // Any notice written would replace the "-", so finding it unchanged shows the wrong
        // repetition length wrote none.
        click(form->loginBtn);
        QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("密码长度6-16个字符"));
        QCOMPARE(form->errorNiticeLabel->text(), QStringLiteral("-"));
        type(form->repeatPw_tf, QStringLiteral("newpass"));
        qh::test::saveScreen(m_window, QStringLiteral("account_password_reset"));

        // A reply that is not JSON is a failure: the page stays.
        server().setFault(QStringLiteral("/api/home/verifypwdsms"), qh::dev::Fault::notJson());
        click(form->loginBtn);
        QVERIFY(waitForMessage(QStringLiteral("请求失败"), ProgressHud::Kind::Error));
        QCOMPARE(stack()->topPage(), page);
        // An HTTP 500 gets the network message, which differs from the not-JSON failure above.
        server().setFault(QStringLiteral("/api/home/verifypwdsms"), qh::dev::Fault::http500());
        click(form->loginBtn);
        QVERIFY(waitForMessage(QStringLiteral("请检测网络连接！"), ProgressHud::Kind::Error));
        server().setFault(QStringLiteral("/api/home/verifypwdsms"), qh::dev::Fault());

        // The server refuses 654321 and accepts 123456.
        type(form->VC_tf, QStringLiteral("654321"));
        click(form->loginBtn);
        QVERIFY(waitForMessage(QStringLiteral("验证码错误"), ProgressHud::Kind::Error));
        type(form->VC_tf, QStringLiteral("123456"));
        click(form->loginBtn);
        QVERIFY(waitForMessage(QStringLiteral("修改密码成功！"), ProgressHud::Kind::Success));
        const auto sent = lastForm(QStringLiteral("/api/home/verifypwdsms"));
        // The reset sends the code token from the reply and leaves the repetition out of the form.
        QCOMPARE(sent.value(QStringLiteral("token")), page->token());
        QVERIFY(!sent.contains(QStringLiteral("repeatPw")));
        settle();
        // A successful reset goes back to the login page and does not log the user in; the new
        // password then works.
        QCOMPARE(stack()->topPage(), login);
        QVERIFY(!AppUserInformation::isLogin());
        logIn(QStringLiteral("13900000000"), QStringLiteral("newpass"));
    }

    // A reply that holds nothing (empty, or not JSON) says nothing of a
    // code: the user is not told one was sent.
    void resetCodeRequestWithAnEmptyReply_data()
    {
        // The raw body the code route answers with, in place of its normal reply.
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("empty") << QByteArray("{}");
        QTest::newRow("not JSON") << QByteArray("<html>系统维护中</html>");
    }
    void resetCodeRequestWithAnEmptyReply()
    {
        QFETCH(QByteArray, reply);
        server().setReply(QStringLiteral("/api/home/sms"), reply);
        auto *page = push<QSForgetPasswordViewController>(QStringLiteral("QSForgetPasswordViewController"));
        QSForgetPwView *form = page->registerView();
        type(form->phoneNum_ft, QStringLiteral("13900000000"));
        click(form->vcBtn);
        // The request goes out once; the reply alone decides the message.
        QVERIFY(QTest::qWaitFor([&] { return requestCount(QStringLiteral("/api/home/sms")) == 1; }, 5000));
        QVERIFY(waitForMessage(QStringLiteral("验证码发送失败"), ProgressHud::Kind::Error));
        // With no token stored, the filled form below is refused locally.
        QVERIFY(page->token().isEmpty());
        type(form->VC_tf, QStringLiteral("123456"));
        type(form->loginPw_tf, QStringLiteral("newpass"));
        type(form->repeatPw_tf, QStringLiteral("newpass"));
        click(form->loginBtn);
        QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("请获取验证码"));
    }

    // Each row gives a fault to set on the change route ("" for none), the old password to type,
    // the final message, and whether the change went through.
    void passwordChange_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("changed");
        QTest::newRow("changed") << "" << "123456" << "修改密码成功，请重新登录！" << true;
        QTest::newRow("wrong old password") << "" << "111111" << "原密码错误" << false;
        QTest::newRow("not JSON") << "notjson" << "123456" << "请求失败" << false;
        // The password-change page words its network message differently from the reset page.
        QTest::newRow("server error") << "500" << "123456" << "请检测网络是否连接！" << false;
    }
    void passwordChange()
    {
        QFETCH(QString, fault);
        QFETCH(QString, old);
        QFETCH(QString, message);
        QFETCH(bool, changed);
        logIn();
        if (fault == QLatin1String("notjson"))
            server().setFault(QStringLiteral("/api/user/modify"), qh::dev::Fault::notJson());
        else if (fault == QLatin1String("500"))
            server().setFault(QStringLiteral("/api/user/modify"), qh::dev::Fault::http500());
        auto *page = push<QSEditPwdViewController>(QStringLiteral("QSEditPwdViewController"));
        QCOMPARE(page->title(), QStringLiteral("修改密码"));
        // The old-password field starts hidden.
        QVERIFY(QSAccount::isSecureTextEntry(page->_oldPwdField));

        // A failed check gives the field back after 2 s.
        type(page->_oldPwdField, old);
        type(page->_newPwdFiele, QStringLiteral("abcde"));
        click(page->_enterBtn);
        // Five characters fail the new-password length check.
        QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("新密码少于6位数"));
        // The focus returns only after 2 s on the manual clock, together with the field's
        // highlight color and its "on" lock image.
        QVERIFY(!page->_newPwdFiele->hasFocus());
        settle(2000);
        QVERIFY(page->_newPwdFiele->hasFocus());
        QCOMPARE(page->_newPswView->palette().color(QPalette::Window), QColor(255, 88, 69));
        QCOMPARE(page->_newPwdImg->property("imageName").toString(), QStringLiteral("lock2-on@2x"));

        // The eye shows the text and hides it again.
        click(page->_pswbtn2);
        QVERIFY(!QSAccount::isSecureTextEntry(page->_newPwdFiele));
        QVERIFY(QSAccount::isSecureTextEntry(page->_resetPwdField));
        click(page->_pswbtn2);
        QVERIFY(QSAccount::isSecureTextEntry(page->_newPwdFiele));

        type(page->_newPwdFiele, QStringLiteral("brandnew"));
        type(page->_resetPwdField, QStringLiteral("brandnew"));
        // Only the success row saves a picture, so reruns of the other rows leave it alone.
        if (QTest::currentDataTag() == QLatin1String("changed"))
            qh::test::saveScreen(m_window, QStringLiteral("account_password_change"));
        click(page->_enterBtn);
        // The submit message shows as soon as the button is clicked, before any reply.
        QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("正在提交…"));
        QVERIFY2(waitForMessage(message, changed ? ProgressHud::Kind::Success : ProgressHud::Kind::Error),
                 qPrintable(ProgressHud::lastMessage()));
        // A successful change logs the user out; any failure keeps the session.
        QCOMPARE(AppUserInformation::isLogin(), !changed);
        if (!changed) {
            settle(1500);
            // A failed change leaves the page on top, even 1.5 s later.
            QCOMPARE(stack()->topPage(), page);
            return;
        }
        const auto sent = lastForm(QStringLiteral("/api/user/modify"));
        // The change form sends the old password as origpwd and the new one as passwd.
        QCOMPARE(sent.value(QStringLiteral("origpwd")), old);
        QCOMPARE(sent.value(QStringLiteral("passwd")), QStringLiteral("brandnew"));
        // At 900 ms the page is still on top; by 1000 ms the old field has been cleared, and a
        // further settle pops back to the root.
        settle(900);
        QCOMPARE(stack()->topPage(), page);
        settle(100);
        QVERIFY(page->_oldPwdField->text().isEmpty());
        settle();
        QCOMPARE(stack()->count(), 1);
        // The tab's page has no login hook here, so the flag waits for one.
        QVERIFY(QSNUpdateDatas::updateManager()->isGoToLogin());
        logIn(QStringLiteral("13800000000"), QStringLiteral("brandnew"));
    }

    void mobileChange()
    {
        logIn(QStringLiteral("13900000000"), QStringLiteral("654321"));
        auto *page = push<QSRelatedViewController>(QStringLiteral("QSRelatedViewController"));
        QCOMPARE(page->title(), QStringLiteral("修改手机号"));

        // Before any code request nothing is sent.
        click(page->enterBtn);
        QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("请获取验证码"));
        QCOMPARE(requestCount(QStringLiteral("/api/home/verifymobilesms")), 0);

        // Ten digits fail the page's own phone check, so no countdown starts.
        type(page->phoneNumFiled, QStringLiteral("1391234567"));
        click(page->getVCBtn);
        QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("手机号码错误"));
        QVERIFY(!page->countdown()->isRunning());
        type(page->phoneNumFiled, QStringLiteral("13912340003"));
        click(page->getVCBtn);
        QVERIFY(page->countDownLabel->isVisible());
        // The countdown label shows as soon as the button is tapped; its text is compared as the
        // page writes it.
        QCOMPARE(page->countDownLabel->text(), QStringLiteral("50秒后重新发送"));
        QVERIFY(codeSent(0));
        // This page asks for a code of the "mobile" type.
        QCOMPARE(lastForm(QStringLiteral("/api/home/sms")).value(QStringLiteral("smstype")), QStringLiteral("mobile"));

        // An empty code still goes out; the service answers.
        click(page->enterBtn);
        QVERIFY(waitForMessage(QStringLiteral("验证码错误"), ProgressHud::Kind::Error));
        // The empty code goes out as an empty txt value.
        QCOMPARE(lastForm(QStringLiteral("/api/home/verifymobilesms")).value(QStringLiteral("txt")), QString());

        type(page->vcField, QStringLiteral("123456"));
        qh::test::saveScreen(m_window, QStringLiteral("account_mobile_change"));
        // Not JSON and HTTP 500 each give their own error on this page, and neither moves it.
        server().setFault(QStringLiteral("/api/home/verifymobilesms"), qh::dev::Fault::notJson());
        click(page->enterBtn);
        QVERIFY(waitForMessage(QStringLiteral("请求失败"), ProgressHud::Kind::Error));
        server().setFault(QStringLiteral("/api/home/verifymobilesms"), qh::dev::Fault::http500());
        click(page->enterBtn);
        QVERIFY(waitForMessage(QStringLiteral("重置失败"), ProgressHud::Kind::Error));
        server().setFault(QStringLiteral("/api/home/verifymobilesms"), qh::dev::Fault());
        QCOMPARE(stack()->topPage(), page);

        click(page->enterBtn);
        QVERIFY(waitForMessage(QStringLiteral("绑定成功！"), ProgressHud::Kind::Success));
        const auto sent = lastForm(QStringLiteral("/api/home/verifymobilesms"));
        // smstoken is the code token and token is the user's session token; no platform value is
        // sent.
        QCOMPARE(sent.value(QStringLiteral("smstoken")), page->token());
        QCOMPARE(sent.value(QStringLiteral("token")), AppUserInformation::shareUserInformation()->GetToken());
        QVERIFY(!sent.contains(QStringLiteral("platform")));
        // The stored user's mobile changes to the new number on success.
        QCOMPARE(AppUserInformation::shareUserInformation()->mobile(), QStringLiteral("13912340003"));
        settle();
        QCOMPARE(stack()->count(), 1);
    }

    // The connection drops after the service took the form: the user reads
    // that the outcome is unknown, not the form's own word for a failure,
    // and the form stays as it was.
    void answerThatNeverCameIsOfUnknownOutcome_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("重置密码") << "reset";
        QTest::newRow("修改密码") << "password";
        QTest::newRow("修改手机号") << "mobile";
    }
    // takeAndClose lets the server accept the form and then close the connection without a reply.
    // The route must show one request, the same page on top, and the first edited field as typed.
    void answerThatNeverCameIsOfUnknownOutcome()
    {
        QFETCH(QString, form);
        const Filled f = fill(form);
        QVERIFY(f.send);
        qh::Page *page = stack()->topPage();
        // Read before the send, so the comparison at the end shows the send left the field alone.
        const QString typed = f.edited.first()->text();
        server().setFault(f.route, qh::dev::Fault::takeAndClose());
        click(f.send);
        QVERIFY2(waitForMessage(QSNHttp::outcomeUnknownText(), ProgressHud::Kind::Error),
                 qPrintable(ProgressHud::lastMessage()));
        QCOMPARE(requestCount(f.route), 1);
        settle();
        QCOMPARE(stack()->topPage(), page);
        QCOMPARE(f.edited.first()->text(), typed);
    }

    // Sent, its wait left, the form edited and sent again (refused: the
    // first is still out): the first's success comes while the form shows
    // other values than those set, and says so; what was set is what was
    // first confirmed.
    void successForOtherValuesThanShownSaysWhatWasSet_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("重置密码") << "reset";
        QTest::newRow("修改密码") << "password";
        QTest::newRow("注册") << "register";
    }
    // hold keeps the first request unanswered. Leaving the wait frees the form, each listed field
    // gets a '9', and the second send is refused as busy with no new request. Releasing the held
    // reply then gives the success message with kSetEarlier attached.
    void successForOtherValuesThanShownSaysWhatWasSet()
    {
        QFETCH(QString, form);
        const Filled f = fill(form);
        QVERIFY(f.send);
        server().setFault(f.route, qh::dev::Fault::hold());
        click(f.send);
        QTRY_COMPARE(requestCount(f.route), 1);
        QVERIFY(ProgressHud::leaveWait(m_window));
        for (QLineEdit *field : f.edited)
            type(field, field->text() + QLatin1Char('9'));
        click(f.send);
        QVERIFY(waitForMessage(QSNChange::kBusy, ProgressHud::Kind::Error));
        // releaseHeld returns how many held requests it answered; one is expected here.
        QCOMPARE(server().releaseHeld(f.route), 1);
        QVERIFY2(waitForMessage(f.done + QLatin1Char('\n') + QSNChange::kSetEarlier, ProgressHud::Kind::Success),
                 qPrintable(ProgressHud::lastMessage()));
        qh::test::saveScreen(m_window, QStringLiteral("account_set_earlier_%1").arg(form));
        // The refused second send never reached the server.
        QCOMPARE(requestCount(f.route), 1);
        settle(2000);
        // The values first confirmed are the account's.
        if (form == QLatin1String("register")) {
            QCOMPARE(AppUserInformation::shareUserInformation()->username(), QStringLiteral("newreader"));
            AppUserInformation::logout();
            logIn(QStringLiteral("13912340001"), QStringLiteral("newpass"));
        } else {
            AppUserInformation::logout();
            dismissAll();
            // The reset ran on the 139 account and the change on the 138 sample user. Logging in
            // with "newpass" rather than "newpass9" shows the first values took effect.
            logIn(form == QLatin1String("reset") ? QStringLiteral("13900000000") : QStringLiteral("13800000000"),
                  QStringLiteral("newpass"));
        }
    }
};

// QTEST_MAIN supplies main for this test class. The moc include is needed because a Q_OBJECT class
// is declared in this .cpp file.
QTEST_MAIN(TestAccountForms)
#include "tst_accountforms.moc"
