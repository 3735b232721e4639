#pragma once

// Real mouse-wheel input for list tests: turns of a wheel as the window
// system delivers them (spontaneous events, handed to the application
// straight, as QTest does for the mouse: Qt passes them on to the parent
// when a widget ignores them), one notch an event, then the wheel at rest.

#include <QApplication>
#include <QPointF>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

#include <cstdlib>

namespace qh::test {

// `notches` turns (positive: away from the user, towards the top; with
// Qt::ShiftModifier the same turn of the wheel asks to go sideways) over
// `at` in `target` (its centre when null), as one burst. With `rest`, the
// burst ends as when the wheel stops: the scroll-end phase a pause means.
inline void wheelTurn(QWidget *target, int notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      QPointF at = {}, bool rest = true)
{
    if (at.isNull())
        at = QPointF(target->width() / 2.0, target->height() / 2.0);
    for (int i = 0; i < std::abs(notches); ++i) {
        QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&e);
        qApp->notify(target, &e);
    }
    if (rest) {
        QWheelEvent end(at, target->mapToGlobal(at), QPoint(), QPoint(), Qt::NoButton, modifiers, Qt::ScrollEnd, false);
        QSpontaneKeyEvent::setSpontaneous(&end);
        qApp->notify(target, &end);
    }
}

// The same turns with the pointer resting on `windowPos` of `window`: each
// notch goes to whatever is under the pointer then, as content passes under
// a resting mouse.
inline void wheelTurnAt(QWidget *window, QPoint windowPos, int notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *last = nullptr;
    for (int i = 0; i < std::abs(notches); ++i) {
        QWidget *target = window->childAt(windowPos);
        if (!target)
            target = window;
        const QPointF at = target->mapFrom(window, QPointF(windowPos));
        QWheelEvent e(at, window->mapToGlobal(QPointF(windowPos)), QPoint(), QPoint(0, notches > 0 ? 120 : -120),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&e);
        qApp->notify(target, &e);
        last = target;
    }
    if (last) {
        const QPointF at = last->mapFrom(window, QPointF(windowPos));
        QWheelEvent end(at, window->mapToGlobal(QPointF(windowPos)), QPoint(), QPoint(), Qt::NoButton, modifiers,
                        Qt::ScrollEnd, false);
        QSpontaneKeyEvent::setSpontaneous(&end);
        qApp->notify(last, &end);
    }
}

} // namespace qh::test
