// Registration, SMS codes, password and profile changes.
#include "formdata.h"
#include "passwordhash.h"
#include "sampleservice.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace qh::dev {

namespace {

// No text message is ever sent; every code is this one.
const QString kSmsCode = QStringLiteral("123456");

// Accepts exactly eleven digits with a leading 1: "13800138000" passes, while "1380013800" (ten
// digits) and "+8613800138000" fail.
bool isMobile(const QString &text)
{
    // Static, so the pattern is built once and reused on every call.
    static const QRegularExpression mobile(QStringLiteral("^1\\d{10}$"));
    return mobile.match(text).hasMatch();
}

} // namespace

// The returned pointer points into m_smsTokens, so any insert into or removal from that hash makes
// it invalid. The session must have been issued for this same mobile number. An empty token is
// refused even if the hash holds one.
SampleService::SmsSession *SampleService::smsSession(const QString &token, const QString &mobile)
{
    const auto it = m_smsTokens.find(token);
    if (token.isEmpty() || it == m_smsTokens.end() || it->mobile != mobile)
        return nullptr;
    return &it.value();
}

// Any smstype other than "password" or "mobile" gets a code whatever the number's state. Each call
// adds a new unverified session and leaves earlier ones for the number in place.
Reply SampleService::smsCode(const RecordedRequest &request)
{
    const QString mobile = param(request, QStringLiteral("mobile"));
    if (!isMobile(mobile))
        return account(QJsonValue::Null, QStringLiteral("手机号码格式不正确"), 1);
    // What the code is for decides which numbers may have one: a reset
    // needs a registered number, a new binding a free one. Registration
    // refuses a taken number when the account is made.
    const QString type = param(request, QStringLiteral("smstype"));
    const bool taken = std::any_of(m_users.cbegin(), m_users.cend(), [&](const User &u) { return u.mobile == mobile; });
    if (type == QLatin1String("password") && !taken)
        return account(QJsonValue::Null, QStringLiteral("该手机号码尚未注册"), 1);
    if (type == QLatin1String("mobile") && taken)
        return account(QJsonValue::Null, QStringLiteral("该手机号码已绑定其他账号"), 1);
    // The token is the 40-character hex SHA-1 of the number plus a random 64-bit value, so two
    // requests for one number get different tokens.
    const QString token = QString::fromLatin1(
        QCryptographicHash::hash(mobile.toUtf8() + QByteArray::number(QRandomGenerator::system()->generate64()),
                                 QCryptographicHash::Sha1)
            .toHex());
    m_smsTokens.insert(token, SmsSession{mobile, false});
    return account(QJsonObject{{QStringLiteral("token"), token}}, QStringLiteral("验证码已发送,请注意查收"));
}

// Only registerUser reads the verified flag. resetPassword and bindMobile check the code again on
// their own request instead.
Reply SampleService::checkSmsCode(const RecordedRequest &request)
{
    const QString mobile = param(request, QStringLiteral("mobile"));
    const QString token = param(request, QStringLiteral("token"));
    SmsSession *session = smsSession(token, mobile);
    if (!session)
        return account(QJsonValue::Null, QStringLiteral("请先获取验证码"), 1);
    if (param(request, QStringLiteral("txt")) != kSmsCode)
        return account(QJsonValue::Null, QStringLiteral("验证码错误"), 1);
    session->verified = true;
    return account(QJsonObject{{QStringLiteral("token"), token}}, QStringLiteral("验证成功"));
}

// A stored hash takes precedence, and once one exists the sample password is not consulted. An
// empty sample password never matches, so an empty `given` cannot log in a user without one.
bool SampleService::User::passwordIs(const QString &given) const
{
    if (!passwordHash.isEmpty())
        return PasswordHash::matches(given, passwordHash);
    return !samplePassword.isEmpty() && given == samplePassword;
}

// Clearing the sample password means only the hash is checked from now on, and hasPassword()
// becomes true.
void SampleService::User::setPassword(const QString &password)
{
    samplePassword.clear();
    passwordHash = PasswordHash::make(password);
}

// Checks run in order: verified session, non-empty name, password length, then duplicate mobile or
// name. A failure leaves the session in place, so the client can retry with the same token.
Reply SampleService::registerUser(const RecordedRequest &request)
{
    const QString mobile = param(request, QStringLiteral("mobile"));
    // The name is trimmed before the empty and duplicate checks, so " Ann " clashes with an
    // existing "Ann".
    const QString name = param(request, QStringLiteral("username")).trimmed();
    const QString password = param(request, QStringLiteral("passwd"));
    const SmsSession *session = smsSession(param(request, QStringLiteral("token")), mobile);
    if (!session || !session->verified)
        return account(QJsonValue::Null, QStringLiteral("请先验证手机号码"), 1);
    if (name.isEmpty())
        return account(QJsonValue::Null, QStringLiteral("请输入昵称"), 1);
    // size() counts UTF-16 code units, so six Chinese characters pass.
    if (password.size() < 6)
        return account(QJsonValue::Null, QStringLiteral("密码不能少于6位"), 1);
    for (const User &user : std::as_const(m_users)) {
        if (user.mobile == mobile)
            return account(QJsonValue::Null, QStringLiteral("手机号码已经注册"), 1);
        if (user.username == name)
            return account(QJsonValue::Null, QStringLiteral("昵称已被使用"), 1);
    }
    User user;
    // The uid follows from the list length: with 3 users the new uid is "10103".
    user.uid = QString::number(10100 + m_users.size());
    user.mobile = mobile;
    user.username = name;
    user.setPassword(password);
    user.profile = {{QStringLiteral("uid"), user.uid},
                    {QStringLiteral("username"), name},
                    {QStringLiteral("nickname"), name},
                    {QStringLiteral("mobile"), mobile},
                    {QStringLiteral("avatar"), QJsonValue::Null},
                    {QStringLiteral("email"), QJsonValue::Null},
                    {QStringLiteral("platform"), QStringLiteral("iOS")},
                    {QStringLiteral("state"), 1}};
    m_users.append(user);
    // Dropping the verified session stops the same token from making a second account.
    m_smsTokens.remove(param(request, QStringLiteral("token")));
    // Registration also logs in: the reply carries a fresh session token.
    return account(loginPayload(user, issueToken(user.uid)), QStringLiteral("注册成功"));
}

