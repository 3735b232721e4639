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

bool QSNSessionRefusal::isLoginRefusal(const QByteArray &bytes)
{
    if (bytes.size() > kMaxRefusalBytes || !bytes.contains("1010"))
        return false;
    const QVariant reply = TRKModel::parseJSON(bytes);
    return QSNReplyEnvelope::isDictionary(reply) && QSNReplyEnvelope::errcode(reply) == kNeedLogin;
}

void QSNSessionRefusal::check(const QString &sentToken, const QByteArray &bytes)
{
    if (sentToken.isEmpty() || !isLoginRefusal(bytes))
        return;
    TRKModel::afterPendingReplies(this, [this, sentToken] {
        // Gone meanwhile (a logout, another login) or told already.
        if (AppUserInformation::shareUserInformation()->GetToken() != sentToken || m_told == sentToken)
            return;
        m_told = sentToken;
        qCInfo(lcApp) << "the service no longer knows the session";
        Q_EMIT sessionRefused(sentToken);
    });
}
