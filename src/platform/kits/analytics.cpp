/*
 * Records what the app tells the analytics client. start and setAppVersion keep their arguments,
 * event appends to an in-memory list, and each call is also recorded in the kit journal. shared()
 * returns one instance made on first use.
 */
#include "analytics.h"

#include "kitjournal.h"
#include "platform/base/logging.h"

namespace qh {

Analytics *Analytics::shared()
{
    static Analytics *analytics = new Analytics;
    return analytics;
}

void Analytics::start(const QString &appKey, int reportPolicy, const QString &channelId)
{
    KitJournal::noteStandIn("analytics");
    m_started = true;
    m_appKey = appKey;
    m_policy = reportPolicy;
    m_channel = channelId;
    KitJournal::record(QStringLiteral("analytics.start %1").arg(reportPolicy));
}

void Analytics::setAppVersion(const QString &version)
{
    m_version = version;
    KitJournal::record(QStringLiteral("analytics.setAppVersion ") + version);
}

void Analytics::event(const QString &eventId, const QVariantMap &attributes)
{
    m_events.append(Event{eventId, attributes});
    KitJournal::record(QStringLiteral("analytics.event ") + eventId);
    qCDebug(lcKit) << "analytics event" << eventId;
}

// Assigns a freshly built object, so every field returns to its default: not started, no events.
void Analytics::reset()
{
    *this = Analytics();
}

} // namespace qh
