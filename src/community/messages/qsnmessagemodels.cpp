/*
 * Fills the message models from reply variants, one record per dictionary entry. The conversation
 * list and block list models append each new batch to the records they already hold. The chat
 * model puts each new page in front of the messages it holds. holdsSent reads a fresh first page
 * to tell whether a sent text arrived.
 */
#include "community/messages/qsnmessagemodels.h"

#include "core/qsnreplyenvelope.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMessages, "qinghe.messages")

void QSMessagerListModel::setResult(const QVariant &list)
{
    // A reply that is not a list adds nothing. Each list is appended, never cleared here.
    if (list.typeId() != QMetaType::QVariantList)
        return;
    for (const QVariant &entry : list.toList())
        m_datas.append(TRKModel::create<QSMessagerListResult>(entry));
}

bool QSNMyMessageModel::setMessageResults(const QVariant &reply)
{
    const QVariantMap data = QSNReplyEnvelope::data(reply).toMap();
    // The block states are taken even from a reply without messages.
    m_myblock = QSNReplyEnvelope::integerValue(data.value(QStringLiteral("myblock")));
    m_hisblock = QSNReplyEnvelope::integerValue(data.value(QStringLiteral("hisblock")));
    const QVariant msglist = data.value(QStringLiteral("msglist"));
    // A missing or non-list "msglist" counts as empty, so the method returns true.
    const QVariantList entries = msglist.typeId() == QMetaType::QVariantList ? msglist.toList() : QVariantList();
    if (entries.isEmpty())
        return true;
    QList<QSNMyMessageResultPtr> page;
    page.reserve(entries.size() + m_datas.size());
    for (const QVariant &entry : entries)
        page.append(TRKModel::create<QSNMyMessageResult>(entry));
    // The new page goes first. For example, held [c, d] and reply [a, b] give [a, b, c, d].
    page.append(m_datas);
    m_datas = std::move(page);
    return false;
}

std::optional<bool> QSNMyMessageModel::holdsSent(const QVariant &reply, const QString &text, const QStringList &shownIds)
{
    if (!QSNReplyEnvelope::isContentSuccess(reply))
        return std::nullopt;
    const QVariant msglist = QSNReplyEnvelope::data(reply).toMap().value(QStringLiteral("msglist"));
    if (msglist.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    for (const QVariant &entry : msglist.toList()) {
        const QSNMyMessageResultPtr message = TRKModel::create<QSNMyMessageResult>(entry);
        // Messages already listed in shownIds are skipped, so an earlier message with the same
        // words does not count as this send.
        if (message && message->msgfrom() == 0 && message->text() == text && !shownIds.contains(message->id()))
            return true;
    }
    return false;
}

void QSNShieldindListModel::setResults(const QVariant &reply)
{
    const QVariant data = QSNReplyEnvelope::data(reply);
    if (data.typeId() != QMetaType::QVariantList)
        return;
    for (const QVariant &entry : data.toList()) {
        qCDebug(lcMessages).noquote() << "odj" << QSNReplyEnvelope::textValue(entry.toMap().value(QStringLiteral("touid")));
        m_datas.append(TRKModel::create<QSNShieldindListResult>(entry));
    }
}
