#include "qrcodereader.h"

#include "kitjournal.h"
#include "platform/base/logging.h"

#include <QCamera>
#include <QDateTime>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

#define ZX_USE_UTF8 1
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

namespace qh {

namespace QRCodeImage {

QString decode(const QImage &image)
{
    if (image.isNull())
        return {};
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                          int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    const ZXing::Result found = ZXing::ReadBarcode(view, hints);
    if (!found.isValid())
        return {};
    return QString::fromStdString(found.text());
}

QImage encode(const QString &text, int size)
{
    if (text.isEmpty() || size <= 0)
        return {};
    ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
    writer.setEncoding(ZXing::CharacterSet::UTF8).setMargin(2);
    ZXing::BitMatrix matrix;
    try {
        matrix = writer.encode(text.toStdString(), size, size);
    } catch (const std::exception &error) {
        // Text too long for a QR code: no picture rather than a crash.
        qCWarning(lcKit) << "QR code not made:" << error.what();
        return {};
    }
    QImage out(matrix.width(), matrix.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < matrix.height(); ++y) {
        uchar *line = out.scanLine(y);
        for (int x = 0; x < matrix.width(); ++x)
            line[x] = matrix.get(x, y) ? 0 : 255;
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
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    if (cameras.isEmpty()) {
        KitJournal::noteStandIn("camera");
        qCInfo(lcKit, "QR reader: no camera on this machine; pictures can still be decoded");
        return;
    }
    QCameraDevice back = QMediaDevices::defaultVideoInput();
    for (const QCameraDevice &device : cameras) {
        if (device.position() == QCameraDevice::BackFace)
            back = device;
    }
    m_camera = new QCamera(back, this);
    m_session = new QMediaCaptureSession(this);
    m_sink = new QVideoSink(this);
    m_session->setCamera(m_camera);
    m_session->setVideoSink(m_sink);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &QRCodeReader::onFrame);
    connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString &) {
        if (error == QCamera::NoError)
            return;
        m_denied = true;
        qCInfo(lcKit, "QR reader: the camera cannot be used");
        Q_EMIT accessChanged();
    });
}

QRCodeReader::~QRCodeReader()
{
    if (m_camera)
        m_camera->stop();
}

bool QRCodeReader::cameraAvailable()
{
    return !QMediaDevices::videoInputs().isEmpty();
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

void QRCodeReader::onFrame(const QVideoFrame &frame)
{
    if (!m_running || !frame.isValid())
        return;
    QImage image = frame.toImage();
    if (image.isNull())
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
