#include "profilewrites.h"

#include <QCoreApplication>

namespace qh {

ProfileWrites *ProfileWrites::instance()
{
    // Made on first use, by whichever thread reports first; it only emits,
    // so the thread it belongs to does not matter to its receivers.
    static ProfileWrites *writes = new ProfileWrites;
    return writes;
}

void ProfileWrites::report(const QString &path, int error)
{
    Q_EMIT instance()->failed(path, error);
}

} // namespace qh
