#include "trkrefresh.h"

#include "platform/base/theme.h"
#include "platform/views/scrollview.h"
#include "progressview.h"
#include "trkloadmore.h"
#include "trkpaging.h"
#include "uimetrics.h"

#include <QEvent>
#include <QtMath>

namespace {
const char *const kRefreshStateName = "qh_trkRefreshState";
} // namespace

void TRKRefresh::setInsetsAtOnce(qh::ScrollView *scrollView, const qh::EdgeInsets &insets)
{
    // Replacing a running inset animation (a refresh's return) with a
    // one-millisecond one ends it, so it cannot pull the insets back later.
    scrollView->setContentInset(insets, 1, {});
    scrollView->setContentInset(insets);
}

TRKRefreshState::TRKRefreshState(qh::ScrollView *scrollView)
    : QObject(scrollView)
    , m_scrollView(scrollView)
{
    setObjectName(QString::fromLatin1(kRefreshStateName));
}

QString TRKRefreshState::pageNumber() const
{
    const TRKPaging *paging = TRKPaging::find(m_scrollView);
    return paging && paging->hasNextPage() ? QString::number(paging->nextPage() - 1) : QString();
}

void TRKRefreshState::setPageNumber(const QString &page)
{
    if (TRKPaging *paging = TRKPaging::of(m_scrollView))
        paging->setNextPage(page.toLong() + 1);
}

bool TRKRefreshState::isAllDataLoadingCompleted() const
{
    const TRKPaging *paging = TRKPaging::find(m_scrollView);
    return paging && paging->atEnd();
}

void TRKRefreshState::setIsAllDataLoadingCompleted(bool all)
{
    if (TRKPaging *paging = TRKPaging::of(m_scrollView))
        paging->setAtEnd(all);
}

TRKRefreshState *TRKRefreshState::of(qh::ScrollView *scrollView)
{
    if (!scrollView)
        return nullptr;
    if (auto *s = find(scrollView))
        return s;
    return new TRKRefreshState(scrollView);
}

TRKRefreshState *TRKRefreshState::find(const qh::ScrollView *scrollView)
{
    return scrollView ? scrollView->findChild<TRKRefreshState *>(QString::fromLatin1(kRefreshStateName), Qt::FindDirectChildrenOnly)
                      : nullptr;
}

void TRKRefreshState::setPullRefresh(TRKRefresh *header)
{
    m_pullRefresh = header;
    Q_EMIT pullRefreshChanged();
}

void TRKRefreshState::setLoadMore(TRKLoadMore *footer)
{
    m_loadMore = footer;
    Q_EMIT loadMoreChanged();
}

TRKLoadView::TRKLoadView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame.toRect());
    _configuseView();
}

void TRKLoadView::_configuseView()
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_loadCircleView = new QWidget(this);
    m_loadCircleView->setAttribute(Qt::WA_TranslucentBackground);
    m_loadCircleView->setGeometry(QRectF(width() / 2.0 - 25, 10, 50, 50).toRect());
    m_progressView = new ProgressView(QRectF(8, 0, 35, 35), qh::grey(153), m_loadCircleView);
}

void TRKLoadView::setProgress(float progress)
{
    m_progressView->setProgress(progress);
}

void TRKLoadView::startLoadAnimation()
{
    m_progressView->startAnimationWithAnmationKey(AnimationName);
}

void TRKLoadView::stopLoadAnimation()
{
    m_progressView->stopProgressAnimation();
}

TRKRefresh::TRKRefresh(qh::ScrollView *scrollView)
    : QWidget(nullptr)
    , m_scrollView(scrollView)
{
    setGeometry(0, 0, 0, 0);
    trk_configuseView();
}

// The header never reaches for its scroll view here: when the scroll view
// goes first, it is already half torn down while its children are deleted.
TRKRefresh::~TRKRefresh() = default;

TRKRefreshState *TRKRefresh::state() const
{
    return TRKRefreshState::of(m_scrollView);
}

