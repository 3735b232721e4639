#pragma once

#include "shell/qsbaseviewcontroller.h"

#include <QPointer>
#include <QUrl>

class QMediaPlayer;
class QPushButton;

namespace qh {
class MediaPlayback;
}

// Plays the fixed sample video (setting "live/playerVideo") full screen,
// from the moment it is built until its back button stops it. Meant to be
// presented modally.
class QSNPlayerLiveViewController : public QSBaseViewController
{
    Q_OBJECT
public:
    static inline const QString kClassName = QStringLiteral("QSNPlayerLiveViewController");

    explicit QSNPlayerLiveViewController(QWidget *parent = nullptr);
    ~QSNPlayerLiveViewController() override;

    [[nodiscard]] static QUrl videoAddress();

    // Qt's player and its video widget (a QVideoWidget); null when no media
    // module could be loaded.
    [[nodiscard]] QMediaPlayer *player() const;
    [[nodiscard]] QWidget *videoWidget() const { return m_videoWidget; }
    [[nodiscard]] QWidget *myView() const { return _myView; }
    [[nodiscard]] QPushButton *orientationButton() const { return m_orientationBtn; }
    [[nodiscard]] QPushButton *backBtn() const { return _backBtn; }
    // The rotation the picture is drawn with (degrees).
    [[nodiscard]] int renderRotation() const { return m_renderRotation; }

    void clickBtn();
    void clickBack();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutViews();
    qh::MediaPlayback *m_player = nullptr;
    QPointer<QWidget> m_videoWidget;
    QPointer<QWidget> _myView;
    QPushButton *m_orientationBtn = nullptr;
    QPushButton *_backBtn = nullptr;
    int m_renderRotation = 0;
};
