#pragma once

#include "platform/views/page.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <type_traits>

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
// nothing in the frame calls them. __updateData and __goToLogin are sent by
// name (the refresh coordinator, a re-tap of the tab) and only reach a page
// that declares them Q_INVOKABLE: a page that must reload after follow,
// favourite or login changes writes
//     Q_INVOKABLE void __updateData() override;
// and one that opens the login page after a password change
//     Q_INVOKABLE void __goToLogin() override;
// The base page's own versions are empty and deliberately not invokable, so
// pages that lack the hook are skipped. An override without Q_INVOKABLE (or
// in a class without Q_OBJECT) would never be called: the page registry
// refuses such a page with a critical log line (hookProblem), and the frame
// calls the virtual directly wherever it holds a base page.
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
    virtual void __updateData() { }
    virtual void __goToLogin() { }

    // Empty when every hook T overrides can be sent by name; otherwise what
    // is wrong. The page registry asks it of each page class it registers.
    template<typename T>
    static QString hookProblem()
    {
        QStringList missing;
        if constexpr (!std::is_same_v<decltype(&T::__updateData), void (QSBaseViewController::*)()>) {
            if (T::staticMetaObject.indexOfMethod("__updateData()") < 0)
                missing << QStringLiteral("__updateData");
        }
        if constexpr (!std::is_same_v<decltype(&T::__goToLogin), void (QSBaseViewController::*)()>) {
            if (T::staticMetaObject.indexOfMethod("__goToLogin()") < 0)
                missing << QStringLiteral("__goToLogin");
        }
        if (missing.isEmpty())
            return {};
        return QStringLiteral("%1 overrides %2 without Q_INVOKABLE (or without Q_OBJECT); it would never be called")
            .arg(QString::fromLatin1(T::staticMetaObject.className()), missing.join(QStringLiteral(", ")));
    }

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
