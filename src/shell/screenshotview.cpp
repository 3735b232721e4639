/*
 * Paints a held picture of the window, scaled about its centre, under a black mask, and maps a
 * horizontal offset onto both: the mask's alpha falls and the scale rises as the offset grows
 * towards 320.
 */
#include "shell/screenshotview.h"

#include "platform/views/appwindow.h"
#include "platform/views/page.h"
#include "platform/widgets/snapshot.h"

#include <QPainter>

ScreenShotView::ScreenShotView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
{
    if (frame.isValid())
        setGeometry(frame);
    setAutoFillBackground(false);
    // paintEvent fills the whole rect black first, so Qt need not clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ScreenShotView::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void ScreenShotView::showEffectChange(const QPointF &point)
{
    if (point.x() <= 0)
        return;
    // At x=160 the mask is 0.4-0.2 = 0.2 and the scale 0.95+0.025 = 0.975; at 320 they reach 0 and
    // 1.0. Past that only the mask is held, at 0.
    m_maskAlpha = qMax<qreal>(0, kMaskAlpha - kMaskAlpha * point.x() / kEffectWidth);
    m_imageScale = kImageScale + (1 - kImageScale) * point.x() / kEffectWidth;
    update();
}

void ScreenShotView::restore()
{
    m_maskAlpha = kMaskAlpha;
    m_imageScale = kImageScale;
    update();
}

void ScreenShotView::screenShot()
{
    qh::AppWindow *window = qh::AppWindow::keyWindow();
    if (!window)
        return;
    // Our own picture would show in the shot if we were visible.
    const bool wasVisible = isVisible();
    hide();
    setImage(qh::Snapshot::of(window));
    // The view comes back only if it was visible before.
    setVisible(wasVisible);
    m_imageScale = kImageScale;
    update();
}

void ScreenShotView::followTranslationOf(qh::Page *root)
{
    if (!root)
        return;
    connect(root, &qh::Page::translationChanged, this, [this](const QPointF &offset) {
        showEffectChange(QPointF(offset.x(), 0));
    });
}

void ScreenShotView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!m_image.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSizeF full = size();
        const QSizeF shown = full * m_imageScale;
        const QRectF target(QPointF((full.width() - shown.width()) / 2, (full.height() - shown.height()) / 2), shown);
        p.drawImage(target, m_image);
    }
    QColor mask(Qt::black);
    mask.setAlphaF(m_maskAlpha);
    p.fillRect(rect(), mask);
}
