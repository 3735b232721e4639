/*
 * Lays out a grid's items as lines of rectangles per section and keeps widgets only for items that
 * intersect the viewport, recycling the rest through a pool keyed by reuse identifier. Setters
 * mark the cached frames dirty, and ensureLayout rebuilds them lazily through rebuildLayout, which
 * asks the data source for counts and the delegate for sizes. layoutContent compares the visible
 * rectangle with those frames, parks cells that left it in m_pool and asks the data source for
 * cells that entered it, usually obtained through dequeueReusableCell. Taps are mapped to content
 * coordinates and hit-tested against the same frames.
 */
#include "platform/views/gridview.h"

#include "platform/base/logging.h"

#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace qh {

GridViewCell::GridViewCell(QWidget *parent)
    : QWidget(parent)
{
}

QSizeF GridViewDelegate::sizeForItem(GridView *grid, const IndexPath &indexPath)
{
    // The default ignores the index, so every item gets the grid's current itemSize().
    Q_UNUSED(indexPath)
    return grid->itemSize();
}

GridView::GridView(QWidget *parent)
    : GridView(Direction::Vertical, parent)
{
}

GridView::GridView(Direction direction, QWidget *parent)
    : ScrollView(parent)
    , m_direction(direction)
{
    // Taps that land between items give kNoIndexPath and are ignored.
    connect(this, &ScrollView::tapped, this, [this](const QPointF &pos) {
        const IndexPath ip = indexPathForItemAt(mapToContent(pos));
        if (ip != kNoIndexPath)
            tapItem(ip);
    });
}

GridView::~GridView() = default;

void GridView::setDirection(Direction direction)
{
    m_direction = direction;
    m_dirty = true;
    layoutContent();
}

void GridView::setDataSource(GridViewDataSource *dataSource)
{
    m_dataSource = dataSource;
    // Only marks the frames dirty: they rebuild on the next query or layout pass, and no cells are
    // placed here.
    m_dirty = true;
}

void GridView::setDelegate(GridViewDelegate *delegate)
{
    m_delegate = delegate;
    m_dirty = true;
}

void GridView::setItemSize(const QSizeF &size)
{
    m_itemSize = size;
    m_dirty = true;
    layoutContent();
}

void GridView::setInteritemSpacing(qreal spacing)
{
    // Negative spacing is clamped, e.g. -5 becomes 0.
    m_interitem = qMax<qreal>(0, spacing);
    m_dirty = true;
    layoutContent();
}

void GridView::setLineSpacing(qreal spacing)
{
    m_line = qMax<qreal>(0, spacing);
    m_dirty = true;
    layoutContent();
}

void GridView::setSectionInset(const EdgeInsets &inset)
{
    m_sectionInset = inset;
    m_dirty = true;
    layoutContent();
}

void GridView::registerCell(const QString &identifier, std::function<GridViewCell *()> factory)
{
    // An empty std::function unregisters the identifier instead of storing a factory that cannot
    // be called.
    if (factory)
        m_factories.insert(identifier, std::move(factory));
    else
        m_factories.remove(identifier);
}

GridViewCell *GridView::dequeueReusableCell(const QString &identifier, const IndexPath &indexPath)
{
    GridViewCell *cell = nullptr;
    auto it = m_pool.find(identifier);
    // The pool is tried before the factory, taking its last entry; the cell's selection is cleared
    // and prepareForReuse runs so state from its previous item does not carry over.
    if (it != m_pool.end() && !it->isEmpty()) {
        cell = it->takeLast();
        cell->setSelected(false);
        cell->prepareForReuse();
    } else if (const auto factory = m_factories.constFind(identifier); factory != m_factories.constEnd()) {
        cell = (*factory)();
    }
    // Never returns null: an unknown identifier with an empty pool falls back to a plain cell.
    if (!cell) {
        qCWarning(lcUi) << "no grid cell registered for" << identifier << "- using a plain one";
        cell = new GridViewCell;
    }
    // Stamping the identifier here is what later returns the cell to the matching pool when it
    // scrolls away.
    cell->m_reuseIdentifier = identifier;
    cell->m_indexPath = indexPath;
    return cell;
}

