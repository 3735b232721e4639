/*
 * Pages cells side by side, one view width per index, and keeps cells only for the pages that the
 * visible bounds touch. Every offset change recomputes m_currPage. Unless the view is pulled left
 * of the first page, showCell then recycles the cells that left view and asks the delegate for the
 * newly visible indices; the delegate is told of the scroll either way. Cells are held through
 * QPointer, so deleted cells are skipped. A resize lays every page out again at the new width and
 * goes back to the current page.
 */
#include "qsalbumview.h"

#include "qsalbumcell.h"

#include "ui/activityindicatorview.h"

#include <cmath>

QSAlbumView::QSAlbumView(const QRectF &frame, QWidget *parent)
    : qh::ScrollView(parent)
{
    setFrame(frame);
    setPagingEnabled(true);
    // The first picture may be pulled to the right: that pull closes the
    // gallery, so the left edge gives way under the finger.
    setBounces(true);
    setBackgroundColor(Qt::black);
    setShowsScrollIndicators(false);

    auto *indicator = new ActivityIndicatorView;
    indicator->resize(30, 30);
    addContentWidget(indicator, QRectF(frame.width() / 2 - 7 - 15, frame.height() / 2 - 7 - 15, 30, 30));
    indicator->startAnimating();
    m_indicator = indicator;

    connect(this, &qh::ScrollView::contentOffsetChanged, this, &QSAlbumView::scrollViewDidScroll);
}

void QSAlbumView::showCell()
{
    if (!m_delegateData)
        return;
    const qreal W = width();
    if (W <= 0)
        return;
    const int count = m_delegateData->cellnum();
    const QRectF visible = bounds();
    // Example: W 375 with bounds 500 to 875 gives first 1 and last 2. A page resting at 375 to 750
    // also reaches index 2, because the right edge is floored. With no pages last is -1, so every
    // cell is recycled and none is added.
    const int first = qMax(0, int(std::floor(visible.left() / W)));
    const int last = qMin(count - 1, int(std::floor(visible.right() / W)));

    for (auto it = m_visibleCells.begin(); it != m_visibleCells.end();) {
        QSAlbumCell *cell = *it;
        if (!cell) {
            it = m_visibleCells.erase(it);
            continue;
        }
        if (cell->index() < first || cell->index() > last) {
            // A recycled cell leaves the content but is given the view as parent and hidden, so it
            // stays alive until dequeueReusableCell hands it out again.
            m_recycledCells.append(cell);
            removeContentWidget(cell);
            cell->setParent(this);
            cell->hide();
            it = m_visibleCells.erase(it);
        } else {
            ++it;
        }
    }

    for (int index = first; index <= last; ++index) {
        if (isVisibleCellForIndex(index))
            continue;
        QSAlbumCell *cell = m_delegateData->QSAlbumView_cellForIndex(this, index);
        if (!cell)
            continue;
        configureCell(cell, index);
        cell->show();
        m_visibleCells.append(cell);
        // The content width is updated only when a cell is added: count pages of width W each.
        setContentSize(QSizeF(W * count, height()));
    }
}

QSAlbumCell *QSAlbumView::dequeueReusableCell()
{
    // Takes cells in the order they were recycled and drops entries whose cell has been deleted.
    while (!m_recycledCells.isEmpty()) {
        QSAlbumCell *cell = m_recycledCells.takeFirst();
        if (cell)
            return cell;
    }
    return nullptr;
}

bool QSAlbumView::isVisibleCellForIndex(int index) const
{
    return cellForIndex(index) != nullptr;
}

QSAlbumCell *QSAlbumView::cellForIndex(int index) const
{
    for (const auto &cell : m_visibleCells) {
        if (cell && cell->index() == index)
            return cell;
    }
    return nullptr;
}

void QSAlbumView::configureCell(QSAlbumCell *cell, int index)
{
    cell->setIndex(index);
    addContentWidget(cell, QRectF(width() * index, 0, width(), height()));
}

QList<QSAlbumCell *> QSAlbumView::visibleCells() const
{
    QList<QSAlbumCell *> cells;
    for (const auto &cell : m_visibleCells) {
        if (cell)
            cells.append(cell);
    }
    return cells;
}

QList<QSAlbumCell *> QSAlbumView::recycledCells() const
{
    QList<QSAlbumCell *> cells;
    for (const auto &cell : m_recycledCells) {
        if (cell)
            cells.append(cell);
    }
    return cells;
}

void QSAlbumView::scrollViewDidScroll()
{
    const QPointF offset = contentOffset();
    const qreal w = width();
    if (w > 0)
        m_currPage = int(std::floor((offset.x() - w / 2) / w)) + 1;
    if (offset.x() >= 0)
        showCell();
    if (m_delegateData)
        m_delegateData->scroll(this);
}

void QSAlbumView::resizeEvent(QResizeEvent *event)
{
    qh::ScrollView::resizeEvent(event);
    // A new width moves every page: keep the same picture in view.
    const int page = qMax(0, m_currPage);
    for (const auto &cell : m_visibleCells) {
        if (cell)
            setContentFrame(cell, QRectF(width() * cell->index(), 0, width(), height()));
    }
    if (m_delegateData)
        setContentSize(QSizeF(width() * m_delegateData->cellnum(), height()));
    setContentFrame(m_indicator, QRectF(width() / 2 - 7 - 15, height() / 2 - 7 - 15, 30, 30));
    // The offset is not moved during a drag, so the view does not jump under the finger.
    if (!isDragging())
        setContentOffset(QPointF(width() * page, 0));
    showCell();
}
