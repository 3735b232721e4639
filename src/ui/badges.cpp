/*
 * Three badge widgets. QSNBadgeView is a blue label with white 8-pixel text and rounded corners
 * whose width is refitted to each new count. BadgePill paints a rounded pill sized to its text
 * inside its own frame. ZRBadgeButton creates a BadgePill and a red dot image on first use,
 * attaches each as an overhang reaching outside the button, and keeps at most one of them shown: a
 * positive badge hides the dot, and showing the dot resets the badge to 0. layoutSubviews
 * refreshes both overhangs after every change and on layout, resize and child-added events.
 */
#include "badges.h"

#include "core/qscommon.h"
#include "platform/views/overhang.h"
#include "platform/widgets/imageview.h"
#include "platform/views/pictures.h"
#include "uimetrics.h"
#include "viewcategories.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

QSNBadgeView::QSNBadgeView(const QRectF &frame, QWidget *parent)
    : QLabel(parent)
{
    setGeometry(frame.toRect());
    __configuseLabel();
}

void QSNBadgeView::__configuseLabel()
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    pal.setColor(QPalette::Window, QColor(112, 173, 235));
    setPalette(pal);
    setAutoFillBackground(true);
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    QFont f = font();
    f.setPixelSize(8);
    setFont(f);
    UIViewAddition::addCornerRadius(this, 5);
}

void QSNBadgeView::setCommentCount(qint64 count)
{
    setText(QString::number(count));
    // setText leaves the width as it was; textSize refits it to the new number.
    textSize();
}

void QSNBadgeView::textSize()
{
    const QSizeF measured = QSCommon::boudingRectWithSize(QSizeF(UIMetrics::screenWidth(), 10), text(), 8);
    UIViewAddition::setWidth(this, measured.width() + 10);
}

BadgePill::BadgePill(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BadgePill::setText(const QString &text)
{
    m_text = text;
    update();
}

void BadgePill::setBadgeColor(const QColor &color)
{
    m_color = color;
    update();
}

void BadgePill::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

void BadgePill::setTextFont(const QFont &font)
{
    m_font = font;
    update();
}

void BadgePill::setInnerMargin(qreal margin)
{
    m_margin = margin;
    update();
}

void BadgePill::setHorizontalAlignment(Qt::Alignment alignment)
{
    // Vertical bits are dropped, so only left, right or the centred default affect pillRect.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

QRectF BadgePill::pillRect() const
{
    const QFontMetricsF fm(m_font);
    const qreal h = height();
    // No minimum width: as wide as the text and its margin, never narrower
    // than a circle.
    const qreal w = qMin<qreal>(width(), qMax(h, fm.horizontalAdvance(m_text) + 2 * m_margin));
    // With height 16, margin 4 and text 7 wide the pill is max(16, 15) = 16 wide, a circle; in a
    // 40-wide frame it starts at x = 12 centred, 24 right-aligned, 0 left-aligned.
    qreal x = (width() - w) / 2;
    if (m_alignment & Qt::AlignRight)
        x = width() - w;
    else if (m_alignment & Qt::AlignLeft)
        x = 0;
    return QRectF(x, 0, w, h);
}

void BadgePill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = pillRect();
    p.setPen(Qt::NoPen);
    p.setBrush(m_color);
    // A corner radius of half the height rounds both ends fully, so a pill as wide as it is tall
    // is drawn as a circle.
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setPen(m_textColor);
    p.setFont(m_font);
    p.drawText(r, Qt::AlignCenter, m_text);
}

ZRBadgeButton::ZRBadgeButton(const QRectF &frame, QWidget *parent)
    : QPushButton(parent)
{
    setFlat(true);
    setGeometry(frame.toRect());
}

void ZRBadgeButton::setBadge(qint64 badge)
{
    m_badge = badge;
    if (!m_badgeView) {
        // It sticks out above the button: drawn as an overhang so the
        // button does not clip its top.
        m_badgeView = new BadgePill;
        m_badgeView->setHorizontalAlignment(Qt::AlignRight);
        m_badgeView->setBadgeColor(QColor(222, 65, 46));
        QFont f = font();
        f.setBold(true);
        f.setPixelSize(12);
        m_badgeView->setTextFont(f);
        m_badgeView->setTextColor(Qt::white);
        m_badgeView->setText(QStringLiteral("0"));
        m_badgeView->setInnerMargin(4);
        // Attached hidden, spanning the button's full width from 4 above its top and 16 high;
        // right alignment puts the pill at the right end of that strip.
        qh::Overhang::attach(this, m_badgeView, QRectF(0, -4, width(), 16))->setShown(false);
    }
    if (badge > 0) {
        // The number and the dot exclude each other: showing a number turns the dot off first.
        if (m_dotView)
            setShowDotBadge(false);
        // Shown as a 32-bit number, as the badge has always formatted it.
        m_badgeView->setText(QString::number(qint32(badge)));
        qh::Overhang::of(m_badgeView)->setShown(true);
    } else {
        // Zero or a negative value hides the pill and puts its text back to 0.
        qh::Overhang::of(m_badgeView)->setShown(false);
        m_badgeView->setText(QStringLiteral("0"));
    }
    layoutSubviews();
}

void ZRBadgeButton::setShowDotBadge(bool show)
{
    m_showDotBadge = show;
    if (!m_dotView) {
        // Half of the dot lies beyond the button's right edge.
        m_dotView = new qh::ImageView;
        const QSize natural = qh::Pictures::naturalSize(QStringLiteral("dot_red"));
        m_dotView->setImage(qh::Pictures::image(QStringLiteral("dot_red")));
        // The dot keeps its natural size, placed at the top with its left edge half its height
        // short of the button's right edge.
        qh::Overhang::attach(this, m_dotView, QRectF(QPointF(width() - natural.height() / 2.0, 0), QSizeF(natural)))
            ->setShown(false);
    }
    if (show) {
        // Only called once the pill exists, so showing the dot never creates a number badge.
        if (m_badgeView)
            setBadge(0);
        qh::Overhang::of(m_dotView)->setShown(true);
    } else {
        qh::Overhang::of(m_dotView)->setShown(false);
    }
    layoutSubviews();
}

void ZRBadgeButton::layoutSubviews()
{
    // The number badge lies over the dot.
    // (Called while an overhang is still being attached: it may be missing.)
    if (qh::Overhang *dot = qh::Overhang::of(m_dotView))
        dot->update();
    if (qh::Overhang *badge = qh::Overhang::of(m_badgeView))
        badge->update();
}

bool ZRBadgeButton::event(QEvent *event)
{
    // The base class handles the event first and its result is returned unchanged; layout, resize
    // and child-added events then also refresh both overhangs.
    const bool handled = QPushButton::event(event);
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded)
        layoutSubviews();
    return handled;
}
