/*
 * Answers social login requests later on the event loop, with a response code and state that tests
 * can set. login records the platform, stores an account on a 200 code, and posts the completion
 * so that it never runs inside the call. accountFor picks the account: a scripted one first, then
 * a JSON object from the app config, then a sample built from the platform name.
 */
#include "sociallogin.h"

#include "kitjournal.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

namespace qh {

SocialLogin *SocialLogin::shared()
{
    static SocialLogin service;
    return &service;
}

SocialLogin::Account SocialLogin::accountFor(const QString &platformName) const
{
    if (m_scripted.contains(platformName))
        return m_scripted.value(platformName);
    const QString text = AppConfig::instance().value(QStringLiteral("partners/") + platformName + QStringLiteral("Account"));
    if (!text.isEmpty()) {
        // Text that is not a JSON object gives an empty object, so every field is empty rather
        // than taken from the sample.
        const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
        return {o.value(QStringLiteral("userName")).toString(), o.value(QStringLiteral("usid")).toString(),
                o.value(QStringLiteral("accessToken")).toString(), o.value(QStringLiteral("iconURL")).toString(),
                o.value(QStringLiteral("openId")).toString()};
    }
    // Example: platform "qq" gives usid "sample-qq-usid", token "sample-qq-token", openId
    // "sample-qq-openid" and no icon URL.
    const QString tag = QStringLiteral("sample-") + platformName;
    return {QStringLiteral("青禾合作用户"), tag + QStringLiteral("-usid"), tag + QStringLiteral("-token"), QString(),
            tag + QStringLiteral("-openid")};
}

void SocialLogin::login(const QString &platformName, QObject *presentingPage, const QString &state,
                        Completion completion)
{
    KitJournal::noteStandIn("social login");
    KitJournal::record(QStringLiteral("social.login ") + platformName);
    m_requested.append(platformName);
    // Code and state are captured now, so changing them after login does not change this answer.
    const int code = m_responseCode;
    const QString answeredState = m_stateOverride.value_or(state);
    // Any other code leaves an account stored earlier for this platform in place.
    if (code == 200)
        m_accounts.insert(platformName, accountFor(platformName));
    QPointer<QObject> page(presentingPage);
    QObject *context = presentingPage ? presentingPage : QCoreApplication::instance();
    // Zero delay runs the completion on a later pass of the event loop; with the page as context,
    // destroying the page cancels it.
    QTimer::singleShot(0, context, [page, hadPage = presentingPage != nullptr, code, answeredState,
                                    completion = std::move(completion)] {
        // A page that was given but is gone, or an empty completion, means no answer at all;
        // without a page the application object keeps the call alive.
        if ((hadPage && !page) || !completion)
            return;
        completion(Response{code, answeredState});
    });
}

void SocialLogin::setScriptedAccount(const QString &platformName, const Account &account)
{
    m_scripted.insert(platformName, account);
}

void SocialLogin::reset()
{
    m_scripted.clear();
    m_accounts.clear();
    m_responseCode = 200;
    m_stateOverride.reset();
    m_requested.clear();
}

} // namespace qh
