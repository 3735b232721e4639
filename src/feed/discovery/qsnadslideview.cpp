/*
 * Shows a paging strip of headline cells in a qh::ScrollView. The delegate supplies the page count
 * and the cells. Each offset change runs recycle(): cells outside the visible range move to
 * m_recycled, hidden and reparented to the view, and cells for newly visible pages come from the
 * delegate, which can take them back through dequeueReusableCell(). m_visible and m_recycled never
 * share a cell after recycle() returns. The delegate hears of a page change only when the index
 * differs from m_prePageIndex. An optional qh::Timer advances one page per tick.
 */
#include "feed/discovery/qsnadslideview.h"

#include "feed/discovery/qsnpagecontrolview.h"

#include "core/trkcache.h"
#include "platform/base/clock.h"
#include "platform/views/gestures.h"
#include "platform/views/screenmetrics.h"
#include "platform/views/scrollview.h"
#include "shell/qsnarticleopener.h"

#include <cmath>

// --- QSNADSlideCell --------------------------------------------------------

QSNADSlideCell::QSNADSlideCell(const QRectF &frame, QWidget *parent)
    : qh::ImageView(parent)
{
    setGeometry(frame.toRect());
    setContentMode(ContentMode::AspectFill);
    // The tap gesture captures this. It lives on the cell, so it cannot outlive the cell it calls
    // into.
    m_tap = qh::TapGesture::attach(this, [this] { __pushTextViewController(); });
}

void QSNADSlideCell::__pushTextViewController()
{
    // The tab is looked up at tap time, so the article opens on whichever tab is selected then.
    QSNArticleOpener::pushArticle(QSNArticleOpener::selectedTabStack(), m_docid);
}

// --- QSNADSlideView --------------------------------------------------------

QSNADSlideView::QSNADSlideView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame.toRect());
    m_scroll = new qh::ScrollView(this);
    m_scroll->setGeometry(rect());
    m_scroll->setBounces(false);
    m_scroll->setBackgroundColor(Qt::white);
    // Paging makes each swipe come to rest on a page boundary, which currentPage() rounds to.
    m_scroll->setPagingEnabled(true);
    m_scroll->setShowsScrollIndicators(false);

    // The 30-point indicator overlaps the strip's bottom. raise() keeps it above the scroll view
    // whatever the creation order.
    m_pageView = new QSNPageControlView(QRectF(0, frame.height() - 30, qh::ScreenMetrics::width(), 30), this);
    m_pageView->setPageUnselectedColor(Qt::white);
    m_pageView->setPageSelectColor(QColor(128, 128, 128));
    m_pageView->setPageTextLabelColor(Qt::white);
    m_pageView->raise();

    // Every offset change, a programmatic one from loopTheImages included, re-lays cells and moves
    // the indicator to the rounded page.
    connect(m_scroll, &qh::ScrollView::contentOffsetChanged, this, [this] {
        recycle();
        m_pageView->currntPageCount(int(currentPage()));
    });
    // The delegate hears only once the swipe has settled, not during the drag. qMax clamps a
    // negative page to 0 before the unsigned cast.
    connect(m_scroll, &qh::ScrollView::didEndDecelerating, this,
            [this] { visibleViewDelegateForIndex(quint64(qMax<qint64>(0, currentPage()))); });
}

QSNADSlideView::~QSNADSlideView()
{
    // Stops the timer so no turn fires into a half-destroyed view.
    stopTime();
}

void QSNADSlideView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_scroll->setGeometry(rect());
    // The indicator follows the new height but keeps the screen width, as in the constructor.
    m_pageView->setGeometry(QRectF(0, height() - 30, qh::ScreenMetrics::width(), 30).toRect());
}

void QSNADSlideView::setDelegate(VQSlideViewDelegate *delegate)
{
    m_delegate = delegate;
    reloadData();
}

void QSNADSlideView::setShowsScrollViewHorizontalScrollIndicator(bool shows)
{
    m_showsIndicator = shows;
    m_scroll->setShowsScrollIndicators(shows);
}

void QSNADSlideView::reloadData()
{
    // The cells placed so far are no longer tracked; they leave the strip
    // so the new ones are not drawn over stale pictures.
    for (QSNADSlideCell *cell : std::as_const(m_visible)) {
        m_scroll->removeContentWidget(cell);
        cell->deleteLater();
    }
    for (QSNADSlideCell *cell : std::as_const(m_recycled))
        cell->deleteLater();
    m_visible.clear();
    m_recycled.clear();
    // This empties the memory part of the shared TRKCache for every user of it, not only this
    // view.
    TRKCache::sharedCache()->removeMemoryAllData();
    if (m_delegate) {
        // A negative count from the delegate is treated as 0. The content is one view width per
        // page.
        m_total = qMax<qint64>(0, m_delegate->columnNumber());
        m_scroll->setContentSize(QSizeF(width() * m_total, height()));
    }
    recycle();
    // On a reload while m_prePageIndex is already 0, visibleViewDelegateForIndex sends no notice.
    visibleViewDelegateForIndex(0);
}

