/*
 * Keeps a decoration widget placed over an anchor widget, even past the anchor's bounds. attach
 * makes or reuses the Overhang. Its constructor tags the decoration with a property that of()
 * reads back, watches the anchor's events, and ties the decoration's deletion to the anchor's.
 * adopt parents the decoration to the anchor's parent (or to the anchor when it has none). update
 * maps the anchor-relative frame into that host and sets visibility and stacking, and the event
 * filter reruns both as the anchor changes.
 */
#include "platform/views/overhang.h"

#include <QEvent>
#include <QWidget>

namespace qh {

namespace {
constexpr char kProperty[] = "qhOverhang";
} // namespace

Overhang *Overhang::attach(QWidget *anchor, QWidget *decoration, const QRectF &frame)
{
    // Null widgets, or a widget that would decorate itself, get no overhang.
    if (!anchor || !decoration || anchor == decoration)
        return nullptr;
    // A decoration has one overhang: on the same anchor it only takes the new frame, while another
    // anchor replaces it.
    if (Overhang *existing = of(decoration)) {
        if (existing->anchor() == anchor) {
            existing->setFrame(frame);
            return existing;
        }
        delete existing;
    }
    return new Overhang(anchor, decoration, frame);
}

Overhang *Overhang::of(const QWidget *decoration)
{
    return decoration ? qobject_cast<Overhang *>(decoration->property(kProperty).value<QObject *>()) : nullptr;
}

// Being the anchor's QObject child, the overhang is deleted with the anchor.
Overhang::Overhang(QWidget *anchor, QWidget *decoration, const QRectF &frame)
    : QObject(anchor)
    , m_anchor(anchor)
    , m_decoration(decoration)
    , m_frame(frame)
    , m_shown(!decoration->isHidden())
{
    decoration->setProperty(kProperty, QVariant::fromValue<QObject *>(this));
    anchor->installEventFilter(this);
    // The decoration goes with its anchor, even when it lives beside it.
    connect(anchor, &QObject::destroyed, decoration, [d = QPointer<QWidget>(decoration)] {
        if (d)
            d->deleteLater();
    });
    adopt();
    update();
}

void Overhang::adopt()
{
    if (!m_anchor || !m_decoration)
        return;
    QWidget *host = m_anchor->parentWidget() ? m_anchor->parentWidget() : m_anchor.data();
    if (m_decoration->parentWidget() != host) {
        m_decoration->setParent(host);
    }
}

void Overhang::setFrame(const QRectF &frame)
{
    m_frame = frame;
    update();
}

void Overhang::setShown(bool shown)
{
    m_shown = shown;
    update();
}

void Overhang::update()
{
    if (!m_anchor || !m_decoration)
        return;
    QWidget *host = m_decoration->parentWidget();
    // For example, an anchor at (100, 50) in its parent with frame (36, -4, 8, 8) gives geometry
    // (136, 46, 8, 8).
    const QPointF origin = host == m_anchor ? QPointF() : QPointF(m_anchor->pos());
    const QRectF r = m_frame.translated(origin);
    m_decoration->setGeometry(QRect(qRound(r.x()), qRound(r.y()), qRound(r.width()), qRound(r.height())));
    // A sibling would stay on screen past a hidden anchor, so it follows the anchor's visibility;
    // a child is hidden with the anchor by Qt.
    const bool visible = m_shown && (host == m_anchor || !m_anchor->isHidden());
    m_decoration->setVisible(visible);
    if (visible)
        m_decoration->raise();
}

bool Overhang::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_anchor) {
        switch (event->type()) {
        case QEvent::ParentChange:
            adopt();
            update();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
            update();
            break;
        default:
            break;
        }
    }
    // Events are only watched here and are always passed on.
    return QObject::eventFilter(watched, event);
}

} // namespace qh
