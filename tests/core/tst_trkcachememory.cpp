#include "core/trkcachememory.h"
#include "core/trkserialqueue.h"

#include "platform/base/appstateevents.h"
#include "platform/base/notificationcenter.h"
#include "support/waits.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>
#include <vector>

// Each test uses a tier of its own, so the shared one used by the rest of
// the app never leaks counts into these.
class TestTRKCacheMemory : public QObject
{
    Q_OBJECT

    static QString key(int i) { return QStringLiteral("k%1").arg(i); }

    static void fill(TRKCacheMemory &tier, int n, int from = 0)
    {
        for (int i = from; i < from + n; ++i)
            tier.setObject(QByteArray::number(i), key(i));
    }

private Q_SLOTS:
    void sweepAtTheLimit_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("readEntries");
        QTest::addColumn<int>("readsEach");
        QTest::addColumn<int>("countAfterInsert");
        QTest::addColumn<bool>("readEntriesSurvive");

        QTest::newRow("34 stored: no sweep") << 34 << 0 << 0 << 35 << true;
        QTest::newRow("35 unread: threshold 1 clears all") << 35 << 0 << 0 << 1 << false;
        QTest::newRow("5 of 35 read 10 times: threshold 2") << 35 << 5 << 10 << 6 << true;
        QTest::newRow("35 each read once: threshold 2 clears all") << 35 << 35 << 1 << 1 << false;
    }

    void sweepAtTheLimit()
    {
        QFETCH(int, stored);
        QFETCH(int, readEntries);
        QFETCH(int, readsEach);
        QFETCH(int, countAfterInsert);
        QFETCH(bool, readEntriesSurvive);

        TRKCacheMemory tier;
        fill(tier, stored);
        for (int i = 0; i < readEntries; ++i)
            for (int r = 0; r < readsEach; ++r)
                QVERIFY(tier.objectForKey(key(i)).isValid());
        QCOMPARE(tier.totalAccessed(), quint64(readEntries * readsEach));

        tier.setObject(QByteArrayLiteral("new"), QStringLiteral("new"));
        QCOMPARE(tier.count(), countAfterInsert);
        QCOMPARE(tier.objectForKey(QStringLiteral("new")).toByteArray(), QByteArrayLiteral("new"));
        if (readEntries > 0)
            QCOMPARE(tier.containsDataForKey(key(0)), readEntriesSurvive);
        // Evictions leave the total alone.
        QCOMPARE(tier.totalAccessed(), quint64(readEntries * readsEach + 1));
    }

    void replacingKeepsTheOldReadsInTheTotal()
    {
        TRKCacheMemory tier;
        tier.setObject(QByteArrayLiteral("old"), QStringLiteral("a"));
        for (int i = 0; i < 40; ++i)
            (void)tier.objectForKey(QStringLiteral("a"));
        tier.setObject(QByteArrayLiteral("new"), QStringLiteral("a"));
        QCOMPARE(tier.totalAccessed(), quint64(40));
        QCOMPARE(tier.objectForKey(QStringLiteral("a")).toByteArray(), QByteArrayLiteral("new"));
        QCOMPARE(tier.count(), 1);

        // The new entry starts afresh at 1 (2 after the read above): with 35
        // entries and a total of 41 the threshold is 2, so it goes with the
        // unread ones. Had it kept the old count of 41 it would stay.
        fill(tier, 34);
        tier.setObject(QByteArrayLiteral("x"), QStringLiteral("x"));
        QVERIFY(!tier.containsDataForKey(QStringLiteral("a")));
        QCOMPARE(tier.count(), 1);
    }

    void protectedEntriesSurviveEverySweep()
    {
        TRKCacheMemory tier;
        tier.setObject(QByteArrayLiteral("keep"), QStringLiteral("keep"), true, tier.memoryCacheCostLimit());
        fill(tier, 34);
        tier.setObject(QByteArrayLiteral("n"), QStringLiteral("n"));
        QCOMPARE(tier.count(), 2);
        QVERIFY(tier.containsDataForKey(QStringLiteral("keep")));

        // A tier of nothing but protected entries grows past its limit.
        TRKCacheMemory full;
        full.setMemoryCacheCostLimit(3);
        for (int i = 0; i < 5; ++i)
            full.setObject(QByteArray::number(i), key(i), true, full.memoryCacheCostLimit());
        QCOMPARE(full.count(), 5);
    }

    void probesChangeNoCount()
    {
        TRKCacheMemory tier;
        tier.setObject(QByteArrayLiteral("v"), QStringLiteral("a"));
        QVERIFY(tier.containsDataForKey(QStringLiteral("a")));
        QVERIFY(!tier.objectForKey(QStringLiteral("missing")).isValid());
        QVERIFY(!tier.containsDataForKey(QString()));
        QVERIFY(!tier.objectForKey(QString()).isValid());
        QCOMPARE(tier.totalAccessed(), quint64(0));
    }

    void emptyKeyOrNothingIsIgnored()
    {
        TRKCacheMemory tier;
        tier.setObject(QByteArrayLiteral("v"), QString());
        tier.setObject(QVariant(), QStringLiteral("a"));
        tier.removeDataForKey(QString());
        QCOMPARE(tier.count(), 0);
    }

    // Every entry starts at 1, which the total never received: removing
    // unread entries must not wrap the total round to a huge threshold that
    // would throw out the entries that are read the most.
    void removalsNeverWrapTheTotal()
    {
        TRKCacheMemory tier;
        fill(tier, 20, 100);
        for (int i = 100; i < 120; ++i)
            tier.removeDataForKey(key(i));
        QCOMPARE(tier.totalAccessed(), quint64(0));

        fill(tier, 35);
        for (int i = 0; i < 5; ++i)
            for (int r = 0; r < 3; ++r)
                (void)tier.objectForKey(key(i));
        QCOMPARE(tier.totalAccessed(), quint64(15));
        tier.setObject(QByteArrayLiteral("n"), QStringLiteral("n"));
        QCOMPARE(tier.count(), 6);
        for (int i = 0; i < 5; ++i)
            QVERIFY(tier.containsDataForKey(key(i)));
    }

    void applicationEventsEmptyTheTier_data()
    {
        QTest::addColumn<QString>("event");
        QTest::newRow("memory warning") << qh::AppEvent::MemoryWarning;
        QTest::newRow("resign active") << qh::AppEvent::WillResignActive;
    }

    void applicationEventsEmptyTheTier()
    {
        QFETCH(QString, event);
        TRKCacheMemory tier;
        fill(tier, 3);
        (void)tier.objectForKey(key(0));
        qh::NotificationCenter::defaultCenter()->post(event);
        QCOMPARE(tier.count(), 0);
        QCOMPARE(tier.totalAccessed(), quint64(0));
    }

    // The application's own state changes post the events the tier empties
    // itself on: leaving the active state does, coming back does not.
    void applicationStatesEmptyTheTier_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("emptied");
        QTest::newRow("active to inactive") << int(Qt::ApplicationActive) << int(Qt::ApplicationInactive) << true;
        QTest::newRow("active to hidden") << int(Qt::ApplicationActive) << int(Qt::ApplicationHidden) << true;
        QTest::newRow("inactive to active") << int(Qt::ApplicationInactive) << int(Qt::ApplicationActive) << false;
        QTest::newRow("hidden to inactive") << int(Qt::ApplicationHidden) << int(Qt::ApplicationInactive) << false;
    }

    void applicationStatesEmptyTheTier()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, emptied);
        TRKCacheMemory tier;
        fill(tier, 3);
        qh::AppStateEvents::post(Qt::ApplicationState(from), Qt::ApplicationState(to));
        QCOMPARE(tier.count(), emptied ? 0 : 3);
        qh::AppStateEvents::postMemoryWarning();
        QCOMPARE(tier.count(), 0);
    }

    // Callers on several threads at once (the main thread and the disk
    // tier's worker): both maps stay in step and reads see whole entries.
    void concurrentCallers()
    {
        TRKCacheMemory tier;
        std::atomic<int> badReads{0};
        auto work = [&](int seed) {
            for (int i = 0; i < 3000; ++i) {
                const QString k = key((seed * 7 + i) % 60);
                tier.setObject(QByteArray(16, char('a' + seed)), k);
                const QVariant v = tier.objectForKey(k);
                if (v.isValid() && v.toByteArray().size() != 16)
                    ++badReads;
                if (i % 50 == 0)
                    tier.removeDataForKey(k);
                if (i % 700 == 0)
                    tier.removeAllData();
            }
        };
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back(work, t);
        work(4);
        for (auto &t : threads)
            t.join();
        QCOMPARE(badReads.load(), 0);
        int found = 0;
        for (int i = 0; i < 60; ++i)
            found += tier.containsDataForKey(key(i)) ? 1 : 0;
        QCOMPARE(found, tier.count());
    }

    // Blocks run one at a time in order; a synchronous call made from a
    // block already on the queue runs in place instead of waiting on itself,
    // whether that block runs on the worker (queued behind others) or in
    // place on the calling thread (the queue idle).
    void serialQueueOrderAndNesting_data()
    {
        QTest::addColumn<bool>("idle");
        QTest::newRow("on the worker") << false;
        QTest::newRow("in place") << true;
    }
    void serialQueueOrderAndNesting()
    {
        QFETCH(bool, idle);
        TRKSerialQueue queue(QStringLiteral("test"));
        QList<int> order;
        for (int i = 0; i < 100; ++i)
            queue.async([&order, i] { order.append(i); });
        bool nestedRan = false;
        bool onQueue = false;
        std::thread::id ranOn;
        const auto outer = [&] {
            onQueue = queue.isCurrent();
            ranOn = std::this_thread::get_id();
            queue.sync([&] { nestedRan = true; });
        };
        if (idle) {
            // Once all that was queued has run, a block runs on the caller.
            QVERIFY(QTest::qWaitFor([&] { return queue.runIfIdle([] {}); }, qh::test::kClaimMs));
            queue.sync(outer);
        } else {
            // Behind what is queued it goes to the worker (unless the worker
            // has caught up meanwhile).
            queue.sync(outer);
        }
        QCOMPARE(order.size(), 100);
        QVERIFY(std::is_sorted(order.cbegin(), order.cend()));
        QVERIFY(onQueue);
        QVERIFY(nestedRan);
        if (idle)
            QCOMPARE(ranOn, std::this_thread::get_id());
        QVERIFY(!queue.isCurrent());
    }

    // How often the kernel has put the thread named `name` of this process
    // to sleep; -1 when there is none.
    static qint64 sleepsOf(const QByteArray &name)
    {
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
            if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name)
                continue;
            QFile status(tasks.filePath(task + QStringLiteral("/status")));
            if (!status.open(QIODevice::ReadOnly))
                return -1;
            for (const QByteArray &line : status.readAll().split('\n')) {
                if (line.startsWith("voluntary_ctxt_switches:"))
                    return line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
            }
        }
        return -1;
    }

    // A block run in place on an idle queue holds the worker off; what was
    // queued meanwhile runs once it is done, with nothing else to set the
    // worker going: the worker has woken to it, found the queue held and
    // gone back to sleep before the block ends.
    void workQueuedDuringABlockInPlaceRuns()
    {
        const QByteArray name("inplace-probe");
        TRKSerialQueue queue(QString::fromLatin1(name));
        std::atomic<bool> started{false};
        queue.async([&] { started = true; });
        QH_TRY_VERIFY(started, qh::test::kClaimMs);

        std::atomic<bool> ran{false};
        bool queuedFirst = true;
        bool workerSlept = false;
        const auto block = [&] {
            const qint64 before = sleepsOf(name);
            queue.async([&] { ran = true; });
            QDeadlineTimer bound(qh::test::kClaimMs);
            while (!(workerSlept = sleepsOf(name) > before) && !bound.hasExpired())
                QThread::yieldCurrentThread();
            queuedFirst = ran;
        };
        // Refused only while the worker is still leaving the first block.
        bool inPlace = false;
        QH_TRY_VERIFY(inPlace || (inPlace = queue.runIfIdle(block)), qh::test::kClaimMs);
        QVERIFY(workerSlept);
        QVERIFY(!queuedFirst);
        QH_TRY_VERIFY(ran, qh::test::kClaimMs);
    }

    void sharedTierIsOneInstance()
    {
        QCOMPARE(TRKCacheMemory::sharedMemory(), TRKCacheMemory::sharedMemory());
        QCOMPARE(TRKCacheMemory::sharedMemory()->memoryCacheCostLimit(), quint64(35));
    }
};

QTEST_GUILESS_MAIN(TestTRKCacheMemory)
#include "tst_trkcachememory.moc"
