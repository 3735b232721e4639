// Start-up: `qinghe` from exec to the first paint of the discovery list's
// rows (the moment it reports on stderr; --quit-after-first-paint then ends it)
// against a bare QApplication + QMainWindow showing a 1,000-row
// QListWidget (startup_bare). All are fresh processes, each with caches of
// its own that start empty, on an X display (see benchdisplay.h;
// QH_BENCH_PLATFORM=offscreen measures offscreen). After one round that is
// not counted (it fills the page cache), the programs are sampled in turn,
// fifteen rounds, each round in another order, so that a burst of load on
// a shared machine falls on every side alike; the ratio of the medians is
// printed at the end, beside the spread of the rounds' own ratios, also
// when runs failed (each failed run is named, with how it failed).
//
// The app is started on a new profile whose welcome pages were already
// seen, against the development server run in this process, whose launch
// advertisement is empty (so the tab bar comes at once) and whose discovery
// reply is the sample one. No cached reply exists: the rows painted are the
// fresh reply's.
#include "benchdisplay.h"
#include "devserver.h"
#include "median.h"
#include "platform/base/profile.h"
#include "platform/base/userdefaults.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<qh::dev::DevServer> g_server;
QString g_settings;
QTemporaryDir *g_dir = nullptr;
BenchDisplay *g_display = nullptr;

QString appPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/app/qinghe"));
}

QProcessEnvironment childEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    g_display->apply(env);
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
    if (qEnvironmentVariableIsEmpty("QH_BENCH_LOGGING"))
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false;*.info=false;*.warning=false"));
    return env;
}

// A profile whose welcome pages were seen.
void prepareProfile(const QString &root)
{
    qh::Profile::setRoot(root);
    qh::UserDefaults::standard()->reload();
    qh::UserDefaults::standard()->setValue(QStringLiteral("QSNWelcomeViewControllerFristStartKey"),
                                           QStringLiteral("QSNWelcomeViewControllerFristStartKey"));
}

// Runs the child with the event loop turning, so the in-process server
// answers. The time is taken when the child reports its first paint on
// stderr ("first rows painted"), or else when it ends (the bare program
// ends at its first paint): what the app does to shut down is not start-up.
// Whether the child ended cleanly; `failure` says how it did not. `painted`
// is whether it reported its paint (the bare program reports none: it ends
// at its first paint, so a clean end counts).
bool runOnce(const QString &program, const QStringList &arguments, double *seconds, QString *failure,
             bool *painted = nullptr)
{
    QProcess child;
    QProcessEnvironment env = childEnvironment();
    // Caches that start empty, where the app keeps them on a new profile
    // (the bare programs would otherwise use HOME's).
    QTemporaryDir caches;
    env.insert(QStringLiteral("XDG_CACHE_HOME"), caches.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 paintedAt = -1;
    QByteArray errors;
    QObject::connect(&child, &QProcess::readyReadStandardError, &loop, [&] {
        const QByteArray chunk = child.readAllStandardError();
        if (paintedAt < 0 && (errors + chunk).contains("first rows painted"))
            paintedAt = clock.nsecsElapsed();
        errors += chunk;
        std::fwrite(chunk.constData(), 1, size_t(chunk.size()), stderr);
    });
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&child, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    clock.start();
    child.start(program, arguments);
    loop.exec();
    *seconds = double(paintedAt >= 0 ? paintedAt : clock.nsecsElapsed()) / 1e9;
    if (painted)
        *painted = paintedAt >= 0;
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
        *failure = QStringLiteral("did not end within 60 s");
        return false;
    }
    if (child.error() == QProcess::FailedToStart) {
        *failure = QStringLiteral("could not start %1").arg(program);
        return false;
    }
    if (child.exitStatus() != QProcess::NormalExit) {
        *failure = paintedAt >= 0 ? QStringLiteral("crashed after painting") : QStringLiteral("crashed");
        return false;
    }
    if (child.exitCode() != 0) {
        *failure = QStringLiteral("exit code %1").arg(child.exitCode());
        return false;
    }
    return true;
}

constexpr int kPairs = 15;

// What a run gave: the time to its first paint when it painted, and why it
// failed when it did (a crash at quit after painting still gives a time).
struct Run
{
    double seconds = 0;
    bool painted = false;
    QString failure;
};

struct Series
{
    const char *name;
    std::vector<double> seconds;
    QStringList failures;

