/*
 * Feeds pictures from a camera, or from a timer-driven test pattern when no camera can be made,
 * through takeFrame to a cropping preview widget and, while a push exists, to a sender built from
 * an encoder module loaded on first use. startPreview makes the preview a child of the given view
 * and follows that view's resizes. startPush checks for an RTMP address, builds the sender and
 * turns its thread-side reports into queued signals. The source runs while the preview or a push
 * needs it, and the destructor stops the push before the source. A file-level flag holds the
 * screen idle-timer wish without acting on it.
 */
#include "live/push/livepusher.h"

#include "live/push/livestreamsender.h"
#include "platform/base/appmodule.h"
#include "platform/base/logging.h"
#include "platform/kits/mediakit.h"

#include <QEvent>
#include <QMetaObject>
#include <QPainter>
#include <QTimer>
#include <QUrl>

namespace {

// Read and written only by the LiveScreen functions at the end; false means the idle timer is on.
bool s_idleTimerDisabled = false;

// The encoder module, loaded with the first push.
QhLiveStreamSenderEntry senderEntry()
{
    // A function-static initialiser runs once, on the first call, so the module is resolved at
    // most once per process; a null result is kept too, so a missing module is not looked for
    // again.
    static const QhLiveStreamSenderEntry entry = [] {
        const qh::AppModule module{QStringLiteral("libqh_livepush.so"), "QH_LIVEPUSH_MODULE",
                                   QStringLiteral(QH_LIVEPUSH_MODULE_PATH),
                                   QH_LIVE_STREAM_SENDER_ENTRY};
        // The resolved symbol address is cast to the entry's function-pointer type; startPush
        // treats null as no encoder module.
        return reinterpret_cast<QhLiveStreamSenderEntry>(module.resolve());
    }();
    return entry;
}

} // namespace

// --- Preview -----------------------------------------------------------------

LivePreviewView::LivePreviewView(QWidget *parent)
    : QWidget(parent)
{
    // paintEvent fills every pixel with black first, so Qt need not clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LivePreviewView::setFrame(const QImage &frame)
{
    // update() schedules a repaint instead of painting here.
    m_frame = frame;
    update();
}

void LivePreviewView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (m_frame.isNull())
        return;
    // Fill the view, cropping what sticks out (as a camera preview does).
    const QSizeF scaled = QSizeF(m_frame.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
    // Centres the scaled rectangle: a 640x360 frame in a 400x400 view scales to about 711x400 with
    // x near -155, so both sides are cut.
    const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                        scaled.height());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, m_frame);
}

// --- Pusher ------------------------------------------------------------------

LivePusher::LivePusher(QObject *parent)
    : LivePusher(Config(), parent)
{
}

LivePusher::LivePusher(const Config &config, QObject *parent)
    : QObject(parent), m_config(config)
{
}

LivePusher::~LivePusher()
{
    // The push ends first, so the sender is destroyed and its thread joined before the camera or
    // timer that feeds it goes.
    stopPush();
    stopSource();
}

void LivePusher::startPreview(QWidget *view)
{
    if (!view)
        return;
    // Made once and reused; m_preview is a QPointer, so if the view and its child are deleted a
    // new preview is made on the next call.
    if (!m_preview) {
        m_preview = new LivePreviewView(view);
        m_preview->setGeometry(view->rect());
        // Lowered beneath the view's other children, which stay drawn on top of the picture.
        m_preview->lower();
        m_preview->show();
        // The filter keeps the preview sized to the view as it resizes; see eventFilter.
        view->installEventFilter(this);
    }
    m_previewing = true;
    startSource();
}

bool LivePusher::eventFilter(QObject *watched, QEvent *event)
{
    // Only resizes of the preview's parent are handled, and the event is always passed on, never
    // consumed.
    if (m_preview && watched == m_preview->parentWidget() && event->type() == QEvent::Resize)
        m_preview->setGeometry(m_preview->parentWidget()->rect());
    return QObject::eventFilter(watched, event);
}

