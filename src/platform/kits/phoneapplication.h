#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

namespace qh {

// Keys of the launch options dictionary handed to the delegate at launch.
namespace LaunchOptionsKey {
inline const QString RemoteNotification = QStringLiteral("UIApplicationLaunchOptionsRemoteNotificationKey");
inline const QString URL = QStringLiteral("UIApplicationLaunchOptionsURLKey");
} // namespace LaunchOptionsKey

// Notification types, combinable: badge 1, sound 2, alert 4.
namespace NotificationType {
constexpr int None = 0;
constexpr int Badge = 1;
constexpr int Sound = 2;
constexpr int Alert = 4;
} // namespace NotificationType

class PhoneApplication;

// An incoming URL as its sender wrote it. QUrl rewrites some of them (a
// number as host becomes an IPv4 address: "com.mirelo.qhz://123" reads
// back as "com.mirelo.qhz://0.0.0.123"), so whoever reads ids out of the
// URL reads `text`; url() is for the parts (scheme, host).
struct IncomingURL
{
    QString text;
    [[nodiscard]] QUrl url() const { return QUrl(text); }
};

// Payload of a remote notification as it reaches the delegate.
struct RemoteNotification
{
    QVariantMap userInfo;
};

// Why the registration for remote notifications failed.
struct PushRegistrationError
{
    QString message;
};

// The application delegate: receives the application's events. Every event
// is one overload of `application` (launch, incoming URL with and without
// its source, remote notification, device token, registration failure);
// the state changes have names of their own.
class ApplicationDelegate
{
public:
    virtual ~ApplicationDelegate() = default;
    // Launch with the launch options; the answer is not used.
    virtual bool application(PhoneApplication *app, const QVariantMap &launchOptions) = 0;
    // An incoming URL with the application that sent it.
    virtual bool application(PhoneApplication *app, const IncomingURL &url, const QString &sourceApplication,
                             const QVariant &annotation) = 0;
    // An incoming URL without a source.
    virtual bool application(PhoneApplication *app, const IncomingURL &url) = 0;
    virtual void application(PhoneApplication *app, const RemoteNotification &notification) = 0;
    virtual void application(PhoneApplication *app, const QByteArray &deviceToken) = 0;
    virtual void application(PhoneApplication *, const PushRegistrationError &) {}
    virtual void applicationDidBecomeActive(PhoneApplication *) {}
    virtual void applicationWillResignActive(PhoneApplication *) {}
    virtual void applicationDidEnterBackground(PhoneApplication *) {}
    virtual void applicationWillEnterForeground(PhoneApplication *) {}
    virtual void applicationWillTerminate(PhoneApplication *) {}
};

// The running application as the phone platform presents it: the icon
// badge number, local notifications, the registration for remote
// notifications, the background fetch interval, the status bar and the
// opening of outside URLs. Events from outside (incoming URLs, remote
// notifications, device tokens) enter through `deliver...` and reach the
// delegate. There is no push service on this machine: registering records
// the request and no device token ever arrives unless one is delivered.
class PhoneApplication : public QObject
{
    Q_OBJECT
public:
    static PhoneApplication *sharedApplication();

    void setDelegate(ApplicationDelegate *delegate) { m_delegate = delegate; }
    [[nodiscard]] ApplicationDelegate *delegate() const { return m_delegate; }

    // Calls the delegate's launch with these options, then delivers the
    // URLs given at launch.
    bool launch(const QVariantMap &launchOptions, const QStringList &urls = {});

    // The platform's version as a number (9.0 here: the newer registration
    // roads are taken).
    [[nodiscard]] double systemVersion() const { return m_systemVersion; }
    void setSystemVersion(double version) { m_systemVersion = version; }

    [[nodiscard]] int applicationIconBadgeNumber() const { return m_badgeNumber; }
    void setApplicationIconBadgeNumber(int number);

    void cancelAllLocalNotifications();
    void scheduleLocalNotification(const QVariantMap &notification);
    [[nodiscard]] QVariantList scheduledLocalNotifications() const { return m_scheduled; }
    void setScheduledLocalNotifications(const QVariantList &notifications) { m_scheduled = notifications; }
    [[nodiscard]] int cancelAllCount() const { return m_cancelAllCount; }

    void registerForRemoteNotifications();
    void registerForRemoteNotificationTypes(int types);
    void registerUserNotificationSettings(int types);
    [[nodiscard]] int currentUserNotificationTypes() const;
    [[nodiscard]] int enabledRemoteNotificationTypes() const;
    [[nodiscard]] int remoteRegistrationCount() const { return m_remoteRegistrations; }
    [[nodiscard]] int requestedNotificationTypes() const { return m_requestedTypes; }
    // Whether the user allows notifications (true unless a test says no).
    void setNotificationsAllowed(bool allowed) { m_allowed = allowed; }

    // The platform's minimum interval is 0: wake as often as allowed.
    static constexpr double BackgroundFetchIntervalMinimum = 0.0;
    void setMinimumBackgroundFetchInterval(double seconds);
    [[nodiscard]] double minimumBackgroundFetchInterval() const { return m_fetchInterval; }
    [[nodiscard]] bool backgroundFetchIntervalSet() const { return m_fetchIntervalSet; }

    void setStatusBarStyle(int style) { m_statusBarStyle = style; }
    [[nodiscard]] int statusBarStyle() const { return m_statusBarStyle; }
    void setStatusBarHidden(bool hidden) { m_statusBarHidden = hidden; }
    [[nodiscard]] bool isStatusBarHidden() const { return m_statusBarHidden; }

    // Opens a URL outside the app. Always recorded; handed to the desktop
    // only when the app allows it (never in tests).
    bool openURL(const QUrl &url);
    [[nodiscard]] QList<QUrl> openedURLs() const { return m_opened; }
    void setOpensURLsExternally(bool open) { m_openExternally = open; }

    // The launch options of a start from the command line: the first
    // `--notify` payload (a JSON object) is the notification the app was
    // started from; like the phone, it puts its "aps" → "badge" number on
    // the icon (1 when it names none). The first URL is the launch URL.
    QVariantMap launchOptionsFor(const QStringList &urls, const QStringList &notificationPayloads);
    // A payload given as JSON text; an empty map when it is not an object.
    [[nodiscard]] static QVariantMap notificationFromJson(const QString &json);
    // The icon badge a launch notification's "badge" asks for, read into
    // 0..INT_MAX (1 when absent or unreadable).
    [[nodiscard]] static int badgeNumberOf(const QVariant &badge);

    // Events from outside, handed to the delegate.
    bool deliverURL(const QString &url, const QString &sourceApplication = {});
    void deliverRemoteNotification(const QVariantMap &payload);
    void deliverDeviceToken(const QByteArray &token);
    void deliverRegistrationFailure(const QString &message);
    void deliverDidBecomeActive();

    // Back to a fresh start (tests).
    void reset();

Q_SIGNALS:
    void badgeNumberChanged(int number);

private:
    PhoneApplication() = default;

    ApplicationDelegate *m_delegate = nullptr;
    double m_systemVersion = 9.0;
    int m_badgeNumber = 0;
    QVariantList m_scheduled;
    int m_cancelAllCount = 0;
    int m_remoteRegistrations = 0;
    int m_requestedTypes = NotificationType::None;
    int m_settingsTypes = NotificationType::None;
    bool m_allowed = true;
    double m_fetchInterval = -1;
    bool m_fetchIntervalSet = false;
    int m_statusBarStyle = 0;
    bool m_statusBarHidden = false;
    QList<QUrl> m_opened;
    bool m_openExternally = false;
};

} // namespace qh
