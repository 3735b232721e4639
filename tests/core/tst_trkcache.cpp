#include "core/trkcache.h"
#include "core/trkcachedisk.h"
#include "core/trkcachememory.h"
#include "core/trkserialqueue.h"

#include "platform/base/clock.h"
#include "platform/base/profile.h"
#include "support/childprocess.h"
#include "support/waits.h"
#include "support/testsupport.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>

#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using qh::test::TempProfile;

namespace {
const QDateTime start = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);

struct Answer
{
    QVariant value;
    QString key;
    int calls = 0;
    bool onMainThread = false;
};

QString folderPath(const QString &name)
{
    return qh::Profile::cachesDir() + QLatin1Char('/') + name;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Holds the lock every change of a folder's expiry list takes, as another
// process writing to the list would: a sweep started meanwhile cannot get
// past its first read of the list.
class HeldFolder
{
public:
    explicit HeldFolder(const QString &folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY))
    {
        m_held = m_fd >= 0 && ::flock(m_fd, LOCK_EX) == 0;
    }
    ~HeldFolder() { release(); }
    HeldFolder(const HeldFolder &) = delete;
    HeldFolder &operator=(const HeldFolder &) = delete;
    [[nodiscard]] bool held() const { return m_held; }
    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
    bool m_held = false;
};
} // namespace

// The disk tier and the cache front over it. Time is the manual clock, so
// expiry is tested without waiting.
class TestTRKCache : public QObject
{
    Q_OBJECT

    // Runs a read on `disk` and waits for its one answer on the main thread.
    template <typename Read>
    Answer waitFor(TRKCacheDisk *disk, Read read)
    {
        auto answer = std::make_shared<Answer>();
        read(answer);
        if (!QTest::qWaitFor([&] { return answer->calls > 0; }, 5000))
            qWarning("no answer");
        // A second answer would be posted from the disk queue: once the
        // queue has run everything handed to it and the main thread has
        // taken what it posted, none can come any more.
        disk->diskIoQueue()->sync([] {});
        QCoreApplication::sendPostedEvents();
        return *answer;
    }
    template <typename Read>
    Answer waitFor(TRKCache &cache, Read read)
    {
        return waitFor(cache.cacheDisk(), std::move(read));
    }

    Answer readData(TRKCacheDisk &disk, const QString &key)
    {
        return waitFor(&disk, [&](std::shared_ptr<Answer> a) {
            disk.dataForKey(key, [a](const QByteArray &d, const QString &k) {
                a->value = d.isNull() ? QVariant() : QVariant(d);
                a->key = k;
                ++a->calls;
                a->onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            });
        });
    }

    Answer readData(TRKCache &cache, const QString &key)
    {
        return waitFor(cache, [&](std::shared_ptr<Answer> a) {
            cache.dataForKey(key, [a](const QByteArray &d, const QString &k) {
                a->value = d.isNull() ? QVariant() : QVariant(d);
                a->key = k;
                ++a->calls;
            });
        });
    }

private Q_SLOTS:
    void initTestCase() { qh::Clock::instance()->setManual(true, start); }
    void cleanupTestCase() { qh::Clock::instance()->setManual(false); }
    void init()
    {
        qh::Clock::instance()->setNow(start);
        TRKCacheMemory::sharedMemory()->removeAllData();
    }

    // ---- disk tier ----

    void writeThenReadFillsTheMemoryTier()
    {
        TempProfile profile;
        TRKCacheDisk disk(QStringLiteral("T"));
        QVERIFY(disk.setData(QByteArrayLiteral("one"), QStringLiteral("K")));
        QVERIFY(disk.isDataExistOnDiskForKey(QStringLiteral("K")));
        QVERIFY(!TRKCacheMemory::sharedMemory()->containsDataForKey(QStringLiteral("K")));

        const Answer first = readData(disk, QStringLiteral("K"));
        QCOMPARE(first.calls, 1);
        QVERIFY(first.onMainThread);
        QCOMPARE(first.value.toByteArray(), QByteArrayLiteral("one"));
        QCOMPARE(first.key, QStringLiteral("K"));
        QVERIFY(TRKCacheMemory::sharedMemory()->containsDataForKey(QStringLiteral("K")));

        // Writes leave the memory tier alone, so it answers with the old bytes
        // until it is emptied.
        QVERIFY(disk.setData(QByteArrayLiteral("two"), QStringLiteral("K")));
        QCOMPARE(readData(disk, QStringLiteral("K")).value.toByteArray(), QByteArrayLiteral("one"));
        TRKCacheMemory::sharedMemory()->removeAllData();
        QCOMPARE(readData(disk, QStringLiteral("K")).value.toByteArray(), QByteArrayLiteral("two"));

        const Answer missing = readData(disk, QStringLiteral("nothing"));
        QCOMPARE(missing.calls, 1);
        QVERIFY(!missing.value.isValid());
    }

    // A read answers later, never inside the call that asked, and answers
    // take their turn among the main thread's events in the order they
    // were asked for: a read made at once, one held back behind work on the
    // queue, and reads too long to make at once (a large entry, a list
    // another process has changed by much).
    void readsAnswerLaterInTheOrderAsked_data()
    {
        QTest::addColumn<int>("entryBytes");
        QTest::addColumn<int>("listKeysAdded");
        QTest::newRow("short") << 3 << 0;
        QTest::newRow("entry of 1 MiB") << 1024 * 1024 << 0;
        QTest::newRow("list grown by 20,000 keys") << 3 << 20000;
    }

    void readsAnswerLaterInTheOrderAsked()
    {
        QFETCH(int, entryBytes);
        QFETCH(int, listKeysAdded);
        TempProfile profile;
        TRKCacheDisk disk(QStringLiteral("T"));
        const QByteArray entry(entryBytes, 'e');
        QVERIFY(disk.setData(entry, QStringLiteral("K")));
        QVERIFY(disk.setData(QByteArrayLiteral("b"), QStringLiteral("B")));
        QVERIFY(disk.isDataExistOnDiskForKey(QStringLiteral("B")));
        if (listKeysAdded > 0) {
            // Another process rewrote the list: this one has not read it yet.
            QByteArray list = readFile(folderPath(QStringLiteral("T/TRKCacheAttributeList")));
            const QByteArray time = disk.getTimeoutList().value(QStringLiteral("K")).toString().toUtf8();
            QVERIFY(list.endsWith("}\n") && !time.isEmpty());
            list.chop(2);
            for (int i = 0; i < listKeysAdded; ++i)
                list += ",\n    \"other-" + QByteArray::number(i) + "\": \"" + time + '"';
            writeFile(folderPath(QStringLiteral("T/TRKCacheAttributeList")), list + "\n}\n");
        }

        QStringList answered;
        bool offMain = false;
        const auto note = [&](const QByteArray &data, const QString &key) {
            offMain = offMain || QThread::currentThread() != QCoreApplication::instance()->thread();
            answered << QStringLiteral("%1:%2").arg(key).arg(data.size());
        };
        QMetaObject::invokeMethod(this, [&] { answered << QStringLiteral("posted before"); }, Qt::QueuedConnection);
        disk.dataForKey(QStringLiteral("K"), note);
        QVERIFY2(answered.isEmpty(), qPrintable(answered.join(' ')));

        // Held back: the queue is busy until the gate opens.
        auto gate = std::make_shared<std::atomic<bool>>(false);
        disk.diskIoQueue()->async([gate] {
            while (!*gate)
                QThread::yieldCurrentThread();
        });
        disk.dataForKey(QStringLiteral("B"), note);
        disk.dataForKey(QStringLiteral("missing"), note);
        QMetaObject::invokeMethod(this, [&] { answered << QStringLiteral("posted after"); }, Qt::QueuedConnection);
        *gate = true;
        disk.dataForKey(QStringLiteral("B"), note); // from the memory tier
        QVERIFY(answered.isEmpty());

        const QStringList expected{QStringLiteral("posted before"), QStringLiteral("K:%1").arg(entryBytes),
                                   QStringLiteral("B:1"), QStringLiteral("missing:0"), QStringLiteral("B:1")};
        QH_TRY_VERIFY(answered.size() >= expected.size() + 1, qh::test::kClaimMs);
        // The queued reads answer once they have run, so "posted after"
        // comes among them; the reads keep their order around it.
        answered.removeOne(QStringLiteral("posted after"));
        QCOMPARE(answered, expected);
        QVERIFY(!offMain);
    }

