#include "app/wiring/appstart.h"

#include "app/wiring/appwiring.h"
#include "core/appuserinformation.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/base/profile.h"
#include "platform/base/securefile.h"
#include "platform/base/userdefaults.h"
#include "platform/kits/incomingchannel.h"
#include "platform/kits/phoneapplication.h"
#include "platform/views/appwindow.h"
#include "platform/views/page.h"
#include "platform/widgets/alertview.h"
#include "shell/qsappdelegate.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QSettings>

#include <cstdio>
#include <cstring>

AppStart::AppStart(qh::LaunchOptions options)
    : m_options(std::move(options))
{
}

AppStart::~AppStart() = default;

bool AppStart::prepare()
{
    if (m_prepared)
        return true;

    // 1. The profile, before anything reads or writes what the app keeps.
    qh::Profile::setRoot(m_options.profileDir);
    // What Qt keeps for itself in the user's settings (the file dialog's
    // last folder and history, QtProject.conf) stays in the profile too.
    if (!qh::Profile::root().isEmpty()) {
        const QString qtSettings = qh::Profile::dataDir() + QStringLiteral("/qt-settings");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, qtSettings);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, qtSettings);
    }
    // A store opened for an earlier profile of this process (a test's)
    // reads this one's instead.
    qh::UserDefaults::standard()->reload();

    // 2. The settings.
    if (!m_options.configFile.isEmpty() && !qh::AppConfig::instance().load(m_options.configFile)) {
        std::fprintf(stderr, "qinghe: cannot read the settings file %s\n", qPrintable(m_options.configFile));
        m_exitCode = 2;
        return false;
    }

    // 3. One app per profile: the first start holds the profile for its
    // whole life; a later start hands what it was given to it and ends.
    m_channel = std::make_unique<qh::IncomingChannel>();
    const QString profile = qh::Profile::dataDir();
    switch (m_channel->claimOrHandOver(m_options.urls, m_options.notifications)) {
    case qh::IncomingChannel::Start::Claimed:
        break;
    case qh::IncomingChannel::Start::Unwritable: {
        const int error = qh::Profile::writeError(profile);
        std::fprintf(stderr,
                     "qinghe: this profile cannot be written (%s): %s.\n"
                     "Free some space or make it writable, or start with another --profile DIR.\n",
                     qPrintable(profile),
                     error != 0 ? std::strerror(error)
                                : qPrintable(QStringLiteral("its lock file %1 cannot be made")
                                                 .arg(qh::IncomingChannel::lockFileName())));
        m_exitCode = 4;
        return false;
    }
    case qh::IncomingChannel::Start::HandedOver:
        qCInfo(lcApp) << "handed over to the running app";
        m_exitCode = 0;
        return false;
    case qh::IncomingChannel::Start::Queued:
        std::fprintf(stderr,
                     "qinghe: another qinghe is using this profile (%s) and is busy or stopped;\n"
                     "it has been sent what this start was given and opens it as soon as it runs on.\n",
                     qPrintable(profile));
        m_exitCode = 0;
        return false;
    case qh::IncomingChannel::Start::Busy:
        std::fprintf(stderr,
                     "qinghe: another qinghe is using this profile (%s) and did not answer.\n"
                     "Wait for it to finish starting, close it, or start with another --profile DIR.\n",
                     qPrintable(profile));
        m_exitCode = 4;
        return false;
    case qh::IncomingChannel::Start::NoPlace:
        std::fprintf(stderr,
                     "qinghe: another qinghe is using this profile (%s), and this start cannot hand over to it:\n"
                     "there is no private folder for the hand-over socket (%s).\n"
                     "Close the other one, or start with another --profile DIR.\n",
                     qPrintable(profile), qPrintable(qh::IncomingChannel::socketProblem()));
        m_exitCode = 4;
        return false;
    }
    // Holding the profile, what a killed writer left beside a store is
    // nobody's: a copy of the store, session included.
    qh::SecureFile::removeLeftovers(qh::Profile::userDefaultsFile());
    qh::SecureFile::removeLeftovers(qh::Profile::keychainFile());
    if (!m_channel->listen())
        qCWarning(lcApp) << "incoming URLs from later starts will not reach this app";

    qh::FirstPaint::setQuitOnReport(m_options.quitAfterFirstPaint);

    // 4. The events the pages follow and every page made by class name.
    wireApp();

    m_prepared = true;
    return true;
}

QSAppDelegate *AppStart::launch()
{
    Q_ASSERT_X(m_prepared, "AppStart::launch", "launched before prepare()");
    endLaunch();

    // 5. The delegate.
    qh::PhoneApplication *phone = qh::PhoneApplication::sharedApplication();
    phone->setOpensURLsExternally(m_opensURLsExternally);
    m_delegate = std::make_unique<QSAppDelegate>();
    phone->setDelegate(m_delegate.get());

    // Links and notifications from later starts, and the return to the
    // front, reach the delegate as the phone delivers them.
    QSAppDelegate *delegate = m_delegate.get();
    if (m_channel) {
        QObject::connect(m_channel.get(), &qh::IncomingChannel::urlReceived, delegate, [phone](const QString &url) {
            phone->deliverURL(url);
            if (qh::AppWindow *window = qh::AppWindow::keyWindow()) {
                window->raise();
                window->activateWindow();
            }
        });
        QObject::connect(m_channel.get(), &qh::IncomingChannel::notificationReceived, delegate,
                         [phone](const QString &json) {
                             const QVariantMap payload = qh::PhoneApplication::notificationFromJson(json);
                             if (!payload.isEmpty())
                                 phone->deliverRemoteNotification(payload);
                         });
    }
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QObject::connect(app, &QGuiApplication::applicationStateChanged, delegate, [phone](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                phone->deliverDidBecomeActive();
        });
    }

    // A session that cannot be stored stays for this run; the user hears
    // at once that the next start will not know it.
    auto told = std::make_shared<QPointer<qh::AlertView>>();
    QObject::connect(qh::UserDefaults::standard(), &qh::UserDefaults::notStored, delegate,
                     [told](const QString &key, int error) {
                         if (key != AppUserInformation::kUserInformationKey || !told->isNull())
                             return;
                         const QString folder = QFileInfo(qh::UserDefaults::standard()->path()).absolutePath();
                         const QString why = qh::Profile::describeWriteError(error);
                         const QString message = qh::UserDefaults::standard()->contains(key)
                             ? QStringLiteral("登录信息无法保存到 %1（%2），本次仍保持登录，下次启动需要重新登录。")
                             : QStringLiteral("退出登录无法保存到 %1（%2），下次启动时仍是登录状态。");
                         *told = qh::AlertView::show(QStringLiteral("提示"), message.arg(folder, why),
                                                     QStringLiteral("知道了"), {}, {},
                                                     qh::AppWindow::keyWindow());
                     });

    const QVariantMap launchOptions = phone->launchOptionsFor(m_options.urls, m_options.notifications);
    phone->launch(launchOptions, m_options.urls);
    if (qh::AppWindow *window = delegate->window(); window && window->rootPage())
        qCInfo(lcApp).noquote() << "first screen:" << window->rootPage()->className();
    // Further payloads arrive as if the app were already running.
    for (qsizetype i = 1; i < m_options.notifications.size(); ++i) {
        const QVariantMap payload = qh::PhoneApplication::notificationFromJson(m_options.notifications.at(i));
        if (!payload.isEmpty())
            phone->deliverRemoteNotification(payload);
    }
    return delegate;
}

void AppStart::endLaunch()
{
    m_delegate.reset();
}
