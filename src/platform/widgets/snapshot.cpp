/*
 * Renders a widget, or its whole window, into a transparent image sized in device pixels, whose
 * device pixel ratio is the scale so it paints back at the widget's size.
 */
#include "platform/widgets/snapshot.h"

#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace qh {

QImage Snapshot::of(QWidget *widget, qreal scale)
{
    if (!widget)
        return {};
    if (scale <= 0)
        scale = widget->screen() ? widget->screen()->devicePixelRatio() : 1.0;
    const QSize size = widget->size();
    if (size.isEmpty())
        return {};
    // Rounding up keeps the last partial pixel: a 101-point width at scale 1.5 gives 152 pixels.
    QImage image(QSize(qCeil(size.width() * scale), qCeil(size.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    // A new QImage holds undefined pixels, so clearing shows transparency wherever the widget
    // paints nothing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    widget->render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    painter.end();
    return image;
}

QImage Snapshot::ofWindow(QWidget *widget, qreal scale)
{
    return widget ? of(widget->window(), scale) : QImage();
}

} // namespace qh
