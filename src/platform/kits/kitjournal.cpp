/*
 * Holds journal lines and already-announced kit names in function-local statics, created on first
 * use and kept for the whole process.
 */
#include "kitjournal.h"

#include "platform/base/logging.h"

#include <QSet>

namespace qh::KitJournal {

namespace {
QStringList &journal()
{
    static QStringList entries;
    return entries;
}
QSet<QString> &announced()
{
    static QSet<QString> kits;
    return kits;
}
} // namespace

void record(const QString &entry)
{
    journal().append(entry);
}

QStringList entries()
{
    return journal();
}

void clear()
{
    journal().clear();
}

void noteStandIn(const char *kit)
{
    const QString name = QString::fromLatin1(kit);
    // The announced set survives clear(), so each kit is logged at most once per run.
    if (announced().contains(name))
        return;
    announced().insert(name);
    qCInfo(lcKit, "%s: the real service is not present on this machine; a local stand-in records the calls", kit);
}

} // namespace qh::KitJournal
