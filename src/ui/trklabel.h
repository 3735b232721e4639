#pragma once

#include "platform/widgets/label.h"

#include <QColor>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QTextLayout>
#include <QUrl>

#include <functional>
#include <memory>

class TRKLabel;

// One link found in a label's text: a web address (kind 32) or a mobile
// number (kind 2048), with its range in UTF-16 units of the text.
struct TRKLinkRecord
{
    enum Kind { Link = 32, PhoneNumber = 2048 };
    Kind kind = Link;
    int start = 0;
    int length = 0;
    QUrl url;            // Link; empty when the text is no valid URL
    QString phoneNumber; // PhoneNumber

    [[nodiscard]] bool contains(int position) const { return start <= position && position <= start + length; }
};

// A text with its look per character range, as the label draws it.
struct TRKAttributedText
{
    QString text;
    QList<QTextLayout::FormatRange> formats;
    [[nodiscard]] QTextCharFormat formatAt(int position) const;
};

// Told about taps on the links of a label. Both are optional: the defaults
// do nothing.
class TRKLabelDelegate
{
public:
    virtual ~TRKLabelDelegate() = default;
    // A web address was tapped.
    virtual void TRKLabel(::TRKLabel *label, const QUrl &url) { Q_UNUSED(label) Q_UNUSED(url) }
    // A mobile number was tapped.
    virtual void TRKLabel(::TRKLabel *label, const QString &number) { Q_UNUSED(label) Q_UNUSED(number) }
};

// A label that draws its plain text itself, underlines the web addresses
// (grey) and mobile numbers (text colour) it finds, and reports a tap on
// one of them to its delegate. Text is always ArialMT 15, laid out from the
// top-left; the label's own font and alignment play no part.
class TRKLabel : public qh::Label
{
    Q_OBJECT
public:
    explicit TRKLabel(const QRectF &frame = {}, QWidget *parent = nullptr);
    ~TRKLabel() override;

    [[nodiscard]] static QFont textFont();

    [[nodiscard]] TRKAttributedText setLink(const QString &text);
    void addLinkToRange(int start, int length, const QUrl &url);
    void addPhoneNumToRange(int start, int length, const QString &number);
    void drawTextInRect(QPainter *painter, const QRectF &rect);
    [[nodiscard]] const TRKLinkRecord *getLinkWithPoint(const QPointF &point) const;
    [[nodiscard]] const TRKLinkRecord *checkingLinkTypeWithCilckInLocation(int position) const;
    // Reports the link at `point` to the delegate, as a finished tap does.
    void handleTap(const QPointF &point);

    [[nodiscard]] static QSizeF getTextSize(const QString &text, const QSizeF &maxSize);

    void setAttributedTextColor(const QColor &color) { m_attributedTextColor = color; }
    [[nodiscard]] QColor getAttributedTextColor() const;
    void reload();
    void getUISize(std::function<void(QSizeF)> block) { m_getLabelSize = std::move(block); }

    [[nodiscard]] QList<TRKLinkRecord> links() const { return m_links; }
    void setLinks(const QList<TRKLinkRecord> &links) { m_links = links; }
    [[nodiscard]] TRKAttributedText content() const { return m_content; }
    [[nodiscard]] ::TRKLabelDelegate *labelDelegate() const;
    // Not kept alive by the label; a delegate that is a QObject is forgotten
    // when it goes away.
    void setTRKLabelDelegate(::TRKLabelDelegate *delegate);
    [[nodiscard]] bool isTextColor() const { return m_isTextColor; }
    void setIsTextColor(bool value) { m_isTextColor = value; }

    // Whether the label has drawn its current text (hit tests need it).
    [[nodiscard]] bool hasFrame() const { return m_frame != nullptr; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QList<TRKLinkRecord> m_links;
    TRKAttributedText m_content;
    QColor m_attributedTextColor;
    ::TRKLabelDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsObject = false;
    std::unique_ptr<QTextLayout> m_frame;
    std::function<void(QSizeF)> m_getLabelSize;
    bool m_isTextColor = false;
    bool m_pressedOnLink = false;
};
