#pragma once

#include "core/trkmodel.h"
#include "platform/widgets/alertview.h"

#include <QByteArray>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

namespace qh {
class PhoneApplication;
}

// Remote notifications and the app's own URL scheme: registers for
// notifications, starts the push service client, and opens the article a
// notification or a "com.mirelo.qhz://<id>" URL names on the tab bar's
// selected stack (a notification that arrives while the app runs asks
// first, in an alert).
class QSNConfiguseNotification : public TRKModel, public qh::AlertViewDelegate
{
    Q_OBJECT
public:
    static inline const QString kURLScheme = QStringLiteral("com.mirelo.qhz://");
    // Badge, sound and alert.
    static constexpr int kNotificationTypes = 7;

    static QSNConfiguseNotification *notificationManager();

    // At launch: starts the push client and, when the icon badge number is
    // 1 or more, opens the launch notification's article. Answers whether a
    // launch notification was handed on.
    bool isNotificationMessagerWithApplication(qh::PhoneApplication *application, const QVariantMap &launchOptions);
    void handlePushNotification(const QVariantMap &userInfo);
    // A notification while the app runs: an alert when its "docid" is longer
    // than one character.
    void notificationMessagerWithApplication(qh::PhoneApplication *application, const QVariantMap &userInfo);
    void alertView(qh::AlertView *alert, int buttonIndex) override;
    void __pushViewControllerWithId(const QString &docid);
    void resNotificationWithDeviceToken(const QByteArray &deviceToken);
    // `url` is the URL's full text as it came (see qh::IncomingURL).
    void handleURLSchemeWithURL(const QString &url);

    // The text the platform gives for token bytes: hexadecimal in groups of
    // four bytes between angle brackets ("<0a1b2c3d 4e5f6071>").
    [[nodiscard]] static QString tokenDescription(const QByteArray &token);

    [[nodiscard]] QVariantMap userInfo() const { return _userInfo; }
    // The notification alert on screen, if any: only ever one, the latest.
    [[nodiscard]] qh::AlertView *notificationAlert() const { return m_alert.alert(); }

private:
    QSNConfiguseNotification();
    QVariantMap _userInfo;
    qh::AlertSlot m_alert;
};
