/*
 * Keeps a set of pages behind a tab bar and shows the selected one. Taps on the bar go through
 * tapTab, which consults the shouldSelect hook and reports re-taps, then setSelectedIndex swaps
 * pages, running appearance callbacks only while the container itself appears. relayout places the
 * bar along the bottom and gives every page the area above it, or the whole height when the bar is
 * hidden; isTabBarShown decides that from the user's flag and the pages' hidesBottomBarWhenPushed.
 * watchStack keeps that decision current by calling relayout when a navigation stack shows pages
 * or changes.
 */
#include "platform/views/tabcontainer.h"

#include "platform/views/navigationstack.h"
#include "platform/views/screenmetrics.h"
#include "platform/views/tabbar.h"

#include <QPointer>

namespace qh {

TabContainer::TabContainer(QWidget *parent)
    : Page(parent)
{
    // Routed through tapTab so bar taps meet shouldSelect and re-tap reporting.
    m_tabBar = new TabBar(this);
    connect(m_tabBar, &TabBar::itemTapped, this, &TabContainer::tapTab);
}

TabContainer::~TabContainer() = default;

void TabContainer::setPages(const QList<Page *> &newPages)
{
    // Read before m_pages is cleared: used to keep the selection and find the pages to release.
    Page *oldSelected = selectedPage();
    const QList<Page *> old = pages();
    m_pages.clear();
    QList<TabItem *> items;
    for (Page *p : newPages) {
        if (!p || p == this)
            continue;
        bool duplicate = false;
        for (const auto &q : std::as_const(m_pages))
            duplicate = duplicate || q == p;
        if (duplicate)
            continue;
        m_pages.append(p);
        if (p->parentWidget() != this) {
            // Reparenting makes the container own the page; every page starts hidden until
            // selected.
            p->setParent(this);
        }
        p->hide();
        items.append(p->tabItem());
        // Only new pages are watched; kept ones are already connected and would otherwise get
        // duplicate lambda connections.
        if (!old.contains(p))
            watchStack(p);
    }
    // Built in page order, so a tab's index is its page's index.
    m_tabBar->setItems(items);

    for (Page *p : old) {
        if (!newPages.contains(p)) {
            disconnect(p, nullptr, this, nullptr);
            // A dropped page that was on screen gets a full disappear pass before release.
            if (p == oldSelected && isAppearing()) {
                p->beginAppearance(false, false);
                p->endAppearance();
            }
            Page::releaseLater(p);
        }
    }

    // The old selection keeps its tab at its new index; if it is gone, the first page is picked.
    int index = 0;
    if (oldSelected) {
        for (int i = 0; i < m_pages.size(); ++i) {
            if (m_pages.at(i) == oldSelected)
                index = i;
        }
    }
    // Cleared so setSelectedIndex never skips as "already selected" and runs its full switch.
    m_selected = -1;
    if (!m_pages.isEmpty())
        setSelectedIndex(index);
    else
        relayout();
}

QList<Page *> TabContainer::pages() const
{
    QList<Page *> list;
    // Destroyed pages are skipped, so indexes here can differ from page().
    for (const auto &p : m_pages) {
        if (p)
            list.append(p);
    }
    return list;
}

Page *TabContainer::page(int index) const
{
    if (index < 0 || index >= m_pages.size())
        return nullptr;
    return m_pages.at(index);
}

TabItem *TabContainer::tabItem(int index) const
{
    Page *p = page(index);
    return p ? p->tabItem() : nullptr;
}

void TabContainer::setSelectedIndex(int index)
{
    Page *to = page(index);
    if (!to || index == m_selected)
        return;
    Page *from = selectedPage();
    m_selected = index;
    m_tabBar->setSelectedIndex(index);
    // Old and new pages get begin calls before the swap and end calls after it, all only while
    // isAppearing() holds.
    const bool live = isAppearing();
    if (live) {
        if (from)
            from->beginAppearance(false, false);
        to->beginAppearance(true, false);
    }
    if (from)
        from->hide();
    relayout();
    to->show();
    // Keeps the bar above the page just shown.
    m_tabBar->raise();
    if (live) {
        if (from)
            from->endAppearance();
        to->endAppearance();
    }
    Q_EMIT selectedIndexChanged(index);
    Q_EMIT didSelectPage(to);
}

void TabContainer::setSelectedPage(Page *p)
{
    for (int i = 0; i < m_pages.size(); ++i) {
        if (m_pages.at(i) == p) {
            setSelectedIndex(i);
            return;
        }
    }
}

void TabContainer::tapTab(int index)
{
    Page *target = page(index);
    if (!target)
        return;
    // Asked before the re-tap check, so the hook can refuse a reselect too.
    if (m_shouldSelect && !m_shouldSelect(target))
        return;
    if (index == m_selected) {
        Q_EMIT reselected(index);
        return;
    }
    setSelectedIndex(index);
}

void TabContainer::setTabBarHidden(bool hidden)
{
    m_tabBarHiddenByUser = hidden;
    relayout();
}

bool TabContainer::isTabBarShown() const
{
    if (m_tabBarHiddenByUser)
        return false;
    // Like the phone: a pushed page that asks for it hides the bar for as
    // long as it is in the selected stack.
    if (auto *stack = qobject_cast<NavigationStack *>(selectedPage())) {
        const QList<Page *> stacked = stack->pages();
        for (Page *p : stacked) {
            if (p->hidesBottomBarWhenPushed())
                return false;
        }
    } else if (Page *p = selectedPage(); p && p->hidesBottomBarWhenPushed()) {
        return false;
    }
    return true;
}

void TabContainer::watchStack(Page *p)
{
    auto *stack = qobject_cast<NavigationStack *>(p);
    if (!stack)
        return;
    // The lambda may outlive the stack; the guard stops it connecting pages once the stack is
    // gone.
    QPointer<NavigationStack> guard(stack);
    auto update = [this, guard](Page *shown) {
        if (shown && guard)
            connect(shown, &Page::hidesBottomBarChanged, this, &TabContainer::relayout, Qt::UniqueConnection);
        relayout();
    };
    connect(stack, &NavigationStack::willShowPage, this, update);
    connect(stack, &NavigationStack::pagesChanged, this, [update] { update(nullptr); });
    for (Page *shown : stack->pages())
        connect(shown, &Page::hidesBottomBarChanged, this, &TabContainer::relayout, Qt::UniqueConnection);
}

void TabContainer::relayout()
{
    const bool shown = isTabBarShown();
    const int barH = int(ScreenMetrics::kTabBarHeight);
    m_tabBar->setGeometry(0, height() - barH, width(), barH);
    m_tabBar->setVisible(shown);
    // Pages get the height above the bar: 667 tall with a 49-point bar leaves 618; qMax keeps a
    // short container from giving a negative height.
    const QRect area(0, 0, width(), shown ? qMax(0, height() - barH) : height());
    for (const auto &p : std::as_const(m_pages)) {
        if (p)
            p->setContainerGeometry(area);
    }
    m_tabBar->raise();
}

QList<Page *> TabContainer::appearanceChildren() const
{
    Page *p = selectedPage();
    // Only the selected page receives appearance callbacks passed down from this container.
    return p ? QList<Page *>{p} : QList<Page *>{};
}

void TabContainer::resizeEvent(QResizeEvent *event)
{
    Page::resizeEvent(event);
    relayout();
}

} // namespace qh
