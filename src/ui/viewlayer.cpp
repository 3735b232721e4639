#include "viewlayer.h"

#include <QEvent>
#include <QPainter>
#include <QRegion>
#include <QWidget>

namespace {

const char *const kLayerName = "qh_viewLayer";

// Drawn above the view's children, so the border is never covered.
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
        if (!m_layer || m_layer->borderWidth() <= 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal w = m_layer->borderWidth();
        p.setPen(QPen(m_layer->borderColor(), w));
        p.setBrush(Qt::NoBrush);
        const QRectF r = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
        const qreal radius = qMax<qreal>(0, m_layer->cornerRadius() - w / 2);
        p.drawRoundedRect(r, radius, radius);
    }

private:
    const ViewLayer *m_layer;
};

} // namespace

ViewLayer::ViewLayer(QWidget *view)
    : QObject(view)
{
    setObjectName(QString::fromLatin1(kLayerName));
    view->installEventFilter(this);
}

ViewLayer *ViewLayer::of(QWidget *view)
{
    if (!view)
        return nullptr;
    if (auto *layer = find(view))
        return layer;
    return new ViewLayer(view);
}

ViewLayer *ViewLayer::find(const QWidget *view)
{
    return view ? view->findChild<ViewLayer *>(QString::fromLatin1(kLayerName), Qt::FindDirectChildrenOnly) : nullptr;
}

QWidget *ViewLayer::view() const
{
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

void ViewLayer::apply()
{
    QWidget *v = view();
    const QRect bounds = v->rect();
    if (!m_maskPath.isEmpty()) {
        v->setMask(QRegion(m_maskPath.toFillPolygon().toPolygon()));
    } else if (m_masksToBounds && m_cornerRadius > 0 && !bounds.isEmpty()) {
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(bounds), m_cornerRadius, m_cornerRadius);
        v->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    } else {
        v->clearMask();
    }
    if (m_borderWidth > 0) {
        if (!m_border)
            m_border = new BorderOverlay(v, this);
        m_border->setGeometry(bounds);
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
        if (event->type() == QEvent::Resize)
            apply();
        else if (event->type() == QEvent::ChildAdded && m_border)
            m_border->raise();
    }
    return QObject::eventFilter(watched, event);
}
