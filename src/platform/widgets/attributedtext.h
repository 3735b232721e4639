#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <memory>

class QPainter;
class QTextDocument;

namespace qh {

// Styled text made of runs, each with its own font, colour and letter
// spacing (kerning, in points), laid out in paragraphs with an alignment
// and extra line spacing. Drawn and measured through QTextDocument.
class AttributedText
{
public:
    struct Run
    {
        QString text;
        QFont font;
        QColor color = Qt::black;
        qreal kerning = 0;       // extra points between letters
        bool underline = false;
        bool strikeOut = false;
        QColor background;       // invalid: none
        QString link;            // href; empty: none
    };

    AttributedText() = default;
    explicit AttributedText(const QString &text, const QFont &font = {}, const QColor &color = Qt::black);

    AttributedText &append(const Run &run);
    AttributedText &append(const QString &text, const QFont &font, const QColor &color, qreal kerning = 0);
    // Restyles the characters [start, start + length) (split runs as needed).
    AttributedText &setColor(int start, int length, const QColor &color);
    AttributedText &setFont(int start, int length, const QFont &font);

    void setLineSpacing(qreal points) { m_lineSpacing = points; }
    [[nodiscard]] qreal lineSpacing() const { return m_lineSpacing; }
    void setAlignment(Qt::Alignment alignment) { m_alignment = alignment; }
    [[nodiscard]] Qt::Alignment alignment() const { return m_alignment; }
    // 0: no limit. Text beyond the last line is cut off.
    void setMaximumLines(int lines) { m_maxLines = lines; }
    [[nodiscard]] int maximumLines() const { return m_maxLines; }

    [[nodiscard]] QList<Run> runs() const { return m_runs; }
    [[nodiscard]] QString plainText() const;
    [[nodiscard]] bool isEmpty() const { return plainText().isEmpty(); }

    // A document laid out for `width` (< 0: no wrapping). Caller owns it.
    [[nodiscard]] std::unique_ptr<QTextDocument> document(qreal width = -1) const;
    // The size the text takes when wrapped at `width` (< 0: one line each
    // paragraph), respecting the line limit.
    [[nodiscard]] QSizeF sizeForWidth(qreal width) const;
    void draw(QPainter *painter, const QRectF &rect) const;

private:
    QList<Run> m_runs;
    qreal m_lineSpacing = 0;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    int m_maxLines = 0;
};

// A label that draws an AttributedText, wrapping at its width.
class AttributedLabel : public QWidget
{
    Q_OBJECT
public:
    explicit AttributedLabel(QWidget *parent = nullptr);

    void setText(const AttributedText &text);
    [[nodiscard]] const AttributedText &text() const { return m_text; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    // Fits the height to the text at the present width.
    void sizeToFit();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AttributedText m_text;
};

} // namespace qh
