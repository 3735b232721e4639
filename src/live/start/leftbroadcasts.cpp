#include "live/start/leftbroadcasts.h"

#include "core/appuserinformation.h"
#include "core/qsnnetworkrequest.h"
#include "core/qsnreplyenvelope.h"
#include "core/trkmodel.h"
#include "platform/base/appconfig.h"
#include "platform/base/clock.h"
#include "platform/base/logging.h"
#include "platform/base/runningatservice.h"
#include "platform/widgets/alertview.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QSet>

#include <algorithm>

namespace LeftBroadcasts {

namespace {

const QString kKind = QStringLiteral("live");
const QString kUid = QStringLiteral("uid");
const QString kTitle = QStringLiteral("title");
const QString kCateid = QStringLiteral("cateid");
const QString kSentAt = QStringLiteral("sentAt");
const QString kChannelid = QStringLiteral("channelid");
const QString kStopAction = QStringLiteral("LVB&a=stop");
const QString kListAction = QStringLiteral("LVB&a=live");

const QString kAskTitle = QStringLiteral("上次的直播可能还在进行");
const QString kAskMessage = QStringLiteral("“%1”，创建于%2。要结束这场直播吗？");
const QString kKeep = QStringLiteral("保留");
const QString kStop = QStringLiteral("结束直播");

// How far the service's clock may be from the app's, for a channel the
// create made whose answer never came.
constexpr qint64 kClockSlackSecs = 15 * 60;
// The list is newest first: past this many pages no channel of the
// create's time is looked for.
constexpr int kMaxListPages = 10;

using Record = qh::RunningAtService::Record;
using Done = qh::RunningAtService::Done;

// The service has answered for the channel: stopped, or refused for one
// that is not there or not the user's; nothing of it is left to stop. A
// session the service forgot has stopped nothing.
bool stopAnswered(const QSNChange::Outcome &outcome)
{
    return outcome.reply.isValid() && QSNReplyEnvelope::isDictionary(outcome.reply)
        && !QSNReplyEnvelope::isSessionRefusal(outcome.reply);
}

QSNChange::Order stopOrder(const QString &channelid)
{
    QSNChange::Order order;
    order.url = qh::AppConfig::instance().contentUrl(kStopAction);
    order.parameters = {{kChannelid, channelid}};
    order.key = kStopAction + QLatin1Char('\n') + channelid;
    return order;
}

// Whether the user now may act on `record`: logged in as the user who
// started it.
bool withItsUser(const Record &record)
{
    return AppUserInformation::isLogin()
        && AppUserInformation::shareUserInformation()->uid() == record.fields.value(kUid).toString();
}

// Whether a record other than `except` holds `channelid`: a broadcast of
// this run (the page on screen) or one an earlier run's create was told.
bool heldElsewhere(const QString &channelid, const QString &except)
{
    const QList<Record> records = qh::RunningAtService::instance()->records();
    return std::any_of(records.cbegin(), records.cend(), [&](const Record &record) {
        return record.id != except && record.kind == kKind && record.fields.value(kChannelid).toString() == channelid;
    });
}

// A channel the earlier run's create told of: stopped without asking.
void stopTied(const Record &record, const Done &done)
{
    const QString channelid = record.fields.value(kChannelid).toString();
    if (heldElsewhere(channelid, record.id)) {
        done(true);
        return;
    }
    qCInfo(lcApp).noquote() << "stopping the channel an earlier run left on air:" << channelid;
    QSNChange::Order order = stopOrder(channelid);
    order.acted = [done](const QSNChange::Outcome &outcome) { done(stopAnswered(outcome)); };
    order.orphaned = order.acted;
    order.told = [](const QSNChange::Outcome &) { return QSNChange::Told::nothing(); };
    QSNChange::send(std::move(order));
}

// An earlier run's create that was never answered: the service may have
// made its channel, or not; and the user's channels of that title on air
// may as well be another device's. Each that could be it is named to the
// user, one at a time, and stopped on the user's word only.
class Question : public QObject
{
public:
    Question(Record record, Done done)
        : QObject(qh::RunningAtService::instance())
        , m_record(std::move(record))
        , m_done(std::move(done))
    {
    }

    void start()
    {
        m_candidates.clear();
        list(1);
    }

private:
    struct Channel
    {
        QString id;
        // Seconds since the epoch by the service's clock (by the app's, when
        // the list does not say).
        qint64 made = 0;
    };

    [[nodiscard]] qint64 sentAt() const { return m_record.fields.value(kSentAt).toLongLong(); }

    void list(int page)
    {
        QPointer<Question> self(this);
        QSNNetworkRequest::requestManager()->POST_N(
            qh::AppConfig::instance().contentUrl(kListAction), {{QStringLiteral("page"), page}},
            [self, page](QNetworkReply *, const QByteArray &bytes) {
                if (self)
                    self->listed(page, TRKModel::parseJSON(bytes));
            },
            [self](QNetworkReply *, const QSNNetworkError &) {
                if (self)
                    self->finish(false);
            });
    }

