/*
 * Keeps what the app hands the push client in one process-wide object: start stores the app key
 * and launch options and marks it started, the setters store flags, and each notification and
 * device token is appended in arrival order. Every call is noted in the KitJournal, and the start
 * log says only whether the app key is set, never the key.
 */
#include "pushservice.h"

#include "kitjournal.h"
#include "platform/base/logging.h"

namespace qh {

PushService *PushService::shared()
{
    static PushService *service = new PushService;
    return service;
}

void PushService::start(const QString &appKey, const QVariantMap &launchOptions)
{
    KitJournal::noteStandIn("push service");
    m_started = true;
    m_appKey = appKey;
    m_launchOptions = launchOptions;
    KitJournal::record(QStringLiteral("push.start"));
    qCInfo(lcKit, "push service: started, app key %s", appKey.isEmpty() ? "missing" : "set");
}

void PushService::setLogEnabled(bool enabled)
{
    m_logEnabled = enabled;
    KitJournal::record(QStringLiteral("push.setLogEnabled %1").arg(enabled));
}

void PushService::setAutoAlert(bool enabled)
{
    m_autoAlert = enabled;
    KitJournal::record(QStringLiteral("push.setAutoAlert %1").arg(enabled));
}

void PushService::handleRemoteNotification(const QVariantMap &payload)
{
    m_notifications.append(payload);
    KitJournal::record(QStringLiteral("push.handleRemoteNotification"));
}

void PushService::registerDeviceToken(const QByteArray &token)
{
    m_tokens.append(token);
    KitJournal::record(QStringLiteral("push.registerDeviceToken"));
}

void PushService::reset()
{
    *this = PushService();
}

} // namespace qh
