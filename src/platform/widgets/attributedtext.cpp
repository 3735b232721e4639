/*
 * Builds styled text from a list of runs, restyles character ranges by splitting runs, and turns
 * the runs into a QTextDocument that both measuring and painting use. sizeForWidth lays out a
 * fresh document and cuts its height at the line limit. draw builds another document and clips the
 * painting to that measured height. AttributedLabel holds one text, gives layouts a height for
 * each width from it, and paints it into its whole rect.
 */
#include "platform/widgets/attributedtext.h"

#include "platform/widgets/label.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace qh {

AttributedText::AttributedText(const QString &text, const QFont &font, const QColor &color)
{
    append(text, font, color);
}

AttributedText &AttributedText::append(const Run &run)
{
    // Empty runs are dropped, so appending an empty string changes nothing.
    if (!run.text.isEmpty())
        m_runs.append(run);
    return *this;
}

AttributedText &AttributedText::append(const QString &text, const QFont &font, const QColor &color, qreal kerning)
{
    Run r;
    r.text = text;
    r.font = font;
    r.color = color;
    r.kerning = kerning;
    return append(r);
}

QString AttributedText::plainText() const
{
    QString s;
    for (const Run &r : m_runs)
        s += r.text;
    return s;
}

namespace {
// Splits runs so that [start, end) begins and ends on run boundaries, then
// applies `change` to the runs inside.
template<typename Change>
void restyle(QList<AttributedText::Run> &runs, int start, int length, Change change)
{
    // A negative start or a length of zero or less leaves the runs untouched.
    if (length <= 0 || start < 0)
        return;
    const int end = start + length;
    QList<AttributedText::Run> out;
    int pos = 0;
    for (const AttributedText::Run &r : runs) {
        // rs and re are the run's offsets in the plain text, and [a, b) is its overlap with the
        // range. For runs "Hello" (0..5) and " world" (5..11) with start 3 and length 4 (end 7),
        // the first run splits into "Hel" and a changed "lo". The second splits into a changed "
        // w" and "orld". Runs outside the range pass through as they are.
        const int rs = pos, re = pos + int(r.text.size());
        pos = re;
        const int a = qMax(rs, start), b = qMin(re, end);
        if (a >= b) {
            out << r;
            continue;
        }
        if (a > rs) {
            AttributedText::Run head = r;
            head.text = r.text.mid(0, a - rs);
            out << head;
        }
        AttributedText::Run mid = r;
        mid.text = r.text.mid(a - rs, b - a);
        change(mid);
        out << mid;
        if (b < re) {
            AttributedText::Run tail = r;
            tail.text = r.text.mid(b - rs);
            out << tail;
        }
    }
    // Neighbouring runs are not merged back, so repeated restyles leave more, shorter runs.
    runs = out;
}
} // namespace

AttributedText &AttributedText::setColor(int start, int length, const QColor &color)
{
    restyle(m_runs, start, length, [&](Run &r) { r.color = color; });
    return *this;
}

AttributedText &AttributedText::setFont(int start, int length, const QFont &font)
{
    restyle(m_runs, start, length, [&](Run &r) { r.font = font; });
    return *this;
}

