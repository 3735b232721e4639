#pragma once

#include <QAnimationDriver>

namespace qh {

// Drives every Qt animation of the process by hand: once installed, time
// only moves by advance(ms), so tests step animations without waiting.
// Uninstalls itself when destroyed.
class ManualAnimationDriver : public QAnimationDriver
{
    Q_OBJECT
public:
    explicit ManualAnimationDriver(QObject *parent = nullptr);
    ~ManualAnimationDriver() override;

    // Moves animation time forward in steps of at most 16 ms (as frames do).
    void advance(qint64 msecs);
    void advance() override;
    qint64 elapsed() const override { return m_elapsed; }

protected:
    void start() override;
    void stop() override;

private:
    qint64 m_elapsed = 0;
};

} // namespace qh
