#pragma once

#include "platform/views/tableviewcell.h"

#include <QPointer>

// A settings row in the value style: title on the left, detail on the right,
// then the accessory (a view of its own, or the disclosure indicator).
class QSUserCentreCell : public qh::TableViewCell
{
    Q_OBJECT
public:
    explicit QSUserCentreCell(const QString &reuseIdentifier);

    void setDisclosure(bool shown);
    [[nodiscard]] bool showsDisclosure() const { return m_disclosure; }
    // Owned by the cell; a new one (or null) replaces the old one.
    void setAccessoryView(QWidget *view);
    [[nodiscard]] QWidget *accessoryView() const { return m_accessory; }
    void setSelectedBackgroundColor(const QColor &colour) { m_selectedBackground = colour; }

    void prepareForReuse() override;

protected:
    void layoutStockViews() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QWidget> m_accessory;
    bool m_disclosure = false;
    QColor m_selectedBackground;
};
