// The media module: cameras and video playback on Qt Multimedia. Loaded by
// the first page that films or plays (see platform/kits/mediakit.h).
#include "platform/kits/mediakit.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

namespace qh {
namespace {

// Wraps one QCamera whose capture session sends every frame into its own QVideoSink. It has no
// QObject parent, so it lives until release() is called. Camera errors and frames reach the owner
// only through the Events callbacks.
class Camera final : public QObject, public MediaCamera
{
public:
    Camera(const QCameraDevice &device, Events events)
        : m_events(std::move(events))
        , m_camera(device)
    {
        m_session.setCamera(&m_camera);
        m_session.setVideoSink(&m_sink);
        // Each frame is turned into a QImage on the spot. Frames that are invalid or that give a
        // null image are dropped, and none is converted while no frame callback is set.
        connect(&m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
            if (!m_events.frame || !frame.isValid())
                return;
            const QImage image = frame.toImage();
            if (!image.isNull())
                m_events.frame(image);
        });
        // Only the fact of an error is passed on; the error code and message are not.
        connect(&m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString &) {
            if (error != QCamera::NoError && m_events.failed)
                m_events.failed();
        });
    }

    void start() override { m_camera.start(); }
    void stop() override { m_camera.stop(); }
    // The callbacks are cleared before stopping, so a frame or error that is still queued before
    // the deferred delete reaches no one. The object is deleted on a later turn of the event loop,
    // so the caller must drop its pointer now.
    void release() override
    {
        m_events = {};
        m_camera.stop();
        deleteLater();
    }

private:
    Events m_events;
    QCamera m_camera;
    QMediaCaptureSession m_session;
    QVideoSink m_sink;
};

class Playback final : public QObject, public MediaPlayback
{
public:
    // Parented to `owner`, so it is deleted together with the owner. Playback either shows video
    // in a widget or hands out frames as images, never both.
    Playback(QObject *owner, QWidget *videoParent, Events events)
        : QObject(owner)
        , m_events(std::move(events))
        , m_player(new QMediaPlayer(this))
    {
        // Sound only where there is somewhere to play it: the FFmpeg backend
        // crashes writing to a missing audio device.
        if (!QMediaDevices::audioOutputs().isEmpty())
            m_player->setAudioOutput(new QAudioOutput(this));
        // The video widget is a child of `videoParent`, which owns it and may delete it; QPointer
        // makes videoWidget() return null then. Without a parent, frames arrive through
        // events.frame, as they do for the camera.
        if (videoParent) {
            m_widget = new QVideoWidget(videoParent);
            m_player->setVideoOutput(m_widget.data());
        } else {
            auto *sink = new QVideoSink(this);
            m_player->setVideoSink(sink);
            connect(sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
                if (!m_events.frame || !frame.isValid())
                    return;
                const QImage image = frame.toImage();
                if (!image.isNull())
                    m_events.frame(image);
            });
        }
        // LoadedMedia and BufferedMedia both report Loaded, so one source may report Loaded more
        // than once. Every status other than those and EndOfMedia is not passed on.
        connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (!m_events.status)
                return;
            if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia)
                m_events.status(Status::Loaded);
            else if (status == QMediaPlayer::EndOfMedia)
                m_events.status(Status::Ended);
        });
        connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &message) {
            if (m_events.failed)
                m_events.failed(message);
        });
        connect(m_player, &QMediaPlayer::positionChanged, this, [this](qint64 ms) {
            if (m_events.position)
                m_events.position(ms);
        });
    }

    ~Playback() override
    {
        // The owner is going: nothing more is told to it.
        m_events = {};
        m_player->stop();
    }

    void setSource(const QUrl &url) override { m_player->setSource(url); }
    QUrl source() const override { return m_player->source(); }
    void play() override { m_player->play(); }
    void pause() override { m_player->pause(); }
    void stop() override { m_player->stop(); }
    void setPosition(qint64 ms) override { m_player->setPosition(ms); }
    qint64 duration() const override { return m_player->duration(); }
    State state() const override
    {
        // Stopped is also the fallback for any state not listed here.
        switch (m_player->playbackState()) {
        case QMediaPlayer::PlayingState:
            return State::Playing;
        case QMediaPlayer::PausedState:
            return State::Paused;
        case QMediaPlayer::StoppedState:
            break;
        }
        return State::Stopped;
    }
    QMediaPlayer *player() const override { return m_player; }
    QWidget *videoWidget() const override { return m_widget; }

private:
    Events m_events;
    QMediaPlayer *m_player;
    QPointer<QVideoWidget> m_widget;
};

class Kit final : public MediaKit
{
public:
    bool hasCamera() override { return !QMediaDevices::videoInputs().isEmpty(); }
    bool hasAudioOutput() override { return !QMediaDevices::audioOutputs().isEmpty(); }

    // Takes the first camera facing the wanted way; otherwise the first one listed. For example, a
    // single webcam with no known position is used for both front and back. Returns null when
    // there is no camera at all.
    MediaCamera *createCamera(bool front, MediaCamera::Events events) override
    {
        const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
        if (cameras.isEmpty())
            return nullptr;
        QCameraDevice chosen = cameras.first();
        const auto wanted = front ? QCameraDevice::FrontFace : QCameraDevice::BackFace;
        for (const QCameraDevice &device : cameras) {
            if (device.position() == wanted) {
                chosen = device;
                break;
            }
        }
        return new Camera(chosen, std::move(events));
    }

    MediaPlayback *createPlayback(QObject *owner, QWidget *videoParent, MediaPlayback::Events events) override
    {
        return new Playback(owner, videoParent, std::move(events));
    }
};

} // namespace
} // namespace qh

extern "C" Q_DECL_EXPORT qh::MediaKit *qh_media_kit()
{
    // FFmpeg's backend, which plays the MP4 samples and needs no system
    // plugins, unless QT_MEDIA_BACKEND already names one (the GStreamer
    // backend crashes when its playback elements are not installed). Set
    // before Qt Multimedia first looks.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    // One kit for the whole process, built on the first call; every lookup of the entry point gets
    // the same object.
    static qh::Kit kit;
    return &kit;
}
