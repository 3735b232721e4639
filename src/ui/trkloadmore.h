#pragma once

#include "platform/views/scrollview.h"
#include "trkpaging.h"
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <functional>

class ActivityIndicatorView;
class QLabel;
class TRKRefreshState;

// The 40-point strip of the newer load-more footer: one line of text, a
// spinner while loading, and a thin line above.
class TRKRefreshView : public QWidget
{
    Q_OBJECT
public:
    explicit TRKRefreshView(const QRectF &frame, QWidget *parent = nullptr);

    // "加载中" starts the spinner; any other text stops (and hides) it.
    void setNotice(const QString &notice);

    [[nodiscard]] QLabel *noticeLabel() const { return m_noticeLabel; }
    [[nodiscard]] ActivityIndicatorView *activityIndicatorView() const { return m_activityIndicatorView; }

private:
    void _configuse();
    QLabel *m_noticeLabel = nullptr;
    ActivityIndicatorView *m_activityIndicatorView = nullptr;
};

// The newer load-more footer. It sits in the 40-point bottom inset right
// below the content and asks for the next page when the user lets go with
// the content pulled more than 60 points past its end.
class TRKLoadMore : public QWidget
{
    Q_OBJECT
public:
    using PageHandler = std::function<void(long page)>;

    enum LoadMoreState : unsigned {
        ContentShorterThanView = 1,
        PullUpToLoad = 2,
        ReleaseToLoad = 3,
        LoadFinished = 4,
        Loading = 5,
        LoadFailed = 6,
        AllLoaded = 7,
    };

    static inline const QString NoticePullUp = QStringLiteral("上拉加载更多");
    static inline const QString NoticeRelease = QStringLiteral("释放加载数据");
    static inline const QString NoticeFinished = QStringLiteral("加载完毕");
    static inline const QString NoticeLoading = QStringLiteral("加载中");
    static inline const QString NoticeFailed = QStringLiteral("加载失败请重试");
    static inline const QString NoticeAllLoaded = QStringLiteral("已无更多内容");

    // initWithScrollView: — also sets the scroll view's insets to (0, 0, 40, 0).
    explicit TRKLoadMore(qh::ScrollView *scrollView);
    ~TRKLoadMore() override;

    // Act only while a load runs: states 4, 6 and 7.
    void loadFinish();
    void loadFailure();
    void allDataLoadingCompleted();

    // Asks for the next page by itself when the rows do not fill the view
    // (checked once the event loop has laid them out). After a refresh the
    // rows start afresh: a page that added nothing before may ask again.
    void loadIfContentShort(bool afterRefresh = false);
    // Shows that the list is all loaded, with no load under way (after a
    // refresh whose answer held everything); the loading interlock stays.
    void showAllLoaded();

    void setLoadMoreState(unsigned state);
    [[nodiscard]] unsigned loadMoreState() const { return m_loadMoreState; }
    [[nodiscard]] bool isLoadMoreing() const { return m_isLoadMoreing; }
    void setIsLoadMoreing(bool loading) { m_isLoadMoreing = loading; }
    [[nodiscard]] PageHandler actionLoadMoreHandler() const { return m_actionLoadMoreHandler; }
    void setActionLoadMoreHandler(PageHandler handler) { m_actionLoadMoreHandler = std::move(handler); }

    [[nodiscard]] qh::ScrollView *scrollView() const { return m_scrollView; }
    [[nodiscard]] TRKRefreshView *loadView() const { return m_loadView; }
    [[nodiscard]] QSizeF scrollViewOldContentSize() const { return m_scrollViewOldContentSize; }
    // The text the strip shows now.
    [[nodiscard]] QString notice() const;

    void trk_setLoadFinishWithNotice(const QString &notice);
    void trk_scrollViewDidScroll(const QPointF &offset);

private:
    void _configuse();
    void contentOffsetNotice(const QPointF &offset);
    void placeAtContentEnd();
    [[nodiscard]] TRKRefreshState *state() const;

    QPointer<qh::ScrollView> m_scrollView;
    TRKRefreshView *m_loadView = nullptr;
    QSizeF m_scrollViewOldContentSize;
    unsigned m_loadMoreState = 0;
    bool m_isLoadMoreing = false;
    PageHandler m_actionLoadMoreHandler;
    qreal m_contentHeight = 0;
    // The content got shorter under the glide or spring under way, so the
    // offset lies past the new end without a pull there: this motion
    // loads nothing; the next drag (or pull by wheel or key) may.
    bool m_motionOutdated = false;
    bool m_fillCheckQueued = false;
    bool m_waitsForBand = false;
    // The content height when rows that did not fill last asked for more.
    qreal m_autoLoadFrom = -1;
    // Who asks for the load about to begin.
    TRKPaging::Asker m_asker = TRKPaging::Asker::Gesture;

    [[nodiscard]] bool requestOut() const;
};
