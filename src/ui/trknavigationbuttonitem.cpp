/*
 * Builds text or picture buttons, connects each tap to its action and puts the button in the
 * page's left or right bar slot. Each public builder ignores a null page, then runs wire, store
 * and place in that order, so the shared slots always describe the most recently placed button.
 */
#include "trknavigationbuttonitem.h"

#include "platform/views/barbutton.h"
#include "platform/views/page.h"
#include "platform/views/pictures.h"

namespace {

// One record shared by every call; each builder overwrites it, and its page and item read null
// once destroyed.
struct Slots
{
    QPointer<QObject> target;
    TRKNavigationButtonItem::Action action;
    QPointer<QWidget> item;
};

Slots &slots()
{
    static Slots s;
    return s;
}

// Connects the button's tap to `action`, for as long as `target` lives.
void wire(qh::BarButton *button, qh::Page *target, TRKNavigationButtonItem::Action action)
{
    // An empty action leaves the button unconnected, though it is still stored and placed.
    if (!action)
        return;
    // The page is the connection's context, so taps stop reaching the action once the page is
    // destroyed.
    QObject::connect(button, &QAbstractButton::clicked, target, [action](bool) { action(); });
}

} // namespace

void TRKNavigationButtonItem::store(qh::Page *target, const Action &action, QWidget *item)
{
    Slots &s = slots();
    s.target = target;
    s.action = action;
    s.item = item;
}

void TRKNavigationButtonItem::place(qh::Page *target, QWidget *item, long position)
{
    // Only 1 means right; 0, 2 or a negative value all go left.
    if (position == 1)
        target->setRightBarItem(item);
    else
        target->setLeftBarItem(item);
}

qh::BarButton *TRKNavigationButtonItem::imageButton(const QString &imageName, bool nudgeLeft)
{
    auto *button = new qh::BarButton(qh::Pictures::pixmap(imageName));
    button->setGeometry(0, 0, 25, 40);
    button->setFixedSize(25, 40);
    if (nudgeLeft)
        button->setPictureInsets(qh::EdgeInsets(0, -10, 0, 0));
    return button;
}

void TRKNavigationButtonItem::buttonItemTitle(const QString &title, qh::Page *target, Action action, long position)
{
    if (!target)
        return;
    auto *button = new qh::BarButton(title);
    // The item runs its own page's action, whatever other pages made since.
    wire(button, target, action);
    store(target, action, button);
    place(target, button, position);
}

void TRKNavigationButtonItem::buttonItemCustomWithImageName(const QString &imageName, qh::Page *target, Action action,
                                                            long position)
{
    if (!target)
        return;
    // Only position 0 nudges: position 2 also goes left but keeps its picture unshifted.
    auto *button = imageButton(imageName, position == 0);
    wire(button, target, action);
    store(target, action, button);
    place(target, button, position);
}

void TRKNavigationButtonItem::backButtonWithTarget(qh::Page *target, Action action)
{
    if (!target)
        return;
    auto *button = imageButton(QStringLiteral("icon50_back"), false);
    wire(button, target, action);
    store(target, action, button);
    place(target, button, 0);
}

void TRKNavigationButtonItem::messageForwarding()
{
    const Slots &s = slots();
    // Runs only while the stored page lives and the action is non-empty.
    if (s.target && s.action)
        s.action();
}

QObject *TRKNavigationButtonItem::lastTarget()
{
    return slots().target;
}

QWidget *TRKNavigationButtonItem::lastItem()
{
    return slots().item;
}
