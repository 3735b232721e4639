/*
 * Looks up a picture by name: the kit's shared picture wins, then a copy kept in the pixmap cache,
 * and only then one drawn here in the brand colour, which is cached for the next call.
 */
#include "kitpictures.h"

#include "uiimages.h"

#include "platform/base/theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmapCache>

namespace KitPictures {

namespace {

// Only the names tested below are drawn; any other name gives a null image.
QImage draw(const QString &name)
{
    const QColor brand = qh::brandColor();
    if (name == QLatin1String("veltologo")) {
        // The gradient covers every pixel, so the image's uninitialised memory never shows.
        QImage img(640, 400, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, 640, 400);
        g.setColorAt(0, brand.lighter(130));
        g.setColorAt(1, brand.darker(140));
        p.fillRect(img.rect(), g);
        // Text is white at alpha 90 of 255, so the gradient shows through it.
        p.setPen(QColor(255, 255, 255, 90));
        QFont f;
        f.setPixelSize(120);
        f.setBold(true);
        p.setFont(f);
        p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("青禾"));
        return img;
    }
    if (name == QLatin1String("pic_default") || name == QLatin1String("image")) {
        // Both names get the same placeholder; fillRect first covers the whole uninitialised
        // bitmap.
        QImage img(320, 200, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(img.rect(), QColor(228, 228, 228));
        // A landscape: sun and two hills.
        p.setPen(Qt::NoPen);
        p.setBrush(brand.lighter(150));
        p.drawEllipse(QPointF(220, 70), 22, 22);
        p.setBrush(QColor(190, 190, 190));
        QPolygonF hills;
        hills << QPointF(40, 170) << QPointF(120, 80) << QPointF(180, 140) << QPointF(220, 110) << QPointF(290, 170);
        p.drawPolygon(hills);
        return img;
    }
    return {};
}

} // namespace

QImage image(const QString &name)
{
    const QImage shared = UIImages::image(name);
    if (!shared.isNull())
        return shared;
    // The prefix keeps these keys apart from other users of the shared pixmap cache.
    const QString key = QStringLiteral("qh.kitpictures.") + name;
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached.toImage();
    const QImage img = draw(name);
    // Unknown names give a null image and are not cached, so they are drawn again on each call.
    if (!img.isNull())
        QPixmapCache::insert(key, QPixmap::fromImage(img));
    return img;
}

} // namespace KitPictures
