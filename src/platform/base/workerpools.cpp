#include "platform/base/workerpools.h"

#include <QCoreApplication>
#include <QList>
#include <QMutex>
#include <QThreadPool>

#include <utility>

namespace qh::WorkerPools {

namespace {
struct Adopted
{
    // Workers adopt themselves from whichever thread makes them.
    QMutex mutex;
    QList<QThreadPool *> pools;
    QList<std::pair<const void *, std::function<void()>>> workers;
};

Adopted &adopted()
{
    // Never destroyed: a worker may still be released while exit() runs
    // the program's static destructors.
    static Adopted *a = new Adopted;
    return *a;
}

void watchApplication()
{
    static QBasicMutex mutex;
    static QCoreApplication *watched = nullptr;
    const QMutexLocker lock(&mutex);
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
    {
        Adopted &a = adopted();
        const QMutexLocker lock(&a.mutex);
        if (pool && !a.pools.contains(pool))
            a.pools.append(pool);
    }
    watchApplication();
}

void release(QThreadPool *pool)
{
    Adopted &a = adopted();
    const QMutexLocker lock(&a.mutex);
    a.pools.removeAll(pool);
}

void adoptWorker(const void *worker, std::function<void()> finish)
{
    if (!worker || !finish)
        return;
    {
        Adopted &a = adopted();
        const QMutexLocker lock(&a.mutex);
        a.workers.append({worker, std::move(finish)});
    }
    watchApplication();
}

void releaseWorker(const void *worker)
{
    Adopted &a = adopted();
    const QMutexLocker lock(&a.mutex);
    a.workers.removeIf([worker](const auto &w) { return w.first == worker; });
}

void joinAll()
{
    Adopted &a = adopted();
    QList<QThreadPool *> pools;
    {
        const QMutexLocker lock(&a.mutex);
        pools = a.pools;
    }
    for (QThreadPool *pool : std::as_const(pools)) {
        pool->clear();
        pool->waitForDone();
    }
    if (QThreadPool *global = QThreadPool::globalInstance()) {
        global->clear();
        global->waitForDone();
    }
    // After the pools: their work may still have handed work to a worker.
    QList<std::pair<const void *, std::function<void()>>> workers;
    {
        const QMutexLocker lock(&a.mutex);
        workers = a.workers;
    }
    for (const auto &worker : std::as_const(workers))
        worker.second();
}

} // namespace qh::WorkerPools
