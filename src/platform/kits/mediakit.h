#pragma once

#include <QImage>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QMediaPlayer;
class QObject;
class QWidget;

// Qt Multimedia, Qt's speech engine and ZXing live in modules of their own
// (qh_media, qh_speech, qh_qrcode), loaded by the first page that plays,
// films, speaks or reads a code: their libraries (the audio and codec
// chain above all) are most of what starting the app would otherwise map.
// Everything crossing between the app and a module goes through these
// abstract classes and plain callbacks, which need no symbols of the other
// side. Each `instance()` loads its module once; null (logged) when the
// module cannot be found.
namespace qh {

// A camera filming into the app: each frame arrives as a picture.
class MediaCamera
{
public:
    struct Events
    {
        std::function<void(const QImage &frame)> frame;
        std::function<void()> failed; // the camera cannot be used
    };

    virtual void start() = 0;
    virtual void stop() = 0;
    // Stops, says nothing more, and goes once control is back in the event
    // loop (it may be released from inside its own frame callback).
    virtual void release() = 0;

protected:
    virtual ~MediaCamera() = default;
};

// One video (with its sound where there is a device for it). Owned by the
// QObject it was made for.
class MediaPlayback
{
public:
    enum class Status { Loaded, Ended };
    enum class State { Stopped, Playing, Paused };

    struct Events
    {
        std::function<void(Status status)> status;
        std::function<void(const QString &message)> failed;
        std::function<void(qint64 ms)> position;
        // Each decoded frame, when the playback was made without a widget.
        std::function<void(const QImage &frame)> frame;
    };

    virtual void setSource(const QUrl &url) = 0;
    [[nodiscard]] virtual QUrl source() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void setPosition(qint64 ms) = 0;
    [[nodiscard]] virtual qint64 duration() const = 0;
    [[nodiscard]] virtual State state() const = 0;
    // Qt's player, for code that links Qt Multimedia itself (tests).
    [[nodiscard]] virtual QMediaPlayer *player() const = 0;
    // The video widget (a QVideoWidget) when made with one.
    [[nodiscard]] virtual QWidget *videoWidget() const = 0;

protected:
    virtual ~MediaPlayback() = default;
};

class MediaKit
{
public:
    [[nodiscard]] static MediaKit *instance();

    [[nodiscard]] virtual bool hasCamera() = 0;
    [[nodiscard]] virtual bool hasAudioOutput() = 0;
    // The camera facing the given way, else the first one; null without any.
    [[nodiscard]] virtual MediaCamera *createCamera(bool front, MediaCamera::Events events) = 0;
    // A playback owned by `owner`; with `videoParent` the picture shows in
    // a video widget made there, else frames go to `events.frame`.
    [[nodiscard]] virtual MediaPlayback *createPlayback(QObject *owner, QWidget *videoParent,
                                                        MediaPlayback::Events events) = 0;

protected:
    ~MediaKit() = default;
};

// QR codes in pictures: grey frames in, UTF-8 text out.
class QRCodeKit
{
public:
    [[nodiscard]] static QRCodeKit *instance();

    [[nodiscard]] virtual QString decode(const QImage &image) = 0;
    // Empty `error` and a picture, or a null picture and why.
    [[nodiscard]] virtual QImage encode(const QString &text, int size, QString *error) = 0;

protected:
    ~QRCodeKit() = default;
};

// Speech, as the engine's own states.
class SpeechVoice
{
public:
    enum class State { Ready, Speaking, Paused, Error };

    [[nodiscard]] virtual State state() const = 0;
    [[nodiscard]] virtual QList<QLocale> availableLocales() const = 0;
    virtual void setLocale(const QLocale &locale) = 0;
    [[nodiscard]] virtual QString voiceName() const = 0;
    virtual void setVolume(double volume) = 0;
    virtual void setRate(double rate) = 0;
    virtual void setPitch(double pitch) = 0;
    virtual void say(const QString &text) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void stop() = 0;
    virtual ~SpeechVoice() = default;
};

class SpeechKit
{
public:
    [[nodiscard]] static SpeechKit *instance();

    [[nodiscard]] virtual QStringList engines() = 0;
    // A voice telling `stateChanged` each change; null without an engine.
    [[nodiscard]] virtual SpeechVoice *createVoice(std::function<void(SpeechVoice::State)> stateChanged) = 0;

protected:
    ~SpeechKit() = default;
};

} // namespace qh

// The modules' entry points, found by name after loading them.
extern "C" {
using QhMediaKitEntry = qh::MediaKit *(*)();
using QhQRCodeKitEntry = qh::QRCodeKit *(*)();
using QhSpeechKitEntry = qh::SpeechKit *(*)();
}
#define QH_MEDIA_KIT_ENTRY "qh_media_kit"
#define QH_QRCODE_KIT_ENTRY "qh_qrcode_kit"
#define QH_SPEECH_KIT_ENTRY "qh_speech_kit"
