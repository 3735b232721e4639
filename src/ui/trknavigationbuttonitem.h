#pragma once

#include <QPointer>
#include <QString>

#include <functional>

class QObject;
class QWidget;
namespace qh {
class BarButton;
class Page;
}

// Puts text and picture buttons into a page's navigation bar with one call.
// Nothing is handed back: the item goes straight onto the target page,
// which owns it. Position 1 is the right side, anything else the left;
// picture items at position 0 are nudged 10 points left.
//
// Every item runs the action it was made with, on its own page, and only
// while that page exists. The factory also remembers the last action and
// target (weakly) for messageForwarding().
class TRKNavigationButtonItem
{
public:
    using Action = std::function<void()>;

    static void buttonItemTitle(const QString &title, qh::Page *target, Action action, long position);
    static void buttonItemCustomWithImageName(const QString &imageName, qh::Page *target, Action action, long position);
    // Nothing in the app calls it.
    static void backButtonWithTarget(qh::Page *target, Action action);

    // Member-function forms: the method runs on the page while it exists.
    template<typename P>
    static void buttonItemTitle(const QString &title, P *target, void (P::*action)(), long position)
    {
        buttonItemTitle(title, target, bind(target, action), position);
    }
    template<typename P>
    static void buttonItemCustomWithImageName(const QString &imageName, P *target, void (P::*action)(), long position)
    {
        buttonItemCustomWithImageName(imageName, target, bind(target, action), position);
    }
    template<typename P>
    static void backButtonWithTarget(P *target, void (P::*action)())
    {
        backButtonWithTarget(target, bind(target, action));
    }

    // Runs the last stored action when its target still exists.
    static void messageForwarding();

    // The shared slots, for callers that look (the target and the item are
    // held weakly: a page that went away reads null).
    [[nodiscard]] static QObject *lastTarget();
    [[nodiscard]] static QWidget *lastItem();

private:
    template<typename P>
    static Action bind(P *target, void (P::*action)())
    {
        QPointer<P> page(target);
        return [page, action] {
            if (page)
                (page.data()->*action)();
        };
    }
    static void store(qh::Page *target, const Action &action, QWidget *item);
    static void place(qh::Page *target, QWidget *item, long position);
    static qh::BarButton *imageButton(const QString &imageName, bool nudgeLeft);
};
