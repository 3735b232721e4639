/*
 * Lays out and paints a settings row: the title takes the left half, the detail label runs
 * right-aligned from the middle up to the accessory, and the accessory is either a widget the cell
 * owns or a drawn chevron. Each setter lays the row out again and repaints it, and reuse drops
 * both accessories.
 */
#include "usercentrecell.h"

#include <QLabel>
#include <QPainter>

QSUserCentreCell::QSUserCentreCell(const QString &reuseIdentifier)
    : qh::TableViewCell(reuseIdentifier)
{
}

void QSUserCentreCell::setDisclosure(bool shown)
{
    m_disclosure = shown;
    layoutStockViews();
    update();
}

void QSUserCentreCell::setAccessoryView(QWidget *view)
{
    // Setting the current view again must return here, or the delete below would destroy the view
    // being set.
    if (m_accessory == view)
        return;
    delete m_accessory;
    m_accessory = view;
    if (view) {
        view->setParent(this);
        view->show();
    }
    layoutStockViews();
    update();
}

void QSUserCentreCell::prepareForReuse()
{
    qh::TableViewCell::prepareForReuse();
    setAccessoryView(nullptr);
    m_disclosure = false;
}

void QSUserCentreCell::layoutStockViews()
{
    qh::TableViewCell::layoutStockViews();
    const int w = width();
    const int h = height();
    int right = w - 15;
    if (m_accessory) {
        // A widget that was never resized falls back to its size hint. With width 375 and a 51×31
        // switch, the switch sits at x 309 and the detail label spans 187 to 301.
        const QSize size = m_accessory->size().isEmpty() ? m_accessory->sizeHint() : m_accessory->size();
        m_accessory->setGeometry(right - size.width(), (h - size.height()) / 2, size.width(), size.height());
        right -= size.width() + 8;
    } else if (m_disclosure) {
        right -= 20;
    }
    textLabel()->setGeometry(15, 0, w / 2, h);
    detailTextLabel()->setGeometry(w / 2, 0, right - w / 2, h);
    detailTextLabel()->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void QSUserCentreCell::paintEvent(QPaintEvent *event)
{
    if (isSelected() && m_selectedBackground.isValid() && selectionStyle() != SelectionStyle::None) {
        QPainter p(this);
        p.fillRect(rect(), m_selectedBackground);
    } else {
        qh::TableViewCell::paintEvent(event);
    }
    // The chevron is drawn only when there is no accessory, inside the 20 points that the layout
    // reserved for it.
    if (m_disclosure && !m_accessory) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor(199, 199, 204), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        const qreal x = width() - 22;
        const qreal y = height() / 2.0;
        p.drawPolyline(QPolygonF{QPointF(x, y - 6), QPointF(x + 6, y), QPointF(x, y + 6)});
    }
}
