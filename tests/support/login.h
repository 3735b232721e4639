#pragma once

// A user of the sample world logged in, and following authors, without the
// pages; the login gate's page recorded instead of shown.

#include "core/appuserinformation.h"
#include "core/qsnnetworkrequest.h"
#include "core/qsnreplyenvelope.h"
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
    if (!QTest::qWaitFor([done] { return *done; }, 60000))
        return {};
    const QVariantMap reply = TRKModel::parseJSON(*bytes).toMap();
    AppUserInformation::shareUserInformation()->appStoredUserInformation(reply.value(QStringLiteral("data")));
    return AppUserInformation::shareUserInformation()->GetToken();
}

// The content service's reply to `route` with `fields`, read as the app
// reads replies; invalid when no answer came (a transport failure, or none
// within a minute).
inline QVariant askContent(const QString &route, const QVariantMap &fields)
{
    auto done = std::make_shared<bool>(false);
    auto reply = std::make_shared<QVariant>();
    QSNNetworkRequest::requestManager()->POST_N(
        AppConfig::instance().contentUrl(route), fields,
        [done, reply](QNetworkReply *, const QByteArray &bytes) {
            *reply = TRKModel::parseJSON(bytes);
            *done = true;
        },
        [done](QNetworkReply *, const QSNNetworkError &) { *done = true; });
    if (!QTest::qWaitFor([done] { return *done; }, 60000))
        return {};
    return *reply;
}

// The logged-in user follows the authors `uids` through the service, one
// after another. True only when the service took every follow ("errcode" 0
// for that author) and keeps it: the author's space says the user follows.
[[nodiscard]] inline bool followAuthors(const QStringList &uids)
{
    const QString token = AppUserInformation::shareUserInformation()->GetToken();
    if (token.isEmpty()) {
        qWarning("followAuthors: nobody is logged in");
        return false;
    }
    for (const QString &uid : uids) {
        const QVariant followed = askContent(QStringLiteral("Zone&a=follow"),
                                             {{QStringLiteral("uid"), uid}, {QStringLiteral("token"), token}});
        const QVariantMap data = QSNReplyEnvelope::data(followed).toMap();
        if (!QSNReplyEnvelope::isContentSuccess(followed) || QSNReplyEnvelope::textValue(data.value(QStringLiteral("uid"))) != uid
            || QSNReplyEnvelope::integerValue(data.value(QStringLiteral("followed"))) != 1) {
            qWarning("followAuthors: the follow of %s was not taken (%s)", qPrintable(uid),
                     qPrintable(QSNReplyEnvelope::errmsg(followed)));
            return false;
        }
        const QVariant space = askContent(QStringLiteral("Zone&a=space"),
                                          {{QStringLiteral("uid"), uid}, {QStringLiteral("token"), token}});
        const QVariantMap author = QSNReplyEnvelope::data(space).toMap().value(QStringLiteral("author")).toMap();
        if (!QSNReplyEnvelope::isContentSuccess(space)
            || QSNReplyEnvelope::integerValue(author.value(QStringLiteral("followed"))) != 1) {
            qWarning("followAuthors: the service does not keep the follow of %s (%s)", qPrintable(uid),
                     qPrintable(QSNReplyEnvelope::errmsg(space)));
            return false;
        }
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
