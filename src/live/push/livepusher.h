#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class LiveStreamSender;
namespace qh {
class MediaCamera;
}
class QTimer;

// Shows the latest picture of a live source, filling the view (cropped).
class LivePreviewView : public QWidget
{
    Q_OBJECT
public:
    explicit LivePreviewView(QWidget *parent = nullptr);
    void setFrame(const QImage &frame);
    [[nodiscard]] QImage frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_frame;
};

// Publishes the camera over RTMP: the picture goes to a preview view and,
// while pushing, is encoded (H.264 when the FFmpeg build has it, else
// FLV1) and sent as FLV to the push address. Without a camera a moving
// test pattern stands in (logged once). Connecting, encoding and sending
// run on the sender's thread (a module loaded with the first push);
// results come back as signals on this object's thread.
class LivePusher : public QObject
{
    Q_OBJECT
public:
    struct Config
    {
        bool frontCamera = false;
        int width = 640;
        int height = 360;
        int fps = 15;
        int bitRate = 800000;
        int connectTimeoutMs = 6000;
    };

    explicit LivePusher(QObject *parent = nullptr);
    explicit LivePusher(const Config &config, QObject *parent = nullptr);
    ~LivePusher() override;

    // Starts the picture source and shows it in a preview filling `view`.
    void startPreview(QWidget *view);
    void stopPreview();
    [[nodiscard]] bool isPreviewing() const { return m_previewing; }
    [[nodiscard]] LivePreviewView *previewView() const { return m_preview; }

    // Connects to `url` (rtmp:// or rtmps:// only) and starts sending.
    // Returns false when the address is not one; the outcome of the
    // connection comes as pushStarted() or pushFailed().
    bool startPush(const QString &url);
    // Ends the stream (trailer written) and closes the connection; waits
    // for the worker.
    void stopPush();
    [[nodiscard]] bool isPushing() const;
    [[nodiscard]] QString pushUrl() const { return m_pushUrl; }
    // Frames sent so far in this push.
    [[nodiscard]] qint64 framesSent() const;

    // Between the back and the front camera (with the test pattern, between
    // its two looks).
    void switchCamera();
    [[nodiscard]] bool isFrontCamera() const { return m_config.frontCamera; }
    [[nodiscard]] bool usesTestPattern() const { return m_testPattern; }

    // The test pattern's picture at frame `n` (front or back look).
    [[nodiscard]] static QImage testPatternFrame(int width, int height, qint64 n, bool front);
    // Whether `url` may be pushed to.
    [[nodiscard]] static bool isPushAddress(const QString &url);

    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void pushStarted();
    // The connection was refused, timed out or broke while sending.
    void pushFailed(const QString &reason);

private:
    void startSource();
    void stopSource();
    void takeFrame(const QImage &image);

    Config m_config;
    QPointer<LivePreviewView> m_preview;
    bool m_previewing = false;
    bool m_testPattern = false;
    qint64 m_patternFrame = 0;
    QTimer *m_patternTimer = nullptr;
    qh::MediaCamera *m_camera = nullptr;
    std::unique_ptr<LiveStreamSender> m_worker;
    QString m_pushUrl;
};

// Whether the screen may dim and lock while the app is idle. Nothing on
// this desktop lets an app keep the screen on, so the wish is kept and
// logged; live broadcasting turns it off and on again.
namespace LiveScreen {
void setIdleTimerDisabled(bool disabled);
[[nodiscard]] bool isIdleTimerDisabled();
} // namespace LiveScreen
