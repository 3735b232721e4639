#include "platform/views/desktopkeys.h"

#include "platform/views/appwindow.h"
#include "platform/views/frameanimator.h"
#include "platform/views/gestures.h"
#include "platform/views/navigationstack.h"
#include "platform/views/page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace qh {

namespace {
bool inside(const QWidget *layer, const QWidget *w)
{
    return layer && w && (w == layer || layer->isAncestorOf(w));
}
} // namespace

DesktopKeys *DesktopKeys::instance()
{
    static DesktopKeys *keys = new DesktopKeys;
    return keys;
}

void DesktopKeys::install()
{
    static bool installed = false;
    if (installed || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    installed = true;
    qApp->installEventFilter(instance());
}

void DesktopKeys::addLayer(QWidget *layer, std::function<void()> close, std::function<void()> accept)
{
    if (!layer)
        return;
    DesktopKeys *self = instance();
    for (Layer &entry : self->m_layers) {
        if (entry.widget == layer) {
            entry.close = std::move(close);
            entry.accept = std::move(accept);
            return;
        }
    }
    self->m_layers.removeIf([](const Layer &entry) { return entry.widget.isNull(); });
    self->m_layers.append({layer, std::move(close), std::move(accept), layer->isVisible() ? ++self->m_showCount : 0});
}

void DesktopKeys::setBackCloses(QWidget *layer, bool closes)
{
    for (Layer &entry : instance()->m_layers) {
        if (entry.widget == layer)
            entry.backCloses = closes;
    }
}

void DesktopKeys::returnClicks(QAbstractButton *button, QWidget *field)
{
    if (!button)
        return;
    DesktopKeys *self = instance();
    self->m_returnButtons.removeIf([](const ReturnButton &entry) { return entry.button.isNull(); });
    self->m_returnButtons.append({button, field, field != nullptr});
}

void DesktopKeys::holdKeysDuring(FrameAnimator *slide)
{
    if (!slide || !slide->isRunning())
        return;
    slideBegan(slide);
    connect(slide, &FrameAnimator::ended, instance(), [slide] { slideEnded(slide); });
}

void DesktopKeys::slideBegan(QObject *slide)
{
    if (!slide)
        return;
    DesktopKeys *self = instance();
    self->m_slides.removeIf([](const QPointer<QObject> &entry) { return entry.isNull(); });
    for (const QPointer<QObject> &entry : std::as_const(self->m_slides)) {
        if (entry == slide)
            return;
    }
    self->m_slides.append(slide);
    // A slide that goes without ending (its page deleted mid-slide) is over
    // too. One connection for a view that slides again and again.
    connect(slide, &QObject::destroyed, self, &DesktopKeys::forgetGoneSlides, Qt::UniqueConnection);
}

void DesktopKeys::forgetGoneSlides()
{
    m_slides.removeIf([](const QPointer<QObject> &entry) { return entry.isNull(); });
    actOnHeldKeysLater();
}

void DesktopKeys::slideEnded(QObject *slide)
{
    DesktopKeys *self = instance();
    const qsizetype removed =
        self->m_slides.removeIf([slide](const QPointer<QObject> &entry) { return entry.isNull() || entry == slide; });
    if (removed > 0)
        self->actOnHeldKeysLater();
}

bool DesktopKeys::slideUnderWay() const
{
    for (const QPointer<QObject> &entry : m_slides) {
        if (entry)
            return true;
    }
    return false;
}

bool DesktopKeys::holdsKeys()
{
    const DesktopKeys *self = instance();
    return self->slideUnderWay() || !self->m_held.isEmpty();
}

void DesktopKeys::hold(QWidget *window, int key)
{
    m_held.append({window, key});
    if (!slideUnderWay())
        actOnHeldKeysLater();
}

void DesktopKeys::actOnHeldKeysLater()
{
    // On the next turn: the slide's own ending (the page's appearance, the
    // keys handed to it) is over by then, and a key is never acted on from
    // inside the stack change that ended the slide.
    if (m_heldActQueued || m_held.isEmpty())
        return;
    m_heldActQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        m_heldActQueued = false;
        actOnHeldKeys();
    }, Qt::QueuedConnection);
}

