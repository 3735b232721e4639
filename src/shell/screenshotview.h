#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QWidget>

namespace qh {
class Page;
} // namespace qh

// The swipe-back backdrop: a full-window view lying under all content that
// shows the window as it looked before the current page was pushed, behind
// a black mask. While the root page slides right the mask lightens and the
// picture grows towards full size. The app puts one under the window's root
// page at launch (AppWindow::insertBackView) and keeps it hidden; the
// navigation stacks show it during a swipe.
class ScreenShotView : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kMaskAlpha = 0.4;
    static constexpr qreal kImageScale = 0.95;
    static constexpr qreal kEffectWidth = 320;

    explicit ScreenShotView(const QRect &frame = {}, QWidget *parent = nullptr);

    // The picture of the page under the current one.
    [[nodiscard]] QImage image() const { return m_image; }
    void setImage(const QImage &image);

    // The root view's horizontal offset moved to `point.x()`. Only positive
    // offsets change anything, so the last positive effect stays until the
    // next swipe moves the page.
    void showEffectChange(const QPointF &point);
    // Mask at 40 % and the picture at 95 %.
    // Nothing in the app calls it.
    void restore();
    // Photographs the app's key window now, at 95 %.
    // Nothing in the app calls it.
    void screenShot();

    // Calls showEffectChange() whenever `root`'s translation changes, for as
    // long as both live: what the app delegate's observation of the root
    // view's offset does.
    void followTranslationOf(qh::Page *root);

    [[nodiscard]] qreal maskAlpha() const { return m_maskAlpha; }
    [[nodiscard]] qreal imageScale() const { return m_imageScale; }
    // Created empty; kept for the stacks that want to park pictures here.
    QList<QImage> arrayImage;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    qreal m_maskAlpha = kMaskAlpha;
    qreal m_imageScale = 1.0;
};
