#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSizeF>

class QAbstractButton;
class QWidget;
namespace qh {
class ImageView;
}

// Frame setters, corners and pictures of any view. Sizes and positions are
// in points, in the superview's coordinates; each setter keeps the parts of
// the frame it does not name.
namespace UIViewAddition {

void setSize(QWidget *view, const QSizeF &size);
void setWidth(QWidget *view, qreal width);
void setHeight(QWidget *view, qreal height);
void setOrigin(QWidget *view, const QPointF &origin);
void setY(QWidget *view, qreal y);
// Also makes the view the front-most of its siblings.
void setX(QWidget *view, qreal x);

// As the setters above, but the view keeps its place among its siblings.
void setSizef(QWidget *view, const QSizeF &size);
void setWidthf(QWidget *view, qreal width);
void setHeightf(QWidget *view, qreal height);
void setOriginf(QWidget *view, const QPointF &origin);
void setXf(QWidget *view, qreal x);
void setYf(QWidget *view, qreal y);

void addCornerRadius(QWidget *view, qreal radius);
void removeCornerRadius(QWidget *view);

enum RectCorner {
    TopLeft = 1 << 0,
    TopRight = 1 << 1,
    BottomLeft = 1 << 2,
    BottomRight = 1 << 3,
    AllCorners = 0xF,
};
// Cuts only the named corners (a RectCorner mask) of the view's own bounds.
void addRoundedCorners(QWidget *view, int corners, const QSizeF &radii);

// A picture of the view at the screen's scale, its content from the
// picture's top-left corner wherever the view sits.
[[nodiscard]] QImage snapshot(QWidget *view);

} // namespace UIViewAddition

// Round buttons: the follow button style and the live style.
namespace UIButtonQSNRoundButton {
void setRoundLayer(QAbstractButton *button);
void setLiveRoundLayer(QAbstractButton *button);
} // namespace UIButtonQSNRoundButton

// Round avatars: white-bordered and the thin grey live style.
namespace UIImageViewPFRoundImageView {
void setRoundLayer(qh::ImageView *imageView);
void setLiveRoundLayer(qh::ImageView *imageView);
} // namespace UIImageViewPFRoundImageView

namespace UIImageViewAddition {
// The old picture cross-fades into `image` over 0.5 s (ease in, ease out);
// the running fade is the child object named "fade".
// Nothing in the app calls it.
void setFadeImage(qh::ImageView *imageView, const QImage &image);
} // namespace UIImageViewAddition
