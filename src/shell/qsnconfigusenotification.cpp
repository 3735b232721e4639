/*
 * Sends incoming notifications and app URLs to an article on the tab bar's selected stack. The
 * singleton registers for remote notifications when it is constructed. The launch path, a
 * notification arriving while the app runs, the alert's answer and the URL scheme all end in
 * __pushViewControllerWithId with a docid. _userInfo keeps the latest payload, so the alert's
 * answer, which comes later, has an article to open. The device token goes to the push service
 * and, as hex text without brackets, to the app delegate.
 */
#include "qsnconfigusenotification.h"

#include "qsappdelegate.h"
#include "qsnarticleopener.h"

#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/kits/phoneapplication.h"
#include "platform/kits/pushservice.h"

#include <QLocale>

#include <cmath>

namespace {
// Null values, maps and lists give the empty text. Numbers are handled below, and everything else
// gives its toString text.
QString docidOf(const QVariantMap &payload)
{
    const QVariant v = payload.value(QStringLiteral("docid"));
    if (TRKModel::isNull(v) || v.typeId() == QMetaType::QVariantMap || v.typeId() == QMetaType::QVariantList)
        return {};
    if (v.typeId() == QMetaType::Double) {
        // A number in the payload reads as its plain digits ("123", not
        // "123.0"), when it is a whole number a 64-bit integer holds; any
        // other reads as its shortest text, never through an out-of-range
        // conversion.
        const double d = v.toDouble();
        // Both bounds, -2^63 inclusive and 2^63 exclusive, are exact doubles, so qint64(d) stays
        // in range. For example, 123.0 gives "123" and 1.5 goes to the shortest-text branch.
        if (std::isfinite(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0 && d == std::trunc(d))
            return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    return v.toString();
}
} // namespace

QSNConfiguseNotification *QSNConfiguseNotification::notificationManager()
{
    static QSNConfiguseNotification *manager = new QSNConfiguseNotification;
    return manager;
}

QSNConfiguseNotification::QSNConfiguseNotification()
{
    qh::PhoneApplication *app = qh::PhoneApplication::sharedApplication();
    // Versions below 8 use the single older registration call. Version 8 and later register first
    // and then state the notification types.
    if (app->systemVersion() < 8.0) {
        app->registerForRemoteNotificationTypes(kNotificationTypes);
    } else {
        app->registerForRemoteNotifications();
        app->registerUserNotificationSettings(kNotificationTypes);
    }
}

bool QSNConfiguseNotification::isNotificationMessagerWithApplication(qh::PhoneApplication *application,
                                                                     const QVariantMap &launchOptions)
{
    qh::PushService *push = qh::PushService::shared();
    push->start(qh::AppConfig::instance().value(QStringLiteral("keys/service")), launchOptions);
    push->setLogEnabled(false);
    application->cancelAllLocalNotifications();
    // Without a positive icon badge number the launch payload is never read. The push client has
    // already started in either case.
    if (application->applicationIconBadgeNumber() <= 0)
        return false;
    const QVariant payload = launchOptions.value(qh::LaunchOptionsKey::RemoteNotification);
    application->cancelAllLocalNotifications();
    application->setApplicationIconBadgeNumber(0);
    application->setScheduledLocalNotifications({});
    // By this point the badge and the scheduled notifications are already cleared, even though
    // false is returned.
    if (payload.typeId() != QMetaType::QVariantMap)
        return false;
    handlePushNotification(payload.toMap());
    return true;
}

void QSNConfiguseNotification::handlePushNotification(const QVariantMap &userInfo)
{
    // Any value counts, the empty text included; a JSON null is no value.
    if (TRKModel::isNull(userInfo.value(QStringLiteral("docid"))))
        return;
    // Stored before opening, so userInfo() shows the payload that was opened.
    _userInfo = userInfo;
    __pushViewControllerWithId(docidOf(userInfo));
}

void QSNConfiguseNotification::notificationMessagerWithApplication(qh::PhoneApplication *application,
                                                                   const QVariantMap &userInfo)
{
    qh::PushService *push = qh::PushService::shared();
    push->setAutoAlert(false);
    push->handleRemoteNotification(userInfo);
    application->cancelAllLocalNotifications();
    application->setApplicationIconBadgeNumber(0);
    application->setScheduledLocalNotifications({});
    if (application->applicationIconBadgeNumber() > 0)
        application->setApplicationIconBadgeNumber(0);

    // An empty or one-character docid, such as "7" or the number 7, gets no alert. The badge has
    // been cleared anyway.
    if (docidOf(userInfo).size() <= 1)
        return;
    _userInfo = userInfo;
    auto *alert = new qh::AlertView(userInfo.value(QStringLiteral("title")).toString(),
                                    userInfo.value(QStringLiteral("summary")).toString(), QStringLiteral("取消"),
                                    {QStringLiteral("确定")});
    alert->setDelegate(this);
    // One notification alert at a time: the newest takes the place of one
    // still unanswered (whose answer would open the newest article too).
    m_alert.replace(alert);
}

void QSNConfiguseNotification::alertView(qh::AlertView *, int buttonIndex)
{
    // Index 0 is the cancel button. Any other index opens the docid of whatever payload is stored
    // at the time of the answer.
    if (buttonIndex == 0)
        return;
    __pushViewControllerWithId(docidOf(_userInfo));
}

void QSNConfiguseNotification::__pushViewControllerWithId(const QString &docid)
{
    QSNArticleOpener::pushArticle(QSNArticleOpener::selectedTabStack(), docid);
}

QString QSNConfiguseNotification::tokenDescription(const QByteArray &token)
{
    QString text = QStringLiteral("<");
    const QByteArray hex = token.toHex();
    // Each byte is two hex characters, so a group of 8 characters is four bytes. A shorter last
    // group is kept, and an empty token gives "<>".
    for (qsizetype i = 0; i < hex.size(); i += 8) {
        if (i > 0)
            text += QLatin1Char(' ');
        text += QString::fromLatin1(hex.mid(i, 8));
    }
    return text + QLatin1Char('>');
}

void QSNConfiguseNotification::resNotificationWithDeviceToken(const QByteArray &deviceToken)
{
    qh::PushService::shared()->registerDeviceToken(deviceToken);
    QString text = tokenDescription(deviceToken);
    // Strips every leading and trailing bracket and keeps the spaces between groups, so
    // "<0a1b2c3d>" becomes "0a1b2c3d".
    while (text.startsWith(QLatin1Char('<')) || text.startsWith(QLatin1Char('>')))
        text.remove(0, 1);
    while (text.endsWith(QLatin1Char('<')) || text.endsWith(QLatin1Char('>')))
        text.chop(1);
    // Without an app delegate, the token reaches only the push service.
    if (QSAppDelegate *delegate = QSAppDelegate::shareAppDelegate())
        delegate->setDvtoken(text);
    // The token addresses this device: say that it came, not what it is.
    qCInfo(lcApp) << "deviceToken2 registered," << deviceToken.size() << "bytes";
}

void QSNConfiguseNotification::handleURLSchemeWithURL(const QString &text)
{
    // contains, not startsWith: the scheme may appear anywhere in the text.
    if (!text.contains(kURLScheme))
        return;
    const QString docid = text.split(QStringLiteral("//")).last();
    // "com.mirelo.qhz://" with nothing after it names no article.
    if (docid.isEmpty()) {
        qCInfo(lcApp) << "app URL without a document id; nothing to open";
        return;
    }
    __pushViewControllerWithId(docid);
}
