#include "platform/base/sessionbus.h"

#include <QFileInfo>

namespace qh::SessionBus {

QByteArray addressToSet(const QByteArray &named, const QString &runtimeDir)
{
    if (!named.isEmpty())
        return {};
    // The bus a systemd user session keeps, found by the D-Bus library
    // itself without a launcher.
    if (!runtimeDir.isEmpty() && QFileInfo(runtimeDir + QStringLiteral("/bus")).exists())
        return {};
    // A transport no library knows: a connection fails at once, quietly.
    return QByteArrayLiteral("disabled:");
}

void launchNone()
{
    const QByteArray address =
        addressToSet(qgetenv("DBUS_SESSION_BUS_ADDRESS"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
    if (!address.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
}

} // namespace qh::SessionBus
