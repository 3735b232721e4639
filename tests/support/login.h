#pragma once

// A user of the sample world logged in, and following authors, without the
// pages; the login gate's page recorded instead of shown.

#include "core/appuserinformation.h"
#include "core/qsnnetworkrequest.h"
#include "core/trkmodel.h"
#include "platform/base/appconfig.h"

#include <QNetworkReply>
#include <QObject>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>

namespace qh::test {

// Logs the sample user in through the account service and stores the
// session; returns the new token (empty on failure).
inline QString loginSampleUser(const QString &mobile = QStringLiteral("13800000000"),
                               const QString &password = QStringLiteral("123456"))
{
    auto done = std::make_shared<bool>(false);
    auto bytes = std::make_shared<QByteArray>();
    QSNNetworkRequest::requestManager()->POST(
        AppConfig::instance().accountUrl(QStringLiteral("home/login")),
        {{QStringLiteral("username"), mobile}, {QStringLiteral("passwd"), password}},
        [done, bytes](QNetworkReply *, const QByteArray &b) {
            *bytes = b;
            *done = true;
        },
        [done](QNetworkReply *, const QSNNetworkError &) { *done = true; });
    if (!QTest::qWaitFor([done] { return *done; }, 5000))
        return {};
    const QVariantMap reply = TRKModel::parseJSON(*bytes).toMap();
    AppUserInformation::shareUserInformation()->appStoredUserInformation(reply.value(QStringLiteral("data")));
    return AppUserInformation::shareUserInformation()->GetToken();
}

// The logged-in user follows the authors `uids` through the service, one
// after another; false when the service did not answer one of them.
[[nodiscard]] inline bool followAuthors(const QStringList &uids)
{
    const QString token = AppUserInformation::shareUserInformation()->GetToken();
    for (const QString &uid : uids) {
        auto answered = std::make_shared<bool>(false);
        QSNNetworkRequest::requestManager()->POST_N(
            AppConfig::instance().contentUrl(QStringLiteral("Zone&a=follow")),
            {{QStringLiteral("uid"), uid}, {QStringLiteral("token"), token}},
            [answered](QNetworkReply *, const QByteArray &) { *answered = true; },
            [answered](QNetworkReply *, const QSNNetworkError &) { *answered = true; });
        if (!QTest::qWaitFor([answered] { return *answered; }, 5000))
            return false;
    }
    return true;
}

// The login gate's page, recorded instead of shown: a test logs in and runs
// the kept block, or drops it (a cancelled login).
class RecordingLoginPresenter : public AppLoginPresenter
{
public:
    struct State
    {
        int presented = 0;
        QObject *fromPage = nullptr;
        std::function<void()> loginBlock;
        QObject token;
    };

    explicit RecordingLoginPresenter(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }

    // Installs a fresh recorder into the session and hands back its state.
    static std::shared_ptr<State> install()
    {
        auto state = std::make_shared<State>();
        AppUserInformation::setLoginPresenter(std::make_unique<RecordingLoginPresenter>(state));
        return state;
    }

    QObject *presentLogin(QObject *fromPage, std::function<void()> loginBlock, std::function<void()>) override
    {
        ++m_state->presented;
        m_state->fromPage = fromPage;
        m_state->loginBlock = std::move(loginBlock);
        return &m_state->token;
    }
    void dismissLogin(QObject *) override {}

private:
    std::shared_ptr<State> m_state;
};

} // namespace qh::test
