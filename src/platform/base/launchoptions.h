#pragma once

#include <QString>
#include <QStringList>

namespace qh {

// What `qinghe` was started with:
//   qinghe [--config FILE] [--profile DIR] [--notify JSON] [URL...]
struct LaunchOptions
{
    QString configFile;
    QString profileDir;
    QStringList urls;          // incoming URLs, delivered once the shell exists
    QStringList notifications; // JSON payloads of remote notifications
    QString error;             // set when the arguments could not be read

    static LaunchOptions parse(const QStringList &arguments);

    // True when a window can be shown: a platform plugin is forced, or a
    // display server is reachable.
    static bool displayAvailable();
};

} // namespace qh
