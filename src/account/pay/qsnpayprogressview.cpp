/*
 * Draws a thin load-progress strip that is parented to a navigation bar, filling a share of its
 * width equal to the progress fraction. It shows only while attached and while a load is partway,
 * lets clicks through, and follows the bar's resizes through an event filter.
 */
#include "account/pay/qsnpayprogressview.h"

#include <QEvent>
#include <QPainter>

QSNPayProgressView::QSNPayProgressView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void QSNPayProgressView::setProgress(double progress)
{
    // Out-of-range values are clamped, so 1.3 counts as complete and hides the strip.
    m_progress = qBound(0.0, progress, 1.0);
    // The strip shows while a load runs and goes once it is complete.
    setVisible(parentWidget() && m_progress > 0 && m_progress < 1);
    update();
}

void QSNPayProgressView::attachTo(QWidget *bar)
{
    // The old bar's filter is removed first; otherwise that bar's resizes would keep moving the
    // strip.
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    setParent(bar);
    if (!bar) {
        hide();
        return;
    }
    bar->installEventFilter(this);
    setGeometry(0, bar->height() - 2, bar->width(), 2);
    raise();
    // Reapplies the visibility rule now that the parent changed.
    setProgress(m_progress);
}

bool QSNPayProgressView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(0, parentWidget()->height() - 2, parentWidget()->width(), 2);
    return QWidget::eventFilter(watched, event);
}

void QSNPayProgressView::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    g.fillRect(QRectF(0, 0, width() * m_progress, height()), QColor(255, 214, 102));
}
