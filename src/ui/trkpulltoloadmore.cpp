#include "trkpulltoloadmore.h"

#include "activityindicatorview.h"
#include "platform/base/notificationcenter.h"
#include "platform/base/theme.h"
#include "platform/views/tableview.h"
#include "platform/widgets/label.h"
#include "trknotifications.h"
#include "trkpaging.h"
#include "trkpulltorefresh.h"
#include "trkrefreshnotdatasview.h"
#include "uimetrics.h"

#include <QLabel>

#include <utility>

namespace {

const QString kPullUp = QStringLiteral("上拉加载更多");
const QString kRelease = QStringLiteral("释放加载数据");
const QString kFinished = QStringLiteral("加载完毕");
const QString kLoading = QStringLiteral("加载中");
const QString kFailed = QStringLiteral("加载失败请重试");
const QString kAllLoaded = QStringLiteral("已无更多内容");

void fill(QWidget *w, const QColor &color)
{
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    w->setPalette(pal);
}

// Runs `fn` once control is back in the event loop, unless `context` is gone.
void onMainQueue(QObject *context, std::function<void()> fn)
{
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

} // namespace

TRKLoadMoreView::TRKLoadMoreView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame.toRect());
    const qreal w = UIMetrics::screenWidth();
    m_bgView = new QWidget(this);
    m_bgView->setGeometry(QRectF(0, 0, w, 40).toRect());
    fill(m_bgView, qh::rgb(250, 250, 250));
    _initNoticeLabel();
    m_activityIndicatorView = new ActivityIndicatorView(m_bgView);
}

void TRKLoadMoreView::_initNoticeLabel()
{
    if (m_noticeLabel)
        return;
    const qreal w = UIMetrics::screenWidth();
    const qreal k = UIMetrics::screenHeight() > 480 ? w / 320 : 1;
    m_noticeLabel = new qh::Label(m_bgView);
    const qreal labelWidth = 150 * k;
    m_noticeLabel->setGeometry(QRectF(w / 2 - labelWidth / 2, height() / 2.0 - 20, labelWidth, 40).toRect());
    m_noticeLabel->setAlignment(Qt::AlignCenter);
    QFont f = m_noticeLabel->font();
    f.setPixelSize(14);
    m_noticeLabel->setFont(f);
    QPalette pal = m_noticeLabel->palette();
    pal.setColor(QPalette::WindowText, qh::rgb(73, 74, 77));
    m_noticeLabel->setPalette(pal);
}

void TRKLoadMoreView::setNoticeLabelText(const QString &text)
{
    m_activityIndicatorView->hide();
    m_noticeLabel->setText(text);
    const qreal w = UIMetrics::screenWidth();
    const QRect g = m_noticeLabel->geometry();
    if (text == kLoading) {
        m_noticeLabel->setGeometry(QRectF(w / 2.5, g.y(), w / 2, g.height()).toRect());
        m_noticeLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_activityIndicatorView->startAnimating();
        m_activityIndicatorView->setCenter(QPointF(w / 3, m_bgView->height() / 2.0 + 2));
    } else {
        m_noticeLabel->setGeometry(QRectF(0, g.y(), w, g.height()).toRect());
        m_noticeLabel->setAlignment(Qt::AlignCenter);
        m_activityIndicatorView->stopAnimating();
    }
}

TRKPullToLoadMore::TRKPullToLoadMore(qh::TableView *tableView)
    : QWidget(nullptr)
    , m_tableView(tableView)
{
    if (m_tableView)
        m_tableView->setBackgroundColor(Qt::white);
    __configuseDatas();
    __configuseView();
    __configuseNotificationCenter();
}

// Never reaches for the table: it may already be half torn down.
TRKPullToLoadMore::~TRKPullToLoadMore() = default;

TRKLoadMoreView *TRKPullToLoadMore::loadView()
{
    if (!m_loadMoreView) {
        m_loadMoreView = new TRKLoadMoreView(QRectF(0, 0, UIMetrics::screenWidth(), 44), this);
        m_loadMoreView->setNoticeLabelText(kPullUp);
    }
    return m_loadMoreView;
}

