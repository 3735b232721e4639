/*
 * Walks from the key window's root page down to the page in front, trying presented pages first,
 * then the top of a navigation stack or the selected tab.
 */
#include "viewcontrollerutils.h"

#include "platform/views/appwindow.h"
#include "platform/views/navigationstack.h"
#include "platform/views/page.h"
#include "platform/views/tabcontainer.h"

namespace Utils {

qh::Page *currentViewController()
{
    qh::AppWindow *window = qh::AppWindow::keyWindow();
    if (!window)
        return nullptr;
    return findBestViewController(window->rootPage());
}

qh::Page *findBestViewController(qh::Page *page)
{
    if (!page)
        return nullptr;
    // A presented page covers all below it, so it wins over stacks and tabs; an empty stack or tab
    // container answers itself.
    if (qh::Page *presented = page->presentedPage())
        return findBestViewController(presented);
    if (auto *stack = qobject_cast<qh::NavigationStack *>(page))
        return stack->count() > 0 ? findBestViewController(stack->topPage()) : page;
    if (auto *tabs = qobject_cast<qh::TabContainer *>(page)) {
        qh::Page *selected = tabs->pages().isEmpty() ? nullptr : tabs->selectedPage();
        return selected ? findBestViewController(selected) : page;
    }
    return page;
}

} // namespace Utils
