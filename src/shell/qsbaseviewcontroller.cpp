/*
 * Sets up the base page: when its view loads it applies the light status bar and the opaque,
 * brand-coloured navigation bar and builds a hidden empty-data view, and it applies the bar look
 * again each time it is about to appear. Each appearance asks the refresh coordinator to update
 * data and then to run its login step, and each disappearance dismisses the progress overlay on
 * the page's window. The list helpers drive the older pull-to-refresh header and load-more footer
 * attached to a table: one attaches them and starts a refresh, others end the refresh or put an
 * empty-data footer in place. A static helper searches a widget tree depth first.
 */
#include "shell/qsbaseviewcontroller.h"

#include "platform/base/theme.h"
#include "platform/views/navigationbar.h"
#include "platform/views/navigationstack.h"
#include "platform/views/screenmetrics.h"
#include "platform/views/tableview.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/progresshud.h"
#include "shell/qsnupdatedatas_pages.h"
#include "ui/trkloadmore.h" // before trkrefresh.h, which needs it complete
#include "ui/trkpulltoloadmore.h"
#include "ui/trkpulltorefresh.h"
#include "ui/trkrefresh.h"
#include "ui/trkrefreshnotdatasview.h"
#include "ui/uiscrollviewtrkrefresh.h"

#include <QLabel>

QSBaseViewController::QSBaseViewController(QWidget *parent)
    : qh::Page(parent)
{
}

QSBaseViewController::QSBaseViewController(const QString &nibName, QObject *bundle)
    : qh::Page(nullptr)
    , m_nibName(nibName)
{
    Q_UNUSED(bundle)
}

QSBaseViewController::~QSBaseViewController() = default;

TRKRefreshNotDatasView *QSBaseViewController::notDatasView() const
{
    return m_notDatasView;
}

void QSBaseViewController::applyBarLook()
{
    setStatusBarStyle(StatusBarStyle::LightContent);
    qh::NavigationStack *stack = navigationStack();
    // With no stack or no bar only the status bar style is set, and the bar look waits for a later
    // call.
    if (!stack || !stack->navigationBar())
        return;
    qh::NavigationBar *bar = stack->navigationBar();
    // Content starts under an opaque bar, never beneath it.
    bar->setTranslucent(false);
    bar->setBackgroundColor(qh::brandColor());
}

void QSBaseViewController::viewDidLoad()
{
    qh::Page::viewDidLoad();
    applyBarLook();
    const qreal w = qh::ScreenMetrics::width();
    const qreal h = qh::ScreenMetrics::height();
    // The view is as wide as the screen and 128 points shorter than it. It is held through a
    // QPointer, so it reads null once destroyed, which the second empty-data helper checks for.
    m_notDatasView = new TRKRefreshNotDatasView(QRectF(0, 0, w, h - 64 - 64), this);
    m_notDatasView->hide();
}

void QSBaseViewController::viewWillAppear(bool animated)
{
    qh::Page::viewWillAppear(animated);
    // The page may have been loaded before it joined its stack.
    applyBarLook();
}

void QSBaseViewController::viewDidAppear(bool animated)
{
    qh::Page::viewDidAppear(animated);
    // Both run on every appearance, not only the first, after the base class has handled it, and
    // always in this order.
    QSNUpdateDatasPages::updateData();
    QSNUpdateDatasPages::goToLogin();
}

void QSBaseViewController::viewWillDisappear(bool animated)
{
    qh::Page::viewWillDisappear(animated);
    // Without this an overlay shown by this page would stay over the page that comes next.
    qh::ProgressHud::dismiss(window());
}

// --- List operations ---------------------------------------------------------

