#pragma once

#include "platform/views/scrollview.h"
#include "platform/widgets/imageview.h"

#include <QPointer>

// A scroll view holding one image view: content smaller than the view is
// kept centred, a double tap on the picture zooms in to
// doubleClickZoomScale and the next one back out; the wheel and pinch zoom
// between the minimum (1) and the maximum (3, or the double-tap scale when
// that is larger).
class QSZoomScrollview : public qh::ScrollView
{
    Q_OBJECT
public:
    static constexpr qreal DefaultMaximumZoom = 3.0;

    explicit QSZoomScrollview(QWidget *parent = nullptr);
    QSZoomScrollview(const QRectF &frame, QWidget *parent = nullptr);
    explicit QSZoomScrollview(qh::ImageView *childView, QWidget *parent = nullptr);
    QSZoomScrollview(const QRectF &frame, qh::ImageView *childView, QWidget *parent = nullptr);

    [[nodiscard]] qh::ImageView *childView() const { return m_childView; }
    // Takes `view` in place of the current child (which is deleted).
    void setChildView(qh::ImageView *view);

    // Centres content smaller than the view.
    void setContentOffset(const QPointF &offset) override;
    using qh::ScrollView::setContentOffset;

    void doubleClickOnImage();

    [[nodiscard]] QSizeF imagesize() const { return m_imagesize; }
    void setImagesize(const QSizeF &size) { m_imagesize = size; }
    [[nodiscard]] qreal doubleClickZoomScale() const { return m_doubleClickZoomScale; }
    void setDoubleClickZoomScale(qreal scale);
    [[nodiscard]] bool doubleClickCanZoom() const { return m_doubleClickCanZoom; }
    void setDoubleClickCanZoom(bool can) { m_doubleClickCanZoom = can; }
    [[nodiscard]] bool doubleClickHasZoomed() const { return m_doubleClickHasZoomed; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void updateZoomLimits();

    QPointer<qh::ImageView> m_childView;
    QSizeF m_imagesize;
    qreal m_doubleClickZoomScale = 0;
    qreal m_pinchStartScale = 1.0;
    bool m_doubleClickCanZoom = false;
    bool m_doubleClickHasZoomed = false;
};
