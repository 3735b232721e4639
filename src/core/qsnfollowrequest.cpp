#include "qsnfollowrequest.h"

#include "appuserinformation.h"
#include "qsnnetworkrequest.h"
#include "qsnreplyenvelope.h"
#include "trkmodel.h"

#include "platform/base/appconfig.h"

#include <memory>
#include <utility>

namespace QSNFollowRequest {

bool Answer::taken() const
{
    return !transportFailed && QSNReplyEnvelope::isContentSuccess(reply);
}

namespace {

// A request out runs `ended` once it is out no more. It stays out while the
// request layer holds its blocks: they go with an answer handled, and with
// a request that ended without one, whose blocks are dropped unheard.
class Ticket
{
public:
    explicit Ticket(std::function<void()> ended) : m_ended(std::move(ended)) {}
    ~Ticket() { finish(); }
    Q_DISABLE_COPY_MOVE(Ticket)

    void finish()
    {
        if (m_ended)
            std::exchange(m_ended, {})();
    }

private:
    std::function<void()> m_ended;
};

} // namespace

QString requestKey(bool follow, const QString &uid)
{
    return (follow ? QLatin1Char('+') : QLatin1Char('-')) + uid;
}

void send(bool follow, const QString &uid, QObject *context, std::function<void(const Answer &answer)> done,
          std::function<void()> ended)
{
    const auto ticket = std::make_shared<Ticket>(std::move(ended));
    const auto answered = [ticket, done = std::move(done)](const Answer &answer) {
        ticket->finish();
        if (done)
            done(answer);
    };
    const QVariantMap parameters{{QStringLiteral("uid"), uid},
                                 {QStringLiteral("token"), AppUserInformation::shareUserInformation()->GetToken()}};
    // The request layer skips both blocks once `context` is gone, and the
    // reader does for the time the reply is read.
    QSNNetworkRequest::requestManager()->POST_N(
        qh::AppConfig::instance().contentUrl(follow ? kFollowAction : kUnfollowAction), parameters,
        [context, answered](QNetworkReply *, const QByteArray &bytes) {
            TRKModel::parseJSONInBackground(bytes, context, [answered](const QVariant &parsed) {
                answered(Answer{parsed, false, QString()});
            });
        },
        [context, answered](QNetworkReply *, const QSNNetworkError &error) {
            const QString message = QSNNetworkRequest::handleError(error);
            // A failure never overtakes an earlier reply still being read.
            TRKModel::afterPendingReplies(context, [answered, message] {
                answered(Answer{QVariant(), true, message});
            });
        },
        context);
}

} // namespace QSNFollowRequest