std::unique_ptr<QTextDocument> AttributedText::document(qreal width) const
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setDocumentMargin(0);
    doc->setUndoRedoEnabled(false);
    if (!m_runs.isEmpty())
        doc->setDefaultFont(m_runs.first().font);
    QTextOption option = doc->defaultTextOption();
    option.setAlignment(m_alignment);
    // A negative width means no wrapping and no text width. setTextWidth only ever gets a width of
    // zero or more.
    option.setWrapMode(width < 0 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc->setDefaultTextOption(option);
    if (width >= 0)
        doc->setTextWidth(width);

    QTextCursor cursor(doc.get());
    QTextBlockFormat block;
    block.setAlignment(m_alignment);
    // At zero or below, the font's own line height stands. LineDistanceHeight adds m_lineSpacing
    // between lines.
    if (m_lineSpacing > 0)
        block.setLineHeight(m_lineSpacing, QTextBlockFormat::LineDistanceHeight);
    cursor.setBlockFormat(block);
    // Laid out and measured no further than a label goes.
    qsizetype room = kLabelTextCap;
    for (const Run &run : m_runs) {
        if (room <= 0)
            break;
        Run r = run;
        // room counts the characters left across all runs. Once it reaches zero, the remaining
        // runs are skipped.
        if (r.text.size() > room)
            r.text = cappedText(r.text, room);
        room -= r.text.size();
        QTextCharFormat f;
        f.setFont(r.font);
        f.setForeground(r.color);
        if (r.kerning != 0)
            f.setFontLetterSpacingType(QFont::AbsoluteSpacing), f.setFontLetterSpacing(r.kerning);
        f.setFontUnderline(r.underline);
        f.setFontStrikeOut(r.strikeOut);
        if (r.background.isValid())
            f.setBackground(r.background);
        if (!r.link.isEmpty()) {
            f.setAnchor(true);
            f.setAnchorHref(r.link);
        }
        // Paragraph breaks keep the block format (line spacing, alignment).
        const QStringList parts = r.text.split(QLatin1Char('\n'));
        // Each '\n' opens a new block with the same block format, so "a\nb" gives two blocks.
        for (int i = 0; i < parts.size(); ++i) {
            if (i > 0)
                cursor.insertBlock(block);
            cursor.insertText(parts.at(i), f);
        }
    }
    return doc;
}

QSizeF AttributedText::sizeForWidth(qreal width) const
{
    if (m_runs.isEmpty())
        return {0, 0};
    auto doc = document(width);
    doc->documentLayout(); // lays out
    QSizeF size(doc->idealWidth(), doc->size().height());
    if (width >= 0)
        size.setWidth(qMin(size.width(), width));
    // Walks blocks and their lines until m_maxLines lines are counted. bottom is the lower edge of
    // the last counted line. With a limit of 2 and 20-pixel lines in one block, bottom is 40.
    if (m_maxLines > 0) {
        int lines = 0;
        qreal bottom = 0;
        for (QTextBlock b = doc->begin(); b.isValid() && lines < m_maxLines; b = b.next()) {
            QTextLayout *layout = b.layout();
            const QPointF origin = doc->documentLayout()->blockBoundingRect(b).topLeft();
            for (int i = 0; i < layout->lineCount() && lines < m_maxLines; ++i, ++lines) {
                const QTextLine line = layout->lineAt(i);
                bottom = origin.y() + line.y() + line.height();
            }
        }
        size.setHeight(qMin(size.height(), bottom));
    }
    // Rounds up to whole pixels so integer widget sizes do not cut the last line.
    return QSizeF(std::ceil(size.width()), std::ceil(size.height()));
}

void AttributedText::draw(QPainter *painter, const QRectF &rect) const
{
    if (m_runs.isEmpty() || !painter)
        return;
    auto doc = document(rect.width());
    // This is measured separately from doc, on a second document, to get the height the line limit
    // allows.
    const QSizeF size = sizeForWidth(rect.width());
    painter->save();
    painter->translate(rect.topLeft());
    // The clip cuts off lines beyond the line limit as well as anything below rect.
    const QRectF clip(0, 0, rect.width(), qMin(rect.height(), size.height()));
    painter->setClipRect(clip, Qt::IntersectClip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    doc->documentLayout()->draw(painter, context);
    painter->restore();
}

// ---- AttributedLabel ----

AttributedLabel::AttributedLabel(QWidget *parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts ask heightForWidth because the height depends on the wrapping width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AttributedLabel::setText(const AttributedText &text)
{
    m_text = text;
    setAccessibleName(text.plainText());
    updateGeometry();
    update();
}

QSize AttributedLabel::sizeHint() const
{
    // Before the widget has a width, the text is measured unwrapped.
    return m_text.sizeForWidth(width() > 0 ? width() : -1).toSize();
}

int AttributedLabel::heightForWidth(int width) const
{
    return int(m_text.sizeForWidth(width).height());
}

void AttributedLabel::sizeToFit()
{
    resize(width(), heightForWidth(width()));
}

void AttributedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    m_text.draw(&p, rect());
}

} // namespace qh
