#include "platform/views/page.h"

#include "platform/base/logging.h"
#include "platform/views/appwindow.h"
#include "platform/views/desktopkeys.h"
#include "platform/views/frameanimator.h"
#include "platform/views/navigationstack.h"
#include "platform/views/tabbar.h"
#include "platform/views/tabcontainer.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QApplication>
#include <QPalette>
#include <QShowEvent>

namespace qh {

namespace {
constexpr int kPresentMs = 300;
const char *const kBarItemOwner = "qhBarItemOwner";

// The page whose whole tree a modal page covers: the top of the presenter's
// container chain (the window's root, or an earlier modal page).
Page *coveredRoot(Page *presenter)
{
    Page *p = presenter;
    while (p && p->parentPage())
        p = p->parentPage();
    return p;
}

// The page the keys belong to in `window`: the page in front, where a
// page being dismissed no longer counts (the page coming in from under it
// has them from the start of its slide).
Page *keyPageOf(const AppWindow *window, const Page *leaving = nullptr)
{
    return window ? window->keyPage(leaving) : nullptr;
}

// Whether `widget` can have the keys now: shown, on, and taking them
// (itself or through the widget it hands them to). A field a page closed
// to typing (no focus, as a chat the other side blocks) is passed over.
bool takesKeys(const QWidget *widget)
{
    if (!widget || !widget->isVisible() || !widget->isEnabled())
        return false;
    const QWidget *taker = widget;
    while (taker->focusProxy())
        taker = taker->focusProxy();
    return taker->focusPolicy() != Qt::NoFocus;
}

// Pages of one chain must not both drive a modal animation at once.
QRect presentationArea(QWidget *host)
{
    if (auto *window = qobject_cast<AppWindow *>(host))
        return window->contentRect();
    return QRect(QPoint(0, 0), host->size());
}
} // namespace

Page::Page(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

Page::~Page()
{
    // Bar items may be borrowed by a bar that outlives the page.
    delete m_leftItem.data();
    delete m_rightItem.data();
    delete m_titleView.data();
    if (m_presenter && m_presenter->m_presented == this)
        m_presenter->m_presented = nullptr;
    // A page going while it presents one (its stack let it go under the
    // modal page, after a reply) leaves that page to the page in front of
    // the window beneath it: it must not cover the window with no way back.
    if (Page *shown = m_presented.data(); shown && shown->m_presenter == this) {
        shown->m_presenter = nullptr;
        AppWindow *window = shown->appWindow();
        Page *front = window && window->isVisible() ? AppWindow::topMostPageOf(window->rootPage(), shown) : nullptr;
        if (front && front != this && front != shown && !front->m_presented && !isAncestorOf(front)) {
            front->m_presented = shown;
            shown->m_presenter = front;
        }
        // The page in front is found through its new presenter now.
        if (window)
            window->checkFocusLater();
    }
}

QWidget *Page::view()
{
    if (!m_viewLoaded && !m_loadingView) {
        m_loadingView = true;
        m_viewLoaded = true; // a viewDidLoad that asks for view() must not recurse
        viewDidLoad();
        m_loadingView = false;
        Q_EMIT viewLoaded();
    }
    return this;
}

void Page::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT titleChanged(title);
}

void Page::takeBarItem(QPointer<QWidget> &slot, QWidget *item)
{
    if (slot == item)
        return;
    if (QWidget *old = slot.data()) {
        old->hide();
        old->deleteLater();
    }
    slot = item;
    if (item) {
        item->setProperty(kBarItemOwner, QVariant::fromValue<QObject *>(this));
        item->hide();
        item->setParent(this);
    }
    Q_EMIT barItemsChanged();
}

void Page::setLeftBarItem(QWidget *item)
{
    takeBarItem(m_leftItem, item);
}

void Page::setRightBarItem(QWidget *item)
{
    takeBarItem(m_rightItem, item);
}

void Page::setTitleView(QWidget *view)
{
    takeBarItem(m_titleView, view);
}

void Page::setHidesBottomBarWhenPushed(bool hides)
{
    if (m_hidesBottomBar == hides)
        return;
    m_hidesBottomBar = hides;
    Q_EMIT hidesBottomBarChanged(hides);
}

TabItem *Page::tabItem()
{
    if (!m_tabItem)
        m_tabItem = new TabItem(this);
    return m_tabItem;
}

Page *Page::parentPage() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *page = qobject_cast<Page *>(w))
            return page;
    }
    return nullptr;
}