void GridView::reloadData()
{
    // The selection is dropped because the old index path may not exist in the reloaded data.
    m_selected = kNoIndexPath;
    m_dirty = true;
    layoutContent();
}

int GridView::numberOfSections() const
{
    ensureLayout();
    return int(m_frames.size());
}

int GridView::numberOfItems(int section) const
{
    ensureLayout();
    return section >= 0 && section < m_frames.size() ? int(m_frames.at(section).size()) : 0;
}

void GridView::ensureLayout() const
{
    // const queries can trigger the rebuild, which is why m_dirty is mutable and this cast is
    // used.
    if (m_dirty)
        const_cast<GridView *>(this)->rebuildLayout();
}

void GridView::rebuildLayout()
{
    m_dirty = false;
    m_frames.clear();
    // The frames are about to change, so every visible cell is hidden and parked; layoutContent
    // picks new ones afterwards.
    for (GridViewCell *cell : std::as_const(m_visible)) {
        cell->hide();
        m_pool[cell->reuseIdentifier()].append(cell);
    }
    m_visible.clear();

    const bool vertical = m_direction == Direction::Vertical;
    // Along: the direction items flow within a line; across: lines advance.
    const qreal extent = vertical ? width() - m_sectionInset.left - m_sectionInset.right
                                  : height() - m_sectionInset.top - m_sectionInset.bottom;
    qreal across = vertical ? 0 : 0;
    qreal maxAlong = 0;
    // Negative counts from the data source are treated as zero.
    const int sections = m_dataSource ? qMax(0, m_dataSource->numberOfSections(this)) : 0;
    for (int s = 0; s < sections; ++s) {
        across += vertical ? m_sectionInset.top : m_sectionInset.left;
        const int items = qMax(0, m_dataSource->numberOfItems(this, s));
        QList<QRectF> frames;
        frames.reserve(items);
        qreal along = 0;
        qreal lineThickness = 0;
        for (int i = 0; i < items; ++i) {
            QSizeF size = m_delegate ? m_delegate->sizeForItem(this, IndexPath(s, i)) : m_itemSize;
            // Sizes that are invalid, e.g. negative, or not finite become zero so they cannot
            // corrupt the running offsets.
            if (!size.isValid() || !std::isfinite(size.width()) || !std::isfinite(size.height()))
                size = QSizeF(0, 0);
            const qreal a = vertical ? size.width() : size.height();
            const qreal c = vertical ? size.height() : size.width();
            // A line wraps only when it already holds an item, so an item wider than the extent
            // still gets a line of its own; 0.01 absorbs rounding. Example: extent 320, items 100
            // wide, spacing 10: items start at 0, 110 and 220 (220 + 100 = 320 fits), then along
            // is 330 and the fourth wraps.
            if (along > 0 && along + a > extent + 0.01) {
                across += lineThickness + m_line;
                along = 0;
                lineThickness = 0;
            }
            const qreal x = vertical ? m_sectionInset.left + along : across;
            const qreal y = vertical ? across : m_sectionInset.top + along;
            frames.append(QRectF(x, y, size.width(), size.height()));
            along += a + m_interitem;
            maxAlong = qMax(maxAlong, along - m_interitem);
            lineThickness = qMax(lineThickness, c);
        }
        // Closes the last line; an empty section adds only its two insets.
        across += lineThickness;
        across += vertical ? m_sectionInset.bottom : m_sectionInset.right;
        m_frames.append(frames);
    }
    // The cross dimension equals the viewport, so content scrolls only in the direction lines
    // advance.
    if (vertical)
        setContentSize(QSizeF(width(), across));
    else
        setContentSize(QSizeF(across, height()));
}

GridViewCell *GridView::cellForItem(const IndexPath &indexPath) const
{
    // Runs a layout pass first so the answer reflects the current offset; offscreen items return
    // null.
    const_cast<GridView *>(this)->layoutContent();
    return m_visible.value(indexPath, nullptr);
}

QList<GridViewCell *> GridView::visibleCells() const
{
    const_cast<GridView *>(this)->layoutContent();
    QList<IndexPath> keys = m_visible.keys();
    // Sorting gives IndexPath order, since hash order is arbitrary.
    std::sort(keys.begin(), keys.end());
    QList<GridViewCell *> cells;
    for (const IndexPath &k : keys)
        cells.append(m_visible.value(k));
    return cells;
}

