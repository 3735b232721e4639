#include "rowkit.h"

#include "kitpictures.h"

#include "platform/base/theme.h"
#include "platform/widgets/label.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTextLayout>

#include <cmath>

namespace RowPictures {

QImage canvas(int w, int h)
{
    QImage img(w * 2, h * 2, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    img.setDevicePixelRatio(2);
    return img;
}

namespace {

// The follow button: a pill with "+ 关注", or a grey "已关注" once followed.
QImage followButton(int w, int h, bool on)
{
    QImage img = canvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor brand = qh::brandColor();
    const QRectF r(0.5, 0.5, w - 1, h - 1);
    p.setPen(QPen(on ? QColor(200, 200, 200) : brand, 1));
    p.setBrush(on ? QColor(245, 245, 245) : Qt::white);
    p.drawRoundedRect(r, h / 2.0, h / 2.0);
    p.setPen(on ? QColor(170, 170, 170) : brand);
    QFont f = RowText::font(h * 0.55);
    p.setFont(f);
    p.drawText(r, Qt::AlignCenter, on ? QStringLiteral("已关注") : QStringLiteral("+ 关注"));
    return img;
}

QImage star(bool on)
{
    QImage img = canvas(20, 20);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const double radius = (i % 2) ? 3.9 : 8.5;
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF pt(10 + radius * std::cos(angle), 10.6 + radius * std::sin(angle));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    if (on) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 168, 0));
    } else {
        p.setPen(QPen(QColor(160, 160, 160), 1.2));
        p.setBrush(Qt::NoBrush);
    }
    p.drawPath(path);
    return img;
}

QImage avatarPlaceholder()
{
    QImage img = canvas(70, 70);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 230, 230));
    p.drawEllipse(QRectF(0, 0, 70, 70));
    p.setBrush(QColor(190, 190, 190));
    p.drawEllipse(QRectF(24, 14, 22, 22));
    p.drawChord(QRectF(13, 40, 44, 40), 0, 180 * 16);
    return img;
}

QImage smallPicture()
{
    QImage img(160, 120, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(img.rect(), QColor(232, 232, 232));
    p.setPen(Qt::NoPen);
    p.setBrush(qh::brandColor().lighter(150));
    p.drawEllipse(QPointF(112, 40), 12, 12);
    p.setBrush(QColor(196, 196, 196));
    QPolygonF hills;
    hills << QPointF(16, 100) << QPointF(60, 52) << QPointF(92, 84) << QPointF(112, 68) << QPointF(146, 100);
    p.drawPolygon(hills);
    return img;
}

QImage draw(const QString &name)
{
    if (name == QLatin1String("icon140_velto"))
        return avatarPlaceholder();
    if (name == QLatin1String("pic_default"))
        return KitPictures::image(name);
    if (name == QLatin1String("pic_default_s"))
        return smallPicture();
    if (name == QLatin1String("btn100_add") || name == QLatin1String("btn100_add_on"))
        return followButton(50, 22, name.endsWith(QLatin1String("_on")));
    if (name == QLatin1String("btn130_add") || name == QLatin1String("btn130_add_on"))
        return followButton(65, 26, name.endsWith(QLatin1String("_on")));
    if (name == QLatin1String("icon40_collection") || name == QLatin1String("icon40_collection_on"))
        return star(name.endsWith(QLatin1String("_on")));
    return {};
}

} // namespace

QImage image(const QString &name)
{
    // Drawn once per run; rows ask for them on every refill.
    static QHash<QString, QImage> drawn;
    auto it = drawn.constFind(name);
    if (it != drawn.constEnd())
        return *it;
    const QImage img = draw(name);
    drawn.insert(name, img);
    return img;
}

} // namespace RowPictures