NavigationStack *Page::navigationStack() const
{
    for (Page *p = parentPage(); p; p = p->parentPage()) {
        if (auto *stack = qobject_cast<NavigationStack *>(p))
            return stack;
    }
    return nullptr;
}

TabContainer *Page::tabContainer() const
{
    for (Page *p = parentPage(); p; p = p->parentPage()) {
        if (auto *tabs = qobject_cast<TabContainer *>(p))
            return tabs;
    }
    return nullptr;
}

Page *Page::presentingPage() const
{
    for (const Page *p = this; p; p = p->parentPage()) {
        if (p->m_presenter)
            return p->m_presenter;
    }
    return nullptr;
}

AppWindow *Page::appWindow() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *window = qobject_cast<AppWindow *>(w))
            return window;
    }
    return nullptr;
}

void Page::presentPage(Page *page, bool animated, std::function<void()> completion)
{
    if (!page || page == this)
        return;
    // The page this one presents is sliding away: it is gone before the
    // new one comes in (a login asked for while the last one leaves), or
    // the new one would be dropped with nothing said.
    if (m_presented && m_presented->m_dismissing && m_presented->m_dismissSlide)
        m_presented->m_dismissSlide->finish();
    if (m_presented) {
        qCWarning(lcUi) << className() << "already presents" << m_presented->className()
                        << "- not presenting" << page->className();
        return;
    }
    if (page->m_presenter) {
        qCWarning(lcUi) << page->className() << "is already presented";
        return;
    }
    if (isDropped()) {
        // A page its container let go of (popped, replaced, dismissed) is
        // on its way out, or gone from the window: what it presents would
        // outlive it, out of reach of back and Esc. The page in front
        // presents it instead.
        AppWindow *window = appWindow() ? appWindow() : AppWindow::keyWindow();
        Page *front = keyPageOf(window);
        if (front && front != this && front != page && !front->isDropped()) {
            qCDebug(lcUi) << className() << "has left; the page in front," << front->className() << "- presents"
                          << page->className();
            front->presentPage(page, animated, std::move(completion));
        } else {
            qCWarning(lcUi) << className() << "has left and no page is in front - not presenting" << page->className();
        }
        return;
    }
    QWidget *host = appWindow();
    if (!host)
        host = window();
    Page *covered = coveredRoot(this);

    m_presented = page;
    page->m_presenter = this;
    page->setParent(host);
    const QRect area = presentationArea(host);
    page->setContainerGeometry(area);
    page->loadViewIfNeeded();

    page->beginAppearance(true, animated);
    if (covered)
        covered->beginAppearance(false, animated);
    page->show();
    page->raise();
    focusFrontPage(page);

    QPointer<Page> self(this);
    QPointer<Page> shown(page);
    QPointer<Page> coveredGuard(covered);
    // Each slide ends only the appearance it began: another that overlaps
    // it (this page dismissed as it comes in, a modal page leaving these
    // pages as this one covers them) ends its own.
    auto done = [self, shown, coveredGuard, area, completion = std::move(completion)](bool) {
        if (shown) {
            shown->setContainerGeometry(area);
            if (shown->m_appearState == AppearState::WillAppear)
                shown->endAppearance();
        }
        if (coveredGuard && coveredGuard->m_appearState == AppearState::WillDisappear)
            coveredGuard->endAppearance();
        if (completion && self)
            completion();
    };
    if (animated) {
        page->setContainerGeometry(area.translated(0, area.height()));
        FrameAnimator *slide = FrameAnimator::animate(page, kPresentMs, [shown, area](qreal t) {
            if (shown)
                shown->setContainerGeometry(area.translated(0, qRound(area.height() * (1 - t))));
        }, done);
        DesktopKeys::holdKeysDuring(slide);
    } else {
        done(true);
    }
}

