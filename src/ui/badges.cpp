#include "badges.h"

#include "core/qscommon.h"
#include "platform/widgets/imageview.h"
#include "uiimages.h"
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
    QFont f = font();
    f.setPixelSize(8);
    setFont(f);
    UIViewAddition::addCornerRadius(this, 5);
}

void QSNBadgeView::setCommentCount(qint64 count)
{
    setText(QString::number(count));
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
        m_badgeView = new BadgePill(this);
        m_badgeView->setGeometry(QRectF(0, -4, width(), 16).toRect());
        m_badgeView->setHorizontalAlignment(Qt::AlignRight);
        m_badgeView->setBadgeColor(QColor(222, 65, 46));
        QFont f = font();
        f.setBold(true);
        f.setPixelSize(12);
        m_badgeView->setTextFont(f);
        m_badgeView->setTextColor(Qt::white);
        m_badgeView->setText(QStringLiteral("0"));
        m_badgeView->setInnerMargin(4);
        m_badgeView->hide();
    }
    if (badge > 0) {
        if (m_dotView)
            setShowDotBadge(false);
        // Shown as a 32-bit number, as the badge has always formatted it.
        m_badgeView->setText(QString::number(qint32(badge)));
        m_badgeView->show();
    } else {
        m_badgeView->hide();
        m_badgeView->setText(QStringLiteral("0"));
    }
    layoutSubviews();
}

void ZRBadgeButton::setShowDotBadge(bool show)
{
    m_showDotBadge = show;
    if (!m_dotView) {
        m_dotView = new qh::ImageView(this);
        const QSize natural = UIImages::naturalSize(QStringLiteral("dot_red"));
        m_dotView->setImage(UIImages::image(QStringLiteral("dot_red")));
        m_dotView->resize(natural);
        UIViewAddition::setOrigin(m_dotView, QPointF(width() - natural.height() / 2.0, 0));
        m_dotView->hide();
    }
    if (show) {
        if (m_badgeView)
            setBadge(0);
        m_dotView->show();
    } else {
        m_dotView->hide();
    }
    layoutSubviews();
}

void ZRBadgeButton::layoutSubviews()
{
    if (m_dotView)
        m_dotView->raise();
    if (m_badgeView)
        m_badgeView->raise();
}

bool ZRBadgeButton::event(QEvent *event)
{
    const bool handled = QPushButton::event(event);
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded)
        layoutSubviews();
    return handled;
}