void LivePusher::stopPreview()
{
    m_previewing = false;
    // The source stops even during a push, so the sender gets no new frames until a source starts
    // again; the empty frame then makes the preview paint black.
    stopSource();
    if (m_preview)
        m_preview->setFrame({});
}

void LivePusher::startSource()
{
    // A camera or pattern timer already present means the source runs, so repeated calls do
    // nothing.
    if (m_camera || m_patternTimer)
        return;
    if (qh::MediaKit *media = qh::MediaKit::instance()) {
        qh::MediaCamera::Events events;
        // Each camera frame is scaled to cover the configured size with its aspect kept, so one
        // side may be larger; encode() in the sender brings any other size to the configured one.
        events.frame = [this](const QImage &image) {
            takeFrame(image.scaled(m_config.width, m_config.height, Qt::KeepAspectRatioByExpanding,
                                   Qt::FastTransformation));
        };
        m_camera = media->createCamera(m_config.frontCamera, std::move(events));
    }
    if (m_camera) {
        m_camera->start();
        m_testPattern = false;
        return;
    }
    // Function-static, so the note is logged once per process, not once per pusher.
    static bool said = false;
    if (!said) {
        said = true;
        qCInfo(lcKit) << "live push: no camera here; a generated test pattern stands in";
    }
    m_testPattern = true;
    m_patternTimer = new QTimer(this);
    // At the default 15 fps the interval is 1000 / 15 = 66 ms; qMax keeps a zero or negative fps
    // from dividing by zero.
    m_patternTimer->setInterval(1000 / qMax(1, m_config.fps));
    connect(m_patternTimer, &QTimer::timeout, this, [this] {
        takeFrame(testPatternFrame(m_config.width, m_config.height, m_patternFrame++, m_config.frontCamera));
    });
    m_patternTimer->start();
    // One frame right away, so the preview is not black until the first tick.
    takeFrame(testPatternFrame(m_config.width, m_config.height, m_patternFrame++, m_config.frontCamera));
}

void LivePusher::stopSource()
{
    if (m_patternTimer) {
        m_patternTimer->stop();
        m_patternTimer->deleteLater();
        // Nulled so the next startSource builds a new source.
        m_patternTimer = nullptr;
    }
    if (m_camera) {
        m_camera->release();
        m_camera = nullptr;
    }
}

void LivePusher::takeFrame(const QImage &image)
{
    // Frames reach the preview only while previewing and the sender only while one exists; with
    // neither they are dropped.
    if (m_preview && m_previewing)
        m_preview->setFrame(image);
    if (m_worker)
        m_worker->offer(image);
}

bool LivePusher::isPushAddress(const QString &url)
{
    // StrictMode marks malformed input invalid instead of repairing it; an rtmp address with no
    // host fails on the host check, an http one on the scheme.
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && !parsed.host().isEmpty()
           && (scheme == QLatin1String("rtmp") || scheme == QLatin1String("rtmps"));
}

