#pragma once

#include <QByteArray>
#include <QList>
#include <QVariantMap>

namespace qh {

// Stand-in of the remote push service client: it is started with the
// service app key and the launch options, given the device token and
// handed each notification that arrives while the app runs. Nothing is
// sent anywhere; what it is given is kept for tests to read.
class PushService
{
public:
    static PushService *shared();

    void start(const QString &appKey, const QVariantMap &launchOptions);
    void setLogEnabled(bool enabled);
    void setAutoAlert(bool enabled);
    void handleRemoteNotification(const QVariantMap &payload);
    void registerDeviceToken(const QByteArray &token);

    [[nodiscard]] bool isStarted() const { return m_started; }
    [[nodiscard]] QString appKey() const { return m_appKey; }
    [[nodiscard]] QVariantMap launchOptions() const { return m_launchOptions; }
    [[nodiscard]] bool logEnabled() const { return m_logEnabled; }
    [[nodiscard]] bool autoAlert() const { return m_autoAlert; }
    [[nodiscard]] QList<QVariantMap> handledNotifications() const { return m_notifications; }
    [[nodiscard]] QList<QByteArray> deviceTokens() const { return m_tokens; }

    void reset();

private:
    PushService() = default;
    bool m_started = false;
    QString m_appKey;
    QVariantMap m_launchOptions;
    bool m_logEnabled = true;
    bool m_autoAlert = true;
    QList<QVariantMap> m_notifications;
    QList<QByteArray> m_tokens;
};

} // namespace qh
