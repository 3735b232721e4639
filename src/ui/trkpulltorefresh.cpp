/*
 * Implements the older pull-down refresh header and a per-scroll-view registry of the older
 * controls. TRKPullToRefreshState is a named child of the scroll view that holds guarded pointers
 * to one header and one load-more footer, and the UIScrollViewTRKPullToRefresh functions create,
 * register and look these up. TRKPullToRefresh watches the content offset and walks Idle, Pulling,
 * PastThreshold and Refreshing. On Refreshing it insets the content by the band height, spins its
 * TRKRefreshProgressView and calls the page handler, and refreshFinish animates the insets back
 * before stopping the spin. Gesture, top-leaving and refresh notices go to the list's TRKPaging,
 * which the newer controls also use.
 */
#include "trkpulltorefresh.h"

#include "progressview.h"

#include "platform/base/notificationcenter.h"
#include "platform/base/theme.h"
#include "platform/views/scrollview.h"
#include "platform/views/tableview.h"
#include "trknotifications.h"
#include "trkpaging.h"
#include "trkrefresh.h"
#include "trkpulltoloadmore.h"
#include "uimetrics.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QtMath>

namespace {
// The object name find matches among direct children; of and find both depend on it to reach the
// same single state per scroll view.
const char *const kStateName = "qh_trkPullToRefreshState";
} // namespace

TRKPullToRefreshState::TRKPullToRefreshState(qh::ScrollView *scrollView)
    : QObject(scrollView)
{
    setObjectName(QString::fromLatin1(kStateName));
}

// Creates the state on first use; a null view yields null and nothing is created.
TRKPullToRefreshState *TRKPullToRefreshState::of(qh::ScrollView *scrollView)
{
    if (!scrollView)
        return nullptr;
    if (auto *s = find(scrollView))
        return s;
    return new TRKPullToRefreshState(scrollView);
}

TRKPullToRefreshState *TRKPullToRefreshState::find(const qh::ScrollView *scrollView)
{
    // Lookup only, never creating, so the const readers below leave a scroll view without a state
    // untouched.
    return scrollView ? scrollView->findChild<TRKPullToRefreshState *>(QString::fromLatin1(kStateName), Qt::FindDirectChildrenOnly)
                      : nullptr;
}

void TRKPullToRefreshState::setPullToRefreshView(TRKPullToRefresh *header)
{
    // A guarded pointer, so a header deleted later reads back as null.
    m_header = header;
    Q_EMIT pullToRefreshViewChanged();
}

void TRKPullToRefreshState::setLoadMoreView(TRKPullToLoadMore *footer)
{
    m_footer = footer;
    Q_EMIT loadMoreViewChanged();
}

// The ring itself: draws the band's arc, turned by the band's rotation.
class TRKRefreshCircleView : public QWidget
{
public:
    explicit TRKRefreshCircleView(TRKRefreshProgressView *band)
        : QWidget(band)
        , m_band(band)
    {
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c(width() / 2.0, height() / 2.0);
        p.translate(c);
        // The rotation is kept in radians; the painter turns the arc about the centre of the 30 x
        // 30 ring widget.
        p.rotate(qRadiansToDegrees(m_band->m_rotation));
        p.translate(-c);
        p.setPen(QPen(qh::rgb(102, 102, 102), 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(m_band->m_bezierPath);
    }

private:
    TRKRefreshProgressView *m_band;
};

TRKRefreshProgressView::TRKRefreshProgressView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame.toRect());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, qh::rgb(245, 245, 245));
    setPalette(pal);
    _initCircleView();
    _initShapeLayer();
    m_progress = 0;
}

TRKRefreshProgressView::~TRKRefreshProgressView()
{
    // Stops the spin before the animation and ring, both children, are deleted.
    if (m_animation)
        m_animation->stop();
}

void TRKRefreshProgressView::_initCircleView()
{
    m_circleView = new TRKRefreshCircleView(this);
    // Centred on the screen width, and vertically in the band: with the 70-point band the ring
    // sits at y = 20.
    m_circleView->setGeometry(QRectF(UIMetrics::screenWidth() / 2 - 15, height() / 2.0 - 15, 30, 30).toRect());
}

