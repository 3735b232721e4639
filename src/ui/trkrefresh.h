#pragma once

#include "platform/views/scrollview.h"
#include "trkloadmore.h"
#include "platform/views/geometry.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class ProgressView;

// What the newer pull-to-refresh header and load-more footer of one scroll
// view share: the two controls, the loading interlock, the page last asked
// for and the all-loaded flag. It is a child of the scroll view (one per
// scroll view); a scroll view that never had one reads 0 / NO / absent.
class TRKRefreshState : public QObject
{
    Q_OBJECT
public:
    // The state of `scrollView`, made on first use (null for a null view).
    static TRKRefreshState *of(qh::ScrollView *scrollView);
    // The state if one exists, else null; reading never creates one.
    static TRKRefreshState *find(const qh::ScrollView *scrollView);

    [[nodiscard]] class TRKRefresh *pullRefresh() const { return m_pullRefresh; }
    void setPullRefresh(class TRKRefresh *header);
    [[nodiscard]] TRKLoadMore *loadMore() const { return m_loadMore; }
    void setLoadMore(TRKLoadMore *footer);

    [[nodiscard]] bool loading() const { return m_loading; }
    void setLoading(bool loading) { m_loading = loading; }
    // The last page the rows hold, as text holding a decimal integer; empty
    // while never set. Kept by the list's TRKPaging, which both generations
    // of controls share: a refresh sets it to "1" only once its answer is
    // in, so a refresh that fails leaves the paging where the rows are.
    [[nodiscard]] QString pageNumber() const;
    void setPageNumber(const QString &page);
    [[nodiscard]] bool isAllDataLoadingCompleted() const;
    void setIsAllDataLoadingCompleted(bool all);

Q_SIGNALS:
    // The keys "pullRefresh" and "loadMore" changed.
    void pullRefreshChanged();
    void loadMoreChanged();

private:
    explicit TRKRefreshState(qh::ScrollView *scrollView);
    QPointer<class TRKRefresh> m_pullRefresh;
    QPointer<TRKLoadMore> m_loadMore;
    bool m_loading = false;
    QPointer<qh::ScrollView> m_scrollView;
};

// The 60 x 60 ring area of the header.
class TRKLoadView : public QWidget
{
    Q_OBJECT
public:
    static inline const QString AnimationName = QStringLiteral("TRKLoadViewAnimationName");

    explicit TRKLoadView(const QRectF &frame, QWidget *parent = nullptr);

    void setProgress(float progress);
    void startLoadAnimation();
    void stopLoadAnimation();

    [[nodiscard]] QWidget *loadCircleView() const { return m_loadCircleView; }
    [[nodiscard]] ProgressView *progressView() const { return m_progressView; }

private:
    void _configuseView();
    QWidget *m_loadCircleView = nullptr;
    ProgressView *m_progressView = nullptr;
};

// The newer pull-down refresh header. It covers the gap that opens above
// the content while the user pulls, grows a ring with the pull, and once
// let go 60 points or more down keeps the content 60 points lower, spins
// and asks for page 1.
class TRKRefresh : public QWidget
{
    Q_OBJECT
public:
    using PageHandler = std::function<void(long page)>;

    static constexpr qreal kThreshold = 60;

    // initWithScrollView:
    explicit TRKRefresh(qh::ScrollView *scrollView);
    ~TRKRefresh() override;

    void autoRefresh();
    void refreshFinish();

    [[nodiscard]] bool isPullToRefresh() const { return m_isPullToRefresh; }
    // Whether a refresh has started and not yet been finished: its answer
    // is still to come. (isPullToRefresh() also holds while the band goes
    // back up after the answer.)
    [[nodiscard]] bool isAwaitingAnswer() const { return m_isPullToRefresh && m_awaitingAnswer; }
    void setIsPullToRefresh(bool refreshing) { m_isPullToRefresh = refreshing; }
    [[nodiscard]] PageHandler actionPullHandler() const { return m_actionPullHandler; }
    void setActionPullHandler(PageHandler handler) { m_actionPullHandler = std::move(handler); }
    [[nodiscard]] qh::EdgeInsets oldScrollViewEdgeInsets() const { return m_oldScrollViewEdgeInsets; }
    void setOldScrollViewEdgeInsets(const qh::EdgeInsets &insets) { m_oldScrollViewEdgeInsets = insets; }

    [[nodiscard]] qh::ScrollView *scrollView() const { return m_scrollView; }
    [[nodiscard]] TRKLoadView *loadView() const { return m_loadView; }

    // Sets a scroll view's insets now, ending any inset animation under way.
    static void setInsetsAtOnce(qh::ScrollView *scrollView, const qh::EdgeInsets &insets);

    // The content-offset notice.
    void trk_scrollViewDidScorll(const QPointF &offset);

Q_SIGNALS:
    // A refresh is over: its band is back up and the list is idle.
    void refreshEnded();

private:
    void trk_configuseView();
    void trk_refreshAniamtionAndProperty();
    [[nodiscard]] TRKRefreshState *state() const;

    QPointer<qh::ScrollView> m_scrollView;
    TRKLoadView *m_loadView = nullptr;
    PageHandler m_actionPullHandler;
    bool m_isPullToRefresh = false;
    bool m_awaitingAnswer = false;
    qh::EdgeInsets m_oldScrollViewEdgeInsets;
    // Counts refresh starts, so the end of a return animation that a new
    // refresh overtook leaves the new refresh alone.
    quint64 m_refreshRun = 0;
    // Counts return animations, so only the last one ends the refresh.
    quint64 m_finishRun = 0;
};
