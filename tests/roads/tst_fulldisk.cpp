// The real qinghe program on a profile whose disk is full or fills while it
// runs: a small file system of its own (tmpfs) holds the profile, and the
// program draws on an X display of its own (Xvfb), through the GL driver,
// as on a desktop. No start or page dies of it (a library's memory-mapped
// cache turned a failed write into SIGBUS), and the user is told; so is
// the user of the app as the road tests start it, on 报纸, the live list
// and a broadcast, walked on a display of its own too. A lock left by
// a holder that is gone, on a full disk, is no other app: the start says
// at once that the disk is full. Ctrl+C ends a start that waits for the
// app holding its profile at once. A new profile's start says nothing of
// a library cache, and Qt's own lines carry the app's prefix. A start on a
// desktop display paints its first rows without loading a GL driver, so
// nothing the driver keeps is touched before a page needs it.

#include "roadfixture.h"

#include "platform/base/profile.h"
#include "platform/base/securefile.h"
#include "platform/base/sessionbus.h"
#include "platform/kits/incomingchannel.h"
#include "platform/widgets/alertview.h"
#include "shell/qsnwelcomeviewcontroller.h"
#include "support/appprocess.h"
#include "support/devserverfixture.h"
#include "support/smalldisk.h"
#include "support/testsupport.h"
#include "support/waits.h"
#include "support/xvfbdisplay.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

using qh::test::SmallDisk;

namespace {

// Set for the program that walks the app's road on a small disk: where
// that disk is mounted.
constexpr char kRoadDisk[] = "QH_FULLDISK_ROAD_DISK";

// An X server of the test's own, drawing with the GL driver in software;
// its number, or empty when there is none. Its output goes nowhere: a pipe
// nobody reads while the test waits would stop the server, and the app on it.
class XDisplay : public qh::test::XvfbDisplay
{
public:
    XDisplay()
        : XvfbDisplay("800x900x24")
    {
    }
    [[nodiscard]] QString name() const { return QString::fromLatin1(display()); }
};

// How long a start on a display of its own may take to show what it
// shows first (its first rows, the first screen, an article it was handed).
// The app made with the sanitizers needs about 3 s of processor time to its
// first rows; beside other work the kernel shares the processors out by
// session, and a suite that runs many programs in one session leaves each
// start a small share: 20 to 60 s of wall time at a load of 40, far more
// beside a whole suite. A start that waits for something that does not come
// uses no processor time, and fails its wait long before this (Progress).
constexpr int kStartMs = 240000;
// Each function starts one or two apps, each on a display of its own.
constexpr char kFunctionTimeoutMs[] = "480000";
// How long a later start takes to hand its link over and end, and the
// running app to act on it.
constexpr int kHandOverMs = 60000;

// The store of a profile whose welcome pages were seen, as a start leaves
// it, with the folder Qt's and the libraries' caches go to.
bool plantUsedProfile(const QString &profile)
{
    return qh::Profile::ensureDir(profile + QStringLiteral("/data"))
        && qh::Profile::ensureDir(profile + QStringLiteral("/caches/system"))
        && qh::SecureFile::writeMap(profile + QStringLiteral("/data/userdefaults.dat"),
                                    {{QSNWelcomeViewController::kFristStartKey,
                                      QSNWelcomeViewController::kFristStartKey}});
}

} // namespace

class TestFullDisk : public QObject
{
    Q_OBJECT

    struct Run
    {
        std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
        // Gone first: however the function leaves, the app does not outlive it.
        qh::test::EndsProcesses ends{*process};
        qh::test::Progress progress{*process};
        QByteArray said;
        bool saysOrEnds(const QByteArray &text)
        {
            said += process->readAllStandardError();
            return said.contains(text) || process->state() == QProcess::NotRunning;
        }
        bool ended()
        {
            said += process->readAllStandardError();
            return process->state() == QProcess::NotRunning;
        }
        // Waits while it works: until it says `text` or ends, and fails
        // sooner only when it stalls (see Progress). True when it said it.
        bool waitsToSay(const QByteArray &text, int timeoutMs = kStartMs)
        {
            (void)QTest::qWaitFor([&] { return saysOrEnds(text) || progress.stalled(); }, timeoutMs);
            return said.contains(text);
        }
        bool waitsToEnd(int timeoutMs = kStartMs)
        {
            return QTest::qWaitFor([&] { return ended() || progress.stalled(); }, timeoutMs) && ended();
        }
        // For a wait that ran out: what the app said, and where its threads
        // are while it still runs.
        QByteArray story()
        {
            ended();
            return said.right(6000) + '\n' + progress.said() + qh::test::EndsProcesses::whereItIs(*process);
        }
        // Ends it (if still running) and says whether it ended as a quit does.
        bool endsCleanly()
        {
            if (process->state() != QProcess::NotRunning) {
                ::kill(pid_t(process->processId()), SIGTERM);
                if (!QTest::qWaitFor([this] { return ended(); }, qh::test::kClaimMs * 2)) {
                    said += "\n(still running " + QByteArray::number(qh::test::kClaimMs * 2 / 1000)
                        + " s after SIGTERM)\n" + qh::test::EndsProcesses::whereItIs(*process);
                    qh::test::EndsProcesses::end(*process);
                    return false;
                }
            }
            said += process->readAllStandardError();
            return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        }
    };

