#pragma once

#include <QString>

namespace qh {

// Where the app keeps what it stores: the user-defaults store, the keychain
// stand-in and the caches directory. `--profile DIR` (and every test) puts
// all of it under one folder; otherwise the standard per-user locations.
class Profile
{
public:
    // Empty: standard locations. A profile also gets the settings Qt keeps
    // for the app itself (the file dialog's folders and history).
    static void setRoot(const QString &dir);
    [[nodiscard]] static QString root();     // empty when standard locations are used
    // The stores that hold the session (the user defaults, the keychain)
    // are opened only once setRoot() was called: a store opened earlier
    // would stay in the standard locations for the whole run, whatever
    // profile the start names. Such a store calls this as it opens: before
    // a profile is chosen it logs the fault and, in debug builds, stops the
    // program there.
    static void requireChosen(const char *store);

    [[nodiscard]] static QString dataDir();   // user defaults, keychain
    [[nodiscard]] static QString cachesDir(); // the caches directory

    [[nodiscard]] static QString userDefaultsFile();
    [[nodiscard]] static QString keychainFile();

    // Creates `path` with owner-only permissions when missing.
    static bool ensureDir(const QString &path);

    // Why nothing can be written in `folder` (made first when missing): the
    // errno of making and filling a file there; 0 when that works.
    [[nodiscard]] static int writeError(const QString &folder);
    // A failed write's errno in words for the user ("磁盘已满",
    // "文件系统只读", ...) followed by the system's own.
    [[nodiscard]] static QString describeWriteError(int error);

    // Before the application object: the caches libraries keep for the
    // process (Qt's shader cache, fontconfig's) go into `dir`'s caches
    // folder instead of HOME's (nothing moves for an empty `dir`). The GL
    // driver's shader cache, which a full disk turns into a SIGBUS, is off
    // in every case.
    static void keepLibraryCachesIn(const QString &dir);

    // Before the application object: a TMPDIR that names no folder this
    // user may write in is dropped, so temporary files go where the system
    // keeps them (as the C library already does). Left set, Qt reads its
    // temporary folder as "" and what it makes there lands in "/". Returns
    // what to log then, empty when TMPDIR is usable or unset.
    [[nodiscard]] static QString dropUnusableTemporaryFolder();
};

} // namespace qh