    void emptyKeysAndBytes()
    {
        TempProfile profile;
        TRKCacheDisk disk(QStringLiteral("T"));
        int calls = 0;
        bool gotNull = false;
        disk.dataForKey(QString(), [&](const QByteArray &d, const QString &k) {
            ++calls;
            gotNull = d.isNull() && k.isEmpty();
        });
        QCOMPARE(calls, 1); // at once, on this thread
        QVERIFY(gotNull);
        disk.dataForKey(QString(), {}); // no block: nothing to call

        const QByteArray listBefore = disk.getTimeoutList().keys().join(',').toUtf8();
        QVERIFY(!disk.setData(QByteArrayLiteral("x"), QString()));
        QVERIFY(!disk.setData(QByteArray(), QStringLiteral("K")));
        QVERIFY(!disk.isDataExistOnDiskForKey(QString()));
        QVERIFY(!disk.isDataExistOnDiskForKey(QStringLiteral("K")));
        QCOMPARE(disk.getTimeoutList().keys().join(',').toUtf8(), listBefore);
    }

    void expiryAtCreation_data()
    {
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<bool>("survives");
        QTest::newRow("one second short of 7 days") << qint64(604799) << true;
        QTest::newRow("exactly 7 days") << qint64(604800) << false;
        QTest::newRow("a year") << qint64(31536000) << false;
    }

    void expiryAtCreation()
    {
        QFETCH(qint64, ageSeconds);
        QFETCH(bool, survives);
        TempProfile profile;
        {
            TRKCacheDisk disk(QStringLiteral("T"));
            QVERIFY(disk.setData(QByteArrayLiteral("v"), QStringLiteral("K")));
            QVERIFY(disk.isDataExistOnDiskForKey(QStringLiteral("K")));
        }
        qh::Clock::instance()->advance(ageSeconds * 1000);
        TRKCacheDisk later(QStringLiteral("T"));
        QCOMPARE(later.isDataExistOnDiskForKey(QStringLiteral("K")), survives);
        QCOMPARE(later.getTimeoutList().contains(QStringLiteral("K")), survives);
    }

    void expiryListFormat()
    {
        TempProfile profile;
        TRKCacheDisk disk(QStringLiteral("T"));
        QVERIFY(disk.setData(QByteArrayLiteral("v"), QStringLiteral("K")));
        QVERIFY(disk.isDataExistOnDiskForKey(QStringLiteral("K")));
        QFile list(folderPath(QStringLiteral("T/TRKCacheAttributeList")));
        QVERIFY(list.open(QIODevice::ReadOnly));
        const QJsonDocument doc = QJsonDocument::fromJson(list.readAll());
        // Seconds since 1 January 2001 UTC, as text with six decimals.
        const QString expected = QString::asprintf("%f", 1700000000.0 - 978307200.0);
        QCOMPARE(doc.object().value(QStringLiteral("K")).toString(), expected);

        // A list holding numbers instead of texts is read as well.
        TRKCacheMemory::sharedMemory()->removeAllData();
        writeFile(list.fileName(), QByteArrayLiteral("{\"K\": 0}"));
        TRKCacheDisk again(QStringLiteral("T"));
        QVERIFY(!again.isDataExistOnDiskForKey(QStringLiteral("K")));
    }