void DesktopKeys::actOnHeldKeys()
{
    while (!m_held.isEmpty()) {
        // A key that starts a slide of its own (a pop) holds the next one
        // until that slide too has ended.
        if (slideUnderWay())
            return;
        const HeldKey held = m_held.takeFirst();
        QWidget *window = held.window;
        if (!window || !window->isVisible())
            continue;
        if (frontLayer(window)) {
            // Pressed before it showed: nothing the user has seen yet
            // answers them.
            m_held.removeIf([window](const HeldKey &other) { return other.window == window; });
            continue;
        }
        if (held.key == Qt::Key_Escape) {
            if (auto *appWindow = qobject_cast<AppWindow *>(window))
                goBack(appWindow);
            continue;
        }
        if (pressReturn(window))
            continue;
        // Nothing of the page answers it: Return goes where the keys are,
        // as it would have had nothing slid.
        QWidget *focus = QApplication::focusWidget();
        if (focus && focus->window() == window) {
            QKeyEvent event(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            const bool was = std::exchange(m_redirecting, true);
            QCoreApplication::sendEvent(focus, &event);
            m_redirecting = was;
        }
    }
}

void DesktopKeys::setQuitAction(std::function<void()> quit)
{
    instance()->m_quit = std::move(quit);
}

void DesktopKeys::setLeaving(QWidget *layer, bool leaving)
{
    DesktopKeys *self = instance();
    for (Layer &entry : self->m_layers) {
        if (entry.widget != layer || entry.leaving == leaving)
            continue;
        entry.leaving = leaving;
        // Back while it still shows: in front again, as the last shown,
        // and the keys are its own again.
        if (!leaving && layer->isVisible()) {
            entry.shownAt = ++self->m_showCount;
            checkFocusOf(layer);
        }
        // Keys it has are the page's in front from now on.
        QWidget *focused = QApplication::focusWidget();
        if (leaving && focused && (focused == layer || layer->isAncestorOf(focused))) {
            if (auto *window = qobject_cast<AppWindow *>(layer->window()))
                window->checkFocusLater();
        }
        return;
    }
}

bool DesktopKeys::isLeaving(const QWidget *widget)
{
    for (const Layer &entry : std::as_const(instance()->m_layers)) {
        if (entry.leaving && entry.widget && widget && (entry.widget == widget || entry.widget->isAncestorOf(widget)))
            return true;
    }
    return false;
}

bool DesktopKeys::isTextInput(const QWidget *widget)
{
    // Editable line and text edits, spin boxes and a web page's focused
    // form field all ask for input methods; read-only ones do not.
    return widget && widget->testAttribute(Qt::WA_InputMethodEnabled);
}

void DesktopKeys::setLeavesKeys(QWidget *layer, bool leaves)
{
    for (Layer &entry : instance()->m_layers) {
        if (entry.widget == layer && entry.leavesKeys != leaves) {
            entry.leavesKeys = leaves;
            checkFocusOf(layer);
        }
    }
}

bool DesktopKeys::leavesKeys(const QWidget *widget)
{
    for (const Layer &entry : instance()->m_layers) {
        if (entry.leavesKeys && inside(entry.widget, widget))
            return true;
    }
    return false;
}

void DesktopKeys::checkFocusOf(QWidget *layer)
{
    if (auto *window = qobject_cast<AppWindow *>(layer->window()))
        window->checkFocusLater();
}

QWidget *DesktopKeys::keyLayerOf(const QWidget *window)
{
    return instance()->keyLayer(window);
}

QWidget *DesktopKeys::keyLayer(const QWidget *window) const
{
    if (!window)
        return nullptr;
    // A layer inside a page (a menu it opened) is behind once another page
    // is in front of that one.
    auto *appWindow = qobject_cast<const AppWindow *>(window);
    const Page *front = appWindow ? appWindow->keyPage() : nullptr;
    QWidget *key = nullptr;
    quint64 latest = 0;
    for (const Layer &entry : m_layers) {
        QWidget *w = entry.widget;
        if (!w || entry.leavesKeys || entry.leaving || !w->isVisible() || w->window() != window
            || entry.shownAt < latest)
            continue;
        const Page *holder = nullptr;
        for (const QWidget *p = w->parentWidget(); p && !holder; p = p->parentWidget())
            holder = qobject_cast<const Page *>(p);
        if (holder && !(front && (holder == front || holder->isAncestorOf(front))))
            continue;
        key = w;
        latest = entry.shownAt;
    }
    return key;
}

bool DesktopKeys::anyKeyLayerShows() const
{
    for (const Layer &entry : m_layers) {
        if (entry.widget && !entry.leavesKeys && !entry.leaving && entry.widget->isVisible())
            return true;
    }
    return false;
}

QWidget *DesktopKeys::keyTargetIn(QWidget *layer)
{
    if (!layer)
        return nullptr;
    const auto takes = [layer](QWidget *w) {
        return w && w != layer && layer->isAncestorOf(w) && w->isVisible() && w->isEnabled();
    };
    if (QWidget *last = layer->focusWidget(); takes(last))
        return last;
    if (layer->focusPolicy() == Qt::NoFocus) {
        QWidget *w = layer->nextInFocusChain();
        for (int guard = 0; w && w != layer && guard < 1000; ++guard, w = w->nextInFocusChain()) {
            if (takes(w) && (w->focusPolicy() & Qt::TabFocus))
                return w;
        }
    }
    return layer;
}

QWidget *DesktopKeys::frontLayerOf(const QWidget *window)
{
    return instance()->frontLayer(window);
}

QWidget *DesktopKeys::frontLayer(const QWidget *window) const
{
    QWidget *front = nullptr;
    quint64 latest = 0;
    for (const Layer &entry : m_layers) {
        QWidget *w = entry.widget;
        if (w && w->isVisible() && !entry.leaving && w->window() == window && entry.shownAt >= latest) {
            front = w;
            latest = entry.shownAt;
        }
    }
    return front;
}

bool DesktopKeys::eventFilter(QObject *watched, QEvent *event)
{
    // Every object of the app passes here, some of them half built or half
    // torn down, some of them the web engine's own: a web view going away
    // hands a Tab to the items of its engine window as they are destroyed.
    // An object is looked into only when it is known to be a whole widget
    // (see wholeWidget); the layers are matched by address.
    switch (event->type()) {
    case QEvent::Show:
        for (Layer &entry : m_layers) {
            if (entry.widget && static_cast<QObject *>(entry.widget.data()) == watched) {
                entry.shownAt = ++m_showCount;
                entry.leaving = false;
                // In front now: the keys are its own.
                checkFocusOf(entry.widget);
                break;
            }
        }
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Keys the app passes on itself are looked at only while a layer
        // holds the keys, to keep them (and what the layer lets pass to its
        // parents) from what lies behind it.
        if (event->spontaneous() || m_redirecting || anyKeyLayerShows()) {
            QWidget *receiver = wholeWidget(watched, event);
            if (!receiver)
                break;
            auto *key = static_cast<QKeyEvent *>(event);
            if (event->spontaneous() && !m_redirecting) {
                if (redirectToSettledFocus(receiver, key))
                    return true;
                if (event->type() == QEvent::KeyPress && handleKey(receiver, key))
                    return true;
            }
            return keptFromBehind(receiver, event);
        }
        break;
    case QEvent::Wheel:
        if (anyKeyLayerShows()) {
            if (QWidget *receiver = wholeWidget(watched, event))
                return keptFromBehind(receiver, event);
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
        // The mouse's back button is the desktop's back key: it does what
        // Esc does on press, and no widget sees it (a web page would go
        // back in its own history instead).
        if (event->spontaneous() && watched->isWidgetType()
            && static_cast<QMouseEvent *>(event)->button() == Qt::BackButton) {
            QWidget *window = static_cast<QWidget *>(watched)->window();
            if (qobject_cast<AppWindow *>(window) || frontLayer(window) == window) {
                // During a drag it ends the drag, as Esc does.
                if (event->type() == QEvent::MouseButtonPress && !cancelDrag())
                    escape(window);
                return true;
            }
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

QWidget *DesktopKeys::wholeWidget(QObject *watched, const QEvent *event)
{
    // The window system sends its input to live widgets and windows only.
    if (event->spontaneous())
        return watched->isWidgetType() ? static_cast<QWidget *>(watched) : nullptr;
    // What the app sends itself may reach anything, the web engine's own
    // objects and objects half torn down among them: only a widget the app
    // still counts as one is, and it is found by address alone.
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *widget : widgets) {
        if (static_cast<QObject *>(widget) == watched)
            return widget;
    }
    return nullptr;
}

bool DesktopKeys::keptFromBehind(QWidget *receiver, QEvent *event)
{
    // Keys and the wheel meant for what lies behind the layer that has the
    // keys never get there: keys go to the layer, the wheel goes nowhere.
    // What the layer itself lets pass travels on to its parents, which lie
    // behind it too, and ends there.
    QWidget *layer = keyLayer(receiver->window());
    if (!layer)
        return false;
    if (inside(layer, receiver)) {
        // Tab on the layer itself would walk out of it into the page.
        if (receiver == layer && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
                return true;
        }
        return false;
    }
    event->accept();
    // Only what the user presses now goes to the layer. A key the app hands
    // itself to something behind it (the web engine gives its view the keys
    // its page did not use, some time after they were pressed) was meant
    // for what lies there before the layer came: it answers nothing.
    if (event->type() != QEvent::Wheel && event->spontaneous() && !receiver->isAncestorOf(layer)) {
        if (QWidget *target = keyTargetIn(layer)) {
            const bool was = std::exchange(m_redirecting, true);
            QCoreApplication::sendEvent(target, event);
            m_redirecting = was;
        }
        event->accept();
    }
    return true;
}

bool DesktopKeys::redirectToSettledFocus(QWidget *receiver, QKeyEvent *event)
{
    // Keys that went astray in this same turn (a reply or the web engine
    // moved them into a page behind) are put back on the window's next
    // turn; a key the user pressed meanwhile is delivered first. It goes
    // where they are put back, never to the page behind.
    auto *window = qobject_cast<AppWindow *>(receiver->window());
    if (!window || !window->settleFocusNow())
        return false;
    QWidget *now = QApplication::focusWidget();
    if (!now || now == receiver || now->window() != window)
        return false;
    // Delivered as the window system would have, filters and all.
    QCoreApplication::instance()->notify(now, event);
    return true;
}

bool DesktopKeys::handleKey(QWidget *receiver, QKeyEvent *event)
{
    QWidget *window = receiver->window();
    // Only the app's own windows: a file dialog or a menu keeps its keys.
    const bool ownWindow = qobject_cast<AppWindow *>(window) != nullptr || frontLayer(window) == window;
    if (!ownWindow)
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (key == Qt::Key_Q && mods == Qt::ControlModifier) {
        if (m_quit)
            m_quit();
        else
            QCoreApplication::quit();
        return true;
    }
    // Holding a key down must not walk back through every page.
    if (event->isAutoRepeat())
        return key == Qt::Key_Escape || (key == Qt::Key_Left && mods == Qt::AltModifier);
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus->window() != window)
        focus = receiver;
    if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
        // Esc during a drag ends the drag where it began, as a desktop's
        // drags end; nothing else.
        if (cancelDrag())
            return true;
        return escape(window);
    }
    if (key == Qt::Key_Left && mods == Qt::AltModifier) {
        back(window);
        return true;
    }
    if (key == Qt::Key_Backspace && mods == Qt::NoModifier && !isTextInput(focus))
        return back(window);
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
        if (acceptFront(window))
            return true;
        for (const ReturnButton &entry : std::as_const(m_returnButtons)) {
            if (entry.hasField && entry.field && entry.button && entry.field == focus) {
                if (entry.button->isEnabled() && entry.button->isVisible())
                    entry.button->click();
                return true;
            }
        }
        if (!isTextInput(focus)) {
            if (holdsKeys()) {
                hold(window, Qt::Key_Return);
                return true;
            }
            return pressReturn(window);
        }
    }
    return false;
}

bool DesktopKeys::escape(QWidget *window)
{
    if (QWidget *layer = frontLayer(window)) {
        for (const Layer &entry : std::as_const(m_layers)) {
            if (entry.widget == layer) {
                // Copied: the action usually deletes the layer and its entry.
                const std::function<void()> close = entry.close;
                if (close)
                    close();
                break;
            }
        }
        return true;
    }
    return back(window);
}

bool DesktopKeys::acceptFront(QWidget *window)
{
    QWidget *layer = frontLayer(window);
    if (!layer)
        return false;
    for (const Layer &entry : std::as_const(m_layers)) {
        if (entry.widget == layer && entry.accept) {
            // Copied: the action usually deletes the layer and its entry.
            const std::function<void()> accept = entry.accept;
            accept();
            return true;
        }
    }
    return false;
}

bool DesktopKeys::back(QWidget *window)
{
    // A modal layer keeps what lies beneath it where it is.
    if (QWidget *layer = frontLayer(window)) {
        for (const Layer &entry : std::as_const(m_layers)) {
            if (entry.widget == layer && entry.backCloses && entry.close) {
                // Copied: the action usually deletes the layer and its entry.
                const std::function<void()> close = entry.close;
                close();
                break;
            }
        }
        return true;
    }
    auto *appWindow = qobject_cast<AppWindow *>(window);
    if (!appWindow)
        return false;
    if (holdsKeys()) {
        hold(window, Qt::Key_Escape);
        return true;
    }
    return goBack(appWindow);
}

bool DesktopKeys::goBack(AppWindow *window)
{
    // The page that has the keys: a modal page already on its way out has
    // been left (its cancel has run); back goes on from the page beneath.
    Page *top = window ? window->keyPage() : nullptr;
    if (!top)
        return false;
    NavigationStack *stack = top->navigationStack();
    const bool pushed = stack && stack->count() > 1 && stack->topPage() == top;
    const bool presented = top->presentingPage() != nullptr;
    if (!pushed && !presented)
        return false;
    if (stack && stack->isTransitioning())
        return true;
    // The page's own back button first: it may have more to do than a pop
    // (a web page goes back in its history, the login page cancels).
    if (QWidget *item = top->leftBarItem(); item && item->isVisible()) {
        auto *button = qobject_cast<QAbstractButton *>(item);
        if (!button) {
            const QList<QAbstractButton *> inside = item->findChildren<QAbstractButton *>();
            for (QAbstractButton *candidate : inside) {
                if (candidate->isVisible() && candidate->isEnabled()) {
                    button = candidate;
                    break;
                }
            }
        }
        if (button && button->isEnabled()) {
            button->click();
            return true;
        }
    }
    if (pushed)
        stack->popPage(true);
    else
        top->dismissPage(true);
    return true;
}

bool DesktopKeys::pressReturn(QWidget *window)
{
    if (frontLayer(window))
        return false;
    for (const ReturnButton &entry : std::as_const(m_returnButtons)) {
        QAbstractButton *button = entry.button;
        if (entry.hasField || !button || button->window() != window)
            continue;
        if (button->isVisible() && button->isEnabled() && !button->visibleRegion().isEmpty()) {
            button->click();
            return true;
        }
    }
    return false;
}

} // namespace qh