namespace RowText {

QFont font(qreal points, bool bold)
{
    QFont f = QGuiApplication::font();
    // Points of the phone layout are pixels of the window.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    f.setPointSizeF(points * 72.0 / (dpi > 0 ? dpi : 96.0));
    f.setBold(bold);
    return f;
}

qreal lineHeight(qreal points)
{
    return points * 1.19;
}

int lineCount(const QString &text, qreal width, qreal points, QTextOption::WrapMode wrap)
{
    if (text.isEmpty() || width <= 0)
        return 0;
    QTextLayout layout(text, font(points));
    QTextOption option;
    option.setWrapMode(wrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(false);
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

} // namespace RowText

// --- RowTextView ------------------------------------------------------------

RowTextView::RowTextView(qreal points, QWidget *parent)
    : QWidget(parent)
    , m_points(points)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RowTextView::setText(const QString &input)
{
    const QString text = qh::cappedText(input);
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void RowTextView::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void RowTextView::setMaxLines(int lines)
{
    m_maxLines = std::max(1, lines);
    update();
}

void RowTextView::setWrapMode(QTextOption::WrapMode mode)
{
    m_wrap = mode;
    update();
}

void RowTextView::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void RowTextView::setBold(bool bold)
{
    m_bold = bold;
    update();
}

void RowTextView::paintEvent(QPaintEvent *)
{
    if (m_text.isEmpty())
        return;
    QPainter p(this);
    const QFont f = RowText::font(m_points, m_bold);
    p.setFont(f);
    p.setPen(m_color);
    const QFontMetricsF fm(f);
    const qreal lineHeight = RowText::lineHeight(m_points);
    const qreal baselineOffset = (lineHeight - fm.height()) / 2 + fm.ascent();
    if (m_maxLines == 1) {
        const QString shown = fm.elidedText(m_text, Qt::ElideRight, width());
        const qreal w = fm.horizontalAdvance(shown);
        qreal x = 0;
        if (m_alignment & Qt::AlignHCenter)
            x = (width() - w) / 2;
        else if (m_alignment & Qt::AlignRight)
            x = width() - w;
        qreal y = 0;
        if (m_alignment & Qt::AlignVCenter)
            y = (height() - lineHeight) / 2;
        p.drawText(QPointF(x, y + baselineOffset), shown);
        return;
    }
    QTextLayout layout(m_text, f);
    QTextOption option;
    option.setWrapMode(m_wrap);
    layout.setTextOption(option);
    QList<QPair<int, int>> lines; // start, length
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width());
        lines.append({line.textStart(), line.textLength()});
        if (lines.size() > m_maxLines)
            break;
    }
    layout.endLayout();
    const int shown = std::min<int>(int(lines.size()), m_maxLines);
    for (int i = 0; i < shown; ++i) {
        QString piece = m_text.mid(lines.at(i).first, lines.at(i).second);
        if (i == shown - 1 && lines.size() > m_maxLines)
            piece = fm.elidedText(m_text.mid(lines.at(i).first), Qt::ElideRight, width());
        while (piece.endsWith(QLatin1Char('\n')))
            piece.chop(1);
        p.drawText(QPointF(0, i * lineHeight + baselineOffset), piece);
    }
}

// --- RowImageButton ----------------------------------------------------------

RowImageButton::RowImageButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void RowImageButton::setImageName(const QString &name)
{
    if (name == m_imageName)
        return;
    m_imageName = name;
    m_image = RowPictures::image(name);
    update();
}

void RowImageButton::setTitleLeftInset(qreal inset)
{
    m_titleInset = inset;
    update();
}

void RowImageButton::setTitleColor(const QColor &color)
{
    m_titleColor = color;
    update();
}

void RowImageButton::setTitlePoints(qreal points)
{
    m_titlePoints = points;
    update();
}

void RowImageButton::setImageSize(const QSizeF &size)
{
    m_imageSize = size;
    update();
}

void RowImageButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QString title = text();
    if (!m_image.isNull()) {
        const QSizeF natural = m_image.deviceIndependentSize();
        QSizeF size = m_imageSize.isEmpty() ? natural.scaled(QSizeF(this->size()), Qt::KeepAspectRatio) : m_imageSize;
        size = size.boundedTo(QSizeF(this->size()));
        // With a title the picture sits at the left; alone it is centred.
        const qreal x = title.isEmpty() ? (width() - size.width()) / 2 : 0;
        p.drawImage(QRectF(QPointF(x, (height() - size.height()) / 2), size), m_image);
    }
    if (!title.isEmpty()) {
        p.setFont(RowText::font(m_titlePoints));
        p.setPen(m_titleColor);
        p.drawText(QRectF(m_titleInset, 0, width() - m_titleInset, height()), Qt::AlignLeft | Qt::AlignVCenter, title);
    }
    if (isDown() && (!m_image.isNull() || !title.isEmpty())) {
        p.setOpacity(0.12);
        p.fillRect(rect(), Qt::black);
    }
}
