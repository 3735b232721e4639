/*
 * Geometry, corner and picture helpers for widgets, grouped in namespaces that mirror view
 * categories. Frame setters read the widget's geometry, change one part and write it back. The
 * corner, border and round-style helpers go through the ViewLayer attached to the widget, which
 * keeps the mask and overlay in step with its size. setFadeImage lays a fading copy of the old
 * picture over an image view.
 */
#include "viewcategories.h"

#include "platform/widgets/imageview.h"
#include "viewlayer.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>
#include <QWidget>

namespace UIViewAddition {

namespace {

// The frame is the widget's geometry, already in its parent's coordinates.
QRect frameOf(const QWidget *view) { return view->geometry(); }

void setFrame(QWidget *view, const QRectF &frame)
{
    // toRect() rounds each edge to whole pixels, so a fractional width such as 10.4 becomes 10.
    view->setGeometry(frame.toRect());
}

} // namespace

// Keeps the top-left corner. A null view is ignored, as in every setter here.
void setSize(QWidget *view, const QSizeF &size)
{
    if (!view)
        return;
    setFrame(view, QRectF(frameOf(view).topLeft(), size));
}

void setWidth(QWidget *view, qreal width)
{
    if (!view)
        return;
    QRectF f = frameOf(view);
    f.setWidth(width);
    setFrame(view, f);
}

void setHeight(QWidget *view, qreal height)
{
    if (!view)
        return;
    QRectF f = frameOf(view);
    f.setHeight(height);
    setFrame(view, f);
}

void setOrigin(QWidget *view, const QPointF &origin)
{
    if (!view)
        return;
    // Moving leaves the size as it is; toPoint() rounds each coordinate.
    view->move(origin.toPoint());
}

void setY(QWidget *view, qreal y)
{
    if (!view)
        return;
    view->move(view->x(), qRound(y));
}

void setX(QWidget *view, qreal x)
{
    if (!view)
        return;
    view->move(qRound(x), view->y());
    // Taking a view out and adding it back puts it in front of its siblings.
    if (view->parentWidget())
        view->raise();
}

// setSizef to setYf only forward, because the plain setters they match never change the stacking
// order.
void setSizef(QWidget *view, const QSizeF &size) { setSize(view, size); }
void setWidthf(QWidget *view, qreal width) { setWidth(view, width); }
void setHeightf(QWidget *view, qreal height) { setHeight(view, height); }
void setOriginf(QWidget *view, const QPointF &origin) { setOrigin(view, origin); }
void setYf(QWidget *view, qreal y) { setY(view, y); }

// The same move as setX without the raise, so the view keeps its place among its siblings.
void setXf(QWidget *view, qreal x)
{
    if (!view)
        return;
    view->move(qRound(x), view->y());
}

// Clips the whole view to a rounded rectangle of `radius`. A null view gets no layer and nothing
// happens.
void addCornerRadius(QWidget *view, qreal radius)
{
    if (auto *layer = ViewLayer::of(view)) {
        layer->setCornerRadius(radius);
        layer->setMasksToBounds(true);
    }
}

// Turning clipping off alone already empties visibleShape, so the mask is cleared.
void removeCornerRadius(QWidget *view)
{
    if (auto *layer = ViewLayer::of(view)) {
        layer->setMasksToBounds(false);
        layer->setCornerRadius(0);
    }
}

void addRoundedCorners(QWidget *view, int corners, const QSizeF &radii)
{
    auto *layer = ViewLayer::of(view);
    if (!layer)
        return;
    // Radii are clamped to half of each side. A 100×40 view asked for 30×30 gets rx 30 and ry 20,
    // so a side whose two corners are both named becomes a full half-ellipse.
    const QRectF r = view->rect();
    const qreal rx = qMin(radii.width(), r.width() / 2);
    const qreal ry = qMin(radii.height(), r.height() / 2);
    QPainterPath path;
    // The outline runs clockwise from the top edge. Each named corner adds a quarter arc inside
    // its 2rx×2ry box, and each other corner is a straight line to the rectangle's corner point.
    path.moveTo(r.left() + ((corners & TopLeft) ? rx : 0), r.top());
    if (corners & TopRight) {
        path.lineTo(r.right() - rx, r.top());
        path.arcTo(QRectF(r.right() - 2 * rx, r.top(), 2 * rx, 2 * ry), 90, -90);
    } else {
        path.lineTo(r.right(), r.top());
    }
    if (corners & BottomRight) {
        path.lineTo(r.right(), r.bottom() - ry);
        path.arcTo(QRectF(r.right() - 2 * rx, r.bottom() - 2 * ry, 2 * rx, 2 * ry), 0, -90);
    } else {
        path.lineTo(r.right(), r.bottom());
    }
    if (corners & BottomLeft) {
        path.lineTo(r.left() + rx, r.bottom());
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * ry, 2 * rx, 2 * ry), 270, -90);
    } else {
        path.lineTo(r.left(), r.bottom());
    }
    if (corners & TopLeft) {
        path.lineTo(r.left(), r.top() + ry);
        path.arcTo(QRectF(r.left(), r.top(), 2 * rx, 2 * ry), 180, -90);
    } else {
        path.lineTo(r.left(), r.top());
    }
    path.closeSubpath();
    // The path is taken from the size at this call. The layer keeps it unchanged on later resizes,
    // because a set mask path takes precedence over the rounded bounds.
    layer->setMasksToBounds(true);
    layer->setMaskPath(path);
}

