#pragma once

#include <QEasingCurve>
#include <QObject>

#include <functional>

namespace qh {

class Timer;

// A timed animation on qh::Clock frames (about 60 a second). Each frame
// calls `step` with the eased progress 0..1; the last frame is exactly 1.
// Under a manual clock, tests run it with Clock::advance(). `finished`
// runs once, with true when it ran to its end and false when stopped.
class FrameAnimator : public QObject
{
    Q_OBJECT
public:
    explicit FrameAnimator(QObject *parent = nullptr);
    ~FrameAnimator() override;

    void start(int durationMs, std::function<void(qreal)> step,
               std::function<void(bool)> finished = {},
               QEasingCurve easing = QEasingCurve::OutCubic);
    // Stops without running the remaining frames; finished(false).
    void stop();
    // Jumps to the end: a last step(1), then finished(true).
    void finish();
    [[nodiscard]] bool isRunning() const { return m_running; }

    // Fire-and-forget form, ending with `context`.
    static FrameAnimator *animate(QObject *context, int durationMs, std::function<void(qreal)> step,
                                  std::function<void(bool)> finished = {},
                                  QEasingCurve easing = QEasingCurve::OutCubic);

    static constexpr int kFrameMs = 16;

Q_SIGNALS:
    // It stopped running (to its end or not), before `finished` runs.
    void ended();

private:
    void tick();
    void end(bool completed);

    Timer *m_timer = nullptr;
    std::function<void(qreal)> m_step;
    std::function<void(bool)> m_finished;
    QEasingCurve m_easing;
    qint64 m_startMs = 0;
    int m_duration = 0;
    bool m_running = false;
};

} // namespace qh
