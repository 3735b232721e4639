/*
 * Shows one gallery picture inside a zoomable scroll view and lets the user save it after a long
 * press. setCell starts a load. Its callback stores the picture and lays it out, and a guard
 * ignores callbacks for a URL the cell no longer shows. layoutImage fits the picture or the
 * placeholder, centres it, and rebuilds the scroll view's content at zoom 1. It keeps the earlier
 * zoom only once a picture has loaded. Saving encodes a PNG in memory, writes it under a fresh
 * timestamped name in the Pictures folder, and reports the result in a HUD.
 */
#include "qsalbumcell.h"

#include "qspresshold.h"

#include "core/viewcontrollerutils.h"
#include "platform/base/clock.h"
#include "platform/base/logging.h"
#include "platform/base/newfile.h"
#include "platform/base/profile.h"
#include "platform/views/page.h"
#include "platform/widgets/actionsheet.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/progresshud.h"
#include "platform/views/pictures.h"
#include "ui/qszoomscrollview.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QStandardPaths>

#include <cmath>

namespace {

// A picture that is no picture (failed, empty, absurd sizes) must never
// reach the fitting maths.
bool hasUsableSize(const QImage &image)
{
    // Checked before any division: a null image or a zero, infinite or NaN size fails here, so
    // layoutImage never divides by it.
    const QSizeF s = image.deviceIndependentSize();
    return !image.isNull() && s.width() > 0 && s.height() > 0 && std::isfinite(s.width()) && std::isfinite(s.height());
}

} // namespace

QSAlbumCell::QSAlbumCell(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    m_imageView = new qh::ImageView;
    m_imageView->setContentMode(qh::ImageView::ContentMode::AspectFit);
    m_zommScrollView = new QSZoomScrollview(QRectF(QPointF(0, 0), QSizeF(size())), this);
    m_zommScrollView->setBackgroundColor(Qt::black);
    m_zommScrollView->setChildView(m_imageView);
    m_zommScrollView->setDoubleClickCanZoom(true);
    m_zommScrollView->setDoubleClickZoomScale(kDoubleTapZoom);
    m_zommScrollView->setZoomLimits(kMinimumZoom, kMaximumZoom);
    // A double tap beside a small picture still zooms, as on the picture.
    m_zommScrollView->installEventFilter(this);

    // The cell, the scroll view and the image view are all watched, so a press held anywhere on
    // the cell counts.
    m_longPress = new QSPressHold(kLongPressMs, this);
    m_longPress->watch(this);
    m_longPress->watch(m_zommScrollView);
    m_longPress->watch(m_imageView);
    connect(m_longPress, &QSPressHold::began, this, [this] { longPressToDo(); });
    // A press that turned into a drag or a zoom is no long press.
    connect(m_zommScrollView, &qh::ScrollView::willBeginDragging, m_longPress, &QSPressHold::cancel);
    connect(m_zommScrollView, &qh::ScrollView::zoomScaleChanged, m_longPress, &QSPressHold::cancel);
}

bool QSAlbumCell::doubleClickHasZoomed() const
{
    return m_zommScrollView->doubleClickHasZoomed();
}

void QSAlbumCell::setCell(const QString &url, ImageBlock img)
{
    m_url = url;
    // Cleared before the new load, so a reused cell never shows or saves the previous picture
    // while the next one loads.
    m_loaded = QImage();
    m_loadEnded = false;
    m_zommScrollView->setZoomScale(kMinimumZoom);
    layoutImage();
    QPointer<QSAlbumCell> self(this);
    m_imageView->setImageUrl(QUrl(url), qh::Pictures::image(QStringLiteral("pic_default")),
                             [self, url, img](const qh::ImageResult &result) {
                                 // A reused cell may already show another URL; a late callback for
                                 // the old one is dropped.
                                 if (!self || self->m_url != url)
                                     return;
                                 self->m_loaded = result.image;
                                 self->m_loadEnded = true;
                                 // Limits and zoom are reset so the new picture starts at zoom 1
                                 // however far the last one was zoomed.
                                 self->m_zommScrollView->setZoomLimits(kMinimumZoom, kMaximumZoom);
                                 self->m_zommScrollView->setZoomScale(kMinimumZoom);
                                 self->layoutImage();
                                 if (img)
                                     img(result.image);
                             });
}

