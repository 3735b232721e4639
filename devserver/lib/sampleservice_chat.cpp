// Private messages and blocks.
#include "sampleservice.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace qh::dev {

namespace {

// Message returned with kNeedLogin by every handler in this file when userFor finds no session for
// the request.
const QString kChatLoginFirst = QStringLiteral("请先登录");

} // namespace

// Rebuilds the message store from scratch, but m_blocks is only added to here and never cleared,
// so entries already in it survive a reload.
void SampleService::loadChatWorld()
{
    // Kept in sending order: the conversation list takes a thread's last
    // entry as its newest message.
    m_messages.clear();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const QJsonValue &entry : readJson(QStringLiteral("world/messages.json")).toArray()) {
        const QJsonObject o = entry.toObject();
        Message m;
        // Ids are 1-based positions in load order, so the third entry gets "3". chatSend continues
        // the same scheme with size() + 1.
        m.id = QString::number(m_messages.size() + 1);
        m.from = o.value(QStringLiteral("from")).toString();
        m.to = o.value(QStringLiteral("to")).toString();
        m.text = o.value(QStringLiteral("text")).toString();
        // Times are relative to load time: minutesAgo 5 gives ctime = now - 300 seconds. A missing
        // minutesAgo reads as 0, which means now.
        m.ctime = now - o.value(QStringLiteral("minutesAgo")).toInt() * 60;
        m.read = o.value(QStringLiteral("read")).toBool();
        // A missing state defaults to 1 (delivered). A 0 marks a message that never reached its
        // reader, which chatMessages and chatConversations hide from that reader.
        m.state = o.value(QStringLiteral("state")).toInt(1);
        m_messages.append(m);
    }
    // Users who blocked someone before the run began (an author who blocked
    // the sample reader, so the chat shows its blocked notice).
    for (const QJsonValue &entry : readJson(QStringLiteral("world/blocks.json")).toArray()) {
        const QJsonObject o = entry.toObject();
        const QString uid = o.value(QStringLiteral("uid")).toString();
        for (const QJsonValue &blocked : o.value(QStringLiteral("blocked")).toArray())
            m_blocks[uid].insert(blocked.toString());
    }
}

// Either sends a new message or, when "id" is given, resends an earlier one. A block in either
// direction still stores the message, with state 0, and returns its id and state under error code
// 1 so the client can mark it failed.
Reply SampleService::chatSend(const RecordedRequest &request)
{
    const User *user = userFor(request);
    if (!user)
        return content(QJsonValue::Null, kChatLoginFirst, kNeedLogin);
    const QString to = param(request, QStringLiteral("touid"));
    const QString text = param(request, QStringLiteral("text"));
    const QString resendId = param(request, QStringLiteral("id"));
    if (to.isEmpty())
        return content(QJsonValue::Null, QStringLiteral("参数错误"), 1);
    if (to == user->uid)
        return content(QJsonValue::Null, QStringLiteral("不能给自己发私信"), 1);
    // Only the emptiness check trims the text; the stored text keeps its surrounding whitespace.
    if (text.trimmed().isEmpty())
        return content(QJsonValue::Null, QStringLiteral("消息内容不能为空"), 1);

    // value() returns an empty set for a user who never blocked anyone, so these lookups never add
    // entries to m_blocks.
    const bool iBlocked = m_blocks.value(user->uid).contains(to);
    const bool theyBlocked = m_blocks.value(to).contains(user->uid);
    const int state = (iBlocked || theyBlocked) ? 0 : 1;

    Message *message = nullptr;
    // A resend must name a message this user sent to this same partner. The loop runs to the end,
    // so the last match wins, and the newly posted text is ignored.
    if (!resendId.isEmpty()) {
        for (Message &m : m_messages) {
            if (m.id == resendId && m.from == user->uid && m.to == to)
                message = &m;
        }
        if (!message)
            return content(QJsonValue::Null, QStringLiteral("消息不存在"), 1);
        // With max, a resend after a block is lifted turns a failed 0 into 1, but it never turns a
        // delivered message back into 0.
        message->state = std::max(message->state, state);
    } else {
        Message m;
        m.id = QString::number(m_messages.size() + 1);
        m.from = user->uid;
        m.to = to;
        m.text = text;
        m.ctime = QDateTime::currentSecsSinceEpoch();
        m.state = state;
        m_messages.append(m);
        message = &m_messages.last();
    }
    // A message that reaches its reader is news for them: their "信" goes up.
    if (state == 1)
        m_seenBadges[to].remove(kMessagesTab);
    const QJsonObject data{{QStringLiteral("id"), message->id}, {QStringLiteral("state"), message->state}};
    // iBlocked is checked first, so when both users block each other the sender gets the "you
    // blocked them" text.
    if (iBlocked)
        return content(data, QStringLiteral("你已屏蔽对方,请先取消屏蔽"), 1);
    if (theyBlocked)
        return content(data, QStringLiteral("对方已将你屏蔽,消息发送失败"), 1);
    return content(data, QStringLiteral("发送成功"));
}

