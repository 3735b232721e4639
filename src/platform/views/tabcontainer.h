#pragma once

#include "platform/views/page.h"

#include <QList>
#include <QPointer>

#include <functional>

namespace qh {

class TabBar;
class TabItem;

// Pages side by side behind a tab bar; one is on screen at a time. A tab
// that is tapped while already selected does not switch anything; the
// container reports it (reselected) so the app can reload the page in
// front. The tab bar hides while the selected stack's top page asks for it
// (Page::hidesBottomBarWhenPushed) or when hidden on purpose.
class TabContainer : public Page
{
    Q_OBJECT
public:
    explicit TabContainer(QWidget *parent = nullptr);
    ~TabContainer() override;

    // The container owns its pages; the old ones are released.
    void setPages(const QList<Page *> &pages);
    [[nodiscard]] QList<Page *> pages() const;
    [[nodiscard]] int count() const { return int(m_pages.size()); }
    [[nodiscard]] Page *page(int index) const;
    [[nodiscard]] TabItem *tabItem(int index) const; // nullptr out of range

    [[nodiscard]] int selectedIndex() const { return m_selected; }
    // Out-of-range indexes are ignored. Selecting from code never asks
    // shouldSelect and never reports a re-tap.
    void setSelectedIndex(int index);
    [[nodiscard]] Page *selectedPage() const { return page(m_selected); }
    void setSelectedPage(Page *page);

    // Asked before a user tap switches tabs (or re-taps); false refuses it.
    void setShouldSelect(std::function<bool(Page *)> shouldSelect) { m_shouldSelect = std::move(shouldSelect); }
    // What a tap on the tab bar does; tests call it in place of a finger.
    void tapTab(int index);

    [[nodiscard]] TabBar *tabBar() const { return m_tabBar; }
    [[nodiscard]] bool isTabBarHidden() const { return m_tabBarHiddenByUser; }
    void setTabBarHidden(bool hidden);
    // Whether the bar is shown right now (hidden by user or by the page).
    [[nodiscard]] bool isTabBarShown() const;

Q_SIGNALS:
    void selectedIndexChanged(int index);
    void didSelectPage(qh::Page *page);
    // The selected tab was tapped again.
    void reselected(int index);

protected:
    QList<Page *> appearanceChildren() const override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    void watchStack(Page *page);

    QList<QPointer<Page>> m_pages;
    TabBar *m_tabBar = nullptr;
    int m_selected = -1;
    bool m_tabBarHiddenByUser = false;
    std::function<bool(Page *)> m_shouldSelect;
};

} // namespace qh