QRectF GridView::rectForItem(const IndexPath &indexPath) const
{
    ensureLayout();
    // Out-of-range paths return a null QRectF, which tapItem uses to reject them.
    if (indexPath.section < 0 || indexPath.section >= m_frames.size())
        return {};
    const QList<QRectF> &frames = m_frames.at(indexPath.section);
    if (indexPath.row < 0 || indexPath.row >= frames.size())
        return {};
    return frames.at(indexPath.row);
}

IndexPath GridView::indexPathForItemAt(const QPointF &contentPoint) const
{
    ensureLayout();
    // Linear scan in section then row order; the first frame containing the point wins.
    for (int s = 0; s < m_frames.size(); ++s) {
        const QList<QRectF> &frames = m_frames.at(s);
        for (int i = 0; i < frames.size(); ++i) {
            if (frames.at(i).contains(contentPoint))
                return IndexPath(s, i);
        }
    }
    return kNoIndexPath;
}

void GridView::tapItem(const IndexPath &indexPath)
{
    // Unknown paths are rejected, and so are items laid out with zero size, since their frames are
    // null too.
    if (rectForItem(indexPath).isNull())
        return;
    // An offscreen selected item has no cell; m_selected is still updated and layoutContent
    // applies it when the item scrolls in.
    if (GridViewCell *old = m_visible.value(m_selected))
        old->setSelected(false);
    m_selected = indexPath;
    if (GridViewCell *cell = m_visible.value(indexPath))
        cell->setSelected(true);
    if (m_delegate)
        m_delegate->didSelectItem(this, indexPath);
}

void GridView::layoutContent()
{
    // A nested call made while a pass is running returns at once, so the pass never sees m_visible
    // changed under it.
    if (m_inLayout)
        return;
    m_inLayout = true;
    ensureLayout();
    const QRectF visible(contentOffset(), QSizeF(size()));
    QList<IndexPath> wanted;
    // Without a data source or with an empty viewport nothing is wanted, so every visible cell is
    // parked.
    if (m_dataSource && !visible.isEmpty()) {
        for (int s = 0; s < m_frames.size(); ++s) {
            const QList<QRectF> &frames = m_frames.at(s);
            for (int i = 0; i < frames.size(); ++i) {
                if (frames.at(i).intersects(visible))
                    wanted.append(IndexPath(s, i));
            }
        }
    }
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        if (!wanted.contains(it.key())) {
            it.value()->hide();
            m_pool[it.value()->reuseIdentifier()].append(it.value());
            it = m_visible.erase(it);
        } else {
            ++it;
        }
    }
    for (const IndexPath &ip : std::as_const(wanted)) {
        GridViewCell *cell = m_visible.value(ip);
        if (!cell) {
            // The data source usually dequeues here; a null result is replaced by a plain cell.
            cell = m_dataSource->cellForItem(this, ip);
            if (!cell)
                cell = new GridViewCell;
            // Removes the cell from its pool in case the data source returned a pooled cell
            // without dequeuing it, so it is not handed out twice.
            auto pool = m_pool.find(cell->reuseIdentifier());
            if (pool != m_pool.end())
                pool->removeAll(cell);
            // Only widgets not yet in the content area count, so reused cells leave
            // createdCellCount unchanged.
            if (!isContentWidget(cell))
                ++m_createdCells;
            cell->m_indexPath = ip;
            // Selection is restored from m_selected, which survives while the item is offscreen.
            cell->setSelected(ip == m_selected);
            m_visible.insert(ip, cell);
            setContentFrame(cell, rectForItem(ip));
            cell->show();
        } else {
            // An already visible cell is only moved to its current frame.
            setContentFrame(cell, rectForItem(ip));
        }
    }
    m_inLayout = false;
}

void GridView::resizeEvent(QResizeEvent *event)
{
    // Only a real size change invalidates the frames, since the wrap extent depends on width or
    // height.
    if (event->oldSize() != event->size())
        m_dirty = true;
    ScrollView::resizeEvent(event);
}

} // namespace qh