    void listed(int page, const QVariant &reply)
    {
        if (!QSNReplyEnvelope::isContentSuccess(reply)) {
            finish(false);
            return;
        }
        const QVariantList rows = QSNReplyEnvelope::data(reply).toList();
        bool pastTheCreate = false;
        for (const QVariant &row : rows) {
            const QVariantMap channel = row.toMap();
            const qint64 made = QSNReplyEnvelope::integerValue(channel.value(QStringLiteral("creatime")));
            if (made > 0 && sentAt() > 0 && made < sentAt() - kClockSlackSecs)
                pastTheCreate = true;
            if (QSNReplyEnvelope::textValue(channel.value(kUid)) != m_record.fields.value(kUid).toString()
                || QSNReplyEnvelope::textValue(channel.value(kTitle)) != m_record.fields.value(kTitle).toString()
                || QSNReplyEnvelope::integerValue(channel.value(QStringLiteral("channel_status"))) != 1)
                continue;
            if (made > 0 && sentAt() > 0 && qAbs(made - sentAt()) > kClockSlackSecs)
                continue;
            // The list names a channel by "relateid" ("sn" as well).
            QString id = QSNReplyEnvelope::textValue(channel.value(QStringLiteral("relateid")));
            if (id.isEmpty())
                id = QSNReplyEnvelope::textValue(channel.value(QStringLiteral("sn")));
            const bool known = std::any_of(m_candidates.cbegin(), m_candidates.cend(),
                                           [&](const Channel &c) { return c.id == id; });
            if (!id.isEmpty() && !known)
                m_candidates.append({id, made > 0 ? made : sentAt()});
        }
        if (!rows.isEmpty() && !pastTheCreate && page < kMaxListPages) {
            list(page + 1);
            return;
        }
        // The oldest first, the likeliest to be the create's own (the list
        // is newest first).
        std::reverse(m_candidates.begin(), m_candidates.end());
        std::stable_sort(m_candidates.begin(), m_candidates.end(),
                         [](const Channel &a, const Channel &b) { return a.made < b.made; });
        ask();
    }

    void ask()
    {
        if (!withItsUser(m_record)) {
            finish(false);
            return;
        }
        // A create of this run out now may have made a channel of that
        // title already: it is this run's, and known once the answer names
        // it. The channels are looked at again then.
        if (QSNChange *create = QSNChange::out(kCreateAction)) {
            qCInfo(lcApp) << "an earlier run's broadcast is looked at once this run's start is answered";
            connect(create, &QObject::destroyed, this, [this] { start(); });
            return;
        }
        while (!m_candidates.isEmpty()) {
            const Channel channel = m_candidates.takeFirst();
            if (m_answered.contains(channel.id) || heldElsewhere(channel.id, m_record.id))
                continue;
            show(channel);
            return;
        }
        finish(true);
    }

    void show(const Channel &channel)
    {
        const QString when = QDateTime::fromSecsSinceEpoch(channel.made).toString(QStringLiteral("M月d日 HH:mm"));
        auto *alert = new qh::AlertView(kAskTitle, kAskMessage.arg(m_record.fields.value(kTitle).toString(), when),
                                        kKeep, {kStop});
        QPointer<Question> self(this);
        auto answered = std::make_shared<bool>(false);
        alert->setHandler([self, channel, answered](int index) {
            *answered = true;
            if (self)
                self->answer(channel, index == 1);
        });
        // Closed unanswered: asked again at a later start.
        connect(alert, &qh::AlertView::dismissed, this, [self, answered] {
            if (self && !*answered)
                self->finish(false);
        });
        qCInfo(lcApp).noquote() << "asking whether to stop a channel an earlier run may have left on air:" << channel.id;
        alert->show();
    }

    void answer(const Channel &channel, bool stop)
    {
        m_answered.insert(channel.id);
        if (!stop) {
            qCInfo(lcApp).noquote() << "a channel an earlier run may have left on air stays, as the user said:" << channel.id;
            ask();
            return;
        }
        if (!withItsUser(m_record)) {
            finish(false);
            return;
        }
        if (heldElsewhere(channel.id, m_record.id)) {
            ask();
            return;
        }
        qCInfo(lcApp).noquote() << "stopping, as the user said, a channel an earlier run may have left on air:"
                                << channel.id;
        QPointer<Question> self(this);
        QSNChange::Order order = stopOrder(channel.id);
        order.acted = [self](const QSNChange::Outcome &outcome) {
            if (!self)
                return;
            // Not known to be stopped: asked again at a later start.
            if (stopAnswered(outcome))
                self->ask();
            else
                self->finish(false);
        };
        order.orphaned = order.acted;
        QSNChange::send(std::move(order));
    }

    void finish(bool settled)
    {
        if (!m_done)
            return;
        std::exchange(m_done, {})(settled);
        deleteLater();
    }

    Record m_record;
    Done m_done;
    QList<Channel> m_candidates;
    // Channels the user has answered for.
    QSet<QString> m_answered;
};

void settleLeft(const Record &record, const Done &done)
{
    // Only its own user may stop it: kept until that user is logged in.
    if (!withItsUser(record)) {
        qCInfo(lcApp) << "a broadcast an earlier run left waits for its user's login";
        done(false);
        return;
    }
    if (!record.fields.value(kChannelid).toString().isEmpty()) {
        stopTied(record, done);
        return;
    }
    (new Question(record, done))->start();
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

void sendStop(const QString &channelid, const QString &record, QWidget *page,
              std::function<void(const QSNChange::Outcome &)> acted,
              std::function<QSNChange::Told(const QSNChange::Outcome &)> told)
{
    QSNChange::Order order = stopOrder(channelid);
    order.page = page;
    const auto answered = [record](const QSNChange::Outcome &outcome) {
        if (!record.isEmpty() && stopAnswered(outcome))
            qh::RunningAtService::instance()->remove(record);
    };
    order.orphaned = answered;
    order.acted = [answered, acted = std::move(acted)](const QSNChange::Outcome &outcome) {
        answered(outcome);
        if (acted)
            acted(outcome);
    };
    order.told = told ? std::move(told) : [](const QSNChange::Outcome &) { return QSNChange::Told::nothing(); };
    QSNChange::send(std::move(order));
}

void registerStopper()
{
    qh::RunningAtService::instance()->setStopper(kKind, settleLeft);
}

} // namespace LeftBroadcasts
