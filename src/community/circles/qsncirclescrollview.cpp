/*
 * Lays the circle columns side by side in a paging scroll view under the title strip, and keeps
 * pages only for the columns that the visible bounds touch. Every offset change runs
 * slideViewRecycle. It saves and sets aside the pages that leave the range, and asks the delegate
 * for pages that enter it. Placing a page calls slideViewInitiatedComplete. When the pages come to
 * rest (end of deceleration, a drag ending without momentum, or the end of a scrolling animation),
 * the title strip gets the offset and the delegate hears the visible column, but only when that
 * column changed. reloadData drops both page lists and starts again from column 0.
 */
#include "qsncirclescrollview.h"

#include "qsncircleheaderview.h"
#include "qsncirclescrollcontentviewcontroller.h"

#include "core/trkcache.h"
#include "platform/views/scrollview.h"
#include "ui/uimetrics.h"

#include <QtMath>

QSNCircleScrollView::QSNCircleScrollView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
{
    // The geometry is set first because configSlideView sizes the scroll view and the title strip
    // from width() and height().
    setGeometry(frame);
    configSlideView();
}

QSNCircleScrollView::~QSNCircleScrollView()
{
    m_delegate = nullptr;
}

void QSNCircleScrollView::configSlideView()
{
    m_mainScrollview = new qh::ScrollView(this);
    m_mainScrollview->setObjectName(QStringLiteral("QSNCircleMainScrollView"));
    // The scroll view starts below the title strip. qMax keeps its height at zero when the widget
    // is shorter than the strip.
    m_mainScrollview->setGeometry(0, int(QSNCircleHeaderView::kStripHeight), width(),
                                  qMax(0, height() - int(QSNCircleHeaderView::kStripHeight)));
    m_mainScrollview->setBackgroundColor(Qt::white);
    m_mainScrollview->setPagingEnabled(true);
    m_mainScrollview->setBounces(false);
    m_mainScrollview->setShowsScrollIndicators(false);
    connect(m_mainScrollview, &qh::ScrollView::willBeginDragging, this, &QSNCircleScrollView::scrollViewWillBeginDragging);
    connect(m_mainScrollview, &qh::ScrollView::contentOffsetChanged, this, &QSNCircleScrollView::scrollViewDidScroll);
    connect(m_mainScrollview, &qh::ScrollView::didEndDecelerating, this, &QSNCircleScrollView::scrollViewDidEndDecelerating);
    // A drag that ends without momentum brings no end of deceleration, so it is treated as the
    // rest point here. Without this, the page change would not reach the title strip or the
    // delegate.
    connect(m_mainScrollview, &qh::ScrollView::didEndDragging, this, [this](bool willDecelerate) {
        if (!willDecelerate)
            scrollViewDidEndDecelerating();
    });
    // A key or the wheel turns the pages with an animation: its end is
    // where the pages come to rest.
    connect(m_mainScrollview, &qh::ScrollView::didEndScrollingAnimation, this,
            &QSNCircleScrollView::scrollViewDidEndDecelerating);

    m_slideTitleView = new QSNCircleHeaderView(this);
    m_slideTitleView->setGeometry(0, 0, width(), 44);
    QPointer<QSNCircleScrollView> self(this);
    // The block holds a guarded pointer, so a tap that arrives after the container is destroyed
    // returns at once, as does a negative index.
    m_slideTitleView->slideTitleViewClickButtonBlock = [self](qint64 index) {
        if (!self || index < 0)
            return;
        qh::ScrollView *sv = self->m_mainScrollview;
        const QRectF b = sv->bounds();
        // Scroll events raised during the unanimated jump see m_jumping and leave the strip's
        // isClickTitleButton as the strip set it.
        self->m_jumping = true;
        // The column's left edge is the widget width times the index: index 2 on a 375-wide widget
        // scrolls to x 750.
        sv->scrollRectToVisible(QRectF(qreal(self->width()) * qreal(index), b.y(), b.width(), b.height()), false);
        self->m_jumping = false;
        // The jump is unanimated, so the new column is reported here instead of waiting for a rest
        // signal.
        self->visibleViewDelegateForIndex(quint64(index));
    };
}

void QSNCircleScrollView::setShowsScrollViewHorizontalScrollIndicator(bool shows)
{
    m_mainScrollview->setShowsScrollIndicators(shows);
}