    // Run 0 is the warm-up: its time does not count, a failure does.
    void add(int run, const Run &r)
    {
        if (r.painted && run > 0)
            seconds.push_back(r.seconds);
        if (!r.failure.isEmpty()) {
            failures << QStringLiteral("%1 run %2: %3").arg(QLatin1String(name)).arg(run).arg(r.failure);
            std::printf("%s run %d of %d failed: %s\n", name, run, kPairs, qPrintable(r.failure));
        }
    }
};

void printSeries(const char *name, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    if (values.empty()) {
        std::printf("%-28s no run painted\n", name);
        return;
    }
    std::printf("%-28s %d runs painted: min %.1f ms, median %.1f ms, max %.1f ms\n", name, int(values.size()),
                values.front() * 1e3, median(values) * 1e3, values.back() * 1e3);
}

} // namespace

int main(int argc, char **argv)
{
    BenchDisplay display;
    g_display = &display;
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    g_server = std::make_unique<qh::dev::DevServer>();
    if (!g_server->listen(0)) {
        std::fprintf(stderr, "bench_startup: the development server could not listen\n");
        return 1;
    }
    g_settings = dir.filePath(QStringLiteral("devserver.ini"));
    g_server->writeSettings(g_settings);
    g_server->setReply(QStringLiteral("Adv&a=startup"), R"({"errcode":0,"errmsg":"成功","ads":[]})");
    std::printf("on the %s\n", qPrintable(display.describe()));
    std::fflush(stdout);

    const QString bare = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("startup_bare"));
    const auto runBare = [&](const QStringList &arguments) {
        Run r;
        r.painted = runOnce(bare, arguments, &r.seconds, &r.failure);
        return r;
    };
    const auto runApp = [&] {
        QTemporaryDir profile;
        prepareProfile(profile.path());
        Run r;
        runOnce(appPath(),
                {QStringLiteral("--config"), g_settings, QStringLiteral("--profile"), profile.path(),
                 QStringLiteral("--quit-after-first-paint")},
                &r.seconds, &r.failure, &r.painted);
        return r;
    };
    struct Side
    {
        Series series;
        std::function<Run()> run;
    };
    // The baseline first, the app last.
    std::vector<Side> sides;
    sides.push_back({{"bare 1,000-row list", {}, {}}, [&] { return runBare({}); }});
    sides.push_back({{"app first rows", {}, {}}, runApp});
    Series &bareRuns = sides.front().series;
    Series &appRuns = sides.back().series;
    // The ratio app / bare of each round whose both sides painted.
    std::vector<double> pairRatios;
    // One round first that counts for no side: the first start after a
    // build finds the programs and libraries not yet in the page cache.
    for (Side &side : sides)
        side.series.add(0, side.run());
    for (int i = 1; i <= kPairs; ++i) {
        std::vector<Run> runs(sides.size());
        for (std::size_t k = 0; k < sides.size(); ++k) {
            const std::size_t at = (k + std::size_t(i)) % sides.size();
            runs[at] = sides[at].run();
        }
        for (std::size_t k = 0; k < sides.size(); ++k)
            sides[k].series.add(i, runs[k]);
        const Run &b = runs.front();
        const Run &a = runs.back();
        if (b.painted && a.painted && b.seconds > 0)
            pairRatios.push_back(a.seconds / b.seconds);
    }
    for (const Side &side : sides)
        printSeries((QByteArray(side.series.name) + ':').constData(), side.series.seconds);
    // Printed whatever failed: the failed runs are named above and here.
    const double b = median(bareRuns.seconds);
    const double a = median(appRuns.seconds);
    if (b > 0 && a > 0) {
        std::sort(pairRatios.begin(), pairRatios.end());
        std::printf("ratio app first rows / bare 1,000-row list = %.2f (medians; rounds: min %.2f, median %.2f, "
                    "max %.2f; goal <= 2)",
                    a / b, pairRatios.front(), median(pairRatios), pairRatios.back());
    } else {
        std::printf("ratio app first rows / bare 1,000-row list = n/a (no painted run on one side)");
    }
    QStringList failures;
    for (const Side &side : sides)
        failures += side.series.failures;
    if (!failures.isEmpty())
        std::printf("; failed runs: %s\n", qPrintable(failures.join(QStringLiteral(", "))));
    else
        std::printf("; no run failed\n");
    g_server.reset();
    return 0;
}
