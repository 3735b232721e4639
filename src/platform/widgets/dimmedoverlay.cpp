#include "platform/widgets/dimmedoverlay.h"

#include "platform/views/desktopkeys.h"
#include "platform/widgets/overlayhost.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>

namespace qh {

DimmedOverlay::DimmedOverlay(QWidget *window, const QColor &dim)
    : QWidget(window)
    , m_window(window)
    , m_dim(dim)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    if (window) {
        window->installEventFilter(this);
        setGeometry(window->rect());
        raise();
        // Whatever comes after it (a new root page, a presented page)
        // stays beneath it, and nothing behind it takes keys or the wheel.
        OverlayHost::setModal(this, true);
    } else {
        m_ownWindow = true;
        setProperty("qhOverlayWindow", true);
        setAttribute(Qt::WA_TranslucentBackground);
        resize(375, 667);
    }
    // Takes the back keys from what lies beneath; Esc acts as a tap
    // outside once the owner names that.
    DesktopKeys::addLayer(this);
}

void DimmedOverlay::setOutsideTap(std::function<void()> tap)
{
    m_outsideTap = std::move(tap);
    DesktopKeys::addLayer(this, m_outsideTap);
}

void DimmedOverlay::relayout()
{
    if (m_layout)
        m_layout(this);
}

bool DimmedOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize) {
        setGeometry(m_window->rect());
        raise();
    }
    return QWidget::eventFilter(watched, event);
}

void DimmedOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_ownWindow && m_dim.alpha() == 0 ? QColor(0, 0, 0, 1) : m_dim);
}

void DimmedOverlay::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // Only taps on the dimmed area itself; children take their own.
    if (childAt(event->position().toPoint()) == nullptr && m_outsideTap)
        m_outsideTap();
}

void DimmedOverlay::keyPressEvent(QKeyEvent *event)
{
    // Keys the layer has no use for end here, not in the window beneath.
    event->accept();
}

void DimmedOverlay::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

void DimmedOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

} // namespace qh
