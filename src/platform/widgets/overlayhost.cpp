#include "platform/widgets/overlayhost.h"

#include "platform/views/appwindow.h"
#include "platform/views/desktopkeys.h"
#include "platform/views/page.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace qh {

namespace {

// Shown (or being shown) rather than on its way out: a widget being hidden
// is already marked hidden while its hide runs.
bool shows(const QWidget *w)
{
    return w && !w->isHidden() && w->isVisible();
}

bool inside(const QWidget *layer, const QWidget *w)
{
    return w && (w == layer || layer->isAncestorOf(w));
}

// Keeps the window-covering layers above their siblings and, for the modal
// ones, keeps input from what lies behind them. One object for the app,
// watching every event (only a few kinds are looked at).
class LayerKeeper : public QObject
{
public:
    static LayerKeeper *instance()
    {
        static LayerKeeper *keeper = [] {
            auto *k = new LayerKeeper;
            if (qApp) {
                qApp->installEventFilter(k);
                connect(qApp, &QApplication::focusChanged, k, &LayerKeeper::focusChanged);
            }
            return k;
        }();
        return keeper;
    }

    void add(QWidget *layer)
    {
        if (!layer || find(layer))
            return;
        m_layers.append({layer, false, {}});
        connect(layer, &QObject::destroyed, this, [this, layer] {
            m_layers.removeIf([layer](const Layer &l) { return l.widget == layer || l.widget.isNull(); });
        });
    }

    void setModal(QWidget *layer, bool modal)
    {
        add(layer);
        Layer *l = find(layer);
        if (!l || l->modal == modal)
            return;
        l->modal = modal;
        if (!shows(layer))
            return;
        if (modal)
            takeFocus(layer);
        else
            giveFocusBack(layer);
    }

