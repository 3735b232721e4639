#include "app/wiring/appstart.h"

#include "app/wiring/appwiring.h"
#include "core/appuserinformation.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/base/profile.h"
#include "platform/base/profilewrites.h"
#include "platform/base/runningatservice.h"
#include "platform/base/securefile.h"
#include "platform/base/userdefaults.h"
#include "platform/kits/incomingchannel.h"
#include "platform/kits/phoneapplication.h"
#include "platform/views/appwindow.h"
#include "platform/views/page.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/webview.h"
#include "shell/qsappdelegate.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QStorageInfo>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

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
    // (It also moves what Qt keeps in the user's settings, the file
    // dialog's QtProject.conf, into the profile.)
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
    // Asked only to hand over, a start never takes the profile.
    m_channel = std::make_unique<qh::IncomingChannel>();
    const QString profile = qh::Profile::dataDir();
    switch (m_channel->claimOrHandOver(m_options.urls, m_options.notifications, 10000, !m_options.handOverOnly)) {
    case qh::IncomingChannel::Start::Claimed:
        break;
    case qh::IncomingChannel::Start::NobodyRuns:
        std::fprintf(stderr, "qinghe: no qinghe runs on this profile (%s); nothing was handed over.\n",
                     qPrintable(profile));
        m_exitCode = 1;
        return false;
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
    case qh::IncomingChannel::Start::Stopped:
        // Ctrl+C while waiting for the app that holds the profile: nothing
        // was started, and nothing is left to do.
        std::fprintf(stderr, "qinghe: stopped while waiting for the qinghe that uses this profile (%s).\n",
                     qPrintable(profile));
        m_exitCode = 0;
        return false;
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
    qh::SecureFile::removeLeftovers(qh::RunningAtService::storeFile());
    if (!m_channel->listen())
        qCWarning(lcApp) << "incoming URLs from later starts will not reach this app";

    qh::FirstPaint::setQuitOnReport(m_options.quitAfterFirstPaint);
    // Once the first rows are on screen, the web engine's libraries load on
    // a worker, so that the first web page does not load them on the main
    // thread. A start that ends there pays nothing for them.
    qh::FirstPaint::setAfterReport(m_options.quitAfterFirstPaint ? std::function<void()>()
                                                                  : [] { qh::WebView::preloadEngine(); });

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

    // What the profile cannot keep is told once a run. A session that
    // cannot be stored stays for this run; the user hears at once that the
    // next start will not know it. Anything else (the first-start mark and
    // the settings of a nearly full profile, caches once the disk fills
    // mid-run) is told as a profile that takes nothing more.
    struct Told
    {
        QPointer<qh::AlertView> session;
        bool profile = false;
    };
    auto told = std::make_shared<Told>();
    const auto tellProfile = [told](const QString &path, int error) {
        if (std::exchange(told->profile, true))
            return;
        const QString folder = QFileInfo(path).absolutePath();
        const QString why = qh::Profile::describeWriteError(error);
        qCWarning(lcApp).noquote() << "told the user that the profile takes nothing more:" << folder << why;
        // After the turn that failed: a write made while the first page
        // is still being put up has no window to show over yet.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [folder, why] {
                qh::AlertView::show(QStringLiteral("提示"),
                                    QStringLiteral("无法保存数据到 %1（%2）。在能够写入之前，设置和缓存都不会保留。")
                                        .arg(folder, why),
                                    QStringLiteral("知道了"), {}, {}, qh::AppWindow::keyWindow());
            },
            Qt::QueuedConnection);
    };
    QObject::connect(qh::UserDefaults::standard(), &qh::UserDefaults::notStored, delegate,
                     [told, tellProfile](const QString &key, int error) {
                         const QString path = qh::UserDefaults::standard()->path();
                         if (key != AppUserInformation::kUserInformationKey) {
                             tellProfile(path, error);
                             return;
                         }
                         // Said in the session's own words, which name the folder and the cause.
                         told->profile = true;
                         if (!told->session.isNull())
                             return;
                         const QString folder = QFileInfo(path).absolutePath();
                         const QString why = qh::Profile::describeWriteError(error);
                         const QString message = qh::UserDefaults::standard()->contains(key)
                             ? QStringLiteral("登录信息无法保存到 %1（%2），本次仍保持登录，下次启动需要重新登录。")
                             : QStringLiteral("退出登录无法保存到 %1（%2），下次启动时仍是登录状态。");
                         told->session = qh::AlertView::show(QStringLiteral("提示"), message.arg(folder, why),
                                                             QStringLiteral("知道了"), {}, {},
                                                             qh::AppWindow::keyWindow());
                     });
    QObject::connect(qh::ProfileWrites::instance(), &qh::ProfileWrites::failed, delegate, tellProfile);
    // Most of what fills the disk mid-run is written where no failure
    // reaches the app (the web engine's storage and caches): the disk's
    // free room is looked at now and then, until the user was told.
    auto *roomWatch = new QTimer(delegate);
    roomWatch->setInterval(std::chrono::seconds(5));
    const auto lookAtRoom = [told, tellProfile, roomWatch] {
        if (told->profile) {
            roomWatch->stop();
            return;
        }
        constexpr qint64 kNoRoom = 1024 * 1024;
        const QStorageInfo disk(qh::Profile::dataDir());
        if (disk.isValid() && disk.isReady() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < kNoRoom)
            tellProfile(qh::Profile::userDefaultsFile(), ENOSPC);
    };
    QObject::connect(roomWatch, &QTimer::timeout, delegate, lookAtRoom);
    roomWatch->start();

    const QVariantMap launchOptions = phone->launchOptionsFor(m_options.urls, m_options.notifications);
    phone->launch(launchOptions, m_options.urls);
    if (qh::AppWindow *window = delegate->window(); window && window->rootPage()) {
        qCInfo(lcApp).noquote() << "first screen:" << window->rootPage()->className();
        // A profile's first start shows the welcome pages, which wait for
        // the user: the quit after the first rows waits with them.
        if (m_options.quitAfterFirstPaint && window->rootPage()->className() == QLatin1String("QSNWelcomeViewController"))
            std::fprintf(stderr, "qinghe: --quit-after-first-paint: this profile's first start shows the welcome pages; "
                                 "the app ends once they are passed (the button or Return on the last one) and "
                                 "\"首页\" has painted its rows\n");
    }
    // Further payloads arrive as if the app were already running.
    for (qsizetype i = 1; i < m_options.notifications.size(); ++i) {
        const QVariantMap payload = qh::PhoneApplication::notificationFromJson(m_options.notifications.at(i));
        if (!payload.isEmpty())
            phone->deliverRemoteNotification(payload);
    }
    // What an earlier run started at a service and could not stop (it quit
    // while the start was unanswered, or while it ran) is stopped now.
    qh::RunningAtService::instance()->stopLeftovers();
    return delegate;
}

void AppStart::endLaunch()
{
    m_delegate.reset();
}
