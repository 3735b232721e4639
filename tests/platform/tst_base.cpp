/*
 * Exercises the platform base layer through Qt Test: a manual clock driving timers, the shipped
 * and file-based app configuration, the user-defaults and keychain stores with their fallback to a
 * previous copy and their refusal of links and special files, records of work started at a
 * service, held locks, notifications, launch-option parsing, the TMPDIR and session-bus
 * environment, and the shutdown of worker pools. Most store tests first create a TempProfile so
 * that Profile paths point into a throwaway folder for that test only. The singletons (Clock,
 * AppConfig, UserDefaults, RunningAtService, NotificationCenter) outlive each test function, so
 * tests that switch process-wide state put it back at the end, several through a scope guard, and
 * store tests reload before relying on what is in memory.
 */
#include "support/smalldisk.h"
#include "support/testsupport.h"

#include "platform/base/appconfig.h"
#include "platform/base/clock.h"
#include "platform/base/heldlock.h"
#include "platform/base/keychain.h"
#include "platform/base/launchoptions.h"
#include "platform/base/notificationcenter.h"
#include "platform/base/profile.h"
#include "platform/base/profilewrites.h"
#include "platform/base/runningatservice.h"
#include "platform/base/securefile.h"
#include "platform/base/sessionbus.h"
#include "platform/base/userdefaults.h"
#include "platform/base/workerpools.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTimer>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {
// A file that cannot be opened reads as an empty array, which the callers then compare against the
// bytes they expect.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Truncates whatever was at the path; if the open fails, nothing is written and nothing is
// reported.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}
QStringList keptDamaged(const QString &path)
{
    return QDir(QFileInfo(path).absolutePath())
        .entryList({QFileInfo(path).fileName() + QStringLiteral(".damaged-*")}, QDir::AllEntries | QDir::System);
}
} // namespace

using namespace qh;
using qh::test::TempProfile;

