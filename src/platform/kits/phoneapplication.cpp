/*
 * Keeps the phone application's state in one process-wide object and passes outside events to the
 * delegate. The badge, notification registration, fetch interval and status bar calls only store
 * values, some of them also noting the call in the KitJournal, and the getters read the values
 * back. Incoming URLs, notifications, device tokens and activation go through the deliver methods,
 * which do nothing, or return false, while no delegate is set. So setDelegate must come before
 * launch for the launch call and the launch URLs to arrive. reset puts every field back to its
 * declared default.
 */
#include "phoneapplication.h"

#include <cmath>
#include <limits>

#include "kitjournal.h"
#include "platform/base/loggableurl.h"
#include "platform/base/logging.h"

#include <QDesktopServices>
#include <QJsonDocument>

namespace qh {

PhoneApplication *PhoneApplication::sharedApplication()
{
    // Created on the first call and never deleted, so the pointer stays valid for every later
    // caller.
    static PhoneApplication *app = new PhoneApplication;
    return app;
}

bool PhoneApplication::launch(const QVariantMap &launchOptions, const QStringList &urls)
{
    bool answer = false;
    // The delegate's answer becomes launch's result; with no delegate it is false and the launch
    // options are dropped.
    if (m_delegate)
        answer = m_delegate->application(this, launchOptions);
    // Delivered after the launch call, one deliverURL each with an empty source application; their
    // answers are ignored.
    for (const QString &url : urls)
        deliverURL(url);
    return answer;
}

void PhoneApplication::setApplicationIconBadgeNumber(int number)
{
    // An equal number emits nothing, so badgeNumberChanged fires only on real changes.
    if (number == m_badgeNumber)
        return;
    m_badgeNumber = number;
    Q_EMIT badgeNumberChanged(number);
}

void PhoneApplication::cancelAllLocalNotifications()
{
    // Counted even when nothing was scheduled, so tests see each cancel call.
    ++m_cancelAllCount;
    m_scheduled.clear();
}

void PhoneApplication::scheduleLocalNotification(const QVariantMap &notification)
{
    m_scheduled.append(notification);
}

void PhoneApplication::registerForRemoteNotifications()
{
    // Only counts and journals the request; nothing here produces a device token, so one arrives
    // only through deliverDeviceToken.
    KitJournal::noteStandIn("remote notifications");
    ++m_remoteRegistrations;
    KitJournal::record(QStringLiteral("app.registerForRemoteNotifications"));
}

void PhoneApplication::registerForRemoteNotificationTypes(int types)
{
    KitJournal::noteStandIn("remote notifications");
    ++m_remoteRegistrations;
    m_requestedTypes = types;
    KitJournal::record(QStringLiteral("app.registerForRemoteNotificationTypes %1").arg(types));
}

void PhoneApplication::registerUserNotificationSettings(int types)
{
    // Sets both type fields, so both currentUserNotificationTypes and
    // enabledRemoteNotificationTypes report these types while notifications are allowed.
    m_requestedTypes = types;
    m_settingsTypes = types;
    KitJournal::record(QStringLiteral("app.registerUserNotificationSettings %1").arg(types));
}

int PhoneApplication::currentUserNotificationTypes() const
{
    // Disallowing keeps the stored types but reports None; allowing again brings them back.
    return m_allowed ? m_settingsTypes : NotificationType::None;
}

int PhoneApplication::enabledRemoteNotificationTypes() const
{
    return m_allowed ? m_requestedTypes : NotificationType::None;
}

void PhoneApplication::setMinimumBackgroundFetchInterval(double seconds)
{
    KitJournal::noteStandIn("background fetch");
    m_fetchInterval = seconds;
    // The flag tells a set interval from the unset default of -1, since 0 is a valid interval.
    m_fetchIntervalSet = true;
    KitJournal::record(QStringLiteral("app.setMinimumBackgroundFetchInterval %1").arg(seconds));
}

bool PhoneApplication::openURL(const QUrl &url)
{
    // Recorded before any check, so invalid, empty and refused URLs also appear in openedURLs.
    m_opened.append(url);
    KitJournal::record(QStringLiteral("app.openURL ") + url.toString());
    if (!url.isValid() || url.isEmpty())
        return false;
    // The phone's own settings pages and its calls exist nowhere on a
    // desktop (a desktop's handler for "tel:" is usually none, and Qt only
    // warns about it): the caller tells the user instead.
    if (!m_openExternally || url.scheme() == QLatin1String("prefs") || url.scheme() == QLatin1String("tel")) {
        qCInfo(lcKit).noquote() << "not opening outside the app:" << loggableUrl(url.toString());
        return false;
    }
    return QDesktopServices::openUrl(url);
}

QVariantMap PhoneApplication::launchOptionsFor(const QStringList &urls, const QStringList &notificationPayloads)
{
    QVariantMap options;
    if (!urls.isEmpty())
        options.insert(LaunchOptionsKey::URL, QUrl(urls.first()));
    if (!notificationPayloads.isEmpty()) {
        const QVariantMap payload = notificationFromJson(notificationPayloads.first());
        if (!payload.isEmpty()) {
            options.insert(LaunchOptionsKey::RemoteNotification, payload);
            // Example: {"aps":{"badge":3}} sets the badge to 3; a payload with no aps or no badge
            // passes an invalid QVariant and sets 1.
            setApplicationIconBadgeNumber(
                badgeNumberOf(payload.value(QStringLiteral("aps")).toMap().value(QStringLiteral("badge"))));
        }
    }
    return options;
}

int PhoneApplication::badgeNumberOf(const QVariant &badge)
{
    // JSON numbers arrive as any size of double: read them into the badge's
    // range instead of converting out of range. Absent or unreadable: 1.
    double number = 0;
    bool ok = false;
    // Only numeric and string types are read; bool, lists, maps and null leave ok false and give
    // 1.
    switch (badge.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        number = badge.toDouble(&ok);
        break;
    case QMetaType::QString:
        // Example: " 7 " trims to "7" and reads as 7; "abc" fails and gives 1.
        number = badge.toString().trimmed().toDouble(&ok);
        break;
    default:
        break;
    }
    // NaN compares false against both bounds, so qBound cannot place it; infinities are clamped
    // below instead.
    if (!ok || std::isnan(number))
        return 1;
    // Clamping as a double keeps the int conversion in range: -5 gives 0, 1e20 gives INT_MAX, 2.7
    // truncates to 2.
    return int(qBound(0.0, number, double(std::numeric_limits<int>::max())));
}

QVariantMap PhoneApplication::notificationFromJson(const QString &json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    // Arrays, scalars and malformed text all yield an empty map here.
    if (!doc.isObject()) {
        qCWarning(lcKit) << "notification payload is not a JSON object; ignored";
        return {};
    }
    return doc.toVariant().toMap();
}

bool PhoneApplication::deliverURL(const QString &url, const QString &sourceApplication)
{
    qCInfo(lcKit).noquote() << "incoming URL" << loggableUrl(url);
    if (!m_delegate)
        return false;
    // Always the overload with a source application, even when it is empty, and always with a null
    // annotation.
    return m_delegate->application(this, IncomingURL{url}, sourceApplication, QVariant());
}

void PhoneApplication::deliverRemoteNotification(const QVariantMap &payload)
{
    if (m_delegate)
        m_delegate->application(this, RemoteNotification{payload});
}

void PhoneApplication::deliverDeviceToken(const QByteArray &token)
{
    if (m_delegate)
        m_delegate->application(this, token);
}

void PhoneApplication::deliverRegistrationFailure(const QString &message)
{
    if (m_delegate)
        m_delegate->application(this, PushRegistrationError{message});
}

void PhoneApplication::deliverDidBecomeActive()
{
    if (m_delegate)
        m_delegate->applicationDidBecomeActive(this);
}

void PhoneApplication::reset()
{
    // Only clears the pointer; the delegate is never owned or deleted here, and no
    // badgeNumberChanged is emitted.
    m_delegate = nullptr;
    m_systemVersion = 9.0;
    m_badgeNumber = 0;
    m_scheduled.clear();
    m_cancelAllCount = 0;
    m_remoteRegistrations = 0;
    m_requestedTypes = NotificationType::None;
    m_settingsTypes = NotificationType::None;
    m_allowed = true;
    m_fetchInterval = -1;
    m_fetchIntervalSet = false;
    m_statusBarStyle = 0;
    m_statusBarHidden = false;
    m_opened.clear();
    m_openExternally = false;
}

} // namespace qh
