// The longest stretch the real app's main thread goes without turning its
// event loop, measured inside `qinghe` itself by a heartbeat (a 1 ms timer,
// put into the app with LD_PRELOAD: libqh_heartbeat_preload.so), at two
// starts on one profile, against the development server run in this
// process, whose discovery reply is 12,305 feed items (about 10 MB):
//
//   first start:  nothing stored; the reply arrives, is stored and shown,
//                 until the rows are painted;
//   second start: the reply stored at the first start (12,305 rows) is
//                 read back and shown, then the fresh reply (other rows)
//                 replaces it, until the fresh rows' pictures are asked for.
//
// From then on the heartbeat runs until the main thread has been quiet for
// 300 ticks (what the app does after showing the rows, freeing the
// replaced ones, still counts), then the app quits. Goal: the longest
// stretch <= 50 ms at both starts. A stretch is printed as the longest gap
// between ticks (wall time, lengthened by a loaded machine) and the longest
// main-thread CPU time between two ticks (the app's own part); the load
// average is printed beside each run. The app shows its window on an X
// display (see benchdisplay.h; QH_BENCH_PLATFORM=offscreen measures
// offscreen), on a new profile at the first start, so its caches (the
// shader caches among them) start empty there.
#include "benchapp.h"
#include "benchdisplay.h"
#include "bigreply.h"
#include "devserver.h"

#include "core/trkcache.h"
#include "platform/base/profile.h"
#include "platform/base/userdefaults.h"
#include "shell/qsnfeacholddata.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 5;

BenchDisplay *g_display = nullptr;

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll().split(' ').mid(0, 3).join(' '));
}

struct Stretch
{
    double gapMs = -1;
    double cpuMs = -1;
    qint64 fromNs = 0;
    qint64 toNs = 0;
    QByteArray parts; // what the longest CPU stretch was made of
    double turnMs = -1;
    double fixedWorkUs = -1; // the preload's fixed work, in main-thread CPU
    QByteArray turn; // what the longest turn of the loop was made of
};

// The process a signal for the app goes to: the app itself, or, started
// under a recorder, the recorder's child.
pid_t appPid(const QProcess &proc)
{
    const pid_t pid = pid_t(proc.processId());
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (qEnvironmentVariableIsEmpty("QH_APPGAP_PERF") || !children.open(QIODevice::ReadOnly))
        return pid;
    const QByteArray first = children.readAll().trimmed().split(' ').value(0);
    return first.isEmpty() ? pid : pid_t(first.toInt());
}

