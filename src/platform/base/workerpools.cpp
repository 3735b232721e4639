#include "platform/base/workerpools.h"

#include <QCoreApplication>
#include <QList>
#include <QThreadPool>

namespace qh::WorkerPools {

namespace {
QList<QThreadPool *> &pools()
{
    static QList<QThreadPool *> list;
    return list;
}

void watchApplication()
{
    static QCoreApplication *watched = nullptr;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || app == watched)
        return;
    watched = app;
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, &joinAll);
    // Runs first thing in the application's destructor.
    qAddPostRoutine(&joinAll);
}
} // namespace

void adopt(QThreadPool *pool)
{
    if (pool && !pools().contains(pool))
        pools().append(pool);
    watchApplication();
}

void release(QThreadPool *pool)
{
    pools().removeAll(pool);
}

void joinAll()
{
    const QList<QThreadPool *> adopted = pools();
    for (QThreadPool *pool : adopted) {
        pool->clear();
        pool->waitForDone();
    }
    QThreadPool *global = QThreadPool::globalInstance();
    global->clear();
    global->waitForDone();
}

} // namespace qh::WorkerPools
