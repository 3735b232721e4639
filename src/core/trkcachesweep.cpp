#include "trkcachesweep.h"

#include "trkcachedisk.h"
#include "trkcachefile.h"
#include "trkcachelist.h"

#include "platform/base/logging.h"
#include "platform/base/workerpools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRunnable>
#include <QThreadPool>

#include <functional>
#include <vector>

namespace {
// The sweeps under way, so that quit can stop them.
struct RunningSweeps
{
    std::mutex mutex;
    std::vector<std::weak_ptr<TRKCacheSweep>> sweeps;
};

RunningSweeps &runningSweeps()
{
    // Never destroyed: quit may come while exit() runs static destructors.
    static auto *running = new RunningSweeps;
    return *running;
}

void noteSweep(const std::shared_ptr<TRKCacheSweep> &sweep)
{
    RunningSweeps &running = runningSweeps();
    const std::lock_guard lock(running.mutex);
    std::erase_if(running.sweeps, [](const std::weak_ptr<TRKCacheSweep> &s) { return s.expired(); });
    running.sweeps.push_back(sweep);
}

// Quit does not wait for a sweep (a hundred thousand expired entries take
// seconds to delete): each stops after the entry it is on, and the next
// start goes on from the list, which a stopped sweep leaves unchanged.
void stopRunningSweeps()
{
    RunningSweeps &running = runningSweeps();
    const std::lock_guard lock(running.mutex);
    for (const std::weak_ptr<TRKCacheSweep> &weak : running.sweeps) {
        if (const std::shared_ptr<TRKCacheSweep> sweep = weak.lock())
            sweep->stop();
    }
    running.sweeps.clear();
}

// At quit the sweeps are stopped, then the worker is joined with the app's
// other workers.
QThreadPool &sweepPool()
{
    static QThreadPool pool;
    static const bool adopted = [] {
        pool.setMaxThreadCount(1);
        pool.setObjectName(QStringLiteral("TRKCacheSweep"));
        qh::WorkerPools::adoptWorker(&pool, [] {
            stopRunningSweeps();
            pool.clear();
            pool.waitForDone();
        });
        return true;
    }();
    Q_UNUSED(adopted);
    return pool;
}

// What a sweep does with one state of the list.
struct SweepPlan
{
    bool readable = true;
    bool rewrite = false;
    QStringList expired;
    QJsonObject kept;
};

SweepPlan planSweep(const TRKCacheList::File &file, double now, double interval)
{
    SweepPlan plan;
    TRKCacheList::Parsed listed;
    if (file.present && !file.regular)
        listed.readable = false;
    else
        listed = TRKCacheList::parse(file.bytes);
    plan.readable = listed.readable;
    if (listed.repaired)
        qCWarning(lcCache) << "disk cache expiry list had a torn end; kept what was whole";
    // Built up in the list's order, each member appended: taking the
    // expired ones out one by one costs the square of the members (four
    // seconds for a hundred thousand).
    for (auto it = listed.members.constBegin(); it != listed.members.constEnd(); ++it) {
        if (now - TRKCacheList::memberTime(it.value()) >= interval)
            plan.expired.append(it.key());
        else
            plan.kept.insert(it.key(), it.value());
    }
    // The list is written again only when it changes: with many keys and
    // nothing expired, writing it whole would be the sweep's main cost.
    const bool whole = file.present && file.regular && !file.bytes.isEmpty();
    plan.rewrite = !whole || !plan.readable || !plan.expired.isEmpty();
    return plan;
}

// Deletes the entry `key` if the list as it stands still dates it past its
// time: only while the sweep holds the file locked, so not while a writer
// puts a new file in its place or has not yet put the new one's member in
// the list (it holds its file until then). A member cut short is then what
// a crash left, and the key's whole members decide, as in the plan.
void deleteIfStillExpired(const QString &folder, const QString &key, double now, double interval)
{
    // The list is a file anyone with access to the profile can edit; a
    // member that is no plain file name must not reach outside the folder.
    if (!TRKCacheDisk::refusalForKey(key).isEmpty())
        return;
    const QString path = TRKCacheList::path(folder);
    TRKCacheExpiryIndex &index = TRKCacheFolder::of(folder)->index;
    TRKCacheFile::removeIfUnheld(folder + QLatin1Char('/') + key, [&] {
        const std::optional<double> written = index.newestWholeTime(path, key);
        return written && now - *written >= interval;
    });
}
} // namespace