QString TRKPullToLoadMore::notice() const
{
    return m_loadMoreView ? m_loadMoreView->noticeLabel()->text() : QString();
}

bool TRKPullToLoadMore::headerRefreshing() const
{
    auto *header = UIScrollViewTRKPullToRefresh::pullToRefreshView(m_tableView);
    return header && header->refreshing();
}

void TRKPullToLoadMore::__configuseDatas()
{
    const double h = m_tableView ? m_tableView->contentSize().height() : 0;
    m_preSize = h;
    m_currSize = h;
    setLoadMoreState(PullUpToLoad);
    m_preLoadData = 0;
    __isTRKPullToRefresh(false);
    __loadMoreViewIsHidden(true);
}

void TRKPullToLoadMore::__configuseView()
{
    const qreal w = UIMetrics::screenWidth();
    m_notDatasView = new TRKRefreshNotDatasView(QRectF(QPointF(0, 0), UIMetrics::screenSize()), this);
    m_notDatasView->hide();
    const qreal y = m_tableView ? m_tableView->contentOffset().y() : 0;
    setGeometry(QRectF(0, y, w, kHeight).toRect());
    loadView()->hide();
    if (m_tableView) {
        m_contentHeight = m_tableView->contentSize().height();
        m_tableView->observeContentSize(this, [this](QSizeF size) {
            if (size.height() < m_contentHeight && m_tableView && m_tableView->isDecelerating())
                m_motionOutdated = true;
            m_contentHeight = size.height();
            if (!headerRefreshing())
                tableViewContentSize(size.height());
        }, false);
        m_tableView->observeContentOffset(this, [this](QPointF offset) {
            if (m_tableView && !m_tableView->isDecelerating())
                m_motionOutdated = false;
            if (headerRefreshing())
                return;
            fill(this, Qt::white);
            scrollViewDidScrollContentOffSet(offset);
        }, false);
    }
    fill(this, Qt::white);

    m_extraCellLineView = new QWidget(this);
    m_extraCellLineView->setGeometry(rect());
    fill(m_extraCellLineView, Qt::white);
    auto *line = new QWidget(m_extraCellLineView);
    // Half a point rounds to one row of pixels here.
    line->setGeometry(QRectF(0, 0, w, 1).toRect());
    line->setProperty("tag", kSeparatorTag);
    line->setObjectName(QStringLiteral("separator"));
    fill(line, qh::rgb(221, 221, 221));

    loadView()->raise();
    loadView()->hide();
    if (m_tableView)
        m_tableView->setTableFooterView(this);
    hide();
}

void TRKPullToLoadMore::__configuseNotificationCenter()
{
    // Each notification acts on the list it was posted for (its sender);
    // one posted without a list reaches every list. So one page's refresh
    // leaves the footers of the pages further back alone.
    auto *center = qh::NotificationCenter::defaultCenter();
    auto mine = [this](const qh::Notification &n) { return !n.sender || n.sender == m_tableView.data(); };
    center->addObserver(this, TRKNotification::PullToRefresh, [this, mine](const qh::Notification &n) {
        if (mine(n))
            __isTRKPullToRefresh(true);
    });
    center->addObserver(this, TRKNotification::NotDatas, [](const qh::Notification &) { });
    center->addObserver(this, TRKNotification::ReLoading, [this, mine](const qh::Notification &n) {
        if (!mine(n))
            return;
        onMainQueue(this, [this] {
            if (m_notDatasView)
                m_notDatasView->hide();
        });
    });
    center->addObserver(this, TRKNotification::ResetPageNumber, [this, mine](const qh::Notification &n) {
        if (mine(n))
            setPageNumber(1);
    });
}

void TRKPullToLoadMore::tableViewContentSize(double height)
{
    if (!m_tableView)
        return;
    const double frameHeight = m_tableView->frame().height();
    m_currSize = height - kHeight;
    if (m_preSize == m_currSize) {
        __loadMoreViewIsHidden(m_isHiddenLoadView);
        return;
    }
    if (m_currSize <= 0 || m_currSize - frameHeight > 0)
        __loadMoreViewIsHidden(false);
    else
        __loadMoreViewIsHidden(true);
    m_preSize = height;
}