// Starts the app on `profile` and waits for `reached` (checked whenever
// it writes to stderr or the server takes a request); then lets the
// heartbeat finish and reads its figures.
Stretch runApp(const QString &label, const QString &settings, const QString &profile, qh::dev::DevServer &server,
               const std::function<bool(const QByteArray &said)> &reached, QString *failure)
{
    const QString app = appProgram();
    const QString preload =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libqh_heartbeat_preload.so"));
    QTemporaryDir out;
    const QString figures = out.filePath(QStringLiteral("heartbeat.txt"));
    QProcess proc;
    QProcessEnvironment env = appEnvironment(g_display);
    env.insert(QStringLiteral("LD_PRELOAD"), preload);
    env.insert(QStringLiteral("QH_HEARTBEAT_FILE"), figures);
    proc.setProcessEnvironment(env);
    QByteArray said;
    bool asked = false;
    QEventLoop loop;
    const auto check = [&] {
        if (!asked && proc.state() == QProcess::Running && reached(said)) {
            asked = true;
            ::kill(appPid(proc), SIGUSR1);
        }
    };
    QObject::connect(&proc, &QProcess::readyReadStandardError, &loop, [&] {
        said += proc.readAllStandardError();
        check();
    });
    QObject::connect(&server, &qh::dev::DevServer::requestReceived, &loop, check, Qt::QueuedConnection);
    QObject::connect(&proc, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&proc, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(180000, &loop, &QEventLoop::quit);
    const QStringList appArgs{QStringLiteral("--config"), settings, QStringLiteral("--profile"), profile};
    const QString perfDir = qEnvironmentVariable("QH_APPGAP_PERF");
    if (perfDir.isEmpty()) {
        proc.start(app, appArgs);
    } else {
        // Sampled on CPU time, stamped with the heartbeat's clock.
        proc.start(QStringLiteral("perf"), QStringList{QStringLiteral("record"), QStringLiteral("-q"),
                                                       QStringLiteral("-k"), QStringLiteral("mono"),
                                                       QStringLiteral("-F"), QStringLiteral("2000"),
                                                       QStringLiteral("--call-graph"), QStringLiteral("dwarf,32768"),
                                                       QStringLiteral("-o"),
                                                       QDir(perfDir).filePath(label + QStringLiteral(".data")),
                                                       QStringLiteral("--"), app}
                                               + appArgs);
    }
    loop.exec();
    Stretch stretch;
    if (proc.state() != QProcess::NotRunning) {
        proc.kill();
        proc.waitForFinished();
        *failure = asked ? QStringLiteral("did not quit within 3 minutes") : QStringLiteral("never got there");
        return stretch;
    }
    QFile file(figures);
    if (!asked || !file.open(QIODevice::ReadOnly)) {
        *failure = asked ? QStringLiteral("wrote no figures (exit code %1)").arg(proc.exitCode())
                         : QStringLiteral("ended before it got there");
        return stretch;
    }
    long long from = 0, to = 0;
    const QByteArray figuresText = file.readAll();
    for (const QByteArray &line : figuresText.split('\n')) {
        if (line.startsWith("parts: "))
            stretch.parts = line.mid(7);
        else if (line.startsWith("turn: "))
            stretch.turn = line.mid(6);
    }
    std::sscanf(figuresText.constData(),
                "longest_gap_ms=%lf longest_cpu_ms=%lf longest_cpu_from_ns=%lld longest_cpu_to_ns=%lld longest_turn_ms=%lf "
                "fixed_work_us=%lf",
                &stretch.gapMs, &stretch.cpuMs, &from, &to, &stretch.turnMs, &stretch.fixedWorkUs);
    stretch.fromNs = from;
    stretch.toNs = to;
    if (!perfDir.isEmpty())
        std::printf("%s: longest CPU stretch from %.6f to %.6f s (perf script --time)\n", qPrintable(label), from / 1e9, to / 1e9);
    return stretch;
}

void printRange(const char *what, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    if (values.empty())
        std::printf("%-46s: no run finished\n", what);
    else
        std::printf("%-46s: min %.1f, median %.1f, max %.1f (goal <= 50)\n", what, values.front(),
                    values[values.size() / 2], values.back());
}

void printRun(int run, const char *start, const Stretch &stretch, const QString &load)
{
    std::printf("run %d, %s longest gap %.1f ms, longest CPU stretch %.1f ms, longest turn %.1f ms (load %s; "
                "the fixed work %.2f ms)\n"
                "  the longest CPU stretch: %s\n"
                "  the longest turn:        %s\n",
                run, start, stretch.gapMs, stretch.cpuMs, stretch.turnMs, qPrintable(load), stretch.fixedWorkUs / 1000,
                stretch.parts.constData(),
                stretch.turn.constData());
}

} // namespace