void QSNCircleScrollView::setDelegate(QSNCircleViewDelegate *delegate)
{
    m_delegate = delegate;
    // With a null delegate (as the owner's destructor passes), the old pages are forgotten and no
    // new ones are made.
    reloadData();
}

void QSNCircleScrollView::forget(QList<QPointer<QSNCircleScrollContentViewController>> &cells)
{
    // Pages forgotten here are gone for good: their views and controllers
    // go once control returns to the event loop (a page may be the caller).
    for (const auto &cell : std::as_const(cells)) {
        if (!cell)
            continue;
        if (m_mainScrollview->isContentWidget(cell))
            m_mainScrollview->removeContentWidget(cell);
        cell->hide();
        cell->deleteLater();
    }
    cells.clear();
}

void QSNCircleScrollView::reloadData()
{
    // kNoPage clears the last reported column, so visibleViewDelegateForIndex(0) at the end always
    // reaches the delegate, even when column 0 was already visible.
    m_prePageIndex = kNoPage;
    forget(m_visibleCells);
    forget(m_recycledCells);
    TRKCache::sharedCache()->removeMemoryAllData();
    // Without a delegate, the page count and the content size keep their old values.
    if (m_delegate) {
        m_totaiPageNumber = m_delegate->columnNumber();
        // The content is one widget width per column: 4 columns on a 375-wide widget give 1500.
        m_mainScrollview->setContentSize(
            QSizeF(qreal(width()) * qreal(m_totaiPageNumber), qMax(0, height() - int(QSNCircleHeaderView::kStripHeight))));
    }
    slideViewRecycle();
    visibleViewDelegateForIndex(0);
}

QSNCircleScrollContentViewController *QSNCircleScrollView::dequeueReusableCell()
{
    // Destroyed pages leave null guarded pointers behind. They are skipped from the end until a
    // live page is found.
    while (!m_recycledCells.isEmpty()) {
        QPointer<QSNCircleScrollContentViewController> cell = m_recycledCells.takeLast();
        if (cell)
            return cell;
    }
    return nullptr;
}

bool QSNCircleScrollView::isVisibleCellForIndex(quint64 index) const
{
    return visibleCellForIndex(index) != nullptr;
}

QSNCircleScrollContentViewController *QSNCircleScrollView::visibleCellForIndex(quint64 index) const
{
    // This is a linear search by the page's own index, so a page must get setIndex before it can
    // be found.
    for (const auto &cell : m_visibleCells) {
        if (cell && cell->index() == qint64(index))
            return cell;
    }
    return nullptr;
}

QList<QSNCircleScrollContentViewController *> QSNCircleScrollView::visibleCells() const
{
    QList<QSNCircleScrollContentViewController *> out;
    for (const auto &c : m_visibleCells) {
        if (c)
            out.append(c);
    }
    return out;
}

QList<QSNCircleScrollContentViewController *> QSNCircleScrollView::recycledCells() const
{
    QList<QSNCircleScrollContentViewController *> out;
    for (const auto &c : m_recycledCells) {
        if (c)
            out.append(c);
    }
    return out;
}

void QSNCircleScrollView::configCellWithCell(QSNCircleScrollContentViewController *cell, quint64 index)
{
    const qreal W = UIMetrics::screenWidth();
    const qreal H = UIMetrics::screenHeight();
    cell->setIndex(qint64(index));
    // Frames use the screen size, not the widget size: page i sits at x = W × i, e.g. page 3 at
    // 1125 on a 375-wide screen, with height H less 120.
    const QRectF frame(W * qreal(index), 0, W, H - 120);
    cell->resize(frame.size().toSize());
    // The view is loaded before placement, so the reload that follows through
    // slideViewInitiatedComplete finds it built.
    cell->loadViewIfNeeded();
    // A page already in the scroll view has its frame moved instead of being added a second time.
    if (m_mainScrollview->isContentWidget(cell))
        m_mainScrollview->setContentFrame(cell, frame);
    else
        m_mainScrollview->addContentWidget(cell, frame);
    cell->show();
    if (m_delegate)
        m_delegate->slideViewInitiatedComplete(cell, index);
}