// This does not need the verified flag. The code in "txt" is checked here directly, together with
// the session.
Reply SampleService::resetPassword(const RecordedRequest &request)
{
    const QString mobile = param(request, QStringLiteral("mobile"));
    const QString password = param(request, QStringLiteral("passwd"));
    if (!smsSession(param(request, QStringLiteral("token")), mobile))
        return account(QJsonValue::Null, QStringLiteral("请先获取验证码"), 1);
    if (param(request, QStringLiteral("txt")) != kSmsCode)
        return account(QJsonValue::Null, QStringLiteral("验证码错误"), 1);
    if (password.size() < 6)
        return account(QJsonValue::Null, QStringLiteral("密码不能少于6位"), 1);
    // Only the first user with this number who has a password is changed. A number held only by a
    // partner login with no password falls through to "not registered".
    for (User &user : m_users) {
        if (user.mobile == mobile && user.hasPassword()) {
            user.setPassword(password);
            m_smsTokens.remove(param(request, QStringLiteral("token")));
            return account(QJsonValue::Null, QStringLiteral("密码重置成功"));
        }
    }
    return account(QJsonValue::Null, QStringLiteral("该手机号码尚未注册"), 1);
}

// A multipart body means an avatar upload; any other body is treated as a password change.
Reply SampleService::modifyUser(const RecordedRequest &request)
{
    User *user = userFor(request);
    if (!user)
        return account(QJsonValue::Null, QStringLiteral("请先登录"), kNeedLogin);

    const QByteArray type = request.headers.value("content-type");
    if (type.toLower().startsWith("multipart/form-data")) {
        QList<UploadedFile> files;
        parseMultipart(request.body, type, &files);
        // Only the first non-empty "avatar" part is used, and other parts are skipped.
        for (const UploadedFile &file : std::as_const(files)) {
            if (file.field != QLatin1String("avatar") || file.data.isEmpty())
                continue;
            // The index comes from the count of uploads so far: with 2 stored, this becomes
            // "/uploads/avatar_10103_3.jpg" for uid 10103.
            const QString path = QStringLiteral("/uploads/avatar_%1_%2.jpg").arg(user->uid).arg(m_uploads.size() + 1);
            m_uploads.insert(path, file.data);
            storeUpload(path, file.data);
            // Written as the sample files write it: a later run on another
            // port still finds it.
            user->profile.insert(QStringLiteral("avatar"), QStringLiteral("{{base}}") + path);
            // The reply gives the full address for this run, while the profile keeps the
            // "{{base}}" form.
            return account(QJsonObject{{QStringLiteral("avatar"), m_base + path}}, QStringLiteral("头像修改成功"));
        }
        return account(QJsonValue::Null, QStringLiteral("请选择头像图片"), 1);
    }

    const QString password = param(request, QStringLiteral("passwd"));
    // A partner login has no password yet: its first one needs none before it.
    const QString original = param(request, QStringLiteral("origpwd"));
    // A user with a password must send it as "origpwd". A user without one must send an empty
    // "origpwd".
    if (user->hasPassword() ? !user->passwordIs(original) : !original.isEmpty())
        return account(QJsonValue::Null, QStringLiteral("原密码错误"), 1);
    // The length is checked only after the original password passes, so a wrong original is
    // reported first.
    if (password.size() < 6)
        return account(QJsonValue::Null, QStringLiteral("密码不能少于6位"), 1);
    user->setPassword(password);
    return account(QJsonValue::Null, QStringLiteral("密码修改成功"));
}

Reply SampleService::bindMobile(const RecordedRequest &request)
{
    User *user = userFor(request);
    if (!user)
        return account(QJsonValue::Null, QStringLiteral("请先登录"), kNeedLogin);
    const QString mobile = param(request, QStringLiteral("mobile"));
    // The token comes from "smstoken" here, unlike "token" in registration and reset.
    if (!smsSession(param(request, QStringLiteral("smstoken")), mobile))
        return account(QJsonValue::Null, QStringLiteral("请先获取验证码"), 1);
    if (param(request, QStringLiteral("txt")) != kSmsCode)
        return account(QJsonValue::Null, QStringLiteral("验证码错误"), 1);
    for (const User &other : std::as_const(m_users)) {
        // A number already on this same user passes, so binding it again succeeds.
        if (other.mobile == mobile && other.uid != user->uid)
            return account(QJsonValue::Null, QStringLiteral("该手机号码已绑定其他账号"), 1);
    }
    user->mobile = mobile;
    // The profile copy is updated too, so later profile replies show the new number.
    user->profile.insert(QStringLiteral("mobile"), mobile);
    m_smsTokens.remove(param(request, QStringLiteral("smstoken")));
    return account(QJsonObject{{QStringLiteral("mobile"), mobile}}, QStringLiteral("绑定成功"));
}

} // namespace qh::dev
