#pragma once

#include <QByteArray>
#include <QString>

namespace qh::SessionBus {

// The address written as the desktop's session bus to the libraries under
// the app (Qt's accessibility bridge asks for the bus at the first window
// shown on X, the web engine later). `named` is the session's own, used as
// it is. When the session names none and the user's bus socket is not in
// `runtimeDir` either, the D-Bus library would fork a bus launcher out of
// the running app, whose threads may hold locks the child then waits on for
// ever, and with the child the first window's show: an address no library
// can reach ends that at once. Empty means nothing is to be set.
[[nodiscard]] QByteArray addressToSet(const QByteArray &named, const QString &runtimeDir);

// Before the application object and before any thread: sets
// DBUS_SESSION_BUS_ADDRESS by addressToSet() from this process's
// environment.
void launchNone();

} // namespace qh::SessionBus