    [[nodiscard]] QWidget *frontModal(const QWidget *window) const
    {
        if (!window)
            return nullptr;
        // The front-most is the last in stacking order among its siblings.
        QWidget *front = nullptr;
        int frontIndex = -1;
        for (const Layer &l : m_layers) {
            QWidget *w = l.widget;
            if (!l.modal || !shows(w) || w->window() != window)
                continue;
            const QWidget *parent = w->parentWidget();
            const int index = parent ? int(parent->children().indexOf(w)) : 0;
            // Layers are the window's own children: their stacking order
            // tells which lies in front.
            if (!front || index > frontIndex) {
                front = w;
                frontIndex = index;
            }
        }
        return front;
    }

protected:
    // Every object of the app passes here, some of them half built or half
    // torn down, some of them the web engine's own: an object is looked
    // into only when it is known to be a whole widget. Structural events
    // are matched against the layers and their parents by address alone.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ZOrderChange:
            // A sibling of layers raised over them (a layer's own raise is
            // not one).
            if (!m_raising && !findObject(watched)) {
                if (QWidget *parent = layerParentOf(watched))
                    raiseLayersOver(parent);
            }
            break;
        case QEvent::ChildAdded:
            // The child is still being made: only its parent counts.
            if (QWidget *parent = layerParent(watched))
                raiseLayersOver(parent);
            break;
        case QEvent::Show:
            if (Layer *l = findObject(watched); l && l->modal)
                takeFocus(l->widget);
            break;
        case QEvent::Hide:
            if (Layer *l = findObject(watched); l && l->modal)
                giveFocusBack(l->widget);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::ContextMenu:
            // Keys and the wheel are kept from behind by the app's keys
            // (DesktopKeys), whose layers include every modal one.
            if (anyModalShows()) {
                if (QWidget *receiver = DesktopKeys::wholeWidget(watched, event))
                    return pressedBehind(receiver, event);
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    struct Layer
    {
        QPointer<QWidget> widget;
        bool modal = false;
        // Where the keys go when the layer hides.
        QPointer<QWidget> returnFocus;
    };

    Layer *findObject(const QObject *o)
    {
        for (Layer &l : m_layers) {
            if (l.widget && static_cast<QObject *>(l.widget.data()) == o)
                return &l;
        }
        return nullptr;
    }

    // `o` itself when it is the parent of a layer, by address alone.
    [[nodiscard]] QWidget *layerParent(const QObject *o) const
    {
        for (const Layer &l : m_layers) {
            QWidget *parent = l.widget ? l.widget->parentWidget() : nullptr;
            if (parent && static_cast<QObject *>(parent) == o)
                return parent;
        }
        return nullptr;
    }

    // The parent of layers that `o` is a child of, by address alone.
    [[nodiscard]] QWidget *layerParentOf(const QObject *o) const
    {
        for (const Layer &l : m_layers) {
            QWidget *parent = l.widget ? l.widget->parentWidget() : nullptr;
            if (parent && parent->children().contains(const_cast<QObject *>(o)))
                return parent;
        }
        return nullptr;
    }

    Layer *find(const QWidget *w)
    {
        for (Layer &l : m_layers) {
            if (l.widget == w)
                return &l;
        }
        return nullptr;
    }

    [[nodiscard]] bool anyModalShows() const
    {
        for (const Layer &l : m_layers) {
            if (l.modal && shows(l.widget))
                return true;
        }
        return false;
    }

    // A sibling was added or raised over the layers of `parent`: they go
    // back on top, in the order they stood.
    void raiseLayersOver(QWidget *parent)
    {
        if (!parent || m_raising)
            return;
        bool any = false;
        for (const Layer &l : m_layers)
            any = any || (l.widget && l.widget->parentWidget() == parent && !l.widget->isHidden());
        if (!any)
            return;
        m_raising = true;
        const QObjectList children = parent->children();
        for (QObject *child : children) {
            auto *w = qobject_cast<QWidget *>(child);
            if (w && !w->isHidden() && find(w))
                w->raise();
        }
        m_raising = false;
    }

    // A press meant for something behind the front modal layer of its
    // window goes nowhere.
    bool pressedBehind(QWidget *receiver, QEvent *event)
    {
        QWidget *front = frontModal(receiver->window());
        if (!front || inside(front, receiver) || receiver->isAncestorOf(front))
            return false;
        event->accept();
        return true;
    }

    void takeFocus(QWidget *layer)
    {
        Layer *l = find(layer);
        if (!l)
            return;
        QWidget *focus = QApplication::focusWidget();
        if (!focus || focus->window() != layer->window())
            focus = layer->window()->focusWidget();
        // A form lets go of its field as it sends (the phone's keyboard
        // goes down) and shows its wait in the same turn: the keys go back
        // to that field, not to nothing, when the wait goes.
        if (!focus && m_letGo && m_letGo->window() == layer->window())
            focus = m_letGo;
        if (focus && !inside(layer, focus))
            l->returnFocus = focus;
        if (!inside(layer, QApplication::focusWidget()))
            layer->setFocus(Qt::OtherFocusReason);
    }

    void giveFocusBack(QWidget *layer)
    {
        Layer *l = find(layer);
        if (!l)
            return;
        QPointer<QWidget> target = l->returnFocus;
        l->returnFocus = nullptr;
        QWidget *window = layer->window();
        QWidget *focus = QApplication::focusWidget();
        // Keys that left the window meanwhile (another window, a dialog)
        // stay where they went.
        if (focus && focus->window() != window && !inside(layer, focus))
            return;
        if (QWidget *front = frontModal(window)) {
            // Another modal layer still shows: it has the keys, and gives
            // them on where this one would have.
            Layer *next = find(front);
            if (next && !next->returnFocus && target && !inside(front, target))
                next->returnFocus = target;
            front->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (target && target->window() == window && target->isVisible() && target->isEnabled()) {
            target->setFocus(Qt::OtherFocusReason);
            return;
        }
        // What had the keys is gone: the page in front takes them, rather
        // than whatever comes next in the window's focus chain.
        if (auto *app = qobject_cast<AppWindow *>(window); app && app->topMostPage())
            app->topMostPage()->setFocus(Qt::OtherFocusReason);
    }

    // Whatever takes the keys behind an open modal layer (a page that
    // focuses itself as it comes in) gets them when the layer goes; until
    // then the layer keeps them.
    void focusChanged(QWidget *old, QWidget *now)
    {
        if (old && !now) {
            // Remembered for the rest of this turn only.
            m_letGo = old;
            const quint64 stamp = ++m_letGoStamp;
            QMetaObject::invokeMethod(
                this,
                [this, stamp] {
                    if (m_letGoStamp == stamp)
                        m_letGo = nullptr;
                },
                Qt::QueuedConnection);
        }
        if (!now || !anyModalShows())
            return;
        QWidget *front = frontModal(now->window());
        if (!front || inside(front, now) || now->isAncestorOf(front))
            return;
        // A modal layer taking the keys as it shows (it is not yet visible
        // while its show runs) is the new front, not something behind.
        for (const Layer &l : std::as_const(m_layers)) {
            if (l.modal && l.widget && !l.widget->isHidden() && inside(l.widget, now))
                return;
        }
        if (Layer *l = find(front))
            l->returnFocus = now;
        front->setFocus(Qt::OtherFocusReason);
    }

    QList<Layer> m_layers;
    bool m_raising = false;
    // What gave up the keys to nothing in this turn of the event loop.
    QPointer<QWidget> m_letGo;
    quint64 m_letGoStamp = 0;
};

} // namespace

QWidget *OverlayHost::window(QWidget *preferred)
{
    if (preferred)
        return preferred->window();
    if (QWidget *active = QApplication::activeWindow())
        return active;
    // Front-most first: the stacking order of top-levels is not known
    // offscreen, so the last made visible window is taken as the front one.
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (auto it = tops.crbegin(); it != tops.crend(); ++it) {
        QWidget *w = *it;
        const Qt::WindowType type = w->windowType();
        if (w->isVisible() && !w->isMinimized() && w->windowOpacity() > 0
            && !w->property("qhOverlayWindow").toBool() && type != Qt::Popup && type != Qt::ToolTip
            && type != Qt::Tool)
            return w;
    }
    return nullptr;
}

void OverlayHost::keepOnTop(QWidget *layer)
{
    if (layer && !layer->isWindow())
        LayerKeeper::instance()->add(layer);
}

void OverlayHost::setModal(QWidget *layer, bool modal)
{
    if (layer && !layer->isWindow())
        LayerKeeper::instance()->setModal(layer, modal);
}

void OverlayHost::install()
{
    LayerKeeper::instance();
}

} // namespace qh
