#include "trkloadmore.h"

#include "activityindicatorview.h"
#include "platform/base/theme.h"
#include "platform/views/scrollview.h"
#include "platform/widgets/label.h"
#include "trkpaging.h"
#include "trkrefresh.h"
#include "uimetrics.h"

#include <QLabel>
#include <QPointer>

#include <utility>

TRKRefreshView::TRKRefreshView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame.toRect());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    _configuse();
}

void TRKRefreshView::_configuse()
{
    m_noticeLabel = new qh::Label(this);
    m_noticeLabel->setGeometry(rect());
    m_noticeLabel->setAlignment(Qt::AlignCenter);
    m_noticeLabel->setAutoFillBackground(true);
    QPalette pal = m_noticeLabel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    m_noticeLabel->setPalette(pal);
    QFont f = m_noticeLabel->font();
    f.setPixelSize(14);
    m_noticeLabel->setFont(f);

    const qreal screenHeight = UIMetrics::screenHeight();
    const qreal k = screenHeight > 480 ? screenHeight / 568 : 1;
    m_activityIndicatorView = new ActivityIndicatorView(this);
    m_activityIndicatorView->setCenter(QPointF(22 * k, height() / 2.0));
    m_activityIndicatorView->raise();

    // The separator belongs right above the strip; children are clipped to
    // their parent here, so it takes the strip's first point row instead.
    auto *line = new QWidget(this);
    line->setObjectName(QStringLiteral("separator"));
    line->setGeometry(QRectF(0, 0, UIMetrics::screenWidth(), 1).toRect());
    line->setAutoFillBackground(true);
    QPalette lp = line->palette();
    lp.setColor(QPalette::Window, qh::rgb(221, 221, 221));
    line->setPalette(lp);
}

void TRKRefreshView::setNotice(const QString &notice)
{
    m_noticeLabel->setText(notice);
    if (notice == TRKLoadMore::NoticeLoading)
        m_activityIndicatorView->startAnimating();
    else
        m_activityIndicatorView->stopAnimating();
}

// Inside the scroll view from the start: the footer shows itself as soon as
// it first hears the list's offset, and a footer without a parent would
// show as a window of its own and take the activation from the app's.
TRKLoadMore::TRKLoadMore(qh::ScrollView *scrollView)
    : QWidget(scrollView)
    , m_scrollView(scrollView)
{
    setGeometry(0, 0, 0, 0);
    if (m_scrollView)
        m_scrollView->setContentInset(qh::EdgeInsets(0, 0, 40, 0));
    _configuse();
}

// Never reaches for the scroll view: it may already be half torn down.
TRKLoadMore::~TRKLoadMore() = default;

TRKRefreshState *TRKLoadMore::state() const
{
    return TRKRefreshState::of(m_scrollView);
}

void TRKLoadMore::_configuse()
{
    m_scrollViewOldContentSize = QSizeF(0, 0);
    m_loadView = new TRKRefreshView(QRectF(0, 0, UIMetrics::screenWidth(), 40), this);
    if (m_scrollView) {
        m_scrollView->observeContentOffset(this, [this](QPointF offset) { contentOffsetNotice(offset); });
        // A reload can change the content's length without moving the
        // offset; the footer follows the length all the same.
        m_contentHeight = m_scrollView->contentSize().height();
        m_scrollView->observeContentSize(this, [this](QSizeF size) {
            if (size.height() < m_contentHeight && m_scrollView && m_scrollView->isDecelerating())
                m_motionOutdated = true;
            m_contentHeight = size.height();
            placeAtContentEnd();
        }, false);
    }
}

void TRKLoadMore::placeAtContentEnd()
{
    if (!m_scrollView)
        return;
    const qreal H = m_scrollView->frame().height();
    const qreal C = m_scrollView->contentSize().height();
    const QRectF frame(0, qMax(C, H), UIMetrics::screenWidth(), 40);
    if (m_scrollView->isContentWidget(this))
        m_scrollView->setContentFrame(this, frame);
    else
        setGeometry(frame.toRect());
}

void TRKLoadMore::contentOffsetNotice(const QPointF &offset)
{
    if (!m_scrollView)
        return;
    if (!m_scrollView->isDecelerating())
        m_motionOutdated = false;
    const qreal H = m_scrollView->frame().height();
    const qreal C = m_scrollView->contentSize().height();
    if (C < H) {
        // A load the short rows asked for by themselves goes on.
        if (!m_isLoadMoreing)
            setLoadMoreState(ContentShorterThanView);
        return;
    }
    // Only a request out holds the footer back: a refresh band still on
    // its way up does not, so End right after a refresh loads at once.
    if (!requestOut())
        trk_scrollViewDidScroll(offset);
}

bool TRKLoadMore::requestOut() const
{
    TRKPaging *paging = TRKPaging::find(m_scrollView);
    if (paging && paging->isBusy()) {
        const TRKRefresh *header = state()->pullRefresh();
        paging->dropRefreshEndedBy(header && header->isPullToRefresh());
    }
    return m_isLoadMoreing || (paging && paging->isBusy());
}

