#pragma once

#include <QLabel>
#include <QPointer>
#include <QRectF>
#include <QWidget>

namespace qh {
class Timer;
}

// The countdown ring of the launch advertisements: a small dark circle
// labelled "跳过" whose red rim shrinks to nothing over the display time,
// after which the ring hides itself. One ring serves the whole process.
class timerView : public QWidget
{
    Q_OBJECT
public:
    // The one ring, made by the first call with that call's frame and
    // interval; later calls return it and ignore their arguments.
    static timerView *loadTimerView(const QRectF &frame, double timerInterval);
    // Tests: forget the ring, so the next call makes a new one.
    static void releaseShared();

    timerView(const QRectF &frame, double timerInterval, QWidget *parent = nullptr);
    ~timerView() override;

    void loadView();
    void initView();
    void chageLabel();
    void drawLineAnimation();
    void animationDidStop(bool finished);

    [[nodiscard]] double timesInterval() const { return _timesInterval; }
    [[nodiscard]] int num() const { return _num; }
    [[nodiscard]] QString labelText() const { return _label ? _label->text() : QString(); }
    [[nodiscard]] bool isTicking() const;
    // The rim has run out and the ring has hidden itself.
    [[nodiscard]] bool isFinished() const { return _animationDone; }
    // How much of the rim is left, 1 (whole) to 0 (gone).
    [[nodiscard]] double strokeEnd() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void advanceRim();

    double _timesInterval = 0;
    int _num = 0;
    QRectF _labelFrame;
    QLabel *_label = nullptr;
    qh::Timer *_timer = nullptr;
    qh::Timer *_frameTimer = nullptr;
    qh::Timer *_endTimer = nullptr;
    qint64 _animationStart = -1;
    double _animationDuration = 0;
    bool _animationDone = false;
};
