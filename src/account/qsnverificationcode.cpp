/*
 * Holds the account forms' checks before sending, the code button's resend countdown and the code
 * request. QSFormCheck::run walks a named list of checks in list order. It looks each check up in
 * a static table and returns the first row whose test fails, with that row's message, notice index
 * and focus field. QSNCodeCountdown lowers a shared count on each timer timeout, stopping and
 * resetting at zero. requestVC posts the phone number through QSAccount::post and passes the reply
 * and failure blocks on.
 */
#include "qsnverificationcode.h"

#include "accountsupport.h"

#include "platform/base/appconfig.h"
#include "platform/base/clock.h"


namespace {

// One table entry: the check it answers, its test on the form, and the failure data run copies
// into a Failure when the test returns false.
struct Row
{
    QSFormCheck::Check check;
    std::function<bool(const QSFormCheck::Form &)> passes;
    QString message;
    int notice;
    QSFormCheck::Field focus;
};

// Both bounds are inclusive and count QString units: with low 2 and high 20, a 1-character
// nickname fails, 2 and 20 pass, and 21 fails.
bool lengthWithin(const QString &text, qsizetype low, qsizetype high)
{
    return text.size() >= low && text.size() <= high;
}

// Lengths count text units: one Chinese character counts one.
const QList<Row> &table()
{
    using C = QSFormCheck;
    using F = QSFormCheck::Field;
    // Built on first use and kept for the program's life, so the returned reference stays valid.
    // The order of rows here does not decide which check runs first; the caller's list does.
    static const QList<Row> rows = {
        {C::PhoneNumber, [](const C::Form &f) { return f.phone.size() == 11; }, QStringLiteral("手机号错误"), -1, F::None},
        {C::MobileNumber, [](const C::Form &f) { return f.phone.size() == 11; }, QStringLiteral("手机号码错误"), -1, F::None},
        {C::CodeRequested, [](const C::Form &f) { return !f.token.isEmpty(); }, QStringLiteral("请获取验证码"), -1, F::None},
        {C::CodeEntered, [](const C::Form &f) { return !f.code.isEmpty(); }, QStringLiteral("验证码错误"), 1, F::None},
        {C::Nickname, [](const C::Form &f) { return lengthWithin(f.nickname, 2, 20); }, QStringLiteral("昵称2-20个字符"), -1, F::None},
        {C::Password, [](const C::Form &f) { return lengthWithin(f.password, 6, 16); }, QStringLiteral("密码长度6-16个字符"), 2, F::None},
        {C::RepeatedPassword, [](const C::Form &f) { return lengthWithin(f.repeated, 6, 16); }, QStringLiteral("密码长度6-16个字符"), -1, F::None},
        {C::PasswordsEqual, [](const C::Form &f) { return f.password == f.repeated; }, QStringLiteral("密码输入不一致"), -1, F::None},
        {C::OldPasswordGiven, [](const C::Form &f) { return !f.oldPassword.isEmpty(); }, QStringLiteral("原密码不能为空!"), -1, F::Old},
        {C::NewPasswordGiven, [](const C::Form &f) { return !f.password.isEmpty(); }, QStringLiteral("新密码不能为空！"), -1, F::New},
        {C::NewPasswordMinimum, [](const C::Form &f) { return f.password.size() >= 6; }, QStringLiteral("新密码少于6位数"), -1, F::New},
        {C::NewPasswordMaximum, [](const C::Form &f) { return f.password.size() <= 16; }, QStringLiteral("新密码超过16位数"), -1, F::New},
        {C::RepeatedGiven, [](const C::Form &f) { return !f.repeated.isEmpty(); }, QStringLiteral("请确认新密码!"), -1, F::Repeated},
        {C::RepeatedMatches, [](const C::Form &f) { return f.password == f.repeated; }, QStringLiteral("请确认输入密码是否一致!"), -1, F::None},
    };
    return rows;
}

} // namespace

