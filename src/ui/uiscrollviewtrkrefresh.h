#pragma once

#include <functional>

#include <QString>

class TRKLoadMore;
class TRKRefresh;
namespace qh {
class ScrollView;
}

// How list pages use the newer refresh controls on their table: set-up,
// and the finish after every request. The paging itself (which page comes
// next, whether all is loaded, the one request out) is the list's
// TRKPaging, shared with the older controls; pages moved onto it finish
// through TRKPaging::loaded() and TRKPaging::failed().
//
// The request cycle of a list page:
//   1. configusePullToRefreshAndLoadMoreWithRefreshActionHandler(table,
//      refresh, loadMore): both blocks request the given page; the refresh
//      block runs at once with 1.
//   2. A pull past 60 points (or autoRefresh) calls refresh(1); a release
//      past the end calls loadMore(next page).
//   3. Success: the rows replaced (a refresh) or added, then
//      refreshFinishWithIsLoadFinish(table, true, allLoaded): the paging
//      moves on from the page answered.
//   4. Failure: refreshFinishWithIsLoadFinish(table, false, false): the
//      rows and the paging stay, a refresh's failure too.
namespace UIScrollViewTRKRefresh {

using PageHandler = std::function<void(long page)>;

TRKRefresh *addPullToRefreshWithActionHandler(qh::ScrollView *scrollView, PageHandler handler);
TRKLoadMore *addLoadMoreWithActionHandler(qh::ScrollView *scrollView, PageHandler handler);
void configusePullToRefreshAndLoadMoreWithRefreshActionHandler(qh::ScrollView *scrollView, PageHandler refresh,
                                                                 PageHandler loadMore);

void refreshFinish(qh::ScrollView *scrollView);
void loadFinish(qh::ScrollView *scrollView);
void loadFailure(qh::ScrollView *scrollView);
void allDataLoadingCompleted(qh::ScrollView *scrollView);
void refreshFinishWithIsLoadFinish(qh::ScrollView *scrollView, bool isLoadFinish, bool isAllLoadFinish);
// Runs `pullToRefresh` when the header refreshes, then `loadMore` when the
// footer loads (both, one or neither).
void pullToRefreshOperationBlock(qh::ScrollView *scrollView, const std::function<void()> &pullToRefresh,
                                 const std::function<void()> &loadMore);

// The shared values; a scroll view without controls reads null / NO / 0.
[[nodiscard]] TRKRefresh *pullRefresh(const qh::ScrollView *scrollView);
void setPullRefresh(qh::ScrollView *scrollView, TRKRefresh *header);
[[nodiscard]] TRKLoadMore *loadMore(const qh::ScrollView *scrollView);
void setLoadMore(qh::ScrollView *scrollView, TRKLoadMore *footer);
[[nodiscard]] bool loading(const qh::ScrollView *scrollView);
void setLoading(qh::ScrollView *scrollView, bool loading);
[[nodiscard]] QString pageNumber(const qh::ScrollView *scrollView);
void setPageNumber(qh::ScrollView *scrollView, const QString &page);
[[nodiscard]] bool isAllDataLoadingCompleted(const qh::ScrollView *scrollView);
void setIsAllDataLoadingCompleted(qh::ScrollView *scrollView, bool all);

} // namespace UIScrollViewTRKRefresh
