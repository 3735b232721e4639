/*
 * Draws the kit's named pictures in code instead of loading files: a static table maps each
 * resource name to a size in points and a painting function. named() looks the name up, reuses a
 * QPixmapCache entry under a prefixed key when one exists, and otherwise paints at twice the size,
 * marks the pixmap with a device pixel ratio of 2 and caches it. image() and naturalSize() read
 * the same table, so a name missing from it gives null results in all three.
 */
#include "uiimages.h"

#include "platform/base/theme.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QtMath>

#include <functional>

namespace {

using Painter = std::function<void(QPainter &, const QSizeF &)>;

// Size is in points; paint draws within that size, as named() scales the painter for it.
struct Art
{
    QSize size;
    Painter paint;
};

// Worked for the 50×72 picture: d is 43, the face circle starts at x 3.5 and y 26 (72 − 43 − 3),
// the pen is 4 wide and each eye is about 5.2 across.
void sadFace(QPainter &p, const QSizeF &s)
{
    const QColor c = qh::grey(183);
    p.setPen(QPen(c, s.width() * 0.08));
    const qreal d = s.width() * 0.86;
    const QRectF face((s.width() - d) / 2, s.height() - d - s.width() * 0.06, d, d);
    p.drawEllipse(face);
    p.setBrush(c);
    const qreal eye = d * 0.12;
    p.drawEllipse(QPointF(face.left() + d * 0.32, face.top() + d * 0.38), eye / 2, eye / 2);
    p.drawEllipse(QPointF(face.right() - d * 0.32, face.top() + d * 0.38), eye / 2, eye / 2);
    p.setBrush(Qt::NoBrush);
    QPainterPath mouth;
    // The control point lies above both ends, so the curve bows upward.
    mouth.moveTo(face.left() + d * 0.28, face.top() + d * 0.74);
    mouth.quadTo(face.center().x(), face.top() + d * 0.52, face.right() - d * 0.28, face.top() + d * 0.74);
    p.drawPath(mouth);
    // A tear, so the small picture reads as "sad" even at 25 points wide.
    p.setBrush(qh::brandColor());
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(face.left() + d * 0.32, face.top() + d * 0.55), eye * 0.45, eye * 0.7);
}

