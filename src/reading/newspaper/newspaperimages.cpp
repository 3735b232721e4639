/*
 * Supplies named images. The two read-button pills are drawn here and any other name is passed to
 * ReadingImages. Every result is kept in one cache for the life of the process.
 */
#include "reading/newspaper/newspaperimages.h"

#include "reading/web/readingimages.h"

#include "platform/base/theme.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace NewspaperImages {

namespace {

QImage readButton(bool reading)
{
    const int w = 75, h = 35;
    // The picture is 75 × 35 points drawn at device pixel ratio 2, so 150 × 70 pixels, which
    // matches the "150" in the names.
    QImage img(w * 2, h * 2, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(2);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor brand = qh::brandColor();
    const QRectF pill(1, 1, w - 2, h - 2);
    p.setPen(QPen(brand, 1.2));
    p.setBrush(reading ? brand : QColor(255, 255, 255, 235));
    // A corner radius of half the height gives the pill round ends.
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    const QColor ink = reading ? Qt::white : brand;
    // Speaker on the left.
    QPainterPath speaker;
    speaker.moveTo(11, 14);
    speaker.lineTo(15, 14);
    speaker.lineTo(20, 9.5);
    speaker.lineTo(20, 25.5);
    speaker.lineTo(15, 21);
    speaker.lineTo(11, 21);
    speaker.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(speaker);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap));
    if (reading) {
        // Arc angles are in sixteenths of a degree: each arc spans 120 degrees, centred on the
        // right. The reading state draws two waves and the idle state one.
        p.drawArc(QRectF(17, 12, 8, 11), -60 * 16, 120 * 16);
        p.drawArc(QRectF(16, 9, 13, 17), -60 * 16, 120 * 16);
    } else {
        p.drawArc(QRectF(17, 12, 8, 11), -60 * 16, 120 * 16);
    }
    QFont font;
    font.setPixelSize(13);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QRectF(30, 0, w - 34, h), Qt::AlignVCenter | Qt::AlignLeft,
               reading ? QStringLiteral("朗读中") : QStringLiteral("朗读"));
    return img;
}

} // namespace

QImage image(const QString &name)
{
    // Nothing is ever removed, and a null image is cached too, so a name that finds no picture is
    // looked up only once.
    static QHash<QString, QImage> cache;
    if (const auto it = cache.constFind(name); it != cache.cend())
        return *it;
    QImage img;
    if (name == QLatin1String("btn150_read_on"))
        img = readButton(false);
    else if (name == QLatin1String("btn150_read_off"))
        img = readButton(true);
    else
        img = ReadingImages::image(name);
    cache.insert(name, img);
    return img;
}

} // namespace NewspaperImages