void TRKLoadMore::loadIfContentShort(bool afterRefresh)
{
    if (afterRefresh)
        m_autoLoadFrom = -1;
    // Rows that leave room below them can never be pulled past their end,
    // so the release rule would never ask for the next page: ask now. It
    // is decided once control is back in the event loop, when the page has
    // laid out the rows it just added.
    if (m_fillCheckQueued)
        return;
    m_fillCheckQueued = true;
    QPointer<TRKLoadMore> guard(this);
    QMetaObject::invokeMethod(this, [guard] {
        if (!guard)
            return;
        guard->m_fillCheckQueued = false;
        qh::ScrollView *list = guard->m_scrollView;
        const TRKPaging *paging = TRKPaging::find(list);
        if (!list || !guard->m_actionLoadMoreHandler || !paging || paging->atEnd() || guard->requestOut())
            return;
        // A refresh's band still going back up is left to end first: the
        // load would cut it off. The check comes again once it is up.
        if (TRKRefresh *header = guard->state()->pullRefresh(); header && header->isPullToRefresh()) {
            if (!guard->m_waitsForBand) {
                guard->m_waitsForBand = true;
                QObject::connect(header, &TRKRefresh::refreshEnded, guard, [guard] {
                    guard->m_waitsForBand = false;
                    guard->loadIfContentShort();
                }, Qt::SingleShotConnection);
            }
            return;
        }
        const qreal C = list->contentSize().height();
        const qreal H = list->frame().height();
        // No rows, rows that fill the view, or a page that added nothing
        // the last time (a list that never grows would ask for ever).
        if (C <= 0 || C >= H || (guard->m_autoLoadFrom >= 0 && C <= guard->m_autoLoadFrom))
            return;
        guard->m_autoLoadFrom = C;
        guard->m_asker = TRKPaging::Asker::List;
        guard->setLoadMoreState(Loading);
    }, Qt::QueuedConnection);
}

void TRKLoadMore::trk_scrollViewDidScroll(const QPointF &offset)
{
    if (!m_scrollView)
        return;
    const qreal H = m_scrollView->frame().height();
    const qreal C = m_scrollView->contentSize().height();
    const qreal y = offset.y();
    if (C != m_scrollViewOldContentSize.height())
        placeAtContentEnd();
    TRKRefreshState *s = state();
    if (s->isAllDataLoadingCompleted())
        return;
    const qreal g = C - H + 40 + 20;
    setLoadMoreState(y <= g ? PullUpToLoad : ReleaseToLoad);
    if (m_scrollView->isDecelerating() && m_loadMoreState == ReleaseToLoad && !requestOut() && !m_motionOutdated
        && TRKPaging::of(m_scrollView)->canLoadMore()) {
        s->setLoading(true);
        setLoadMoreState(Loading);
    }
}

void TRKLoadMore::trk_setLoadFinishWithNotice(const QString &notice)
{
    m_loadView->setNotice(notice);
    state()->setLoading(false);
}

QString TRKLoadMore::notice() const
{
    return m_loadView->noticeLabel()->text();
}

void TRKLoadMore::setLoadMoreState(unsigned newState)
{
    m_loadMoreState = newState;
    TRKRefreshState *s = state();
    switch (newState) {
    case ContentShorterThanView:
        setHidden(true);
        m_isLoadMoreing = false;
        return;
    case PullUpToLoad:
        trk_setLoadFinishWithNotice(NoticePullUp);
        break;
    case ReleaseToLoad:
        trk_setLoadFinishWithNotice(NoticeRelease);
        break;
    case LoadFinished:
        trk_setLoadFinishWithNotice(NoticeFinished);
        if (m_scrollView)
            m_scrollViewOldContentSize = m_scrollView->contentSize();
        if (TRKPaging *paging = TRKPaging::find(m_scrollView); paging && paging->pending().isLoadMore())
            paging->succeeded(paging->pending(), false);
        break;
    case Loading: {
        m_loadView->setNotice(NoticeLoading);
        s->setLoading(true);
        if (m_actionLoadMoreHandler) {
            // The page after those the rows hold; none while a request is
            // out or the list is at its end.
            TRKPaging *paging = TRKPaging::of(m_scrollView);
            const TRKPaging::Request request = paging->beginLoadMore(std::exchange(m_asker, TRKPaging::Asker::Gesture));
            if (!request.isValid()) {
                m_isLoadMoreing = false;
                m_loadView->setNotice(paging->atEnd() ? NoticeAllLoaded : NoticePullUp);
                if (!paging->isBusy())
                    s->setLoading(false);
                return;
            }
            setHidden(false);
            m_isLoadMoreing = true;
            // The handler may tear the list down; nothing of this footer is
            // touched after it.
            m_actionLoadMoreHandler(request.page);
            return;
        }
        setHidden(false);
        m_isLoadMoreing = true;
        return;
    }
    case LoadFailed:
        // The failed page is asked for again next time: the paging moves
        // on only with an answer.
        if (TRKPaging *paging = TRKPaging::find(m_scrollView); paging && paging->pending().isLoadMore())
            paging->failedRequest(paging->pending());
        trk_setLoadFinishWithNotice(NoticeFailed);
        break;
    case AllLoaded:
        if (TRKPaging *paging = TRKPaging::find(m_scrollView); paging && paging->pending().isLoadMore())
            paging->succeeded(paging->pending(), true);
        trk_setLoadFinishWithNotice(NoticeAllLoaded);
        s->setIsAllDataLoadingCompleted(true);
        break;
    default:
        break;
    }
    setHidden(false);
    m_isLoadMoreing = false;
}

void TRKLoadMore::loadFinish()
{
    if (m_isLoadMoreing)
        setLoadMoreState(LoadFinished);
}

void TRKLoadMore::loadFailure()
{
    if (m_isLoadMoreing)
        setLoadMoreState(LoadFailed);
}

void TRKLoadMore::allDataLoadingCompleted()
{
    if (m_isLoadMoreing)
        setLoadMoreState(AllLoaded);
}

void TRKLoadMore::showAllLoaded()
{
    if (m_loadMoreState == ContentShorterThanView)
        return;
    m_loadMoreState = AllLoaded;
    m_loadView->setNotice(NoticeAllLoaded);
}
