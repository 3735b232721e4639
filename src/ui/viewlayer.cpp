/*
 * ViewLayer stores corner radius, clipping, border and a shape mask for one widget, and turns them
 * into a widget mask plus a BorderOverlay child. Every setter stores its value and calls apply().
 * The event filter calls apply() again on each resize, so the mask tracks the widget's size. The
 * overlay reads the layer back when it paints, covering the stair-stepped mask edge and drawing
 * the border.
 */
#include "viewlayer.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QRegion>
#include <QWidget>

namespace {

// The object name is used to find the layer among the widget's direct children, so of() makes at
// most one per widget.
const char *const kLayerName = "qh_viewLayer";

// Drawn above the view's children, so the border is never covered. With a
// shape mask it also smooths the mask's edge: a widget mask is a bitmap
// (stair-stepped), so the mask is grown by a pixel and the part outside the
// true shape is painted, antialiased, in the colour behind the view.
class BorderOverlay : public QWidget
{
public:
    BorderOverlay(QWidget *parent, const ViewLayer *layer)
        : QWidget(parent)
        , m_layer(layer)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_layer)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = m_layer->visibleShape();
        if (!shape.isEmpty()) {
            QPainterPath outside;
            // The rectangle is grown a pixel past each edge, so the ring between the grown mask
            // and the true shape gets covered.
            outside.addRect(QRectF(rect()).adjusted(-1, -1, 1, 1));
            p.fillPath(outside.subtracted(shape), colourBehind());
        }
        if (m_layer->borderWidth() <= 0)
            return;
        const qreal w = m_layer->borderWidth();
        p.setPen(QPen(m_layer->borderColor(), w));
        p.setBrush(Qt::NoBrush);
        // Insetting by half the pen keeps the stroke inside the view. A 2-point border on radius
        // 10 draws a rectangle inset by 1, with radius 9.
        const QRectF r = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
        const qreal radius = qMax<qreal>(0, m_layer->cornerRadius() - w / 2);
        p.drawRoundedRect(r, radius, radius);
    }

private:
    // The first ancestor that paints its own background decides.
    QColor colourBehind() const
    {
        // The search starts at the view's parent, because the view itself is clipped, and stops at
        // the window. Without a filled ancestor it falls back to white.
        const QWidget *view = parentWidget();
        for (const QWidget *w = view ? view->parentWidget() : nullptr; w; w = w->parentWidget()) {
            if (w->autoFillBackground())
                return w->palette().color(w->backgroundRole());
            if (w->isWindow())
                break;
        }
        return Qt::white;
    }

    const ViewLayer *m_layer;
};

} // namespace

ViewLayer::ViewLayer(QWidget *view)
    : QObject(view)
{
    setObjectName(QString::fromLatin1(kLayerName));
    // The filter lets the layer react to the view's resizes and new children.
    view->installEventFilter(this);
}

ViewLayer *ViewLayer::of(QWidget *view)
{
    if (!view)
        return nullptr;
    if (auto *layer = find(view))
        return layer;
    // The constructor parents the layer to the view, so the view owns it.
    return new ViewLayer(view);
}

ViewLayer *ViewLayer::find(const QWidget *view)
{
    return view ? view->findChild<ViewLayer *>(QString::fromLatin1(kLayerName), Qt::FindDirectChildrenOnly) : nullptr;
}

QWidget *ViewLayer::view() const
{
    // The layer's QObject parent is the view it was made for.
    return static_cast<QWidget *>(parent());
}

void ViewLayer::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    apply();
}

void ViewLayer::setMasksToBounds(bool masks)
{
    m_masksToBounds = masks;
    apply();
}

void ViewLayer::setBorder(qreal width, const QColor &color)
{
    m_borderWidth = width;
    m_borderColor = color;
    apply();
}

void ViewLayer::setMaskPath(const QPainterPath &path)
{
    m_maskPath = path;
    apply();
}

QPainterPath ViewLayer::visibleShape() const
{
    // A set mask path takes precedence over the rounded bounds and is not rescaled with the view.
    if (!m_maskPath.isEmpty())
        return m_maskPath;
    const QWidget *v = view();
    if (m_masksToBounds && m_cornerRadius > 0 && v && !v->rect().isEmpty()) {
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(v->rect()), m_cornerRadius, m_cornerRadius);
        return rounded;
    }
    return {};
}

void ViewLayer::apply()
{
    QWidget *v = view();
    const QRect bounds = v->rect();
    const QPainterPath shape = visibleShape();
    if (!shape.isEmpty()) {
        // Every pixel the shape touches stays in the mask; the edge overlay
        // blends the partly covered ones.
        QPainterPathStroker stroker;
        // A 2-pixel stroke grows the shape by one pixel on each side before it becomes a bitmap
        // region, which is then clipped to the view's bounds.
        stroker.setWidth(2);
        const QPainterPath grown = shape.united(stroker.createStroke(shape));
        v->setMask(QRegion(grown.toFillPolygon().toPolygon()).intersected(bounds));
    } else {
        v->clearMask();
    }
    // The overlay is needed for a border, and also to smooth any masked edge when there is no
    // border.
    if (m_borderWidth > 0 || !shape.isEmpty()) {
        if (!m_border)
            m_border = new BorderOverlay(v, this);
        m_border->setGeometry(bounds);
        // It is raised on every apply, so children added since the last apply stay under it.
        m_border->raise();
        m_border->show();
        m_border->update();
    } else if (m_border) {
        m_border->hide();
    }
}

bool ViewLayer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent()) {
        // A resize changes the rounded bounds, so the mask and overlay geometry are rebuilt. A
        // newly added child would otherwise cover the overlay.
        if (event->type() == QEvent::Resize)
            apply();
        else if (event->type() == QEvent::ChildAdded && m_border)
            m_border->raise();
    }
    return QObject::eventFilter(watched, event);
}
