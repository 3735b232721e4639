#pragma once

// A phone window for the pages a test pushes, and its end: the pages go
// with it, and so does what they had under way.

#include "support/replywaits.h"

#include "platform/views/appwindow.h"
#include "platform/views/navigationstack.h"
#include "platform/views/page.h"

#include <QCoreApplication>
#include <QEvent>

namespace qh::test {

// Puts a navigation stack over an empty page at the root of `window` and
// shows the window; the test pushes its pages on the stack returned.
inline NavigationStack *showStack(AppWindow *window)
{
    auto *stack = new NavigationStack(new Page);
    window->setRootPage(stack);
    window->makeKeyAndVisible();
    return stack;
}

// Deletes `window` with its pages, then waits until the requests they sent
// are answered and handled, and lets what they left to delete go: the next
// test starts with none of it. False when the replies did not come.
[[nodiscard]] inline bool closeWindow(AppWindow *&window)
{
    delete window;
    window = nullptr;
    const bool handled = repliesHandled();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return handled;
}

} // namespace qh::test
