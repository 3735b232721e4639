#include "qrcodereader.h"

#include "kitjournal.h"
#include "platform/base/logging.h"

#include "mediakit.h"

#include <QDateTime>
#include <QPainter>

namespace qh {

namespace QRCodeImage {

QString decode(const QImage &image)
{
    if (image.isNull())
        return {};
    QRCodeKit *kit = QRCodeKit::instance();
    return kit ? kit->decode(image) : QString();
}

QImage encode(const QString &text, int size)
{
    if (text.isEmpty() || size <= 0)
        return {};
    QRCodeKit *kit = QRCodeKit::instance();
    if (!kit)
        return {};
    QString error;
    const QImage out = kit->encode(text, size, &error);
    if (!error.isEmpty()) {
        // Text too long for a QR code: no picture rather than a crash.
        qCWarning(lcKit) << "QR code not made:" << error;
    }
    return out;
}

} // namespace QRCodeImage

namespace {
// Decoding a frame takes tens of milliseconds; five tries a second is
// plenty for a code held in front of the camera.
constexpr qint64 kDecodeIntervalMs = 200;
} // namespace

QRCodeReader::QRCodeReader(QObject *parent)
    : QObject(parent)
{
    MediaKit *media = MediaKit::instance();
    if (media) {
        MediaCamera::Events events;
        events.frame = [this](const QImage &frame) { onFrame(frame); };
        events.failed = [this] {
            m_denied = true;
            qCInfo(lcKit, "QR reader: the camera cannot be used");
            Q_EMIT accessChanged();
        };
        m_camera = media->createCamera(false, std::move(events));
    }
    if (!m_camera) {
        KitJournal::noteStandIn("camera");
        qCInfo(lcKit, "QR reader: no camera on this machine; pictures can still be decoded");
    }
}

QRCodeReader::~QRCodeReader()
{
    if (m_camera)
        m_camera->release();
}

bool QRCodeReader::cameraAvailable()
{
    MediaKit *media = MediaKit::instance();
    return media && media->hasCamera();
}

QRCodeReader::Access QRCodeReader::access() const
{
    if (!m_camera)
        return Access::NoCamera;
    return m_denied ? Access::Denied : Access::Authorized;
}

void QRCodeReader::start()
{
    KitJournal::record(QStringLiteral("qrreader.start"));
    m_running = true;
    if (m_camera)
        m_camera->start();
}

void QRCodeReader::stop()
{
    KitJournal::record(QStringLiteral("qrreader.stop"));
    m_running = false;
    if (m_camera)
        m_camera->stop();
}

QString QRCodeReader::feedImage(const QImage &image)
{
    const QString text = QRCodeImage::decode(image);
    if (!text.isEmpty() && m_running) {
        m_running = false;
        if (m_camera)
            m_camera->stop();
        Q_EMIT result(text);
    }
    return text;
}

void QRCodeReader::onFrame(QImage image)
{
    if (!m_running)
        return;
    Q_EMIT frameChanged(image);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - m_lastDecodeMs < kDecodeIntervalMs)
        return;
    m_lastDecodeMs = now;
    // Look where the scan window is: the preview fills the page, so the
    // window's share of the preview is its share of the frame.
    if (m_previewSize.isValid() && m_scanRect.isValid()) {
        const qreal sx = image.width() / m_previewSize.width();
        const qreal sy = image.height() / m_previewSize.height();
        const QRect crop = QRectF(m_scanRect.x() * sx, m_scanRect.y() * sy, m_scanRect.width() * sx,
                                  m_scanRect.height() * sy)
                               .toAlignedRect()
                               .intersected(image.rect());
        if (!crop.isEmpty())
            image = image.copy(crop);
    }
    feedImage(image);
}

} // namespace qh