void QSAlbumCell::layoutImage()
{
    const qreal W = width();
    const qreal H = height();
    const qreal fitWidth = W - 2 * kSideMargin;
    QSizeF fitted;
    if (m_loadEnded && hasUsableSize(m_loaded) && fitWidth > 0) {
        const QSizeF s = m_loaded.deviceIndependentSize();
        // Fitted to the width only: an 800×600 picture in a 400-wide cell gets fitWidth 390, r ≈
        // 2.051 and a 390×292.5 frame, centred vertically.
        const qreal r = s.width() / fitWidth;
        fitted = QSizeF(fitWidth, s.height() / r);
    } else {
        // Loading or failed: the placeholder at its own size, centred.
        const QImage placeholder = qh::Pictures::image(QStringLiteral("pic_default"));
        // A placeholder without a usable size counts as 100×100; either way it shrinks to the
        // space available, never below 1.
        const QSizeF p = hasUsableSize(placeholder) ? placeholder.deviceIndependentSize() : QSizeF(100, 100);
        fitted = p.boundedTo(QSizeF(qMax<qreal>(1, fitWidth), qMax<qreal>(1, H)));
    }
    // The scroll view never receives an empty content size.
    fitted = fitted.expandedTo(QSizeF(1, 1));
    m_imageFrame = QRectF((W - fitted.width()) / 2, H / 2 - fitted.height() / 2, fitted.width(), fitted.height());

    // The zooming view keeps the picture centred while it is smaller than
    // the view, so the picture's frame is its content at zoom 1.
    const qreal scale = m_zommScrollView->zoomScale();
    m_zommScrollView->setZoomScale(kMinimumZoom);
    m_zommScrollView->setContentFrame(m_imageView, QRectF(QPointF(0, 0), fitted));
    m_zommScrollView->setZoomView(m_imageView);
    m_zommScrollView->setContentSize(fitted);
    m_zommScrollView->setContentOffset(QPointF(0, 0));
    if (scale != kMinimumZoom && m_loadEnded)
        m_zommScrollView->setZoomScale(scale);
    Q_EMIT imageLaidOut();
}

void QSAlbumCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The scroll view follows the cell's size, and the picture is fitted again to the new width.
    m_zommScrollView->setFrame(QRectF(QPointF(0, 0), QSizeF(size())));
    layoutImage();
}

bool QSAlbumCell::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_zommScrollView && event->type() == QEvent::MouseButtonDblClick) {
        albumDoubleClickOnImage();
        // Returning true keeps the scroll view from also handling this double click, so it zooms
        // once.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void QSAlbumCell::albumDoubleClickOnImage()
{
    m_zommScrollView->doubleClickOnImage();
}

void QSAlbumCell::longPressToDo()
{
    // Button 0 is the save action; cancel is placed last.
    auto *sheet = new qh::ActionSheet(QString(), QStringLiteral("取消"), {QStringLiteral("保存到相册")},
                                      qh::ActionSheet::CancelLast);
    QPointer<QSAlbumCell> self(this);
    sheet->setHandler([self](int buttonIndex) {
        if (self && buttonIndex == 0)
            self->downImage();
    });
    QWidget *host = nullptr;
    // The sheet opens over the current page's window when there is one, otherwise over this cell's
    // window.
    if (qh::Page *page = Utils::currentViewController())
        host = page->window();
    sheet->show(host ? host : window());
}

QString QSAlbumCell::picturesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

QString QSAlbumCell::saveImageToFolder(const QImage &image, const QString &folder, int *error)
{
    if (error)
        *error = 0;
    QByteArray png;
    QBuffer buffer(&png);
    // Encoded into memory first, so nothing reaches the disk when encoding fails.
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    const QString stamp = qh::Clock::instance()->now().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    // A new file each time: no picture is overwritten, even by another
    // program writing the same name at the same moment.
    return qh::NewFile::write(
        folder,
        [&stamp](int n) {
            // n = 0 gives qinghe_<stamp>.png and n = 3 gives qinghe_<stamp>_3.png, so saves in the
            // same second get distinct names.
            return n == 0 ? QStringLiteral("qinghe_%1.png").arg(stamp)
                          : QStringLiteral("qinghe_%1_%2.png").arg(stamp).arg(n);
        },
        1000, png, error);
}

void QSAlbumCell::downImage()
{
    // Only a picture that loaded is saved: the placeholder is no picture.
    QWidget *host = window();
    // m_loaded is null while loading and after a failed load, so the placeholder is never saved.
    if (m_loaded.isNull()) {
        qh::ProgressHud::showError(QStringLiteral("保存失败"), host);
        return;
    }
    int error = 0;
    const QString path = saveImageToFolder(m_loaded, picturesFolder(), &error);
    if (path.isEmpty()) {
        // Said with its cause when the disk refused it (a full disk).
        const QString why = error != 0 ? qh::Profile::describeWriteError(error) : QString();
        qCWarning(lcUi).noquote() << "saving a gallery picture failed:" << (why.isEmpty() ? QStringLiteral("-") : why);
        qh::ProgressHud::showError(why.isEmpty() ? QStringLiteral("保存失败") : QStringLiteral("保存失败\n") + why,
                                   host);
    } else {
        qh::ProgressHud::showSuccess(QStringLiteral("保存成功"), host);
    }
}
