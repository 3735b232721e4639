// Put into the real app by bench_appgap with LD_PRELOAD: the heartbeat of
// heartbeat.h on the app's main thread from the first turn of its event
// loop. SIGUSR1 tells it that what the bench waits for has happened; it
// then runs on until the main thread has been quiet for a while (so that
// work the app does afterwards, freeing what it replaced, still counts),
// writes its figures to the file QH_HEARTBEAT_FILE names, and quits the app.
#include "heartbeat.h"

#include <QCoreApplication>
#include <QFile>

#include <atomic>
#include <csignal>
#include <memory>

namespace {

// Ticks in a row that each took less than this much main-thread CPU.
constexpr int kQuietTicks = 300;
constexpr double kQuietCpuMs = 1.0;

std::atomic<bool> g_finish{false};

void askToFinish(int)
{
    g_finish = true;
}

void startHeartbeat()
{
    auto *beat = new Heartbeat;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [beat] { delete beat; });
    auto quiet = std::make_shared<int>(0);
    beat->setOnTick([beat, quiet] {
        if (!g_finish.load())
            return;
        *quiet = beat->lastBusyMs() < kQuietCpuMs ? *quiet + 1 : 0;
        if (*quiet < kQuietTicks)
            return;
        g_finish = false;
        QFile out(qEnvironmentVariable("QH_HEARTBEAT_FILE"));
        if (out.open(QIODevice::WriteOnly))
            out.write(QByteArray("longest_gap_ms=") + QByteArray::number(beat->longestMs(), 'f', 3)
                      + " longest_cpu_ms=" + QByteArray::number(beat->busyMs(), 'f', 3) + '\n');
        out.close();
        QCoreApplication::quit();
    });
    beat->start();
}

void install()
{
    std::signal(SIGUSR1, askToFinish);
    QMetaObject::invokeMethod(qApp, &startHeartbeat, Qt::QueuedConnection);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(install)
