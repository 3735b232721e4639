#include "uiscrollviewtrkrefresh.h"

#include "platform/views/scrollview.h"
#include "trkloadmore.h"
#include "trkpaging.h"
#include "trkrefresh.h"

#include <QPointer>

namespace UIScrollViewTRKRefresh {

TRKRefresh *addPullToRefreshWithActionHandler(qh::ScrollView *scrollView, PageHandler handler)
{
    if (!scrollView)
        return nullptr;
    auto *header = new TRKRefresh(scrollView);
    header->setActionPullHandler(std::move(handler));
    TRKRefreshState::of(scrollView)->setPullRefresh(header);
    scrollView->addContentWidget(header, QRectF(0, 0, 0, 0));
    header->show();
    return header;
}

TRKLoadMore *addLoadMoreWithActionHandler(qh::ScrollView *scrollView, PageHandler handler)
{
    if (!scrollView)
        return nullptr;
    auto *footer = new TRKLoadMore(scrollView);
    TRKRefreshState::of(scrollView)->setLoadMore(footer);
    footer->setActionLoadMoreHandler(std::move(handler));
    scrollView->addContentWidget(footer, QRectF(footer->geometry()));
    return footer;
}

void configusePullToRefreshAndLoadMoreWithRefreshActionHandler(qh::ScrollView *scrollView, PageHandler refresh,
                                                                 PageHandler loadMore)
{
    if (!scrollView)
        return;
    // The header goes first, so the insets it remembers are the table's own.
    auto *header = addPullToRefreshWithActionHandler(scrollView, [refresh](long page) {
        if (refresh)
            refresh(page);
    });
    addLoadMoreWithActionHandler(scrollView, [loadMore](long page) {
        if (loadMore)
            loadMore(page);
    });
    header->autoRefresh();
}

void refreshFinish(qh::ScrollView *scrollView)
{
    // A page that ends its refresh with the header alone has its answer
    // in: the list starts again after page 1, not at its end. (Pages that
    // say how the request went end it before, in
    // refreshFinishWithIsLoadFinish.)
    if (TRKPaging *paging = TRKPaging::find(scrollView); paging && paging->pending().isRefresh())
        paging->succeeded(paging->pending(), false);
    if (auto *header = pullRefresh(scrollView); header && header->isPullToRefresh())
        header->refreshFinish();
}

void loadFinish(qh::ScrollView *scrollView)
{
    if (auto *footer = loadMore(scrollView))
        footer->loadFinish();
}

void loadFailure(qh::ScrollView *scrollView)
{
    if (auto *footer = loadMore(scrollView))
        footer->loadFailure();
}

void allDataLoadingCompleted(qh::ScrollView *scrollView)
{
    if (auto *footer = loadMore(scrollView))
        footer->allDataLoadingCompleted();
}

void refreshFinishWithIsLoadFinish(qh::ScrollView *scrollView, bool isLoadFinish, bool isAllLoadFinish)
{
    // The request out ends here for pages that do not hold on to it: an
    // answer moves the paging on (a refresh's to page 1), a failure leaves
    // it where the rows are.
    bool refreshed = false;
    if (TRKPaging *paging = TRKPaging::find(scrollView); paging && paging->isBusy()) {
        refreshed = isLoadFinish && paging->pending().isRefresh();
        if (isLoadFinish)
            paging->succeeded(paging->pending(), isAllLoadFinish);
        else
            paging->failedRequest(paging->pending());
    }
    refreshFinish(scrollView);
    TRKLoadMore *footer = loadMore(scrollView);
    if (!footer)
        return;
    QPointer<TRKLoadMore> guard(footer);
    if (footer->isLoadMoreing()) {
        if (isAllLoadFinish)
            footer->allDataLoadingCompleted();
        else if (isLoadFinish)
            footer->loadFinish();
        else
            footer->loadFailure();
    } else if (isLoadFinish && isAllLoadFinish) {
        // A refresh whose answer holds the whole list: nothing to pull for.
        footer->showAllLoaded();
    }
    // Rows that do not fill the view ask for the next page by themselves.
    if (guard && isLoadFinish && !isAllLoadFinish)
        guard->loadIfContentShort(refreshed);
}

void pullToRefreshOperationBlock(qh::ScrollView *scrollView, const std::function<void()> &pullToRefresh,
                                 const std::function<void()> &loadMoreBlock)
{
    // Both answers are read before either block runs: the first block
    // usually changes the list, which must not change the second answer.
    // While the band of a refresh that has had its answer goes back up, a
    // second answer is a refresh's too (two refreshes overlapped), unless a
    // load-more is out: that is its answer, which must not empty the list.
    auto *header = pullRefresh(scrollView);
    auto *footer = loadMore(scrollView);
    const bool loadingMore = footer && footer->isLoadMoreing();
    const bool refreshing = header && (header->isAwaitingAnswer() || (header->isPullToRefresh() && !loadingMore));
    if (refreshing && pullToRefresh)
        pullToRefresh();
    if (loadingMore && loadMoreBlock)
        loadMoreBlock();
}

TRKRefresh *pullRefresh(const qh::ScrollView *scrollView)
{
    auto *s = TRKRefreshState::find(scrollView);
    return s ? s->pullRefresh() : nullptr;
}

void setPullRefresh(qh::ScrollView *scrollView, TRKRefresh *header)
{
    if (auto *s = TRKRefreshState::of(scrollView))
        s->setPullRefresh(header);
}

TRKLoadMore *loadMore(const qh::ScrollView *scrollView)
{
    auto *s = TRKRefreshState::find(scrollView);
    return s ? s->loadMore() : nullptr;
}

void setLoadMore(qh::ScrollView *scrollView, TRKLoadMore *footer)
{
    if (auto *s = TRKRefreshState::of(scrollView))
        s->setLoadMore(footer);
}

bool loading(const qh::ScrollView *scrollView)
{
    auto *s = TRKRefreshState::find(scrollView);
    return s && s->loading();
}

void setLoading(qh::ScrollView *scrollView, bool value)
{
    if (auto *s = TRKRefreshState::of(scrollView))
        s->setLoading(value);
}

QString pageNumber(const qh::ScrollView *scrollView)
{
    auto *s = TRKRefreshState::find(scrollView);
    return s ? s->pageNumber() : QString();
}

void setPageNumber(qh::ScrollView *scrollView, const QString &page)
{
    if (auto *s = TRKRefreshState::of(scrollView))
        s->setPageNumber(page);
}

bool isAllDataLoadingCompleted(const qh::ScrollView *scrollView)
{
    auto *s = TRKRefreshState::find(scrollView);
    return s && s->isAllDataLoadingCompleted();
}

void setIsAllDataLoadingCompleted(qh::ScrollView *scrollView, bool all)
{
    if (auto *s = TRKRefreshState::of(scrollView))
        s->setIsAllDataLoadingCompleted(all);
}

} // namespace UIScrollViewTRKRefresh