void TRKRefreshProgressView::_initShapeLayer()
{
    setProgress(0);
}

void TRKRefreshProgressView::setProgress(float progress)
{
    // Pull distance in points over ten: a 40-point pull gives 4.0.
    m_progress = progress / 10.0f;
    // Outside 1.5 to 6.5 (pulls under 15 or over 65 points) the last path stays as drawn, so the
    // arc stops growing or shrinking there; the call from _initShapeLayer returns here too.
    if (m_progress < 1.5f || m_progress > 6.5f)
        return;
    const QPointF centre(15, 15);
    const qreal radius = 10;
    const qreal start = -M_PI / 2;
    // The sweep equals m_progress - 1.5: a 40-point pull gives end ≈ 0.93 and a 2.5-radian arc
    // from the top, and 65 points gives 5.0 radians.
    const qreal end = qreal(m_progress) - M_PI / 2 - 1.5;
    m_bezierPath = pullArcPath(centre, radius, start, end);
    m_arcSweep = end - start;
    m_circleView->update();
}

void TRKRefreshProgressView::startAnimation()
{
    // A second start replaces the running animation; deleteLater rather than delete, since it may
    // be the one emitting.
    if (m_animation) {
        m_animation->stop();
        m_animation->deleteLater();
    }
    // 2000 radians over 200 seconds, no repeat: about 1.6 turns a second.
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(2000.0);
    m_animation->setDuration(200000);
    // Every animation step stores the angle and repaints only the ring.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_rotation = v.toReal();
        m_circleView->update();
    });
    m_animation->start();
}

void TRKRefreshProgressView::endAnimation()
{
    if (m_animation) {
        m_animation->stop();
        m_animation->deleteLater();
        m_animation = nullptr;
    }
    m_rotation = 0;
    m_circleView->update();
    setProgress(0);
}

bool TRKRefreshProgressView::isAnimating() const
{
    // The animation is guarded, and endAnimation clears it, so this reads false once the spin is
    // stopped or gone.
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

// Parentless at first; addContentWidget then places it at y = -70 across the screen width, just
// above the content.
TRKPullToRefresh::TRKPullToRefresh(qh::ScrollView *scrollView)
    : QWidget(nullptr)
    , m_scrollView(scrollView)
{
    setGeometry(0, 0, 0, 0);
    // The inset at creation is the base that startRefreshAnimation adds the band height to.
    if (m_scrollView)
        m_oldScrollViewEdgeInsets = m_scrollView->contentInset();
    m_pageNumber = 1;
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, qh::rgb(245, 245, 245));
    setPalette(pal);
    const QRectF frame(0, -kHeight, UIMetrics::screenWidth(), kHeight);
    if (m_scrollView) {
        m_scrollView->setBackgroundColor(qh::rgb(245, 245, 245));
        m_scrollView->addContentWidget(this, frame);
        show();
        // The final false skips the current offset, so attaching never starts a refresh.
        m_scrollView->observeContentOffset(this, [this](QPointF offset) { scrollViewDidPullScroll(offset); }, false);
        // Made now, so that it hears every gesture on the list.
        TRKPaging::of(m_scrollView);
    } else {
        // Without a scroll view only the frame is set, and no offset notices arrive.
        setGeometry(frame.toRect());
    }
    setRefreshViewContent();
    __configuseNotificationCenter();
}

// Never reaches for the scroll view: it may already be half torn down.
TRKPullToRefresh::~TRKPullToRefresh() = default;

void TRKPullToRefresh::setRefreshViewContent()
{
    m_progressView = new TRKRefreshProgressView(QRectF(0, 0, UIMetrics::screenWidth(), kHeight), this);
    m_progressView->show();
}

void TRKPullToRefresh::__configuseNotificationCenter()
{
    // Posted for one list (its sender) it reloads that list only; posted
    // without a list it reloads every list.
    qh::NotificationCenter::defaultCenter()->addObserver(this, TRKNotification::ReLoading,
                                                         [this](const qh::Notification &n) {
                                                             if (!n.sender || n.sender == m_scrollView)
                                                                 autoRefresh();
                                                         });
}

