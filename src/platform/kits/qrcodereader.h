#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <memory>

namespace qh {

class MediaCamera;

// QR codes in pictures, through ZXing (loaded with the first use): grey
// frames in, UTF-8 text out.
namespace QRCodeImage {
// The text of the first QR code found in `image`; empty when none is read.
[[nodiscard]] QString decode(const QImage &image);
// A picture of `text` as a QR code, `size` pixels square with a quiet zone;
// null for empty text or text no QR code can hold.
[[nodiscard]] QImage encode(const QString &text, int size = 300);
} // namespace QRCodeImage

// The QR-code camera reader: frames from the back camera (Qt Multimedia)
// go to ZXing; each decoded code is reported once through `result`, after
// which the reader stops until started again. Without a camera on this
// machine it says so (`hasCamera`), and pictures can still be fed to the
// same decoding with `feedImage`.
class QRCodeReader : public QObject
{
    Q_OBJECT
public:
    // Whether the camera may be used, as the platform reports it.
    enum class Access { Authorized, Denied, Restricted, NoCamera };

    explicit QRCodeReader(QObject *parent = nullptr);
    ~QRCodeReader() override;

    [[nodiscard]] static bool cameraAvailable();
    [[nodiscard]] bool hasCamera() const { return m_camera != nullptr; }
    [[nodiscard]] Access access() const;

    // What the reader is told about the capture; recorded, and the scan
    // rectangle (in preview coordinates) limits where codes are looked for.
    void setFocusMode(int mode) { m_focusMode = mode; }
    [[nodiscard]] int focusMode() const { return m_focusMode; }
    void setRotation(int degrees) { m_rotation = degrees; }
    [[nodiscard]] int rotation() const { return m_rotation; }
    void setPreviewSize(const QSizeF &size) { m_previewSize = size; }
    void setScanRect(const QRectF &rect) { m_scanRect = rect; }
    [[nodiscard]] QRectF scanRect() const { return m_scanRect; }

    void start();
    void stop();
    [[nodiscard]] bool isRunning() const { return m_running; }

    // Decodes one picture as if the camera had seen it; reported like a
    // camera frame (only while running). Returns the decoded text.
    QString feedImage(const QImage &image);

Q_SIGNALS:
    void result(const QString &text);
    // Each camera frame, for the preview.
    void frameChanged(const QImage &frame);
    void accessChanged();

private:
    void onFrame(QImage image);

    MediaCamera *m_camera = nullptr;
    bool m_running = false;
    bool m_denied = false;
    int m_focusMode = 0;
    int m_rotation = 0;
    QSizeF m_previewSize;
    QRectF m_scanRect;
    qint64 m_lastDecodeMs = 0;
};

} // namespace qh
