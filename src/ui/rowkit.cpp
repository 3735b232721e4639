/*
 * Supplies the row font and line metrics, and two painted widgets that use them. RowText::font
 * turns a layout size in points into a QFont whose pixel size matches. lineHeight and lineCount
 * let callers size rows the same way RowTextView later paints them. RowTextView draws either one
 * elided line or up to m_maxLines wrapped lines, each one lineHeight apart. RowImageButton draws a
 * named picture and an optional title, dimmed when disabled and shaded while pressed.
 */
#include "rowkit.h"

#include "platform/views/pictures.h"

#include "platform/base/theme.h"
#include "platform/widgets/label.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>

#include <cmath>

namespace RowText {

QFont font(qreal points, bool bold)
{
    QFont f = QGuiApplication::font();
    // Points of the phone layout are pixels of the window.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    // Converts the wanted pixel size into a point size for the screen's logical DPI. For example,
    // 17.5 at 96 dpi becomes 17.5 * 72 / 96 = 13.125 pt, which renders 17.5 pixels high. A missing
    // screen or a DPI of 0 or below falls back to 96.
    f.setPointSizeF(points * 72.0 / (dpi > 0 ? dpi : 96.0));
    f.setBold(bold);
    return f;
}

qreal lineHeight(qreal points)
{
    // For example, 17.5 gives 20.825, just under 21.
    return points * 1.19;
}

int lineCount(const QString &text, qreal width, qreal points, QTextOption::WrapMode wrap)
{
    // A width of 0 or less yields 0 lines, whatever the text holds.
    if (text.isEmpty() || width <= 0)
        return 0;
    // Lays out in the regular weight, so a bold RowTextView can wrap differently from this count.
    QTextLayout layout(text, font(points));
    QTextOption option;
    option.setWrapMode(wrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(false);
    int lines = 0;
    layout.beginLayout();
    // Each createLine call takes as much of the remaining text as fits the width. The loop stops
    // when no text is left, so the count equals the number of wrapped lines.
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
    // The capped form is stored and compared, so setting the same text again causes no repaint.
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
    // Values below 1 are raised to 1, which selects the single elided line.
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
    // Centres the font's own height inside the row's line height, then adds the ascent to reach
    // the baseline. For example, with lineHeight 20.825, height 21 and ascent 17, the result is
    // -0.0875 + 17 ≈ 16.9.
    const qreal baselineOffset = (lineHeight - fm.height()) / 2 + fm.ascent();
    if (m_maxLines == 1) {
        const QString shown = fm.elidedText(m_text, Qt::ElideRight, width());
        const qreal w = fm.horizontalAdvance(shown);
        qreal x = 0;
        // Only the single-line branch applies the alignment. Any vertical flag other than
        // AlignVCenter draws at the top.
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
        // Trailing newlines are dropped before drawing.
        while (piece.endsWith(QLatin1Char('\n')))
            piece.chop(1);
        // Lines go from the top at steps of lineHeight, starting at x 0, whatever the alignment.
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
    // The same name returns early, so the picture is not looked up again.
    if (name == m_imageName)
        return;
    m_imageName = name;
    m_image = qh::Pictures::image(name);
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
    // Off, as while its request is out, it shows faded.
    if (!isEnabled())
        p.setOpacity(0.4);
    if (!m_image.isNull()) {
        const QSizeF natural = m_image.deviceIndependentSize();
        // With no size set, the picture's natural size is scaled to fit the button with its aspect
        // kept. A size that is set is used as given. Either way it is then capped to the button
        // size.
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
    // The pressed shade replaces the 0.4 disabled opacity. It is drawn only when there is a
    // picture or a title to shade.
    if (isDown() && (!m_image.isNull() || !title.isEmpty())) {
        p.setOpacity(0.12);
        p.fillRect(rect(), Qt::black);
    }
}
