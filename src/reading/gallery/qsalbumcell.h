#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QSPressHold;
class QSZoomScrollview;

namespace qh {
class ImageView;
}

// One picture of the gallery, full screen: the picture fills the width less
// 5 points each side, centred vertically, and zooms between 1.0 and 2.0 by
// pinch, wheel or double tap (1.5, then back to 1.0). A press held for a
// second offers "保存到相册", which writes the picture into the user's
// Pictures folder under a new name.
class QSAlbumCell : public QWidget
{
    Q_OBJECT
public:
    using ImageBlock = std::function<void(const QImage &image)>;

    static constexpr qreal kMinimumZoom = 1.0;
    static constexpr qreal kMaximumZoom = 2.0;
    static constexpr qreal kDoubleTapZoom = 1.5;
    static constexpr int kLongPressMs = 1000;
    static constexpr qreal kSideMargin = 5;

    explicit QSAlbumCell(QWidget *parent = nullptr);

    [[nodiscard]] int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }

    // Loads the picture at `url` (the placeholder "pic_default" until it
    // arrives, and after a failure) and lays it out when loading ends;
    // `img` then receives the picture, a null image when the load failed.
    void setCell(const QString &url, ImageBlock img = {});
    [[nodiscard]] QString imageUrl() const { return m_url; }

    [[nodiscard]] QSZoomScrollview *zommScrollView() const { return m_zommScrollView; }
    [[nodiscard]] qh::ImageView *imageView() const { return m_imageView; }
    // The loaded picture; null while loading and after a failure.
    [[nodiscard]] QImage loadedImage() const { return m_loaded; }
    // Whether the last load has ended, with or without a picture.
    [[nodiscard]] bool isLoadEnded() const { return m_loadEnded; }
    [[nodiscard]] bool doubleClickHasZoomed() const;
    // Where the picture lies in the cell at zoom 1.
    [[nodiscard]] QRectF imageFrame() const { return m_imageFrame; }

    void albumDoubleClickOnImage();
    // The long press: offers saving in an action sheet.
    void longPressToDo();
    // Saves the picture shown; reports "保存成功" or "保存失败".
    void downImage();

    // Writes `image` as a PNG under a name no file has yet in `folder`
    // (made when missing), whole or not at all; returns the file's path,
    // empty on failure (`error`: the errno when the disk refused it).
    [[nodiscard]] static QString saveImageToFolder(const QImage &image, const QString &folder,
                                                   int *error = nullptr);
    // The user's Pictures folder.
    [[nodiscard]] static QString picturesFolder();

Q_SIGNALS:
    void imageLaidOut();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutImage();

    int m_index = 0;
    QString m_url;
    QImage m_loaded;
    bool m_loadEnded = false;
    QRectF m_imageFrame;
    QSZoomScrollview *m_zommScrollView = nullptr;
    qh::ImageView *m_imageView = nullptr;
    QSPressHold *m_longPress = nullptr;
};