QImage snapshot(QWidget *view)
{
    if (!view)
        return {};
    // grab() renders the view's own rectangle, so the content starts at the
    // picture's origin whatever the view's position in its superview.
    const QPixmap pm = view->grab(view->rect());
    QImage image = pm.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    qreal scale = 1;
    // The scale comes from the screen of the view's window, then from the primary screen, and
    // stays 1 with neither.
    if (view->window() && view->window()->screen())
        scale = view->window()->screen()->devicePixelRatio();
    else if (QGuiApplication::primaryScreen())
        scale = QGuiApplication::primaryScreen()->devicePixelRatio();
    image.setDevicePixelRatio(scale);
    return image;
}

} // namespace UIViewAddition

namespace UIButtonQSNRoundButton {

void setRoundLayer(QAbstractButton *button)
{
    auto *layer = ViewLayer::of(button);
    if (!layer)
        return;
    // Half the current height makes the ends semicircles, so a 30-point-high button gets radius
    // 15. The radius is fixed here, and later resizes keep it.
    layer->setCornerRadius(button->height() / 2.0);
    layer->setMasksToBounds(true);
    layer->setBorder(0.5, Qt::white);
    button->setAutoFillBackground(false);
    button->setAttribute(Qt::WA_TranslucentBackground);
}

void setLiveRoundLayer(QAbstractButton *button)
{
    auto *layer = ViewLayer::of(button);
    if (!layer)
        return;
    layer->setCornerRadius(button->height() / 2.0);
    layer->setMasksToBounds(true);
    // No border here. The red fill in both the window and button roles shows through
    // autoFillBackground instead.
    layer->setBorder(0, QColor());
    QPalette pal = button->palette();
    pal.setColor(QPalette::Window, QColor(238, 85, 88));
    pal.setColor(QPalette::Button, QColor(238, 85, 88));
    button->setPalette(pal);
    button->setAutoFillBackground(true);
}

} // namespace UIButtonQSNRoundButton

namespace UIImageViewPFRoundImageView {

namespace {
void round(qh::ImageView *imageView, qreal borderWidth, const QColor &borderColor)
{
    auto *layer = ViewLayer::of(imageView);
    if (!layer)
        return;
    // The image view clips and draws its own border, smoother than a mask.
    const qreal radius = imageView->width() / 2.0;
    layer->setCornerRadius(radius);
    layer->setMasksToBounds(true);
    imageView->setCornerRadius(radius);
    imageView->setBorder(borderWidth, borderColor);
}
} // namespace

void setRoundLayer(qh::ImageView *imageView)
{
    round(imageView, 2, Qt::white);
}

void setLiveRoundLayer(qh::ImageView *imageView)
{
    round(imageView, 0.4, QColor(221, 221, 221));
}

} // namespace UIImageViewPFRoundImageView

namespace UIImageViewAddition {

void setFadeImage(qh::ImageView *imageView, const QImage &image)
{
    if (!imageView)
        return;
    // Only one fade runs at a time. Deleting the previous still copy also deletes its effect and
    // animation, which are its children.
    if (auto *old = imageView->findChild<QWidget *>(QStringLiteral("fade"), Qt::FindDirectChildrenOnly))
        delete old;
    // The old picture stays on top as a still copy and fades out.
    auto *still = new qh::ImageView(imageView);
    still->setObjectName(QStringLiteral("fade"));
    still->setAttribute(Qt::WA_TransparentForMouseEvents);
    still->setContentMode(imageView->contentMode());
    still->setCornerRadius(imageView->cornerRadius());
    still->setImage(imageView->image());
    still->setGeometry(imageView->rect());
    auto *effect = new QGraphicsOpacityEffect(still);
    effect->setOpacity(1.0);
    still->setGraphicsEffect(effect);
    still->show();
    // The animation is parented to the copy, so deleteLater on finish removes both of them.
    auto *fade = new QPropertyAnimation(effect, "opacity", still);
    fade->setDuration(500);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(fade, &QAbstractAnimation::finished, still, &QObject::deleteLater);
    fade->start();
    // The real view takes the new image at once. It becomes visible as the copy above it turns
    // transparent.
    imageView->setImage(image);
}

} // namespace UIImageViewAddition