void TRKPullToLoadMore::__loadIfRowsDoNotFill()
{
    // Rows that leave room below them can never be scrolled to their end,
    // so the scroll rule would never ask for the next page: ask now, once a
    // page has come in. It is decided once control is back in the event
    // loop, when the page has laid out the rows it just added.
    if (m_fillCheckQueued)
        return;
    m_fillCheckQueued = true;
    onMainQueue(this, [this] {
        m_fillCheckQueued = false;
        if (!m_loadsUntilFilled || !m_tableView || !m_actionLoadMoreHandler || isDatasAllLoadFinish() || m_isLoading
            || headerRefreshing()
            || m_loadMoreState == LoadFailed || m_tableView->tableFooterView() != this)
            return;
        int rows = 0;
        for (int section = 0; section < m_tableView->numberOfSections(); ++section)
            rows += m_tableView->numberOfRows(section);
        if (rows == 0)
            return;
        const double C = m_tableView->contentSize().height();
        const double H = m_tableView->frame().height();
        // A page that added nothing the last time is not asked again before
        // the next refresh: a list that never grows would ask for ever.
        if (C - kHeight <= 0 || C - H >= 0 || (m_autoLoadFrom >= 0 && C <= m_autoLoadFrom))
            return;
        m_autoLoadFrom = C;
        m_asker = TRKPaging::Asker::List;
        setLoadMoreState(Loading);
    });
}

void TRKPullToLoadMore::__loadMoreViewIsHidden(bool hidden)
{
    if (headerRefreshing())
        return;
    m_isHiddenLoadView = hidden;
    if (m_extraCellLineView)
        m_extraCellLineView->setHidden(!hidden);
    loadView()->setHidden(hidden);
    setHidden(hidden);
}

void TRKPullToLoadMore::scrollViewDidScrollContentOffSet(const QPointF &offset)
{
    if (!m_tableView)
        return;
    const double C = m_tableView->contentSize().height();
    const double H = m_tableView->frame().height();
    if (isDatasAllLoadFinish() || C - H < 0 || m_isLoading)
        return;
    const long end = long(C - H);
    const long y = long(offset.y());
    // The rows got fewer under the glide or bounce under way (a refresh's
    // answer came): where it comes to rest is no end the user went to.
    if (m_motionOutdated)
        return;
    // Near the end the rule fires on every frame, both ways: the paging
    // lets one gesture ask once, so a page that failed or came back empty
    // is asked again on the next drag, wheel turn or key, not on every
    // bounce back from the end.
    if (qAbs(end - y) > 20)
        return;
    TRKPaging *p = paging();
    p->dropRefreshEndedBy(headerRefreshing());
    if (p->canLoadMore())
        setLoadMoreState(Loading);
}

void TRKPullToLoadMore::setLoadMoreState(unsigned state)
{
    m_loadMoreState = state;
    TRKLoadMoreView *strip = loadView();
    switch (state) {
    case Hidden:
        strip->setNoticeLabelText(kPullUp);
        m_isLoading = false;
        __loadMoreViewIsHidden(true);
        break;
    case PullUpToLoad:
        strip->setNoticeLabelText(kPullUp);
        m_isLoading = false;
        break;
    case ReleaseToLoad:
        strip->setNoticeLabelText(kRelease);
        break;
    case LoadFinished:
        strip->setNoticeLabelText(kFinished);
        m_isLoading = false;
        break;
    case Loading:
        strip->setNoticeLabelText(kLoading);
        m_isLoading = true;
        if (TRKPaging *p = paging(); m_actionLoadMoreHandler && p) {
            // The page after those the rows hold; none while a request is
            // out (a refresh) or the list is at its end.
            p->dropRefreshEndedBy(headerRefreshing());
            const TRKPaging::Request request = p->beginLoadMore(std::exchange(m_asker, TRKPaging::Asker::Gesture));
            if (!request.isValid()) {
                m_isLoading = false;
                m_loadMoreState = isDatasAllLoadFinish() ? AllLoaded : PullUpToLoad;
                strip->setNoticeLabelText(isDatasAllLoadFinish() ? kAllLoaded : kPullUp);
                break;
            }
            m_actionLoadMoreHandler(request.page);
        }
        break;
    case LoadFailed:
        strip->setNoticeLabelText(kFailed);
        m_isLoading = false;
        break;
    case AllLoaded:
        strip->setNoticeLabelText(kAllLoaded);
        m_isLoading = false;
        tableViewContentSize(m_currSize);
        break;
    default:
        break;
    }
}