// Answers one page of the thread between the session user and touid, together with the block flags
// in both directions. Viewing a page marks the received messages on it as read.
Reply SampleService::chatMessages(const RecordedRequest &request)
{
    const User *user = userFor(request);
    if (!user)
        return content(QJsonValue::Null, kChatLoginFirst, kNeedLogin);
    const QString other = param(request, QStringLiteral("touid"));
    if (other.isEmpty())
        return content(QJsonValue::Null, QStringLiteral("参数错误"), 1);

    // Newest first for paging; each page is then shown oldest first.
    QList<Message *> thread;
    // Walking m_messages backwards yields newest first, because the list is kept in sending order.
    for (auto it = m_messages.rbegin(); it != m_messages.rend(); ++it) {
        Message &m = *it;
        const bool mine = m.from == user->uid && m.to == other;
        // A message the other party blocked never reached them, but the
        // sender still sees it (with its failed mark).
        const bool theirs = m.from == other && m.to == user->uid && m.state == 1;
        if (mine || theirs)
            thread.append(&m);
    }
    // Pages hold 10 messages each. With 13 messages and page 2, from is 10, and i runs from
    // min(20, 13) - 1 = 12 down to 10, so the three oldest messages come out oldest first. A page
    // past the end leaves the loop unrun and returns an empty list.
    const qsizetype from = qsizetype(pageOf(request) - 1) * 10;
    QJsonArray list;
    for (qsizetype i = std::min(from + 10, thread.size()) - 1; i >= from; --i) {
        Message *m = thread.at(i);
        // Only messages on the returned page are marked read, and that lowers the unread counts
        // chatConversations reports.
        if (m->to == user->uid)
            m->read = true;
        const QJsonObject author = person(m->from);
        list.append(QJsonObject{{QStringLiteral("id"), m->id},
                                {QStringLiteral("uid"), m->from},
                                {QStringLiteral("avatar"), author.value(QStringLiteral("avatar"))},
                                {QStringLiteral("ctime"), double(m->ctime)},
                                {QStringLiteral("msgfrom"), m->from == other ? 1 : 0},
                                {QStringLiteral("msgtype"), QStringLiteral("text")},
                                {QStringLiteral("text"), m->text},
                                {QStringLiteral("state"), m->state}});
    }
    return content(QJsonObject{{QStringLiteral("myblock"), m_blocks.value(user->uid).contains(other) ? 1 : 0},
                               {QStringLiteral("hisblock"), m_blocks.value(other).contains(user->uid) ? 1 : 0},
                               {QStringLiteral("msglist"), list}});
}

