#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace qh {

// Stand-in of the social share service's partner login. No partner app or
// authorisation screen exists here: a login answers, on the next turn of
// the event loop, with a scripted account (set by a test, or the settings
// key "partners/<platform>Account" holding a JSON object with the fields
// below, or a sample account of that platform) and response code 200.
//
// Like a real authorisation, the answer carries back the state text the
// caller sent, so the caller can tell its own attempt from a stray answer.
class SocialLogin
{
public:
    // A partner account as the service hands it out; any field may be empty.
    struct Account
    {
        QString userName;
        QString usid;
        QString accessToken;
        QString iconURL;
        QString openId;
    };

    struct Response
    {
        int responseCode = 0;   // 200: authorised
        QString state;          // echoed from the request
    };
    using Completion = std::function<void(const Response &response)>;

    static SocialLogin *shared();

    // Runs the login of the platform ("wxsession", "sina", "qq") over
    // `presentingPage`. The completion is skipped when `presentingPage` is
    // gone by the time the answer comes.
    void login(const QString &platformName, QObject *presentingPage, const QString &state, Completion completion);

    // The logged-in partner accounts, keyed by platform name.
    [[nodiscard]] QMap<QString, Account> accounts() const { return m_accounts; }

    // --- Scripting (tests) ---------------------------------------------------
    void setScriptedAccount(const QString &platformName, const Account &account);
    void setScriptedResponseCode(int code) { m_responseCode = code; }
    // Answers with this state instead of the one sent (a stray answer).
    void setScriptedState(const std::optional<QString> &state) { m_stateOverride = state; }
    // Platform names of the logins asked for, in order.
    [[nodiscard]] QStringList requestedLogins() const { return m_requested; }
    void reset();

private:
    SocialLogin() = default;
    [[nodiscard]] Account accountFor(const QString &platformName) const;

    QMap<QString, Account> m_scripted;
    QMap<QString, Account> m_accounts;
    int m_responseCode = 200;
    std::optional<QString> m_stateOverride;
    QStringList m_requested;
};

} // namespace qh