    std::unique_ptr<Run> start(const QString &profile, const QStringList &more = {}, const QString &display = {},
                               const QStringList &unset = {}, const QProcessEnvironment &extra = {})
    {
        auto run = std::make_unique<Run>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home->path());
        for (const char *name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
            env.remove(QString::fromLatin1(name));
        if (display.isEmpty()) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        } else {
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
            env.remove(QStringLiteral("WAYLAND_DISPLAY"));
            env.insert(QStringLiteral("DISPLAY"), display);
        }
        // What it asked of the server shows too, for a start that stalls.
        env.insert(QStringLiteral("QT_LOGGING_RULES"),
                   QStringLiteral("qinghe.app.info=true;qinghe.kit.debug=true;qinghe.http.debug=true"));
        for (const QString &name : unset)
            env.remove(name);
        env.insert(extra);
        // Without a runtime folder Qt makes its own in the temporary folder:
        // the test's, which goes with it.
        if (unset.contains(QStringLiteral("XDG_RUNTIME_DIR"))) {
            const QString temp = m_home->filePath(QStringLiteral("tmp"));
            QDir().mkpath(temp);
            env.insert(QStringLiteral("TMPDIR"), temp);
        }
        run->process->setProcessEnvironment(env);
        run->process->start(QStringLiteral(QH_APP_BINARY),
                            QStringList{QStringLiteral("--config"), m_server->settingsFile(), QStringLiteral("--profile"),
                                        profile}
                                + more);
        return run;
    }

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<qh::test::TempProfile> m_ownProfile;
    std::unique_ptr<qh::test::DevServerFixture> m_server;

