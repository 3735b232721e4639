/*
 * Draws the load strip and eases its width toward each new progress value. A property animation
 * writes back through the progress property, and each step repaints.
 */
#include "pageparts/web/qsnwebprogressview.h"

#include "platform/base/theme.h"

#include <QPainter>
#include <QPropertyAnimation>

QSNWebProgressView::QSNWebProgressView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame);
    // Taps pass through the strip to the navigation bar beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animation = new QPropertyAnimation(this, "progress", this);
    m_animation->setDuration(270);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
}

void QSNWebProgressView::setProgress(double progress)
{
    m_progress = qBound(0.0, progress, 1.0);
    update();
}

void QSNWebProgressView::setProgress(double progress, bool animated)
{
    // Stopped first so that a running animation cannot overwrite the new value.
    m_animation->stop();
    progress = qBound(0.0, progress, 1.0);
    // Going back (a new load) is never animated.
    if (!animated || progress < m_progress) {
        setProgress(progress);
        return;
    }
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(progress);
    m_animation->start();
}

void QSNWebProgressView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The fill width is the widget width times the progress: 375 px at 0.4 gives 150 px.
    p.fillRect(QRectF(0, 0, width() * m_progress, height()), qh::brandColor().lighter(115));
}
