#include "core/trkcachedisk.h"
#include "core/trkcachefile.h"
#include "core/trkcachelist.h"
#include "core/trkcachesweep.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <optional>

namespace {
constexpr double week = TRKCacheDisk::defaultTimeoutInterval;

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}
} // namespace

// The expiry sweep on its own, run on the test's thread.
class TestTRKCacheSweep : public QObject
{
    Q_OBJECT

    // Made when the run starts: a program that only lists its functions
    // leaves no folder behind.
    std::optional<QTemporaryDir> m_dir;
    QString m_folder;
    double m_now = 0;

    // A folder with an expired entry "old", a fresh one "young", an entry
    // written 7 days ago and again now "again", and a temporary left by a
    // writer that died.
    void makeFolder()
    {
        m_folder = m_dir->filePath(QStringLiteral("F%1").arg(QDir(m_dir->path()).count()));
        QVERIFY(QDir().mkpath(m_folder));
        m_now = TRKCacheDisk::referenceDateNow();
        const QString old = TRKCacheList::timeText(m_now - week);
        const QString young = TRKCacheList::timeText(m_now - week + 1);
        writeFile(TRKCacheList::path(m_folder), TRKCacheList::bytes(QJsonObject{{QStringLiteral("old"), old},
                                                                                {QStringLiteral("young"), young},
                                                                                {QStringLiteral("again"), old}}));
        QVERIFY(TRKCacheList::append(TRKCacheList::path(m_folder), QStringLiteral("again"),
                                     TRKCacheList::timeText(m_now)));
        for (const char *name : {"old", "young", "again", ".trk-write-dead01"})
            writeFile(m_folder + QLatin1Char('/') + QLatin1String(name), QByteArrayLiteral("bytes"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_dir.emplace();
        QVERIFY(m_dir->isValid());
    }

    // What is past its time goes, file and member; the rest stays, and
    // with it the fresh write of a key whose older member was expired.
    void deletesWhatIsPastItsTime()
    {
        makeFolder();
        const std::atomic<bool> never{false};
        TRKCacheSweep::run(m_folder, week, never);
        QCOMPARE(namesIn(m_folder), (QStringList{QStringLiteral("TRKCacheAttributeList"), QStringLiteral("again"),
                                                 QStringLiteral("young")}));
        const TRKCacheList::Parsed list = TRKCacheList::parse(TRKCacheFile::readRegular(TRKCacheList::path(m_folder)));
        QVERIFY(list.readable);
        QCOMPARE(list.members.keys(), (QStringList{QStringLiteral("again"), QStringLiteral("young")}));
        QCOMPARE(TRKCacheList::memberTime(list.members.value(QStringLiteral("again"))),
                 TRKCacheList::timeText(m_now).toDouble());
    }

    // Stopped, a sweep leaves the folder and the list as they are.
    void aStoppedSweepChangesNothing()
    {
        makeFolder();
        const QByteArray list = TRKCacheFile::readRegular(TRKCacheList::path(m_folder));
        const QStringList before = namesIn(m_folder);
        const std::atomic<bool> stopped{true};
        TRKCacheSweep::run(m_folder, week, stopped);
        QCOMPARE(namesIn(m_folder), before);
        QCOMPARE(TRKCacheFile::readRegular(TRKCacheList::path(m_folder)), list);

        // Started on its worker and stopped at once, it is done all the same.
        const auto sweep = TRKCacheSweep::start(m_folder, week);
        sweep->stop();
        sweep->wait();
    }
};

QTEST_GUILESS_MAIN(TestTRKCacheSweep)
#include "tst_trkcachesweep.moc"
