#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <functional>

// Notes the longest gap between ticks of a 1 ms timer on the main thread,
// and the longest stretch of main-thread CPU time between two ticks (the
// app's own part of a gap: a loaded machine lengthens gaps, not that).
class Heartbeat
{
public:
    Heartbeat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_longest = 0;
        m_longestCpu = 0;
        m_clock.start();
        m_last = 0;
        m_lastCpu = threadCpuNs();
        m_lastMono = monotonicNs();
        m_timer.start();
    }
    // The longest gap, the one running up to now included.
    double stopMs()
    {
        tick();
        m_timer.stop();
        return m_longest / 1e6;
    }
    // The longest main-thread CPU stretch so far.
    [[nodiscard]] double busyMs() const { return m_longestCpu / 1e6; }
    [[nodiscard]] double longestMs() const { return m_longest / 1e6; }
    // The main-thread CPU time of the last tick's stretch.
    [[nodiscard]] double lastBusyMs() const { return m_lastStretchCpu / 1e6; }
    // Runs after every tick.
    void setOnTick(std::function<void()> onTick) { m_onTick = std::move(onTick); }

    // Where the longest CPU stretch lay, in CLOCK_MONOTONIC nanoseconds
    // (the clock `perf record -k mono` stamps its samples with).
    [[nodiscard]] qint64 longestCpuFromNs() const { return m_longestCpuFrom; }
    [[nodiscard]] qint64 longestCpuToNs() const { return m_longestCpuTo; }

    static qint64 monotonicNs()
    {
        timespec t{};
        ::clock_gettime(CLOCK_MONOTONIC, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }

    static qint64 threadCpuNs()
    {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        const qint64 mono = monotonicNs();
        m_lastStretchCpu = cpu - m_lastCpu;
        m_longest = std::max(m_longest, now - m_last);
        if (m_lastStretchCpu > m_longestCpu) {
            m_longestCpu = m_lastStretchCpu;
            m_longestCpuFrom = m_lastMono;
            m_longestCpuTo = mono;
        }
        m_last = now;
        m_lastCpu = cpu;
        m_lastMono = mono;
        if (m_onTick)
            m_onTick();
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_lastCpu = 0;
    qint64 m_longestCpu = 0;
    qint64 m_lastStretchCpu = 0;
    qint64 m_lastMono = 0;
    qint64 m_longestCpuFrom = 0;
    qint64 m_longestCpuTo = 0;
    std::function<void()> m_onTick;
};