    void unreadableListIsRewrittenEmpty()
    {
        TempProfile profile;
        QVERIFY(QDir().mkpath(folderPath(QStringLiteral("T"))));
        writeFile(folderPath(QStringLiteral("T/TRKCacheAttributeList")), QByteArrayLiteral("{not json"));
        TRKCacheDisk disk(QStringLiteral("T"));
        QCOMPARE(disk.diskCacheFileCount(), quint64(1)); // after the sweep
        bool ok = false;
        QVERIFY(disk.getTimeoutList(&ok).isEmpty());
        QVERIFY(ok);
        QFile list(folderPath(QStringLiteral("T/TRKCacheAttributeList")));
        QVERIFY(list.open(QIODevice::ReadOnly));
        QVERIFY(QJsonDocument::fromJson(list.readAll()).isObject());
        // What could not be read is kept, outside the folder.
        QFile kept(folderPath(QStringLiteral("T.damaged-TRKCacheAttributeList")));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArrayLiteral("{not json"));
        QCOMPARE(disk.diskCacheFileCount(), quint64(1));
    }

    // A list with nothing expired is left as it stands (order of members,
    // format and all); an expired entry is gone once the sweep is done.
    void sweepLeavesAnUnchangedListAlone()
    {
        TempProfile profile;
        QVERIFY(QDir().mkpath(folderPath(QStringLiteral("T"))));
        const QString now = QString::asprintf("%f", TRKCacheDisk::referenceDateNow());
        const QByteArray fresh = QStringLiteral("{\n    \"b\": \"%1\",\n    \"a\": \"%1\"\n}\n").arg(now).toUtf8();
        const QString listFile = folderPath(QStringLiteral("T/TRKCacheAttributeList"));
        writeFile(listFile, fresh);
        writeFile(folderPath(QStringLiteral("T/a")), QByteArrayLiteral("kept"));
        {
            TRKCacheDisk disk(QStringLiteral("T"));
            QVERIFY(disk.isDataExistOnDiskForKey(QStringLiteral("a")));
            QFile list(listFile);
            QVERIFY(list.open(QIODevice::ReadOnly));
            QCOMPARE(list.readAll(), fresh);
        }

        writeFile(listFile, QByteArrayLiteral("{\"old\": \"0\"}"));
        writeFile(folderPath(QStringLiteral("T/old")), QByteArrayLiteral("stale"));
        TRKCacheDisk disk(QStringLiteral("T"));
        QVERIFY(!disk.isDataExistOnDiskForKey(QStringLiteral("old")));
        const Answer read = readData(disk, QStringLiteral("old"));
        QCOMPARE(read.calls, 1);
        QVERIFY(!read.value.isValid());
        QVERIFY(!disk.getTimeoutList().contains(QStringLiteral("old")));
    }

    // The list is a file in the profile; a member naming a path must not
    // make the sweep delete anything outside the cache folder.
    void expirySweepStaysInsideItsFolder()
    {
        TempProfile profile;
        QVERIFY(QDir().mkpath(folderPath(QStringLiteral("T"))));
        const QString victim = folderPath(QStringLiteral("victim"));
        writeFile(victim, QByteArrayLiteral("keep me"));
        writeFile(folderPath(QStringLiteral("T/TRKCacheAttributeList")),
                  QByteArrayLiteral("{\"../victim\": \"0\", \"..\": \"0\", \"plain\": \"0\"}"));
        writeFile(folderPath(QStringLiteral("T/plain")), QByteArrayLiteral("old"));
        TRKCacheDisk disk(QStringLiteral("T"));
        QVERIFY(!disk.isDataExistOnDiskForKey(QStringLiteral("plain"))); // after the sweep
        QVERIFY(QFile::exists(victim));
        QVERIFY(QFileInfo::exists(folderPath(QStringLiteral("T"))));
        QVERIFY(!QFile::exists(folderPath(QStringLiteral("T/plain"))));
        QVERIFY(disk.getTimeoutList().isEmpty());
    }

    // A planted link or special file where an entry goes: writes replace it
    // (never write through it or widen what it points at), reads never
    // follow it or wait on it.
    void entriesAreOnlyRegularFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to a file outside") << "link";
        QTest::newRow("FIFO") << "fifo";
    }

    void entriesAreOnlyRegularFiles()
    {
        QFETCH(QString, kind);
        TempProfile profile;
        TRKCacheDisk disk(QStringLiteral("T"));
        const QString outside = folderPath(QStringLiteral("outside"));
        writeFile(outside, QByteArrayLiteral("secret"));
        QVERIFY(QFile::setPermissions(outside, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                    | QFile::ReadOther));
        const QString entry = disk.trk_filePathWithKey(QStringLiteral("K"));
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(outside, entry));
        else
            QCOMPARE(::mkfifo(QFile::encodeName(entry).constData(), 0600), 0);

        // Opening a planted FIFO for reading would block for ever: the
        // test's own timeout, not a clock, tells that apart.
        const Answer planted = readData(disk, QStringLiteral("K"));
        QCOMPARE(planted.calls, 1);
        QVERIFY(!planted.value.isValid());

        QVERIFY(disk.setData(QByteArrayLiteral("fresh"), QStringLiteral("K")));
        QVERIFY(disk.isDataExistOnDiskForKey(QStringLiteral("K")));
        QFile out(outside);
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(out.readAll(), QByteArrayLiteral("secret"));
        QVERIFY(QFileInfo(outside).permissions() & QFile::ReadOther);
        const QFileInfo written(entry);
        QVERIFY(!written.isSymLink());
        QVERIFY(written.isFile());
        QCOMPARE(written.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
        TRKCacheMemory::sharedMemory()->removeAllData();
        QCOMPARE(readData(disk, QStringLiteral("K")).value.toByteArray(), QByteArrayLiteral("fresh"));
    }

    // Writes add one member each to the list; it stays one JSON object, the
    // latest time of a key wins, and a member cut off by a crash is dropped
    // while the whole ones before it still expire.
    void listGrowsByMembersAndSurvivesATornEnd()
    {
        TempProfile profile;
        const QString listFile = folderPath(QStringLiteral("T/TRKCacheAttributeList"));
        {
            TRKCacheDisk disk(QStringLiteral("T"));
            for (int i = 0; i < 50; ++i)
                QVERIFY(disk.setData(QByteArrayLiteral("v"), QStringLiteral("k%1").arg(i)));
            QVERIFY(disk.isDataExistOnDiskForKey(QStringLiteral("k49"))); // written, with their time
            qh::Clock::instance()->advance(1000);
            QVERIFY(disk.setData(QByteArrayLiteral("v"), QStringLiteral("k\"quoted\\")));
            QVERIFY(disk.setData(QByteArrayLiteral("v"), QStringLiteral("k0")));
            QVERIFY(disk.isDataExistOnDiskForKey(QStringLiteral("k0")));
            bool ok = false;
            const QVariantMap list = disk.getTimeoutList(&ok);
            QVERIFY(ok);
            QCOMPARE(list.size(), 51);
            QVERIFY(list.value(QStringLiteral("k0")).toDouble() > list.value(QStringLiteral("k1")).toDouble());
            QVERIFY(list.contains(QStringLiteral("k\"quoted\\")));
        }
        QFile f(listFile);
        QVERIFY(f.open(QIODevice::Append));
        f.write(",\n    \"torn\": \"12"); // no end: the write was cut short
        f.close();
        qh::Clock::instance()->advance(qint64(TRKCacheDisk::defaultTimeoutInterval) * 1000);
        TRKCacheDisk next(QStringLiteral("T"));
        QVERIFY(!next.isDataExistOnDiskForKey(QStringLiteral("k1")));
        QVERIFY(!next.isDataExistOnDiskForKey(QStringLiteral("k0")));
        bool ok = false;
        QVERIFY(next.getTimeoutList(&ok).isEmpty());
        QVERIFY(ok);
        QCOMPARE(next.diskCacheFileCount(), quint64(1)); // the list alone
    }

    // Keys written again and again do not make the list grow without
    // bound: it stays within a bounded number of members a key, in the form
    // any JSON reader reads, each key dated by its last write.
    void listOfKeysWrittenAgainStaysCompact()
    {
        TempProfile profile;
        const QString listFile = folderPath(QStringLiteral("T/TRKCacheAttributeList"));
        TRKCacheDisk disk(QStringLiteral("T"));
        const int keys = 20;
        for (int round = 0; round < 60; ++round) {
            qh::Clock::instance()->advance(1000);
            for (int i = 0; i < keys; ++i)
                QVERIFY(disk.setData(QByteArrayLiteral("v"), QStringLiteral("k%1").arg(i)));
        }
        QVERIFY(disk.isDataExistOnDiskForKey(QStringLiteral("k0"))); // every write done
        const QByteArray bytes = readFile(listFile);
        const qsizetype members = bytes.count("\n    \"");
        // 1,200 writes; without compacting, as many members.
        QVERIFY2(members <= 2 * keys + 600, qPrintable(QString::number(members)));
        QJsonParseError error{};
        const QJsonDocument plain = QJsonDocument::fromJson(bytes, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(plain.object().size(), keys);
        const double last = TRKCacheDisk::referenceDateNow();
        for (int i = 0; i < keys; ++i)
            QCOMPARE(plain.object().value(QStringLiteral("k%1").arg(i)).toString().toDouble(), last);
        // The tier still dates its entries from the list as it now stands.
        qh::Clock::instance()->advance(qint64(TRKCacheDisk::defaultTimeoutInterval) * 1000 - 1000);
        QCOMPARE(readData(disk, QStringLiteral("k3")).value.toByteArray(), QByteArrayLiteral("v"));
        qh::Clock::instance()->advance(2000);
        TRKCacheMemory::sharedMemory()->removeAllData();
        QVERIFY(!readData(disk, QStringLiteral("k3")).value.isValid());
    }

    // Two cache objects on one folder, with a third one's expiry sweep in
    // the middle of their writes: every key they wrote is in the list.
    void twoObjectsShareAFolder()
    {
        TempProfile profile;
        TRKCacheDisk first(QStringLiteral("Shared"));
        TRKCacheDisk second(QStringLiteral("Shared"));
        std::unique_ptr<TRKCacheDisk> third;
        const int perWriter = 300;
        for (int i = 0; i < perWriter; ++i) {
            QVERIFY(first.setData(QByteArrayLiteral("a"), QStringLiteral("first-%1").arg(i)));
            QVERIFY(second.setData(QByteArrayLiteral("b"), QStringLiteral("second-%1").arg(i)));
            if (i == perWriter / 2)
                third = std::make_unique<TRKCacheDisk>(QStringLiteral("Shared"));
        }
        first.diskIoQueue()->sync([] {});
        second.diskIoQueue()->sync([] {});
        bool ok = false;
        const QVariantMap list = first.getTimeoutList(&ok);
        QVERIFY(ok);
        QCOMPARE(list.size(), 2 * perWriter);
        QVERIFY(!QFileInfo::exists(first.cacheDiskPath() + QStringLiteral(".lock")));
    }

    // The same across processes: two copies of this program write into one
    // folder at once, each starting with its own sweep, while this one
    // makes cache objects on the folder over and over, each with a sweep
    // that clears what writers who died mid-write left. Every write lands,
    // file and member: no sweep removes the temporary file of a write
    // under way in another process. In the second row each key is first
    // written with a time past its 7 days and then written anew, so the
    // sweeps here find it expired just before the fresh write: they delete
    // the expired entry, never the fresh one.
    void twoProcessesShareAFolder_data()
    {
        QTest::addColumn<bool>("expiredFirst");
        QTest::newRow("fresh keys") << false;
        QTest::newRow("expired keys written anew") << true;
    }

    void twoProcessesShareAFolder()
    {
        QFETCH(bool, expiredFirst);
        TempProfile profile;
        const int perWriter = 400;
        QList<QProcess *> writers;
        for (const QString &prefix : {QStringLiteral("one"), QStringLiteral("two")}) {
            auto *p = new QProcess(this);
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            qh::test::endsWithTest(*p);
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--cache-writer"), profile.path(), prefix, QString::number(perWriter),
                      expiredFirst ? QStringLiteral("expired-first") : QStringLiteral("fresh")});
            QVERIFY(p->waitForStarted(30000));
            writers << p;
        }
        int sweeps = 0;
        const auto writing = [&writers] {
            return std::any_of(writers.cbegin(), writers.cend(),
                               [](QProcess *p) { return p->state() != QProcess::NotRunning; });
        };
        while (writing()) {
            TRKCacheDisk opened(QStringLiteral("Shared"));
            (void)opened.diskCacheFileCount(); // once its sweep is done
            ++sweeps;
            QCoreApplication::processEvents();
        }
        for (QProcess *p : std::as_const(writers)) {
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
            delete p;
        }
        qInfo("%d sweeps beside the writers", sweeps);
        QFile file(qh::Profile::cachesDir() + QStringLiteral("/Shared/") + TRKCacheDisk::attributeListName);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(doc.object().size(), 2 * perWriter);
        QStringList lost;
        for (const QString &prefix : {QStringLiteral("one"), QStringLiteral("two")}) {
            for (int i = 0; i < perWriter; ++i) {
                const QString key = QStringLiteral("%1-%2").arg(prefix).arg(i);
                if (readFile(folderPath(QStringLiteral("Shared/") + key)) != key.toUtf8().repeated(64))
                    lost << key;
            }
        }
        QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("%1 writes lost: %2").arg(lost.size()).arg(lost.mid(0, 10).join(' '))));
        QCOMPARE(QDir(folderPath(QStringLiteral("Shared"))).entryList(QDir::Files | QDir::Hidden).size(), 2 * perWriter + 1);
    }

    // The sweep reads the list under the folder's lock; held here, the
    // sweep cannot get past that read. Reads and writes made meanwhile go
    // on: a read answers with what is on disk (nothing for an entry past
    // its time), a write lands. Once the sweep runs, it deletes what
    // expired, but not a key written while it waited.
    void readsAndWritesDoNotWaitForTheSweep()
    {
        TempProfile profile;
        QVERIFY(QDir().mkpath(folderPath(QStringLiteral("T"))));
        const QString now = QString::asprintf("%f", TRKCacheDisk::referenceDateNow());
        writeFile(folderPath(QStringLiteral("T/TRKCacheAttributeList")),
                  QStringLiteral("{\"old\": \"0\", \"again\": \"0\", \"young\": \"%1\"}").arg(now).toUtf8());
        writeFile(folderPath(QStringLiteral("T/old")), QByteArrayLiteral("stale"));
        writeFile(folderPath(QStringLiteral("T/again")), QByteArrayLiteral("stale"));
        writeFile(folderPath(QStringLiteral("T/young")), QByteArrayLiteral("kept"));
        HeldFolder held(folderPath(QStringLiteral("T")));
        QVERIFY(held.held());

        TRKCacheDisk disk(QStringLiteral("T"));
        QCOMPARE(readData(disk, QStringLiteral("young")).value.toByteArray(), QByteArrayLiteral("kept"));
        QVERIFY(disk.setData(QByteArrayLiteral("fresh"), QStringLiteral("again")));
        QTRY_COMPARE_WITH_TIMEOUT(readFile(folderPath(QStringLiteral("T/again"))), QByteArrayLiteral("fresh"), 10000);
        QVERIFY(QFile::exists(folderPath(QStringLiteral("T/old")))); // the sweep has not run

        held.release();
        QVERIFY(!disk.isDataExistOnDiskForKey(QStringLiteral("old"))); // once the sweep is done
        QCOMPARE(readFile(folderPath(QStringLiteral("T/again"))), QByteArrayLiteral("fresh"));
        bool ok = false;
        const QVariantMap list = disk.getTimeoutList(&ok);
        QVERIFY(ok);
        QCOMPARE(list.keys(), (QStringList{QStringLiteral("again"), QStringLiteral("young")}));
        QVERIFY(list.value(QStringLiteral("again")).toDouble() > 0);
    }

    // An entry past its time reads as nothing while the sweep that would
    // delete it has not run (held back here by the list's lock): the
    // list's newest member of the key decides, however the list is
    // written. @old stands for 7 days ago, @young for one second later,
    // @now for now.
    void entriesPastTheirTimeReadAsNothing_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("served");
        const QString k = QStringLiteral("K");
        QTest::newRow("exactly 7 days") << k << QStringLiteral("{\n    \"K\": \"@old\"\n}\n") << false;
        QTest::newRow("one second short of 7 days") << k << QStringLiteral("{\n    \"K\": \"@young\"\n}\n") << true;
        QTest::newRow("stored discovery reply")
            << QStringLiteral("QSNFeachFollowDatasKey") << QStringLiteral("{\"L\": \"@now\", \"QSNFeachFollowDatasKey\": \"@old\"}") << false;
        QTest::newRow("escaped key") << QStringLiteral("a%2Eb%3Ac") << QStringLiteral("{\"a%2Eb%3Ac\": \"@old\"}") << false;
        QTest::newRow("time as a number") << k << QStringLiteral("{\"K\": @old}") << false;
        QTest::newRow("time that is no number") << k << QStringLiteral("{\"K\": \"soon\"}") << false;
        QTest::newRow("another printer's spacing") << k << QStringLiteral("{\n  \"K\" : \"@old\"\n}") << false;
        QTest::newRow("written again since") << k << QStringLiteral("{\"K\": \"@old\",\n    \"K\": \"@now\"}") << true;
        QTest::newRow("old member last") << k << QStringLiteral("{\"K\": \"@now\",\n    \"K\": \"@old\"}") << false;
        QTest::newRow("not listed") << k << QStringLiteral("{\"L\": \"@old\"}") << true;
        QTest::newRow("name inside other names and values")
            << k << QStringLiteral("{\"xK\": \"@old\", \"K\\\"K\": \"@old\", \"L\": \"K\", \"M\": \"@now\"}") << true;
        QTest::newRow("member being appended") << k << QStringLiteral("{\"K\": \"@old\",\n    \"K\": \"@now") << true;
        QTest::newRow("list that is no JSON") << k << QStringLiteral("K: @old") << true;
        QTest::newRow("key a writer escapes") << QStringLiteral("k\"q\\") << QStringLiteral("{\"k\\\"q\\\\\": \"@old\"}") << false;
    }

    void entriesPastTheirTimeReadAsNothing()
    {
        QFETCH(QString, key);
        QFETCH(QString, list);
        QFETCH(bool, served);
        TempProfile profile;
        QVERIFY(QDir().mkpath(folderPath(QStringLiteral("T"))));
        const double now = TRKCacheDisk::referenceDateNow();
        const double week = TRKCacheDisk::defaultTimeoutInterval;
        writeFile(folderPath(QStringLiteral("T/TRKCacheAttributeList")),
                  QString(list)
                      .replace(QStringLiteral("@old"), QString::asprintf("%f", now - week))
                      .replace(QStringLiteral("@young"), QString::asprintf("%f", now - week + 1))
                      .replace(QStringLiteral("@now"), QString::asprintf("%f", now))
                      .toUtf8());
        writeFile(folderPath(QStringLiteral("T/") + key), QByteArrayLiteral("bytes"));
        HeldFolder held(folderPath(QStringLiteral("T")));
        QVERIFY(held.held());

        TRKCacheDisk disk(QStringLiteral("T"));
        const Answer read = readData(disk, key);
        QCOMPARE(read.calls, 1);
        QCOMPARE(read.key, key);
        QCOMPARE(read.value.toByteArray(), served ? QByteArrayLiteral("bytes") : QByteArray());
        QCOMPARE(TRKCacheMemory::sharedMemory()->containsDataForKey(key), served);
        QVERIFY(QFile::exists(folderPath(QStringLiteral("T/") + key))); // no sweep has run
        held.release();
    }

    // The memory tier's copy of an entry goes with the entry's time: the
    // read after it answers nothing, and a new write is read as written.
    void memoryCopyGoesWhenItsEntryIsPastItsTime()
    {
        TempProfile profile;
        TRKCache cache(QStringLiteral("F"));
        QVERIFY(cache.setDataToDiskWithData(QByteArrayLiteral("last week"), QStringLiteral("reply.json")));
        QCOMPARE(readData(cache, QStringLiteral("reply.json")).value.toByteArray(), QByteArrayLiteral("last week"));
        QVERIFY(cache.containsMemoryObjectForKey(QStringLiteral("reply.json")));

        qh::Clock::instance()->advance(qint64(TRKCacheDisk::defaultTimeoutInterval) * 1000 - 1000);
        QCOMPARE(readData(cache, QStringLiteral("reply.json")).value.toByteArray(), QByteArrayLiteral("last week"));
        qh::Clock::instance()->advance(1000);
        const Answer past = readData(cache, QStringLiteral("reply.json"));
        QCOMPARE(past.calls, 1);
        QVERIFY(!past.value.isValid());
        QVERIFY(!cache.containsMemoryObjectForKey(QStringLiteral("reply.json")));

        QVERIFY(cache.setDataToDiskWithData(QByteArrayLiteral("today"), QStringLiteral("reply.json")));
        QCOMPARE(readData(cache, QStringLiteral("reply.json")).value.toByteArray(), QByteArrayLiteral("today"));
        // Bytes kept only in memory have no time to pass.
        cache.setDataToMemoryWithData(QByteArrayLiteral("offset"), QStringLiteral("column"));
        qh::Clock::instance()->advance(qint64(TRKCacheDisk::defaultTimeoutInterval) * 2000);
        QCOMPARE(readData(cache, QStringLiteral("column")).value.toByteArray(), QByteArrayLiteral("offset"));
    }

    // A sweep that takes members out of the list while another cache object
    // on the folder appends to it: every fresh key stays in the list and on
    // disk, every expired one goes, however the two interleave.
    void sweepAndWritesShareTheList()
    {
        TempProfile profile;
        QVERIFY(QDir().mkpath(folderPath(QStringLiteral("Shared"))));
        QJsonObject expired;
        for (int i = 0; i < 500; ++i) {
            expired.insert(QStringLiteral("old-%1").arg(i), QStringLiteral("0"));
            writeFile(folderPath(QStringLiteral("Shared/old-%1").arg(i)), QByteArrayLiteral("stale"));
        }
        writeFile(folderPath(QStringLiteral("Shared/TRKCacheAttributeList")), QJsonDocument(expired).toJson());
        TRKCacheDisk writer(QStringLiteral("Shared"));
        (void)writer.isDataExistOnDiskForKey(QStringLiteral("old-0")); // its own sweep done
        for (int i = 0; i < 500; ++i)
            writeFile(folderPath(QStringLiteral("Shared/old-%1").arg(i)), QByteArrayLiteral("stale again"));
        writeFile(folderPath(QStringLiteral("Shared/TRKCacheAttributeList")), QJsonDocument(expired).toJson());

        const int fresh = 300;
        auto sweeper = std::make_unique<TRKCacheDisk>(QStringLiteral("Shared"));
        for (int i = 0; i < fresh; ++i)
            QVERIFY(writer.setData(QByteArrayLiteral("v"), QStringLiteral("new-%1").arg(i)));
        writer.diskIoQueue()->sync([] {});
        QVERIFY(!sweeper->isDataExistOnDiskForKey(QStringLiteral("old-499")));
        bool ok = false;
        const QVariantMap list = writer.getTimeoutList(&ok);
        QVERIFY(ok);
        QCOMPARE(list.size(), fresh);
        for (int i = 0; i < fresh; ++i)
            QVERIFY(list.contains(QStringLiteral("new-%1").arg(i)));
        QCOMPARE(writer.diskCacheFileCount(), quint64(fresh + 1));
    }

    // Writes of one key land in the order they were made, each whole, and
    // leave neither a temporary file nor a lock file behind.
    void writesLandInOrderAndLeaveNothingBehind()
    {
        TempProfile profile;
        TRKCacheDisk disk(QStringLiteral("T"));
        for (int i = 0; i < 60; ++i) {
            QVERIFY(disk.setData(QByteArray(1000 + i, char('a' + i % 26)), QStringLiteral("K")));
            if (i % 20 == 19)
                disk.removeDataForKey(QStringLiteral("K"));
        }
        QVERIFY(disk.setData(QByteArrayLiteral("last"), QStringLiteral("K")));
        QVERIFY(disk.isDataExistOnDiskForKey(QStringLiteral("K")));
        QCOMPARE(readFile(folderPath(QStringLiteral("T/K"))), QByteArrayLiteral("last"));
        QCOMPARE(QDir(folderPath(QStringLiteral("T"))).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 (QStringList{QStringLiteral("K"), QStringLiteral("TRKCacheAttributeList")}));
        QCOMPARE(QDir(qh::Profile::cachesDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("T")});
    }

    // A writer killed at any moment of a write leaves the entry whole (the
    // old bytes or the new ones, never a mix), and the next start clears
    // the half-written file it may have left.
    void aWriterKilledMidWriteLeavesWholeEntries()
    {
        TempProfile profile;
        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        qh::test::endsWithTest(writer);
        writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--cache-rewriter"), profile.path()});
        QVERIFY(writer.waitForStarted(30000));
        const QString entry = folderPath(QStringLiteral("Rewritten/K"));
        // Killed once it has replaced the entry a few times.
        QH_TRY_VERIFY(readFile(entry).left(1) >= QByteArrayLiteral("d"), 60000);
        writer.kill();
        QVERIFY(writer.waitForFinished(30000));

        TRKCacheDisk next(QStringLiteral("Rewritten"));
        QCOMPARE(next.diskCacheFileCount(), quint64(2)); // the entry and the list: no leftover
        const QByteArray bytes = readFile(entry);
        QCOMPARE(bytes.size(), 256 * 1024);
        QCOMPARE(bytes.count(bytes.at(0)), bytes.size());
        bool ok = false;
        QVERIFY(next.getTimeoutList(&ok).contains(QStringLiteral("K")));
        QVERIFY(ok);
    }

    void refusedKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("the expiry list's name") << QStringLiteral("TRKCacheAttributeList");
        QTest::newRow("256 bytes") << QString(256, QLatin1Char('a'));
        QTest::newRow("a path") << QStringLiteral("a/b");
        QTest::newRow("parent folder") << QStringLiteral("..");
    }

    void refusedKeys()
    {
        QFETCH(QString, key);
        TempProfile profile;
        TRKCacheDisk disk(QStringLiteral("T"));
        QVERIFY(!disk.setData(QByteArrayLiteral("v"), key));
        QVERIFY(!disk.isDataExistOnDiskForKey(key));
        bool ok = false;
        QVERIFY(disk.getTimeoutList(&ok).isEmpty());
        QVERIFY(ok); // the list was not overwritten by the refused bytes
        QVERIFY(disk.setData(QByteArrayLiteral("v"), QString(255, QLatin1Char('a'))));
        QVERIFY(disk.isDataExistOnDiskForKey(QString(255, QLatin1Char('a'))));
    }

    void countAndSizeIncludeTheList()
    {
        TempProfile profile;
        TRKCacheDisk disk(QStringLiteral("T"));
        QCOMPARE(disk.diskCacheFileCount(), quint64(1));
        QVERIFY(disk.setData(QByteArrayLiteral("v"), QStringLiteral("K")));
        QCOMPARE(disk.diskCacheFileCount(), quint64(2));

        // Fill the folder to exactly one megabyte, list included; each write
        // adds the same member to the list because the clock stands still.
        const QString listFile = folderPath(QStringLiteral("T/TRKCacheAttributeList"));
        const qint64 listBefore = QFileInfo(listFile).size();
        QVERIFY(disk.setData(QByteArrayLiteral("v"), QStringLiteral("K")));
        QCOMPARE(disk.diskCacheFileCount(), quint64(2));
        const qint64 listSize = QFileInfo(listFile).size();
        const qint64 growth = listSize - listBefore;
        QVERIFY(disk.setData(QByteArray(1048576 - listSize - growth, 'x'), QStringLiteral("K")));
        QCOMPARE(disk.diskCacheSize(), 1.0f);

        disk.removeAllData();
        QCOMPARE(disk.diskCacheFileCount(), quint64(0));
        QCOMPARE(disk.diskCacheSize(), 0.0f);
        QVERIFY(!QFileInfo::exists(disk.cacheDiskPath()));

        // A write after everything was removed is not lost.
        QVERIFY(disk.setData(QByteArrayLiteral("again"), QStringLiteral("K2")));
        QVERIFY(disk.isDataExistOnDiskForKey(QStringLiteral("K2")));
    }

    void removalDropsFileAndMemoryEntry()
    {
        TempProfile profile;
        TRKCacheDisk disk(QStringLiteral("T"));
        QVERIFY(disk.setData(QByteArrayLiteral("v"), QStringLiteral("K")));
        QCOMPARE(readData(disk, QStringLiteral("K")).value.toByteArray(), QByteArrayLiteral("v"));
        disk.removeDataForKey(QStringLiteral("K"));
        QVERIFY(!disk.isDataExistOnDiskForKey(QStringLiteral("K")));
        QVERIFY(!TRKCacheMemory::sharedMemory()->containsDataForKey(QStringLiteral("K")));
        QVERIFY(!readData(disk, QStringLiteral("K")).value.isValid());
        // The member stays until a sweep finds it old enough.
        QVERIFY(disk.getTimeoutList().contains(QStringLiteral("K")));
    }

    // ---- cache front ----

    void keysAreEscapedToOneFileName_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("dot colon slash") << QStringLiteral("a.b:c/d") << QStringLiteral("a%2Eb%3Ac%2Fd");
        QTest::newRow("parent folder") << QStringLiteral("..") << QStringLiteral("%2E%2E");
        QTest::newRow("percent and space") << QStringLiteral("50% off") << QStringLiteral("50%25%20off");
        QTest::newRow("chinese") << QStringLiteral("青禾") << QStringLiteral("%E9%9D%92%E7%A6%BE");
        QTest::newRow("plain") << QStringLiteral("QSNFeachFollowDatasKey") << QStringLiteral("QSNFeachFollowDatasKey");
    }

    void keysAreEscapedToOneFileName()
    {
        QFETCH(QString, key);
        QFETCH(QString, fileName);
        TempProfile profile;
        TRKCache cache(QStringLiteral("F"));
        QCOMPARE(TRKCache::escapedKey(key), fileName);
        QCOMPARE(TRKCache::unescapedKey(fileName), key);
        QVERIFY(cache.setDataToDiskWithData(QByteArrayLiteral("bytes"), key));
        QVERIFY(cache.isDataExistOnDiskForKey(key));
        QVERIFY(QFile::exists(folderPath(QStringLiteral("F/") + fileName)));
        QCOMPARE(QDir(folderPath(QStringLiteral("F"))).entryList(QDir::Files).size(), 2);

        const Answer a = readData(cache, key);
        QCOMPARE(a.calls, 1);
        QCOMPARE(a.key, key);
        QCOMPARE(a.value.toByteArray(), QByteArrayLiteral("bytes"));
    }

    void keyTooLongOnceEscapedIsRefused()
    {
        TempProfile profile;
        TRKCache cache(QStringLiteral("F"));
        const QString key(29, QChar(0x9752)); // 29 × 9 escaped bytes = 261
        QVERIFY(!cache.setDataToDiskWithData(QByteArrayLiteral("v"), key));
        QVERIFY(!cache.setDataToDiskWithData(QByteArrayLiteral("v"), QStringLiteral("TRKCacheAttributeList")));
        QVERIFY(cache.setDataToDiskWithData(QByteArrayLiteral("v"), QString(28, QChar(0x9752))));
    }

    void memoryKeysWithAndWithoutEscaping()
    {
        TempProfile profile;
        TRKCache cache(QStringLiteral("F"));
        cache.setObjectToMemory(QPointF(0, 120), QStringLiteral("a/b"));
        QVariant found;
        int calls = 0;
        cache.objectFormMemoryForKey(QStringLiteral("a/b"), [&](const QVariant &o, const QString &k) {
            found = o;
            ++calls;
            QCOMPARE(k, QStringLiteral("a/b"));
        });
        QCOMPARE(calls, 1);
        QCOMPARE(found.toPointF(), QPointF(0, 120));
        QVERIFY(!cache.containsMemoryObjectForKey(QStringLiteral("a/b")));
        cache.removeMemoryCacheDataForKey(QStringLiteral("a/b"));
        QVERIFY(TRKCacheMemory::sharedMemory()->containsDataForKey(QStringLiteral("a/b")));

        cache.setObjectToMemory(QByteArrayLiteral("pic"), QStringLiteral("QSNLifeImageViewDataKey"));
        QVERIFY(cache.containsMemoryObjectForKey(QStringLiteral("QSNLifeImageViewDataKey")));
        cache.removeMemoryCacheDataForKey(QStringLiteral("QSNLifeImageViewDataKey"));
        QVERIFY(!cache.containsMemoryObjectForKey(QStringLiteral("QSNLifeImageViewDataKey")));
    }

    void memoryBytesAnswerDataReadsUntilAWarning()
    {
        TempProfile profile;
        TRKCache cache(QStringLiteral("F"));
        cache.setDataToMemoryWithData(QByteArrayLiteral("offset"), QStringLiteral("a.b"));
        QCOMPARE(readData(cache, QStringLiteral("a.b")).value.toByteArray(), QByteArrayLiteral("offset"));
        QVERIFY(!cache.isDataExistOnDiskForKey(QStringLiteral("a.b")));
        cache.removeMemoryAllData();
        QVERIFY(!readData(cache, QStringLiteral("a.b")).value.isValid());
    }

    void imagesComeBackAsJpeg()
    {
        TempProfile profile;
        TRKCache cache(QStringLiteral("F"));
        QImage picture(40, 30, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        QPainter(&picture).fillRect(0, 0, 20, 30, QColor(238, 85, 88));
        QVERIFY(cache.setImageToDiskWithImage(picture, QStringLiteral("pic")));
        TRKCacheMemory::sharedMemory()->removeAllData();

        const Answer a = waitFor(cache, [&](std::shared_ptr<Answer> ans) {
            cache.imageForKey(QStringLiteral("pic"), [ans](const QImage &img, const QString &k) {
                ans->value = img;
                ans->key = k;
                ++ans->calls;
            });
        });
        const QImage back = a.value.value<QImage>();
        QCOMPARE(back.size(), QSize(40, 30));
        QVERIFY(!back.hasAlphaChannel());
        QVERIFY(qAbs(back.pixelColor(5, 5).red() - 238) < 8);
        QCOMPARE(back.pixelColor(35, 5).lightness() > 240, true); // clear areas come back white

        QVERIFY(!cache.setImageToDiskWithImage(QImage(), QStringLiteral("none")));
        cache.setDataToMemoryWithData(QByteArrayLiteral("not a picture"), QStringLiteral("bad"));
        const Answer bad = waitFor(cache, [&](std::shared_ptr<Answer> ans) {
            cache.imageForKey(QStringLiteral("bad"), [ans](const QImage &img, const QString &) {
                ans->value = img;
                ++ans->calls;
            });
        });
        QVERIFY(bad.value.value<QImage>().isNull());
    }

    void objectsSurviveTheDisk()
    {
        TempProfile profile;
        TRKCache cache(QStringLiteral("F"));
        const QVariantMap object{
            {QStringLiteral("list"), QVariantList{1, QStringLiteral("二"), 3.5}},
            {QStringLiteral("bytes"), QByteArray("\x00\x01\xff", 3)},
            {QStringLiteral("big"), qint64(9007199254740993)},
            {QStringLiteral("map"), QVariantMap{{QStringLiteral("ok"), true}}},
        };
        QVERIFY(cache.setObjectToDisk(object, QStringLiteral("obj")));
        TRKCacheMemory::sharedMemory()->removeAllData();
        auto readObject = [&](const QString &key) {
            return waitFor(cache, [&](std::shared_ptr<Answer> ans) {
                cache.objectFormDiskForKey(key, [ans](const QVariant &o, const QString &k) {
                    ans->value = o;
                    ans->key = k;
                    ++ans->calls;
                });
            });
        };
        const Answer a = readObject(QStringLiteral("obj"));
        QCOMPARE(a.value.toMap(), object);
        QVERIFY(!readObject(QStringLiteral("never stored")).value.isValid());
    }

    void damagedObjectFilesReadAsMisses_data()
    {
        QTest::addColumn<int>("cut");
        QTest::addColumn<QByteArray>("replacement");
        QTest::newRow("truncated") << 7 << QByteArray();
        QTest::newRow("trailing bytes") << 0 << QByteArrayLiteral("junk");
        QTest::newRow("not an archive") << -1 << QByteArrayLiteral("{\"a\": 1}");
    }

    void damagedObjectFilesReadAsMisses()
    {
        QFETCH(int, cut);
        QFETCH(QByteArray, replacement);
        TempProfile profile;
        const QByteArray archive = TRKCache::archivedObject(QVariantMap{{QStringLiteral("a"), QStringLiteral("text")}});
        QVERIFY(TRKCache::unarchivedObject(archive).isValid());
        QByteArray damaged;
        if (cut > 0)
            damaged = archive.left(archive.size() - cut);
        else if (cut == 0)
            damaged = archive + replacement;
        else
            damaged = replacement;
        QVERIFY(!TRKCache::unarchivedObject(damaged).isValid());

        TRKCache cache(QStringLiteral("F"));
        QVERIFY(cache.setDataToDiskWithData(damaged, QStringLiteral("obj")));
        TRKCacheMemory::sharedMemory()->removeAllData();
        const Answer a = waitFor(cache, [&](std::shared_ptr<Answer> ans) {
            cache.objectFormDiskForKey(QStringLiteral("obj"), [ans](const QVariant &o, const QString &) {
                ans->value = o;
                ++ans->calls;
            });
        });
        QCOMPARE(a.calls, 1);
        QVERIFY(!a.value.isValid());
    }

    // Any one damaged byte of an object archive reads as a miss, never as an
    // altered object; archives of the earlier format still read.
    void archiveChecksum_data()
    {
        QTest::addColumn<int>("position");
        const QByteArray archive = TRKCache::archivedObject(QVariantMap{{QStringLiteral("t"), QStringLiteral("abc")}});
        for (int i = 0; i < archive.size(); ++i)
            QTest::addRow("byte %d", i) << i;
    }

    void archiveChecksum()
    {
        QFETCH(int, position);
        const QVariantMap object{{QStringLiteral("t"), QStringLiteral("abc")}};
        QByteArray archive = TRKCache::archivedObject(object);
        QCOMPARE(TRKCache::unarchivedObject(archive).toMap(), object);
        for (const char flip : {char(0x01), char(0x80), char(0xff)}) {
            QByteArray damaged = archive;
            damaged[position] = char(damaged[position] ^ flip);
            QVERIFY(!TRKCache::unarchivedObject(damaged).isValid());
        }
    }

    void archivesOfTheEarlierFormatRead()
    {
        QByteArray old;
        QDataStream out(&old, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << quint32(0x54524b4f) << quint32(1) << QVariant(QVariantList{1, QStringLiteral("二")});
        QCOMPARE(TRKCache::unarchivedObject(old).toList(), (QVariantList{1, QStringLiteral("二")}));
    }

    void jsonConversions()
    {
        const QVariantMap reply{{QStringLiteral("errcode"), 0},
                                {QStringLiteral("data"), QVariantList{QVariantMap{{QStringLiteral("docid"), QStringLiteral("12")}}}}};
        const QByteArray bytes = TRKCache::dataWithJSONObjectWithObject(reply);
        QVERIFY(bytes.contains('\n')); // pretty-printed
        QCOMPARE(TRKCache::JSONObjectWithDataWithData(bytes).toMap(), reply);
        QCOMPARE(TRKCache::JSONObjectWithDataWithData(TRKCache::dataWithJSONObjectWithObject(QVariantList{1, 2})).toList(),
                 (QVariantList{1, 2}));
        QVERIFY(TRKCache::dataWithJSONObjectWithObject(QStringLiteral("text")).isNull());
        QVERIFY(TRKCache::dataWithJSONObjectWithObject(42).isNull());
        QVERIFY(!TRKCache::JSONObjectWithDataWithData(QByteArrayLiteral("<html>")).isValid());
        QVERIFY(!TRKCache::JSONObjectWithDataWithData(QByteArray()).isValid());
    }

    void replyCacheRoundTripAcrossRuns()
    {
        TempProfile profile;
        const QVariantMap reply{{QStringLiteral("errcode"), 0}, {QStringLiteral("data"), QVariantMap{}}};
        {
            TRKCache cache(QStringLiteral("VQCache"));
            QVERIFY(cache.setDataToDiskWithData(TRKCache::dataWithJSONObjectWithObject(reply),
                                                QStringLiteral("QSNFeachFollowDatasKey")));
            QCOMPARE(cache.diskCacheFileCount(), quint64(2));
        }
        TRKCacheMemory::sharedMemory()->removeAllData();
        qh::Clock::instance()->advance(3600 * 1000);
        TRKCache next;
        const Answer a = readData(next, QStringLiteral("QSNFeachFollowDatasKey"));
        QVERIFY(a.value.toByteArray().size() > 0);
        QCOMPARE(TRKCache::JSONObjectWithDataWithData(a.value.toByteArray()).toMap(), reply);
    }

    // Kept last: it runs the event loop to its end, after which no cache
    // completion is delivered any more in this process.
    void zzCompletionsQueuedAtQuitAreDropped()
    {
        if (!qEnvironmentVariableIsSet("QH_TRKCACHE_QUIT_RUN")) {
            // The quit ends this run's event loop for good: it comes in a
            // run of its own, so the functions after it still have theirs.
            QProcess run;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QH_TRKCACHE_QUIT_RUN"), QStringLiteral("1"));
            run.setProcessEnvironment(env);
            run.setProcessChannelMode(QProcess::MergedChannels);
            qh::test::endsWithTest(run);
            run.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(QTest::currentTestFunction())});
            QVERIFY(run.waitForFinished(qh::test::kCertainMs));
            QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, run.readAll().right(6000).constData());
            return;
        }
        TempProfile profile;
        TRKCacheDisk disk(QStringLiteral("Q"));
        QVERIFY(disk.setData(QByteArrayLiteral("v"), QStringLiteral("K")));
        QVERIFY(disk.isDataExistOnDiskForKey(QStringLiteral("K")));
        // The run has read from the cache before it quits, as the app has.
        bool readBefore = false;
        disk.dataForKey(QStringLiteral("K"), [&readBefore](const QByteArray &, const QString &) { readBefore = true; });
        QTRY_VERIFY_WITH_TIMEOUT(readBefore, 10000);
        auto ran = std::make_shared<std::atomic<int>>(0);
        QTimer::singleShot(0, [&] {
            // Work queued ahead holds the read back until the loop has ended.
            disk.diskIoQueue()->async([] { QThread::msleep(100); });
            disk.dataForKey(QStringLiteral("K"), [ran](const QByteArray &, const QString &) { ++*ran; });
            QCoreApplication::quit();
        });
        QCoreApplication::exec();
        // The read has run on the queue; whatever it posted is delivered.
        disk.diskIoQueue()->sync([] {});
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(ran->load(), 0);
    }
};

