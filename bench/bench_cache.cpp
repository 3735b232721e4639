// The two cache tiers against the plain Qt work underneath them.
//
//   disk write:  TRKCacheDisk::setData of a 64 KiB entry (queued, atomic
//                file, expiry list member), waited for, with 10, 1,000 and
//                10,000 keys already in the list   vs  QSaveFile write
//                (both sides sync the file's data once, then rename it
//                into place: the same durable work)
//   disk read:   TRKCacheDisk::dataForKey from the file (the memory tier
//                does not hold it; answer delivered on the main thread),
//                with 10 and 100,000 keys in the expiry list, which dates
//                the entry at every read        vs  QFile read
//   disk exists: TRKCacheDisk::isDataExistOnDiskForKey (synchronous)
//                                                   vs  QFileInfo::exists
//   memory:      TRKCacheMemory set + get at its 35-entry limit, so every
//                insert sweeps                      vs  QHash set + get
//   first read: in a fresh process (this program started again), the
//                first TRKCacheDisk::dataForKey of a tier on a folder with
//                10 and 100,000 keys in its expiry list (the tier made
//                before the clock starts), until its answer is delivered
//                on the main thread     vs  the first QFile read of that
//                process (fastest of 5 processes each)
//   disk open:   creating a tier on a folder whose expiry list holds 1,000
//                or 100,000 fresh keys: the time its creator waits, the
//                time until a read made at once has its answer (it does not
//                wait for the sweep), and the time until the expiry sweep
//                is done on its worker (printed in milliseconds)
//
// Each pair runs in the same process, five repetitions of each, their
// order shuffled, so that a burst of load on a shared machine falls on both
// sides alike; the ratios printed at the end are of the fastest repetition
// of each side (the time the work itself takes, with the least of the
// machine's other load in it).
#include "core/trkcachedisk.h"
#include "core/trkcachememory.h"
#include "core/trkserialqueue.h"

#include "platform/base/profile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
const QByteArray payload(64 * 1024, 'q');
const QString key = QStringLiteral("bench_entry");

// A tier on a folder of its own whose expiry list already holds `keys`
// members, so the write cost can be seen against the list's size.
TRKCacheDisk *diskWithKeys(int keys)
{
    static std::map<int, std::unique_ptr<TRKCacheDisk>> tiers;
    auto &slot = tiers[keys];
    if (!slot) {
        slot = std::make_unique<TRKCacheDisk>(QStringLiteral("BenchCache%1").arg(keys));
        QVariantMap list;
        for (int i = 0; i < keys; ++i)
            list.insert(QStringLiteral("key_%1").arg(i), QString::asprintf("%f", TRKCacheDisk::referenceDateNow()));
        slot->cacheTimeListForData(list);
    }
    return slot.get();
}

TRKCacheDisk *disk()
{
    return diskWithKeys(10);
}

void BM_DiskCacheWrite(benchmark::State &state)
{
    TRKCacheDisk *tier = diskWithKeys(int(state.range(0)));
    for (auto _ : state) {
        tier->setData(payload, key);
        // Existence runs after the write queued before it: the write is done.
        benchmark::DoNotOptimize(tier->isDataExistOnDiskForKey(key));
    }
    state.SetBytesProcessed(state.iterations() * payload.size());
}
BENCHMARK(BM_DiskCacheWrite)->Arg(10)->Arg(1000)->Arg(10000)->Repetitions(5);

void BM_QSaveFileWrite(benchmark::State &state)
{
    const QString path = disk()->trk_filePathWithKey(QStringLiteral("plain_entry"));
    for (auto _ : state) {
        QSaveFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(payload);
        benchmark::DoNotOptimize(file.commit());
    }
    state.SetBytesProcessed(state.iterations() * payload.size());
}
BENCHMARK(BM_QSaveFileWrite)->Repetitions(5);

