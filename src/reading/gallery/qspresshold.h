#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace qh {
class Timer;
}

// A press held still on one of a few watched widgets for a minimum time
// (a long press). Watches only the widgets it is given, never the whole
// app; the press ends early when the finger moves more than a few points,
// lifts, or when cancel() is called (a scroll view took the drag over).
// Time runs on qh::Clock, so tests drive it without waiting.
class QSPressHold : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMoveTolerance = 10;

    QSPressHold(int minimumDurationMs, QObject *parent = nullptr);

    void watch(QWidget *widget);
    void cancel();
    [[nodiscard]] bool isPending() const;
    [[nodiscard]] int minimumDuration() const { return m_duration; }

Q_SIGNALS:
    // The press has been held long enough (the gesture's "began").
    void began(const QPointF &globalPos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int m_duration;
    qh::Timer *m_timer;
    QPointF m_pressGlobal;
};