const QList<QSFormCheck::Check> QSFormCheck::kCodeRequest = {PhoneNumber};
const QList<QSFormCheck::Check> QSFormCheck::kMobileCodeRequest = {MobileNumber};
const QList<QSFormCheck::Check> QSFormCheck::kOnePageRegistration = {
    PhoneNumber, CodeRequested, CodeEntered, Nickname, Password, RepeatedPassword, PasswordsEqual};
const QList<QSFormCheck::Check> QSFormCheck::kPasswordReset = {
    PhoneNumber, CodeRequested, CodeEntered, Password, RepeatedPassword, PasswordsEqual};
const QList<QSFormCheck::Check> QSFormCheck::kRegistrationStep1 = {PhoneNumber, CodeRequested, CodeEntered};
const QList<QSFormCheck::Check> QSFormCheck::kRegistrationStep2 = {PhoneNumber, CodeRequested, CodeEntered, Nickname,
                                                                   Password};
// A binding without a code token could only be refused by the server.
const QList<QSFormCheck::Check> QSFormCheck::kMobileChange = {CodeRequested};
const QList<QSFormCheck::Check> QSFormCheck::kPasswordChange = {
    OldPasswordGiven, NewPasswordGiven, NewPasswordMinimum, NewPasswordMaximum, RepeatedGiven, RepeatedMatches};

// Trace: with kPasswordReset and a form with an 11-character phone, a token and an empty code,
// PhoneNumber and CodeRequested pass and CodeEntered fails with notice 1. An empty list returns
// nothing.
std::optional<QSFormCheck::Failure> QSFormCheck::run(const QList<Check> &checks, const Form &form)
{
    for (Check check : checks) {
        for (const Row &row : table()) {
            if (row.check != check)
                continue;
            if (!row.passes(form))
                return Failure{check, row.message, row.notice, row.focus};
            // Only the first row for a check is tested; the break moves on to the next check in
            // the list.
            break;
        }
    }
    return std::nullopt;
}

// Indexes 1 and 2 match the table's notices, and 0 is what the registration page raises on a
// refused code request; any other index, -1 included, gives an empty string.
QString QSFormCheck::noticeText(int index)
{
    switch (index) {
    case 0: return QStringLiteral("手机号码已经注册");
    case 1: return QStringLiteral("验证码错误");
    case 2: return QStringLiteral("密码少于6位数");
    default: return {};
    }
}

QSNCodeCountdown::QSNCodeCountdown(QObject *parent)
    : QObject(parent)
    , m_timer(new qh::Timer(this))
{
    m_timer->setInterval(1000);
    connect(m_timer, &qh::Timer::timeout, this, &QSNCodeCountdown::countDown);
}

bool QSNCodeCountdown::start()
{
    if (m_timer->isActive())
        return false;
    m_count = kSeconds;
    m_timer->start();
    Q_EMIT started();
    return true;
}

bool QSNCodeCountdown::isRunning() const
{
    return m_timer->isActive();
}

// From 60, the ticks carry 59 down to 0. The sixtieth tick sends ticked(0) before the stop, the
// count then goes back to 60, and finished follows.
void QSNCodeCountdown::countDown()
{
    --m_count;
    Q_EMIT ticked(m_count);
    if (m_count <= 0) {
        m_timer->stop();
        m_count = kSeconds;
        Q_EMIT finished();
    }
}

namespace QSNVerificationCode {

void requestVC(QObject *context, const QString &mobile, const QString &smstype, ReplyBlock reply, FailureBlock failure)
{
    // The type key is left out for an empty smstype, so registration sends only mobile while the
    // reset page adds its own type.
    QVariantMap parameters{{QStringLiteral("mobile"), mobile}};
    if (!smstype.isEmpty())
        parameters.insert(QStringLiteral("smstype"), smstype);
    QSAccount::post(QStringLiteral("/api/home/sms"), parameters, context, std::move(reply), std::move(failure));
}

} // namespace QSNVerificationCode
