#pragma once

#include "platform/kits/phoneapplication.h"
#include "platform/views/appwindow.h"
#include "qsntabbarcontroller.h"
#include "screenshotview.h"

#include <QObject>
#include <QPointer>

#include <functional>


// The application delegate: creates the window, shows the welcome pages on
// the first start and the launch advertisement otherwise, registers the
// notification, share and analytics services, starts the version check,
// lays the swipe-back backdrop under everything and asks for the start-up
// data. Afterwards it receives every application event (incoming URLs,
// notifications, the device token, becoming active) and the tab bar's
// selection events.
class QSAppDelegate : public QObject, public qh::ApplicationDelegate
{
    Q_OBJECT
public:
    using PayURLHandler = std::function<void(const QString &urlText)>;

    QSAppDelegate();
    ~QSAppDelegate() override;

    // The shared application's delegate (this object once installed).
    static QSAppDelegate *appDelegate();
    static QSAppDelegate *shareAppDelegate();

    // Launch.
    bool application(qh::PhoneApplication *app, const QVariantMap &launchOptions) override;
    // Incoming URL: the app's scheme, the WeChat Pay return, the Alipay
    // result (host "safepay", answered YES), else the share client's answer.
    bool application(qh::PhoneApplication *app, const qh::IncomingURL &url, const QString &sourceApplication,
                     const QVariant &annotation) override;
    bool application(qh::PhoneApplication *app, const qh::IncomingURL &url) override;
    void application(qh::PhoneApplication *app, const qh::RemoteNotification &notification) override;
    void application(qh::PhoneApplication *app, const QByteArray &deviceToken) override;
    void application(qh::PhoneApplication *app, const qh::PushRegistrationError &error) override;
    void applicationDidBecomeActive(qh::PhoneApplication *app) override;

    // Tab bar delegate.
    bool tabBarController(QSNTabBarController *tabBarController, qh::Page *viewController);
    void tabBarControllerDidSelect(QSNTabBarController *tabBarController, qh::Page *viewController);
    // Makes this object the tab bar's delegate (once; later calls change nothing).
    void becomeTabBarDelegate(QSNTabBarController *tabBar);

    // The pay page's handler of incoming URLs (the WeChat Pay return), set
    // by the payment pages; until then incoming URLs skip that step.
    static void setPayURLHandler(PayURLHandler handler);

    [[nodiscard]] qh::AppWindow *window() const { return m_window; }
    void setWindow(qh::AppWindow *window) { m_window = window; }
    [[nodiscard]] ScreenShotView *screenshotView() const { return m_screenshotView; }
    void setScreenshotView(ScreenShotView *view) { m_screenshotView = view; }
    // "1" once notifications are allowed; empty until a device token came.
    [[nodiscard]] QString pushset() const { return m_pushset; }
    void setPushset(const QString &pushset) { m_pushset = pushset; }
    [[nodiscard]] QString dvtoken() const { return m_dvtoken; }
    void setDvtoken(const QString &dvtoken) { m_dvtoken = dvtoken; }

private:
    QPointer<qh::AppWindow> m_window;
    QPointer<ScreenShotView> m_screenshotView;
    QPointer<QSNTabBarController> m_delegateOf;
    QString m_pushset;
    QString m_dvtoken;
};
