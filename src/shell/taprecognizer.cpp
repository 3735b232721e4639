/*
 * Turns a left-button press and release on one widget into a call of a stored action. attach makes
 * the recogniser a child of the widget, so it is deleted with it, and installs it as that widget's
 * event filter. The filter records where the press was, and on release calls tap only if the
 * release lies inside the widget and within kSlop of the press on each axis.
 */
#include "taprecognizer.h"

#include <QMouseEvent>
#include <QWidget>

namespace {
// Farther than this between press and release is a drag, not a tap.
constexpr qreal kSlop = 10;
} // namespace

TapRecognizer *TapRecognizer::attach(QWidget *view, std::function<void()> action)
{
    return new TapRecognizer(view, std::move(action));
}

TapRecognizer::TapRecognizer(QWidget *view, std::function<void()> action)
    : QObject(view)
    , m_action(std::move(action))
{
    view->installEventFilter(this);
}

QWidget *TapRecognizer::view() const
{
    return qobject_cast<QWidget *>(parent());
}

void TapRecognizer::tap()
{
    if (m_action)
        m_action();
}

bool TapRecognizer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != parent())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton)
            return false;
        m_pressed = true;
        m_pressPos = e->position();
        // Returning true consumes the press, so the widget itself never sees it.
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (!m_pressed || e->button() != Qt::LeftButton)
            return false;
        m_pressed = false;
        const QPointF d = e->position() - m_pressPos;
        const QWidget *w = view();
        if (w && w->rect().contains(e->position().toPoint()) && std::abs(d.x()) <= kSlop && std::abs(d.y()) <= kSlop)
            tap();
        // The release is consumed whether or not it counts: one 12 pixels right of the press is
        // swallowed but calls nothing.
        return true;
    }
    default:
        return false;
    }
}
