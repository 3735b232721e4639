/*
 * Keeps one process-wide clock that reads either the system time or, in manual mode, a stored
 * millisecond count that only setNow() and advance() move. Every Timer registers itself when
 * built. In real mode it runs its own QTimer; in manual mode advance() scans the registered timers
 * and fires the due ones, earliest deadline first, setting the stored time to each deadline before
 * firing it.
 */
#include "clock.h"

#include <algorithm>

namespace qh {

Clock *Clock::instance()
{
    // Never deleted, so a Timer destroyed late in the run still finds the clock to unregister
    // from.
    static Clock *clock = new Clock;
    return clock;
}

QDateTime Clock::now() const
{
    return m_manual ? QDateTime::fromMSecsSinceEpoch(m_manualNow) : QDateTime::currentDateTime();
}

qint64 Clock::nowMSecs() const
{
    return m_manual ? m_manualNow : QDateTime::currentMSecsSinceEpoch();
}

double Clock::nowSeconds() const
{
    return double(nowMSecs()) / 1000.0;
}

void Clock::setManual(bool manual, const QDateTime &start)
{
    // Asking for the current mode again does nothing, and manual time is not reset.
    if (manual == m_manual)
        return;
    // Running timers start their interval afresh on the new time line;
    // stopped ones stay stopped.
    QList<QPointer<Timer>> running;
    for (const auto &t : std::as_const(m_timers)) {
        if (t && t->isActive()) {
            running.append(t);
            t->stop();
        }
    }
    m_manual = manual;
    // Set before the timers restart, so when entering manual mode their new deadlines count from
    // `start`.
    m_manualNow = start.isValid() ? start.toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
    for (const auto &t : running) {
        if (t)
            t->start();
    }
}

void Clock::setNow(const QDateTime &when)
{
    Q_ASSERT(m_manual);
    const qint64 target = when.toMSecsSinceEpoch();
    // Moving time back, or to the same moment, only sets it: nothing fires, and deadlines already
    // set stay as they were.
    if (target > m_manualNow)
        advance(target - m_manualNow);
    else
        m_manualNow = target;
}

void Clock::advance(qint64 msecs)
{
    Q_ASSERT(m_manual);
    // A negative step counts as zero. Example: now 1000, a repeating 300 ms timer due at 1300,
    // advance(700) gives end 1700; it fires at 1300, then again at 1600, stops at 1900 (past the
    // end), and time ends at 1700.
    const qint64 end = m_manualNow + std::max<qint64>(0, msecs);
    for (;;) {
        Timer *next = nullptr;
        for (const auto &t : std::as_const(m_timers)) {
            // The strict comparison means that, of two equal deadlines, the timer registered first
            // fires first.
            if (t && t->m_active && t->m_deadline <= end && (!next || t->m_deadline < next->m_deadline))
                next = t;
        }
        if (!next)
            break;
        // Time never moves back when a deadline already lies behind it.
        m_manualNow = std::max(m_manualNow, next->m_deadline);
        // fire() may start, stop or delete timers, so the list is scanned afresh each round.
        next->fire();
    }
    m_manualNow = end;
    m_timers.removeAll(nullptr);
    Q_EMIT advanced(m_manualNow);
}

void Clock::registerTimer(Timer *timer)
{
    if (!m_timers.contains(timer))
        m_timers.append(timer);
}

void Clock::unregisterTimer(Timer *timer)
{
    m_timers.removeAll(timer);
}

Timer::Timer(QObject *parent)
    : QObject(parent)
{
    // Precise timing keeps real-mode timeouts at millisecond accuracy.
    m_real.setTimerType(Qt::PreciseTimer);
    connect(&m_real, &QTimer::timeout, this, &Timer::fire);
    Clock::instance()->registerTimer(this);
}

Timer::~Timer()
{
    Clock::instance()->unregisterTimer(this);
}

void Timer::start()
{
    m_active = true;
    Clock *clock = Clock::instance();
    // The deadline is kept in both modes; only advance() reads it.
    m_deadline = clock->nowMSecs() + m_interval;
    if (clock->isManual()) {
        m_real.stop();
    } else {
        m_real.setSingleShot(m_singleShot);
        m_real.start(m_interval);
    }
}

void Timer::start(int msecs)
{
    m_interval = msecs;
    start();
}

void Timer::stop()
{
    m_active = false;
    m_real.stop();
}

void Timer::fire()
{
    // A late QTimer timeout after stop() does nothing.
    if (!m_active)
        return;
    if (m_singleShot) {
        m_active = false;
        m_real.stop();
    } else {
        // Never loop forever on a zero interval in manual mode.
        m_deadline = Clock::instance()->nowMSecs() + std::max(1, m_interval);
    }
    Q_EMIT timeout();
}

void Timer::singleShot(int msecs, QObject *context, std::function<void()> fn)
{
    // The timer has no parent; it deletes itself after it fires, or once `context` is destroyed.
    auto *timer = new Timer;
    timer->setSingleShot(true);
    QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    QObject::connect(timer, &Timer::timeout, timer, [timer, guard, hasContext, fn = std::move(fn)] {
        // hasContext tells a null context (always run) from a context destroyed since (skipped).
        if (!hasContext || guard)
            fn();
        timer->deleteLater();
    });
    if (context)
        QObject::connect(context, &QObject::destroyed, timer, [timer] { timer->stop(); timer->deleteLater(); });
    timer->start(msecs);
}

} // namespace qh
