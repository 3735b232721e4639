#pragma once

#include "platform/views/tableview.h"
#include "trkpaging.h"
#include "trkrefreshnotdatasview.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>

class ActivityIndicatorView;

// The text strip of the older load-more footer.
class TRKLoadMoreView : public QWidget
{
    Q_OBJECT
public:
    explicit TRKLoadMoreView(const QRectF &frame, QWidget *parent = nullptr);

    // "加载中" moves the text right of a running spinner; any other text is
    // centred across the strip and the spinner hides.
    void setNoticeLabelText(const QString &text);
    [[nodiscard]] QLabel *noticeLabel() const { return m_noticeLabel; }
    void setNoticeLabel(QLabel *label) { m_noticeLabel = label; }
    [[nodiscard]] QWidget *bgView() const { return m_bgView; }
    [[nodiscard]] ActivityIndicatorView *activityIndicatorView() const { return m_activityIndicatorView; }

private:
    void _initNoticeLabel();
    QWidget *m_bgView = nullptr;
    QPointer<QLabel> m_noticeLabel;
    ActivityIndicatorView *m_activityIndicatorView = nullptr;
};

// The older load-more footer: the table's footer view, a 40-point strip
// under the last row. It loads the next page as soon as the end comes
// within 20 points, hides while the rows do not fill the table, and can
// put an empty-data view in its place.
class TRKPullToLoadMore : public QWidget
{
    Q_OBJECT
public:
    using PageHandler = std::function<void(long page)>;

    enum LoadMoreState : unsigned {
        Hidden = 1,
        PullUpToLoad = 2,
        ReleaseToLoad = 3,
        LoadFinished = 4,
        Loading = 5,
        LoadFailed = 6,
        AllLoaded = 7,
    };
    static constexpr qreal kHeight = 40;
    static constexpr int kSeparatorTag = 999000;

    // initLoadMoreWithScrollView: with the table.
    explicit TRKPullToLoadMore(qh::TableView *tableView);
    ~TRKPullToLoadMore() override;

    void loadFinisWithisAllLoadFinish(bool isAllLoadFinish);
    void loadMoreFinis();
    void loadfFail();
    void notDatasWithTableView(qh::ScrollView *tableView);
    void loadMoreNotMoreDatas();
    void cancelNotDatasView();
    void reloadData();

    void setLoadMoreState(unsigned state);
    [[nodiscard]] unsigned loadMoreState() const { return m_loadMoreState; }
    void loadIngWith(bool loading) { m_isLoading = loading; }
    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    void setIsLoading(bool loading) { m_isLoading = loading; }
    // The page the next load asks for, kept by the list's TRKPaging: it
    // moves on with an answer only, never with a refresh that fails.
    [[nodiscard]] unsigned long pageNumber() const;
    void setPageNumber(unsigned long page);
    [[nodiscard]] PageHandler actionLoadMoreHandler() const { return m_actionLoadMoreHandler; }
    void setActionLoadMoreHandler(PageHandler handler) { m_actionLoadMoreHandler = std::move(handler); }
    [[nodiscard]] bool isDatasAllLoadFinish() const;
    [[nodiscard]] bool isHiddenLoadView() const { return m_isHiddenLoadView; }
    [[nodiscard]] double preSize() const { return m_preSize; }
    [[nodiscard]] double currSize() const { return m_currSize; }
    [[nodiscard]] bool isTRKPullToRefresh() const { return m_isTRKPullToRefresh; }
    [[nodiscard]] long preLoadData() const { return m_preLoadData; }
    // Whether rows that do not fill the table ask for the next page by
    // themselves (yes unless a page turns it off, as for one row that is
    // meant to be the whole view).
    void setLoadsUntilFilled(bool loads) { m_loadsUntilFilled = loads; }
    [[nodiscard]] long TRKLoadMAXLoadCount() const { return m_maxLoadCount; }
    void setTRKLoadMAXLoadCount(long count) { m_maxLoadCount = count; }

    [[nodiscard]] qh::TableView *tableView() const { return m_tableView; }
    [[nodiscard]] TRKLoadMoreView *loadView();
    [[nodiscard]] TRKRefreshNotDatasView *notDatasView() const { return m_notDatasView; }
    [[nodiscard]] QWidget *extraCellLineView() const { return m_extraCellLineView; }
    // The text the strip shows now.
    [[nodiscard]] QString notice() const;

    void tableViewContentSize(double height);
    void scrollViewDidScrollContentOffSet(const QPointF &offset);

private:
    void __configuseDatas();
    void __configuseView();
    void __configuseNotificationCenter();
    void __loadMoreViewIsHidden(bool hidden);
    void __isTRKPullToRefresh(bool refreshing);
    void __showNotDatasWitiType(long type);
    void __loadIfRowsDoNotFill();
    [[nodiscard]] bool headerRefreshing() const;
    [[nodiscard]] class TRKPaging *paging() const;

    QPointer<qh::TableView> m_tableView;
    QPointer<TRKLoadMoreView> m_loadMoreView;
    QPointer<TRKRefreshNotDatasView> m_notDatasView;
    QWidget *m_extraCellLineView = nullptr;
    PageHandler m_actionLoadMoreHandler;
    unsigned m_loadMoreState = 0;
    bool m_isLoading = false;
    bool m_isHiddenLoadView = false;
    double m_preSize = 0;
    double m_currSize = 0;
    bool m_isTRKPullToRefresh = false;
    long m_preLoadData = 0;
    long m_maxLoadCount = 0;
    bool m_fillCheckQueued = false;
    bool m_loadsUntilFilled = true;
    double m_autoLoadFrom = -1; // the content height when rows that did not fill last asked for more
    // Who asks for the load about to begin.
    TRKPaging::Asker m_asker = TRKPaging::Asker::Gesture;
    // The content got shorter under the glide or bounce under way: this
    // motion loads nothing; the next drag (or pull by wheel or key) may.
    bool m_motionOutdated = false;
    double m_contentHeight = 0;
};
