#pragma once

#include "platform/widgets/imageview.h"

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qh {
struct Notification;
}

// The picked photo under the comment panel; a tap opens the full preview.
class QSNLifeImageView : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kCacheKey = QStringLiteral("QSNLifeImageViewDataKey");

    explicit QSNLifeImageView(const QRect &frame, QWidget *parent = nullptr);

    void setSelectedImageButtonFrame();
    // Shows the picked picture and keeps its JPEG in the memory cache
    // (unless an entry is there already).
    void setSelectedImageButtonImageWithAsset(const QImage &picture);
    [[nodiscard]] QImage image() const { return m_image; }
    [[nodiscard]] QPushButton *selectedImageButton() const { return m_selectedImageButton; }
    void _showPhotos();

private:
    QPushButton *m_selectedImageButton = nullptr;
    QImage m_image;
};

// The full-screen comment input over a blurred picture of the screen: a
// 170-point panel riding on the keyboard with "取消", "发送" and a photo
// button. One overlay serves the app.
class QSNLifeInputView : public QWidget
{
    Q_OBJECT
public:
    using InputCompeleteBlock = std::function<void(const QString &text)>;
    // The photo chooser: gives the chosen file, or nothing when cancelled.
    using AssetPicker = std::function<QString(QWidget *parent)>;
    static constexpr int kPanelHeight = 170;

    static QSNLifeInputView *shareView();
    ~QSNLifeInputView() override;

    void showInputViewInputCompelete(InputCompeleteBlock block);
    void dimss();
    void cancelButtonResposeEvent();
    void compeleteButtonResposeEvent();
    void _showPhotoViewController();
    // What the picker reports: the first picked picture.
    void assetPickerDidFinishPickingAssets(const QList<QImage> &assets);
    // The action sheet this overlay would answer: 1 ("相册") opens the picker.
    void actionSheetClickedButtonAtIndex(int index);

    // Tests replace the file chooser; an empty function restores it.
    static void setAssetPicker(AssetPicker picker);

    [[nodiscard]] qh::ImageView *backgroundView() const { return m_backgroundView; }
    QWidget *inputBackgroundView();
    QLabel *inputNoticeLable();
    QPlainTextEdit *inputTextView();
    QPushButton *cancleButton();
    QPushButton *compeleteButton();
    QPushButton *showPhotoButton();
    QSNLifeImageView *lifeImageView();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSNLifeInputView();
    void _addView();
    void textViewDidChange();
    void movePanel(const QRect &frame, int durationMs);
    void keyboardWillShow(const qh::Notification &notification);
    void keyboardWillHide(const qh::Notification &notification);
    [[nodiscard]] QWidget *hostWindow() const;

    InputCompeleteBlock m_inputCompeleteBlock;
    QPointer<qh::ImageView> m_backgroundView;
    QPointer<QWidget> m_inputBackgroundView;
    QLabel *m_inputNoticeLable = nullptr;
    QPlainTextEdit *m_inputTextView = nullptr;
    QPushButton *m_cancleButton = nullptr;
    QPushButton *m_compeleteButton = nullptr;
    QPushButton *m_showPhotoButton = nullptr;
    QPointer<QSNLifeImageView> m_lifeImageView;
};
