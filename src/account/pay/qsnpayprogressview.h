#pragma once

#include <QWidget>

// The 2-point load-progress strip laid along the bottom of the navigation
// bar while a web page loads (0 to 1).
class QSNPayProgressView : public QWidget
{
    Q_OBJECT
public:
    explicit QSNPayProgressView(QWidget *parent = nullptr);
    [[nodiscard]] double progress() const { return m_progress; }
    void setProgress(double progress);
    // Lays the strip over the bottom of `bar` (or takes it off with null).
    void attachTo(QWidget *bar);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    double m_progress = 0;
};