void TRKPullToRefresh::scrollViewDidPullScroll(const QPointF &offset)
{
    // While refreshing, offset changes from the inset move and the return animation leave the
    // state alone.
    if (!m_scrollView || m_pullState == Refreshing)
        return;
    const qreal y = offset.y();
    // Positive y means scrolled into the content, which tells the paging the list has left the
    // top.
    if (y > 0)
        TRKPaging::of(m_scrollView)->leftTheTop();
    // Negative y is a pull above the top. Dragging to -55 gives PastThreshold, back to -45 while
    // dragging gives Pulling again, and letting go at -45 from PastThreshold refreshes, since 45 ≥
    // 40.
    if (y < 0) {
        m_isAutoRefresh = false;
        m_offY = float(y);
        const bool dragging = m_scrollView->isDragging();
        const qreal pull = qAbs(y);
        if (dragging && pull >= kDragThreshold && m_pullState != Refreshing)
            setPullState(PastThreshold);
        else if (dragging && m_pullState == PastThreshold && pull < kDragThreshold)
            setPullState(Pulling);
        else if (!dragging && pull >= kReleaseThreshold && m_pullState == PastThreshold) {
            // Once for a turn of the wheel, however many notches pull.
            TRKPaging *paging = TRKPaging::of(m_scrollView);
            if (paging->pullMayAct()) {
                paging->pullActed();
                setPullState(Refreshing);
            } else {
                // A gesture that has already acted goes to Idle, so the release cannot refresh
                // again.
                setPullState(Idle);
            }
        }
    }
    // m_offY keeps the last negative offset, so the ring holds its last arc once y is back at or
    // above 0.
    if (m_progressView)
        m_progressView->setProgress(qAbs(m_offY));
}

void TRKPullToRefresh::setPullState(long state)
{
    // Stored before the side effects, so the handler reads Refreshing if it asks.
    m_pullState = state;
    switch (state) {
    case Idle:
    case Pulling:
        m_isPullToRefresh = false;
        break;
    case Refreshing: {
        // A new run number makes the completion of any earlier return animation skip endAnimation.
        ++m_refreshRun;
        startRefreshAnimation();
        m_isPullToRefresh = true;
        m_isPullToreFreshed = true;
        if (m_actionPullHandler) {
            // The handler may delete this header; the PullToRefresh notice, with the scroll view
            // as sender, is posted only if it survives.
            QPointer<TRKPullToRefresh> guard(this);
            // The paging stays where the rows are until the answer is in.
            if (TRKPaging *paging = TRKPaging::of(m_scrollView))
                paging->beginRefresh();
            // Passes m_pageNumber, which is 1 unless setPageNumber changed it; resetPageNumber
            // sets it back to 1.
            m_actionPullHandler(m_pageNumber);
            if (guard)
                qh::NotificationCenter::defaultCenter()->post(TRKNotification::PullToRefresh, m_scrollView);
        }
        break;
    }
    default:
        break;
    }
}

void TRKPullToRefresh::startRefreshAnimation()
{
    m_progressView->startAnimation();
    if (m_scrollView) {
        // With a creation-time top inset of 0 the top becomes 70, so the whole band at y = -70
        // shows above the content.
        const float top = float(m_oldScrollViewEdgeInsets.top) + float(kHeight);
        TRKRefresh::setInsetsAtOnce(m_scrollView, qh::EdgeInsets(top, 0, 0, 0));
    }
}

void TRKPullToRefresh::autoRefresh()
{
    // Starts a refresh without the pullMayAct check, whatever the pull state; setProgress(60)
    // draws the 4.5-radian arc.
    if (TRKPaging *paging = TRKPaging::of(m_scrollView))
        paging->leftTheTop();
    m_isAutoRefresh = true;
    setPullState(Refreshing);
    m_progressView->setProgress(60);
}