void Page::dismissPage(bool animated, std::function<void()> completion)
{
    Page *target = m_presented;
    if (!target) {
        for (Page *p = this; p; p = p->parentPage()) {
            if (p->m_presenter) {
                target = p;
                break;
            }
        }
    }
    if (!target) {
        qCDebug(lcUi) << className() << "has nothing to dismiss";
        return;
    }
    // Pages the target presents go first, without animation.
    if (target->m_presented)
        target->m_presented->dismissPage(false);

    Page *presenter = target->m_presenter;
    Page *covered = coveredRoot(presenter);
    target->m_dismissing = true;
    target->beginAppearance(false, animated);
    if (covered)
        covered->beginAppearance(true, animated);
    if (covered)
        focusFrontPage(covered, target);

    QPointer<Page> presenterGuard(presenter);
    QPointer<Page> targetGuard(target);
    QPointer<Page> coveredGuard(covered);
    auto done = [presenterGuard, targetGuard, coveredGuard, completion = std::move(completion)](bool) {
        // The page that presents the target now: the presenter may have
        // gone during the slide and handed the target to the page in front.
        if (targetGuard && targetGuard->m_presenter && targetGuard->m_presenter->m_presented == targetGuard)
            targetGuard->m_presenter->m_presented = nullptr;
        if (targetGuard) {
            targetGuard->hide();
            targetGuard->endAppearance();
            targetGuard->m_presenter = nullptr;
            targetGuard->m_dismissing = false;
        }
        if (presenterGuard && presenterGuard->m_presented == targetGuard)
            presenterGuard->m_presented = nullptr;
        if (coveredGuard && coveredGuard->m_appearState == AppearState::WillAppear)
            coveredGuard->endAppearance();
        if (targetGuard)
            Page::releaseLater(targetGuard);
        if (completion)
            completion();
    };
    if (animated && target->parentWidget()) {
        const QRect area = presentationArea(target->parentWidget());
        target->m_dismissSlide = FrameAnimator::animate(target, kPresentMs, [targetGuard, area](qreal t) {
            if (targetGuard)
                targetGuard->setContainerGeometry(area.translated(0, qRound(area.height() * t)));
        }, done);
        DesktopKeys::holdKeysDuring(target->m_dismissSlide);
    } else {
        done(true);
    }
}

QString Page::className() const
{
    return QString::fromLatin1(metaObject()->className());
}

void Page::setTranslation(const QPointF &offset)
{
    if (m_translation == offset)
        return;
    const QPointF delta = offset - m_translation;
    m_translation = offset;
    if (m_hasContainerRect)
        setGeometry(m_containerRect.translated(offset.toPoint()));
    else
        move(pos() + delta.toPoint());
    Q_EMIT translationChanged(offset);
}

void Page::beginAppearance(bool appearing, bool animated)
{
    if (appearing) {
        if (m_appearState == AppearState::WillAppear || m_appearState == AppearState::Appeared)
            return;
        loadViewIfNeeded();
        m_appearState = AppearState::WillAppear;
        m_animatedAppearance = animated;
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        viewWillAppear(animated);
    } else {
        if (m_appearState == AppearState::WillDisappear || m_appearState == AppearState::Disappeared)
            return;
        // Where the user was typing or scrolling, for when this page is in
        // front again.
        if (QWidget *focused = window()->focusWidget(); focused && focused != this && holds(focused))
            m_lastFocus = focused;
        m_appearState = AppearState::WillDisappear;
        m_animatedAppearance = animated;
        // A page on its way out takes no taps, clicks or wheel: what it
        // would open (a page it presents, a page it pushes) would come
        // after it had gone. They reach what lies beneath it instead.
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        viewWillDisappear(animated);
    }
    const auto children = appearanceChildren();
    for (Page *child : children) {
        if (child)
            child->beginAppearance(appearing, animated);
    }
    // The page in front may be another now, and nothing need have moved the
    // keys (a path that hands them on may have been skipped): the window
    // looks again at where they are once this turn is over, as it does
    // after every focus change.
    if (AppWindow *window = appWindow())
        window->checkFocusLater();
}

