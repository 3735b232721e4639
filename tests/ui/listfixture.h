#pragma once

#include "platform/views/tableview.h"
#include "platform/views/tableviewcell.h"

#include <QLabel>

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
