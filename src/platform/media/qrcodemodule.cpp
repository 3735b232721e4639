// The QR code module: ZXing. Loaded by the first page that reads or shows
// a code (see platform/kits/mediakit.h).
#include "platform/kits/mediakit.h"

#define ZX_USE_UTF8 1
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <exception>

namespace qh {
namespace {

class Kit final : public QRCodeKit
{
public:
    // The image is converted to 8-bit grey so the view reads one luminance byte per pixel.
    // bytesPerLine is passed as the stride because QImage rows are padded to 32-bit boundaries.
    // Only QR codes are searched for, with the slower thorough search.
    QString decode(const QImage &image) override
    {
        const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
        ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                              int(grey.bytesPerLine()));
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        hints.setTryHarder(true);
        const ZXing::Result found = ZXing::ReadBarcode(view, hints);
        // Nothing found gives an empty string, so a code holding empty text cannot be told apart
        // from no code.
        if (!found.isValid())
            return {};
        return QString::fromStdString(found.text());
    }

    // `size` is asked for as both width and height, with a 2-module margin in UTF-8. Any
    // std::exception from the writer, such as text too long for a QR code, ends up in `error` when
    // that is given, and a null image is returned.
    QImage encode(const QString &text, int size, QString *error) override
    {
        ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
        writer.setEncoding(ZXing::CharacterSet::UTF8).setMargin(2);
        ZXing::BitMatrix matrix;
        try {
            matrix = writer.encode(text.toStdString(), size, size);
        } catch (const std::exception &failure) {
            if (error)
                *error = QString::fromUtf8(failure.what());
            return {};
        }
        // The image is sized from the matrix rather than from `size`. Each set module becomes
        // black (0) and every other pixel white (255).
        QImage out(matrix.width(), matrix.height(), QImage::Format_Grayscale8);
        for (int y = 0; y < matrix.height(); ++y) {
            uchar *line = out.scanLine(y);
            for (int x = 0; x < matrix.width(); ++x)
                line[x] = matrix.get(x, y) ? 0 : 255;
        }
        return out;
    }
};

} // namespace
} // namespace qh

extern "C" Q_DECL_EXPORT qh::QRCodeKit *qh_qrcode_kit()
{
    static qh::Kit kit;
    return &kit;
}