void BM_DiskCacheRead(benchmark::State &state)
{
    TRKCacheDisk *tier = diskWithKeys(int(state.range(0)));
    tier->setData(payload, key);
    (void)tier->isDataExistOnDiskForKey(key);
    // Every read asks a memory tier first and keeps what it read there; a
    // tier of its own, with the entry taken out while the clock is stopped,
    // makes each timed read go to the file.
    TRKCacheMemory memory;
    tier->setMemoryCache(&memory);
    for (auto _ : state) {
        state.PauseTiming();
        memory.removeDataForKey(key);
        state.ResumeTiming();
        bool answered = false;
        qsizetype size = 0;
        tier->dataForKey(key, [&](const QByteArray &data, const QString &) {
            answered = true;
            size = data.size();
        });
        while (!answered)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        benchmark::DoNotOptimize(size);
    }
    tier->setMemoryCache(TRKCacheMemory::sharedMemory());
    state.SetBytesProcessed(state.iterations() * payload.size());
}
BENCHMARK(BM_DiskCacheRead)->Arg(10)->Arg(100000)->Repetitions(5);

void BM_QFileRead(benchmark::State &state)
{
    const QString path = disk()->trk_filePathWithKey(key);
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray data = file.readAll();
        benchmark::DoNotOptimize(data.size());
    }
    state.SetBytesProcessed(state.iterations() * payload.size());
}
BENCHMARK(BM_QFileRead)->Repetitions(5);

void BM_DiskCacheExists(benchmark::State &state)
{
    disk()->setData(payload, key);
    for (auto _ : state)
        benchmark::DoNotOptimize(disk()->isDataExistOnDiskForKey(key));
}
BENCHMARK(BM_DiskCacheExists)->Repetitions(5);

void BM_QFileInfoExists(benchmark::State &state)
{
    const QString path = disk()->trk_filePathWithKey(key);
    for (auto _ : state)
        benchmark::DoNotOptimize(QFileInfo::exists(path));
}
BENCHMARK(BM_QFileInfoExists)->Repetitions(5);

// A folder whose expiry list holds `keys` members written just now, so the
// sweep at each opening finds nothing to expire.
QString folderWithKeys(int keys)
{
    const QString name = QStringLiteral("BenchOpen%1").arg(keys);
    TRKCacheDisk writer(name);
    QVariantMap list;
    const QString now = QString::asprintf("%f", TRKCacheDisk::referenceDateNow());
    for (int i = 0; i < keys; ++i)
        list.insert(QStringLiteral("key_%1").arg(i), now);
    writer.diskIoQueue()->sync([&] { writer.cacheTimeListForData(list); });
    return name;
}

