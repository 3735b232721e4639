#include "platform/views/appwindow.h"
#include "platform/widgets/overlayhost.h"

#include "platform/views/desktopkeys.h"
#include "platform/views/gestures.h"
#include "platform/views/navigationstack.h"
#include "platform/views/page.h"
#include "platform/views/screenmetrics.h"
#include "platform/views/tabcontainer.h"

#include <QApplication>
#include <QPalette>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

namespace qh {

namespace {
QList<QPointer<AppWindow>> &allWindows()
{
    static QList<QPointer<AppWindow>> list;
    return list;
}
QPointer<AppWindow> &keyWindowSlot()
{
    static QPointer<AppWindow> key;
    return key;
}
} // namespace

// The page in front has the keys without a click, whatever took them
// away: a layer that had them and closed (Qt hands the focus of a widget
// that hides on to the next one that takes Tab, anywhere in the window), a
// focused view that a reply rebuilt, a page replaced under the focus. When
// the focus of one of our active windows ends up on nothing, on something
// no longer shown or outside the page in front, and no layer lies in
// front, the page in front takes it back once the turn that moved it is
// over (a page handing the focus on clears it first). A layer in front
// that holds the keys (see DesktopKeys::keyLayerOf) takes them the same
// way, from the page it opened over too.
void AppWindow::watchFocus()
{
    static bool watching = false;
    if (watching || !qApp)
        return;
    watching = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget *old, QWidget *now) {
        QWidget *from = now ? now : old;
        QPointer<AppWindow> window = from ? qobject_cast<AppWindow *>(from->window()) : nullptr;
        if (window)
            window->checkFocusLater();
    });
    // A window made active again gives the keys to what had them in it;
    // when that went meanwhile, to nothing.
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [](QWindow *now) {
        for (AppWindow *window : AppWindow::windows()) {
            if (now && window->windowHandle() == now)
                window->checkFocusLater();
        }
    });
}

void AppWindow::checkFocusLater()
{
    if (m_focusCheckPending)
        return;
    m_focusCheckPending = true;
    QMetaObject::invokeMethod(this, [this] {
        m_focusCheckPending = false;
        focusFrontPageIfLost();
    }, Qt::QueuedConnection);
}

bool AppWindow::settleFocusNow()
{
    if (!m_focusCheckPending)
        return false;
    // The queued check still comes, and finds nothing left to do.
    m_focusCheckPending = false;
    focusFrontPageIfLost();
    return true;
}

