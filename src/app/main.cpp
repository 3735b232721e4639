#include "app/wiring/appstart.h"
#include "platform/base/appconfig.h"
#include "platform/base/launchoptions.h"
#include "platform/base/logging.h"
#include "platform/base/profile.h"
#include "platform/base/qttranslations.h"
#include "platform/base/sessionbus.h"
#include "platform/base/stopsignals.h"

#include <QApplication>

#include <cstdio>

namespace {

void nameTheApplication()
{
    // The name also names the standard folders used without --profile.
    QCoreApplication::setApplicationName(QStringLiteral("qinghe"));
    QCoreApplication::setApplicationVersion(qh::AppConfig::instance().appVersion());
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const qh::LaunchOptions options = qh::LaunchOptions::parse(args);
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "qinghe: %s\n%s\n", qPrintable(options.error), qPrintable(qh::LaunchOptions::usage()));
        return 2;
    }
    if (options.answer != qh::LaunchOptions::Answer::None) {
        // Answered without a display, as any Qt command-line program does.
        QCoreApplication app(argc, argv);
        nameTheApplication();
        const QString text = options.answer == qh::LaunchOptions::Answer::Help
            ? qh::LaunchOptions::helpText()
            : QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion()
                + QLatin1Char('\n');
        std::fputs(qPrintable(text), stdout);
        return 0;
    }
    if (options.handOverOnly) {
        // A hand-over shows nothing: no display is needed, none is opened.
        QCoreApplication app(argc, argv);
        nameTheApplication();
        qh::Logging::applyDefaults();
        if (!qh::quitOnStopSignals(app))
            qCWarning(lcApp) << "cannot watch for SIGTERM and SIGINT";
        AppStart start(options);
        [[maybe_unused]] const bool started = start.prepare();
        Q_ASSERT_X(!started, "main", "a hand-over took the profile");
        return start.exitCode();
    }
    if (!qh::LaunchOptions::displayAvailable()) {
        std::fprintf(stderr,
                     "qinghe: no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                     "Run it inside a desktop session, or without a window: QT_QPA_PLATFORM=offscreen qinghe ...\n");
        return 3;
    }

    // One media backend for the scanner's camera and the players: Qt's
    // GStreamer backend crashes here as soon as a player is made, the FFmpeg
    // one plays the same files.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    // Qt reads an unusable TMPDIR as no folder at all and would make its
    // folders in "/"; said once the log is set up.
    const QString temporaryFolderProblem = qh::Profile::dropUnusableTemporaryFolder();
    // What Qt and the libraries below keep for the app (shader and font
    // caches) goes into the profile too; set before anything starts them.
    qh::Profile::keepLibraryCachesIn(options.profileDir);
    // Nor may a library fork a bus launcher out of the running app.
    qh::SessionBus::launchNone();
    // Before the platform's first words.
    qh::Logging::prefixForeignLines();

    QApplication app(argc, argv);
    qh::Logging::applyDefaults();
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        std::fprintf(stderr, "%s\n", qh::Logging::kMoreHint);
    if (!temporaryFolderProblem.isEmpty())
        qCWarning(lcApp).noquote() << temporaryFolderProblem;
    qh::installQtTranslations();
    nameTheApplication();
    if (!qh::quitOnStopSignals(app))
        qCWarning(lcApp) << "cannot watch for SIGTERM and SIGINT; they end the app without storing what it keeps";

    AppStart start(options);
    if (!start.prepare())
        return start.exitCode();
    start.launch();
    return app.exec();
}
