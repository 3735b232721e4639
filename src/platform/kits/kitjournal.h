#pragma once

#include <QString>
#include <QStringList>

namespace qh {

// Every stand-in of an outside service kit writes one line here per call it
// is given ("share.appKey", "analytics.start", ...), so tests can check what
// reached the kits and in which order. Values of keys and secrets are never
// written: a line says which credential was set, not what it is.
namespace KitJournal {
void record(const QString &entry);
[[nodiscard]] QStringList entries();
void clear();
// Says once per kit and run that the real service is not present here.
void noteStandIn(const char *kit);
} // namespace KitJournal

} // namespace qh
