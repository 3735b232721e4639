#pragma once

#include <QString>

namespace qh {

// Where the app keeps what it stores: the user-defaults store, the keychain
// stand-in and the caches directory. `--profile DIR` (and every test) puts
// all of it under one folder; otherwise the standard per-user locations.
class Profile
{
public:
    static void setRoot(const QString &dir); // empty: standard locations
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
};

} // namespace qh
