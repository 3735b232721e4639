/*
 * Draws a top bar by filling its background colour scaled by a separate alpha, and positions a
 * left item, a right item and a centred title label or title view in the row below the status-bar
 * strip, with a hairline along the bottom. Items are borrowed widgets: the setters reparent them
 * into the bar, and returnItem hands the previous one back to the widget recorded in a dynamic
 * property. Content and size changes go through relayout, appearance setters emit
 * appearanceChanged, and a press followed by a release inside the bar emits tapped.
 */
#include "platform/views/navigationbar.h"

#include "platform/base/theme.h"
#include "platform/views/gestures.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/label.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace qh {

namespace {
// Dynamic property that returnItem reads to find the widget an item goes back to.
const char *const kItemOwnerProperty = "qhBarItemOwner";
constexpr int kSideMargin = 8;

// Gives a borrowed item back to the page that owns it.
void returnItem(QWidget *item, QWidget *bar)
{
    // Items already reparented elsewhere are left alone.
    if (!item || item->parentWidget() != bar)
        return;
    item->hide();
    // Without the property the owner is null, so the item ends up hidden and parentless.
    auto *owner = qobject_cast<QWidget *>(item->property(kItemOwnerProperty).value<QObject *>());
    item->setParent(owner);
}
} // namespace

NavigationBar::NavigationBar(QWidget *parent)
    : QWidget(parent)
    , m_background(brandColor())
    , m_titleColor(Qt::white)
    , m_tint(Qt::white)
{
    // Its taps come from the primary button only (the gesture layer keeps the others).
    ensureGestureArena();
    m_titleLabel = new qh::Label(this);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    QFont f = m_titleLabel->font();
    f.setPixelSize(17);
    f.setBold(true);
    m_titleLabel->setFont(f);
    // The label ignores the mouse so presses on the title reach the bar's own handlers.
    m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_hairline = new qh::Label(this);
    m_hairline->setObjectName(QStringLiteral("hairline"));
    m_hairline->setAutoFillBackground(true);
    QPalette pal = m_hairline->palette();
    // A translucent black line, drawn by filling the label's background.
    pal.setColor(QPalette::Window, QColor(0, 0, 0, 60));
    m_hairline->setPalette(pal);
    // Pushes the initial title colour into the label's palette.
    setTitleColor(m_titleColor);
    resize(int(ScreenMetrics::width()), int(barHeight()));
}

qreal NavigationBar::barHeight()
{
    return ScreenMetrics::kTopBarsHeight;
}

QString NavigationBar::title() const
{
    return m_titleLabel->text();
}

void NavigationBar::setTitle(const QString &title)
{
    m_titleLabel->setText(title);
    relayout();
}

void NavigationBar::setTitleView(QWidget *view)
{
    // Setting the same widget again does nothing, so it is not returned and re-adopted.
    if (m_titleView == view)
        return;
    returnItem(m_titleView, this);
    m_titleView = view;
    if (view) {
        view->setParent(this);
        view->show();
    }
    // The label is hidden while a title view is set and comes back when it is cleared.
    m_titleLabel->setVisible(!view);
    relayout();
}

void NavigationBar::setLeftItem(QWidget *item)
{
    if (m_left == item)
        return;
    returnItem(m_left, this);
    m_left = item;
    if (item) {
        item->setParent(this);
        item->show();
    }
    relayout();
}

void NavigationBar::setRightItem(QWidget *item)
{
    if (m_right == item)
        return;
    returnItem(m_right, this);
    m_right = item;
    if (item) {
        item->setParent(this);
        item->show();
    }
    relayout();
}

void NavigationBar::setBackgroundColor(const QColor &color)
{
    m_background = color;
    update();
    Q_EMIT appearanceChanged();
}

void NavigationBar::setBackgroundAlpha(qreal alpha)
{
    // Values outside 0 to 1 are clamped, e.g. 1.5 becomes 1.
    m_alpha = qBound<qreal>(0, alpha, 1);
    update();
    Q_EMIT appearanceChanged();
}

