/*
 * Draws the label's plain text through a private QTextLayout and turns web addresses and mobile
 * numbers in it into tappable ranges. Each paint runs setLink, which rebuilds the link records in
 * m_links and the per-run formats, then lays the text out again into m_frame. Hit tests read
 * m_frame and m_links, so until the current text has been painted, taps find nothing. A press is
 * accepted only on a link, and only that press's release reaches the delegate.
 */
#include "trklabel.h"

#include "core/qsnregular.h"
#include "platform/widgets/label.h"

#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTextOption>

namespace {

// Each line takes the full width and sits just below the previous one. The caller owns the
// returned layout. Breaking anywhere lets a long address wrap mid-word.
QTextLayout *layoutText(const TRKAttributedText &content, qreal width)
{
    auto *layout = new QTextLayout(content.text, TRKLabel::textFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setFormats(content.formats);
    layout->beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    return layout;
}

} // namespace

// Ranges are half-open [start, start + length); the first match wins, and a position outside every
// range gets a default format.
QTextCharFormat TRKAttributedText::formatAt(int position) const
{
    for (const auto &range : formats) {
        if (position >= range.start && position < range.start + range.length)
            return range.format;
    }
    return {};
}

TRKLabel::TRKLabel(const QRectF &frame, QWidget *parent)
    : qh::Label(parent)
{
    setGeometry(frame.toRect());
    setAttribute(Qt::WA_TranslucentBackground);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
}

TRKLabel::~TRKLabel() = default;

QFont TRKLabel::textFont()
{
    QFont font(QStringLiteral("ArialMT"));
    font.setFamilies({QStringLiteral("ArialMT"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(15);
    return font;
}

QColor TRKLabel::getAttributedTextColor() const
{
    return m_attributedTextColor.isValid() ? m_attributedTextColor : QColor(Qt::black);
}

TRKLabelDelegate *TRKLabel::labelDelegate() const
{
    // A QObject delegate is watched through the QPointer, so once it is destroyed this returns
    // null. Any other delegate is returned as stored.
    if (m_delegateIsObject && !m_delegateObject)
        return nullptr;
    return m_delegate;
}

void TRKLabel::setTRKLabelDelegate(::TRKLabelDelegate *delegate)
{
    m_delegate = delegate;
    // Null for delegates that are not QObjects, which leaves m_delegateIsObject false.
    m_delegateObject = dynamic_cast<QObject *>(delegate);
    m_delegateIsObject = m_delegateObject != nullptr;
}

void TRKLabel::addLinkToRange(int start, int length, const QUrl &url)
{
    TRKLinkRecord record;
    record.kind = TRKLinkRecord::Link;
    record.start = start;
    record.length = length;
    record.url = url;
    m_links.append(record);
}

void TRKLabel::addPhoneNumToRange(int start, int length, const QString &number)
{
    TRKLinkRecord record;
    record.kind = TRKLinkRecord::PhoneNumber;
    record.start = start;
    record.length = length;
    record.phoneNumber = number;
    m_links.append(record);
}

TRKAttributedText TRKLabel::setLink(const QString &input)
{
    // Each call replaces the records rather than adding to them.
    m_links.clear();
    const QString text = qh::cappedText(input);
    const int n = int(text.size());
    // One look per character; a later rule wins where rules overlap.
    struct Look
    {
        QColor color;
        bool underline = false;
    };
    QList<Look> looks(n, Look{getAttributedTextColor(), false});

    for (const QRegularExpressionMatch &m : QSNRegular::getUrlWithString(text)) {
        const int start = int(m.capturedStart(0));
        const int length = int(m.capturedLength(0));
        for (int i = start; i < start + length && i < n; ++i)
            looks[i] = Look{QColor::fromRgbF(0.5f, 0.5f, 0.5f), true};
        const QUrl url(m.captured(0), QUrl::StrictMode);
        // A match that is not a strict URL is still recorded, with an empty QUrl.
        addLinkToRange(start, length, url.isValid() ? url : QUrl());
    }
    for (const QRegularExpressionMatch &m : QSNRegular::getMobileNumWithString(text)) {
        const int start = int(m.capturedStart(0));
        const int length = int(m.capturedLength(0));
        for (int i = start; i < start + length && i < n; ++i)
            looks[i] = Look{getAttributedTextColor(), true};
        addPhoneNumToRange(start, length, m.captured(0));
    }

    TRKAttributedText out;
    out.text = text;
    const QFont font = textFont();
    int i = 0;
    while (i < n) {
        int j = i + 1;
        while (j < n && looks[j].color == looks[i].color && looks[j].underline == looks[i].underline)
            ++j;
        QTextLayout::FormatRange range;
        range.start = i;
        range.length = j - i;
        range.format.setFont(font);
        range.format.setForeground(looks[i].color);
        range.format.setFontUnderline(looks[i].underline);
        out.formats.append(range);
        i = j;
    }
    return out;
}

void TRKLabel::drawTextInRect(QPainter *painter, const QRectF &rect)
{
    // Clearing the records and the layout makes every later hit test return null.
    if (text().isEmpty()) {
        m_links.clear();
        m_content = {};
        m_frame.reset();
        return;
    }
    m_content = setLink(text());
    m_frame.reset(layoutText(m_content, rect.width()));
    // With a null painter, the content and layout are still rebuilt, just not drawn.
    if (painter)
        m_frame->draw(painter, rect.topLeft());
}

void TRKLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawTextInRect(&painter, QRectF(rect()));
}

const TRKLinkRecord *TRKLabel::getLinkWithPoint(const QPointF &point) const
{
    if (!m_frame)
        return nullptr;
    for (int i = 0; i < m_frame->lineCount(); ++i) {
        const QTextLine line = m_frame->lineAt(i);
        const qreal baseline = line.y() + line.ascent();
        // Picks the first line whose baseline is at or below the point. With 18-point lines and a
        // 14-point ascent, y = 16 falls to the second line (baseline 32). A point below the last
        // baseline hits nothing.
        if (point.y() <= baseline && line.x() <= point.x()) {
            const int position = line.xToCursor(point.x() - line.x());
            return checkingLinkTypeWithCilckInLocation(position);
        }
    }
    return nullptr;
}

const TRKLinkRecord *TRKLabel::checkingLinkTypeWithCilckInLocation(int position) const
{
    for (const TRKLinkRecord &record : m_links) {
        // The end is inclusive, so the cursor position right after a range's last character (the
        // right half of that character) still counts as inside it.
        if (record.contains(position))
            return &record;
    }
    return nullptr;
}

void TRKLabel::handleTap(const QPointF &point)
{
    const TRKLinkRecord *record = getLinkWithPoint(point);
    if (!record)
        return;
    ::TRKLabelDelegate *delegate = labelDelegate();
    if (!delegate)
        return;
    // Copies: the delegate may change the label's text.
    if (record->kind == TRKLinkRecord::PhoneNumber) {
        const QString number = record->phoneNumber;
        delegate->TRKLabel(this, number);
    } else {
        const QUrl url = record->url;
        delegate->TRKLabel(this, url);
    }
}

void TRKLabel::mousePressEvent(QMouseEvent *event)
{
    // Touches outside links go on to the views behind, such as the cell.
    m_pressedOnLink = event->button() == Qt::LeftButton && getLinkWithPoint(event->position());
    if (m_pressedOnLink)
        event->accept();
    else
        event->ignore();
}

void TRKLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressedOnLink) {
        event->ignore();
        return;
    }
    // The flag is cleared before the delegate runs, so a reentrant event sees a fresh state.
    m_pressedOnLink = false;
    event->accept();
    handleTap(event->position());
}

QSizeF TRKLabel::getTextSize(const QString &text, const QSizeF &maxSize)
{
    TRKAttributedText content;
    content.text = qh::cappedText(text);
    // Measured without link formats, in the fixed text font.
    std::unique_ptr<QTextLayout> layout(layoutText(content, maxSize.width()));
    qreal width = 0;
    qreal height = 0;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        // Only whole lines that fit the height count.
        if (height + line.height() > maxSize.height() && i > 0)
            break;
        width = qMax(width, line.naturalTextWidth());
        height += line.height();
    }
    // Both sides are rounded up, then capped at maxSize.
    return QSizeF(qMin(std::ceil(width), maxSize.width()), qMin(std::ceil(height), maxSize.height()));
}

void TRKLabel::reload()
{
    // An immediate layout pass, without asking for a redraw.
    ensurePolished();
    if (QLayout *l = layout())
        l->activate();
}
