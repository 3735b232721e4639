#pragma once

#include "platform/views/tableview.h"
#include "platform/views/tableviewcell.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QWheelEvent>

// A plain table of `rows` rows, 44 points each, for driving list controls.
class RowsSource : public qh::TableViewDataSource
{
public:
    int rows = 0;
    int numberOfRows(qh::TableView *, int) override { return rows; }
    qh::TableViewCell *cellForRow(qh::TableView *table, const qh::IndexPath &indexPath) override
    {
        auto *cell = table->dequeueReusableCell(QStringLiteral("cell"), indexPath);
        cell->textLabel()->setText(QStringLiteral("第 %1 行").arg(indexPath.row + 1));
        return cell;
    }
};

// Rows of one fixed height.
class RowsDelegate : public qh::TableViewDelegate
{
public:
    qreal height = 44;
    qreal heightForRow(qh::TableView *, const qh::IndexPath &) override { return height; }
};

inline void registerRows(qh::TableView *table)
{
    table->registerCell(QStringLiteral("cell"), [] { return new qh::TableViewCell(QStringLiteral("cell")); });
}

// Drags the content by `dy` points (positive pulls the content down) and
// lets go without speed.
inline void dragBy(qh::ScrollView *view, qreal dy, bool release = true)
{
    const QPointF start(100, 200);
    view->beginDrag(start);
    view->dragTo(start + QPointF(0, dy / 2));
    view->dragTo(start + QPointF(0, dy));
    if (release)
        view->endDrag(QPointF(0, 0));
}

// Real wheel events: `notches` turns of a mouse wheel (positive: away from
// the user, scrolling towards the top), as one burst.
inline void wheelNotches(QWidget *view, int notches)
{
    const QPointF at(100, 200);
    for (int i = 0; i < std::abs(notches); ++i) {
        QWheelEvent e(at, view->mapToGlobal(at), QPoint(), QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &e);
    }
}

inline void pressKey(QWidget *view, Qt::Key key)
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &e);
}
