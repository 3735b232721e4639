// Start-up: `qinghe` from exec to the first paint of the discovery list's
// rows (the moment it reports on stderr; --quit-after-first-paint then ends it)
// against a bare QApplication + QMainWindow showing a 1,000-row
// QListWidget (startup_bare). Both are fresh processes on the offscreen
// platform; the ratio is printed at the end.
//
// The app is started on a new profile whose welcome pages were already
// seen, against the development server run in this process, whose launch
// advertisement is empty (so the tab bar comes at once) and whose discovery
// reply is the sample one. No cached reply exists: the rows painted are the
// fresh reply's.
#include "devserver.h"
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

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

std::unique_ptr<qh::dev::DevServer> g_server;
QString g_settings;
QTemporaryDir *g_dir = nullptr;

QString appPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/app/qinghe"));
}

QProcessEnvironment childEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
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
bool runOnce(const QString &program, const QStringList &arguments, double *seconds)
{
    QProcess child;
    child.setProcessEnvironment(childEnvironment());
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
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
        return false;
    }
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

void BM_StartupBareList(benchmark::State &state)
{
    const QString bare = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("startup_bare"));
    for (auto _ : state) {
        double s = 0;
        if (!runOnce(bare, {}, &s)) {
            state.SkipWithError("the bare program did not paint");
            break;
        }
        state.SetIterationTime(s);
    }
}
BENCHMARK(BM_StartupBareList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_StartupAppFirstRows(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir profile;
        prepareProfile(profile.path());
        state.ResumeTiming();
        double s = 0;
        if (!runOnce(appPath(),
                     {QStringLiteral("--config"), g_settings, QStringLiteral("--profile"), profile.path(),
                      QStringLiteral("--quit-after-first-paint")},
                     &s)) {
            state.SkipWithError("the app did not paint its first rows");
            break;
        }
        state.SetIterationTime(s);
    }
}
BENCHMARK(BM_StartupAppFirstRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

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

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto s = reporter.times.find("BM_StartupAppFirstRows/iterations:10/manual_time");
    const auto b = reporter.times.find("BM_StartupBareList/iterations:10/manual_time");
    if (s != reporter.times.end() && b != reporter.times.end() && b->second > 0)
        std::printf("ratio app first rows / bare 1,000-row list = %.2f (goal <= 2)\n", s->second / b->second);
    g_server.reset();
    return 0;
}
