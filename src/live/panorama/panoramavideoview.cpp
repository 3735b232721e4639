/*
 * Wraps a media playback in a widget that shows an equirectangular video as a flat view. Each
 * frame the player reports is kept in m_lastFrame and handed to the projector, whose output image
 * is painted stretched over the widget. Drags, wheel steps and arrow keys all go through turn(),
 * which shifts the projector's yaw and pitch and reprojects the kept frame, so the picture moves
 * even while paused. Full screen reparents the view into a new top-level window and back,
 * remembering the home parent and geometry. Player status becomes signals, with contentLoaded sent
 * once per load.
 */
#include "live/panorama/panoramavideoview.h"

#include "platform/kits/mediakit.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {
// Also the step an arrow key turns.
constexpr double kWheelDegreesPerStep = 10; // one wheel notch
// Manhattan distance in pixels a press must move before it counts as a drag; shorter moves leave
// the release free to emit tapped().
constexpr int kDragThreshold = 4;

// Builds a checkable, hidden overlay button that never takes focus, so key presses keep reaching
// the view; the setEnable setters show it.
QPushButton *overlayButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setCheckable(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton{color:white;background:rgba(0,0,0,0.45);border:0;"
                                         "border-radius:4px;font-size:12px;padding:0 6px;}"
                                         "QPushButton:checked{background:rgba(238,85,88,0.85);}"));
    button->hide();
    return button;
}
} // namespace

PanoramaVideoView::PanoramaVideoView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame);
    // The paint event always covers the whole rect, with a black fill or the stretched image, so
    // Qt need not clear behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Click focus lets a press on the view bring the arrow and Esc keys to it.
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::OpenHandCursor);
    m_projector.setOutputSize(frame.size());

    m_fullscreenButton = overlayButton(QStringLiteral("全屏"), this);
    connect(m_fullscreenButton, &QPushButton::clicked, this, [this] { setFullscreen(!isFullscreen()); });
    m_cardboardButton = overlayButton(QStringLiteral("眼镜"), this);
    connect(m_cardboardButton, &QPushButton::clicked, this, [this] { setStereo(!isStereo()); });
    layoutButtons();

    // Without a media kit no player is made: loadFromUrl then emits failedToLoad and the playback
    // methods do nothing.
    qh::MediaKit *media = qh::MediaKit::instance();
    if (!media)
        return;
    qh::MediaPlayback::Events events;
    events.frame = [this](const QImage &frame) { showFrame(frame); };
    events.status = [this](qh::MediaPlayback::Status status) {
        // Ended maps to reachedEnd every time; any other status emits contentLoaded only for the
        // first status since the last loadFromUrl.
        if (status == qh::MediaPlayback::Status::Ended) {
            Q_EMIT reachedEnd();
        } else if (!m_loadedSaid) {
            m_loadedSaid = true;
            Q_EMIT contentLoaded();
        }
    };
    events.failed = [this](const QString &message) { Q_EMIT failedToLoad(message); };
    // Positions come in milliseconds: 2500 ms is sent as 2.5 seconds.
    events.position = [this](qint64 ms) { Q_EMIT positionUpdated(double(ms) / 1000.0); };
    m_player = media->createPlayback(this, nullptr, std::move(events));
}

PanoramaVideoView::~PanoramaVideoView()
{
    if (m_player)
        m_player->stop();
    // The full-screen window has no parent, so nothing else deletes it.
    if (m_fullscreenWindow)
        m_fullscreenWindow->deleteLater();
}

void PanoramaVideoView::setEnableFullscreenButton(bool enable)
{
    m_fullscreenButton->setVisible(enable);
}

void PanoramaVideoView::setEnableCardboardButton(bool enable)
{
    m_cardboardButton->setVisible(enable);
}

QMediaPlayer *PanoramaVideoView::player() const
{
    return m_player ? m_player->player() : nullptr;
}

void PanoramaVideoView::loadFromUrl(const QUrl &url)
{
    if (!m_player) {
        Q_EMIT failedToLoad(QStringLiteral("no media module"));
        return;
    }
    // Reset so the new source's first status emits contentLoaded again.
    m_loadedSaid = false;
    m_player->setSource(url);
    // Plays as soon as it can, unless paused meanwhile.
    if (!m_paused)
        m_player->play();
}

void PanoramaVideoView::pause()
{
    // Recorded even without a player, so a later loadFromUrl does not start playing.
    m_paused = true;
    if (m_player)
        m_player->pause();
}

void PanoramaVideoView::resume()
{
    m_paused = false;
    if (m_player)
        m_player->play();
}

void PanoramaVideoView::seekTo(double seconds)
{
    if (m_player)
        m_player->setPosition(qint64(seconds * 1000));
}

double PanoramaVideoView::duration() const
{
    return m_player ? double(m_player->duration()) / 1000.0 : 0.0;
}

void PanoramaVideoView::showFrame(const QImage &frame)
{
    m_lastFrame = frame;
    ++m_framesShown;
    reproject();
}

void PanoramaVideoView::reproject()
{
    // Before any frame there is nothing to project; paintEvent shows the loading text meanwhile.
    if (m_lastFrame.isNull())
        return;
    // Projects from the kept source frame, so view changes redraw without waiting for the next
    // decoded frame.
    m_view = m_projector.project(m_lastFrame);
    update();
}

void PanoramaVideoView::turn(double yawDegrees, double pitchDegrees)
{
    m_projector.setView(m_projector.yaw() + yawDegrees, m_projector.pitch() + pitchDegrees);
    reproject();
}