unsigned long TRKPullToLoadMore::pageNumber() const
{
    return m_tableView ? (unsigned long)qMax(0L, paging()->nextPage()) : 2;
}

void TRKPullToLoadMore::setPageNumber(unsigned long page)
{
    if (m_tableView)
        paging()->setNextPage(long(page));
}

bool TRKPullToLoadMore::isDatasAllLoadFinish() const
{
    const TRKPaging *p = TRKPaging::find(m_tableView);
    return p && p->atEnd();
}

TRKPaging *TRKPullToLoadMore::paging() const
{
    return TRKPaging::of(m_tableView);
}

void TRKPullToLoadMore::loadFinisWithisAllLoadFinish(bool isAllLoadFinish)
{
    // The answer to the request out (a refresh's or a load's) is in: the
    // paging moves on from its page.
    if (TRKPaging *p = paging()) {
        if (p->isBusy())
            p->succeeded(p->pending(), isAllLoadFinish);
        p->setAtEnd(isAllLoadFinish);
    }
    if (m_isTRKPullToRefresh) {
        m_preLoadData = 0;
        m_isTRKPullToRefresh = false;
    }
    if (!isAllLoadFinish) {
        setLoadMoreState(PullUpToLoad);
        __loadIfRowsDoNotFill();
        return;
    }
    onMainQueue(this, [this] {
        const double frameHeight = m_tableView ? m_tableView->frame().height() : 0;
        if (m_currSize <= 0 || m_currSize > frameHeight)
            setLoadMoreState(AllLoaded);
        else
            setLoadMoreState(Hidden);
    });
}

void TRKPullToLoadMore::loadMoreFinis()
{
    if (TRKPaging *p = paging()) {
        p->failedRequest(p->pending());
        p->setAtEnd(true);
    }
    setLoadMoreState(AllLoaded);
}

void TRKPullToLoadMore::loadfFail()
{
    if (!m_isLoading)
        return;
    // The failed page is asked for again next time: the paging moves on
    // only with an answer.
    if (TRKPaging *p = paging(); p && p->pending().isLoadMore())
        p->failedRequest(p->pending());
    setLoadMoreState(LoadFailed);
}

void TRKPullToLoadMore::notDatasWithTableView(qh::ScrollView *)
{
    __showNotDatasWitiType(1);
}

void TRKPullToLoadMore::loadMoreNotMoreDatas()
{
    __showNotDatasWitiType(1);
}

void TRKPullToLoadMore::__showNotDatasWitiType(long type)
{
    onMainQueue(this, [this, type] {
        if (!m_notDatasView || !m_tableView)
            return;
        m_notDatasView->show();
        m_notDatasView->setNotDataType(type);
        m_tableView->setTableFooterView(m_notDatasView);
    });
}

void TRKPullToLoadMore::cancelNotDatasView()
{
    onMainQueue(this, [this] {
        if (m_tableView)
            m_tableView->setTableFooterView(this);
    });
}

void TRKPullToLoadMore::reloadData()
{
    __isTRKPullToRefresh(true);
}

void TRKPullToLoadMore::__isTRKPullToRefresh(bool refreshing)
{
    // The page counter is left alone: it follows the rows, which a refresh
    // replaces only once its answer is in.
    m_isTRKPullToRefresh = refreshing;
    m_autoLoadFrom = -1;
}
