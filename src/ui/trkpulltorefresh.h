#pragma once

#include "platform/views/tableview.h"
#include "platform/views/geometry.h"

#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <functional>

class QVariantAnimation;
class TRKPullToLoadMore;

// The controls of the older refresh generation attached to one scroll view
// (a child of it; reads null while none was attached).
class TRKPullToRefreshState : public QObject
{
    Q_OBJECT
public:
    static TRKPullToRefreshState *of(qh::ScrollView *scrollView);
    static TRKPullToRefreshState *find(const qh::ScrollView *scrollView);

    [[nodiscard]] class TRKPullToRefresh *pullToRefreshView() const { return m_header; }
    void setPullToRefreshView(class TRKPullToRefresh *header);
    [[nodiscard]] TRKPullToLoadMore *loadMoreView() const { return m_footer; }
    void setLoadMoreView(TRKPullToLoadMore *footer);

Q_SIGNALS:
    // The keys "pullToRefreshView" and "loadMoreView" changed.
    void pullToRefreshViewChanged();
    void loadMoreViewChanged();

private:
    explicit TRKPullToRefreshState(qh::ScrollView *scrollView);
    QPointer<class TRKPullToRefresh> m_header;
    QPointer<TRKPullToLoadMore> m_footer;
};

// The 70-point ring band of the older header: an arc that grows with the
// pull and spins while refreshing.
class TRKRefreshProgressView : public QWidget
{
    Q_OBJECT
public:
    static inline const QString AnimationKey = QStringLiteral("TRKLoadAnimationKey");

    explicit TRKRefreshProgressView(const QRectF &frame, QWidget *parent = nullptr);
    ~TRKRefreshProgressView() override;

    void setProgress(float progress);
    [[nodiscard]] float progress() const { return m_progress; }
    void startAnimation();
    void endAnimation();
    [[nodiscard]] bool isAnimating() const;

    [[nodiscard]] QWidget *circleView() const { return m_circleView; }
    [[nodiscard]] QPainterPath bezierPath() const { return m_bezierPath; }
    // The arc's end angle last drawn (radians, from the top), for checks.
    [[nodiscard]] qreal arcSweep() const { return m_arcSweep; }
    [[nodiscard]] qreal rotation() const { return m_rotation; }

private:
    friend class TRKRefreshCircleView;
    void _initCircleView();
    void _initShapeLayer();

    QWidget *m_circleView = nullptr;
    QPainterPath m_bezierPath;
    float m_progress = 0;
    qreal m_arcSweep = 0;
    qreal m_rotation = 0;
    QPointer<QVariantAnimation> m_animation;
};

// The older pull-down header: a 70-point band above the content. Drag past
// 50 points and let go with the content still 40 points down to refresh.
class TRKPullToRefresh : public QWidget
{
    Q_OBJECT
public:
    using PageHandler = std::function<void(long page)>;

    enum PullState : long {
        Idle = 1,
        Pulling = 2,
        PastThreshold = 3,
        Refreshing = 4,
    };
    static constexpr qreal kHeight = 70;
    static constexpr qreal kDragThreshold = 50;
    static constexpr qreal kReleaseThreshold = 40;

    explicit TRKPullToRefresh(qh::ScrollView *scrollView);
    ~TRKPullToRefresh() override;

    void autoRefresh();
    void refreshFinish();
    [[nodiscard]] bool refreshing() const { return m_isPullToRefresh; }
    [[nodiscard]] bool isPullToRefresh() const { return m_isPullToRefresh; }
    // refreshFinish, then "TRKPullToRefreshNotificationNotDatas" with the table.
    void notDatasWithTableView(qh::ScrollView *tableView);
    void resetPageNumber();

    void setPullState(long state);
    [[nodiscard]] long pullState() const { return m_pullState; }
    void startRefreshAnimation();
    void endAnimation();
    void scrollViewDidPullScroll(const QPointF &offset);

    [[nodiscard]] qh::ScrollView *scrollView() const { return m_scrollView; }
    [[nodiscard]] TRKRefreshProgressView *progressView() const { return m_progressView; }
    [[nodiscard]] PageHandler actionPullHandler() const { return m_actionPullHandler; }
    void setActionPullHandler(PageHandler handler) { m_actionPullHandler = std::move(handler); }
    [[nodiscard]] long pageNumber() const { return m_pageNumber; }
    void setPageNumber(long page) { m_pageNumber = page; }
    [[nodiscard]] qh::EdgeInsets oldScrollViewEdgeInsets() const { return m_oldScrollViewEdgeInsets; }
    void setOldScrollViewEdgeInsets(const qh::EdgeInsets &insets) { m_oldScrollViewEdgeInsets = insets; }
    [[nodiscard]] float off_Y() const { return m_offY; }
    [[nodiscard]] bool isAutoRefresh() const { return m_isAutoRefresh; }
    [[nodiscard]] bool isPullToreFreshed() const { return m_isPullToreFreshed; }

private:
    void setRefreshViewContent();
    void __configuseNotificationCenter();

    QPointer<qh::ScrollView> m_scrollView;
    TRKRefreshProgressView *m_progressView = nullptr;
    PageHandler m_actionPullHandler;
    long m_pullState = 0;
    bool m_isPullToRefresh = false;
    long m_pageNumber = 1;
    qh::EdgeInsets m_oldScrollViewEdgeInsets;
    float m_offY = 0;
    bool m_isAutoRefresh = false;
    bool m_isPullToreFreshed = false;
    quint64 m_refreshRun = 0; // see TRKRefresh
};

// How pages attach the older controls.
namespace UIScrollViewTRKPullToRefresh {

using PageHandler = std::function<void(long page)>;

TRKPullToRefresh *addPullToRefreshWithActionHandler_(qh::ScrollView *scrollView, PageHandler handler);
// Stores the footer on `scrollView` (pages pass the table twice).
TRKPullToLoadMore *addLoadMoreWithTableView(qh::ScrollView *scrollView, qh::TableView *tableView, PageHandler handler);

// A request of the list failed: a refresh under way ends, and a load-more
// under way shows the failure and asks for the same page the next time.
void loadFailed(qh::ScrollView *scrollView);
// A request of the list was answered: a refresh under way ends, and the
// footer shows whether more can come.
void loadFinished(qh::ScrollView *scrollView, bool isAllLoadFinish);

[[nodiscard]] TRKPullToRefresh *pullToRefreshView(const qh::ScrollView *scrollView);
void setPullToRefreshView(qh::ScrollView *scrollView, TRKPullToRefresh *header);
[[nodiscard]] TRKPullToLoadMore *loadMoreView(const qh::ScrollView *scrollView);
void setLoadMoreView(qh::ScrollView *scrollView, TRKPullToLoadMore *footer);

} // namespace UIScrollViewTRKPullToRefresh
