/*
 * Draws the shell's tab pictures, back arrow and tab bar background on demand, one picture per
 * name. named() looks in QPixmapCache first; on a miss recipeFor() turns the name into a logical
 * size and a drawing closure, which named() paints into a transparent pixmap sized for the device
 * pixel ratio and then caches. A trailing "_on" picks the filled brand-colour form of the four tab
 * pictures.
 */
#include "shell/qsnframeimages.h"

#include "platform/base/theme.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <functional>

namespace {

using Draw = std::function<void(QPainter &, const QSizeF &)>;

// Logical side of the picture; at a device pixel ratio of 2 these pictures become 50 by 50 pixels.
constexpr int kIconSize = 25;

QColor plainColor() { return qh::grey(146); }

// Outline in grey for the plain picture; filled in the brand colour for the
// selected one, so the selected tab stands out even without its title.
void strokeOrFill(QPainter &p, const QPainterPath &path, bool on)
{
    if (on) {
        // The pen stays on while filling, so both forms carry the same 2-wide outline and cover
        // the same area.
        p.setPen(QPen(qh::brandColor(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(qh::brandColor());
    } else {
        p.setPen(QPen(plainColor(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
    }
    p.drawPath(path);
}

// Coordinates are fractions of s: on a 25 by 25 picture the roof apex sits at (12.5, 2.5) and the
// eaves at y 12.
void drawHome(QPainter &p, const QSizeF &s, bool on)
{
    QPainterPath house;
    house.moveTo(s.width() * 0.10, s.height() * 0.48);
    house.lineTo(s.width() * 0.50, s.height() * 0.10);
    house.lineTo(s.width() * 0.90, s.height() * 0.48);
    house.lineTo(s.width() * 0.78, s.height() * 0.48);
    house.lineTo(s.width() * 0.78, s.height() * 0.90);
    house.lineTo(s.width() * 0.22, s.height() * 0.90);
    house.lineTo(s.width() * 0.22, s.height() * 0.48);
    house.closeSubpath();
    strokeOrFill(p, house, on);
    // The door is drawn without a pen: white on the filled house so it reads as an opening, grey
    // on the outlined one so it shows as a solid block.
    p.setPen(Qt::NoPen);
    p.setBrush(on ? QColor(Qt::white) : plainColor());
    p.drawRect(QRectF(s.width() * 0.42, s.height() * 0.62, s.width() * 0.16, s.height() * 0.28));
}

void drawConcern(QPainter &p, const QSizeF &s, bool on)
{
    // A heart: the Following feed.
    QPainterPath heart;
    // Four cubic segments go from the bottom tip up the left lobe to the dip at (0.5w, 0.30h),
    // then down the right lobe, mirrored about x = 0.5.
    const qreal w = s.width(), h = s.height();
    heart.moveTo(w * 0.5, h * 0.88);
    heart.cubicTo(w * 0.05, h * 0.58, w * 0.02, h * 0.22, w * 0.28, h * 0.16);
    heart.cubicTo(w * 0.40, h * 0.13, w * 0.48, h * 0.22, w * 0.5, h * 0.30);
    heart.cubicTo(w * 0.52, h * 0.22, w * 0.60, h * 0.13, w * 0.72, h * 0.16);
    heart.cubicTo(w * 0.98, h * 0.22, w * 0.95, h * 0.58, w * 0.5, h * 0.88);
    strokeOrFill(p, heart, on);
}

void drawEpaper(QPainter &p, const QSizeF &s, bool on)
{
    QPainterPath sheet;
    sheet.addRoundedRect(QRectF(s.width() * 0.14, s.height() * 0.12, s.width() * 0.72, s.height() * 0.78), 2, 2);
    strokeOrFill(p, sheet, on);
    p.setPen(QPen(on ? QColor(Qt::white) : plainColor(), 1.6, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i) {
        // Rules sit at 0.32, 0.50 and 0.68 of the height: y 8, 12.5 and 17 on a 25-high picture.
        const qreal y = s.height() * (0.32 + 0.18 * i);
        p.drawLine(QPointF(s.width() * 0.28, y), QPointF(s.width() * 0.72, y));
    }
}

void drawMy(QPainter &p, const QSizeF &s, bool on)
{
    QPainterPath person;
    person.addEllipse(QRectF(s.width() * 0.32, s.height() * 0.08, s.width() * 0.36, s.height() * 0.36));
    QPainterPath body;
    body.moveTo(s.width() * 0.10, s.height() * 0.92);
    body.cubicTo(s.width() * 0.12, s.height() * 0.56, s.width() * 0.88, s.height() * 0.56, s.width() * 0.90, s.height() * 0.92);
    body.closeSubpath();
    strokeOrFill(p, person, on);
    strokeOrFill(p, body, on);
}

void drawBack(QPainter &p, const QSizeF &s)
{
    p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(s.width() * 0.62, s.height() * 0.18), QPointF(s.width() * 0.30, s.height() * 0.50));
    p.drawLine(QPointF(s.width() * 0.30, s.height() * 0.50), QPointF(s.width() * 0.62, s.height() * 0.82));
}

struct Recipe
{
    QSize size;
    Draw draw;
};

bool recipeFor(const QString &name, Recipe *out)
{
    const QSize icon(kIconSize, kIconSize);
    // For "icon50_home_on", chopped(3) leaves "icon50_home"; the back arrow and the background
    // compare the full name, so their "_on" forms are unknown.
    const bool on = name.endsWith(QLatin1String("_on"));
    const QString base = on ? name.chopped(3) : name;
    if (base == QLatin1String("icon50_home"))
        *out = {icon, [on](QPainter &p, const QSizeF &s) { drawHome(p, s, on); }};
    else if (base == QLatin1String("icon50_concern"))
        *out = {icon, [on](QPainter &p, const QSizeF &s) { drawConcern(p, s, on); }};
    else if (base == QLatin1String("icon50_epaper"))
        *out = {icon, [on](QPainter &p, const QSizeF &s) { drawEpaper(p, s, on); }};
    else if (base == QLatin1String("icon50_my"))
        *out = {icon, [on](QPainter &p, const QSizeF &s) { drawMy(p, s, on); }};
    else if (name == QLatin1String("icon50_back"))
        *out = {icon, [](QPainter &p, const QSizeF &s) { drawBack(p, s); }};
    else if (name == QLatin1String("tab_bar_bg"))
        *out = {QSize(4, 49), [](QPainter &p, const QSizeF &s) { p.fillRect(QRectF(QPointF(0, 0), s), Qt::white); }};
    else
        return false;
    return true;
}

} // namespace

namespace QSNFrameImages {

QPixmap named(const QString &name)
{
    const QString key = QStringLiteral("qh.shell.") + name;
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    Recipe recipe;
    // Unknown names cache nothing, so each such lookup runs recipeFor() again.
    if (!recipeFor(name, &recipe))
        return {};
    // qGuiApp is null before a QGuiApplication exists; the ratio then falls back to 1.
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pm(recipe.size * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    {
        // The scope ends the painter before the pixmap is cached and returned.
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        recipe.draw(p, QSizeF(recipe.size));
    }
    QPixmapCache::insert(key, pm);
    return pm;
}

} // namespace QSNFrameImages