class TRKCacheSweepTask : public QRunnable
{
public:
    TRKCacheSweepTask(std::shared_ptr<TRKCacheSweep> sweep, std::function<void(const std::atomic<bool> &)> work)
        : m_sweep(std::move(sweep))
        , m_work(std::move(work))
    {
    }
    // Also when the pool drops the task unrun at quit.
    ~TRKCacheSweepTask() override { m_sweep->finish(); }
    void run() override
    {
        if (!m_sweep->m_stop)
            m_work(m_sweep->m_stop);
    }

private:
    std::shared_ptr<TRKCacheSweep> m_sweep;
    std::function<void(const std::atomic<bool> &)> m_work;
};

std::shared_ptr<TRKCacheSweep> TRKCacheSweep::start(const QString &folder, double interval)
{
    auto sweep = std::make_shared<TRKCacheSweep>();
    noteSweep(sweep);
    sweepPool().start(new TRKCacheSweepTask(sweep, [folder, interval](const std::atomic<bool> &stop) {
        run(folder, interval, stop);
    }));
    return sweep;
}

void TRKCacheSweep::finish()
{
    const std::lock_guard lock(m_mutex);
    m_done = true;
    m_ended.notify_all();
}

void TRKCacheSweep::wait()
{
    std::unique_lock lock(m_mutex);
    m_ended.wait(lock, [this] { return m_done; });
}

void TRKCacheSweep::run(const QString &folder, double interval, const std::atomic<bool> &stop)
{
    const QString path = TRKCacheList::path(folder);
    const double now = TRKCacheDisk::referenceDateNow();

    // The list is read under its lock, and decided on without it: writes
    // append to the list meanwhile.
    TRKCacheList::File seen;
    {
        const TRKCacheListLock lock(folder, &stop);
        if (lock.stopped())
            return;
        seen = TRKCacheList::readFile(path);
    }
    if (stop)
        return;
    SweepPlan plan = planSweep(seen, now, interval);

    // Half-written files of writers that died mid-write; those of writes
    // under way, in any process, are locked by their writers.
    const QStringList leftovers = QDir(folder).entryList({QLatin1String(TRKCacheFile::temporaryPrefix) + QLatin1Char('*')},
                                                         QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : leftovers) {
        if (stop)
            return;
        TRKCacheFile::removeIfUnheld(folder + QLatin1Char('/') + name, [] { return true; });
    }
    // A key written anew since the list was read keeps its fresh file.
    for (const QString &key : std::as_const(plan.expired)) {
        if (stop)
            return;
        deleteIfStillExpired(folder, key, now, interval);
    }
    if (!plan.rewrite || stop)
        return;

    // The list that was unreadable is kept beside the folder (never inside
    // it, where it would count as an entry) for whoever looks into why.
    const auto keepDamaged = [&] {
        const QString kept = folder + QStringLiteral(".damaged-") + TRKCacheDisk::attributeListName;
        QFile::remove(kept);
        if (QFile::rename(path, kept))
            qCWarning(lcCache) << "disk cache expiry list unreadable; kept as" << kept;
    };
    // Written and synced beside the list first; it takes the list's place
    // only if no writer changed the list since it was read.
    TRKCacheFile::Prepared prepared = TRKCacheFile::prepare(path, TRKCacheList::bytes(plan.kept));
    const TRKCacheListLock lock(folder, &stop);
    if (lock.stopped()) {
        TRKCacheFile::commit(prepared, false);
        return;
    }
    const TRKCacheList::File current = TRKCacheList::readFile(path);
    if (current == seen) {
        if (!plan.readable)
            keepDamaged();
        if (!TRKCacheFile::commit(prepared))
            qCWarning(lcCache) << "disk cache could not write its expiry list";
        return;
    }
    TRKCacheFile::commit(prepared, false);
    // Removed with everything in it meanwhile: nothing left to sweep.
    if (!QFileInfo(folder).isDir())
        return;
    // Changed meanwhile (a member appended, most likely): decided again on
    // what stands now, this time under the lock.
    plan = planSweep(current, now, interval);
    for (const QString &key : std::as_const(plan.expired)) {
        if (stop)
            return;
        deleteIfStillExpired(folder, key, now, interval);
    }
    if (!plan.rewrite || stop)
        return;
    if (!plan.readable)
        keepDamaged();
    if (!TRKCacheFile::write(path, TRKCacheList::bytes(plan.kept)))
        qCWarning(lcCache) << "disk cache could not write its expiry list";
}
