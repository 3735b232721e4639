#pragma once

#include "live/panorama/panoramavideoview.h"
#include "live/panorama/qsnlifecommentview.h"

#include "shell/qsbaseviewcontroller.h"

#include <QPointer>
#include <QUrl>

// A 360-degree video in a 200-point band at the top, the paged strip under
// it and the comment bar at the foot. Plays the fixed sample (setting
// "live/panoramaVideo") and loops it.
class QSNLifeViewController : public QSBaseViewController, public QSNLifeCommentDelegate
{
    Q_OBJECT
public:
    static inline const QString kClassName = QStringLiteral("QSNLifeViewController");
    static constexpr int kVideoHeight = 200;
    static constexpr int kBarHeight = 40;

    explicit QSNLifeViewController(QWidget *parent = nullptr);
    ~QSNLifeViewController() override;

    [[nodiscard]] static QUrl videoAddress();

    [[nodiscard]] PanoramaVideoView *videoView() const { return m_videoView; }
    [[nodiscard]] QSNLifeCommentView *lifeCommentView() const { return m_lifeCommentView; }
    [[nodiscard]] QSNLifeInputCommentView *inputCommentView() const { return m_inputCommentView; }
    [[nodiscard]] bool isPaused() const { return m_isPaused; }
    [[nodiscard]] qint32 lastReportedPage() const { return m_lastPage; }

    void lifeViewPageNumberWith(qint32 page) override;
    // The video view's events.
    void videoTapped();
    void videoPositionUpdated(double seconds);
    // The video ended: it starts again from 0.
    void videoReachedEnd();

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _configuseView();
    void layoutViews();

    QPointer<PanoramaVideoView> m_videoView;
    QPointer<QSNLifeCommentView> m_lifeCommentView;
    QPointer<QSNLifeInputCommentView> m_inputCommentView;
    bool m_isPaused = false;
    bool m_restartPending = false;
    qint32 m_lastPage = -1;
};