void QSNCircleScrollView::slideViewRecycle()
{
    const qreal W = UIMetrics::screenWidth();
    // With no usable width or no columns, every visible page is set aside without saving, and none
    // is asked for.
    if (W <= 0 || m_totaiPageNumber <= 0) {
        // No columns: nothing is in range.
        for (const auto &cell : std::as_const(m_visibleCells)) {
            if (cell)
                m_recycledCells.append(cell);
        }
        m_visibleCells.clear();
        return;
    }
    const QRectF b = m_mainScrollview->bounds();
    // The range is every column the bounds touch. With W 375 and bounds 200..575, first is 0 and
    // last is 1. At rest on page 1 (bounds 375..750), floor(750/375) gives 2, which is why the
    // next page exists too.
    const qint64 first = qMax<qint64>(0, qint64(qFloor(b.left() / W)));
    const qint64 last = qMin<qint64>(m_totaiPageNumber - 1, qint64(qFloor(b.right() / W)));

    // Pages leave before new ones are asked for, so the delegate can reuse them through
    // dequeueReusableCell in the loop below.
    for (auto it = m_visibleCells.begin(); it != m_visibleCells.end();) {
        QPointer<QSNCircleScrollContentViewController> cell = *it;
        if (!cell) {
            it = m_visibleCells.erase(it);
            continue;
        }
        if (cell->index() < first || cell->index() > last) {
            it = m_visibleCells.erase(it);
            // The page keeps what it shows for when its column comes back.
            cell->saveOldData();
            // The page is reparented to the container, so it stays owned while it is set aside and
            // hidden.
            m_mainScrollview->removeContentWidget(cell);
            cell->setParent(this);
            cell->hide();
            m_recycledCells.append(cell);
        } else {
            ++it;
        }
    }
    for (qint64 i = first; i <= last; ++i) {
        // Columns that already have a page keep it, and nothing is made without a delegate.
        if (isVisibleCellForIndex(quint64(i)) || !m_delegate)
            continue;
        QSNCircleScrollContentViewController *cell = m_delegate->orderListSlideView(this, quint64(i));
        if (!cell)
            continue;
        // The page is listed before it is configured, so visibleCellForIndex finds it during the
        // delegate callbacks.
        m_visibleCells.append(cell);
        configCellWithCell(cell, quint64(i));
    }
}

void QSNCircleScrollView::visibleViewDelegateForIndex(quint64 index)
{
    // The delegate hears a column only when it differs from the last one reported. cell is null
    // when that column has no page.
    if (index != m_prePageIndex && m_delegate)
        m_delegate->slideVisibleView(visibleCellForIndex(index), index);
    m_prePageIndex = index;
}

qint64 QSNCircleScrollView::currentPage() const
{
    const qreal w = m_mainScrollview->width();
    if (w <= 0)
        return 0;
    // The offset is rounded to the nearest page. With width 375, offset 560 gives
    // floor(372.5/375)+1 = 1, and offset 570 gives floor(382.5/375)+1 = 2.
    return qint64(qFloor((m_mainScrollview->contentOffset().x() - w / 2) / w)) + 1;
}

void QSNCircleScrollView::scrollViewWillBeginDragging()
{
    // A drag hands the titles back to the scroll position.
    m_slideTitleView->isClickTitleButton = false;
}

void QSNCircleScrollView::scrollViewDidScroll()
{
    // Besides a drag, the desktop moves the pages by keys (Home, the
    // arrows) and the wheel: any move but the title's own jump is the user
    // moving them, and the titles follow again.
    if (!m_jumping)
        m_slideTitleView->isClickTitleButton = false;
    // The page range is brought up to date on every move, not only at rest.
    slideViewRecycle();
    // While a title tap is in effect, the strip is not moved by the offset.
    if (!m_slideTitleView->isClickTitleButton && m_slideTitleView->slideTitleViewScrollBlock)
        m_slideTitleView->slideTitleViewScrollBlock(m_mainScrollview->contentOffset().x());
}

void QSNCircleScrollView::scrollViewDidEndDecelerating()
{
    if (m_slideTitleView->slideViewWillScrollEndBlock)
        m_slideTitleView->slideViewWillScrollEndBlock(m_mainScrollview->contentOffset().x());
    // currentPage is clamped at 0 before it becomes unsigned, so a negative result cannot wrap
    // around.
    visibleViewDelegateForIndex(quint64(qMax<qint64>(0, currentPage())));
}
