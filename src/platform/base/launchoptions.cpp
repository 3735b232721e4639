#include "launchoptions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QtGlobal>

#include <cstdio>

namespace qh {

namespace {
QElapsedTimer &sinceStart()
{
    static QElapsedTimer timer;
    return timer;
}
bool g_quitOnFirstPaint = false;
bool g_firstPaintReported = false;
} // namespace

LaunchOptions LaunchOptions::parse(const QStringList &arguments)
{
    sinceStart().start();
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
        } else if (arg == QLatin1String("--quit-after-first-paint")) {
            o.quitAfterFirstPaint = true;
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

namespace FirstPaint {

void setQuitOnReport(bool quit)
{
    g_quitOnFirstPaint = quit;
}

bool reported()
{
    return g_firstPaintReported;
}

void report()
{
    if (g_firstPaintReported)
        return;
    g_firstPaintReported = true;
    const qint64 ms = sinceStart().isValid() ? sinceStart().elapsed() : -1;
    std::fprintf(stderr, "qinghe: first rows painted after %lld ms\n", static_cast<long long>(ms));
    std::fflush(stderr);
    if (g_quitOnFirstPaint && QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
}

} // namespace FirstPaint

} // namespace qh
