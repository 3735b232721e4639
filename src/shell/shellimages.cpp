/*
 * Draws the shell's built-in pictures in code, by name: four welcome pages, the enter button and
 * launch pictures in several sizes. draw picks the painter from the name and returns a null image
 * for any other name; named caches each result under the name plus the current screen size, so a
 * changed screen gets freshly drawn pictures.
 */
#include "shellimages.h"

#include "platform/base/theme.h"
#include "platform/views/screenmetrics.h"

#include <QFont>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

namespace ShellImages {

namespace {

QFont font(qreal pixelSize, bool bold = false)
{
    QFont f;
    f.setPixelSize(qRound(pixelSize));
    f.setBold(bold);
    return f;
}

// The brand's sprout: two leaves on a stem, used on every start-up picture.
void drawSprout(QPainter &p, const QPointF &centre, qreal size, const QColor &colour)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, size * 0.06, Qt::SolidLine, Qt::RoundCap));
    // The stem runs from 0.45 of size below the centre to 0.05 above it, under the leaves.
    p.drawLine(centre + QPointF(0, size * 0.45), centre + QPointF(0, -size * 0.05));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    QPainterPath left;
    left.moveTo(centre + QPointF(0, 0));
    left.cubicTo(centre + QPointF(-size * 0.15, -size * 0.45), centre + QPointF(-size * 0.5, -size * 0.35),
                 centre + QPointF(-size * 0.45, -size * 0.05));
    // Both curves end at the centre, so the leaf is a closed shape reaching left from the stem's
    // top.
    left.cubicTo(centre + QPointF(-size * 0.35, size * 0.05), centre + QPointF(-size * 0.1, size * 0.05), centre);
    p.drawPath(left);
    // The same leaf mirrored about the centre's vertical line and shrunk to 80 %, giving a smaller
    // right leaf; the two translations make the centre the fixed point.
    p.drawPath(QTransform().translate(centre.x(), centre.y()).scale(-0.8, 0.8).translate(-centre.x(), -centre.y()).map(left));
    p.restore();
}

QImage welcomePage(int number)
{
    static const char *const titles[] = {"青禾自媒体", "发现好内容", "关注青禾号", "读报 · 社区 · 直播"};
    static const char *const subtitles[] = {"每天都有新鲜事", "头条、热门话题一手掌握", "订阅喜欢的作者，不错过每一篇",
                                            "晨报、圈子与直播，尽在青禾"};
    // Drawn for the screen it is shown on, so no screen size squashes it:
    // the art keeps its proportions and sits at the same share of the height.
    const QSize size = qh::ScreenMetrics::size().toSize();
    const qreal w = size.width();
    const qreal h = size.height();
    // On a 320 x 568 screen k = min(0.853, 0.852) = 0.852, so the sprout is about 102 wide instead
    // of 120.
    const qreal k = qMin(w / 375.0, h / 667.0); // shrinks art and text on small screens
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient g(0, 0, 0, h);
    const QColor brand = qh::brandColor();
    // Each page is a little lighter at the top and darker at the bottom than the one before: page
    // 1 uses 106 % and 114 %, page 4 uses 124 % and 126 %.
    g.setColorAt(0, brand.lighter(100 + number * 6));
    g.setColorAt(1, brand.darker(110 + number * 4));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 36));
    // The faint circle moves right from page to page: its centre is at 0.4 of the width on page 1
    // and at the right edge on page 4.
    p.drawEllipse(QPointF(w * (0.2 + 0.2 * number), h * 0.27), 150 * k, 150 * k);
    drawSprout(p, QPointF(w / 2.0, h * 0.345), 120 * k, Qt::white);
    p.setPen(Qt::white);
    p.setFont(font(30 * k, true));
    // number must be 1 to 4; draw only calls this with a digit its pattern allows.
    p.drawText(QRectF(0, h * 0.495, w, 44 * k), Qt::AlignCenter, QString::fromUtf8(titles[number - 1]));
    p.setFont(font(16 * k));
    p.drawText(QRectF(20, h * 0.495 + 52 * k, w - 40, 28 * k), Qt::AlignCenter, QString::fromUtf8(subtitles[number - 1]));
    return image;
}

QImage enterButton()
{
    QImage image(QSize(160, 43), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(QColor(255, 255, 255, 60));
    // Inset by 1 so the 1.5-wide outline is not cut at the image edge; radius 20 makes the ends
    // nearly round on a 41-high box.
    p.drawRoundedRect(QRectF(1, 1, 158, 41), 20, 20);
    p.setFont(font(17, true));
    p.drawText(QRectF(0, 0, 160, 43), Qt::AlignCenter, QStringLiteral("立即体验"));
    return image;
}

// The launch picture: white, with the brand's mark in the lower part, which
// the advert (over the top 83 %) leaves visible.
QImage launchPicture(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal h = size.height();
    const qreal w = size.width();
    // The mark fills the bottom 17 %: on a 375 x 667 picture the band is about 113 high and starts
    // near y 554.
    const qreal band = h * 0.17;
    const qreal top = h - band;
    drawSprout(p, QPointF(w / 2.0 - band * 0.9, top + band / 2.0), band * 0.55, qh::brandColor());
    p.setPen(qh::brandColor());
    p.setFont(font(band * 0.26, true));
    p.drawText(QRectF(w / 2.0 - band * 0.55, top + band * 0.2, w / 2.0, band * 0.36), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("青禾自媒体"));
    p.setPen(qh::grey(150));
    p.setFont(font(band * 0.13));
    p.drawText(QRectF(w / 2.0 - band * 0.55, top + band * 0.56, w / 2.0, band * 0.24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("有态度的新闻与自媒体"));
    return image;
}

QImage draw(const QString &name)
{
    // Only yd1.png to yd4.png match, so the captured number is always a valid page.
    static const QRegularExpression welcome(QStringLiteral("^yd([1-4])\\.png$"));
    const auto m = welcome.match(name);
    if (m.hasMatch())
        return welcomePage(m.captured(1).toInt());
    if (name == QLatin1String("btn320_enter"))
        return enterButton();
    // Launch pictures, named by the pixel size of the screen they fit; drawn
    // at half that size, in points.
    static const QHash<QString, QSize> launch{
        {QStringLiteral("loadingpage2_320_480 copy."), QSize(320, 480)},
        {QStringLiteral("loadingpage2_640_1136.-1"), QSize(320, 568)},
        {QStringLiteral("loadingpage2_750_1334."), QSize(375, 667)},
        {QStringLiteral("loadingpage2_1242_2208."), QSize(414, 736)},
        {QStringLiteral("loadingpage2_640_960.-1"), QSize(320, 480)},
    };
    const auto it = launch.constFind(name);
    if (it != launch.constEnd())
        return launchPicture(it.value());
    return {};
}

} // namespace

QImage named(const QString &name)
{
    // Pictures drawn for the screen are kept per screen size.
    static QHash<QString, QImage> drawn;
    const QSize screen = qh::ScreenMetrics::size().toSize();
    // For example yd1.png on a 375 x 667 screen is kept as yd1.png@375x667.
    const QString key = name + QLatin1Char('@') + QString::number(screen.width()) + QLatin1Char('x')
        + QString::number(screen.height());
    auto it = drawn.constFind(key);
    if (it != drawn.constEnd())
        return it.value();
    const QImage image = draw(name);
    // Null results are not kept, so an unknown name goes through draw again on every call.
    if (!image.isNull())
        drawn.insert(key, image);
    return image;
}

} // namespace ShellImages
