/*
 * Draws a navigation bar button by hand. When it has a picture, that picture is centred inside the
 * insets, with an optional second picture shown while pressed. Otherwise it shows its text in the
 * colour from setTextColor, or else in the tint of the nearest enclosing NavigationBar, or else in
 * white. The setters store the value and repaint; setPicture also updates the geometry because
 * sizeHint depends on the picture. The button never takes keyboard focus.
 */
#include "platform/views/barbutton.h"

#include "platform/views/navigationbar.h"

#include <QPainter>

namespace qh {

BarButton::BarButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);
}

BarButton::BarButton(const QString &text, QWidget *parent)
    : BarButton(parent)
{
    setText(text);
}

BarButton::BarButton(const QPixmap &picture, QWidget *parent)
    : BarButton(parent)
{
    setPicture(picture);
}

void BarButton::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    updateGeometry();
    update();
}

void BarButton::setHighlightedPicture(const QPixmap &picture)
{
    m_highlighted = picture;
    update();
}

void BarButton::setPictureInsets(const EdgeInsets &insets)
{
    m_pictureInsets = insets;
    update();
}

void BarButton::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

QSize BarButton::sizeHint() const
{
    // A picture gives its own size with a floor of 25×40; a 20×20 icon gives 25×40. Text gives its
    // advance plus 16 px of padding, at least 40 wide, always 40 tall.
    if (!m_picture.isNull()) {
        const QSizeF s = m_picture.deviceIndependentSize();
        return QSize(qMax(25, int(s.width())), qMax(40, int(s.height())));
    }
    const int w = fontMetrics().horizontalAdvance(text()) + 16;
    return QSize(qMax(40, w), 40);
}

void BarButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool pressed = isDown();
    const QPixmap pic = (pressed && !m_highlighted.isNull()) ? m_highlighted : m_picture;
    if (!pic.isNull()) {
        // The picture is centred in the inset rectangle, as bar items place
        // their icons; insets may be negative to pull it outwards.
        const QRectF area = m_pictureInsets.inset(QRectF(rect()));
        QSizeF s = pic.deviceIndependentSize();
        // A picture larger than the button is scaled down to the whole button, not the inset area,
        // keeping its aspect. For example, 60×30 in a 40×40 button becomes 40×20.
        if (s.width() > width() || s.height() > height())
            s.scale(size(), Qt::KeepAspectRatio);
        QRectF target(area.center().x() - s.width() / 2, area.center().y() - s.height() / 2, s.width(), s.height());
        // Pulled outwards no further than the button's own edges, which
        // would cut the picture off.
        target.moveLeft(qBound(0.0, target.left(), qMax(0.0, width() - s.width())));
        target.moveTop(qBound(0.0, target.top(), qMax(0.0, height() - s.height())));
        // Without a pressed picture, pressing is shown by drawing the normal one at half opacity.
        if (pressed && m_highlighted.isNull())
            p.setOpacity(0.5);
        p.drawPixmap(target, pic, QRectF(pic.rect()));
        return;
    }
    QColor color = m_textColor;
    if (!color.isValid()) {
        color = Qt::white;
        // Searches every ancestor, so a button nested deeper inside the bar still takes the bar's
        // tint.
        for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
            if (auto *bar = qobject_cast<NavigationBar *>(w)) {
                color = bar->tintColor();
                break;
            }
        }
    }
    if (pressed || !isEnabled())
        color.setAlphaF(color.alphaF() * 0.5);
    p.setPen(color);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace qh
