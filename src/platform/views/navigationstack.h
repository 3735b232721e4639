#pragma once

#include "platform/views/page.h"

#include <QList>
#include <QPointer>

namespace qh {

class NavigationBar;
class FrameAnimator;

// A stack of pages with a navigation bar on top. Pushing slides the new
// page in from the right; popping slides it out. Animated transitions run
// on qh::Clock frames (0.3 s), so tests drive them with Clock::advance().
class NavigationStack : public Page
{
    Q_OBJECT
public:
    explicit NavigationStack(Page *root = nullptr, QWidget *parent = nullptr);
    ~NavigationStack() override;

    [[nodiscard]] QList<Page *> pages() const;
    [[nodiscard]] int count() const { return int(m_pages.size()); }
    [[nodiscard]] Page *topPage() const;
    [[nodiscard]] Page *rootPage() const;
    // The top page, or what it presents.
    [[nodiscard]] Page *visiblePage() const;

    // The stack owns the pages it holds. A page already held is refused.
    virtual void pushPage(Page *page, bool animated);
    // Popped pages are handed back and released later (Page::releaseLater).
    // Popping the root is refused (nullptr / empty list).
    virtual Page *popPage(bool animated);
    virtual QList<Page *> popToRoot(bool animated);
    virtual QList<Page *> popToPage(Page *page, bool animated);
    // Replaces the whole stack; pages no longer held are released.
    void setPages(const QList<Page *> &pages, bool animated = false);

    [[nodiscard]] bool isTransitioning() const;

    // --- The bar ---------------------------------------------------------
    [[nodiscard]] NavigationBar *navigationBar() const { return m_bar; }
    // Puts an own bar (a NavigationBar subclass) in place of the stock one.
    void setNavigationBar(NavigationBar *bar);
    [[nodiscard]] bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden, bool animated = false);

    // Where pages are laid out: below the bar unless it is hidden or
    // translucent.
    [[nodiscard]] QRect pageRect() const;

Q_SIGNALS:
    void willShowPage(qh::Page *page, bool animated);
    void didShowPage(qh::Page *page, bool animated);
    // The set of pages changed (after push/pop settles).
    void pagesChanged();

protected:
    QList<Page *> appearanceChildren() const override;
    void resizeEvent(QResizeEvent *event) override;
    void viewDidLoad() override;

private:
    void layoutPages();
    void updateBarForTop();
    void transition(Page *from, Page *to, bool forward, bool animated, QList<Page *> released);
    void finishTransition();

    QList<QPointer<Page>> m_pages;
    NavigationBar *m_bar = nullptr;
    bool m_barHidden = false;
    struct Transition;
    Transition *m_transition = nullptr;
};

} // namespace qh
