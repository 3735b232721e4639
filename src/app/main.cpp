#include "app/wiring/appstart.h"
#include "platform/base/appconfig.h"
#include "platform/base/launchoptions.h"
#include "platform/base/logging.h"
#include "platform/base/qttranslations.h"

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
    // The name also names the standard folders used without --profile.
    QApplication::setApplicationName(QStringLiteral("qinghe"));
    QApplication::setApplicationVersion(qh::AppConfig::instance().appVersion());

    AppStart start(options);
    if (!start.prepare())
        return start.exitCode();
    start.launch();
    return app.exec();
}
