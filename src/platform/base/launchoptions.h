#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace qh {

// What `qinghe` was started with:
//   qinghe [--config FILE] [--profile DIR] [--notify JSON]
//          [--quit-after-first-paint] [URL...]
//   qinghe --hand-over [--profile DIR] [--notify JSON] [URL...]
//   qinghe --help | --version
struct LaunchOptions
{
    // What the start answers instead of starting the app.
    enum class Answer { None, Help, Version };
    Answer answer = Answer::None;
    bool quitAfterFirstPaint = false; // end once the first tab's rows are painted
    bool handOverOnly = false;        // only hand over to the app running on the profile
    QString configFile;
    QString profileDir;
    QStringList urls;          // incoming URLs, delivered once the shell exists
    QStringList notifications; // JSON payloads of remote notifications
    QString error;             // set when the arguments could not be read

    static LaunchOptions parse(const QStringList &arguments);
    // What --help prints: every option, as Qt's command-line parser lists
    // them (the program's name taken from the application object, when one
    // exists).
    [[nodiscard]] static QString helpText();
    // The one-line reminder printed after an option that could not be read.
    [[nodiscard]] static QString usage();

    // True when a window can be shown: a platform plugin is forced, or a
    // display server is reachable.
    static bool displayAvailable();
};

// The moment the first tab first paints rows of content: written once to
// stderr as "qinghe: first rows painted after N ms" (counted from the
// program's start), and, with --quit-after-first-paint, the app
// then ends. Later reports are ignored.
namespace FirstPaint {
void setQuitOnReport(bool quit);
// What runs on the turn after the report, unless the app ends on it.
void setAfterReport(std::function<void()> next);
void report();
[[nodiscard]] bool reported();
} // namespace FirstPaint

} // namespace qh