bool LivePusher::startPush(const QString &url)
{
    // Any earlier push ends first, even when the new address is then refused.
    stopPush();
    if (!isPushAddress(url)) {
        qCWarning(lcKit) << "live push: not an RTMP address, nothing pushed";
        return false;
    }
    m_pushUrl = url;
    const QhLiveStreamSenderEntry entry = senderEntry();
    // Without the module the call still returns true: the failure arrives as a queued pushFailed,
    // after this returns, the same way a refused connection is reported.
    if (!entry) {
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT pushFailed(QStringLiteral("no live stream encoder module")); },
            Qt::QueuedConnection);
        return true;
    }
    LiveStreamSender::Settings settings;
    settings.width = m_config.width;
    settings.height = m_config.height;
    settings.fps = m_config.fps;
    settings.bitRate = m_config.bitRate;
    settings.connectTimeoutMs = m_config.connectTimeoutMs;
    // The sender reports on its own thread; this object outlives it (the
    // sender is joined before this object goes).
    m_worker.reset(entry(settings, url.toUtf8(), [self = this](bool ok, const QString &reason) {
        // This runs on the sender's thread; the queued call carries the result to this object's
        // thread, where the QPointer is checked so a pusher deleted meanwhile emits nothing.
        QPointer<LivePusher> owner(self);
        QMetaObject::invokeMethod(
            self,
            [owner, ok, reason] {
                if (!owner)
                    return;
                if (ok)
                    Q_EMIT owner->pushStarted();
                else
                    Q_EMIT owner->pushFailed(reason);
            },
            Qt::QueuedConnection);
    }));
    // The last shown frame is offered at once, so the sender need not wait for the source's next
    // one.
    if (m_preview && !m_preview->frame().isNull())
        m_worker->offer(m_preview->frame());
    return true;
}

void LivePusher::stopPush()
{
    if (!m_worker)
        return;
    // requestStop gives blocked network calls a short deadline; reset then destroys the sender,
    // which joins its thread.
    m_worker->requestStop();
    m_worker.reset();
}

bool LivePusher::isPushing() const
{
    // True only once the sender has connected and written its header; false while connecting and
    // after it stops.
    return m_worker && m_worker->running();
}

qint64 LivePusher::framesSent() const
{
    return m_worker ? m_worker->framesSent() : 0;
}

void LivePusher::switchCamera()
{
    m_config.frontCamera = !m_config.frontCamera;
    // Only a live camera is rebuilt, and only if the preview or a push still needs it; with the
    // test pattern the flag alone flips and the next pattern frame reads it.
    if (m_camera) {
        stopSource();
        if (m_previewing || m_worker)
            startSource();
    }
}

QImage LivePusher::testPatternFrame(int width, int height, qint64 n, bool front)
{
    QImage image(width, height, QImage::Format_ARGB32);
    QPainter p(&image);
    static const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
    const int count = int(std::size(bars));
    for (int i = 0; i < count; ++i) {
        // The front look draws the bars in reverse order.
        const int index = front ? count - 1 - i : i;
        // The extra pixel covers integer-division loss: at 640 wide each bar starts at i * 640 / 7
        // and is 92 wide, so the last one, from 548, reaches 640.
        p.fillRect(QRect(i * width / count, 0, width / count + 1, height * 3 / 4), bars[index]);
    }
    // The bottom strip's height is taken as a remainder so odd heights leave no gap; at 360 it
    // covers rows 270 to 359.
    p.fillRect(QRect(0, height * 3 / 4, width, height - height * 3 / 4), QColor(30, 30, 30));
    // A moving block, so a viewer sees the stream is live.
    const int block = height / 6;
    // Moves 8 px a frame and wraps; at 640x360 the block is 60 px and x cycles over 0 to 579.
    const int x = int((n * 8) % qMax(1, width - block));
    p.fillRect(QRect(x, height * 3 / 4 + (height / 4 - block) / 2, block, block), QColor(238, 85, 88));
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(qMax(10, height / 14));
    p.setFont(font);
    // Right-aligned in the strip: the camera side's label, then the frame number.
    p.drawText(QRect(0, height * 3 / 4, width, height / 4), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("%1  #%2 ").arg(front ? QStringLiteral("前置") : QStringLiteral("后置")).arg(n));
    return image;
}

namespace LiveScreen {

void setIdleTimerDisabled(bool disabled)
{
    // Setting the same value again logs nothing.
    if (s_idleTimerDisabled == disabled)
        return;
    s_idleTimerDisabled = disabled;
    qCInfo(lcKit) << "screen idle timer" << (disabled ? "off (screen stays on)" : "on")
                  << "- no screen-saver service here, only noted";
}

bool isIdleTimerDisabled()
{
    return s_idleTimerDisabled;
}

} // namespace LiveScreen