// The large pictures of the empty lists: a brand-coloured disc with a
// simple white symbol of the list's subject.
Painter largeDisc(std::function<void(QPainter &, const QRectF &)> symbol)
{
    // For 175 points: the disc spans 17.5 to 157.5, the soft halo 8% more on each side (3.5 to
    // 171.5), and the symbol gets the disc's inner half, 52.5 to 122.5, drawn with a 7-point white
    // pen.
    return [symbol](QPainter &p, const QSizeF &s) {
        const QRectF disc(s.width() * 0.1, s.height() * 0.1, s.width() * 0.8, s.height() * 0.8);
        QColor soft = qh::brandColor();
        soft.setAlphaF(0.12);
        p.setPen(Qt::NoPen);
        p.setBrush(soft);
        p.drawEllipse(disc.adjusted(-s.width() * 0.08, -s.height() * 0.08, s.width() * 0.08, s.height() * 0.08));
        p.setBrush(qh::brandColor());
        p.drawEllipse(disc);
        p.setPen(QPen(Qt::white, s.width() * 0.04, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        symbol(p, disc.adjusted(disc.width() * 0.25, disc.height() * 0.25, -disc.width() * 0.25, -disc.height() * 0.25));
    };
}

void clockSymbol(QPainter &p, const QRectF &r)
{
    p.drawEllipse(r);
    // Hands go from the centre up to 20% below the top and right to 25% short of the edge.
    p.drawLine(r.center(), QPointF(r.center().x(), r.top() + r.height() * 0.2));
    p.drawLine(r.center(), QPointF(r.right() - r.width() * 0.25, r.center().y()));
}

void starSymbol(QPainter &p, const QRectF &r)
{
    QPainterPath star;
    // Ten points alternate between an outer radius of half the width and an inner one of 0.22 of
    // it, starting straight up at −90° and stepping 36°, which gives five tips.
    for (int i = 0; i < 10; ++i) {
        const qreal radius = (i % 2 == 0 ? 0.5 : 0.22) * r.width();
        const qreal a = -M_PI / 2 + i * M_PI / 5;
        const QPointF pt(r.center().x() + radius * qCos(a), r.center().y() + radius * qSin(a));
        if (i == 0)
            star.moveTo(pt);
        else
            star.lineTo(pt);
    }
    star.closeSubpath();
    p.drawPath(star);
}

void flagSymbol(QPainter &p, const QRectF &r)
{
    // Pole at 20% of the width; the pennant runs from its top to the right edge and back to
    // mid-height.
    p.drawLine(QPointF(r.left() + r.width() * 0.2, r.top()), QPointF(r.left() + r.width() * 0.2, r.bottom()));
    QPainterPath flag;
    flag.moveTo(r.left() + r.width() * 0.2, r.top());
    flag.lineTo(r.right(), r.top() + r.height() * 0.22);
    flag.lineTo(r.left() + r.width() * 0.2, r.top() + r.height() * 0.5);
    p.drawPath(flag);
}

void bubbleSymbol(QPainter &p, const QRectF &r)
{
    QPainterPath bubble;
    // The body takes the top 72%; the two lines form a tail from its bottom edge down to the
    // rect's bottom.
    const QRectF body(r.left(), r.top(), r.width(), r.height() * 0.72);
    bubble.addRoundedRect(body, r.width() * 0.18, r.width() * 0.18);
    p.drawPath(bubble);
    p.drawLine(QPointF(r.left() + r.width() * 0.3, body.bottom()), QPointF(r.left() + r.width() * 0.22, r.bottom()));
    p.drawLine(QPointF(r.left() + r.width() * 0.22, r.bottom()), QPointF(r.left() + r.width() * 0.5, body.bottom()));
}

const QHash<QString, Art> &arts()
{
    // Built once, on the first call, and shared by every later lookup.
    static const QHash<QString, Art> table = {
        {QStringLiteral("sad.png"), {QSize(50, 72), sadFace}},
        {QStringLiteral("icon350_ls"), {QSize(175, 175), largeDisc(clockSymbol)}},
        {QStringLiteral("icon350_sc"), {QSize(175, 175), largeDisc(starSymbol)}},
        {QStringLiteral("icon350_hd"), {QSize(175, 175), largeDisc(flagSymbol)}},
        {QStringLiteral("icon350_pl"), {QSize(175, 175), largeDisc(bubbleSymbol)}},
        {QStringLiteral("icon_arrow_pl"), {QSize(50, 100), [](QPainter &p, const QSizeF &s) {
             p.setPen(QPen(qh::brandColor(), 3, Qt::DashLine, Qt::RoundCap));
             // Dashed shaft from 4 down to 14 short of the bottom; the two solid lines form a head
             // meeting 6 above the bottom.
             p.drawLine(QPointF(s.width() / 2, 4), QPointF(s.width() / 2, s.height() - 14));
             p.setPen(QPen(qh::brandColor(), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.drawLine(QPointF(s.width() / 2 - 12, s.height() - 22), QPointF(s.width() / 2, s.height() - 6));
             p.drawLine(QPointF(s.width() / 2 + 12, s.height() - 22), QPointF(s.width() / 2, s.height() - 6));
         }}},
        {QStringLiteral("btn200_qgg"), {QSize(100, 35), [](QPainter &p, const QSizeF &s) {
             p.setPen(Qt::NoPen);
             p.setBrush(qh::brandColor());
             // A corner radius of half the height gives fully round ends.
             p.drawRoundedRect(QRectF(QPointF(0, 0), s), s.height() / 2, s.height() / 2);
             p.setPen(Qt::white);
             QFont f = p.font();
             // Text at 42% of the height: 14 pixels for 35 points.
             f.setPixelSize(int(s.height() * 0.42));
             p.setFont(f);
             p.drawText(QRectF(QPointF(0, 0), s), Qt::AlignCenter, QStringLiteral("去逛逛"));
         }}},
        {QStringLiteral("dot_red"), {QSize(8, 8), [](QPainter &p, const QSizeF &s) {
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(222, 65, 46));
             p.drawEllipse(QRectF(QPointF(0, 0), s));
         }}},
        {QStringLiteral("icon50_back"), {QSize(25, 25), [](QPainter &p, const QSizeF &s) {
             p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.drawLine(QPointF(s.width() * 0.62, s.height() * 0.18), QPointF(s.width() * 0.3, s.height() * 0.5));
             p.drawLine(QPointF(s.width() * 0.3, s.height() * 0.5), QPointF(s.width() * 0.62, s.height() * 0.82));
         }}},
        {QStringLiteral("icon50_home"), {QSize(25, 25), [](QPainter &p, const QSizeF &s) {
             p.setPen(QPen(qh::brandColor(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             QPainterPath house;
             house.moveTo(s.width() * 0.12, s.height() * 0.5);
             house.lineTo(s.width() * 0.5, s.height() * 0.14);
             house.lineTo(s.width() * 0.88, s.height() * 0.5);
             p.drawPath(house);
             p.drawRect(QRectF(s.width() * 0.25, s.height() * 0.46, s.width() * 0.5, s.height() * 0.42));
         }}},
        {QStringLiteral("loading"), {QSize(24, 24), [](QPainter &p, const QSizeF &s) {
             // Spokes fading round the circle, so a turning copy reads as a spinner.
             const QPointF c(s.width() / 2, s.height() / 2);
             for (int i = 0; i < 12; ++i) {
                 QColor col = qh::brandColor();
                 // Alpha rises linearly from 0.15 at the first spoke to 1.0 at the twelfth; spokes
                 // are 30° apart and run from 22% to 44% of the width out from the centre.
                 col.setAlphaF(0.15 + 0.85 * i / 11.0);
                 p.setPen(QPen(col, s.width() * 0.09, Qt::SolidLine, Qt::RoundCap));
                 const qreal a = i * M_PI / 6;
                 p.drawLine(c + QPointF(qCos(a), qSin(a)) * s.width() * 0.22, c + QPointF(qCos(a), qSin(a)) * s.width() * 0.44);
             }
         }}},
        {QStringLiteral("logoloading.png"), {QSize(120, 50), [](QPainter &p, const QSizeF &s) {
             QFont f = p.font();
             // Two lines share the 50-point height: a bold line at 20 pixels in the top 60%, and a
             // 12-pixel line below it.
             f.setPixelSize(int(s.height() * 0.4));
             f.setBold(true);
             p.setFont(f);
             p.setPen(qh::brandColor());
             p.drawText(QRectF(0, 0, s.width(), s.height() * 0.6), Qt::AlignCenter, QStringLiteral("青禾"));
             f.setBold(false);
             f.setPixelSize(int(s.height() * 0.24));
             p.setFont(f);
             p.setPen(qh::grey(153));
             p.drawText(QRectF(0, s.height() * 0.58, s.width(), s.height() * 0.42), Qt::AlignCenter, QStringLiteral("正在加载…"));
         }}},
        {QStringLiteral("logoload_failed.png"), {QSize(120, 50), [](QPainter &p, const QSizeF &s) {
             QFont f = p.font();
             f.setPixelSize(int(s.height() * 0.4));
             f.setBold(true);
             p.setFont(f);
             // Same layout as the loading logo, with grey on the top line and the brand colour on
             // the bottom one.
             p.setPen(qh::grey(183));
             p.drawText(QRectF(0, 0, s.width(), s.height() * 0.6), Qt::AlignCenter, QStringLiteral("青禾"));
             f.setBold(false);
             f.setPixelSize(int(s.height() * 0.24));
             p.setFont(f);
             p.setPen(qh::brandColor());
             p.drawText(QRectF(0, s.height() * 0.58, s.width(), s.height() * 0.42), Qt::AlignCenter, QStringLiteral("加载失败，点击重试"));
         }}},
        {QStringLiteral("refresh_arrow"), {QSize(20, 30), [](QPainter &p, const QSizeF &s) {
             p.setPen(QPen(qh::brandColor(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.drawLine(QPointF(s.width() / 2, 2), QPointF(s.width() / 2, s.height() - 2));
             p.drawLine(QPointF(s.width() / 2 - 6, s.height() - 9), QPointF(s.width() / 2, s.height() - 2));
             p.drawLine(QPointF(s.width() / 2 + 6, s.height() - 9), QPointF(s.width() / 2, s.height() - 2));
         }}},
    };
    return table;
}

} // namespace

namespace UIImages {

QPixmap named(const QString &name)
{
    const auto it = arts().constFind(name);
    // An unknown name returns a null pixmap without touching the cache.
    if (it == arts().constEnd())
        return {};
    // The prefix keeps these keys apart from other users of the global pixmap cache.
    const QString key = QStringLiteral("qh.ui.") + name;
    QPixmap pm;
    // The cache may evict entries, in which case the picture is simply drawn again.
    if (QPixmapCache::find(key, &pm))
        return pm;
    // Drawn at twice the point size so they stay sharp when a view scales them.
    const qreal scale = 2.0;
    // A 175-point picture becomes 350×350 pixels; the painter scale lets paint work in points.
    pm = QPixmap(it->size * scale);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(scale, scale);
        it->paint(p, QSizeF(it->size));
    }
    // The ratio of 2 makes the pixmap report its point size, 175 rather than 350, to views.
    pm.setDevicePixelRatio(scale);
    QPixmapCache::insert(key, pm);
    return pm;
}

QImage image(const QString &name)
{
    // A null pixmap converts to a null image.
    return named(name).toImage();
}

QSize naturalSize(const QString &name)
{
    const auto it = arts().constFind(name);
    return it == arts().constEnd() ? QSize() : it->size;
}

} // namespace UIImages