// Qt Test runs each private slot as one test, and a slot ending in _data supplies the rows for the
// slot of the same name.
class TestBase : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void manualClockFiresTimersInOrder()
    {
        // Manual time starts at 1000 s since the epoch, so nowMSecs begins at 1,000,000 and moves
        // only through advance().
        Clock::instance()->setManual(true, QDateTime::fromSecsSinceEpoch(1000));
        QStringList fired;
        Timer a, b, repeat;
        a.setSingleShot(true);
        b.setSingleShot(true);
        connect(&a, &Timer::timeout, this, [&] { fired << QStringLiteral("a"); });
        connect(&b, &Timer::timeout, this, [&] { fired << QStringLiteral("b"); });
        connect(&repeat, &Timer::timeout, this, [&] { fired << QStringLiteral("r"); });
        // The timers are started out of due order, to show that firing follows due time rather
        // than start order.
        b.start(2500);
        a.start(1500);
        repeat.start(1000);

        // The earliest due time is the repeating timer's at 1000 ms, so after 999 ms nothing may
        // have fired yet.
        Clock::instance()->advance(999);
        QVERIFY(fired.isEmpty());
        // The total is now 3000 ms: repeat fires at 1000, 2000 and 3000, a at 1500 and b at 2500,
        // which gives r, a, r, b, r.
        Clock::instance()->advance(2001);
        QCOMPARE(fired, (QStringList{"r", "a", "r", "b", "r"}));
        // 1,000,000 + 999 + 2001 = 1,003,000 ms.
        QCOMPARE(Clock::instance()->nowMSecs(), 1000 * 1000 + 3000);
        QVERIFY(!a.isActive());
        QVERIFY(repeat.isActive());

        bool ranAfterContextGone = false;
        auto *context = new QObject;
        // The call is bound to a context object, and deleting that context before time moves on
        // must drop the call.
        Timer::singleShot(500, context, [&] { ranAfterContextGone = true; });
        delete context;
        Clock::instance()->advance(1000);
        QVERIFY(!ranAfterContextGone);
        // Returns to the real clock so that later tests and timers run on real time.
        Clock::instance()->setManual(false);
    }

    // Switching the clock moves only the timers that run onto the new time
    // line: one never started, or stopped, does not fire.
    void switchingTheClockLeavesStoppedTimersStopped()
    {
        int fired = 0;
        Timer stopped, neverStarted, running;
        stopped.setSingleShot(true);
        // Only an interval is set; the timer is never started.
        neverStarted.setInterval(100);
        running.setSingleShot(true);
        for (Timer *t : {&stopped, &neverStarted})
            connect(t, &Timer::timeout, this, [&] { ++fired; });
        int ran = 0;
        connect(&running, &Timer::timeout, this, [&] { ++ran; });
        stopped.start(100);
        stopped.stop();
        running.start(100);
        // The switch happens after the timers were started on the real clock, so the running timer
        // must be carried over onto manual time.
        Clock::instance()->setManual(true, QDateTime::fromSecsSinceEpoch(1000));
        // The guard restores the real clock even when a check below returns early.
        const auto back = qScopeGuard([] { Clock::instance()->setManual(false); });
        QVERIFY(!stopped.isActive());
        QVERIFY(!neverStarted.isActive());
        QVERIFY(running.isActive());
        // 1000 ms is well past the 100 ms interval; the single-shot timer fires exactly once, and
        // the other two not at all.
        Clock::instance()->advance(1000);
        QCOMPARE(fired, 0);
        QCOMPARE(ran, 1);
    }

    void shippedConfigHasKeysAndUrls()
    {
        AppConfig &c = AppConfig::instance();
        // load() with no argument reads the shipped configuration.
        QVERIFY(c.load());
        QCOMPARE(c.value("keys/service"), QStringLiteral("3c9e04b7d2a1f6e8c5b90d47"));
        // Only the suffix is checked, because the host part comes from the configured service
        // base.
        QVERIFY(c.contentUrl("Discover&a=index").endsWith("/friends.php?m=Discover&a=index"));
        QVERIFY(c.accountUrl("home/login").endsWith(":8765/api/home/login"));
        QVERIFY(c.messageUrl("send").endsWith("/msg.php?m=SingleChat&a=send"));
        // A failed load of a missing file leaves the values loaded before in place, which the
        // length check below shows.
        QVERIFY(!c.load("/nonexistent/settings.ini"));
        QVERIFY(c.value("keys/service").size() == 24); // still the shipped values

        // setValue changes only the in-memory value, and the next load() puts the shipped one
        // back.
        c.setValue("keys/service", "override");
        QCOMPARE(c.value("keys/service"), QStringLiteral("override"));
        QVERIFY(c.load());
        QCOMPARE(c.value("keys/service"), QStringLiteral("3c9e04b7d2a1f6e8c5b90d47"));
    }

    void configFileReplacesDefaults()
    {
        TempProfile profile;
        const QString file = profile.path() + "/my.ini";
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Sets only the content and account bases; the account base ends in a slash on purpose.
        f.write("[service]\ncontent=http://127.0.0.1:4000\naccount=http://127.0.0.1:4001/\n");
        f.close();
        QVERIFY(AppConfig::instance().load(file));
        QCOMPARE(AppConfig::instance().contentUrl("App&a=init"), QStringLiteral("http://127.0.0.1:4000/friends.php?m=App&a=init"));
        QCOMPARE(AppConfig::instance().accountUrl("home/version"), QStringLiteral("http://127.0.0.1:4001/api/home/version"));
        // Reloads the shipped values so that later tests do not see these local ports.
        AppConfig::instance().load();
    }

    void userDefaultsPersistOwnerOnly()
    {
        TempProfile profile;
        UserDefaults *d = UserDefaults::standard();
        QVariantMap user{{"token", "abc"}, {"uid", 7}};
        d->setValue("APPUserInformationKey", user);
        // Six bytes with an embedded zero, to show that binary values round-trip whole and are not
        // cut at the zero.
        d->setValue("QSN_AD_IMAGE_DATA", QByteArray("\x89PNG\0\1", 6));
        // Reloading rereads the file, so the comparisons check what was stored on disk and not
        // only memory.
        d->reload();
        QCOMPARE(d->value("APPUserInformationKey").toMap(), user);
        QCOMPARE(d->value("QSN_AD_IMAGE_DATA").toByteArray(), QByteArray("\x89PNG\0\1", 6));
        const auto perms = QFile::permissions(Profile::userDefaultsFile());
        // The store file must be readable and writable by its owner, and neither by group nor by
        // others.
        QVERIFY(perms.testFlag(QFile::ReadOwner) && perms.testFlag(QFile::WriteOwner));
        QVERIFY(!(perms & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)));
        // A removal is persisted as well, as the reload below shows.
        d->remove("APPUserInformationKey");
        d->reload();
        QVERIFY(!d->contains("APPUserInformationKey"));
    }

    void damagedStoreReadsEmpty()
    {
        TempProfile profile;
        // A store with no previous copy beside it is overwritten with bytes that are not a store.
        QFile f(Profile::userDefaultsFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("garbage that is not a store");
        f.close();
        UserDefaults::standard()->reload();
        // With nothing good to fall back on, the store reads as having no keys.
        QVERIFY(UserDefaults::standard()->keys().isEmpty());
    }

    // A store damaged on disk reads back as its previous good copy, and
    // what failed to read is kept beside it, never overwritten.
    void damagedStoreFallsBackToThePreviousCopy_data()
    {
        QTest::addColumn<QString>("damage");
        // Each row names one kind of damage that the test body applies to the current store file.
        QTest::newRow("flipped header byte") << "header";
        QTest::newRow("flipped last byte") << "last";
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("emptied") << "empty";
        QTest::newRow("replaced by a FIFO") << "fifo";
        QTest::newRow("replaced by a folder") << "folder";
    }
    void damagedStoreFallsBackToThePreviousCopy()
    {
        QFETCH(QString, damage);
        TempProfile profile;
        UserDefaults *d = UserDefaults::standard();
        // Reload first, so the singleton drops whatever an earlier test's profile left in memory.
        d->reload();
        const QVariantMap older{{"token", "t-1"}, {"uid", 7}};
        // Two writes in a row: the first value ends up as the previous copy and the second as the
        // current file.
        d->setValue("APPUserInformationKey", older);
        d->setValue("APPUserInformationKey", QVariantMap{{"token", "t-2"}, {"uid", 8}});
        const QString path = Profile::userDefaultsFile();
        QByteArray bytes = readAll(path);
        // The header case flips bit 4 of byte 1, the last case flips bit 0 of the final byte,
        // truncation keeps the first half and the empty case drops everything.
        if (damage == "header")
            bytes[1] = char(bytes[1] ^ 0x10);
        else if (damage == "last")
            bytes[bytes.size() - 1] = char(bytes[bytes.size() - 1] ^ 0x01);
        else if (damage == "truncated")
            bytes.truncate(bytes.size() / 2);
        else if (damage == "empty")
            bytes.clear();
        // The file is replaced by a FIFO, which the reload must not block on while waiting for a
        // writer.
        if (damage == "fifo") {
            QVERIFY(QFile::remove(path));
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else if (damage == "folder") {
            QVERIFY(QFile::remove(path));
            QVERIFY(QDir().mkdir(path));
        } else {
            writeAll(path, bytes);
        }
        // The reload must reject the damaged file and read the previous copy instead.
        d->reload();
        QCOMPARE(d->value("APPUserInformationKey").toMap(), older);
        // Exactly one damaged copy is kept, whatever the damage was.
        QCOMPARE(keptDamaged(path).size(), 1);
        // Contents are compared only for the kinds where the kept copy is a plain file.
        if (damage != "fifo" && damage != "folder")
            QCOMPARE(readAll(QFileInfo(path).absolutePath() + '/' + keptDamaged(path).first()), bytes);
        // Writing goes on, and reads back.
        d->setValue("later", 3);
        d->reload();
        QCOMPARE(d->value("later").toInt(), 3);
        // The older values survive the new write, because the rewrite starts from the fallback
        // contents.
        QCOMPARE(d->value("APPUserInformationKey").toMap(), older);
    }

    // No single-bit flip anywhere in the store is read as altered data.
    void noBitFlipReadsAsAlteredData()
    {
        TempProfile profile;
        UserDefaults *d = UserDefaults::standard();
        d->reload();
        // The non-ASCII name puts multi-byte string data among the bytes that get flipped.
        const QVariantMap older{{"token", "abc"}, {"uid", 41}, {"name", QStringLiteral("读者")}};
        const QVariantMap newer{{"token", "abd"}, {"uid", 42}, {"name", QStringLiteral("读者")}};
        d->setValue("APPUserInformationKey", older);
        d->setValue("APPUserInformationKey", newer);
        const QString path = Profile::userDefaultsFile();
        const QByteArray good = readAll(path);
        int flips = 0;
        for (qsizetype i = 0; i < good.size(); ++i) {
            // Three bits per byte, so every byte of the file is tried with low, middle and high
            // bit changes.
            for (int bit : {0, 3, 6}) {
                QByteArray bad = good;
                bad[i] = char(bad[i] ^ (1 << bit));
                // Each round rewrites the full file from the good bytes, so only one flip is ever
                // present at a time.
                writeAll(path, bad);
                d->reload();
                // Every flipped copy must be rejected so that the previous copy is read; a flip
                // accepted as the newer map or any other data fails, naming the byte and the bit.
                QVERIFY2(d->value("APPUserInformationKey").toMap() == older,
                         qPrintable(QStringLiteral("byte %1 bit %2").arg(i).arg(bit)));
                ++flips;
            }
        }
        // At least 60 flips means a file of at least 20 bytes, so the loop cannot pass merely
        // because the file read back empty.
        QVERIFY(flips >= 60);
    }

    void storeWithoutChecksumStillLoads()
    {
        TempProfile profile;
        const QVariantMap map{{"QSNWelcomeViewControllerFristStartKey", true}, {"token", "old"}};
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // The stream version is fixed so that the bytes written here follow that version's
        // encoding.
        out.setVersion(QDataStream::Qt_6_4);
        // A header word followed directly by the map, with no checksum after it.
        out << quint32(0x51480001) << map;
        writeAll(Profile::userDefaultsFile(), bytes);
        UserDefaults::standard()->reload();
        QCOMPARE(UserDefaults::standard()->value("token").toString(), QStringLiteral("old"));
        QVERIFY(UserDefaults::standard()->value("QSNWelcomeViewControllerFristStartKey").toBool());
        // Rewritten in the current format; the old file is the fallback.
        UserDefaults::standard()->setValue("token", "new");
        // After the first write in the current format, the old bytes are the previous copy, byte
        // for byte.
        QCOMPARE(readAll(Profile::userDefaultsFile() + ".prev"), bytes);
        UserDefaults::standard()->reload();
        // The rewritten file loads, so its current format is readable as well.
        QCOMPARE(UserDefaults::standard()->value("token").toString(), QStringLiteral("new"));
    }

    // Stored files never write through a symlink nor wait on a special file.
    void storedFilesRefuseLinksAndSpecialFiles_data()
    {
        QTest::addColumn<bool>("keychain");
        QTest::addColumn<bool>("fifo");
        QTest::newRow("store as a symlink") << false << false;
        QTest::newRow("keychain as a symlink") << true << false;
        QTest::newRow("store as a FIFO") << false << true;
        QTest::newRow("keychain as a FIFO") << true << true;
    }
    void storedFilesRefuseLinksAndSpecialFiles()
    {
        QFETCH(bool, keychain);
        QFETCH(bool, fifo);
        TempProfile profile;
        QTemporaryDir outside;
        // A file outside the profile that is readable by others, standing for data the store must
        // not touch.
        const QString victim = outside.filePath("victim.conf");
        writeAll(victim, "outside data");
        QFile::setPermissions(victim, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        const QString path = keychain ? Profile::keychainFile() : Profile::userDefaultsFile();
        // The store path is turned into a FIFO or a symlink to that file before any store opens
        // it.
        if (fifo)
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        else
            QVERIFY(QFile::link(victim, path));

        if (keychain) {
            // Reading does not follow the link: the item is absent rather than parsed from the
            // outside file.
            QVERIFY(!Keychain::store()->item("TRKKeychainKey"));
            QVERIFY(Keychain::store()->setItem("TRKKeychainKey", {{"account", "device-9"}}));
            QCOMPARE(Keychain::store()->item("TRKKeychainKey")->value("account").toString(),
                     QStringLiteral("device-9"));
        } else {
            UserDefaults::standard()->reload();
            QVERIFY(UserDefaults::standard()->keys().isEmpty());
            UserDefaults::standard()->setValue("k", "v");
            UserDefaults::standard()->reload();
            QCOMPARE(UserDefaults::standard()->value("k").toString(), QStringLiteral("v"));
        }
        // The outside file keeps both its contents and its permissions, so nothing was written or
        // changed through the link.
        QCOMPARE(readAll(victim), QByteArray("outside data"));
        QVERIFY(QFile::permissions(victim) & QFile::ReadOther);
        const QFileInfo now(path);
        // The store path now holds a regular, owner-only file in place of the link or FIFO.
        QVERIFY(now.isFile() && !now.isSymLink());
        QVERIFY(!(now.permissions() & (QFile::ReadGroup | QFile::ReadOther)));
        QCOMPARE(keptDamaged(path).size(), 1); // the link or FIFO itself, kept aside
    }

    // A change the store cannot write is kept for the run and told once,
    // with the true cause; a later write that works stores it all.
    void unwritableStoreTellsWhatWasNotStored()
    {
        TempProfile profile;
        UserDefaults *d = UserDefaults::standard();
        d->setValue("kept", "before");
        const QString data = Profile::dataDir();
        // The data folder is replaced by a file, so creating anything inside it fails with
        // ENOTDIR, whatever the user's rights.
        QVERIFY(QDir(data).removeRecursively());
        writeAll(data, "a file where the folder was: nothing can be made in it, whoever asks");
        // notStored carries the key that could not be stored and the errno of the failure.
        QSignalSpy notStored(d, &UserDefaults::notStored);
        d->setValue("APPUserInformationKey", QVariantMap{{"token", "t"}});
        // synchronize reports the failure, yet the spy below shows only one signal for both the
        // setValue and this call.
        QVERIFY(!d->synchronize());
        QCOMPARE(notStored.size(), 1);
        QCOMPARE(notStored.at(0).at(0).toString(), QStringLiteral("APPUserInformationKey"));
        QCOMPARE(notStored.at(0).at(1).toInt(), int(ENOTDIR));
        // The unstored value is still served from memory for the rest of the run.
        QCOMPARE(d->value("APPUserInformationKey").toMap().value("token").toString(), QStringLiteral("t"));
        // describeWriteError turns an errno into localized text; only the start of each message is
        // checked.
        QVERIFY(Profile::describeWriteError(ENOSPC).startsWith(QStringLiteral("磁盘已满")));
        QVERIFY(Profile::describeWriteError(EROFS).startsWith(QStringLiteral("文件系统只读")));
        // writeError reports the errno a write at that path would meet.
        QCOMPARE(Profile::writeError(data + "/inside"), int(ENOTDIR));

        QVERIFY(QFile::remove(data));
        // With the file gone, writeError creates the folder again and reports 0 for no error.
        QCOMPARE(Profile::writeError(data), 0); // makes the folder again
        // This write succeeds and stores the change held back earlier, without a second signal.
        d->remove("kept");
        QCOMPARE(notStored.size(), 1);
        d->reload();
        QCOMPARE(d->value("APPUserInformationKey").toMap().value("token").toString(), QStringLiteral("t"));
        // Both the held-back value and the removal reached the disk.
        QVERIFY(!d->contains("kept"));
    }

    // What the app started at a service is read back by a later run (here:
    // the profile chosen again) and handed to the stopper of its kind, one
    // record at a time in the order they were started: one stopped goes,
    // one not stopped yet stays for a later start, and so does one of a
    // kind nobody stops. Each is handed over once while its stop is under
    // way, however often the start asks; what this run starts is not an
    // earlier run's.
    void runningRecordsAreStoppedAtALaterStart()
    {
        TempProfile profile;
        RunningAtService *running = RunningAtService::instance();
        // add returns the record's id and stores its kind and fields at once.
        const QString stopped = running->add(QStringLiteral("gone"), {{QStringLiteral("title"), QStringLiteral("夜市")}});
        // update merges the new field into the existing ones; the title is still there after the
        // reload below.
        running->update(stopped, {{QStringLiteral("channelid"), QStringLiteral("9001")}});
        const QString kept = running->add(QStringLiteral("kept"), {});
        const QString nobodys = running->add(QStringLiteral("nobody stops it"), {});
        // Each add is written straight away, so the store file already holds all three records.
        QCOMPARE(SecureFile::readMap(RunningAtService::storeFile()).size(), 3);

        // The next run.
        const QString path = profile.path();
        {
            // A different profile root sees none of them: the records belong to the profile they
            // were written in.
            TempProfile other;
            QVERIFY(running->records().isEmpty());
        }
        // Selecting the first profile again stands for the next run, which reads all three records
        // back.
        Profile::setRoot(path);
        QCOMPARE(running->records().size(), 3);
        QCOMPARE(running->record(stopped)->fields.value(QStringLiteral("channelid")).toString(), QStringLiteral("9001"));
        QCOMPARE(running->record(stopped)->fields.value(QStringLiteral("title")).toString(), QStringLiteral("夜市"));
        // A record added in this run has the kind of a leftover but is not one.
        const QString fresh = running->add(QStringLiteral("gone"), {});
        QVERIFY(running->isLeftover(kept) && !running->isLeftover(fresh));

        QList<RunningAtService::Done> answers;
        QStringList handed;
        // The stopper only records what it was handed and keeps the done callback, so the test
        // decides when and how each stop ends.
        const auto stopper = [&](const RunningAtService::Record &record, RunningAtService::Done done) {
            handed << record.id;
            answers << done;
        };
        // No stopper is set for the kind "nobody stops it", so that record is never handed over.
        running->setStopper(QStringLiteral("gone"), stopper);
        running->setStopper(QStringLiteral("kept"), stopper);
        QSignalSpy done(running, &RunningAtService::leftoverDone);
        // Called twice, yet only the first record is handed over, once; the next waits until this
        // one is answered.
        running->stopLeftovers();
        running->stopLeftovers();
        QCOMPARE(handed, QStringList{stopped});
        // Answering true ends that stop: leftoverDone is emitted and the record is gone.
        answers.at(0)(true);
        QCOMPARE(done.size(), 1);
        QVERIFY(!running->record(stopped));
        // The next once the one before is done.
        QTRY_COMPARE_WITH_TIMEOUT(handed.size(), 2, 10000);
        QCOMPARE(handed.last(), kept);
        // Asking again while the kept record's stop is under way hands nothing new.
        running->stopLeftovers();
        // Answering false keeps the record, and the signal carries its id and false.
        answers.at(1)(false);
        QCOMPARE(done.size(), 2);
        QCOMPARE(done.at(1).at(0).toString(), kept);
        QCOMPARE(done.at(1).at(1).toBool(), false);
        QVERIFY(running->record(kept));
        QVERIFY(running->record(nobodys));
        // The store holds exactly the three records still known: kept, the one nobody stops, and
        // this run's own; sorting makes the order irrelevant.
        QStringList left{kept, nobodys, fresh};
        left.sort();
        QStringList stored = SecureFile::readMap(RunningAtService::storeFile()).keys();
        stored.sort();
        QCOMPARE(stored, left);
        // A later start hands the one kept over again, and nothing more.
        running->stopLeftovers();
        QCOMPARE(handed.size(), 3);
        QCOMPARE(handed.last(), kept);
        answers.last()(true);
        QVERIFY(running->record(fresh));
        running->remove(fresh);
        // Removing a record rewrites the store, so the file follows the removals one by one.
        QCOMPARE(SecureFile::readMap(RunningAtService::storeFile()).keys(), QStringList{nobodys});
        running->remove(nobodys);
        QVERIFY(SecureFile::readMap(RunningAtService::storeFile()).isEmpty());
        // No further handover happened after the last stop ended.
        QCOMPARE(handed.size(), 3);
    }

    // A record the full disk refuses is told with its cause, the one stored
    // before stays whole for the next start, and the run still knows both.
    void runningRecordTheDiskRefusesIsTold()
    {
        // SmallDisk provides a small filesystem that can be filled; the test is skipped when one
        // cannot be made.
        qh::test::SmallDisk disk;
        if (!disk.problem().isEmpty())
            QSKIP(qPrintable(disk.problem()));
        // The profile root is placed on that disk, and the guard resets it to the default when the
        // test ends.
        Profile::setRoot(disk.path() + QStringLiteral("/profile"));
        auto leave = qScopeGuard([] { Profile::setRoot({}); });
        RunningAtService *running = RunningAtService::instance();
        const QString first = running->add(QStringLiteral("kept"), {{QStringLiteral("title"), QStringLiteral("一")}});
        QCOMPARE(SecureFile::readMap(RunningAtService::storeFile()).keys(), QStringList{first});
        QVERIFY(disk.fill());
        // failed carries the path of the file that could not be written and the errno.
        QSignalSpy failed(ProfileWrites::instance(), &ProfileWrites::failed);
        const QString second = running->add(QStringLiteral("kept"), {{QStringLiteral("title"), QStringLiteral("二")}});
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), RunningAtService::storeFile());
        QCOMPARE(failed.at(0).at(1).toInt(), int(ENOSPC));
        // Both records are still known in memory although only the first was stored.
        QVERIFY(running->record(first) && running->record(second));
        const QVariantMap stored = SecureFile::readMap(RunningAtService::storeFile());
        // The file on disk still holds only the first record, whole and with its title intact.
        QCOMPARE(stored.keys(), QStringList{first});
        QCOMPARE(stored.value(first).toMap().value(QStringLiteral("fields")).toMap().value(QStringLiteral("title")).toString(),
                 QStringLiteral("一"));
        // Room again: the next write keeps both.
        QVERIFY(QFile::remove(disk.path() + QStringLiteral("/filler")));
        // The update rewrites the whole store, so the record refused earlier is stored along with
        // it.
        running->update(second, {{QStringLiteral("channelid"), QStringLiteral("9002")}});
        QCOMPARE(SecureFile::readMap(RunningAtService::storeFile()).size(), 2);
        // Removing both leaves the store on the small disk empty.
        running->remove(first);
        running->remove(second);
    }

    // What writers killed mid-write left beside the stores (whole copies,
    // session included) goes; nothing else does.
    void leftoversOfKilledWritersGo()
    {
        TempProfile profile;
        UserDefaults::standard()->setValue("k", "v");
        // The second write makes the first one the previous copy, so both real files exist.
        UserDefaults::standard()->setValue("k", "w"); // and a previous copy
        const QString data = Profile::dataDir();
        // A leftover is the store name, or the name of its previous copy, behind a dot and
        // followed by a dot and six letters or digits.
        const QStringList leftovers{".userdefaults.dat.a1B2c3", ".userdefaults.dat.prev.Zz9yY8"};
        // These differ by one rule each: seven characters, a dash and only five characters,
        // another store's name, and no leading dot.
        const QStringList others{".userdefaults.dat.toolong", ".userdefaults.dat.ab-12", ".keychain.dat.x1y2z3",
                                 "userdefaults.dat.a1B2c3"};
        for (const QString &name : leftovers + others)
            writeAll(data + '/' + name, "a copy with a token");
        // removeLeftovers returns how many it removed, here the two matching names.
        QCOMPARE(SecureFile::removeLeftovers(Profile::userDefaultsFile()), int(leftovers.size()));
        for (const QString &name : leftovers)
            QVERIFY2(!QFile::exists(data + '/' + name), qPrintable(name));
        // The store and its previous copy stay as well as the near misses.
        for (const QString &name : others + QStringList{"userdefaults.dat", "userdefaults.dat.prev"})
            QVERIFY2(QFile::exists(data + '/' + name), qPrintable(name));
        UserDefaults::standard()->reload();
        // The store still reads its last value after the cleanup.
        QCOMPARE(UserDefaults::standard()->value("k").toString(), QStringLiteral("w"));
    }

    // A held lock is its maker's only while the name still names what it
    // made: one taken away (by a start that found it unheld) between its
    // making and its taking, or put back by another, is not held; and a
    // holder's removal leaves another's file at the name alone.
    void heldLockHoldsOnlyWhatItsNameNames()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath("lock");
        const QByteArray name = QFile::encodeName(path);

        // Made, then taken away before its lock was taken.
        int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        // Unlinking before adopt stands for another start removing the file while it was not yet
        // locked; adopt must then refuse the descriptor.
        QCOMPARE(::unlink(name.constData()), 0);
        HeldLock lost;
        QVERIFY(!lost.adopt(fd, path));
        QVERIFY(!lost.isHeld());

        // Made, taken away and made again by another: still not this one's.
        fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::unlink(name.constData()), 0);
        HeldLock other;
        // Another holder creates a new file at the same name and adopts it.
        QVERIFY(other.adopt(::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600), path));
        // The first descriptor still refers to the unlinked file, so it is refused again even
        // though a file exists at the name.
        QVERIFY(!lost.adopt(fd, path));
        // The file at the name has a live holder, so its holder is not gone.
        QVERIFY(!HeldLock::holderIsGone(path));

        // Replaced under a holder, whose removal then leaves the new file.
        QCOMPARE(::unlink(name.constData()), 0);
        writeAll(path, "another holder's");
        // remove leaves the file now at the name alone, because it is not the one this holder
        // made.
        other.remove();
        QVERIFY(!other.isHeld());
        QVERIFY(QFile::exists(path));
        // Nothing holds the file now at the name, so its holder counts as gone.
        QVERIFY(HeldLock::holderIsGone(path));

        // A folder is held, and removed with what it holds, the same way.
        const QString run = folder.filePath("run");
        QVERIFY(QDir().mkdir(run));
        writeAll(run + "/key.pem", "secret");
        HeldLock held;
        // take locks a folder; remove then deletes it together with what it contains.
        QVERIFY(held.take(run));
        QVERIFY(!HeldLock::holderIsGone(run));
        held.remove();
        QVERIFY(!QFileInfo::exists(run));
    }

    void keychainItems()
    {
        TempProfile profile;
        KeychainStore *k = Keychain::store();
        // item yields nothing for an absent key, so the test relies on its truth value.
        QVERIFY(!k->item("TRKKeychainKey"));
        QVERIFY(k->setItem("TRKKeychainKey", {{"account", "device-1"}}));
        QCOMPARE(Keychain::store()->item("TRKKeychainKey")->value("account").toString(), QStringLiteral("device-1"));
        // The keychain file is readable by neither group nor others.
        QVERIFY(!(QFile::permissions(Profile::keychainFile()) & (QFile::ReadOther | QFile::ReadGroup)));
        QVERIFY(k->removeItem("TRKKeychainKey"));
        QVERIFY(!k->item("TRKKeychainKey"));
    }

    void notificationsByNameSenderAndOwner()
    {
        auto *center = NotificationCenter::defaultCenter();
        QObject sender, other;
        auto *owner = new QObject;
        int any = 0, fromSender = 0;
        // This observer has no sender filter, so it sees every post of "N".
        center->addObserver(owner, "N", [&](const Notification &) { ++any; });
        // This observer only sees posts of "N" from that sender.
        center->addObserver(owner, "N", [&](const Notification &n) { ++fromSender; QCOMPARE(n.userInfo.value("k").toInt(), 1); }, &sender);
        // A post from another sender reaches only the unfiltered observer; a post of "M" reaches
        // neither, which gives 2 and 1.
        center->post("N", &other, {{"k", 1}});
        center->post("N", &sender, {{"k", 1}});
        center->post("M", &sender);
        QCOMPARE(any, 2);
        QCOMPARE(fromSender, 1);
        // Removal by owner and name drops both observers of that owner.
        center->removeObserver(owner, "N");
        center->post("N");
        QCOMPARE(any, 2);
        center->addObserver(owner, "N", [&](const Notification &) { ++any; });
        // Deleting the owner drops its observers without an explicit removal.
        delete owner;
        center->post("N");
        QCOMPARE(any, 2);
    }

    void launchOptions_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<bool>("ok");
        // Columns are the arguments, the expected config file, profile folder and URLs, and
        // whether parsing succeeds.
        QTest::newRow("nothing") << QStringList{"qinghe"} << "" << "" << QStringList{} << true;
        // A positional argument that looks like a URL is collected among the urls.
        QTest::newRow("all") << QStringList{"qinghe", "--config", "a.ini", "--profile", "/p", "com.mirelo.qhz://123"}
                             << "a.ini" << "/p" << QStringList{"com.mirelo.qhz://123"} << true;
        QTest::newRow("missing value") << QStringList{"qinghe", "--config"} << "" << "" << QStringList{} << false;
        QTest::newRow("unknown") << QStringList{"qinghe", "--bogus"} << "" << "" << QStringList{} << false;
        // A bare word without a scheme is rejected as a positional argument.
        QTest::newRow("not a URL") << QStringList{"qinghe", "plain"} << "" << "" << QStringList{} << false;
        // The --name=value form is accepted, and "a:b" counts as a URL.
        QTest::newRow("value after =") << QStringList{"qinghe", "--profile=/p", "a:b"} << "" << "/p"
                                       << QStringList{"a:b"} << true;
    }

    void launchOptionsAnswerHelpAndVersion()
    {
        using Answer = LaunchOptions::Answer;
        QCOMPARE(LaunchOptions::parse({"qinghe"}).answer, Answer::None);
        // Help is answered even after other valid options, and --help-all counts as help.
        for (const char *help : {"--help", "-h", "--help-all"})
            QCOMPARE(LaunchOptions::parse({"qinghe", "--profile", "/p", help}).answer, Answer::Help);
        for (const char *version : {"--version", "-v"})
            QCOMPARE(LaunchOptions::parse({"qinghe", version}).answer, Answer::Version);
        // --notify may repeat; values accumulate in order and the empty value is dropped.
        const LaunchOptions twice = LaunchOptions::parse(
            {"qinghe", "--notify", R"({"a":1})", "--notify", "", "--notify", R"({"b":2})", "--quit-after-first-paint"});
        QCOMPARE(twice.notifications, QStringList({R"({"a":1})", R"({"b":2})"}));
        QVERIFY(twice.quitAfterFirstPaint);
    }

    void launchOptions()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, config);
        QFETCH(QString, profile);
        QFETCH(QStringList, urls);
        QFETCH(bool, ok);
        const LaunchOptions o = LaunchOptions::parse(args);
        // An empty error string means the parse succeeded.
        QCOMPARE(o.error.isEmpty(), ok);
        // For failing rows the other fields are not checked.
        if (!ok)
            return;
        QCOMPARE(o.configFile, config);
        QCOMPARE(o.profileDir, profile);
        QCOMPARE(o.urls, urls);
    }

    // A TMPDIR that is no folder this user may write in is dropped before
    // Qt reads it: left set, Qt's temporary folder reads as "" and the
    // folders it and the app make there land in "/".
    void unusableTemporaryFolderIsDropped_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("missing") << "missing" << true;
        QTest::newRow("a file") << "file" << true;
        QTest::newRow("a folder") << "folder" << false;
        QTest::newRow("unset") << "unset" << false;
    }
    void unusableTemporaryFolderIsDropped()
    {
        QFETCH(QString, kind);
        QFETCH(bool, dropped);
        // TMPDIR is saved and restored through the guard, so later tests see the environment they
        // started with.
        const QByteArray before = qgetenv("TMPDIR");
        const bool wasSet = qEnvironmentVariableIsSet("TMPDIR");
        const auto restore = qScopeGuard([&] {
            if (wasSet)
                qputenv("TMPDIR", before);
            else
                qunsetenv("TMPDIR");
        });
        QTemporaryDir place;
        QVERIFY(place.isValid());
        QString named;
        if (kind == QLatin1String("missing"))
            named = place.filePath(QStringLiteral("gone/tmp"));
        else if (kind == QLatin1String("file")) {
            named = place.filePath(QStringLiteral("plain"));
            writeAll(named, "x");
        } else if (kind == QLatin1String("folder"))
            named = place.path();
        // The folder row names an existing folder; the unset row leaves named empty, so TMPDIR is
        // cleared.
        if (named.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", QFile::encodeName(named));

        // Returns a description of the problem, or an empty string when TMPDIR was kept or not
        // set.
        const QString problem = Profile::dropUnusableTemporaryFolder();
        QCOMPARE(!problem.isEmpty(), dropped);
        // TMPDIR remains set only when it named a usable folder.
        QCOMPARE(qEnvironmentVariableIsSet("TMPDIR"), !named.isEmpty() && !dropped);
        QVERIFY2(!QDir::tempPath().isEmpty(), "Qt has no temporary folder");
        // The problem text names the dropped path.
        if (dropped)
            QVERIFY2(problem.contains(named), qPrintable(problem));
    }

    // The session's own bus is used as named, and so is the user bus in the
    // runtime folder; with neither, the libraries get an address none can
    // reach, so that none forks a bus launcher out of the running app.
    void sessionBusIsLaunchedByNone_data()
    {
        QTest::addColumn<QByteArray>("named");
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<QByteArray>("set");
        // Columns are the named bus address, the runtime folder case, and the address expected to
        // be set, where empty means nothing is set.
        QTest::newRow("named") << QByteArray("unix:path=/run/user/1000/bus") << "with bus" << QByteArray();
        QTest::newRow("named, no user bus") << QByteArray("unix:abstract=/tmp/x") << "" << QByteArray();
        QTest::newRow("user bus") << QByteArray() << "with bus" << QByteArray();
        // Without a named bus or a user bus, "disabled:" is the address to set.
        QTest::newRow("runtime folder without a bus") << QByteArray() << "without bus" << QByteArray("disabled:");
        QTest::newRow("no runtime folder") << QByteArray() << "" << QByteArray("disabled:");
    }
    void sessionBusIsLaunchedByNone()
    {
        QFETCH(QByteArray, named);
        QFETCH(QString, runtime);
        QFETCH(QByteArray, set);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Only the presence of a file named bus in the runtime folder is arranged; it is left
        // empty.
        if (runtime == QLatin1String("with bus"))
            writeAll(folder.filePath(QStringLiteral("bus")), {});
        // An empty runtime case passes a null folder.
        const QString dir = runtime.isEmpty() ? QString() : folder.path();
        QCOMPARE(qh::SessionBus::addressToSet(named, dir), set);
    }

    // Quitting empties and joins every adopted pool (and the global one)
    // before the application object goes: nothing queued starts any more,
    // nothing still runs.
    void workerPoolsEndWithTheApplication()
    {
        QThreadPool pool;
        // Two threads for 200 tasks, so most of them are still queued when the app quits.
        pool.setMaxThreadCount(2);
        // Adopting the pool puts it among those that quitting empties and joins.
        qh::WorkerPools::adopt(&pool);
        std::atomic<int> started{0};
        std::atomic<int> running{0};
        constexpr int kTasks = 200;
        for (int i = 0; i < kTasks; ++i) {
            pool.start([&] {
                ++started;
                ++running;
                // Work that takes a while, as a picture decode does.
                volatile double sink = 0;
                for (int k = 0; k < 2'000'000; ++k)
                    sink = sink + k * 0.5;
                --running;
            });
            QThreadPool::globalInstance()->start([&] {
                ++running;
                volatile double sink = 0;
                for (int k = 0; k < 2'000'000; ++k)
                    sink = sink + k * 0.5;
                --running;
            });
        }
        // Waiting until some task has started makes the quit happen while work is queued and
        // running.
        QTRY_VERIFY(started > 0);
        // The exit is queued before exec runs, so exec returns right after it has handled the
        // quit.
        QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        QCOMPARE(running.load(), 0);
        QCOMPARE(pool.activeThreadCount(), 0);
        QCOMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
        const int afterQuit = started;
        // Fewer tasks started than were queued: the queue was emptied rather than drained.
        QVERIFY(afterQuit < kTasks);
        qh::WorkerPools::release(&pool);
        // After release, no queued task starts late.
        QCOMPARE(started.load(), afterQuit);
    }
};

// A QCoreApplication without GUI, which the worker-pool test needs for exec and exit.
QTEST_GUILESS_MAIN(TestBase)
#include "tst_base.moc"
