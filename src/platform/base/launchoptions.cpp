/*
 * Parses the command line into LaunchOptions, builds the help text from the same option set, and
 * times the first paint from the program's start. A QElapsedTimer started during static
 * initialisation supplies the figure; report() prints it once, then on the next event-loop turn
 * either quits or runs the callback given to setAfterReport().
 */
#include "launchoptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QtGlobal>

#include <cstdio>
#include <utility>

namespace qh {

namespace {
QElapsedTimer &sinceStart()
{
    // A function-local static, so the initializer below can start it whatever the order in which
    // statics are initialised.
    static QElapsedTimer timer;
    return timer;
}
// From the program's start, before main(): whoever starts the app's pages
// (the entry point, a bench's child, a test) reads a true figure.
[[maybe_unused]] const bool g_clockStarted = [] {
    sinceStart().start();
    return true;
}();
bool g_quitOnFirstPaint = false;
bool g_firstPaintReported = false;
std::function<void()> &afterFirstPaint()
{
    static std::function<void()> next;
    return next;
}
} // namespace

namespace {

// The options the README names, in one place for parsing and for --help.
struct Parser
{
    QCommandLineParser parser;
    QCommandLineOption config{QStringLiteral("config"),
                              QStringLiteral("Read the settings (INI, the keys of config/defaults.ini) from FILE "
                                             "instead of the shipped ones."),
                              QStringLiteral("FILE")};
    QCommandLineOption profile{QStringLiteral("profile"),
                               QStringLiteral("Keep everything the app stores under DIR, and nothing under HOME."),
                               QStringLiteral("DIR")};
    QCommandLineOption notify{QStringLiteral("notify"),
                              QStringLiteral("Deliver a remote notification with this JSON payload (repeatable)."),
                              QStringLiteral("JSON")};
    QCommandLineOption quitAfterFirstPaint{QStringLiteral("quit-after-first-paint"),
                                           QStringLiteral("End as soon as the first tab has painted its first rows.")};
    QCommandLineOption handOver{QStringLiteral("hand-over"),
                                QStringLiteral("Only hand the URLs and notifications to the qinghe that runs on the "
                                               "profile, and start nothing; ends with 1 when none runs there.")};
    // Declared after `parser`, so the parser exists when the constructor fills these from
    // addHelpOption() and addVersionOption().
    QCommandLineOption help;
    QCommandLineOption version;

    Parser()
        : help(parser.addHelpOption())
        , version(parser.addVersionOption())
    {
        parser.setApplicationDescription(QStringLiteral("青禾自媒体: a phone news and self-media client on the desktop."));
        // -h and -v, as Qt programs take them; no bundles of one-letter options.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions({config, profile, notify, quitAfterFirstPaint, handOver});
        parser.addPositionalArgument(QStringLiteral("URL"),
                                     QStringLiteral("Delivered to the app as an incoming URL (com.mirelo.qhz://ID)."),
                                     QStringLiteral("[URL...]"));
    }
};

} // namespace

LaunchOptions LaunchOptions::parse(const QStringList &arguments)
{
    LaunchOptions o;
    Parser p;
    // parse() rather than process(), so a bad option, --help or --version comes back to the caller
    // instead of ending the program.
    if (!p.parser.parse(arguments)) {
        o.error = p.parser.errorText();
        return o;
    }
    // The --help-all option, which Qt adds beside --help, also counts as asking for help.
    if (p.parser.isSet(p.help) || p.parser.isSet(QStringLiteral("help-all"))) {
        o.answer = Answer::Help;
        return o;
    }
    if (p.parser.isSet(p.version)) {
        o.answer = Answer::Version;
        return o;
    }
    // Empty when the option is not given.
    o.configFile = p.parser.value(p.config);
    o.profileDir = p.parser.value(p.profile);
    for (const QString &payload : p.parser.values(p.notify)) {
        // Empty payloads are dropped without an error.
        if (!payload.isEmpty())
            o.notifications.append(payload);
    }
    o.quitAfterFirstPaint = p.parser.isSet(p.quitAfterFirstPaint);
    o.handOverOnly = p.parser.isSet(p.handOver);
    for (const QString &arg : p.parser.positionalArguments()) {
        // The only test is for a colon, so "a:b" passes and "1002" fails. The first bad argument
        // sets the error and stops the loop; URLs before it stay in `urls`.
        if (!arg.contains(QLatin1Char(':'))) {
            o.error = QStringLiteral("not a URL: %1").arg(arg);
            break;
        }
        o.urls.append(arg);
    }
    return o;
}

QString LaunchOptions::helpText()
{
    // A fresh parser on every call, so the text lists the same options that parse() accepts.
    return Parser().parser.helpText();
}

QString LaunchOptions::usage()
{
    return QStringLiteral("usage: qinghe [--config FILE] [--profile DIR] [--notify JSON] [--quit-after-first-paint] [URL...]\n"
                          "       qinghe --hand-over [--profile DIR] [--notify JSON] [URL...]\n"
                          "       qinghe --help | --version");
}

bool LaunchOptions::displayAvailable()
{
    // A forced platform plugin counts as a display even when no display server is set.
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
    const qint64 ms = sinceStart().elapsed();
    std::fprintf(stderr, "qinghe: first rows painted after %lld ms\n", static_cast<long long>(ms));
    std::fflush(stderr);
    // Without an application object there is no event loop, so the report is only printed.
    if (!QCoreApplication::instance())
        return;
    // Deferred by a zero timeout, so the painting code that reported finishes first; quitting wins
    // over the after-report callback, which is copied at the moment of the report.
    if (g_quitOnFirstPaint)
        QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    else if (afterFirstPaint())
        QTimer::singleShot(0, QCoreApplication::instance(), afterFirstPaint());
}

void setAfterReport(std::function<void()> next)
{
    afterFirstPaint() = std::move(next);
}

} // namespace FirstPaint

} // namespace qh
