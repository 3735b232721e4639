/*
 * Turns a left press, held within kMoveTolerance points of where it began, into began(). The
 * signal carries the press's global position and is emitted when a single-shot timer of
 * minimumDurationMs runs out. The filter on each watched widget starts the timer on press. A move
 * beyond the tolerance in either axis, a release, a double click, the widget hiding or cancel()
 * stops it. Events always pass on.
 */
#include "qspresshold.h"

#include "platform/base/clock.h"

#include <QMouseEvent>

QSPressHold::QSPressHold(int minimumDurationMs, QObject *parent)
    : QObject(parent)
    , m_duration(minimumDurationMs)
    , m_timer(new qh::Timer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(m_duration);
    connect(m_timer, &qh::Timer::timeout, this, [this] { Q_EMIT began(m_pressGlobal); });
}

void QSPressHold::watch(QWidget *widget)
{
    if (widget)
        widget->installEventFilter(this);
}

void QSPressHold::cancel()
{
    m_timer->stop();
}

bool QSPressHold::isPending() const
{
    return m_timer->isActive();
}

bool QSPressHold::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        // A press on a watched child travels up to a watched parent too:
        // the first one starts the clock.
        if (e->button() == Qt::LeftButton && !(m_timer->isActive() && e->globalPosition() == m_pressGlobal)) {
            m_pressGlobal = e->globalPosition();
            m_timer->start();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        const QPointF d = e->globalPosition() - m_pressGlobal;
        // Example: a move of 11 points on either axis stops the timer; a move of exactly 10 does
        // not.
        if (m_timer->isActive() && (std::abs(d.x()) > kMoveTolerance || std::abs(d.y()) > kMoveTolerance))
            m_timer->stop();
        break;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Hide:
        m_timer->stop();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
