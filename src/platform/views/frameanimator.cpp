/*
 * Runs a timed animation off a repeating timer. start stores the step and finish callbacks, the
 * easing and duration, and the start time read from Clock. Each tick passes the eased progress to
 * step. Once the duration has passed, finish calls step with 1.0 and end stops the timer, emits
 * ended, then runs the finish callback with whether it completed. animate creates an animator
 * parented to a context that deletes itself after finishing.
 */
#include "platform/views/frameanimator.h"

#include "platform/base/clock.h"

#include <QPointer>

namespace qh {

FrameAnimator::FrameAnimator(QObject *parent)
    : QObject(parent)
    , m_timer(new Timer(this))
{
    m_timer->setInterval(kFrameMs);
    connect(m_timer, &Timer::timeout, this, &FrameAnimator::tick);
}

FrameAnimator::~FrameAnimator() = default;

void FrameAnimator::start(int durationMs, std::function<void(qreal)> step, std::function<void(bool)> finished,
                          QEasingCurve easing)
{
    // Restarting cancels the running animation first, so its old finish callback gets false.
    if (m_running)
        stop();
    m_step = std::move(step);
    m_finished = std::move(finished);
    m_easing = easing;
    m_duration = qMax(0, durationMs);
    m_startMs = Clock::instance()->nowMSecs();
    m_running = true;
    // A zero or negative duration finishes at once, with no timer started.
    if (m_duration == 0) {
        finish();
        return;
    }
    m_timer->start();
}

void FrameAnimator::stop()
{
    if (m_running)
        end(false);
}

void FrameAnimator::finish()
{
    if (!m_running)
        return;
    // step may delete this animator; the guard keeps end off a freed object.
    QPointer<FrameAnimator> self(this);
    if (m_step)
        m_step(1.0);
    if (self)
        end(true);
}

void FrameAnimator::tick()
{
    if (!m_running)
        return;
    const qint64 elapsed = Clock::instance()->nowMSecs() - m_startMs;
    if (elapsed >= m_duration) {
        finish();
        return;
    }
    if (m_step)
        m_step(m_easing.valueForProgress(qreal(elapsed) / m_duration));
}

void FrameAnimator::end(bool completed)
{
    m_running = false;
    m_timer->stop();
    // The callback may start a new animation on this animator.
    auto finished = std::move(m_finished);
    m_finished = nullptr;
    m_step = nullptr;
    Q_EMIT ended();
    if (finished)
        finished(completed);
}

FrameAnimator *FrameAnimator::animate(QObject *context, int durationMs, std::function<void(qreal)> step,
                                      std::function<void(bool)> finished, QEasingCurve easing)
{
    auto *animator = new FrameAnimator(context);
    QPointer<FrameAnimator> guard(animator);
    animator->start(durationMs, std::move(step),
                    [guard, finished = std::move(finished)](bool done) {
                        if (finished)
                            finished(done);
                        if (guard)
                            guard->deleteLater();
                    },
                    easing);
    return animator;
}

} // namespace qh