int main(int argc, char **argv)
{
    BenchDisplay display;
    g_display = &display;
    QCoreApplication app(argc, argv);
    std::printf("on the %s\n", qPrintable(display.describe()));
    QTemporaryDir dir;
    qh::dev::DevServer server;
    if (!server.listen(0)) {
        std::fprintf(stderr, "bench_appgap: the development server could not listen\n");
        return 1;
    }
    const QString settings = dir.filePath(QStringLiteral("devserver.ini"));
    server.writeSettings(settings);
    server.setReply(QStringLiteral("Adv&a=startup"), R"({"errcode":0,"errmsg":"成功","ads":[]})");
    const QString pictures = server.baseUrl() + QStringLiteral("static/images/");
    // The fresh reply at the second start names its pictures apart, so that
    // asking for them shows its rows are in view.
    const QByteArray stored = bigDiscoveryReply(pictures);
    const QByteArray fresh = bigDiscoveryReply(pictures + QStringLiteral("fresh/"));

    std::vector<double> firstGap, firstCpu, firstTurn, secondGap, secondCpu, secondTurn;
    std::vector<Stretch> firstAll, secondAll;
    QStringList failures;
    for (int run = 1; run <= kRuns; ++run) {
        QTemporaryDir profile;
        markWelcomeSeen(profile.path());

        server.setReply(QStringLiteral("Discover&a=index"), stored);
        const QString loadFirst = loadAverage();
        QString failure;
        const Stretch first = runApp(QStringLiteral("run-%1-first").arg(run), settings, profile.path(), server,
                                     [](const QByteArray &said) { return said.contains("first rows painted"); },
                                     &failure);
        if (first.cpuMs >= 0) {
            firstGap.push_back(first.gapMs);
            firstCpu.push_back(first.cpuMs);
            firstTurn.push_back(first.turnMs);
            firstAll.push_back(first);
            printRun(run, "first start: ", first, loadFirst);
        } else {
            failures << QStringLiteral("first start of run %1: %2").arg(run).arg(failure);
        }

        // The app stores the reply on a worker of its disk cache, which a
        // quit may cut short: stored here again, as the first start left it.
        qh::Profile::setRoot(profile.path());
        {
            TRKCache cache;
            cache.setDataToDiskWithData(stored, QSNFeachOldData::kFollowDatasKey);
            (void)cache.isDataExistOnDiskForKey(QSNFeachOldData::kFollowDatasKey);
        }
        qh::Profile::setRoot({});

        server.setReply(QStringLiteral("Discover&a=index"), fresh);
        server.clearRequests();
        const QString loadSecond = loadAverage();
        const Stretch second = runApp(
            QStringLiteral("run-%1-second").arg(run), settings, profile.path(), server,
            [&](const QByteArray &) {
                const QList<qh::dev::RecordedRequest> asked = server.requests();
                return std::any_of(asked.cbegin(), asked.cend(), [](const qh::dev::RecordedRequest &r) {
                    return r.path.contains(QLatin1String("/static/images/fresh/"));
                });
            },
            &failure);
        if (second.cpuMs >= 0) {
            secondGap.push_back(second.gapMs);
            secondCpu.push_back(second.cpuMs);
            secondTurn.push_back(second.turnMs);
            secondAll.push_back(second);
            printRun(run, "second start:", second, loadSecond);
        } else {
            failures << QStringLiteral("second start of run %1: %2").arg(run).arg(failure);
        }
        std::fflush(stdout);
    }
    printRange("first start, longest main-thread gap (ms)", firstGap);
    printRange("  of it main-thread CPU, at most (ms)", firstCpu);
    printRange("  the longest turn of the loop, CPU (ms)", firstTurn);
    printRange("second start, longest main-thread gap (ms)", secondGap);
    printRange("  of it main-thread CPU, at most (ms)", secondCpu);
    printRange("  the longest turn of the loop, CPU (ms)", secondTurn);
    // The load's part: each start's fixed work against the quickest of the
    // run says how much the machine stretched CPU time at that start.
    double quickest = -1;
    for (const std::vector<Stretch> *all : {&firstAll, &secondAll})
        for (const Stretch &s : *all)
            if (s.fixedWorkUs > 0 && (quickest < 0 || s.fixedWorkUs < quickest))
                quickest = s.fixedWorkUs;
    if (quickest > 0) {
        std::printf("the fixed work took %.2f ms at its quickest; at each start, times that (the load's stretch):\n",
                    quickest / 1000);
        for (const auto &[what, all] : {std::pair{"first start", &firstAll}, std::pair{"second start", &secondAll}}) {
            std::vector<double> factors, scaled;
            for (const Stretch &s : *all) {
                if (s.fixedWorkUs <= 0)
                    continue;
                factors.push_back(s.fixedWorkUs / quickest);
                scaled.push_back(s.cpuMs * quickest / s.fixedWorkUs);
            }
            std::sort(factors.begin(), factors.end());
            if (factors.empty())
                continue;
            std::printf("  %-13s: min %.2f, median %.2f, max %.2f\n", what, factors.front(),
                        factors[factors.size() / 2], factors.back());
            printRange(qPrintable(QStringLiteral("  %1, CPU stretch over it (ms)").arg(QLatin1String(what))), scaled);
        }
    }
    if (!failures.isEmpty())
        std::printf("failed runs: %s\n", qPrintable(failures.join(QStringLiteral("; "))));
    return failures.isEmpty() ? 0 : 1;
}