void QSBaseViewController::configusePullRefreshWithTableView(qh::TableView *tableView, PageHandler pullToReftesh,
                                                             PageHandler loadMore)
{
    if (!tableView)
        return;
    // The handlers are copied into the lambdas, and an empty std::function is never called. The
    // page number comes from the control.
    UIScrollViewTRKPullToRefresh::addPullToRefreshWithActionHandler_(tableView, [pullToReftesh](long page) {
        if (pullToReftesh)
            pullToReftesh(page);
    });
    UIScrollViewTRKPullToRefresh::addLoadMoreWithTableView(tableView, tableView, [loadMore](long page) {
        if (loadMore)
            loadMore(page);
    });
    // The first load starts at once, which reaches pullToReftesh through the handler above.
    if (TRKPullToRefresh *header = UIScrollViewTRKPullToRefresh::pullToRefreshView(tableView))
        header->autoRefresh();
    tableView->setBackgroundColor(qh::grey(245));
}

void QSBaseViewController::loadFinish(qh::TableView *tableView, bool isAllLoadFinish)
{
    if (!tableView)
        return;
    TRKPullToRefresh *header = UIScrollViewTRKPullToRefresh::pullToRefreshView(tableView);
    // The header is finished only while it is refreshing, so completing a load-more leaves it
    // alone. The footer is told in either case.
    if (header && header->refreshing())
        header->refreshFinish();
    if (TRKPullToLoadMore *footer = UIScrollViewTRKPullToRefresh::loadMoreView(tableView))
        footer->loadFinisWithisAllLoadFinish(isAllLoadFinish);
}

void QSBaseViewController::pullToRefreshNotDatasWithTableView(qh::TableView *tableView)
{
    if (!tableView)
        return;
    TRKPullToRefresh *header = UIScrollViewTRKPullToRefresh::pullToRefreshView(tableView);
    // Outside a running refresh it does nothing, so an empty load-more page shows no empty-data
    // view.
    if (!header || !header->refreshing())
        return;
    if (TRKPullToLoadMore *footer = UIScrollViewTRKPullToRefresh::loadMoreView(tableView))
        footer->notDatasWithTableView(tableView);
}

void QSBaseViewController::pullToRefreshNotDatasWithTableView(qh::TableView *tableView, qint64 dataCount, int type)
{
    if (!tableView)
        return;
    TRKRefresh *header = UIScrollViewTRKRefresh::pullRefresh(tableView);
    // Example: a pull-down that returns dataCount 0 shows the view; dataCount 5, or a refresh that
    // is not a pull-down, clears the footer.
    if (header && header->isPullToRefresh() && dataCount < 1) {
        if (!m_notDatasView) {
            // A table that took the view over has gone; make another.
            m_notDatasView = new TRKRefreshNotDatasView(
                QRectF(0, 0, qh::ScreenMetrics::width(), qh::ScreenMetrics::height() - 128), this);
        }
        m_notDatasView->setNotDataType(type);
        tableView->setTableFooterView(m_notDatasView);
        m_notDatasView->show();
        return;
    }
    // This also removes an empty-data view that an earlier call put in place.
    tableView->setTableFooterView(nullptr);
}

void QSBaseViewController::loadFail(qh::TableView *tableView)
{
    if (!tableView)
        return;
    TRKPullToRefresh *header = UIScrollViewTRKPullToRefresh::pullToRefreshView(tableView);
    if (header && header->refreshing())
        header->refreshFinish();
    // The header is handled as in loadFinish; the footer is sent loadMoreFinis instead of a
    // finished flag.
    if (TRKPullToLoadMore *footer = UIScrollViewTRKPullToRefresh::loadMoreView(tableView))
        footer->loadMoreFinis();
}

QWidget *QSBaseViewController::findHairlineImageViewUnder(QWidget *view)
{
    if (!view)
        return nullptr;
    // The height test applies only to QLabels and ImageViews; any other widget is only searched
    // through.
    const bool isImageView = qobject_cast<QLabel *>(view) || qobject_cast<qh::ImageView *>(view);
    if (isImageView && view->height() <= 1)
        return view;
    // Children that are not widgets are skipped. The first match in depth-first order is returned,
    // so the search stops there.
    const QObjectList children = view->children();
    for (QObject *child : children) {
        if (auto *w = qobject_cast<QWidget *>(child)) {
            if (QWidget *found = findHairlineImageViewUnder(w))
                return found;
        }
    }
    return nullptr;
}