void TRKRefresh::trk_configuseView()
{
    if (m_scrollView)
        m_oldScrollViewEdgeInsets = m_scrollView->contentInset();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, qh::rgb(245, 245, 245));
    setPalette(pal);
    if (m_scrollView) {
        // The scroll view reports the release position once more with the
        // finger up, which is the notice that starts a refresh. The current
        // offset is not taken as a notice: a table set up with a top inset
        // already rests below 0 and would start a refresh nobody asked for.
        m_scrollView->observeContentOffset(this, [this](QPointF offset) { trk_scrollViewDidScorll(offset); }, false);
        // Made now, so that it hears every gesture on the list.
        TRKPaging::of(m_scrollView);
    }
    m_loadView = new TRKLoadView(QRectF(UIMetrics::screenWidth() / 2 - 30, 0, 60, 60), this);
}

void TRKRefresh::trk_scrollViewDidScorll(const QPointF &offset)
{
    if (!m_scrollView)
        return;
    const qreal y = offset.y();
    TRKPaging *paging = TRKPaging::of(m_scrollView);
    if (y > 0)
        paging->leftTheTop();
    if (y >= 0)
        return;
    const QRectF frame(0, y, m_scrollView->bounds().width(), -y);
    if (m_scrollView->isContentWidget(this))
        m_scrollView->setContentFrame(this, frame);
    else
        setGeometry(frame.toRect());

    TRKRefreshState *s = state();
    if (!s->loading())
        m_loadView->setProgress(float(qAbs(y)));
    if (m_scrollView->isDragging() || qAbs(y) < kThreshold)
        return;
    // Not while a refresh runs or its band goes back up (the way up passes
    // the threshold), nor for a turn of the wheel that has refreshed already.
    if (s->loading() || m_isPullToRefresh || !paging->pullMayAct())
        return;
    paging->pullActed();
    trk_refreshAniamtionAndProperty();
}

void TRKRefresh::autoRefresh()
{
    if (TRKPaging *paging = TRKPaging::of(m_scrollView))
        paging->leftTheTop();
    trk_refreshAniamtionAndProperty();
}

void TRKRefresh::trk_refreshAniamtionAndProperty()
{
    ++m_refreshRun;
    TRKRefreshState *s = state();
    // The page and the end stay as they are until the answer is in: a
    // refresh that fails leaves the paging where the rows are.
    if (s)
        s->setLoading(true);
    m_isPullToRefresh = true;
    m_awaitingAnswer = true;
    m_loadView->setProgress(100);
    m_loadView->startLoadAnimation();
    // The insets go in before the handler runs: a handler that answers at
    // once (from a cache) finishes the refresh before it returns, and the
    // finish must find the refresh insets in place to take them back.
    if (m_scrollView) {
        const float top = 60.0f + float(m_oldScrollViewEdgeInsets.top);
        setInsetsAtOnce(m_scrollView, qh::EdgeInsets(top, 0, 40, 0));
    }
    if (m_actionPullHandler) {
        if (TRKPaging *paging = TRKPaging::of(m_scrollView))
            paging->beginRefresh();
        m_actionPullHandler(1);
    }
}

void TRKRefresh::refreshFinish()
{
    if (!m_scrollView)
        return;
    m_awaitingAnswer = false;
    QPointer<TRKRefresh> guard(this);
    QPointer<qh::ScrollView> scrollView = m_scrollView;
    const quint64 run = m_refreshRun;
    const quint64 finish = ++m_finishRun;
    m_scrollView->setContentInset(qh::EdgeInsets(0, 0, 40, 0), 300, [guard, scrollView, run, finish](bool) {
        if (guard && guard->m_refreshRun != run)
            return; // a new refresh started meanwhile and owns the state now
        // A second answer to the same refresh restarted the return from
        // where this one was: that one ends the refresh, once the band is
        // up. Ending it here would leave the band showing with the list
        // idle, where its own position starts the next refresh.
        if (guard && guard->m_finishRun != finish)
            return;
        if (scrollView) {
            if (auto *s = TRKRefreshState::find(scrollView))
                s->setLoading(false);
        }
        if (guard) {
            guard->m_isPullToRefresh = false;
            guard->m_loadView->stopLoadAnimation();
            Q_EMIT guard->refreshEnded();
        }
    });
}
