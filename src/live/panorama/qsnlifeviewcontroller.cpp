#include "live/panorama/qsnlifeviewcontroller.h"

#include "live/panorama/panoramavideoview.h"

#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/views/screenmetrics.h"

#include <QTimer>

QSNLifeViewController::QSNLifeViewController(QWidget *parent)
    : QSBaseViewController(parent)
{
    setHidesBottomBarWhenPushed(true);
}

QSNLifeViewController::~QSNLifeViewController()
{
    if (m_lifeCommentView)
        m_lifeCommentView->setDelegate(nullptr);
    // The video stops while the children go: its last reports must not
    // reach this half-destroyed page.
    if (m_videoView) {
        m_videoView->disconnect(this);
        delete m_videoView;
    }
}

QUrl QSNLifeViewController::videoAddress()
{
    return QUrl(qh::AppConfig::instance().value(QStringLiteral("live/panoramaVideo")));
}

void QSNLifeViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    _configuseView();

    m_videoView = new PanoramaVideoView(QRect(0, 0, width(), kVideoHeight), this);
    connect(m_videoView, &PanoramaVideoView::tapped, this, &QSNLifeViewController::videoTapped);
    connect(m_videoView, &PanoramaVideoView::contentLoaded, this, [] { qCInfo(lcApp) << "Finished loading video"; });
    connect(m_videoView, &PanoramaVideoView::failedToLoad, this,
            [](const QString &message) { qCWarning(lcApp).noquote() << "Failed to load video:" << message; });
    connect(m_videoView, &PanoramaVideoView::positionUpdated, this, &QSNLifeViewController::videoPositionUpdated);
    connect(m_videoView, &PanoramaVideoView::reachedEnd, this, &QSNLifeViewController::videoReachedEnd);
    m_videoView->setEnableFullscreenButton(true);
    m_videoView->setEnableCardboardButton(true);
    m_videoView->loadFromUrl(videoAddress());
    m_videoView->show();
    m_videoView->raise();
    layoutViews();
}

void QSNLifeViewController::_configuseView()
{
    const int stripHeight = int(qh::ScreenMetrics::height()) - 64 - kBarHeight;
    m_lifeCommentView = new QSNLifeCommentView(QRect(0, 0, width(), stripHeight), this);
    m_lifeCommentView->setDelegate(this);
    m_lifeCommentView->show();
    m_inputCommentView = new QSNLifeInputCommentView(QRect(0, stripHeight, width(), kBarHeight), this);
    m_inputCommentView->show();
}

void QSNLifeViewController::resizeEvent(QResizeEvent *event)
{
    QSBaseViewController::resizeEvent(event);
    layoutViews();
}

void QSNLifeViewController::layoutViews()
{
    if (!m_lifeCommentView || !m_inputCommentView)
        return;
    const int w = width();
    // The strip fills what the page has above the bar.
    const int stripHeight = qMax(0, height() - kBarHeight);
    m_lifeCommentView->setGeometry(0, 0, w, stripHeight);
    m_inputCommentView->setGeometry(0, stripHeight, w, kBarHeight);
    if (m_videoView && !m_videoView->isFullscreen())
        m_videoView->setGeometry(0, 0, w, kVideoHeight);
}

void QSNLifeViewController::videoTapped()
{
    if (!m_videoView)
        return;
    if (m_isPaused)
        m_videoView->resume();
    else
        m_videoView->pause();
    m_isPaused = !m_isPaused;
}

void QSNLifeViewController::videoPositionUpdated(double seconds)
{
    // The loop is not started from here: the player reports the end
    // position again after the seek back, so each end would seek more than
    // once. Its end report comes once per end (videoReachedEnd).
    Q_UNUSED(seconds)
}

void QSNLifeViewController::videoReachedEnd()
{
    // Seeking from inside the player's own end report makes it report the
    // end again at once, and the seeks chase each other; the restart waits
    // until the report is over, and one end makes one restart.
    if (m_restartPending)
        return;
    m_restartPending = true;
    QTimer::singleShot(0, this, [this] {
        m_restartPending = false;
        if (!m_videoView || m_isPaused)
            return;
        m_videoView->seekTo(0);
        m_videoView->resume();
    });
}

void QSNLifeViewController::lifeViewPageNumberWith(qint32 page)
{
    m_lastPage = page;
    qCDebug(lcApp) << "传递数据" << page;
}
