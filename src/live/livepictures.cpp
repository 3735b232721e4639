/*
 * Draws the live pages' icons with QPainter at fixed pixel sizes, chosen by name. Each result goes
 * into a function-static cache, so every name is drawn or looked up only once. Names not drawn
 * here fall back to other picture sets in a fixed order.
 */
#include "live/livepictures.h"

#include "platform/base/theme.h"
#include "ui/rowkit.h"
#include "ui/uiimages.h"
#include "reading/web/readingimages.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace {

// A transparent premultiplied square that every glyph below is painted onto.
QImage canvas(int side)
{
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// A rounded camera body with a trapezoid lens on its right, drawn in outline only. The tab uses
// grey for its normal state and the brand colour for its selected state.
QImage video(const QColor &c)
{
    QImage img = canvas(40);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c, 2.5));
    p.drawRoundedRect(QRectF(5, 11, 22, 18), 3, 3);
    QPainterPath lens;
    lens.moveTo(27, 17);
    lens.lineTo(35, 12);
    lens.lineTo(35, 28);
    lens.lineTo(27, 23);
    p.drawPath(lens);
    return img;
}

// A page outline with three text lines, drawn in the same pen as the video glyph.
QImage word(const QColor &c)
{
    QImage img = canvas(40);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c, 2.5));
    p.drawRoundedRect(QRectF(8, 6, 24, 28), 3, 3);
    for (int y : {14, 20, 26})
        p.drawLine(QPointF(13, y), QPointF(27, y));
    return img;
}

// A white cross on a translucent dark disc, so it stays visible over video.
QImage closeWhite()
{
    QImage img = canvas(50);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 110));
    p.drawEllipse(QRectF(2, 2, 46, 46));
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 16), QPointF(34, 34));
    p.drawLine(QPointF(34, 16), QPointF(16, 34));
    return img;
}

QImage shareGlyph(int side, const QColor &c, bool disc)
{
    QImage img = canvas(side);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Coordinates are laid out for a 50-point design and scaled by side / 50. For side 70, s =
    // 1.4, so the left node sits at (22.4, 35) and the lines are 4.9 points wide. The disc option
    // adds the translucent dark backing circle.
    const qreal s = side / 50.0;
    if (disc) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 110));
        p.drawEllipse(QRectF(2 * s, 2 * s, 46 * s, 46 * s));
    }
    p.setPen(QPen(c, 3.5 * s));
    p.setBrush(c);
    const QPointF a(16 * s, 25 * s), b(33 * s, 15 * s), d(33 * s, 35 * s);
    p.drawLine(a, b);
    p.drawLine(a, d);
    for (const QPointF &pt : {a, b, d})
        p.drawEllipse(pt, 4.5 * s, 4.5 * s);
    return img;
}

// A camera outline with a lens circle and a raised top on a translucent disc.
QImage flip()
{
    QImage img = canvas(70);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 110));
    p.drawEllipse(QRectF(3, 3, 64, 64));
    p.setPen(QPen(Qt::white, 4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(16, 24, 38, 26), 4, 4);
    p.drawEllipse(QPointF(35, 37), 7, 7);
    p.drawLine(QPointF(28, 24), QPointF(31, 18));
    p.drawLine(QPointF(31, 18), QPointF(39, 18));
    p.drawLine(QPointF(39, 18), QPointF(42, 24));
    return img;
}

// The shoulder ellipse reaches y 165, past the 140-point canvas, so its bottom is cut off at the
// edge and the result is a head-and-shoulders bust.
QImage avatar()
{
    QImage img = canvas(140);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(qh::grey(221));
    p.drawEllipse(QRectF(0, 0, 140, 140));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(45, 25, 50, 50));
    p.drawEllipse(QRectF(25, 85, 90, 80));
    return img;
}

// A rounded brand-coloured square with bold white text centred on it.
QImage logo()
{
    QImage img = canvas(140);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(qh::brandColor());
    p.drawRoundedRect(QRectF(0, 0, 140, 140), 28, 28);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(64);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(0, 0, 140, 140), Qt::AlignCenter, QStringLiteral("青禾"));
    return img;
}

} // namespace

namespace LivePictures {

QImage image(const QString &name)
{
    static QHash<QString, QImage> cache;
    // A cache hit returns at once, including a null image stored for a name no picture set knows.
    if (const auto it = cache.constFind(name); it != cache.cend())
        return *it;
    QImage img;
    if (name == QLatin1String("icon40_video"))
        img = video(qh::grey(120));
    else if (name == QLatin1String("icon40_video_red"))
        img = video(qh::brandColor());
    else if (name == QLatin1String("icon40_word"))
        img = word(qh::grey(120));
    else if (name == QLatin1String("icon40_word_red"))
        img = word(qh::brandColor());
    else if (name == QLatin1String("icon50_close_white"))
        img = closeWhite();
    else if (name == QLatin1String("icon50_share_white"))
        img = shareGlyph(50, Qt::white, true);
    else if (name == QLatin1String("icon70_share"))
        img = shareGlyph(70, Qt::white, true);
    else if (name == QLatin1String("icon60_share"))
        img = shareGlyph(60, qh::grey(150), false);
    else if (name == QLatin1String("icon70_flip"))
        img = flip();
    else if (name == QLatin1String("icon140_avatar"))
        img = avatar();
    else if (name == QLatin1String("veltologoQS"))
        img = logo();
    else {
        // Fallback order is RowPictures, then UIImages, then ReadingImages; the first non-null
        // image wins.
        img = RowPictures::image(name);
        if (img.isNull())
            img = UIImages::image(name);
        if (img.isNull())
            img = ReadingImages::image(name);
    }
    // Null images are cached too, so a missing name is not searched for again.
    cache.insert(name, img);
    return img;
}

} // namespace LivePictures