void TRKPullToRefresh::refreshFinish()
{
    // Only a refresh under way is finished; a second call returns here.
    if (!m_isPullToRefresh)
        return;
    m_isPullToRefresh = false;
    setPullState(Idle);
    // Without a scroll view there is no inset to animate, so the spin stops at once.
    if (!m_scrollView) {
        endAnimation();
        return;
    }
    QPointer<TRKPullToRefresh> guard(this);
    const quint64 run = m_refreshRun;
    // The return animates all insets to zero over 300 ms; the spin stops only when it completes.
    m_scrollView->setContentInset(qh::EdgeInsets(0, 0, 0, 0), 300, [guard, run](bool) {
        // A refresh that started during the return keeps its spinner.
        if (guard && guard->m_refreshRun == run)
            guard->endAnimation();
    });
}

void TRKPullToRefresh::endAnimation()
{
    m_progressView->endAnimation();
}

void TRKPullToRefresh::notDatasWithTableView(qh::ScrollView *tableView)
{
    // Ends a refresh under way before the NotDatas notice goes out with the given table as sender.
    refreshFinish();
    qh::NotificationCenter::defaultCenter()->post(TRKNotification::NotDatas, tableView);
}

void TRKPullToRefresh::resetPageNumber()
{
    m_pageNumber = 1;
    // Posts ResetPageNumber with this header's scroll view as sender.
    qh::NotificationCenter::defaultCenter()->post(TRKNotification::ResetPageNumber, m_scrollView);
}

namespace UIScrollViewTRKPullToRefresh {

TRKPullToRefresh *addPullToRefreshWithActionHandler_(qh::ScrollView *scrollView, PageHandler handler)
{
    // A null view gives null and no header is made.
    if (!scrollView)
        return nullptr;
    auto *header = new TRKPullToRefresh(scrollView);
    header->setActionPullHandler(std::move(handler));
    // Registering creates the scroll view's state if needed; a header registered earlier is
    // replaced.
    TRKPullToRefreshState::of(scrollView)->setPullToRefreshView(header);
    return header;
}

TRKPullToLoadMore *addLoadMoreWithTableView(qh::ScrollView *scrollView, qh::TableView *tableView, PageHandler handler)
{
    // Null for either argument; the footer is built on the table but registered on the scroll
    // view.
    if (!scrollView || !tableView)
        return nullptr;
    auto *footer = new TRKPullToLoadMore(tableView);
    footer->setActionLoadMoreHandler(std::move(handler));
    TRKPullToRefreshState::of(scrollView)->setLoadMoreView(footer);
    return footer;
}

void loadFailed(qh::ScrollView *scrollView)
{
    // find, so a list that never had paging gets none made here; the pending request is the one
    // marked failed.
    if (TRKPaging *paging = TRKPaging::find(scrollView))
        paging->failedRequest(paging->pending());
    // The header is finished only while refreshing, so an answer to a load-more leaves an idle
    // header as it is.
    if (auto *header = pullToRefreshView(scrollView); header && header->refreshing())
        header->refreshFinish();
    if (auto *footer = loadMoreView(scrollView))
        footer->loadfFail();
}

void loadFinished(qh::ScrollView *scrollView, bool isAllLoadFinish)
{
    if (auto *header = pullToRefreshView(scrollView); header && header->refreshing())
        header->refreshFinish();
    if (auto *footer = loadMoreView(scrollView))
        footer->loadFinisWithisAllLoadFinish(isAllLoadFinish);
}

TRKPullToRefresh *pullToRefreshView(const qh::ScrollView *scrollView)
{
    // Reading never creates the state; null when none was attached.
    auto *s = TRKPullToRefreshState::find(scrollView);
    return s ? s->pullToRefreshView() : nullptr;
}

void setPullToRefreshView(qh::ScrollView *scrollView, TRKPullToRefresh *header)
{
    // Setting creates the state on first use.
    if (auto *s = TRKPullToRefreshState::of(scrollView))
        s->setPullToRefreshView(header);
}

TRKPullToLoadMore *loadMoreView(const qh::ScrollView *scrollView)
{
    auto *s = TRKPullToRefreshState::find(scrollView);
    return s ? s->loadMoreView() : nullptr;
}

void setLoadMoreView(qh::ScrollView *scrollView, TRKPullToLoadMore *footer)
{
    if (auto *s = TRKPullToRefreshState::of(scrollView))
        s->setLoadMoreView(footer);
}

} // namespace UIScrollViewTRKPullToRefresh
