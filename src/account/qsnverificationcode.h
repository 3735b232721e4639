#pragma once

#include "core/qsnhttp.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace qh {
class Timer;
} // namespace qh

// The checks every account form runs before it sends anything, as one
// table: each row says what passes, the message shown when it does not,
// the error notice it raises on forms that have one, and which field gets
// the focus back. A form runs its list of rows in order and stops at the
// first that fails.
class QSFormCheck
{
public:
    enum Check {
        PhoneNumber,        // exactly 11 characters: "手机号错误"
        MobileNumber,       // the same test, change of mobile: "手机号码错误"
        CodeRequested,      // the form holds a code token: "请获取验证码"
        CodeEntered,        // "验证码错误" (notice 1)
        Nickname,           // 2 to 20 characters: "昵称2-20个字符"
        Password,           // 6 to 16 characters: "密码长度6-16个字符" (notice 2)
        RepeatedPassword,   // 6 to 16 characters: "密码长度6-16个字符"
        PasswordsEqual,     // "密码输入不一致"
        // Change of password.
        OldPasswordGiven,   // "原密码不能为空!"
        NewPasswordGiven,   // "新密码不能为空！"
        NewPasswordMinimum, // at least 6: "新密码少于6位数"
        NewPasswordMaximum, // at most 16: "新密码超过16位数"
        RepeatedGiven,      // "请确认新密码!"
        RepeatedMatches,    // "请确认输入密码是否一致!"
    };
    enum class Field { None, Old, New, Repeated };

    struct Form
    {
        QString phone;
        QString token;
        QString code;
        QString nickname;
        QString password;
        QString repeated;
        QString oldPassword;
    };

    struct Failure
    {
        Check check;
        QString message;
        int notice = -1;              // error notice index, -1 for none
        Field focus = Field::None;    // field focused again after a while
    };

    // The first row of `checks` that `form` fails, or nothing.
    [[nodiscard]] static std::optional<Failure> run(const QList<Check> &checks, const Form &form);

    // The rows each form runs.
    static const QList<Check> kCodeRequest;          // asking for a code
    static const QList<Check> kMobileCodeRequest;    // asking for a code, change of mobile
    static const QList<Check> kOnePageRegistration;
    static const QList<Check> kPasswordReset;
    static const QList<Check> kRegistrationStep1;
    static const QList<Check> kRegistrationStep2;
    static const QList<Check> kMobileChange;
    static const QList<Check> kPasswordChange;

    // The texts of the error notice by index.
    [[nodiscard]] static QString noticeText(int index);
};

// The resend countdown of a code button: 60 one-second ticks on the app
// clock. A start while one runs is ignored, so one countdown runs at a time.
class QSNCodeCountdown : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kSeconds = 60;

    explicit QSNCodeCountdown(QObject *parent = nullptr);

    // Starts at 60; false (and nothing changes) while one is running.
    bool start();
    [[nodiscard]] bool isRunning() const;
    // Seconds left: 0 before the first start, 60 when idle after one.
    [[nodiscard]] qint64 count() const { return m_count; }
    [[nodiscard]] qh::Timer *timer() const { return m_timer; }

Q_SIGNALS:
    void started();
    void ticked(qint64 count);
    void finished();

private:
    void countDown();
    qint64 m_count = 0;
    qh::Timer *m_timer = nullptr;
};

// The code request "/api/home/sms" of the account forms.
namespace QSNVerificationCode {
using ReplyBlock = std::function<void(const QVariant &reply)>;
using FailureBlock = std::function<void(const QSNNetworkError &error)>;
// Posts "mobile" (and "smstype" when not empty); blocks are skipped once
// `context` is gone.
void requestVC(QObject *context, const QString &mobile, const QString &smstype, ReplyBlock reply,
               FailureBlock failure);
} // namespace QSNVerificationCode
