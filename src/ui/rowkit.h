#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QTextOption>
#include <QWidget>

// What the list rows of the feed, search, circle and author pages share:
// the system font in points, the line height rows are measured with, and two cheap
// painted views (a wrapping text and a picture button) so that a scrolled
// list repaints quickly.
namespace RowText {
// The system font of `points` (one point is one pixel of the window).
[[nodiscard]] QFont font(qreal points, bool bold = false);
// Height of one line of that font as rows lay it out: a little under
// 1.2 em, as on the phone (a 17.5-point line stays below 21 points).
[[nodiscard]] qreal lineHeight(qreal points);
// Lines `text` takes wrapped within `width` (0 for an empty text).
[[nodiscard]] int lineCount(const QString &text, qreal width, qreal points,
                            QTextOption::WrapMode wrap = QTextOption::WrapAtWordBoundaryOrAnywhere);
} // namespace RowText

// A painted text of a fixed font size: one line cut with "…", or wrapping
// over at most maxLines lines of RowText::lineHeight.
class RowTextView : public QWidget
{
    Q_OBJECT
public:
    explicit RowTextView(qreal points, QWidget *parent = nullptr);

    void setText(const QString &text);
    [[nodiscard]] QString text() const { return m_text; }
    void setColor(const QColor &color);
    [[nodiscard]] QColor color() const { return m_color; }
    void setMaxLines(int lines); // 1: one line cut at the end
    [[nodiscard]] int maxLines() const { return m_maxLines; }
    void setWrapMode(QTextOption::WrapMode mode);
    [[nodiscard]] QTextOption::WrapMode wrapMode() const { return m_wrap; }
    void setAlignment(Qt::Alignment alignment);
    void setBold(bool bold);
    [[nodiscard]] qreal points() const { return m_points; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_color = QColor(51, 51, 51);
    qreal m_points;
    int m_maxLines = 1;
    bool m_bold = false;
    QTextOption::WrapMode m_wrap = QTextOption::WrapAtWordBoundaryOrAnywhere;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// A button that paints a named row picture (fitted, centred) and an
// optional title after a left inset. The picture's name stays readable.
class RowImageButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit RowImageButton(QWidget *parent = nullptr);

    void setImageName(const QString &name);
    [[nodiscard]] QString imageName() const { return m_imageName; }
    // Left inset of the title (the picture stays at the left edge).
    void setTitleLeftInset(qreal inset);
    [[nodiscard]] qreal titleLeftInset() const { return m_titleInset; }
    void setTitleColor(const QColor &color);
    void setTitlePoints(qreal points);
    // Picture size in points; empty: fitted into the button.
    void setImageSize(const QSizeF &size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_imageName;
    QImage m_image;
    qreal m_titleInset = 0;
    qreal m_titlePoints = 12;
    QColor m_titleColor = QColor(153, 153, 153);
    QSizeF m_imageSize;
};
