/*
 * Implements a table cell widget whose stock labels (text, detail, image) are created only on
 * first access and laid out left to right inside the cell. Each accessor makes its label pass
 * mouse events through to the cell, then lays the labels out again, as every resize does. Painting
 * fills the cell grey when selected or highlighted, unless the selection style is None, and draws
 * a bottom separator when both separator flags are set.
 */
#include "platform/views/tableviewcell.h"
#include "platform/widgets/label.h"

#include <QLabel>
#include <QPainter>

namespace qh {

TableViewCell::TableViewCell(const QString &reuseIdentifier, QWidget *parent)
    : QWidget(parent)
    , m_reuseIdentifier(reuseIdentifier)
{
}

QLabel *TableViewCell::textLabel()
{
    if (!m_text) {
        m_text = new qh::Label(this);
        QFont f = m_text->font();
        f.setPixelSize(17);
        m_text->setFont(f);
        m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_text->show();
        // Placing the labels now gives a label added after the cell was sized its geometry at
        // once.
        layoutStockViews();
    }
    return m_text;
}

QLabel *TableViewCell::detailTextLabel()
{
    if (!m_detail) {
        m_detail = new qh::Label(this);
        QFont f = m_detail->font();
        f.setPixelSize(12);
        m_detail->setFont(f);
        QPalette pal = m_detail->palette();
        pal.setColor(QPalette::WindowText, QColor(128, 128, 128));
        m_detail->setPalette(pal);
        m_detail->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_detail->show();
        layoutStockViews();
    }
    return m_detail;
}

QLabel *TableViewCell::imageView()
{
    if (!m_image) {
        m_image = new qh::Label(this);
        m_image->setScaledContents(true);
        m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_image->show();
        layoutStockViews();
    }
    return m_image;
}

void TableViewCell::setSelected(bool selected)
{
    // An unchanged state returns early and skips the repaint.
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void TableViewCell::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void TableViewCell::setBackgroundColor(const QColor &color)
{
    m_background = color;
    update();
}

void TableViewCell::prepareForReuse()
{
    // Clears the selection and highlight so a pooled cell does not show the previous row's state.
    setSelected(false);
    setHighlighted(false);
}

void TableViewCell::layoutStockViews()
{
    const int h = height();
    int x = 15;
    if (m_image) {
        // The image is a square inset 5 on each side: at height 44 it is 34 by 34 at (15,5), and
        // the text starts at x=59.
        const int side = qMax(0, h - 10);
        m_image->setGeometry(x, 5, side, side);
        x += side + 10;
    }
    const int w = qMax(0, width() - x - 15);
    // With detail text, the main text takes the top half. At h=44 the text gets (x,4,w,22) and the
    // detail gets (x,22,w,18).
    if (m_detail && !m_detail->text().isEmpty()) {
        if (m_text)
            m_text->setGeometry(x, 4, w, h / 2);
        m_detail->setGeometry(x, h / 2, w, h / 2 - 4);
    } else {
        if (m_text)
            m_text->setGeometry(x, 0, w, h);
        if (m_detail)
            m_detail->setGeometry(x, h / 2, w, h / 2 - 4);
    }
}

void TableViewCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutStockViews();
}

void TableViewCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool marked = (m_selected || m_highlighted) && m_selectionStyle != SelectionStyle::None;
    p.fillRect(rect(), marked ? QColor(217, 217, 217) : m_background);
    if (m_separator && m_tableSeparators) {
        // A hairline: one device pixel.
        const qreal line = 1.0 / qMax<qreal>(1.0, devicePixelRatioF());
        p.fillRect(QRectF(m_separatorInset, height() - line, width() - m_separatorInset, line), m_separatorColor);
    }
}

} // namespace qh
