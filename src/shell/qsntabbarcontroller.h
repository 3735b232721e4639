#pragma once

#include "platform/views/tabcontainer.h"

#include <QPixmap>
#include <QStringList>

class QSNavigationController;

// The app's root screen after start-up: four tabs, each a navigation stack
// whose root page is made from the class name in the tab table. Shared code
// reaches the current stack through shareTabBar()->selectedViewController().
//
// Until a subsystem registers its page class with the page registry, its tab
// shows an empty base page titled with the tab's title.
class QSNTabBarController : public qh::TabContainer
{
    Q_OBJECT
public:
    static constexpr int kTabCount = 4;

    // The one tab bar of the run, made on first use and kept alive across
    // root changes of the window.
    [[nodiscard]] static QSNTabBarController *shareTabBar();

    explicit QSNTabBarController(QWidget *parent = nullptr);
    ~QSNTabBarController() override;

    // The tab table: class names, titles, pictures and selected pictures.
    [[nodiscard]] static QStringList viewControllerNames();
    [[nodiscard]] static QStringList titles();
    [[nodiscard]] static QStringList imageNames();
    [[nodiscard]] static QStringList selectedImageNames();

    // The four stacks, made with the view. Asking for them loads the view.
    [[nodiscard]] QList<QSNavigationController *> viewControllers();
    [[nodiscard]] QSNavigationController *selectedViewController();

    // Badge text of the tab at `index`; indexes without a tab are ignored
    // (the index may come from a server reply).
    void setBadgeValue(const QString &badgeValue, int index);
    // Clears the tab's badge, then asks the server to stop reporting it.
    void cancelBadgeWithIndex(int index);
    [[nodiscard]] QString badgeValue(int index) const;

    // What a tap on a tab does when nobody else decides (the app delegate
    // may set its own rule with setShouldSelect): re-tapping the selected
    // tab keeps it and reloads the page in front (its __updateData), when that
    // page has it; any other tab is selected.
    bool tabBarControllerShouldSelectViewController(qh::Page *page);

    // Both picture helpers hand the picture back as it is: tab pictures are
    // always drawn in their own colours.
    [[nodiscard]] static QPixmap __cancelSelected(const QPixmap &image) { return image; }
    [[nodiscard]] static QPixmap __cancelUnselected(const QPixmap &image) { return image; }

protected:
    void viewDidLoad() override;

private:
    void __initViewController();
    QSNavigationController *__setNavigationControllerWithTitle(const QString &title, const QString &imageName,
                                                               const QString &selectedImageName,
                                                               const QString &viewControllerName);
};
