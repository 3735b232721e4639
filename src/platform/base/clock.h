#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace qh {

// The one source of wall-clock time and timers. Real by default; tests
// switch it to manual mode and move time forward themselves, which fires
// every qh::Timer whose deadline has passed, in deadline order.
class Clock : public QObject
{
    Q_OBJECT
public:
    static Clock *instance();

    [[nodiscard]] QDateTime now() const;
    [[nodiscard]] qint64 nowMSecs() const;      // milliseconds since the epoch
    [[nodiscard]] double nowSeconds() const;    // seconds since the epoch

    [[nodiscard]] bool isManual() const { return m_manual; }
    // Manual mode freezes time at `start` (or the current time).
    void setManual(bool manual, const QDateTime &start = {});
    void setNow(const QDateTime &when);         // manual mode only
    void advance(qint64 msecs);                 // manual mode only

Q_SIGNALS:
    void advanced(qint64 nowMSecs);

private:
    friend class Timer;
    Clock() = default;
    void registerTimer(class Timer *timer);
    void unregisterTimer(class Timer *timer);

    bool m_manual = false;
    qint64 m_manualNow = 0;
    QList<QPointer<Timer>> m_timers;
};

// A timer that follows qh::Clock: a QTimer in real mode, driven by
// Clock::advance() in manual mode.
class Timer : public QObject
{
    Q_OBJECT
public:
    explicit Timer(QObject *parent = nullptr);
    ~Timer() override;

    void setInterval(int msecs) { m_interval = msecs; }
    [[nodiscard]] int interval() const { return m_interval; }
    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    [[nodiscard]] bool isSingleShot() const { return m_singleShot; }
    [[nodiscard]] bool isActive() const { return m_active; }

    void start();
    void start(int msecs);
    void stop();

    // Runs `fn` once after `msecs`, unless `context` is gone by then.
    static void singleShot(int msecs, QObject *context, std::function<void()> fn);

Q_SIGNALS:
    void timeout();

private:
    friend class Clock;
    void fire();

    int m_interval = 0;
    bool m_singleShot = false;
    bool m_active = false;
    qint64 m_deadline = 0;
    QTimer m_real;
};

} // namespace qh