private Q_SLOTS:
    void initTestCase()
    {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        m_ownProfile = std::make_unique<qh::test::TempProfile>();
        m_server = std::make_unique<qh::test::DevServerFixture>();
        QVERIFY(m_server->isReady());
        m_server->server().setReply(QStringLiteral("Adv&a=startup"), R"({"errcode":0,"errmsg":"成功","ads":[]})");
    }
    void cleanupTestCase()
    {
        m_server.reset();
        m_ownProfile.reset();
        m_home.reset();
    }

    // A used profile on a disk with room for the lock and little more: the
    // start draws its first rows on a desktop display and ends as asked,
    // and the user hears that the profile keeps nothing more.
    void nearlyFullDiskStartsAndTells()
    {
        SmallDisk disk;
        if (!disk.problem().isEmpty())
            QSKIP(qPrintable(disk.problem()));
        XDisplay display;
        if (display.name().isEmpty())
            QSKIP("needs Xvfb to draw through the GL driver as a desktop does");
        const QString profile = disk.path() + QStringLiteral("/profile");
        QVERIFY(plantUsedProfile(profile));
        QVERIFY(disk.fill(4096));

        std::unique_ptr<Run> run = start(profile, {QStringLiteral("--quit-after-first-paint")}, display.name());
        QVERIFY2(run->waitsToEnd(), run->story().constData());
        QVERIFY2(run->process->exitStatus() == QProcess::NormalExit && run->process->exitCode() == 0,
                 run->said.constData());
        QVERIFY2(run->said.contains("first rows painted"), run->said.constData());
        QVERIFY2(run->said.contains("told the user that the profile takes nothing more"), run->said.constData());
        QVERIFY2(run->said.contains("No space left on device"), run->said.constData());
    }

    // A new profile's first start on a desktop display says nothing of a
    // library cache it could not make, and Qt's own lines start with the
    // app's prefix (here Qt's word on a missing runtime folder).
    void newProfileStartsWithoutForeignNoise()
    {
        XDisplay display;
        if (display.name().isEmpty())
            QSKIP("needs Xvfb to draw through the GL driver as a desktop does");
        QTemporaryDir profile;
        QVERIFY(profile.isValid());
        std::unique_ptr<Run> run = start(profile.path(), {}, display.name(), {QStringLiteral("XDG_RUNTIME_DIR")});
        QVERIFY2(run->waitsToSay("first screen:"), run->story().constData());
        QVERIFY2(run->process->state() == QProcess::Running, run->said.constData());
        QVERIFY2(run->endsCleanly(), run->said.constData());
        QVERIFY2(!run->said.contains("shader cache"), run->said.constData());
        QVERIFY2(run->said.contains("qinghe: QStandardPaths: XDG_RUNTIME_DIR not set"), run->said.constData());
        for (const QByteArray &line : run->said.split('\n')) {
            QVERIFY2(!line.startsWith("QStandardPaths"), line.constData());
        }
    }

    // A start on a desktop display draws its window and its first rows
    // without a GL driver: the driver (a hundred megabytes of libraries,
    // shaders compiled on the main thread, a cache that a full disk turns
    // into a crash) waits until the first rows are on screen, and then it
    // loads on a worker, with the web engine's libraries, ahead of the
    // first web page. The process's libraries are looked at again and again
    // while it starts; a look counts only when what the app said after it
    // shows that the first rows were not painted yet.
    void desktopStartLoadsNoGLDriver()
    {
        XDisplay display;
        if (display.name().isEmpty())
            QSKIP("needs Xvfb to start on a desktop display");
        QTemporaryDir profile;
        QVERIFY(profile.isValid());
        QVERIFY(plantUsedProfile(profile.path()));
        QProcessEnvironment logged;
        logged.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qinghe.app.info=true;qinghe.web.info=true"));
        std::unique_ptr<Run> run = start(profile.path(), {}, display.name(), {}, logged);
        run->process->setReadChannel(QProcess::StandardError);
        const auto drivers = [&run] {
            QFile maps(QStringLiteral("/proc/%1/maps").arg(run->process->processId()));
            QByteArrayList found;
            if (!maps.open(QIODevice::ReadOnly))
                return found;
            for (const QByteArray &line : maps.readAll().split('\n')) {
                const QByteArray file = line.mid(line.lastIndexOf(' ') + 1);
                if ((file.endsWith("_dri.so") || file.contains("libLLVM")) && !found.contains(file))
                    found << file;
            }
            return found;
        };
        QByteArrayList early;
        const auto painted = [&] {
            const QByteArrayList mapped = drivers();
            // All the app wrote so far, from the pipe itself.
            run->process->waitForReadyRead(0);
            if (run->saysOrEnds("first rows painted"))
                return true;
            if (early.isEmpty())
                early = mapped;
            return run->progress.stalled();
        };
        (void)QTest::qWaitFor(painted, kStartMs);
        QVERIFY2(run->said.contains("first rows painted"), run->story().constData());
        QVERIFY2(early.isEmpty(), ("mapped before the first rows: " + early.join(", ")).constData());
        // Then the driver comes, on the worker, before any web page asks.
        QVERIFY2(run->waitsToSay("web engine module loaded on a worker, with the GL driver"), run->story().constData());
        QVERIFY2(!drivers().isEmpty(), run->said.constData());
        QVERIFY2(run->endsCleanly(), run->said.constData());
    }

    // A quit (SIGTERM, as a desktop session ends) that comes while the web
    // engine's libraries load on the worker ends the app as any quit does:
    // the quit waits for the load, nothing crashes, nothing hangs.
    void quitWhileTheEngineLoadsEndsCleanly()
    {
        XDisplay display;
        if (display.name().isEmpty())
            QSKIP("needs Xvfb: the GL driver loads with the engine on a desktop display");
        QTemporaryDir profile;
        QVERIFY(profile.isValid());
        QVERIFY(plantUsedProfile(profile.path()));
        QProcessEnvironment logged;
        logged.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qinghe.app.info=true;qinghe.web.info=true"));
        std::unique_ptr<Run> run = start(profile.path(), {}, display.name(), {}, logged);
        QVERIFY2(run->waitsToSay("loading the web engine's libraries on a worker"), run->story().constData());
        ::kill(pid_t(run->process->processId()), SIGTERM);
        QVERIFY2(run->waitsToEnd(), run->story().constData());
        QVERIFY2(run->process->exitStatus() == QProcess::NormalExit && run->process->exitCode() == 0,
                 run->said.constData());
        QVERIFY2(!run->said.contains("Sanitizer"), run->said.constData());
    }

    // A start on a desktop display in a session that names no bus (no
    // address, no user bus in its runtime folder) launches none: the D-Bus
    // library would fork a bus launcher out of the running app at its first
    // window (here a stand-in first on the PATH that writes its call down),
    // and a child forked while another thread holds a lock can wait for
    // ever, the window's show with it. A launcher that ran has written
    // before the show goes on, long before the app ends.
    void desktopStartWithoutABusLaunchesNone()
    {
        XDisplay display;
        if (display.name().isEmpty())
            QSKIP("needs Xvfb: the bus is asked for at a window's first show on X");
        QTemporaryDir profile;
        QVERIFY(profile.isValid());
        QVERIFY(plantUsedProfile(profile.path()));
        QTemporaryDir session;
        QVERIFY(session.isValid());
        const QString bin = session.filePath(QStringLiteral("bin"));
        const QString runtime = session.filePath(QStringLiteral("runtime"));
        const QString record = session.filePath(QStringLiteral("launched"));
        QVERIFY(qh::Profile::ensureDir(bin) && qh::Profile::ensureDir(runtime));
        QFile launcher(bin + QStringLiteral("/dbus-launch"));
        QVERIFY(launcher.open(QIODevice::WriteOnly));
        launcher.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + QFile::encodeName(record) + "'\nexit 1\n");
        launcher.close();
        QVERIFY(launcher.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

        QProcessEnvironment extra;
        extra.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + qEnvironmentVariable("PATH"));
        extra.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        std::unique_ptr<Run> run = start(profile.path(), {QStringLiteral("--quit-after-first-paint")}, display.name(),
                                         {QStringLiteral("DBUS_SESSION_BUS_ADDRESS")}, extra);
        QVERIFY2(run->waitsToEnd(), run->story().constData());
        QVERIFY2(run->process->exitStatus() == QProcess::NormalExit && run->process->exitCode() == 0,
                 run->said.constData());
        QVERIFY2(run->said.contains("first rows painted"), run->said.constData());
        QFile launched(record);
        QVERIFY2(!launched.exists(), (launched.open(QIODevice::ReadOnly) ? launched.readAll() : QByteArray()).constData());
    }

    // The disk fills while an article shows; a second article opens (from
    // a later start, handed over) and the run ends as a quit does.
    void diskFillingMidRunIsTold()
    {
        SmallDisk disk;
        if (!disk.problem().isEmpty())
            QSKIP(qPrintable(disk.problem()));
        XDisplay display;
        if (display.name().isEmpty())
            QSKIP("needs Xvfb to draw through the GL driver as a desktop does");
        const QString profile = disk.path() + QStringLiteral("/profile");
        QVERIFY(plantUsedProfile(profile));
        m_server->server().clearRequests();

        std::unique_ptr<Run> run = start(profile, {QStringLiteral("com.mirelo.qhz://1001")}, display.name());
        const auto articleAsked = [&] {
            return m_server->server().lastRequest(QStringLiteral("/static/article.html")).has_value();
        };
        (void)QTest::qWaitFor([&] { return articleAsked() || run->ended() || run->progress.stalled(); }, kStartMs);
        QVERIFY2(articleAsked(), run->story().constData());
        QVERIFY2(run->process->state() == QProcess::Running, run->said.constData());
        QVERIFY(disk.fill());
        m_server->server().clearRequests();

        std::unique_ptr<Run> later = start(profile, {QStringLiteral("com.mirelo.qhz://1002")}, display.name());
        QVERIFY2(later->waitsToEnd(kHandOverMs), later->story().constData());
        QCOMPARE(later->process->exitCode(), 0);
        (void)QTest::qWaitFor([&] { return articleAsked() || run->ended() || run->progress.stalled(); },
                              kHandOverMs);
        QVERIFY2(articleAsked(), run->story().constData());
        QVERIFY2(run->waitsToSay("told the user that the profile takes nothing more", kHandOverMs),
                 run->story().constData());
        QVERIFY2(run->process->state() == QProcess::Running, run->said.constData());
        QVERIFY2(run->endsCleanly(), run->said.constData());
        QVERIFY2(run->said.contains("No space left on device"), run->said.constData());
    }

    // The app as the user has it, on a desktop display (its pages composed
    // through the GL driver), its profile and library caches on a disk that
    // fills while it runs: 报纸 opens from the tab bar, and an alert says
    // that nothing more can be kept, and why; the live list and a broadcast
    // page open after it. The user is told once, and the app lives on.
    void diskFillingUnderThePaperIsTold()
    {
        SmallDisk disk;
        if (!disk.problem().isEmpty())
            QSKIP(qPrintable(disk.problem()));
        XDisplay display;
        if (display.name().isEmpty())
            QSKIP("needs Xvfb to draw through the GL driver as a desktop does");
        // The road runs in a program of its own: what the GL driver keeps is
        // placed before its application starts, as the app's start places it.
        QProcess road;
        qh::test::EndsProcesses ends(road);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home->path());
        for (const char *name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME",
                                 "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display.name());
        env.insert(QString::fromLatin1(kRoadDisk), disk.path());
        road.setProcessEnvironment(env);
        road.setProcessChannelMode(QProcess::MergedChannels);
        road.start(QCoreApplication::applicationFilePath(), {QStringLiteral("paperAndLiveOnAFillingDisk")});
        QVERIFY(road.waitForStarted(30000));
        // Bounded well inside this program's watchdog; the road's own waits
        // are shorter still.
        const bool ended = road.waitForFinished(240000);
        const QByteArray said = road.readAll();
        // A message is cut short: all the road said goes to the log when it failed.
        const QByteArray last = said.right(3000);
        if (!said.contains("PASS   : TestFullDisk::paperAndLiveOnAFillingDisk()"))
            std::fwrite(said.constData(), 1, size_t(said.size()), stderr);
        QVERIFY2(ended, last.constData());
        QVERIFY2(road.exitStatus() == QProcess::NormalExit && road.exitCode() == 0, last.constData());
        QVERIFY2(said.contains("PASS   : TestFullDisk::paperAndLiveOnAFillingDisk()"), last.constData());
        QVERIFY2(said.contains("told the user that the profile takes nothing more"), last.constData());
    }

    // The road of the test above, in the program it starts.
    void paperAndLiveOnAFillingDisk()
    {
        const QString diskPath = qEnvironmentVariable(kRoadDisk);
        if (diskPath.isEmpty())
            QSKIP("walked by diskFillingUnderThePaperIsTold on a disk and a display of its own");
        // The road's profile is a temporary folder: made on the small disk.
        const QByteArray temp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(diskPath));
        qh::test::RoadFixture road;
        const bool prepared = road.prepare();
        qputenv("TMPDIR", temp);
        auto end = qScopeGuard([&] { road.shutDown(); });
        QVERIFY(prepared);
        QVERIFY(qh::Profile::dataDir().startsWith(diskPath));
        QVERIFY(road.launch());
        const int alerts = qh::AlertView::shownCount();
        // The disk fills once the first rows are painted, the GL driver's
        // first programs made.
        QVERIFY(road.waitIdle());
        QVERIFY(SmallDisk::fillAt(diskPath));
        QVERIFY(road.tapTab(QStringLiteral("报纸")));
        QTRY_VERIFY_WITH_TIMEOUT(qh::AlertView::shownCount() > alerts, 30000);
        const QString told = road.messageTexts().join(QLatin1Char('\n'));
        road.shot(QStringLiteral("full_disk_paper"));
        QVERIFY2(told.contains(QStringLiteral("无法保存数据到 %1").arg(diskPath)), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("磁盘已满")), qPrintable(told));
        QVERIFY(qh::AlertView::lastShown() && qh::AlertView::lastShown()->pressButton(0));

        // The live list, from the camera button of "首页", still opens and
        // lists its channels, and a broadcast's page (a web page, the GL
        // driver loaded for its engine) shows over it; the user was told
        // once, and is not again.
        QVERIFY(road.tapTab(QStringLiteral("首页")));
        QWidget *live = road.findNamed(QStringLiteral("icon50_zhibo"));
        QVERIFY(live);
        QVERIFY(road.tap(live));
        QVERIFY(road.waitForPage(QStringLiteral("QSLiveListViewController")));
        QTRY_VERIFY_WITH_TIMEOUT(!road.tables().isEmpty() && qh::test::RoadFixture::rowCount(road.tables().first()) > 0,
                                 30000);
        road.shot(QStringLiteral("full_disk_live"));
        QVERIFY(road.tapText(QStringLiteral("地铁三号线首发直击"), 15000, true));
        QVERIFY(road.waitForPage(QStringLiteral("QSLiveViewController")));
        QVERIFY(road.waitForWeb(60000));
        road.shot(QStringLiteral("full_disk_live_watch"));
        QCOMPARE(qh::AlertView::shownCount(), alerts + 1);
    }

    // A full disk at the start: no room even for the lock, or a lock whose
    // holder was killed (it cannot be taken over without writing). The start
    // says at once that the disk is full, not that another app is in the way.
    void fullDiskAtTheStartIsToldAtOnce_data()
    {
        QTest::addColumn<bool>("staleLock");
        QTest::newRow("no room for the lock") << false;
        QTest::newRow("a killed holder's lock") << true;
    }
    void fullDiskAtTheStartIsToldAtOnce()
    {
        QFETCH(bool, staleLock);
        SmallDisk disk;
        if (!disk.problem().isEmpty())
            QSKIP(qPrintable(disk.problem()));
        const QString profile = disk.path() + QStringLiteral("/profile");
        QVERIFY(plantUsedProfile(profile));
        if (staleLock) {
            // A holder that ended by kill -9 leaves its lock as it was.
            QProcess holder;
            qh::test::EndsProcesses ends(holder);
            holder.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $$; exec sleep 600")});
            QVERIFY(holder.waitForReadyRead(30000));
            const QByteArray pid = holder.readLine().trimmed();
            QFile lock(profile + QStringLiteral("/data/instance.lock"));
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.write(pid + "\nqinghe\n" + QSysInfo::machineHostName().toUtf8() + "\n");
            lock.close();
            holder.kill();
            QVERIFY(holder.waitForFinished(30000));
        }
        QVERIFY(disk.fill());

        std::unique_ptr<Run> run = start(profile);
        QVERIFY2(run->waitsToEnd(), run->story().constData());
        QCOMPARE(run->process->exitCode(), 4);
        QVERIFY2(run->said.contains("this profile cannot be written"), run->said.constData());
        QVERIFY2(run->said.contains("No space left on device"), run->said.constData());
        QVERIFY2(!run->said.contains("another qinghe"), run->said.constData());
        // The hand-over wait never ran (its own line would show).
        QVERIFY2(!run->said.contains("does not listen yet"), run->said.constData());
    }

    // Ctrl+C while the start waits for the app holding its profile (one that
    // never listens) ends the start at once, long before its wait would.
    void ctrlCEndsTheHandOverWait()
    {
        qh::test::TempProfile profile;
        qh::IncomingChannel holder;
        QVERIFY(holder.claim());
        std::unique_ptr<Run> run = start(profile.path());
        QVERIFY2(run->waitsToSay("does not listen yet"), run->story().constData());
        QVERIFY2(run->process->state() == QProcess::Running, run->said.constData());
        QVERIFY(::kill(pid_t(run->process->processId()), SIGINT) == 0);
        // A wait that went on to its end says the holder did not answer.
        QVERIFY2(run->waitsToEnd(qh::test::kClaimMs * 2), run->story().constData());
        QVERIFY2(run->said.contains("stopped while waiting"), run->said.constData());
        QVERIFY2(!run->said.contains("did not answer"), run->said.constData());
        QCOMPARE(run->process->exitStatus(), QProcess::NormalExit);
    }
};

int main(int argc, char **argv)
{
    // The road walked here on a display of its own asks for the bus as the
    // app does, and launches none either.
    qh::SessionBus::launchNone();
    // The road on a small disk keeps what the libraries keep (the GL
    // driver's and Qt's shader caches) on that disk, placed before the
    // application starts them, as the app's own start does.
    if (const QString disk = qEnvironmentVariable(kRoadDisk); !disk.isEmpty())
        qh::Profile::keepLibraryCachesIn(disk + QStringLiteral("/libraries"));
    // QTest's watchdog, read when the run begins.
    if (qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", kFunctionTimeoutMs);
    QApplication app(argc, argv);
    TestFullDisk test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_fulldisk.moc"
