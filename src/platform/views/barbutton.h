#pragma once

#include "platform/views/geometry.h"

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

namespace qh {

// A navigation-bar (or any flat) button showing a text or a picture.
// Picture insets shift the picture inside the button the way bar items
// nudge their icons (a left inset of -10 moves it 10 points left).
class BarButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit BarButton(QWidget *parent = nullptr);
    explicit BarButton(const QString &text, QWidget *parent = nullptr);
    explicit BarButton(const QPixmap &picture, QWidget *parent = nullptr);

    [[nodiscard]] QPixmap picture() const { return m_picture; }
    void setPicture(const QPixmap &picture);
    [[nodiscard]] QPixmap highlightedPicture() const { return m_highlighted; }
    void setHighlightedPicture(const QPixmap &picture);

    [[nodiscard]] EdgeInsets pictureInsets() const { return m_pictureInsets; }
    void setPictureInsets(const EdgeInsets &insets);

    // Text colour; an invalid colour follows the bar's tint.
    [[nodiscard]] QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
    QPixmap m_highlighted;
    EdgeInsets m_pictureInsets;
    QColor m_textColor;
};

} // namespace qh
