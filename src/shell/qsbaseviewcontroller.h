#pragma once

#include "core/qsnpagehooks.h"
#include "platform/views/page.h"

#include <QPointer>

#include <functional>

class TRKRefreshNotDatasView;

namespace qh {
class TableView;
} // namespace qh

// Base of every full page. It gives each page the brand-coloured bar and the
// light status bar, allows the swipe-back, plugs the page into the refresh
// coordinator when it comes on screen, dismisses the progress overlay when it
// goes, and helps list pages drive the older refresh controls.
//
// Hooks. The page calls __initViewAndData and __requestNetworking itself;
// nothing in the frame calls them. __updateData and __goToLogin reach a page
// from outside (the refresh coordinator, a re-tap of the tab) only when it
// implements their interfaces (core/qsnpagehooks.h): a page that must reload
// after follow, favourite or login changes derives from QSNUpdateDataPage,
// one that opens the login page after a password change from
// QSNGoToLoginPage, each named in Q_INTERFACES. Pages without them are
// skipped.
class QSBaseViewController : public qh::Page
{
    Q_OBJECT
    Q_PROPERTY(bool enablePanGesture READ enablePanGesture WRITE setEnablePanGesture)
public:
    using PageHandler = std::function<void(qint64 page)>;

    explicit QSBaseViewController(QWidget *parent = nullptr);
    // The nib form the tab bar uses; the name only labels the page (its
    // title until the page sets one, when no page class is registered).
    QSBaseViewController(const QString &nibName, QObject *bundle);
    ~QSBaseViewController() override;

    // Whether the swipe-back may start while this page is on top.
    [[nodiscard]] bool enablePanGesture() const { return m_enablePanGesture; }
    void setEnablePanGesture(bool enable) { m_enablePanGesture = enable; }

    [[nodiscard]] QString nibName() const { return m_nibName; }

    // --- Hooks -----------------------------------------------------------
    virtual void __initViewAndData() { }
    virtual void __requestNetworking(qint64 page) { Q_UNUSED(page) }
    virtual void __addResponseEvents() { }

    // --- List operations (older refresh controls) --------------------------
    // Attaches the older header and footer to `tableView`, starts a refresh
    // at once and greys the table's background.
    void configusePullRefreshWithTableView(qh::TableView *tableView, PageHandler pullToReftesh, PageHandler loadMore);
    // Ends a running refresh, then tells the footer whether all is loaded.
    void loadFinish(qh::TableView *tableView, bool isAllLoadFinish);
    // During a refresh only: the footer shows the empty-data view.
    void pullToRefreshNotDatasWithTableView(qh::TableView *tableView);
    // Newer header: an empty result of a pull-down shows `notDatasView` of
    // the given kind as the table's footer; anything else removes the footer.
    // Nothing in the app calls it.
    void pullToRefreshNotDatasWithTableView(qh::TableView *tableView, qint64 dataCount, int type);
    // Ends a running refresh and marks the list as all loaded.
    // Nothing in the app calls it.
    void loadFail(qh::TableView *tableView);
    // The view itself when it is an image holder at most 1 point high, else
    // the first such view below it (depth first); null when none.
    // Image views here are QLabels showing a picture or qh::ImageViews.
    [[nodiscard]] static QWidget *findHairlineImageViewUnder(QWidget *view);

    // Made in viewDidLoad; a table it is shown in takes it over.
    [[nodiscard]] TRKRefreshNotDatasView *notDatasView() const;
    QPointer<QWidget> navBarHairlineImageView;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    bool m_enablePanGesture = true;
    QString m_nibName;
    void applyBarLook();

    QPointer<TRKRefreshNotDatasView> m_notDatasView;
};
