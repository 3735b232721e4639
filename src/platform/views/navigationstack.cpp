/*
 * Keeps a stack of pages under a shared navigation bar; pages(), topPage() and rootPage() skip
 * null entries. Push, pop, popToPage and setPages edit m_pages first and then call transition,
 * which adopts and releases pages, runs appearance callbacks, updates the bar from the new top and
 * either finishes at once or slides the pages with a FrameAnimator whose end calls
 * finishTransition. At most one transition exists at a time, because each mutating call finishes a
 * pending one first. finishTransition hides the outgoing page, ends appearances, releases that
 * page if it has left the stack and lays everything out again.
 */
#include "platform/views/navigationstack.h"

#include "platform/base/logging.h"
#include "platform/views/desktopkeys.h"
#include "platform/views/frameanimator.h"
#include "platform/views/navigationbar.h"

#include <QResizeEvent>

namespace qh {

namespace {
constexpr int kTransitionMs = 300;
// How far the page underneath moves while the new one slides over it.
constexpr qreal kUnderlayShift = 0.3;
} // namespace

// State of one pending change, alive from transition() until finishTransition() deletes it.
struct NavigationStack::Transition
{
    QPointer<Page> from;
    QPointer<Page> to;
    bool forward = true;
    bool animated = false;
    QList<QPointer<Page>> released;
    QPointer<FrameAnimator> animator;
};

NavigationStack::NavigationStack(Page *root, QWidget *parent)
    : Page(parent)
{
    m_bar = new NavigationBar(this);
    // The root is installed without animation.
    if (root)
        setPages({root}, false);
}

NavigationStack::~NavigationStack()
{
    // Stopping runs the animator's finish callback, which must find no
    // transition left to complete on a stack that is going away.
    Transition *t = m_transition;
    // Cleared before stopping so the animator's callback finds nothing to finish.
    m_transition = nullptr;
    if (t) {
        if (t->animator)
            t->animator->stop();
        delete t;
    }
}

QList<Page *> NavigationStack::pages() const
{
    QList<Page *> list;
    for (const auto &p : m_pages) {
        if (p)
            list.append(p);
    }
    return list;
}

Page *NavigationStack::topPage() const
{
    for (auto it = m_pages.crbegin(); it != m_pages.crend(); ++it) {
        if (*it)
            return *it;
    }
    return nullptr;
}

Page *NavigationStack::rootPage() const
{
    for (const auto &p : m_pages) {
        if (p)
            return p;
    }
    return nullptr;
}

Page *NavigationStack::visiblePage() const
{
    Page *top = topPage();
    // A page presented by the top page counts as visible instead of it.
    if (top && top->presentedPage())
        return top->presentedPage();
    return top;
}

bool NavigationStack::isTransitioning() const
{
    return m_transition != nullptr;
}

QRect NavigationStack::pageRect() const
{
    // Pages extend under a hidden or translucent bar.
    const bool underBar = m_barHidden || m_bar->isTranslucent();
    const int top = underBar ? 0 : int(NavigationBar::barHeight());
    return QRect(0, top, width(), qMax(0, height() - top));
}

void NavigationStack::pushPage(Page *page, bool animated)
{
    if (!page) {
        return;
    }
    // Pushing a page already on the stack, or the stack itself, only logs a warning.
    if (pages().contains(page) || page == this) {
        qCWarning(lcUi) << "page" << page->className() << "is already on the stack";
        return;
    }
    // Any pending transition completes first so topPage() is the settled top.
    if (m_transition)
        finishTransition();
    Page *from = topPage();
    m_pages.append(page);
    // The bar refreshes only while this page is the top; these connections are cut when the page
    // is released.
    connect(page, &Page::titleChanged, this, [this, page] {
        if (topPage() == page)
            updateBarForTop();
    });
    connect(page, &Page::barItemsChanged, this, [this, page] {
        if (topPage() == page)
            updateBarForTop();
    });
    transition(from, page, true, animated, {});
}

Page *NavigationStack::popPage(bool animated)
{
    if (m_transition)
        finishTransition();
    const QList<Page *> list = pages();
    // The root is never popped: with one page or none this returns null.
    if (list.size() <= 1)
        return nullptr;
    Page *popped = list.last();
    // Removed before the transition so topPage() already names the page underneath.
    m_pages.removeAll(popped);
    transition(popped, topPage(), false, animated, {});
    return popped;
}

QList<Page *> NavigationStack::popToRoot(bool animated)
{
    const QList<Page *> list = pages();
    if (list.size() <= 1)
        return {};
    return popToPage(list.first(), animated);
}

QList<Page *> NavigationStack::popToPage(Page *page, bool animated)
{
    if (m_transition)
        finishTransition();
    const QList<Page *> list = pages();
    const qsizetype index = list.indexOf(page);
    if (index < 0) {
        if (page)
            qCWarning(lcUi) << "page" << page->className() << "is not on the stack";
        return {};
    }
    // Example: with A, B, C, D, popping to B gives C and D; D slides out and C is released at
    // once.
    const QList<Page *> popped = list.mid(index + 1);
    if (popped.isEmpty())
        return {};
    Page *from = list.last();
    for (Page *p : popped)
        m_pages.removeAll(p);
    QList<Page *> middle = popped;
    // The outgoing page is kept out of the immediate release so it stays alive until the slide
    // ends.
    middle.removeAll(from);
    transition(from, page, false, animated, middle);
    return popped;
}

void NavigationStack::setPages(const QList<Page *> &newPages, bool animated)
{
    if (m_transition)
        finishTransition();
    Page *from = topPage();
    const QList<Page *> old = pages();
    QList<Page *> list;
    for (Page *p : newPages) {
        // Null entries, the stack itself and duplicates are dropped, keeping the first occurrence.
        if (p && p != this && !list.contains(p))
            list.append(p);
    }
    m_pages.clear();
    for (Page *p : list) {
        m_pages.append(p);
        // Only pages new to the stack are connected, so kept pages are not connected twice.
        if (!old.contains(p)) {
            connect(p, &Page::titleChanged, this, [this, p] {
                if (topPage() == p)
                    updateBarForTop();
            });
            connect(p, &Page::barItemsChanged, this, [this, p] {
                if (topPage() == p)
                    updateBarForTop();
            });
        }
    }
    Page *to = topPage();
    QList<Page *> released;
    for (Page *p : old) {
        // The old top is left for finishTransition, which releases it if it is no longer on the
        // stack.
        if (!list.contains(p) && p != from)
            released.append(p);
    }
    // Forward when the new top was not on the stack before; returning to an existing page slides
    // backwards.
    const bool forward = !old.contains(to);
    transition(from, to, forward, animated, released);
}

void NavigationStack::transition(Page *from, Page *to, bool forward, bool animated, QList<Page *> released)
{
    // Animation needs an appearing, visible stack and two distinct pages; otherwise the change is
    // immediate.
    const bool live = isAppearing() && isVisible();
    animated = animated && live && from && to && from != to;

    // Newly added pages are adopted hidden; only the incoming page is shown below.
    for (Page *p : std::as_const(m_pages)) {
        if (p && p->parentWidget() != this) {
            p->setParent(this);
            p->hide();
        }
    }
    for (Page *p : released) {
        if (p) {
            // Released pages get a complete disappearance cycle before their deferred release.
            disconnect(p, nullptr, this, nullptr);
            p->beginAppearance(false, false);
            p->endAppearance();
            Page::releaseLater(p);
        }
    }

    // When the top does not change, including both being null, no Transition is created; only the
    // bar and layout refresh.
    if (from == to) {
        updateBarForTop();
        layoutPages();
        Q_EMIT pagesChanged();
        return;
    }

    auto *t = new Transition;
    t->from = from;
    t->to = to;
    t->forward = forward;
    t->animated = animated;
    m_transition = t;

    const QRect area = pageRect();
    if (to) {
        if (isAppearing())
            to->loadViewIfNeeded(); // as on the phone: the new page loads before anyone is told
        to->setContainerGeometry(area);
        to->show();
    }
    // Forward puts the incoming page on top; backward keeps the outgoing page on top so it slides
    // off to uncover the other.
    if (forward && to)
        to->raise();
    else if (from)
        from->raise();
    // The bar stays above both pages during the slide.
    m_bar->raise();

    // Appearance callbacks run only while the stack itself is appearing.
    if (isAppearing()) {
        if (from)
            from->beginAppearance(false, animated);
        if (to) {
            to->beginAppearance(true, animated);
            // The keys are the incoming page's while it slides in.
            focusFrontPage(to);
        }
    }
    if (to)
        Q_EMIT willShowPage(to, animated);
    updateBarForTop();

    // Without animation the transition completes before this call returns.
    if (!animated) {
        finishTransition();
        return;
    }
    const int w = area.width();
    // Guards let animation frames skip a page destroyed mid-slide.
    QPointer<Page> fromGuard(from);
    QPointer<Page> toGuard(to);
    // Example with w 375 at p 0.5 going forward: the incoming page sits at x 188 and the outgoing
    // one at x -56.
    t->animator = FrameAnimator::animate(this, kTransitionMs, [=](qreal p) {
        // Forward: the new page comes in from the right over the old one.
        // Back: the old page leaves to the right, uncovering the new one.
        if (forward) {
            if (toGuard)
                toGuard->setContainerGeometry(area.translated(qRound(w * (1 - p)), 0));
            if (fromGuard)
                fromGuard->setContainerGeometry(area.translated(-qRound(w * kUnderlayShift * p), 0));
        } else {
            if (fromGuard)
                fromGuard->setContainerGeometry(area.translated(qRound(w * p), 0));
            if (toGuard)
                toGuard->setContainerGeometry(area.translated(-qRound(w * kUnderlayShift * (1 - p)), 0));
        }
    }, [this](bool) {
        // Does nothing if the transition was already finished, e.g. by the next push.
        if (m_transition)
            finishTransition();
    });
    // Back and Return pressed during the slide act on the page it brings.
    DesktopKeys::holdKeysDuring(t->animator);
}

void NavigationStack::finishTransition()
{
    Transition *t = m_transition;
    if (!t)
        return;
    // Cleared first so the callback run by stop() finds no transition.
    m_transition = nullptr;
    if (t->animator) {
        // Stopping runs its finished callback, which finds no transition.
        t->animator->stop();
    }
    const QRect area = pageRect();
    Page *from = t->from;
    Page *to = t->to;
    // The outgoing page is hidden and its geometry reset, so a later push or pop starts from the
    // full page rect.
    if (from) {
        from->hide();
        from->setContainerGeometry(area);
    }
    if (to)
        to->setContainerGeometry(area);
    if (from)
        from->endAppearance();
    if (to)
        to->endAppearance();
    // A popped page leaves m_pages before the slide, so it is released only now that the slide has
    // ended.
    const bool fromDropped = from && !pages().contains(from);
    if (fromDropped) {
        disconnect(from, nullptr, this, nullptr);
        Page::releaseLater(from);
    }
    const bool animated = t->animated;
    delete t;
    // Runs after m_transition is cleared, otherwise layoutPages would skip the pages.
    layoutPages();
    if (to)
        Q_EMIT didShowPage(to, animated);
    Q_EMIT pagesChanged();
}

void NavigationStack::updateBarForTop()
{
    Page *top = topPage();
    // An empty stack clears every bar slot.
    if (!top) {
        m_bar->setTitle({});
        m_bar->setLeftItem(nullptr);
        m_bar->setRightItem(nullptr);
        m_bar->setTitleView(nullptr);
        return;
    }
    m_bar->setTitle(top->title());
    m_bar->setLeftItem(top->leftBarItem());
    m_bar->setRightItem(top->rightBarItem());
    m_bar->setTitleView(top->titleView());
}

void NavigationStack::setNavigationBar(NavigationBar *bar)
{
    if (!bar || bar == m_bar)
        return;
    // Borrowed items go back to their owners before the old bar is deleted.
    m_bar->setLeftItem(nullptr);
    m_bar->setRightItem(nullptr);
    m_bar->setTitleView(nullptr);
    delete m_bar;
    m_bar = bar;
    bar->setParent(this);
    // The new bar takes on the current hidden state.
    bar->setVisible(!m_barHidden);
    updateBarForTop();
    layoutPages();
}

void NavigationStack::setNavigationBarHidden(bool hidden, bool animated)
{
    // The change is always immediate; animated is ignored.
    Q_UNUSED(animated)
    if (m_barHidden == hidden)
        return;
    m_barHidden = hidden;
    m_bar->setVisible(!hidden);
    layoutPages();
}

QList<Page *> NavigationStack::appearanceChildren() const
{
    Page *top = topPage();
    // Only the top page receives forwarded appearance events.
    return top ? QList<Page *>{top} : QList<Page *>{};
}

void NavigationStack::layoutPages()
{
    m_bar->setGeometry(0, 0, width(), int(NavigationBar::barHeight()));
    m_bar->setVisible(!m_barHidden);
    // During a transition the pages' geometry belongs to the slide, so only the bar is placed.
    if (m_transition)
        return;
    const QRect area = pageRect();
    Page *top = topPage();
    for (const auto &p : std::as_const(m_pages)) {
        if (!p)
            continue;
        p->setContainerGeometry(area);
        // Only the top page stays visible; pages underneath are hidden.
        p->setVisible(p == top);
    }
    m_bar->raise();
}

void NavigationStack::resizeEvent(QResizeEvent *event)
{
    Page::resizeEvent(event);
    layoutPages();
}

void NavigationStack::viewDidLoad()
{
    Page::viewDidLoad();
    layoutPages();
}

} // namespace qh
