#pragma once

// Waits for a list to settle: nothing under way on it and nothing more to
// come to it, so the next step (or a picture) meets it as a user would.

#include "support/picturewaits.h"
#include "support/replywaits.h"

#include "platform/views/scrollview.h"
#include "ui/trkpulltoloadmore.h"
#include "ui/trkpulltorefresh.h"
#include "ui/trkrefresh.h"
#include "ui/uiscrollviewtrkrefresh.h"

#include <QDeadlineTimer>
#include <QTest>

namespace qh::test {

// A list with nothing under way: no finger on it and no glide or bounce,
// no page of its own loading, no refresh band out or on its way back up
// and no load-more footer busy, with either kind of refresh controls.
[[nodiscard]] inline bool listAtRest(const ScrollView *list)
{
    if (!list || list->isDragging() || list->isDecelerating() || UIScrollViewTRKRefresh::loading(list))
        return false;
    if (const TRKRefresh *band = UIScrollViewTRKRefresh::pullRefresh(list); band && band->isPullToRefresh())
        return false;
    if (const TRKPullToRefresh *header = UIScrollViewTRKPullToRefresh::pullToRefreshView(list)) {
        if (header->refreshing() || (header->progressView() && header->progressView()->isAnimating()))
            return false;
    }
    const TRKPullToLoadMore *footer = UIScrollViewTRKPullToRefresh::loadMoreView(list);
    return !footer || !footer->isLoading();
}

// Waits until `list` has settled: every reply handled, then the list at
// rest with every shown picture under `pictures` (the list itself when
// null) in, both at once.
[[nodiscard]] inline bool listSettled(const ScrollView *list, const QWidget *pictures = nullptr,
                                      int timeoutMs = 20000)
{
    const QDeadlineTimer deadline(timeoutMs);
    if (!repliesHandled(timeoutMs))
        return false;
    if (!pictures)
        pictures = list;
    return QTest::qWaitFor([&] { return listAtRest(list) && picturesMissing(pictures).isEmpty(); },
                           int(qMax<qint64>(1, deadline.remainingTime())));
}

} // namespace qh::test
