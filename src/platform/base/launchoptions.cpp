#include "launchoptions.h"

#include <QtGlobal>

namespace qh {

LaunchOptions LaunchOptions::parse(const QStringList &arguments)
{
    LaunchOptions o;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        auto next = [&](QString &into) {
            if (i + 1 >= arguments.size()) {
                o.error = QStringLiteral("%1 needs a value").arg(arg);
                return;
            }
            into = arguments.at(++i);
        };
        if (arg == QLatin1String("--config")) {
            next(o.configFile);
        } else if (arg == QLatin1String("--profile")) {
            next(o.profileDir);
        } else if (arg == QLatin1String("--notify")) {
            QString payload;
            next(payload);
            if (!payload.isEmpty())
                o.notifications.append(payload);
        } else if (arg.startsWith(QLatin1String("--"))) {
            o.error = QStringLiteral("unknown option %1").arg(arg);
        } else if (arg.contains(QLatin1String("://")) || arg.contains(QLatin1Char(':'))) {
            o.urls.append(arg);
        } else if (!arg.startsWith(QLatin1Char('-'))) {
            o.error = QStringLiteral("not a URL: %1").arg(arg);
        }
        if (!o.error.isEmpty())
            break;
    }
    return o;
}

bool LaunchOptions::displayAvailable()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace qh