void Page::endAppearance()
{
    QPointer<Page> self(this);
    if (m_appearState == AppearState::WillAppear) {
        m_appearState = AppearState::Appeared;
        viewDidAppear(m_animatedAppearance);
        if (self)
            Q_EMIT appeared();
        if (self && isInFront())
            takeFocus();
    } else if (m_appearState == AppearState::WillDisappear) {
        m_appearState = AppearState::Disappeared;
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        viewDidDisappear(m_animatedAppearance);
        if (self)
            Q_EMIT disappeared();
    } else {
        return;
    }
    if (!self)
        return;
    const auto children = appearanceChildren();
    for (Page *child : children) {
        if (child)
            child->endAppearance();
    }
    if (AppWindow *window = appWindow())
        window->checkFocusLater();
}

void Page::focusFrontPage(const QWidget *page, const Page *leaving)
{
    auto *window = page ? qobject_cast<AppWindow *>(page->window()) : nullptr;
    if (!window)
        return;
    Page *front = keyPageOf(window, leaving);
    // Only the page coming in (or one inside it): a change elsewhere leaves
    // the focus where the user put it.
    if (front && front != leaving && (front == page || page->isAncestorOf(front)) && front->isAppearing()
        && front->isVisible())
        front->takeFocus();
}

bool Page::isDropped() const
{
    const Page *p = this;
    for (Page *up = p->parentPage(); up; p = up, up = up->parentPage()) {
        if (auto *stack = qobject_cast<NavigationStack *>(up); stack && !stack->pages().contains(const_cast<Page *>(p)))
            return true;
    }
    // The top of the chain: the window's root, or a page presented from
    // one still there and not being dismissed.
    if (p->m_presenter)
        return p->m_dismissing || p->m_presenter->isDropped();
    if (const AppWindow *window = p->appWindow())
        return window->rootPage() != p;
    // Outside any window of ours: released, or a page shown on its own.
    return p->m_released && !p->parentWidget();
}

bool Page::isFrontPage() const
{
    const Page *front = keyPageOf(appWindow());
    return front && !isDropped() && (front == this || isAncestorOf(front) || front->isAncestorOf(this));
}

bool Page::isInFront() const
{
    const AppWindow *window = appWindow();
    return window && isAppeared() && keyPageOf(window) == this;
}

QWidget *Page::firstContent() const
{
    const QList<QWidget *> inside = findChildren<QWidget *>();
    for (QWidget *w : inside) {
        // Bar items lent to a bar, and pages within this one, are not its content.
        if (!w->isVisibleTo(this) || !w->isEnabled() || qobject_cast<Page *>(w) || w->property(kBarItemOwner).isValid())
            continue;
        QWidget *taker = w;
        while (taker->focusProxy())
            taker = taker->focusProxy();
        if (!(taker->focusPolicy() & Qt::ClickFocus) || qobject_cast<QAbstractButton *>(taker)
            || DesktopKeys::isTextInput(taker))
            continue;
        bool nested = false;
        for (QWidget *up = w->parentWidget(); up && up != this; up = up->parentWidget())
            nested = nested || qobject_cast<Page *>(up) != nullptr;
        if (!nested)
            return w;
    }
    return nullptr;
}

bool Page::holds(const QWidget *widget) const
{
    // Inside the page, or inside a bar item it lent to a bar (a search
    // field as the title view).
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w == this || w->property(kBarItemOwner).value<QObject *>() == this)
            return true;
    }
    return false;
}

