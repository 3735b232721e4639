/*
 * Draws a row of tab buttons and turns a press and release on one of them into itemTapped. TabItem
 * holds what a tab shows; its title, picture and badge setters emit changed, and TabBar ties each
 * item's changed to a repaint, so editing an item redraws the bar. The bar splits its width evenly
 * among the items, paints each one's icon, title and optional badge, and keeps only the selected
 * index, which paint reads to pick colours and pictures.
 */
#include "platform/views/tabbar.h"

#include "platform/views/gestures.h"
#include "platform/views/screenmetrics.h"

#include <QMouseEvent>
#include <QPainter>

namespace qh {

namespace {
constexpr int kIconSide = 25;
constexpr int kTitlePixelSize = 10;
} // namespace

TabItem::TabItem(QObject *parent)
    : QObject(parent)
{
}

void TabItem::setTitle(const QString &title)
{
    m_title = title;
    Q_EMIT changed();
}

void TabItem::setImage(const QPixmap &image)
{
    m_image = image;
    Q_EMIT changed();
}

void TabItem::setSelectedImage(const QPixmap &image)
{
    m_selectedImage = image;
    Q_EMIT changed();
}

void TabItem::setBadgeValue(const QString &badge)
{
    // Null and empty strings compare equal but mean different things here: null is no badge, empty
    // is a dot, so a switch between them must still emit.
    if (m_badge == badge && m_badge.isNull() == badge.isNull())
        return;
    m_badge = badge;
    Q_EMIT changed();
}

TabBar::TabBar(QWidget *parent)
    : QWidget(parent)
    , m_titleColor(146, 146, 146)
    , m_selectedTitleColor(0, 122, 255)
    , m_background(Qt::white)
{
    resize(int(ScreenMetrics::width()), int(ScreenMetrics::kTabBarHeight));
    // Its taps come from the primary button only (the gesture layer keeps the others).
    ensureGestureArena();
}

void TabBar::setItems(const QList<TabItem *> &items)
{
    // Entries may already be null if an item was destroyed; dropped items stop repainting this
    // bar.
    for (const auto &item : std::as_const(m_items)) {
        if (item)
            disconnect(item, nullptr, this, nullptr);
    }
    m_items.clear();
    for (TabItem *item : items) {
        m_items.append(item);
        // Null items still take a slot, so tab indexes keep matching the caller's list; painting
        // skips them.
        if (item)
            connect(item, &TabItem::changed, this, qOverload<>(&QWidget::update));
    }
    // A selection past the new end falls back to the first tab, or to -1 when there are none; a
    // selection of -1 stays -1.
    if (m_selected >= m_items.size())
        m_selected = m_items.isEmpty() ? -1 : 0;
    update();
}

QList<TabItem *> TabBar::items() const
{
    QList<TabItem *> list;
    // Destroyed items come back as nullptr at their old index.
    for (const auto &item : m_items)
        list.append(item.data());
    return list;
}

void TabBar::setSelectedIndex(int index)
{
    if (index < -1 || index >= m_items.size() || index == m_selected)
        return;
    m_selected = index;
    update();
}

void TabBar::setTitleColor(const QColor &color)
{
    m_titleColor = color;
    update();
}

void TabBar::setSelectedTitleColor(const QColor &color)
{
    m_selectedTitleColor = color;
    update();
}

void TabBar::setBackgroundColor(const QColor &color)
{
    m_background = color;
    update();
}

void TabBar::setBackgroundImage(const QPixmap &image)
{
    m_backgroundImage = image;
    update();
}

void TabBar::setShowsTopLine(bool shows)
{
    m_topLine = shows;
    update();
}

QRect TabBar::itemRect(int index) const
{
    const int n = int(m_items.size());
    if (index < 0 || index >= n)
        return {};
    // Integer division makes the slots meet without gaps: width 375 with 4 items gives edges 0,
    // 93, 187, 281, 375.
    const int x0 = width() * index / n;
    const int x1 = width() * (index + 1) / n;
    return QRect(x0, 0, x1 - x0, height());
}

int TabBar::indexAt(const QPoint &pos) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (itemRect(i).contains(pos))
            return i;
    }
    return -1;
}

QSize TabBar::sizeHint() const
{
    return QSize(int(ScreenMetrics::width()), int(ScreenMetrics::kTabBarHeight));
}

void TabBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), m_background);
    if (!m_backgroundImage.isNull())
        p.drawPixmap(rect(), m_backgroundImage);
    if (m_topLine)
        p.fillRect(QRect(0, 0, width(), 1), QColor(0, 0, 0, 50));

    QFont titleFont = font();
    titleFont.setPixelSize(kTitlePixelSize);
    for (int i = 0; i < m_items.size(); ++i) {
        TabItem *item = m_items.at(i);
        if (!item)
            continue;
        const QRect r = itemRect(i);
        const bool selected = i == m_selected;
        // Falls back to the plain picture when no selected one is set.
        QPixmap pic = selected && !item->selectedImage().isNull() ? item->selectedImage() : item->image();
        const QRect iconRect(r.center().x() - kIconSide / 2, 5, kIconSide, kIconSide);
        if (!pic.isNull()) {
            // Measured in device-independent points, so a high-density pixmap fits the same
            // 25-point box.
            QSizeF s = pic.deviceIndependentSize();
            // Fits inside the box keeping its shape: a 50×30 picture becomes 25×15.
            s.scale(iconRect.size(), Qt::KeepAspectRatio);
            const QRectF target(iconRect.center().x() - s.width() / 2 + 0.5, iconRect.center().y() - s.height() / 2 + 0.5,
                                s.width(), s.height());
            p.drawPixmap(target, pic, QRectF(pic.rect()));
        }
        p.setFont(titleFont);
        p.setPen(selected ? m_selectedTitleColor : m_titleColor);
        p.drawText(QRect(r.x(), 32, r.width(), 14), Qt::AlignCenter, item->title());

        if (!item->badgeValue().isNull()) {
            // A red pill at the icon's top-right corner; an empty text is a dot.
            QFont badgeFont = font();
            badgeFont.setPixelSize(11);
            const QFontMetrics fm(badgeFont);
            const QString text = item->badgeValue();
            // Empty text draws a 10-point dot; any text gets an 18-point pill at least as wide as
            // high, e.g. text 30 wide gives 40.
            const int h = text.isEmpty() ? 10 : 18;
            const int w = text.isEmpty() ? 10 : qMax(h, fm.horizontalAdvance(text) + 10);
            // Overlaps the icon's right edge by 4 points, near the bar's top.
            const QRect badge(iconRect.right() - 4, 2, w, h);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 59, 48));
            // A radius of half the height rounds the ends fully.
            p.drawRoundedRect(badge, h / 2.0, h / 2.0);
            if (!text.isEmpty()) {
                p.setPen(Qt::white);
                p.setFont(badgeFont);
                p.drawText(badge, Qt::AlignCenter, text);
            }
        }
    }
}

void TabBar::mousePressEvent(QMouseEvent *event)
{
    // -1 when the press is outside every tab.
    m_pressed = indexAt(event->position().toPoint());
    event->accept();
}

void TabBar::mouseReleaseEvent(QMouseEvent *event)
{
    const int index = indexAt(event->position().toPoint());
    // Only a release over the same tab that was pressed counts; sliding from one tab to another
    // taps nothing.
    if (index >= 0 && index == m_pressed)
        Q_EMIT itemTapped(index);
    m_pressed = -1;
    event->accept();
}

} // namespace qh