void PanoramaVideoView::setStereo(bool stereo)
{
    m_projector.setStereo(stereo);
    // Keeps the button's checked state in step when stereo is set from code.
    m_cardboardButton->setChecked(stereo);
    reproject();
}

void PanoramaVideoView::setFullscreen(bool fullscreen)
{
    // isFullscreen is derived from m_fullscreenWindow, so repeated calls do nothing.
    if (fullscreen == isFullscreen())
        return;
    if (fullscreen) {
        // Saved so leaving full screen puts the view back where it was.
        m_homeParent = parentWidget();
        m_homeGeometry = geometry();
        auto *window = new QWidget(nullptr, Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(QStringLiteral("全景视频"));
        window->setStyleSheet(QStringLiteral("background:black;"));
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Reparenting hides a widget, hence the show() after the window is shown.
        setParent(window);
        layout->addWidget(this);
        // The filter turns a close of the window into a return home.
        window->installEventFilter(this);
        m_fullscreenWindow = window;
        window->showFullScreen();
        show();
        setFocus();
    } else {
        // Cleared first so isFullscreen() already reports false; the local QPointer tracks the
        // window only while it exists.
        QPointer<QWidget> window = m_fullscreenWindow;
        m_fullscreenWindow = nullptr;
        if (window)
            window->removeEventFilter(this);
        // m_homeParent is a QPointer: if the home parent is gone it is null and the view becomes
        // top-level.
        setParent(m_homeParent);
        setGeometry(m_homeGeometry);
        show();
        raise();
        // Deleted later because this can run from inside the window's own close event.
        if (window)
            window->deleteLater();
    }
    m_fullscreenButton->setChecked(fullscreen);
}

bool PanoramaVideoView::eventFilter(QObject *watched, QEvent *event)
{
    // Closing the full-screen window brings the view home instead.
    if (watched == m_fullscreenWindow && event->type() == QEvent::Close) {
        // Ignoring the close keeps the window from closing with the view inside;
        // setFullscreen(false) deletes it afterwards.
        event->ignore();
        setFullscreen(false);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PanoramaVideoView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Output size follows the widget so projected images match the painted rect.
    m_projector.setOutputSize(size());
    layoutButtons();
    reproject();
}

void PanoramaVideoView::layoutButtons()
{
    const int w = width();
    const int h = height();
    // Both buttons are 44x22, 8 px from the bottom: on a 400x200 view the full-screen one sits at
    // (348,170), the headset one 50 px left at (298,170).
    m_fullscreenButton->setGeometry(w - 52, h - 30, 44, 22);
    m_cardboardButton->setGeometry(w - 102, h - 30, 44, 22);
}

void PanoramaVideoView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_view.isNull()) {
        p.fillRect(rect(), Qt::black);
        p.setPen(QColor(200, 200, 200));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("全景视频加载中…"));
        return;
    }
    p.drawImage(rect(), m_view);
    // In stereo a dark line splits the two eye halves.
    if (m_projector.isStereo()) {
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(width() / 2, 0, width() / 2, height());
    }
}

void PanoramaVideoView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    m_dragged = false;
    // m_pressPos feeds the threshold test, m_lastPos the per-move deltas.
    m_pressPos = m_lastPos = event->position();
    setCursor(Qt::ClosedHandCursor);
}

void PanoramaVideoView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    const QPointF pos = event->position();
    // Once a drag starts the threshold is no longer checked.
    if (!m_dragged && (pos - m_pressPos).manhattanLength() < kDragThreshold)
        return;
    m_dragged = true;
    // The picture follows the finger: a drag across the view turns it by
    // its field of view.
    const double perPixel = m_projector.fieldOfView() / qMax(1, m_projector.isStereo() ? width() / 2 : width());
    const QPointF delta = pos - m_lastPos;
    m_lastPos = pos;
    turn(-delta.x() * perPixel, delta.y() * perPixel);
}

void PanoramaVideoView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    setCursor(Qt::OpenHandCursor);
    // A press released before reaching the threshold is a tap.
    if (!m_dragged)
        Q_EMIT tapped();
}

void PanoramaVideoView::wheelEvent(QWheelEvent *event)
{
    // angleDelta counts 120 per standard notch, so 240 gives two notches, i.e. 20°.
    const QPointF notches = QPointF(event->angleDelta()) / 120.0;
    // The wheel turns left and right (a horizontal wheel too); Shift+wheel
    // tilts up and down.
    double yaw = 0, pitch = 0;
    if (event->modifiers() & Qt::ShiftModifier)
        pitch = notches.y() * kWheelDegreesPerStep;
    else
        yaw = -(notches.y() + notches.x()) * kWheelDegreesPerStep;
    turn(yaw, pitch);
    event->accept();
}

void PanoramaVideoView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left: turn(-kWheelDegreesPerStep, 0); break;
    case Qt::Key_Right: turn(kWheelDegreesPerStep, 0); break;
    case Qt::Key_Up: turn(0, kWheelDegreesPerStep); break;
    case Qt::Key_Down: turn(0, -kWheelDegreesPerStep); break;
    case Qt::Key_Escape:
        if (isFullscreen()) {
            setFullscreen(false);
            break;
        }
        // Esc outside full screen goes to QWidget like any unhandled key.
        [[fallthrough]];
    default: QWidget::keyPressEvent(event); return;
    }
    // Only handled keys are accepted.
    event->accept();
}
