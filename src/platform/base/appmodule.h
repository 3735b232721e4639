#pragma once

#include <QLibrary>
#include <QString>
#include <QtGlobal>

namespace qh {

// The app's own modules: parts with heavy libraries (the web engine, the
// live stream encoder) built as shared objects the app loads when first
// needed, so starting the app does not map their libraries.
//
// A module is looked for where its environment variable names it, beside
// an installed app (lib/qinghe next to bin), beside the program, and where
// the build put it. The first one that loads and has `entry` is kept
// loaded for the rest of the run; `loadedFrom` gets its path. Returns null
// (and logs why) when none does.
struct AppModule
{
    QString fileName;          // e.g. "libqh_webengine.so"
    const char *environment;   // variable that may name the file
    QString buildPath;         // where the build put it (may be empty)
    const char *entry;         // exported entry point
    // How it is loaded: a worker that loads a module ahead of its use binds
    // every symbol then (ResolveAllSymbolsHint), so that the thread that
    // uses it does not bind them call by call.
    QLibrary::LoadHints hints = {};

    [[nodiscard]] QFunctionPointer resolve(QString *loadedFrom = nullptr) const;
};

} // namespace qh
