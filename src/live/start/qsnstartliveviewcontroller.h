#pragma once

#include "live/start/qsnstartliveview.h"
#include "live/start/qsnlivedatamodel.h"

#include "shell/qsbaseviewcontroller.h"

#include <QPointer>
#include <QPropertyAnimation>
#include <QStringList>

class LivePusher;
class QLabel;
class QPushButton;

namespace qh {
class AlertView;
class ImageView;
}

// Starts a live broadcast from the camera: a title and a theme, then a
// channel from the content service and the picture pushed to the address
// it returns. While live: flip, share and close (which stops the channel
// first). Presented modally by the "我的" tab.
class QSNStartLiveViewController : public QSBaseViewController
{
    Q_OBJECT
public:
    static inline const QString kClassName = QStringLiteral("QSNStartLiveViewController");
    static constexpr int kCloseAlertTag = 33367;
    static constexpr int kShareAlertTag = 33368;
    static constexpr int kTitleLimit = 20;

    enum class State { Preview, Creating, Connecting, Live, Stopping, Closed };
    Q_ENUM(State)

    explicit QSNStartLiveViewController(QWidget *parent = nullptr);
    ~QSNStartLiveViewController() override;

    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] QSNLiveDataModel *model() const { return _model; }
    [[nodiscard]] QStringList titles() const { return _titles; }
    [[nodiscard]] LivePusher *pusher() const { return _pusher; }
    [[nodiscard]] QSNStartLiveView *startView() const { return _startView; }
    [[nodiscard]] QWidget *myView() const { return _myView; }
    [[nodiscard]] QWidget *liveView() const { return _liveView; }
    [[nodiscard]] QPushButton *backBtn() const { return _backBtn; }
    [[nodiscard]] QPushButton *bottomSwitchCameraBtn() const { return _bottomSwitchCameraBtn; }
    [[nodiscard]] QPushButton *bottomShareBtn() const { return _bottomShareBtn; }
    [[nodiscard]] QWidget *topView() const { return _topView; }
    [[nodiscard]] QLabel *topLabel() const { return _topLabel; }
    [[nodiscard]] QString cateid() const { return _cateid; }
    [[nodiscard]] QString liveStr() const { return _liveStr; }

    void startPlayLive();
    void addLive();
    void clickTOBackLive();
    void clickSwitchCameraBtn();
    void backLiveView();
    void clickBack();
    void clickBottomShareBtn();
    void alertViewClickedButtonAtIndex(qh::AlertView *alert, int index);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void initLivePush();
    void initDataAndView();
    void requestInitData();
    void layoutViews();
    void goLive();
    void pushFailed(const QString &reason);
    void releaseChannel();
    void finish();

    State m_state = State::Preview;
    QPointer<QWidget> _myView;
    LivePusher *_pusher = nullptr;
    QSNLiveDataModel *_model = nullptr;
    QStringList _titles;
    QPushButton *_backBtn = nullptr;
    QPushButton *_bottomSwitchCameraBtn = nullptr;
    QPushButton *_bottomShareBtn = nullptr;
    QWidget *_topView = nullptr;
    qh::ImageView *_topImageView = nullptr;
    QLabel *_topLabel = nullptr;
    QPointer<QSNStartLiveView> _startView;
    QPointer<QWidget> _liveView;
    // The theme panel's slide under way, in or out: a new one replaces it.
    QPointer<QPropertyAnimation> m_panelSlide;
    QString _liveStr;
    QString _cateid;
    // The record of the broadcast this page started, until it is stopped.
    QString m_running;
};
