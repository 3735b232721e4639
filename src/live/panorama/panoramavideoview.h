#pragma once

#include "live/panorama/equirectprojector.h"

#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QMediaPlayer;
class QPushButton;

namespace qh {
class MediaPlayback;
}

// Plays a 360-degree (equirectangular) video and shows the part the
// viewer looks at: each decoded frame is projected for the current view
// direction. Dragging, the wheel and the arrow keys turn the view; the
// fullscreen button shows the view in a full-screen window (Esc or the
// button again returns), the headset button shows two eyes side by side.
class PanoramaVideoView : public QWidget
{
    Q_OBJECT
public:
    explicit PanoramaVideoView(const QRect &frame, QWidget *parent = nullptr);
    ~PanoramaVideoView() override;

    void setEnableFullscreenButton(bool enable);
    void setEnableCardboardButton(bool enable);
    void loadFromUrl(const QUrl &url);

    void pause();
    void resume();
    void seekTo(double seconds);
    [[nodiscard]] double duration() const;
    [[nodiscard]] bool isPaused() const { return m_paused; }

    [[nodiscard]] EquirectProjector &projector() { return m_projector; }
    // Qt's player; null when no media module could be loaded.
    [[nodiscard]] QMediaPlayer *player() const;
    [[nodiscard]] QImage currentView() const { return m_view; }
    [[nodiscard]] qint64 framesShown() const { return m_framesShown; }
    [[nodiscard]] bool isFullscreen() const { return m_fullscreenWindow != nullptr; }
    [[nodiscard]] bool isStereo() const { return m_projector.isStereo(); }
    [[nodiscard]] QPushButton *fullscreenButton() const { return m_fullscreenButton; }
    [[nodiscard]] QPushButton *cardboardButton() const { return m_cardboardButton; }

    // Turns the view by the given degrees (what a drag, the wheel and the
    // keys do).
    void turn(double yawDegrees, double pitchDegrees);
    void setFullscreen(bool fullscreen);
    void setStereo(bool stereo);
    // Projects `frame` as if the player had decoded it (tests, stills).
    void showFrame(const QImage &frame);

Q_SIGNALS:
    // A click that did not turn the view.
    void tapped();
    void contentLoaded();
    void failedToLoad(const QString &message);
    void positionUpdated(double seconds);
    void reachedEnd();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reproject();
    void layoutButtons();

    EquirectProjector m_projector;
    qh::MediaPlayback *m_player = nullptr;
    QImage m_lastFrame;
    QImage m_view;
    qint64 m_framesShown = 0;
    bool m_paused = false;
    bool m_loadedSaid = false;
    QPushButton *m_fullscreenButton = nullptr;
    QPushButton *m_cardboardButton = nullptr;

    QPointF m_pressPos;
    QPointF m_lastPos;
    bool m_dragged = false;
    bool m_pressed = false;

    // While full screen the view lives in this window.
    QPointer<QWidget> m_fullscreenWindow;
    QPointer<QWidget> m_homeParent;
    QRect m_homeGeometry;
};
