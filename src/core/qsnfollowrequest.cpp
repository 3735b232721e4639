#include "qsnfollowrequest.h"

#include "appuserinformation.h"
#include "qsnnetworkrequest.h"
#include "qsnreplyenvelope.h"
#include "trkmodel.h"

#include "platform/base/appconfig.h"

namespace QSNFollowRequest {

bool Answer::taken() const
{
    return !transportFailed && QSNReplyEnvelope::isContentSuccess(reply);
}

void send(bool follow, const QString &uid, QObject *context, std::function<void(const Answer &answer)> done)
{
    const QVariantMap parameters{{QStringLiteral("uid"), uid},
                                 {QStringLiteral("token"), AppUserInformation::shareUserInformation()->GetToken()}};
    // The request layer skips both blocks once `context` is gone, and the
    // reader does for the time the reply is read.
    QSNNetworkRequest::requestManager()->POST_N(
        qh::AppConfig::instance().contentUrl(follow ? kFollowAction : kUnfollowAction), parameters,
        [context, done](QNetworkReply *, const QByteArray &bytes) {
            TRKModel::parseJSONInBackground(bytes, context, [done](const QVariant &parsed) {
                if (done)
                    done(Answer{parsed, false, QString()});
            });
        },
        [context, done](QNetworkReply *, const QSNNetworkError &error) {
            const QString message = QSNNetworkRequest::handleError(error);
            // A failure never overtakes an earlier reply still being read.
            TRKModel::afterPendingReplies(context, [done, message] {
                if (done)
                    done(Answer{QVariant(), true, message});
            });
        },
        context);
}

} // namespace QSNFollowRequest
