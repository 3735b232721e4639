#pragma once

#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace qh {
class ImageView;
}

// The comment-count badge of the article page: a small blue label with
// curved corners that widens itself to fit its number.
class QSNBadgeView : public QLabel
{
    Q_OBJECT
public:
    explicit QSNBadgeView(const QRectF &frame = {}, QWidget *parent = nullptr);

    void setCommentCount(qint64 count);
    // Width := measured width of the text at 8 points (within screen width x
    // 10) + 10; x, y and height stay.
    void textSize();

    [[nodiscard]] QLabel *commentCountlabel() const { return m_commentCountlabel; }
    void setCommentCountlabel(QLabel *label) { m_commentCountlabel = label; }

private:
    void __configuseLabel();
    QPointer<QLabel> m_commentCountlabel;
};

// A pill-shaped number badge: colour, font, text colour, inner margin,
// horizontal alignment inside its frame, and a width that is only as wide
// as its text and margin.
class BadgePill : public QWidget
{
    Q_OBJECT
public:
    explicit BadgePill(QWidget *parent = nullptr);

    void setText(const QString &text);
    [[nodiscard]] QString text() const { return m_text; }
    void setBadgeColor(const QColor &color);
    [[nodiscard]] QColor badgeColor() const { return m_color; }
    void setTextColor(const QColor &color);
    void setTextFont(const QFont &font);
    [[nodiscard]] QFont textFont() const { return m_font; }
    void setInnerMargin(qreal margin);
    void setHorizontalAlignment(Qt::Alignment alignment);
    // The pill's own rectangle inside the frame.
    [[nodiscard]] QRectF pillRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_color;
    QColor m_textColor = Qt::white;
    QFont m_font;
    qreal m_margin = 0;
    Qt::Alignment m_alignment = Qt::AlignHCenter;
};

// A button with either a red number badge at its top right or a red dot on
// its top-right corner, never both.
class ZRBadgeButton : public QPushButton
{
    Q_OBJECT
public:
    explicit ZRBadgeButton(const QRectF &frame = {}, QWidget *parent = nullptr);

    void setBadge(qint64 badge);
    [[nodiscard]] qint64 badge() const { return m_badge; }
    void setShowDotBadge(bool show);
    [[nodiscard]] bool showDotBadge() const { return m_showDotBadge; }

    // Null until first asked for.
    [[nodiscard]] BadgePill *badgeView() const { return m_badgeView; }
    [[nodiscard]] qh::ImageView *dotView() const { return m_dotView; }

protected:
    bool event(QEvent *event) override;

private:
    void layoutSubviews();

    QPointer<BadgePill> m_badgeView;
    QPointer<qh::ImageView> m_dotView;
    qint64 m_badge = 0;
    bool m_showDotBadge = false;
};
