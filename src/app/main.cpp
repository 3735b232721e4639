#include "platform/base/appconfig.h"
#include "platform/base/launchoptions.h"
#include "platform/base/logging.h"
#include "platform/base/profile.h"

#include <QApplication>
#include <QLabel>

#include <cstdio>

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const qh::LaunchOptions options = qh::LaunchOptions::parse(args);
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "qinghe: %s\nusage: qinghe [--config FILE] [--profile DIR] [--notify JSON] [URL...]\n",
                     qPrintable(options.error));
        return 2;
    }
    if (!qh::LaunchOptions::displayAvailable()) {
        std::fprintf(stderr,
                     "qinghe: no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                     "Run it inside a desktop session, or without a window: QT_QPA_PLATFORM=offscreen qinghe ...\n");
        return 3;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qinghe"));
    QApplication::setApplicationVersion(qh::AppConfig::instance().appVersion());

    if (!options.profileDir.isEmpty())
        qh::Profile::setRoot(options.profileDir);
    if (!options.configFile.isEmpty() && !qh::AppConfig::instance().load(options.configFile)) {
        std::fprintf(stderr, "qinghe: cannot read the settings file %s\n", qPrintable(options.configFile));
        return 2;
    }

    QLabel placeholder(QStringLiteral("青禾自媒体"));
    placeholder.resize(375, 667);
    placeholder.setAlignment(Qt::AlignCenter);
    placeholder.show();
    return app.exec();
}
