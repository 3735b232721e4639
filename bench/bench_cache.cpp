// The two cache tiers against the plain Qt work underneath them.
//
//   disk write:  TRKCacheDisk::setData of a 64 KiB entry (queued, atomic
//                file, expiry list rewrite), waited for  vs  QFile write
//   disk read:   TRKCacheDisk::dataForKey from the file (memory tier empty,
//                answer delivered on the main thread)    vs  QFile read
//   memory:      TRKCacheMemory set + get at its 35-entry limit, so every
//                insert sweeps                            vs  QHash set + get
//
// Each pair runs in the same process; the ratios are printed at the end.
#include "core/trkcachedisk.h"
#include "core/trkcachememory.h"

#include "platform/base/profile.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {
const QByteArray payload(64 * 1024, 'q');
const QString key = QStringLiteral("bench_entry");

TRKCacheDisk *disk()
{
    static TRKCacheDisk *tier = new TRKCacheDisk(QStringLiteral("BenchCache"));
    return tier;
}

void BM_DiskCacheWrite(benchmark::State &state)
{
    for (auto _ : state) {
        disk()->setData(payload, key);
        // Existence runs on the tier's queue after the write: the write is done.
        benchmark::DoNotOptimize(disk()->isDataExistOnDiskForKey(key));
    }
    state.SetBytesProcessed(state.iterations() * payload.size());
}
BENCHMARK(BM_DiskCacheWrite);

void BM_QFileWrite(benchmark::State &state)
{
    const QString path = disk()->trk_filePathWithKey(QStringLiteral("plain_entry"));
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(payload);
        file.close();
    }
    state.SetBytesProcessed(state.iterations() * payload.size());
}
BENCHMARK(BM_QFileWrite);

void BM_DiskCacheRead(benchmark::State &state)
{
    disk()->setData(payload, key);
    TRKCacheMemory *memory = TRKCacheMemory::sharedMemory();
    for (auto _ : state) {
        memory->removeAllData();
        bool answered = false;
        qsizetype size = 0;
        disk()->dataForKey(key, [&](const QByteArray &data, const QString &) {
            answered = true;
            size = data.size();
        });
        while (!answered)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(state.iterations() * payload.size());
}
BENCHMARK(BM_DiskCacheRead);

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
BENCHMARK(BM_QFileRead);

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
BENCHMARK(BM_MemoryCacheSweep);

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
BENCHMARK(BM_QHashSetGet);

// Keeps each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir profile;
    qh::Profile::setRoot(profile.path());

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const auto ratio = [&](const char *subject, const char *baseline) {
        const auto s = reporter.times.find(subject);
        const auto b = reporter.times.find(baseline);
        if (s == reporter.times.end() || b == reporter.times.end() || b->second <= 0)
            return;
        std::printf("ratio %-22s / %-16s = %.2f\n", subject, baseline, s->second / b->second);
    };
    ratio("BM_DiskCacheWrite", "BM_QFileWrite");
    ratio("BM_DiskCacheRead", "BM_QFileRead");
    ratio("BM_MemoryCacheSweep", "BM_QHashSetGet");
    benchmark::Shutdown();
    qh::Profile::setRoot({});
    return 0;
}
