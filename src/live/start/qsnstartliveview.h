#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace qh {
class ImageView;
}

// The form over the camera preview of the start-live page: the user's
// avatar, a title, the chosen theme and the start button.
class QSNStartLiveView : public QWidget
{
    Q_OBJECT
public:
    explicit QSNStartLiveView(QWidget *parent = nullptr);
    [[nodiscard]] static QSNStartLiveView *loadView();

    QPushButton *startPlayBtn = nullptr;
    qh::ImageView *liveAvatar = nullptr;
    QLineEdit *liveTitleField = nullptr;
    QLineEdit *liveThemeField = nullptr;
    QPushButton *addLiveBtn = nullptr;
    QPushButton *backBtn = nullptr;
    QPushButton *cameraBtn = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
