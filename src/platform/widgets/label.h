#pragma once

#include <QLabel>
#include <QString>

// Header-only on purpose: the page and list views build their stock labels
// from it too, and they do not link the widgets library.
namespace qh {

// The most characters a label lays out. Far more than a row or a page shows;
// a longer text (a hostile comment of 200,000 characters) would cost the
// main thread a visible stall at every layout.
inline constexpr qsizetype kLabelTextCap = 2000;

// `text` cut to at most `cap` UTF-16 units, never inside a surrogate pair,
// with "…" marking the cut.
[[nodiscard]] inline QString cappedText(const QString &text, qsizetype cap = kLabelTextCap)
{
    if (text.size() <= cap)
        return text;
    qsizetype end = qMax<qsizetype>(0, cap - 1);
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end) + QChar(0x2026);
}

// The kit's label: its text is plain text whatever it holds, since most of
// what labels show comes from replies, web pages or other users, and a
// QLabel left to guess would render "<img src=...>" as markup and load the
// named file on the main thread. The app's own fixed markup asks for rich
// text explicitly.
//
// It never lays out more than the cap: QLabel::setText is not virtual, so a
// caller holding a plain QLabel pointer sets the whole text; the label then
// cuts it before its first measure, paint or event (every layout of a label
// goes through one of them).
class Label : public QLabel
{
public:
    explicit Label(QWidget *parent = nullptr)
        : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
    }
    explicit Label(const QString &text, QWidget *parent = nullptr)
        : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setText(text);
    }

    // Shows `text` cut to the layout cap.
    void setText(const QString &text) { QLabel::setText(cappedText(text)); }

    [[nodiscard]] QSize sizeHint() const override
    {
        capHeldText();
        return QLabel::sizeHint();
    }
    [[nodiscard]] QSize minimumSizeHint() const override
    {
        capHeldText();
        return QLabel::minimumSizeHint();
    }
    [[nodiscard]] int heightForWidth(int width) const override
    {
        capHeldText();
        return QLabel::heightForWidth(width);
    }

protected:
    bool event(QEvent *event) override
    {
        capHeldText();
        return QLabel::event(event);
    }

private:
    void capHeldText() const
    {
        if (QLabel::text().size() > kLabelTextCap)
            const_cast<Label *>(this)->QLabel::setText(cappedText(QLabel::text()));
    }
};

} // namespace qh
