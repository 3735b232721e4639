/*
 * Shows a full-page black view playing the configured sample video, with a back button and an
 * orientation label button floating over it. viewDidLoad builds the view and buttons, asks the
 * media kit for a playback whose video widget goes below the buttons, lays everything out and
 * starts playing; without a media kit only the black view and buttons appear. layoutViews
 * stretches the view and video over the page on each resize and raises the buttons again. Back
 * stops the player and dismisses the page, and the status bar stays hidden while the page is
 * visible.
 */
#include "live/player/qsnplayerliveviewcontroller.h"

#include "platform/views/pictures.h"

#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/kits/mediakit.h"
#include "platform/kits/phoneapplication.h"

#include <QIcon>
#include <QPushButton>

QSNPlayerLiveViewController::QSNPlayerLiveViewController(QWidget *parent)
    : QSBaseViewController(parent)
{
}

QSNPlayerLiveViewController::~QSNPlayerLiveViewController()
{
    // clickBack stops the player too, so stop can be called twice.
    if (m_player)
        m_player->stop();
}

QMediaPlayer *QSNPlayerLiveViewController::player() const
{
    // Null when no media kit gave a playback.
    return m_player ? m_player->player() : nullptr;
}

QUrl QSNPlayerLiveViewController::videoAddress()
{
    // Read from the app settings on each call.
    return QUrl(qh::AppConfig::instance().value(QStringLiteral("live/playerVideo")));
}

void QSNPlayerLiveViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    // Every other widget lives on this view; layoutViews sizes it to the page.
    _myView = new QWidget(this);
    _myView->setAutoFillBackground(true);
    QPalette pal = _myView->palette();
    pal.setColor(QPalette::Window, Qt::black);
    _myView->setPalette(pal);
    _myView->show();

    m_orientationBtn = new QPushButton(QStringLiteral("横屏"), _myView);
    // Not checkable: its two states are kept in a dynamic property instead.
    m_orientationBtn->setCheckable(false);
    m_orientationBtn->setFocusPolicy(Qt::NoFocus);
    m_orientationBtn->setStyleSheet(QStringLiteral("QPushButton{color:white;background:rgba(0,0,0,0.35);border:0;"
                                                   "border-radius:4px;font-size:15px;}"));
    connect(m_orientationBtn, &QPushButton::clicked, this, &QSNPlayerLiveViewController::clickBtn);
    _backBtn = new QPushButton(_myView);
    _backBtn->setIcon(QIcon(QPixmap::fromImage(qh::Pictures::image(QStringLiteral("icon50_back")))));
    _backBtn->setIconSize(QSize(30, 30));
    _backBtn->setFocusPolicy(Qt::NoFocus);
    _backBtn->setStyleSheet(QStringLiteral("QPushButton{border:0;background:transparent;}"));
    connect(_backBtn, &QPushButton::clicked, this, &QSNPlayerLiveViewController::clickBack);

    if (qh::MediaKit *media = qh::MediaKit::instance()) {
        qh::MediaPlayback::Events events;
        events.failed = [](const QString &message) { qCWarning(lcApp).noquote() << "live player:" << message; };
        // Owned by the view it shows in, made before its video widget: the
        // player goes first, never playing into a widget already gone.
        m_player = media->createPlayback(_myView, _myView, std::move(events));
        // Below the two buttons.
        m_videoWidget = m_player->videoWidget();
        // Lowered so the buttons, its siblings on _myView, draw over the video.
        m_videoWidget->lower();
        m_videoWidget->show();
    }
    // Layout runs before the source is set, so the video widget already covers the page.
    layoutViews();

    if (m_player) {
        m_player->setSource(videoAddress());
        m_player->play();
    }
}

void QSNPlayerLiveViewController::resizeEvent(QResizeEvent *event)
{
    QSBaseViewController::resizeEvent(event);
    layoutViews();
}

void QSNPlayerLiveViewController::layoutViews()
{
    // Resizes before viewDidLoad find nothing to lay out.
    if (!_myView)
        return;
    const int w = width();
    _myView->setGeometry(rect());
    // The orientation button is 50x30, 10 px from the right and 50 px down; the back button 30x30
    // near the top-left.
    m_orientationBtn->setGeometry(w - 60, 50, 50, 30);
    _backBtn->setGeometry(5, 10, 30, 30);
    if (m_videoWidget)
        m_videoWidget->setGeometry(rect());
    // Raised on every layout so the video widget, resized over the whole page, never covers them.
    m_orientationBtn->raise();
    _backBtn->raise();
}

void QSNPlayerLiveViewController::clickBtn()
{
    // Both orientations draw upright: the button names the state only.
    const bool selected = m_orientationBtn->property("selectedState").toBool();
    m_renderRotation = 0;
    m_orientationBtn->setText(selected ? QStringLiteral("竖屏") : QStringLiteral("横屏"));
    m_orientationBtn->setProperty("selectedState", !selected);
}

void QSNPlayerLiveViewController::clickBack()
{
    if (m_player)
        m_player->stop();
    // Stops playback before the page is dismissed.
    dismissPage(true);
}

void QSNPlayerLiveViewController::viewWillAppear(bool animated)
{
    QSBaseViewController::viewWillAppear(animated);
    // Hidden while the page shows; viewWillDisappear brings the status bar back.
    qh::PhoneApplication::sharedApplication()->setStatusBarHidden(true);
}

void QSNPlayerLiveViewController::viewWillDisappear(bool animated)
{
    QSBaseViewController::viewWillDisappear(animated);
    qh::PhoneApplication::sharedApplication()->setStatusBarHidden(false);
}
