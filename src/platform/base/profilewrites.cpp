#include "profilewrites.h"

#include <QCoreApplication>

namespace qh {

ProfileWrites *ProfileWrites::instance()
{
    // Made on first use, by whichever thread reports first; it only emits,
    // and belongs to the main thread like the receivers it has.
    static ProfileWrites *writes = [] {
        auto *made = new ProfileWrites;
        if (QCoreApplication *app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return writes;
}

void ProfileWrites::report(const QString &path, int error)
{
    Q_EMIT instance()->failed(path, error);
}

} // namespace qh
