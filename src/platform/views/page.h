#pragma once

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace qh {

class NavigationStack;
class TabContainer;
class TabItem;
class AppWindow;
class FrameAnimator;

// One screen of the app. A page builds its views lazily: viewDidLoad() runs
// once, on the first show or the first call of view(). Its containers (the
// navigation stack, the tab container, the window, modal presentation) tell
// it when it comes on and goes off screen, always in the order
// viewWillAppear -> viewDidAppear -> viewWillDisappear -> viewDidDisappear.
//
// A page also describes what its container shows for it: the title and
// bar items of the navigation bar, its tab item, and whether the tab bar
// hides while it is pushed.
class Page : public QWidget
{
    Q_OBJECT
public:
    enum class StatusBarStyle { Default, LightContent };
    Q_ENUM(StatusBarStyle)

    explicit Page(QWidget *parent = nullptr);
    ~Page() override;

    // The page's view, loaded on first access (runs viewDidLoad once).
    QWidget *view();
    [[nodiscard]] bool isViewLoaded() const { return m_viewLoaded; }
    void loadViewIfNeeded() { view(); }

    // Whether the page is on screen (between didAppear and willDisappear).
    [[nodiscard]] bool isAppeared() const { return m_appearState == AppearState::Appeared; }
    // On screen or coming on screen (from willAppear until willDisappear).
    [[nodiscard]] bool isAppearing() const
    {
        return m_appearState == AppearState::WillAppear || m_appearState == AppearState::Appeared;
    }

    // --- Navigation-bar description -------------------------------------
    [[nodiscard]] QString title() const { return m_title; }
    void setTitle(const QString &title);
    // Bar items are widgets (usually a BarButton). The page owns them; the
    // navigation bar borrows them while the page is on top. Setting a new
    // item deletes the one it replaces.
    [[nodiscard]] QWidget *leftBarItem() const { return m_leftItem; }
    void setLeftBarItem(QWidget *item);
    [[nodiscard]] QWidget *rightBarItem() const { return m_rightItem; }
    void setRightBarItem(QWidget *item);
    // Shown in place of the title text when set.
    [[nodiscard]] QWidget *titleView() const { return m_titleView; }
    void setTitleView(QWidget *view);

    [[nodiscard]] bool hidesBottomBarWhenPushed() const { return m_hidesBottomBar; }
    void setHidesBottomBarWhenPushed(bool hides);

    [[nodiscard]] StatusBarStyle statusBarStyle() const { return m_statusBarStyle; }
    void setStatusBarStyle(StatusBarStyle style) { m_statusBarStyle = style; }

    // The item a tab container shows for this page; made on first use.
    TabItem *tabItem();

    // --- Containers ------------------------------------------------------
    // The nearest container page holding this one (stack, tab container).
    [[nodiscard]] Page *parentPage() const;
    [[nodiscard]] NavigationStack *navigationStack() const;
    [[nodiscard]] TabContainer *tabContainer() const;
    // The page this one (or the container it sits in) was presented from.
    [[nodiscard]] Page *presentingPage() const;
    // The page this one presents modally, if any.
    [[nodiscard]] Page *presentedPage() const { return m_presented; }
    [[nodiscard]] AppWindow *appWindow() const;
    // Whether the page in front of its window (the one with the keys,
    // coming in or shown) is this page, one inside it or the page it lies
    // in. What a page opens when an answer comes (a panel it asked its web
    // page for) opens only while this holds: the user may have gone on.
    [[nodiscard]] bool isFrontPage() const;

    // Modal presentation: `page` covers the whole window until it is
    // dismissed. A page that already presents one refuses a second (logged,
    // completion not called); one still sliding away is ended at once and
    // the new page comes in. The presented page is owned by the window
    // while it shows, and deleted after its dismissal.
    void presentPage(Page *page, bool animated, std::function<void()> completion = {});
    // Dismisses what this page presents or, when it presents nothing, this
    // page (or its container) from its presenter. Completion runs after the
    // pages have (dis)appeared; it is skipped when there is nothing to close.
    void dismissPage(bool animated, std::function<void()> completion = {});

    // The class name as the page registry and the refresh record know it.
    [[nodiscard]] QString className() const;

    // --- Keyboard focus ------------------------------------------------------
    // The page in front has the keyboard: from the moment it starts to come
    // in front (its slide begins as it is pushed, presented or uncovered,
    // it is made root, or its window shows) the focus goes to the widget it
    // had when it was covered, else to the one named here (a field, also
    // one in a bar item of the page), else to its first text field in Tab
    // order (a form is there to be written in), else to its first scrolling
    // content (a list, a pager, a web page), else to the page itself.
    void setFocusOnAppear(QWidget *widget) { m_focusOnAppear = widget; }

    // --- Whole-view offset -------------------------------------------------
    // Moves the page's view away from where its container laid it out (the
    // swipe-back slides the root view this way). Observed by signal.
    [[nodiscard]] QPointF translation() const { return m_translation; }
    void setTranslation(const QPointF &offset);

    // Pages a container drops (popped, replaced, dismissed) are deleted once
    // control returns to the event loop, unless they found a new owner by
    // then. A page that must outlive that (a shared one) says so here.
    void setKeepAlive(bool keep) { m_keepAlive = keep; }
    [[nodiscard]] bool keepAlive() const { return m_keepAlive; }

    // --- Used by containers ---------------------------------------------
    // Drive the appearance callbacks. Repeated calls for the state a page is
    // already in are ignored, so the order always holds. Container pages
    // forward them to the child that is on screen.
    void beginAppearance(bool appearing, bool animated);
    void endAppearance();
    // The container lays the page out inside `rect`; translation applies on top.
    void setContainerGeometry(const QRect &rect);
    // Release a page a container no longer holds (see setKeepAlive).
    static void releaseLater(Page *page);
    // Gives the keyboard to the page in front of `page`'s window once it is
    // coming in front, when that is `page` or a page inside it; `leaving`,
    // a page sliding away, is passed over.
    // Containers call it as soon as the incoming page shows, so keys typed
    // during its slide reach it, not the page it covers.
    static void focusFrontPage(const QWidget *page, const Page *leaving = nullptr);

    // Life cycle; subclasses call the base version first.
    virtual void viewDidLoad() { }
    virtual void viewWillAppear(bool animated) { Q_UNUSED(animated) }
    virtual void viewDidAppear(bool animated) { Q_UNUSED(animated) }
    virtual void viewWillDisappear(bool animated) { Q_UNUSED(animated) }
    virtual void viewDidDisappear(bool animated) { Q_UNUSED(animated) }
    virtual void didReceiveMemoryWarning() { }

Q_SIGNALS:
    void titleChanged(const QString &title);
    void barItemsChanged();
    void hidesBottomBarChanged(bool hides);
    void translationChanged(const QPointF &offset);
    // Fired after each life-cycle step; handy for tests and observers.
    void viewLoaded();
    void appeared();
    void disappeared();

protected:
    // Container pages pass appearance on to the child that is on screen.
    virtual QList<Page *> appearanceChildren() const { return {}; }

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class AppWindow;
    enum class AppearState { Disappeared, WillAppear, Appeared, WillDisappear };
    void setPresenter(Page *presenter) { m_presenter = presenter; }
    [[nodiscard]] bool isInFront() const;
    // Let go of by its container (popped, replaced, dismissed), or in no
    // window's page tree at all.
    [[nodiscard]] bool isDropped() const;
    // Whether `widget` is the page's: inside it or in a bar item it lent.
    [[nodiscard]] bool holds(const QWidget *widget) const;
    void takeFocus();
    [[nodiscard]] QWidget *firstContent() const;
    [[nodiscard]] QWidget *firstTextField() const;
    void takeBarItem(QPointer<QWidget> &slot, QWidget *item);

    QString m_title;
    QPointer<QWidget> m_leftItem;
    QPointer<QWidget> m_rightItem;
    QPointer<QWidget> m_titleView;
    QPointer<QWidget> m_focusOnAppear;
    QPointer<QWidget> m_lastFocus;
    QPointer<QWidget> m_focusTaken;
    TabItem *m_tabItem = nullptr;
    QPointer<Page> m_presenter;
    QPointer<Page> m_presented;
    QPointF m_translation;
    QRect m_containerRect;
    bool m_hasContainerRect = false;
    bool m_viewLoaded = false;
    bool m_loadingView = false;
    bool m_hidesBottomBar = false;
    bool m_keepAlive = false;
    bool m_released = false;
    bool m_passingKey = false;
    bool m_dismissing = false;
    // The slide of a dismissal in progress, so that it can be ended at once.
    QPointer<FrameAnimator> m_dismissSlide;
    bool m_animatedAppearance = false;
    AppearState m_appearState = AppearState::Disappeared;
    StatusBarStyle m_statusBarStyle = StatusBarStyle::Default;
};

} // namespace qh
