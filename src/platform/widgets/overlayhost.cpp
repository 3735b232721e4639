#include "platform/widgets/overlayhost.h"

#include <QApplication>
#include <QWidget>

namespace qh {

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

} // namespace qh
