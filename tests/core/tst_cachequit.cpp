// The disk tier's queue and the end of the program: what is queued when the
// user quits is written before the program's statics go (the queue's
// thread once went on writing while exit() destroyed them, and a quit now
// and then ended in a corrupted heap), and the thread is gone by then.

#include "core/trkcachedisk.h"
#include "core/trkserialqueue.h"
#include "platform/base/profile.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

constexpr const char *kWriterArgument = "--write-and-quit";
constexpr int kWrites = 3000;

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
    QCoreApplication app(argc, argv);
    TestCacheQuit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cachequit.moc"