// `--cache-rewriter PROFILE`: writes one key again and again, each time
// 256 KiB of one letter, "a", "b", "c", then "d" to "z" over and over,
// until it is killed.
static int runCacheRewriter(char *argv[])
{
    qh::Profile::setRoot(QString::fromLocal8Bit(argv[2]));
    TRKCacheDisk disk(QStringLiteral("Rewritten"));
    for (int i = 0;; ++i) {
        disk.setData(QByteArray(256 * 1024, char('a' + (i < 3 ? i : 3 + (i - 3) % 23))), QStringLiteral("K"));
        disk.diskIoQueue()->sync([] {});
    }
}

// `--cache-writer PROFILE PREFIX COUNT fresh|expired-first`: one writer of
// the shared-folder test, run as a process of its own, on the test's
// clock. With "expired-first" each key is written with a time 8 days
// before the test's now, and then written anew at now.
static int runCacheWriter(char *argv[])
{
    qh::Profile::setRoot(QString::fromLocal8Bit(argv[2]));
    const QString prefix = QString::fromLocal8Bit(argv[3]);
    const int count = QByteArray(argv[4]).toInt();
    const bool expiredFirst = qstrcmp(argv[5], "expired-first") == 0;
    qh::Clock::instance()->setManual(true, start);
    TRKCacheDisk disk(QStringLiteral("Shared"));
    for (int i = 0; i < count; ++i) {
        const QString key = QStringLiteral("%1-%2").arg(prefix).arg(i);
        if (expiredFirst) {
            qh::Clock::instance()->setNow(start.addDays(-8));
            if (!disk.setData(QByteArrayLiteral("stale"), key))
                return 1;
            disk.diskIoQueue()->sync([] {});
            qh::Clock::instance()->setNow(start);
        }
        if (!disk.setData(key.toUtf8().repeated(64), key))
            return 1;
        if (expiredFirst)
            disk.diskIoQueue()->sync([] {});
    }
    disk.diskIoQueue()->sync([] {});
    return 0;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 6 && qstrcmp(argv[1], "--cache-writer") == 0)
        return runCacheWriter(argv);
    if (argc == 3 && qstrcmp(argv[1], "--cache-rewriter") == 0)
        return runCacheRewriter(argv);
    TestTRKCache test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_trkcache.moc"
