#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

namespace qh {

// Stand-in of the usage-analytics client: started with the service app key,
// a reporting policy and a channel, told the app version, and given named
// events. Events are kept in memory for tests; nothing leaves the machine.
class Analytics
{
public:
    struct Event
    {
        QString id;
        QVariantMap attributes;
    };

    static Analytics *shared();

    void start(const QString &appKey, int reportPolicy, const QString &channelId);
    void setAppVersion(const QString &version);
    void event(const QString &eventId, const QVariantMap &attributes = {});

    [[nodiscard]] bool isStarted() const { return m_started; }
    [[nodiscard]] QString appKey() const { return m_appKey; }
    [[nodiscard]] int reportPolicy() const { return m_policy; }
    [[nodiscard]] QString channelId() const { return m_channel; }
    [[nodiscard]] QString appVersion() const { return m_version; }
    [[nodiscard]] QList<Event> events() const { return m_events; }

    void reset();

private:
    Analytics() = default;
    bool m_started = false;
    QString m_appKey;
    int m_policy = 0;
    QString m_channel;
    QString m_version;
    QList<Event> m_events;
};

} // namespace qh
