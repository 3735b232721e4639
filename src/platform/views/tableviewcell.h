#pragma once

#include "platform/views/geometry.h"

#include <QColor>
#include <QWidget>

class QLabel;

namespace qh {

// A row of a TableView. Subclass it for own layouts (children go on the
// cell itself), or use the stock text / detail text / picture labels,
// made on first use. The table reuses cells by reuse identifier, so a cell
// must show only what it is given for its current row.
class TableViewCell : public QWidget
{
    Q_OBJECT
public:
    enum class SelectionStyle { None, Default };
    Q_ENUM(SelectionStyle)

    explicit TableViewCell(const QString &reuseIdentifier = {}, QWidget *parent = nullptr);

    [[nodiscard]] QString reuseIdentifier() const { return m_reuseIdentifier; }
    [[nodiscard]] IndexPath indexPath() const { return m_indexPath; }

    // The widget to put own views on (the cell itself).
    [[nodiscard]] QWidget *contentView() { return this; }
    QLabel *textLabel();
    QLabel *detailTextLabel();
    QLabel *imageView();

    [[nodiscard]] bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    [[nodiscard]] bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    [[nodiscard]] SelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(SelectionStyle style) { m_selectionStyle = style; update(); }

    void setBackgroundColor(const QColor &color);
    [[nodiscard]] QColor backgroundColor() const { return m_background; }
    [[nodiscard]] bool showsSeparator() const { return m_separator; }
    void setShowsSeparator(bool shows) { m_separator = shows; update(); }
    [[nodiscard]] QColor separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(const QColor &color) { m_separatorColor = color; update(); }
    [[nodiscard]] qreal separatorLeftInset() const { return m_separatorInset; }
    void setSeparatorLeftInset(qreal inset) { m_separatorInset = inset; update(); }

    // Runs before the table hands the cell out again.
    virtual void prepareForReuse();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    virtual void layoutStockViews();

private:
    friend class TableView;
    QString m_reuseIdentifier;
    IndexPath m_indexPath = kNoIndexPath;
    QLabel *m_text = nullptr;
    QLabel *m_detail = nullptr;
    QLabel *m_image = nullptr;
    QColor m_background = Qt::white;
    QColor m_separatorColor = QColor(221, 221, 221);
    qreal m_separatorInset = 15;
    SelectionStyle m_selectionStyle = SelectionStyle::Default;
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_separator = true;
    bool m_tableSeparators = true; // the table's separator style
};

} // namespace qh
