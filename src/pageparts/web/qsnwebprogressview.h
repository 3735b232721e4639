#pragma once

#include <QWidget>

class QPropertyAnimation;

// The thin load-progress bar of web pages: a strip in the brand colour that
// grows to the load's progress (0 to 1), animated.
class QSNWebProgressView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double progress READ progress WRITE setProgress)
public:
    explicit QSNWebProgressView(const QRect &frame, QWidget *parent = nullptr);

    [[nodiscard]] double progress() const { return m_progress; }
    void setProgress(double progress);
    void setProgress(double progress, bool animated);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_progress = 0;
    QPropertyAnimation *m_animation = nullptr;
};
