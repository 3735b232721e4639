#include "live/start/leftbroadcasts.h"

#include "core/appuserinformation.h"
#include "core/qsnnetworkrequest.h"
#include "core/qsnreplyenvelope.h"
#include "core/qsnsessionrefusal.h"
#include "core/trkmodel.h"
#include "platform/base/appconfig.h"
#include "platform/base/clock.h"
#include "platform/base/logging.h"
#include "platform/base/runningatservice.h"

#include <memory>

namespace LeftBroadcasts {

namespace {

const QString kKind = QStringLiteral("live");
const QString kUid = QStringLiteral("uid");
const QString kTitle = QStringLiteral("title");
const QString kCateid = QStringLiteral("cateid");
const QString kSentAt = QStringLiteral("sentAt");
const QString kChannelid = QStringLiteral("channelid");
// How far the service's clock may be from the app's, for a channel the
// create made whose answer never came.
constexpr qint64 kClockSlackSecs = 15 * 60;

using Done = qh::RunningAtService::Done;

void stopChannel(const QString &channelid, const Done &done)
{
    qCInfo(lcApp).noquote() << "stopping the channel an earlier run left on air:" << channelid;
    QSNNetworkRequest::requestManager()->POST_N(
        qh::AppConfig::instance().contentUrl(QStringLiteral("LVB&a=stop")), {{kChannelid, channelid}},
        [done](QNetworkReply *, const QByteArray &bytes) {
            const QVariant reply = TRKModel::parseJSON(bytes);
            if (!QSNReplyEnvelope::isDictionary(reply)) {
                done(false);
                return;
            }
            // Stopped, or refused for a channel that is not there or not the
            // user's: nothing left to stop. A session the service no longer
            // knows stops it after a later start's login.
            done(!QSNReplyEnvelope::isSessionRefusal(reply));
        },
        [done](QNetworkReply *, const QSNNetworkError &) { done(false); });
}

// The user's channel on air that the unanswered create made: the same
// title, made around the moment it was sent.
QString channelOnAir(const QVariant &reply, const qh::RunningAtService::Record &record)
{
    const QVariantList rows = QSNReplyEnvelope::data(reply).toList();
    const qint64 sentAt = record.fields.value(kSentAt).toLongLong();
    for (const QVariant &row : rows) {
        const QVariantMap channel = row.toMap();
        if (QSNReplyEnvelope::textValue(channel.value(kUid)) != record.fields.value(kUid).toString()
            || QSNReplyEnvelope::textValue(channel.value(kTitle)) != record.fields.value(kTitle).toString()
            || QSNReplyEnvelope::integerValue(channel.value(QStringLiteral("channel_status"))) != 1)
            continue;
        const qint64 made = QSNReplyEnvelope::integerValue(channel.value(QStringLiteral("creatime")));
        if (made > 0 && sentAt > 0 && qAbs(made - sentAt) > kClockSlackSecs)
            continue;
        // The list names a channel by "relateid" ("sn" as well).
        QString id = QSNReplyEnvelope::textValue(channel.value(QStringLiteral("relateid")));
        if (id.isEmpty())
            id = QSNReplyEnvelope::textValue(channel.value(QStringLiteral("sn")));
        if (!id.isEmpty())
            return id;
    }
    return {};
}

void stopLeft(const qh::RunningAtService::Record &record, const Done &done)
{
    AppUserInformation *user = AppUserInformation::shareUserInformation();
    // Only its own user may stop it: kept until that user is logged in.
    if (!AppUserInformation::isLogin() || user->uid() != record.fields.value(kUid).toString()) {
        qCInfo(lcApp) << "a broadcast an earlier run left waits for its user's login";
        done(false);
        return;
    }
    const QString channelid = record.fields.value(kChannelid).toString();
    if (!channelid.isEmpty()) {
        stopChannel(channelid, done);
        return;
    }
    // The create was never answered: the service may have made the
    // channel all the same. Its newest channels come first.
    QSNNetworkRequest::requestManager()->POST_N(
        qh::AppConfig::instance().contentUrl(QStringLiteral("LVB&a=live")), {{QStringLiteral("page"), 1}},
        [done, record](QNetworkReply *, const QByteArray &bytes) {
            const QVariant reply = TRKModel::parseJSON(bytes);
            if (!QSNReplyEnvelope::isContentSuccess(reply)) {
                done(false);
                return;
            }
            const QString found = channelOnAir(reply, record);
            if (found.isEmpty()) {
                qCInfo(lcApp) << "an unanswered broadcast start of an earlier run made nothing on air";
                done(true);
                return;
            }
            stopChannel(found, done);
        },
        [done](QNetworkReply *, const QSNNetworkError &) { done(false); });
}

} // namespace

QString createSent(const QString &title, const QString &cateid)
{
    return qh::RunningAtService::instance()->add(
        kKind, {{kUid, AppUserInformation::shareUserInformation()->uid()},
                {kTitle, title},
                {kCateid, cateid},
                {kSentAt, qh::Clock::instance()->now().toSecsSinceEpoch()}});
}

void createAnswered(const QString &record, const QString &channelid)
{
    if (channelid.isEmpty())
        qh::RunningAtService::instance()->remove(record);
    else
        qh::RunningAtService::instance()->update(record, {{kChannelid, channelid}});
}

void stopped(const QString &record)
{
    if (!record.isEmpty())
        qh::RunningAtService::instance()->remove(record);
}

void registerStopper()
{
    qh::RunningAtService::instance()->setStopper(kKind, stopLeft);
}

} // namespace LeftBroadcasts
