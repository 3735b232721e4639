/*
 * A scroll view that zooms one image view and keeps content smaller than the view centred. Zoom
 * comes from pinch gestures, the vertical wheel (×1.1 per notch) and a double click, which toggles
 * between doubleClickZoomScale and the minimum. Every zoom change runs the offset back through
 * setContentOffset, which does the centring. Zoom limits are 1 to the larger of 3 and the
 * double-click scale. updateZoomLimits is rerun whenever that scale changes.
 */
#include "qszoomscrollview.h"

#include "platform/views/gestures.h"

#include <QWheelEvent>

#include <cmath>

QSZoomScrollview::QSZoomScrollview(QWidget *parent)
    : qh::ScrollView(parent)
{
    // With the double-click scale still 0, the limits start at 1 to 3.
    updateZoomLimits();
    // Touchpad pinches and Ctrl + wheel, through the toolkit's gesture layer.
    auto *pinch = new qh::PinchGesture(this);
    connect(pinch, &qh::Gesture::stateChanged, this, [this, pinch](qh::Gesture::State state) {
        // The start scale is kept so each update multiplies it by the gesture's scale.
        if (state == qh::Gesture::State::Began)
            m_pinchStartScale = zoomScale();
        if (state == qh::Gesture::State::Began || state == qh::Gesture::State::Changed)
            setZoomScale(m_pinchStartScale * pinch->scale());
    });
    // Zooming changes the content's size: keep the offset inside the new
    // content, and small content centred.
    connect(this, &qh::ScrollView::zoomScaleChanged, this, [this] { setContentOffset(clampedOffset(contentOffset())); });
}

QSZoomScrollview::QSZoomScrollview(const QRectF &frame, QWidget *parent)
    : QSZoomScrollview(parent)
{
    setFrame(frame);
}

QSZoomScrollview::QSZoomScrollview(qh::ImageView *childView, QWidget *parent)
    : QSZoomScrollview(parent)
{
    setChildView(childView);
}

QSZoomScrollview::QSZoomScrollview(const QRectF &frame, qh::ImageView *childView, QWidget *parent)
    : QSZoomScrollview(frame, parent)
{
    setChildView(childView);
}

void QSZoomScrollview::setChildView(qh::ImageView *view)
{
    // Passing the current child again must not delete it.
    if (view == m_childView)
        return;
    if (m_childView) {
        m_childView->removeEventFilter(this);
        removeContentWidget(m_childView);
        // deleteLater lets the old child finish any event it is handling.
        m_childView->deleteLater();
    }
    m_childView = view;
    if (!view) {
        setZoomView(nullptr);
        return;
    }
    addContentWidget(view);
    setZoomView(view);
    // The content size comes from the new view's frame, and the offset is reset, which then
    // centres small content.
    setContentSize(contentFrame(view).size());
    setContentOffset(QPointF(0, 0));
    view->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // The filter catches double clicks on the picture for doubleClickOnImage.
    view->installEventFilter(this);
}

void QSZoomScrollview::setContentOffset(const QPointF &offset)
{
    QPointF adjusted = offset;
    if (m_childView) {
        // A set image size wider than 1 wins over the view's frame; a 400-wide view with 300-wide
        // content gets x = -50.
        const QSizeF s = m_imagesize.width() > 1 ? m_imagesize : contentFrame(m_childView).size();
        const QSizeF b = size();
        if (b.width() > s.width())
            adjusted.setX(-(b.width() - s.width()) / 2);
        if (s.height() < b.height())
            adjusted.setY(-(b.height() - s.height()) / 2);
    }
    qh::ScrollView::setContentOffset(adjusted);
}

void QSZoomScrollview::setDoubleClickZoomScale(qreal scale)
{
    m_doubleClickZoomScale = scale;
    updateZoomLimits();
}

void QSZoomScrollview::updateZoomLimits()
{
    // Non-finite scales are ignored; a scale of 5 gives limits 1 to 5, and a scale of 2 keeps 1 to
    // 3.
    const qreal maximum = std::max(DefaultMaximumZoom, std::isfinite(m_doubleClickZoomScale) ? m_doubleClickZoomScale : 0);
    setZoomLimits(1.0, maximum);
}

void QSZoomScrollview::doubleClickOnImage()
{
    // A double-click scale of 0 turns double-click zoom off.
    if (m_doubleClickZoomScale == 0)
        return;
    if (!m_childView || m_childView->image().isNull())
        return;
    // Asking for less than any minimum zooms back to the minimum.
    setZoomScale(m_doubleClickHasZoomed ? -0.7 : m_doubleClickZoomScale, true);
    m_doubleClickHasZoomed = !m_doubleClickHasZoomed;
}

bool QSZoomScrollview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_childView && event->type() == QEvent::MouseButtonDblClick) {
        doubleClickOnImage();
        // The double click is consumed so the image view never sees it.
        return true;
    }
    return qh::ScrollView::eventFilter(watched, event);
}

void QSZoomScrollview::wheelEvent(QWheelEvent *event)
{
    if (!m_childView) {
        qh::ScrollView::wheelEvent(event);
        return;
    }
    // 120 angle units make one notch; a purely horizontal wheel leaves y at 0 and scrolls as
    // usual.
    const qreal notches = event->angleDelta().y() / 120.0;
    if (notches == 0) {
        qh::ScrollView::wheelEvent(event);
        return;
    }
    // Two notches up multiply the zoom by 1.21, and two down divide it by 1.21.
    setZoomScale(zoomScale() * std::pow(1.1, notches));
    event->accept();
}
