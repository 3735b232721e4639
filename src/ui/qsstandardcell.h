#pragma once

#include "platform/views/tableviewcell.h"

namespace qh {
class TableView;
}

// A cell with a fixed layout of its picture and text: the picture at x 71
// (25 x 25, or 25 x 26 for the home icon), the text from x 115 in white.
class QSStandardCell : public qh::TableViewCell
{
    Q_OBJECT
public:
    explicit QSStandardCell(const QString &reuseIdentifier = {}, QWidget *parent = nullptr);

protected:
    void layoutStockViews() override;
};

namespace UITableViewAddition {
// Tables here never flash their scroll indicators; asking does nothing.
void flashScrollIndicators(qh::TableView *tableView);
} // namespace UITableViewAddition
