/*
 * Delivers named notifications through the single posted() signal. Each observer is a lambda
 * connected to that signal with its owner as context, so Qt drops the connection when the owner is
 * destroyed. The lambda filters by name and, optionally, by sender. m_entries remembers each
 * owner, name and connection so that removeObserver() can disconnect them early.
 */
#include "notificationcenter.h"

namespace qh {

NotificationCenter *NotificationCenter::defaultCenter()
{
    // Made on first use and never deleted.
    static NotificationCenter *center = new NotificationCenter;
    return center;
}

void NotificationCenter::addObserver(QObject *owner, const QString &name, Handler handler, QObject *sender)
{
    Q_ASSERT(owner);
    if (!owner || !handler)
        return;
    QPointer<QObject> wantedSender(sender);
    // Kept apart from the pointer: once a wanted sender is destroyed, wantedSender reads null, and
    // the filter then blocks everything instead of accepting every sender.
    const bool filtered = sender != nullptr;
    auto connection = connect(this, &NotificationCenter::posted, owner,
        [name, handler = std::move(handler), wantedSender, filtered](const Notification &n) {
            if (n.name != name)
                return;
            if (filtered && (!wantedSender || n.sender != wantedSender))
                return;
            handler(n);
        });
    // The connection ends with its owner; its book-keeping entry goes here.
    m_entries.removeIf([](const Entry &e) { return e.owner.isNull(); });
    m_entries.append({owner, name, connection});
}

void NotificationCenter::removeObserver(QObject *owner)
{
    m_entries.removeIf([&](const Entry &e) {
        if (e.owner != owner)
            return false;
        disconnect(e.connection);
        return true;
    });
}

void NotificationCenter::removeObserver(QObject *owner, const QString &name)
{
    m_entries.removeIf([&](const Entry &e) {
        if (e.owner != owner || e.name != name)
            return false;
        disconnect(e.connection);
        return true;
    });
}

void NotificationCenter::post(const QString &name, QObject *sender, const QVariantMap &userInfo)
{
    Q_EMIT posted(Notification{name, sender, userInfo});
}

} // namespace qh
