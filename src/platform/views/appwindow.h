#pragma once

#include <QPointer>
#include <QWidget>

namespace qh {

class Page;

// The app's window: one root page filling a phone-sized surface (from
// ScreenMetrics), modal pages above it, and any back views the app puts
// underneath (the swipe-back backdrop). "The key window" and "the page in
// front" are found from here.
class AppWindow : public QWidget
{
    Q_OBJECT
public:
    enum Level { Normal = 0, StatusBar = 1000, Alert = 2000 };

    explicit AppWindow(QWidget *parent = nullptr);
    ~AppWindow() override;

    [[nodiscard]] Page *rootPage() const { return m_root; }
    // The window owns the root; the old one is released (Page::releaseLater).
    void setRootPage(Page *page);

    // Shows the window and makes it the key window.
    void makeKeyAndVisible();
    [[nodiscard]] bool isKeyWindow() const { return keyWindow() == this; }
    [[nodiscard]] static AppWindow *keyWindow();
    [[nodiscard]] static QList<AppWindow *> windows();

    [[nodiscard]] int level() const { return m_level; }
    void setLevel(int level) { m_level = level; }

    // A view kept behind the root page (and sized with the window).
    void insertBackView(QWidget *view);

    // The page in front: follows presented pages, the selected tab and the
    // top of navigation stacks from the root page. A page presented from
    // within a stack stays in front of pages pushed over its presenter.
    [[nodiscard]] Page *topMostPage() const;
    // From `page` on; a presented page `except` is passed over (one that is
    // going), and with `keysOnly` so is a presented page on its way out
    // (neither appearing nor presenting one of its own).
    [[nodiscard]] static Page *topMostPageOf(Page *page, const Page *except = nullptr, bool keysOnly = false);
    // The page that has the keys: the page in front, where a presented page
    // on its way out (or `leaving`) no longer counts, so the page coming in
    // from under it has them.
    [[nodiscard]] Page *keyPage(const Page *leaving = nullptr) const { return topMostPageOf(m_root, leaving, true); }

    // Follows ScreenMetrics unless a test sizes it itself.
    void followScreenMetrics(bool follow);
    // Where the root page and the modal pages are laid out: the configured
    // screen while the window follows it, else the whole window.
    [[nodiscard]] QRect contentRect() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    friend class Page;
    friend class DesktopKeys;
    static void watchFocus();
    void checkFocusLater();
    void focusFrontPageIfLost();
    void watchLayer(QWidget *layer);
    // Runs a focus check still waiting for its turn now; false when none waits.
    bool settleFocusNow();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void layoutRoot();
    void applyScreenSize();

    QPointer<Page> m_root;
    QList<QPointer<QWidget>> m_backViews;
    int m_level = Normal;
    bool m_followMetrics = true;
    bool m_restoringSize = false;
    bool m_focusCheckPending = false;
    QList<QObject *> m_watchedLayers;
};

} // namespace qh