void BM_DiskCacheOpen(benchmark::State &state)
{
    const QString name = folderWithKeys(int(state.range(0)));
    for (auto _ : state) {
        auto tier = std::make_unique<TRKCacheDisk>(name);
        state.PauseTiming();
        tier.reset(); // waits for the sweep
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DiskCacheOpen)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

// A read made the moment the tier exists, answered on the main thread.
void BM_DiskCacheOpenThenRead(benchmark::State &state)
{
    const QString name = folderWithKeys(int(state.range(0)));
    TRKCacheMemory memory;
    for (auto _ : state) {
        auto tier = std::make_unique<TRKCacheDisk>(name);
        tier->setMemoryCache(&memory);
        bool answered = false;
        tier->dataForKey(QStringLiteral("key_0"), [&](const QByteArray &, const QString &) { answered = true; });
        while (!answered)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        state.PauseTiming();
        tier.reset(); // waits for the sweep
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DiskCacheOpenThenRead)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_DiskCacheOpenAndSweep(benchmark::State &state)
{
    const QString name = folderWithKeys(int(state.range(0)));
    for (auto _ : state) {
        TRKCacheDisk tier(name);
        // Runs after the sweep queued at creation.
        benchmark::DoNotOptimize(tier.isDataExistOnDiskForKey(QStringLiteral("key_0")));
    }
}
BENCHMARK(BM_DiskCacheOpenAndSweep)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

QStringList memoryKeys()
{
    QStringList keys;
    for (int i = 0; i < 1000; ++i)
        keys << QStringLiteral("offset_%1").arg(i);
    return keys;
}

void BM_MemoryCacheSweep(benchmark::State &state)
{
    TRKCacheMemory tier;
    const QStringList keys = memoryKeys();
    const QVariant value = QByteArray(64, 'x');
    for (int i = 0; i < 35; ++i)
        tier.setObject(value, keys.at(i));
    int next = 35;
    for (auto _ : state) {
        const QString &k = keys.at(next % keys.size());
        tier.setObject(value, k);
        benchmark::DoNotOptimize(tier.objectForKey(k));
        ++next;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MemoryCacheSweep)->Repetitions(5);

void BM_QHashSetGet(benchmark::State &state)
{
    QHash<QString, QVariant> hash;
    const QStringList keys = memoryKeys();
    const QVariant value = QByteArray(64, 'x');
    for (int i = 0; i < 35; ++i)
        hash.insert(keys.at(i), value);
    int next = 35;
    for (auto _ : state) {
        const QString &k = keys.at(next % keys.size());
        // Keep it at 35 entries as the tier does.
        hash.remove(keys.at((next - 35) % keys.size()));
        hash.insert(k, value);
        benchmark::DoNotOptimize(hash.value(k));
        ++next;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QHashSetGet)->Repetitions(5);

// The child's side of the first read: a tier on `folder` below the profile
// `root`, made before the clock starts, then its first read; then the
// first QFile read of the same entry in this process. Prints both in
// nanoseconds.
int firstReadChild(const QString &root, const QString &folder)
{
    qh::Profile::setRoot(root);
    qint64 cacheNs = -1;
    qint64 fileNs = -1;
    {
        TRKCacheDisk tier(folder);
        QElapsedTimer clock;
        clock.start();
        bool answered = false;
        qsizetype size = 0;
        tier.dataForKey(key, [&](const QByteArray &data, const QString &) {
            answered = true;
            size = data.size();
        });
        while (!answered)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        cacheNs = clock.nsecsElapsed();
        if (size != payload.size())
            return 2;
        clock.restart();
        QFile file(tier.trk_filePathWithKey(key));
        if (!file.open(QIODevice::ReadOnly))
            return 2;
        const QByteArray data = file.readAll();
        fileNs = clock.nsecsElapsed();
        if (data.size() != payload.size())
            return 2;
    }
    std::printf("%lld %lld\n", static_cast<long long>(cacheNs), static_cast<long long>(fileNs));
    qh::Profile::setRoot({});
    return 0;
}

// The fastest first read and first QFile read over five fresh processes.
bool firstReads(const QString &program, const QString &root, int keys, double *cacheMs, double *fileMs)
{
    *cacheMs = *fileMs = -1;
    for (int run = 0; run < 5; ++run) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(program, {QStringLiteral("--first-read"), root, QStringLiteral("BenchCache%1").arg(keys)});
        if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            return false;
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() != 2)
            return false;
        const double cache = figures.at(0).toDouble() / 1e6;
        const double file = figures.at(1).toDouble() / 1e6;
        if (*cacheMs < 0 || cache < *cacheMs)
            *cacheMs = cache;
        if (*fileMs < 0 || file < *fileMs)
            *fileMs = file;
    }
    return true;
}

// Keeps each benchmark's fastest repetition, per iteration, for the
// ratios; named without the repetition count.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations <= 0)
                continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty())
                name += "/" + run.run_name.args;
            if (!run.run_name.iterations.empty())
                name += "/" + run.run_name.iterations;
            const auto it = times.find(name);
            const double t = run.GetAdjustedRealTime();
            if (it == times.end() || t < it->second)
                times[name] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::string(argv[1]) == "--first-read")
        return firstReadChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QTemporaryDir profile;
    qh::Profile::setRoot(profile.path());

    // The tiers and their lists are made before anything is timed, and the
    // list of 100,000 keys read once (the first read of a list reads it
    // whole; BM_DiskCacheOpenThenRead and the first read of a fresh process
    // show it): otherwise the making fell into the first repetition.
    for (const int keys : {10, 1000, 10000, 100000}) {
        TRKCacheDisk *tier = diskWithKeys(keys);
        tier->setData(payload, key);
        (void)tier->isDataExistOnDiskForKey(key);
        bool answered = false;
        tier->dataForKey(key, [&](const QByteArray &, const QString &) { answered = true; });
        while (!answered)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

    // Both sides of a pair take turns with each other's repetitions.
    std::vector<char *> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const auto ratio = [&](const char *subject, const char *baseline, const char *goal) {
        const auto s = reporter.times.find(subject);
        const auto b = reporter.times.find(baseline);
        if (s == reporter.times.end() || b == reporter.times.end() || b->second <= 0)
            return;
        std::printf("ratio %-24s / %-18s = %.2f (fastest of 5 each%s)\n", subject, baseline, s->second / b->second,
                    goal);
    };
    ratio("BM_DiskCacheWrite/10", "BM_QSaveFileWrite", "; goal <= 1.5, flat in keys");
    ratio("BM_DiskCacheWrite/1000", "BM_QSaveFileWrite", "; goal <= 1.5, flat in keys");
    ratio("BM_DiskCacheWrite/10000", "BM_QSaveFileWrite", "; goal <= 1.5, flat in keys");
    ratio("BM_DiskCacheRead/10", "BM_QFileRead", "; goal <= 2.5");
    ratio("BM_DiskCacheRead/100000", "BM_QFileRead", "; goal <= 2.5");
    ratio("BM_DiskCacheExists", "BM_QFileInfoExists", "");
    ratio("BM_MemoryCacheSweep", "BM_QHashSetGet", "");
    for (const char *open : {"BM_DiskCacheOpen/1000/iterations:10", "BM_DiskCacheOpen/100000/iterations:10"}) {
        const auto it = reporter.times.find(open);
        if (it != reporter.times.end())
            std::printf("%-46s = %.3f ms, the creator's wait (goal at 100,000 keys: <= 10 ms)\n", open, it->second);
    }
    for (const char *read : {"BM_DiskCacheOpenThenRead/1000/iterations:10",
                             "BM_DiskCacheOpenThenRead/100000/iterations:10"}) {
        const auto it = reporter.times.find(read);
        if (it != reporter.times.end())
            std::printf("%-46s = %.3f ms, until a read made at once is answered (goal: no wait for the sweep)\n",
                        read, it->second);
    }
    for (const char *sweep : {"BM_DiskCacheOpenAndSweep/1000/iterations:10",
                              "BM_DiskCacheOpenAndSweep/100000/iterations:10"}) {
        const auto it = reporter.times.find(sweep);
        if (it != reporter.times.end())
            std::printf("%-46s = %.3f ms, until the expiry sweep is done on its worker\n", sweep, it->second);
    }
    for (const int keys : {10, 100000}) {
        double cacheMs = 0;
        double fileMs = 0;
        if (!firstReads(QCoreApplication::applicationFilePath(), profile.path(), keys, &cacheMs, &fileMs)) {
            std::printf("first read of a fresh process with %d keys: the child did not answer\n", keys);
            continue;
        }
        std::printf("first read of a fresh process, %6d keys  = %.3f ms, its first QFile read %.3f ms (ratio %.2f)\n",
                    keys, cacheMs, fileMs, fileMs > 0 ? cacheMs / fileMs : 0.0);
    }
    benchmark::Shutdown();
    qh::Profile::setRoot({});
    return 0;
}