// Groups the user's messages by partner, keeping each partner's latest message and unread count,
// then sorts the rows newest first and pages them.
Reply SampleService::chatConversations(const RecordedRequest &request)
{
    const User *user = userFor(request);
    if (!user)
        return content(QJsonArray(), kChatLoginFirst, kNeedLogin);

    struct Conversation {
        const Message *last = nullptr;
        int unread = 0;
    };
    QHash<QString, Conversation> byPartner;
    for (const Message &m : std::as_const(m_messages)) {
        QString partner;
        // Sent messages always count, including failed ones, while received messages count only if
        // delivered. This matches what chatMessages shows.
        if (m.from == user->uid)
            partner = m.to;
        else if (m.to == user->uid && m.state == 1)
            partner = m.from;
        else
            continue;
        Conversation &c = byPartner[partner];
        // Because the loop follows sending order, the final overwrite leaves the newest message.
        c.last = &m; // messages are kept in sending order
        if (m.to == user->uid && !m.read)
            ++c.unread;
    }
    QList<QPair<QString, Conversation>> rows;
    for (auto it = byPartner.cbegin(); it != byPartner.cend(); ++it)
        rows.append({it.key(), it.value()});
    // Ties on ctime are broken by numeric id, newest first. For ids "12" and "9", toInt puts "12"
    // first, where comparing the strings would have put "9" first.
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
        return a.second.last->ctime != b.second.last->ctime ? a.second.last->ctime > b.second.last->ctime
                                                            : a.second.last->id.toInt() > b.second.last->id.toInt();
    });
    QJsonArray all;
    for (const auto &[partner, conversation] : std::as_const(rows)) {
        const QJsonObject who = person(partner);
        all.append(QJsonObject{{QStringLiteral("touid"), partner},
                               {QStringLiteral("username"), who.value(QStringLiteral("username"))},
                               {QStringLiteral("avatar"), who.value(QStringLiteral("avatar"))},
                               {QStringLiteral("text"), conversation.last->text},
                               {QStringLiteral("ctime"), conversation.last->ctime},
                               {QStringLiteral("isnew"), conversation.unread}});
    }
    return content(pageSlice(all, pageOf(request)));
}

// Sets or lifts a one-way block by the session user on touid. isblock must be exactly "1" or "0".
Reply SampleService::block(const RecordedRequest &request)
{
    const User *user = userFor(request);
    if (!user)
        return content(QJsonValue::Null, kChatLoginFirst, kNeedLogin);
    const QString other = param(request, QStringLiteral("touid"));
    const QString flag = param(request, QStringLiteral("isblock"));
    if (other.isEmpty() || (flag != QLatin1String("1") && flag != QLatin1String("0")))
        return content(QJsonValue::Null, QStringLiteral("参数错误"), 1);
    if (other == user->uid)
        return content(QJsonValue::Null, QStringLiteral("不能屏蔽自己"), 1);
    const bool on = flag == QLatin1String("1");
    // Inserting twice or removing an absent uid changes nothing, so repeating a request still
    // reports success. remove through operator[] can leave an empty set behind.
    if (on)
        m_blocks[user->uid].insert(other);
    else
        m_blocks[user->uid].remove(other);
    return content(QJsonObject{{QStringLiteral("isblock"), on ? 1 : 0}},
                   on ? QStringLiteral("屏蔽成功") : QStringLiteral("已取消屏蔽"));
}

Reply SampleService::blockList(const RecordedRequest &request)
{
    const User *user = userFor(request);
    if (!user)
        return content(QJsonArray(), kChatLoginFirst, kNeedLogin);
    QStringList blocked = m_blocks.value(user->uid).values();
    // Sorting is by string, so uid "10" comes before "9".
    std::sort(blocked.begin(), blocked.end());
    QJsonArray rows;
    for (const QString &uid : std::as_const(blocked)) {
        const QJsonObject who = person(uid);
        rows.append(QJsonObject{{QStringLiteral("touid"), uid},
                                {QStringLiteral("username"), who.value(QStringLiteral("username"))},
                                {QStringLiteral("avatar"), who.value(QStringLiteral("avatar"))}});
    }
    return content(rows);
}

} // namespace qh::dev
