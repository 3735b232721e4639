#include "app/wiring/appwiring.h"
#include "platform/base/appconfig.h"
#include "platform/base/launchoptions.h"
#include "platform/base/logging.h"
#include "platform/base/profile.h"
#include "platform/base/qttranslations.h"
#include "platform/kits/incomingchannel.h"
#include "platform/kits/phoneapplication.h"
#include "platform/views/appwindow.h"
#include "platform/widgets/webview.h"
#include "shell/qsappdelegate.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const qh::LaunchOptions options = qh::LaunchOptions::parse(args);
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "qinghe: %s\nusage: qinghe [--config FILE] [--profile DIR] [--notify JSON] [--quit-after-first-paint] [URL...]\n",
                     qPrintable(options.error));
        return 2;
    }
    if (!qh::LaunchOptions::displayAvailable()) {
        std::fprintf(stderr,
                     "qinghe: no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                     "Run it inside a desktop session, or without a window: QT_QPA_PLATFORM=offscreen qinghe ...\n");
        return 3;
    }

    // The web engine is loaded with the first web page; it shares the
    // application's GL context, which must be asked for before it exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // One media backend for the scanner's camera and the players: Qt's
    // GStreamer backend crashes here as soon as a player is made, the FFmpeg
    // one plays the same files.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");

    QApplication app(argc, argv);
    qh::Logging::applyDefaults();
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        std::fprintf(stderr, "%s\n", qh::Logging::kMoreHint);
    qh::installQtTranslations();
    QApplication::setApplicationName(QStringLiteral("qinghe"));
    QApplication::setApplicationVersion(qh::AppConfig::instance().appVersion());
    // The events the pages follow and every page made by class name.
    wireApp();

    if (!options.profileDir.isEmpty())
        qh::Profile::setRoot(options.profileDir);
    if (!options.configFile.isEmpty() && !qh::AppConfig::instance().load(options.configFile)) {
        std::fprintf(stderr, "qinghe: cannot read the settings file %s\n", qPrintable(options.configFile));
        return 2;
    }

    // One app per profile: the first start holds the profile for its whole
    // life; a later start hands what it was given to it and ends.
    qh::IncomingChannel channel;
    switch (channel.claimOrHandOver(options.urls, options.notifications)) {
    case qh::IncomingChannel::Start::Claimed:
        break;
    case qh::IncomingChannel::Start::HandedOver:
        qCInfo(lcApp) << "handed over to the running app";
        return 0;
    case qh::IncomingChannel::Start::Queued:
        std::fprintf(stderr,
                     "qinghe: another qinghe is using this profile (%s) and is busy or stopped;\n"
                     "it has been sent what this start was given and opens it as soon as it runs on.\n",
                     qPrintable(qh::Profile::dataDir()));
        return 0;
    case qh::IncomingChannel::Start::Busy:
        std::fprintf(stderr,
                     "qinghe: another qinghe is using this profile (%s) and did not answer.\n"
                     "Wait for it to finish starting, close it, or start with another --profile DIR.\n",
                     qPrintable(qh::Profile::dataDir()));
        return 4;
    }
    if (!channel.listen())
        qCWarning(lcApp) << "incoming URLs from later starts will not reach this app";

    qh::FirstPaint::setQuitOnReport(options.quitAfterFirstPaint);

    qh::PhoneApplication *phone = qh::PhoneApplication::sharedApplication();
    phone->setOpensURLsExternally(true);
    QSAppDelegate delegate;
    phone->setDelegate(&delegate);

    QObject::connect(&channel, &qh::IncomingChannel::urlReceived, &app, [phone](const QString &url) {
        phone->deliverURL(url);
        if (qh::AppWindow *window = qh::AppWindow::keyWindow()) {
            window->raise();
            window->activateWindow();
        }
    });
    QObject::connect(&channel, &qh::IncomingChannel::notificationReceived, &app, [phone](const QString &json) {
        const QVariantMap payload = qh::PhoneApplication::notificationFromJson(json);
        if (!payload.isEmpty())
            phone->deliverRemoteNotification(payload);
    });
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &app, [phone](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            phone->deliverDidBecomeActive();
    });

    const QVariantMap launchOptions = phone->launchOptionsFor(options.urls, options.notifications);
    phone->launch(launchOptions, options.urls);
    // Further payloads arrive as if the app were already running.
    for (qsizetype i = 1; i < options.notifications.size(); ++i) {
        const QVariantMap payload = qh::PhoneApplication::notificationFromJson(options.notifications.at(i));
        if (!payload.isEmpty())
            phone->deliverRemoteNotification(payload);
    }
    return app.exec();
}
