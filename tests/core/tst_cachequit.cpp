// The disk tier's queue and the end of the program: what is queued when the
// user quits is written before the program's statics go (the queue's
// thread once went on writing while exit() destroyed them, and a quit now
// and then ended in a corrupted heap), and the thread is gone by then.

#include "support/childprocess.h"
#include "core/trkcachedisk.h"
#include "core/trkserialqueue.h"
#include "platform/base/profile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

constexpr const char *kWriterArgument = "--write-and-quit";
constexpr int kWrites = 3000;
constexpr const char *kSweeperArgument = "--sweep-and-quit";
constexpr int kExpired = 20000;

QString expiredKey(int i)
{
    return QStringLiteral("old-%1").arg(i, 5, 10, QLatin1Char('0'));
}

// Queues kWrites entries on the shared disk tier of the profile `root` and
// quits at once, as the app does when the user quits while its caches are
// written; its statics go as the program ends.
int writeAndQuit(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qh::Profile::setRoot(QString::fromLocal8Bit(argv[2]));
    TRKCacheDisk *disk = TRKCacheDisk::sharedDisk();
    const QByteArray entry(2048, 'x');
    for (int i = 0; i < kWrites; ++i)
        disk->setData(entry, QStringLiteral("entry%1").arg(i));
    QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
    const int code = QCoreApplication::exec();
    std::fprintf(stderr, "cachequit: the event loop has ended\n");
    return code;
}

// Opens the app's disk tier on the profile `root`, whose folder holds
// kExpired expired entries, and quits as soon as its sweep has deleted the
// first of them (the sweep goes through the keys in order).
int sweepAndQuit(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qh::Profile::setRoot(QString::fromLocal8Bit(argv[2]));
    TRKCacheDisk *disk = TRKCacheDisk::sharedDisk();
    const QString first = disk->trk_filePathWithKey(expiredKey(0));
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (!QFile::exists(first)) {
            poll.stop();
            std::fprintf(stderr, "cachequit: the sweep is under way; quitting\n");
            QCoreApplication::exit(0);
        }
    });
    poll.start(0);
    const int code = QCoreApplication::exec();
    std::fprintf(stderr, "cachequit: the event loop has ended\n");
    return code;
}

} // namespace

class TestCacheQuit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesQueuedAtQuitAreAllMade()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QProcess writer;
        writer.setProcessChannelMode(QProcess::MergedChannels);
        qh::test::endsWithTest(writer);
        writer.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kWriterArgument), root.path()});
        QVERIFY(writer.waitForFinished(240000));
        const QString output = QString::fromLocal8Bit(writer.readAll());
        QVERIFY2(writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("cachequit: the event loop has ended")), qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("Sanitizer")), qPrintable(output));
        const QDir folder(root.path() + QStringLiteral("/caches/VQCache"));
        const QStringList entries = folder.entryList({QStringLiteral("entry*")}, QDir::Files);
        QCOMPARE(entries.size(), kWrites);
    }

    // Quit does not wait for an expiry sweep to delete everything it
    // found expired: the sweep stops where it is, with entries left, and
    // the next start deletes the rest.
    void quitStopsARunningSweep()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString folder = root.path() + QStringLiteral("/caches/VQCache");
        QVERIFY(QDir().mkpath(folder));
        QJsonObject list;
        for (int i = 0; i < kExpired; ++i) {
            QFile entry(folder + QLatin1Char('/') + expiredKey(i));
            QVERIFY(entry.open(QIODevice::WriteOnly));
            entry.write("stale");
            list.insert(expiredKey(i), QStringLiteral("0"));
        }
        const QByteArray listBytes = QJsonDocument(list).toJson();
        QFile listFile(folder + QStringLiteral("/TRKCacheAttributeList"));
        QVERIFY(listFile.open(QIODevice::WriteOnly));
        listFile.write(listBytes);
        listFile.close();

        QProcess app;
        app.setProcessChannelMode(QProcess::MergedChannels);
        qh::test::endsWithTest(app);
        app.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kSweeperArgument), root.path()});
        QVERIFY(app.waitForFinished(240000));
        const QString output = QString::fromLocal8Bit(app.readAll());
        QVERIFY2(app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("cachequit: the event loop has ended")), qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("Sanitizer")), qPrintable(output));
        const int left = QDir(folder).entryList({QStringLiteral("old-*")}, QDir::Files).size();
        qInfo("%d of %d expired entries left at quit", left, kExpired);
        QVERIFY(left > 0);
        QVERIFY(!QFile::exists(folder + QLatin1Char('/') + expiredKey(0)));
        QVERIFY(listFile.open(QIODevice::ReadOnly));
        QCOMPARE(listFile.readAll(), listBytes); // left for the next start
        listFile.close();

        qh::Profile::setRoot(root.path());
        const auto unset = qScopeGuard([] { qh::Profile::setRoot({}); });
        TRKCacheDisk next(QStringLiteral("VQCache"));
        QCOMPARE(next.diskCacheFileCount(), quint64(1)); // the list alone, once its sweep is done
        bool ok = false;
        QVERIFY(next.getTimeoutList(&ok).isEmpty());
        QVERIFY(ok);
    }

    // In-process, the same guarantee: the queue's thread has ended when the
    // event loop is left, after everything queued before; a block queued
    // later runs in place. Last: the application has quit after it.
    void queueEndsWithTheEventLoop()
    {
        // Never destroyed, as the shared tiers' queues are not.
        auto *queue = new TRKSerialQueue(QStringLiteral("quit"));
        std::atomic<int> ran{0};
        constexpr int kBlocks = 200;
        for (int i = 0; i < kBlocks; ++i) {
            queue->async([&ran] {
                volatile double sink = 0;
                for (int k = 0; k < 200'000; ++k)
                    sink = sink + k * 0.5;
                ++ran;
            });
        }
        QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        QCOMPARE(ran.load(), kBlocks);
        std::thread::id where;
        queue->async([&where] { where = std::this_thread::get_id(); });
        QVERIFY(where == std::this_thread::get_id());
        bool nested = false;
        queue->sync([&] { queue->sync([&] { nested = true; }); });
        QVERIFY(nested);
    }
};

int main(int argc, char **argv)
{
    if (argc > 2 && qstrcmp(argv[1], kWriterArgument) == 0)
        return writeAndQuit(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], kSweeperArgument) == 0)
        return sweepAndQuit(argc, argv);
    QCoreApplication app(argc, argv);
    TestCacheQuit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cachequit.moc"
