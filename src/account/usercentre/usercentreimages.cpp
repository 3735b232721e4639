/*
 * Draws the user-centre pictures in code instead of loading files. A static table maps each base
 * name to a point size and a painting function, and image() renders an entry once at twice that
 * size, marks it with a device pixel ratio of 2 and caches it. Callers may pass resource-style
 * names, because suffixes are stripped before lookup. The download-code picture draws the
 * configured link, so its cache key carries that link.
 */
#include "usercentreimages.h"

#include "platform/base/theme.h"
#include "platform/kits/qrcodereader.h"
#include "usercentresupport.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

using Painter = std::function<void(QPainter &, const QRectF &)>;

// One table entry: the size in points the picture is laid out at, and the function that paints it
// into a rect of that size.
struct Art
{
    QSize size; // points
    Painter paint;
};

// A menu icon: a coloured disc with one white character on it.
Painter disc(const QColor &colour, const QString &glyph)
{
    // The colour and glyph are captured by value, so the returned painter outlives the arguments.
    return [colour, glyph](QPainter &p, const QRectF &r) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        // The disc is inset by one so its antialiased edge stays inside the picture.
        p.drawEllipse(r.adjusted(1, 1, -1, -1));
        QFont font = p.font();
        font.setPixelSize(int(r.height() * 0.5));
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, glyph);
    };
}

void person(QPainter &p, const QRectF &r, const QColor &back, const QColor &fore)
{
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawEllipse(r);
    p.save();
    QPainterPath clip;
    clip.addEllipse(r);
    // The body ellipse reaches from 0.62 to 1.22 of the width down, so clipping to the disc cuts
    // it off at the circle's edge.
    p.setClipPath(clip);
    p.setBrush(fore);
    const qreal w = r.width();
    p.drawEllipse(QPointF(r.center().x(), r.top() + w * 0.38), w * 0.18, w * 0.18);
    p.drawEllipse(QRectF(r.center().x() - w * 0.34, r.top() + w * 0.62, w * 0.68, w * 0.6));
    p.restore();
}

void gear(QPainter &p, const QRectF &r)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = r.center();
    const qreal outer = r.width() * 0.36;
    QPen pen(Qt::black, r.width() * 0.12, Qt::SolidLine, Qt::FlatCap);
    p.setPen(pen);
    // There are eight teeth, one every 45 degrees, each a thick line from 0.7 to 1.1 of the outer
    // radius. For a 25-point icon the outer radius is 9.
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(c);
        p.rotate(45.0 * i);
        p.drawLine(QPointF(0, -outer * 0.7), QPointF(0, -outer * 1.1));
        p.restore();
    }
    p.setBrush(Qt::NoBrush);
    pen.setWidthF(r.width() * 0.09);
    p.setPen(pen);
    p.drawEllipse(c, outer * 0.7, outer * 0.7);
    p.drawEllipse(c, outer * 0.28, outer * 0.28);
}

void chevron(QPainter &p, const QRectF &r, const QColor &colour)
{
    QPen pen(colour, r.width() * 0.14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF{QPointF(r.left() + r.width() * 0.35, r.top() + r.height() * 0.2),
                             QPointF(r.left() + r.width() * 0.65, r.center().y()),
                             QPointF(r.left() + r.width() * 0.35, r.bottom() - r.height() * 0.2)});
}

void logo(QPainter &p, const QRectF &r)
{
    p.setPen(Qt::NoPen);
    p.setBrush(qh::brandColor());
    // The corner radius is a fifth of the width: 25 for the 125-point logo.
    p.drawRoundedRect(r, r.width() * 0.2, r.width() * 0.2);
    QFont font = p.font();
    font.setPixelSize(int(r.height() * 0.3));
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, QStringLiteral("青禾"));
}

// The download code's picture: the configured download link as a QR code
// any phone's camera reads, over a note of what it is.
void downloadCode(QPainter &p, const QRectF &r)
{
    p.fillRect(r, QColor(247, 249, 250));
    const qreal side = qMin(r.width(), r.height()) * 0.6;
    const QRectF code(r.center().x() - side / 2, r.top() + r.height() * 0.12, side, side);
    p.fillRect(code, Qt::white);
    // Drawn at the picture's own pixel size, so no module is smeared.
    const qreal pixels = side * p.worldTransform().m11();
    const QImage qr = qh::QRCodeImage::encode(QSUserCentre::downloadLink(), int(pixels));
    // If encoding gives a null image, the white square is left empty.
    if (!qr.isNull()) {
        p.save();
        // Nearest-neighbour scaling keeps the module edges sharp.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(code, qr);
        p.restore();
    }
    QFont font = p.font();
    font.setPixelSize(int(r.width() * 0.045));
    p.setFont(font);
    p.setPen(QColor(102, 102, 102));
    p.drawText(QRectF(r.left(), code.bottom() + r.height() * 0.03, r.width(), r.height() * 0.1),
               Qt::AlignCenter, QStringLiteral("扫一扫，下载青禾自媒体"));
}