void AppWindow::focusFrontPageIfLost()
{
    if (!isVisible() || !isActiveWindow())
        return;
    QWidget *focused = QApplication::focusWidget();
    // A widget taken out of the window with the keys (a panel put away)
    // holds them nowhere.
    if (focused && focused->window() != this && !focused->window()->isVisible())
        focused = nullptr;
    if (focused && focused->window() != this)
        return; // another window (a dialog, a menu) has the keys
    if (focused && !focused->isVisible())
        focused = nullptr;
    // Keys in a layer on its way out (a panel sliding away) are the page's
    // in front, whatever shows over it meanwhile (a message).
    const bool leftByLayer = focused && DesktopKeys::isLeaving(focused);
    if (leftByLayer)
        focused = nullptr;
    // Nor does a message that only waits out its time: it leaves the keys
    // to the page, and keys it came to have go back there.
    const bool leftByMessage = focused && DesktopKeys::leavesKeys(focused);
    if (leftByMessage)
        focused = nullptr;
    // A layer in front that holds the keys has them, wherever they went
    // (they stayed in the page as it opened, a page behind it took them).
    if (QWidget *layer = DesktopKeys::keyLayerOf(this)) {
        watchLayer(layer);
        if (!focused || !(focused == layer || layer->isAncestorOf(focused))) {
            if (QWidget *target = DesktopKeys::keyTargetIn(layer))
                target->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    // A presented page on its way out no longer counts: the page coming in
    // from under it has the keys.
    Page *front = keyPage();
    const bool frontShows = front && front->isAppearing() && front->isVisible();
    if (focused && frontShows && front->holds(focused))
        return;
    if (QWidget *layer = DesktopKeys::frontLayerOf(this)) {
        // The keys are the layer's business; once it goes, the page's.
        watchLayer(layer);
        // Keys that went nowhere meanwhile go to the layer until then; a
        // message leaves them to the page in front.
        if (!focused && !((leftByLayer || DesktopKeys::leavesKeys(layer)) && frontShows)) {
            layer->setFocus(Qt::OtherFocusReason);
            return;
        }
        // Keys that went into a page behind the one in front (a page
        // sliding away, a web page that took them as it loaded) are the
        // front page's; anything else beside the layer keeps them.
        if (focused) {
            Page *holder = nullptr;
            for (QWidget *w = focused; w && !holder; w = w->parentWidget())
                holder = qobject_cast<Page *>(w);
            const bool inPageBehind = holder && !(layer == focused || layer->isAncestorOf(focused))
                && !(front && (holder == front || front->isAncestorOf(holder) || holder->isAncestorOf(front)));
            if (!inPageBehind || !frontShows)
                return;
        }
    }
    if (!frontShows)
        return;
    front->takeFocus();
}

void AppWindow::watchLayer(QWidget *layer)
{
    // Its going hands the keys back to the page in front.
    if (m_watchedLayers.contains(layer))
        return;
    m_watchedLayers.append(layer);
    layer->installEventFilter(this);
    connect(layer, &QObject::destroyed, this, [this](QObject *gone) {
        m_watchedLayers.removeAll(gone);
        checkFocusLater();
    });
}

bool AppWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only a pointer comparison: a watched layer may be on its way out.
    if (event->type() == QEvent::Hide && m_watchedLayers.contains(watched))
        checkFocusLater();
    return QWidget::eventFilter(watched, event);
}

AppWindow::AppWindow(QWidget *parent)
    : QWidget(parent)
{
    watchFocus();
    // Plain widget painting, from the first frame to the last: web pages
    // draw in software too (see WebView), so nothing ever asks the window
    // to compose through OpenGL, which would destroy and remake it (black
    // for seconds, a tap being delivered reaching a window that is gone).
    DesktopKeys::install();
    OverlayHost::install();
    ensureGestureArena();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    allWindows().append(this);
    applyScreenSize();
    connect(ScreenMetrics::instance(), &ScreenMetrics::changed, this, [this] {
        if (m_followMetrics)
            applyScreenSize();
    });
}

AppWindow::~AppWindow()
{
    // The layers go with the window's children, after its own members:
    // their going must not reach back into a window half gone.
    for (QObject *layer : std::as_const(m_watchedLayers))
        disconnect(layer, nullptr, this, nullptr);
    m_watchedLayers.clear();
    allWindows().removeAll(this);
    allWindows().removeAll(nullptr);
}

void AppWindow::applyScreenSize()
{
    const QSize s = ScreenMetrics::size().toSize();
    setFixedSize(s);
}

void AppWindow::followScreenMetrics(bool follow)
{
    m_followMetrics = follow;
    if (follow) {
        applyScreenSize();
    } else {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

void AppWindow::setRootPage(Page *page)
{
    if (page == m_root)
        return;
    Page *old = m_root;
    const bool live = isVisible();
    m_root = page;
    if (page) {
        page->setParent(this);
        page->setContainerGeometry(contentRect());
        if (live)
            page->beginAppearance(true, false);
        page->show();
        page->raise();
        if (live)
            Page::focusFrontPage(page);
    }
    if (old) {
        if (live) {
            old->beginAppearance(false, false);
            old->endAppearance();
        }
        Page::releaseLater(old);
    }
    if (page && live)
        page->endAppearance();
    // Modal pages stay above a new root.
    for (QObject *child : children()) {
        if (auto *p = qobject_cast<Page *>(child); p && p->m_presenter)
            p->raise();
    }
}

void AppWindow::makeKeyAndVisible()
{
    keyWindowSlot() = this;
    show();
}

AppWindow *AppWindow::keyWindow()
{
    if (keyWindowSlot())
        return keyWindowSlot();
    for (const auto &w : allWindows()) {
        if (w)
            return w;
    }
    return nullptr;
}

QList<AppWindow *> AppWindow::windows()
{
    QList<AppWindow *> list;
    for (const auto &w : allWindows()) {
        if (w)
            list.append(w);
    }
    return list;
}

void AppWindow::insertBackView(QWidget *view)
{
    if (!view)
        return;
    view->setParent(this);
    view->setGeometry(contentRect());
    view->lower();
    view->show();
    m_backViews.append(view);
}

Page *AppWindow::topMostPage() const
{
    return topMostPageOf(m_root);
}

Page *AppWindow::topMostPageOf(Page *page, const Page *except, bool keysOnly)
{
    const auto shownOver = [except, keysOnly](const Page *under) -> Page * {
        Page *presented = under->presentedPage();
        if (presented && presented != except
            && (!keysOnly || presented->isAppearing() || presented->presentedPage()))
            return presented;
        return nullptr;
    };
    Page *p = page;
    for (int guard = 0; p && guard < 64; ++guard) {
        if (Page *presented = shownOver(p)) {
            p = presented;
        } else if (auto *tabs = qobject_cast<TabContainer *>(p); tabs && tabs->selectedPage()) {
            p = tabs->selectedPage();
        } else if (auto *stack = qobject_cast<NavigationStack *>(p); stack && stack->topPage()) {
            // A page pushed onto the stack while a page lower down presents
            // one (a link followed, a reply) goes in under that modal page,
            // which stays in front.
            Page *next = stack->topPage();
            const QList<Page *> held = stack->pages();
            for (auto it = held.crbegin(); it != held.crend(); ++it) {
                if (Page *presented = shownOver(*it)) {
                    next = presented;
                    break;
                }
            }
            p = next;
        } else {
            break;
        }
    }
    return p;
}

QRect AppWindow::contentRect() const
{
    // Every page lays out for the configured screen; a window made larger
    // than that (no window manager to hold its fixed size, a tiling one)
    // shows the screen in its top-left corner rather than half-stretched.
    return m_followMetrics ? QRect(QPoint(0, 0), ScreenMetrics::size().toSize()) : rect();
}

void AppWindow::layoutRoot()
{
    const QRect content = contentRect();
    if (m_root)
        m_root->setContainerGeometry(content);
    for (QObject *child : children()) {
        if (auto *p = qobject_cast<Page *>(child); p && p->m_presenter)
            p->setContainerGeometry(content);
    }
    for (const auto &v : std::as_const(m_backViews)) {
        if (v)
            v->setGeometry(content);
    }
}

void AppWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QSize screen = ScreenMetrics::size().toSize();
    if (!m_followMetrics || size() == screen) {
        m_restoringSize = false;
    } else if (!m_restoringSize) {
        // Back to the screen size once; a window manager that insists on
        // its own size keeps it, and the pages stay at the screen's.
        m_restoringSize = true;
        QTimer::singleShot(0, this, [this] {
            if (m_followMetrics)
                resize(ScreenMetrics::size().toSize());
        });
    }
    layoutRoot();
}

void AppWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    layoutRoot();
    if (m_root) {
        m_root->beginAppearance(true, false);
        m_root->endAppearance();
    }
}

void AppWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    if (m_root) {
        m_root->beginAppearance(false, false);
        m_root->endAppearance();
    }
}

} // namespace qh