void NavigationBar::setTitleColor(const QColor &color)
{
    m_titleColor = color;
    QPalette pal = m_titleLabel->palette();
    pal.setColor(QPalette::WindowText, color);
    m_titleLabel->setPalette(pal);
    Q_EMIT appearanceChanged();
}

void NavigationBar::setTintColor(const QColor &color)
{
    m_tint = color;
    // Items repaint so they pick up the new tint; the bar's own background is not repainted.
    for (QWidget *item : {m_left.data(), m_right.data()}) {
        if (item)
            item->update();
    }
    Q_EMIT appearanceChanged();
}

void NavigationBar::setTranslucent(bool translucent)
{
    // No signal is emitted when the value does not change.
    if (m_translucent == translucent)
        return;
    m_translucent = translucent;
    Q_EMIT appearanceChanged();
}

void NavigationBar::relayout()
{
    const int top = int(ScreenMetrics::kStatusBarHeight);
    // The item row is the height below the status-bar strip, never negative.
    const int rowH = qMax(0, height() - top);
    int leftEdge = 0;
    int rightEdge = width();
    if (m_left) {
        // Falls back to the item's current size when it has no valid hint; its width is capped at
        // half the bar.
        const QSize hint = m_left->sizeHint().isValid() ? m_left->sizeHint() : m_left->size();
        const int w = qMin(hint.width() > 0 ? hint.width() : m_left->width(), width() / 2);
        const int h = qMin(hint.height() > 0 ? hint.height() : rowH, rowH);
        m_left->setGeometry(kSideMargin, top + (rowH - h) / 2, w, h);
        leftEdge = kSideMargin + w;
    }
    if (m_right) {
        const QSize hint = m_right->sizeHint().isValid() ? m_right->sizeHint() : m_right->size();
        const int w = qMin(hint.width() > 0 ? hint.width() : m_right->width(), width() / 2);
        const int h = qMin(hint.height() > 0 ? hint.height() : rowH, rowH);
        m_right->setGeometry(width() - kSideMargin - w, top + (rowH - h) / 2, w, h);
        rightEdge = width() - kSideMargin - w;
    }
    // The title stays centred on the bar; it only narrows when items would
    // overlap it.
    const int half = qMax(0, qMin(width() / 2 - leftEdge, rightEdge - width() / 2));
    const QRect titleRect(width() / 2 - half, top, 2 * half, rowH);
    if (m_titleView) {
        QSize s = m_titleView->sizeHint();
        if (!s.isValid() || s.isEmpty())
            s = m_titleView->size();
        // Centred on the bar when it fits there; a wider one, or one that
        // asks to expand (a search field), takes the room between the items.
        const QRect room(leftEdge + kSideMargin, top, qMax(0, rightEdge - leftEdge - 2 * kSideMargin), rowH);
        if (m_titleView->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag)
            s.setWidth(room.width());
        // A title view that fits the centred area stays centred; otherwise it gets the room
        // between the items.
        const QRect area = s.width() <= titleRect.width() ? titleRect : room;
        s = s.boundedTo(area.size());
        // Moves the rectangle so its centre matches the chosen area's centre.
        m_titleView->setGeometry(QRect(QPoint(0, 0), s).translated(area.center() - QRect(QPoint(0, 0), s).center()));
    }
    m_titleLabel->setGeometry(titleRect);
    m_hairline->setGeometry(0, height() - 1, width(), 1);
    // Keeps the hairline above items that might extend to the bottom edge.
    m_hairline->raise();
}

void NavigationBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QColor c = m_background;
    // The stored colour is left unchanged, e.g. alpha 0.5 turns an opaque colour half-transparent
    // only when painting.
    c.setAlphaF(c.alphaF() * m_alpha);
    p.fillRect(rect(), c);
}

void NavigationBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void NavigationBar::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    event->accept();
}

void NavigationBar::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the bar after a press emits nothing.
    if (m_pressed && rect().contains(event->position().toPoint()))
        Q_EMIT tapped(event->position());
    m_pressed = false;
    event->accept();
}

} // namespace qh