void copyright(QPainter &p, const QRectF &r)
{
    QFont font = p.font();
    font.setPixelSize(int(r.height() * 0.9));
    p.setFont(font);
    p.setPen(QColor(153, 153, 153));
    p.drawText(r, Qt::AlignCenter, QStringLiteral("Copyright © 青禾传媒 版权所有"));
}

const QHash<QString, Art> &arts()
{
    // The table is built on the first call and kept for the life of the process.
    static const QHash<QString, Art> table = [] {
        QHash<QString, Art> t;
        const QSize menu(27, 27);
        t.insert(QStringLiteral("icon54_wallet"), {menu, disc(QColor(250, 160, 40), QStringLiteral("钱"))});
        t.insert(QStringLiteral("icon54_video"), {menu, disc(QColor(238, 85, 88), QStringLiteral("播"))});
        t.insert(QStringLiteral("icon54_heart"), {menu, disc(QColor(240, 100, 130), QStringLiteral("藏"))});
        t.insert(QStringLiteral("icon54_history"), {menu, disc(QColor(80, 150, 230), QStringLiteral("史"))});
        t.insert(QStringLiteral("icon54_horn"), {menu, disc(QColor(90, 190, 120), QStringLiteral("活"))});
        t.insert(QStringLiteral("icon54_qa"), {menu, disc(QColor(130, 120, 220), QStringLiteral("?"))});
        t.insert(QStringLiteral("icon50_qa"), {QSize(25, 25), disc(QColor(200, 200, 200), QStringLiteral("?"))});
        t.insert(QStringLiteral("icon140_avatar"), {QSize(70, 70), [](QPainter &p, const QRectF &r) {
                         person(p, r, QColor(220, 222, 226), Qt::white);
                     }});
        t.insert(QStringLiteral("iconLogAvatar"), {QSize(74, 74), [](QPainter &p, const QRectF &r) {
                         person(p, r, QColor(255, 226, 226), qh::brandColor());
                     }});
        t.insert(QStringLiteral("icon50_set"), {QSize(25, 25), gear});
        t.insert(QStringLiteral("icon50_notice"), {QSize(25, 25), disc(QColor(238, 85, 88), QStringLiteral("信"))});
        t.insert(QStringLiteral("icon30_arrow"), {QSize(15, 15), [](QPainter &p, const QRectF &r) {
                         chevron(p, r, QColor(190, 190, 190));
                     }});
        t.insert(QStringLiteral("logo250_qs"), {QSize(125, 125), logo});
        t.insert(QStringLiteral("qrcode1"), {QSize(375, 603), downloadCode});
        t.insert(QStringLiteral("copyright"), {QSize(169, 10), copyright});
        return t;
    }();
    return table;
}

QString baseName(QString name)
{
    if (name.endsWith(QLatin1String(".png")))
        name.chop(4);
    if (name.endsWith(QLatin1String("@2x")))
        name.chop(3);
    return name;
}

} // namespace

namespace UserCentreImages {

QImage image(const QString &name)
{
    static QHash<QString, QImage> cache;
    const QString base = baseName(name);
    // The download code draws the configured link: one picture per link.
    const QString key = base == QLatin1String("qrcode1") ? base + QSUserCentre::downloadLink() : base;
    if (const auto it = cache.constFind(key); it != cache.cend())
        return *it;
    const auto art = arts().constFind(base);
    // Unknown names are not cached, so each lookup of one consults the table again and returns a
    // null image.
    if (art == arts().cend())
        return {};
    // The picture is twice the point size in pixels, for example 54×54 for a 27-point menu icon,
    // and the scale lets each painter work in points.
    QImage picture(art->size * 2, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(2, 2);
        art->paint(p, QRectF(QPointF(0, 0), QSizeF(art->size)));
    }
    // With a ratio of 2, Qt shows the picture at its point size.
    picture.setDevicePixelRatio(2);
    cache.insert(key, picture);
    return picture;
}

QPixmap pixmap(const QString &name)
{
    // The pixmap is converted from the cached image on each call and is not cached itself.
    return QPixmap::fromImage(image(name));
}

} // namespace UserCentreImages
