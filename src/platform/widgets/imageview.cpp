/*
 * Shows one QImage, either set directly or loaded through the shared ImageLoader. It paints the
 * picture into the rectangle its content mode chooses, inside an optional rounded clip, background
 * and border. setImage() and setImageUrl() both cancel the earlier ticket first, so a late result
 * for an older URL never reaches the view. m_ticket holds the one load that may still complete, or
 * 0.
 */
#include "platform/widgets/imageview.h"

#include <QPainter>
#include <QPainterPath>

namespace qh {

ImageView::ImageView(QWidget *parent)
    : QWidget(parent)
{
    // Not opaque: rounded corners and a transparent background let the parent show through.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

ImageView::~ImageView()
{
    // Clears the pending completion in the loader as well as relying on its context check, so no
    // callback reaches a destroyed view.
    cancelLoad();
}

void ImageView::setImage(const QImage &image)
{
    cancelLoad();
    m_showsPlaceholder = false;
    m_image = image;
    update();
    Q_EMIT imageChanged();
}

void ImageView::cancelLoad()
{
    if (m_ticket) {
        ImageLoader::shared()->cancel(m_ticket);
        m_ticket = 0;
    }
}

void ImageView::setImageUrl(const QUrl &url, const QImage &placeholder, Completion completion)
{
    cancelLoad();
    m_url = url;
    m_image = placeholder;
    m_showsPlaceholder = true;
    update();
    Q_EMIT imageChanged();
    // The ticket is read inside the callback: a memory hit completes inside
    // load(), before the ticket is stored.
    auto *ticketSlot = &m_ticket;
    const quint64 ticket = ImageLoader::shared()->load(url, this, [this, ticketSlot, completion](const ImageResult &r) {
        *ticketSlot = 0;
        if (r.ok()) {
            m_image = r.image;
            m_showsPlaceholder = false;
            update();
            Q_EMIT imageChanged();
        }
        if (completion)
            completion(r);
    });
    // A memory hit has already completed (and cleared nothing): only keep
    // the ticket of a load still under way.
    if (m_showsPlaceholder)
        m_ticket = ticket;
}

void ImageView::setContentMode(ContentMode mode)
{
    m_mode = mode;
    update();
}

void ImageView::setCornerRadius(qreal radius)
{
    m_radius = qMax<qreal>(0, radius);
    update();
}

void ImageView::setBorder(qreal width, const QColor &color)
{
    m_borderWidth = qMax<qreal>(0, width);
    m_borderColor = color;
    update();
}

void ImageView::setBackgroundColor(const QColor &color)
{
    m_background = color;
    update();
}

QRectF ImageView::imageRect() const
{
    const QRectF bounds(rect());
    if (m_image.isNull() || bounds.isEmpty())
        return bounds;
    const QSizeF size = m_image.deviceIndependentSize();
    switch (m_mode) {
    case ContentMode::ScaleToFill:
        return bounds;
    case ContentMode::AspectFit:
    case ContentMode::AspectFill: {
        // For example, a 200x100 picture in a 100x100 view fits to 100x50 placed at y 25, or fills
        // to 200x100 placed at x -50. The widget's bounds cut off the overflow.
        const QSizeF scaled = size.scaled(bounds.size(), m_mode == ContentMode::AspectFit ? Qt::KeepAspectRatio
                                                                                           : Qt::KeepAspectRatioByExpanding);
        return QRectF(bounds.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
    }
    case ContentMode::Center:
        // Keeps the picture's device-independent size, so a 200x200 image at ratio 2 draws as
        // 100x100, centered and possibly overflowing.
        return QRectF(bounds.center() - QPointF(size.width() / 2, size.height() / 2), size);
    }
    return bounds;
}

QSize ImageView::sizeHint() const
{
    // With no picture, a 40x40 default.
    return m_image.isNull() ? QSize(40, 40) : m_image.deviceIndependentSize().toSize();
}

void ImageView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds(rect());
    QPainterPath clip;
    clip.addRoundedRect(bounds, m_radius, m_radius);
    // The path is built even at radius 0 but is only used as a clip when corners are rounded.
    if (m_radius > 0)
        p.setClipPath(clip);
    if (m_background.isValid() && m_background.alpha() > 0)
        p.fillRect(bounds, m_background);
    if (!m_image.isNull())
        p.drawImage(imageRect(), m_image);
    if (m_borderWidth > 0) {
        p.setClipping(false);
        p.setPen(QPen(m_borderColor, m_borderWidth));
        p.setBrush(Qt::NoBrush);
        // Inset by half the pen width so the whole stroke lies inside the widget, with the radius
        // reduced to match. For example, width 2 and radius 8 give a rectangle inset by 1 with
        // radius 7.
        const qreal h = m_borderWidth / 2;
        p.drawRoundedRect(bounds.adjusted(h, h, -h, -h), qMax<qreal>(0, m_radius - h), qMax<qreal>(0, m_radius - h));
    }
}

} // namespace qh