QWidget *Page::firstTextField() const
{
    // In Tab order, which is the order a form's fields are made in.
    int guard = 0;
    for (QWidget *w = nextInFocusChain(); w && w != this && guard < 100000; w = w->nextInFocusChain(), ++guard) {
        if (!isAncestorOf(w) || !DesktopKeys::isTextInput(w) || w->focusPolicy() == Qt::NoFocus
            || !w->isEnabled() || !w->isVisibleTo(this))
            continue;
        bool nested = false;
        for (QWidget *up = w; up && up != this; up = up->parentWidget())
            nested = nested || qobject_cast<Page *>(up) != nullptr || up->property(kBarItemOwner).isValid();
        if (!nested)
            return w;
    }
    return nullptr;
}

void Page::takeFocus()
{
    QWidget *target = nullptr;
    if (m_lastFocus && holds(m_lastFocus) && takesKeys(m_lastFocus))
        target = m_lastFocus;
    // Taken as the page starts to come in front; where the user moves it
    // from there (a second field during the slide) is theirs.
    m_lastFocus = nullptr;
    // A field the page focused itself while it appeared, or what it was
    // given as it started to come in front, keeps the focus. Anything else
    // focused inside it got there by chance: a focused widget that hides
    // hands the focus on to the next one that takes Tab.
    if (QWidget *focused = window()->focusWidget(); !target && focused && focused != this && isAncestorOf(focused)
        && takesKeys(focused) && (DesktopKeys::isTextInput(focused) || focused == m_focusTaken))
        target = focused;
    if (!target && m_focusOnAppear && holds(m_focusOnAppear) && takesKeys(m_focusOnAppear))
        target = m_focusOnAppear;
    if (!target)
        target = firstTextField();
    if (!target)
        target = firstContent();
    if (!target)
        target = this;
    m_focusTaken = target;
    target->setFocus(Qt::OtherFocusReason);
}

void Page::keyPressEvent(QKeyEvent *event)
{
    // The page took the keys itself when nothing in it could (its list
    // comes with a reply, after the page came in front). The list or pager
    // that can take them now has them from here on, this key first. Never
    // a field: letters typed after a click beside one stay out of it.
    if (!m_passingKey && hasFocus()) {
        QWidget *taker = firstContent();
        if (taker) {
            m_focusTaken = taker;
            taker->setFocus(Qt::OtherFocusReason);
            // Through its focus proxy, where it has one.
            if (QWidget *focused = window()->focusWidget(); focused && isAncestorOf(focused))
                taker = focused;
            m_passingKey = true;
            // Handed up from there as any key is: done here either way.
            QCoreApplication::sendEvent(taker, event);
            m_passingKey = false;
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void Page::setContainerGeometry(const QRect &rect)
{
    m_containerRect = rect;
    m_hasContainerRect = true;
    setGeometry(rect.translated(m_translation.toPoint()));
}

void Page::releaseLater(Page *page)
{
    if (!page)
        return;
    // Hidden even when kept alive: a dropped page left showing would lie
    // under its successor and show through wherever that one slides away.
    page->hide();
    if (page->m_keepAlive)
        return;
    page->m_released = true;
    page->setParent(nullptr);
    QPointer<Page> guard(page);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard] {
            if (guard && !guard->parentWidget() && !guard->m_keepAlive && !guard->m_presenter)
                delete guard.data();
        },
        Qt::QueuedConnection);
}

void Page::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    loadViewIfNeeded();
    // A page shown on its own (no container, no window of ours) runs its
    // own appearance.
    if (isWindow() && !event->spontaneous()) {
        beginAppearance(true, false);
        endAppearance();
    }
}

void Page::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Qt hands the focus of a widget that hides on as Tab would, to the
    // next widget that takes Tab: often the web page beneath, which then
    // moves to its first link, at its top. The page that comes in front
    // takes the focus itself.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused) && !event->spontaneous())
        focused->clearFocus();
    if (isWindow() && !event->spontaneous() && m_appearState != AppearState::Disappeared) {
        beginAppearance(false, false);
        endAppearance();
    }
}

void Page::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}

} // namespace qh