void QSNADSlideView::recycle()
{
    if (!m_delegate || m_total <= 0)
        return;
    const qreal W = qh::ScreenMetrics::width();
    const QRectF b = m_scroll->bounds();
    // Pages are found with the screen width, not the view's. For example, with W 320 and bounds
    // 0–320: first 0, last floor(1) = 1 (clamped to m_total−1), so the neighbour is kept too.
    const qint64 first = qMax<qint64>(0, qint64(std::floor(b.left() / W)));
    const qint64 last = qMin<qint64>(m_total - 1, qint64(std::floor(b.right() / W)));

    for (QSNADSlideCell *cell : std::as_const(m_visible)) {
        if (cell->index() < first || cell->index() > last) {
            m_recycled.insert(cell);
            m_scroll->removeContentWidget(cell);
            cell->setParent(this);
            cell->hide();
        }
    }
    // Removal happens after the loop, because a QSet must not change while it is iterated.
    m_visible.subtract(m_recycled);

    for (qint64 i = first; i <= last; ++i) {
        if (isVisibleCellForIndex(quint64(i)))
            continue;
        QSNADSlideCell *cell = m_delegate->slideViewCellForRowAtIndex(this, quint64(i));
        // A page the delegate has no cell for stays empty.
        if (!cell)
            continue;
        // A cell the delegate took from m_recycled without dequeueReusableCell() would otherwise
        // sit in both sets.
        m_recycled.remove(cell);
        configCellWithCell(cell, quint64(i));
        m_visible.insert(cell);
    }
}

void QSNADSlideView::configCellWithCell(QSNADSlideCell *cell, quint64 index)
{
    cell->setIndex(qint64(index));
    // Each page's frame is one view width wide, at index × width.
    m_scroll->addContentWidget(cell, QRectF(width() * qreal(index), 0, width(), height()));
    cell->show();
    if (m_delegate)
        m_delegate->slideViewInitiatedComplete(cell, index);
}

void QSNADSlideView::visibleViewDelegateForIndex(quint64 index)
{
    // m_prePageIndex starts at kNoPage (1000), so the first call, for index 0, always notifies. A
    // repeat of the same index does not.
    if (index != m_prePageIndex && m_delegate)
        m_delegate->slideVisibleView(visibleCellForIndex(index), index);
    m_prePageIndex = index;
}

QSNADSlideCell *QSNADSlideView::dequeueReusableCell()
{
    if (m_recycled.isEmpty())
        return nullptr;
    // QSet order is unspecified, so any recycled cell may come back.
    QSNADSlideCell *cell = *m_recycled.begin();
    m_recycled.erase(m_recycled.begin());
    return cell;
}

bool QSNADSlideView::isVisibleCellForIndex(quint64 index) const
{
    return visibleCellForIndex(index) != nullptr;
}

QSNADSlideCell *QSNADSlideView::visibleCellForIndex(quint64 index) const
{
    // A linear scan; recycle() keeps only the cells of the visible range here.
    for (QSNADSlideCell *cell : m_visible) {
        if (cell->index() == qint64(index))
            return cell;
    }
    return nullptr;
}

qint64 QSNADSlideView::currentPage() const
{
    const qreal w = m_scroll->width();
    if (w <= 0)
        return 0;
    // The offset is rounded to the nearest page. With w 320: x 500 gives floor(340/320)+1 = 2, and
    // x 0 gives floor(−0.5)+1 = 0.
    return qint64(std::floor((m_scroll->contentOffset().x() - w / 2) / w)) + 1;
}

void QSNADSlideView::startScrollImages()
{
    // Fewer than two pages need no turning. An existing timer makes repeat calls do nothing.
    if (m_total < 2 || m_timer)
        return;
    m_timer = new qh::Timer(this);
    m_timer->setInterval(kTurnIntervalMs);
    connect(m_timer, &qh::Timer::timeout, this, &QSNADSlideView::loopTheImages);
    m_timer->start();
}

void QSNADSlideView::stopTime()
{
    if (!m_timer)
        return;
    m_timer->stop();
    // deleteLater rather than delete, in case this runs from inside the timer's own timeout.
    m_timer->deleteLater();
    m_timer = nullptr;
}

bool QSNADSlideView::isTurning() const
{
    return m_timer && m_timer->isActive();
}

void QSNADSlideView::loopTheImages()
{
    if (m_total <= 0)
        return;
    const qint64 cur = currentPage();
    // With 3 pages: 0→1 and 1→2 animate, while 2→0 jumps without animation. With one page, 0→0
    // counts as animated.
    const qint64 next = cur >= m_total - 1 ? 0 : cur + 1;
    const bool animated = !(next == 0 && cur != 0);
    m_scroll->setContentOffset(QPointF(qreal(next) * qh::ScreenMetrics::width(), m_scroll->contentOffset().y()),
                               animated);
}
