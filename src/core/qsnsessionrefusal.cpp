#include "core/qsnsessionrefusal.h"

#include "core/appuserinformation.h"
#include "core/qsnreplyenvelope.h"
#include "core/trkmodel.h"
#include "platform/base/logging.h"

namespace {
// A refusal is a few dozen bytes; longer replies are not read twice.
constexpr qsizetype kMaxRefusalBytes = 4096;
} // namespace

QSNSessionRefusal *QSNSessionRefusal::instance()
{
    static auto *refusal = new QSNSessionRefusal;
    return refusal;
}

QSNHttp::Completion QSNSessionRefusal::watched(const QString &sentToken, QSNHttp::Completion completion)
{
    return [sentToken, completion = std::move(completion)](QNetworkReply *reply, const QByteArray &bytes,
                                                           const QSNNetworkError &error) {
        // Known before the caller reads the answer, told after what the
        // caller hands on to the reply reader.
        const bool refused = !error.isError() && instance()->refuses(sentToken, bytes);
        if (completion)
            completion(reply, bytes, error);
        if (refused)
            instance()->tellAfterPendingReplies(sentToken);
    };
}

bool QSNSessionRefusal::isLoginRefusal(const QByteArray &bytes)
{
    if (bytes.size() > kMaxRefusalBytes || !bytes.contains("1010"))
        return false;
    return QSNReplyEnvelope::isSessionRefusal(TRKModel::parseJSON(bytes));
}

bool QSNSessionRefusal::refuses(const QString &sentToken, const QByteArray &bytes)
{
    if (sentToken.isEmpty() || m_told == sentToken || !isLoginRefusal(bytes)
        || AppUserInformation::shareUserInformation()->GetToken() != sentToken) {
        return false;
    }
    ++m_pending;
    return true;
}

void QSNSessionRefusal::tellAfterPendingReplies(const QString &sentToken)
{
    TRKModel::afterPendingReplies(this, [this, sentToken] {
        --m_pending;
        // Gone meanwhile (a logout, another login) or told already.
        if (AppUserInformation::shareUserInformation()->GetToken() != sentToken || m_told == sentToken)
            return;
        m_told = sentToken;
        qCInfo(lcApp) << "the service no longer knows the session";
        Q_EMIT sessionRefused(sentToken);
    });
}

bool QSNSessionRefusal::speaksFor(const QVariant &reply) const
{
    return (m_pending > 0 || m_showing) && QSNReplyEnvelope::isSessionRefusal(reply);
}
