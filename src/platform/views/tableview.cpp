#include "platform/views/tableview.h"

#include "platform/base/logging.h"

#include <QResizeEvent>

#include <algorithm>

namespace qh {

qreal TableViewDelegate::heightForRow(TableView *table, const IndexPath &indexPath)
{
    Q_UNUSED(indexPath)
    return table->rowHeight();
}

qreal TableViewDelegate::heightForHeader(TableView *table, int section)
{
    Q_UNUSED(section)
    return table->sectionHeaderHeight();
}

qreal TableViewDelegate::heightForFooter(TableView *table, int section)
{
    Q_UNUSED(section)
    return table->sectionFooterHeight();
}

namespace {
const QColor kSeparatorColor(221, 221, 221);

// Heights from outside are trusted only as far as they are sane numbers.
qreal saneHeight(qreal h)
{
    if (!std::isfinite(h) || h < 0)
        return 0;
    return qMin<qreal>(h, 1e6);
}
} // namespace

TableView::TableView(QWidget *parent)
    : TableView(Style::Plain, parent)
{
}

TableView::TableView(Style style, QWidget *parent)
    : ScrollView(parent)
    , m_style(style)
{
    // Lists bounce even when short, so a pull-down can refresh them.
    setAlwaysBounceVertical(true);
    if (style == Style::Grouped) {
        m_sectionHeaderHeight = 10;
        m_sectionFooterHeight = 10;
        setBackgroundColor(QColor(239, 239, 244));
    }
    connect(this, &ScrollView::tapped, this, &TableView::onTapped);
}

TableView::~TableView() = default;

void TableView::setDataSource(TableViewDataSource *dataSource)
{
    m_dataSource = dataSource;
    m_modelDirty = true;
}

void TableView::setDelegate(TableViewDelegate *delegate)
{
    m_delegate = delegate;
    m_modelDirty = true;
}

void TableView::setEstimatedRowHeight(qreal height)
{
    m_estimatedRowHeight = saneHeight(height);
    m_modelDirty = true;
    layoutContent();
}

void TableView::setSeparatorStyle(SeparatorStyle style)
{
    m_separatorStyle = style;
    for (TableViewCell *cell : std::as_const(m_visible)) {
        cell->m_tableSeparators = style != SeparatorStyle::None;
        cell->update();
    }
}

// --- Header and footer views --------------------------------------------------

qreal TableView::headerViewHeight() const
{
    return m_headerView ? saneHeight(contentFrame(m_headerView).height()) : 0;
}

qreal TableView::footerViewHeight() const
{
    return m_footerView ? saneHeight(contentFrame(m_footerView).height()) : 0;
}

void TableView::setTableHeaderView(QWidget *view)
{
    if (view == m_headerView)
        return;
    if (QWidget *old = m_headerView) {
        // Kept alive with the table: it may still be observing things.
        removeContentWidget(old);
        old->setParent(this);
        old->hide();
        m_retiredViews.append(old);
    }
    m_headerView = view;
    if (view) {
        m_retiredViews.removeAll(view);
        addContentWidget(view, QRectF(0, 0, width(), view->height()));
    }
    m_modelDirty = true;
    layoutContent();
}

void TableView::setTableFooterView(QWidget *view)
{
    if (view == m_footerView)
        return;
    if (QWidget *old = m_footerView) {
        removeContentWidget(old);
        old->setParent(this);
        old->hide();
        m_retiredViews.append(old);
    }
    m_footerView = view;
    if (view) {
        m_retiredViews.removeAll(view);
        addContentWidget(view, QRectF(0, m_rowsBottom, width(), view->height()));
    }
    m_modelDirty = true;
    layoutContent();
}

void TableView::contentWidgetResized(QWidget *widget)
{
    if (widget && (widget == m_headerView || widget == m_footerView)) {
        m_modelDirty = true;
        layoutContent();
    }
}

// --- Model ------------------------------------------------------------------------

void TableView::ensureModel() const
{
    if (m_modelDirty)
        const_cast<TableView *>(this)->rebuildModel();
}

void TableView::rebuildModel()
{
    m_modelDirty = false;
    // The content goes to estimates and back while the offset is put on the
    // row the user saw: no clamp to the shorter content in between.
    beginContentUpdate();
    // Content size and offset change below; the cells are laid out once,
    // after the model is whole.
    const bool wasInLayout = m_inLayout;
    m_inLayout = true;

    // Measured rows go back to estimates: the offset follows what that does
    // to the rows above the first one on screen, so it stays in place (a new
    // header view or section header still moves the rows, as without
    // estimates).
    const bool estimating = m_estimatedRowHeight > 0;
    IndexPath anchor = kNoIndexPath;
    qreal rowsAboveBefore = 0;
    if (estimating) {
        anchor = firstRowBelow(contentOffset().y());
        if (anchor != kNoIndexPath)
            rowsAboveBefore = rowsAbove(anchor);
    }

    for (SectionInfo &info : m_sections) {
        if (QWidget *w = info.headerView) {
            removeContentWidget(w);
            w->deleteLater();
        }
    }
    m_sections.clear();
    m_measuredRows = 0;

    const int sections = m_dataSource ? qMax(0, m_dataSource->numberOfSections(this)) : 0;
    m_sections.reserve(sections);
    for (int s = 0; s < sections; ++s) {
        SectionInfo info;
        info.headerHeight = saneHeight(m_delegate ? m_delegate->heightForHeader(this, s) : m_sectionHeaderHeight);
        const int rows = qMax(0, m_dataSource->numberOfRows(this, s));
        info.heights.fill(-1, rows);
        m_sections.append(info);
        if (!estimating) {
            for (int r = 0; r < rows; ++r)
                (void)measureRow(IndexPath(s, r));
        }
        m_sections[s].footerHeight =
            saneHeight(m_delegate ? m_delegate->heightForFooter(this, s) : m_sectionFooterHeight);
    }

    // Rows may have moved under the cells on screen; they are asked again.
    const auto visible = m_visible;
    m_visible.clear();
    for (TableViewCell *cell : visible)
        enqueue(cell);

    if (m_headerView)
        setContentFrame(m_headerView, QRectF(0, 0, width(), headerViewHeight()));
    const bool anchored = anchor != kNoIndexPath && anchor.section < m_sections.size()
                          && anchor.row < m_sections.at(anchor.section).heights.size();
    // Measured now, it is the row the others in view are placed from.
    if (anchored)
        (void)measureRow(anchor);
    placeRows();
    if (anchored)
        shiftContentOffset(QPointF(0, rowsAbove(anchor) - rowsAboveBefore));
    m_inLayout = wasInLayout;
    if (!wasInLayout)
        layoutContent();
    endContentUpdate();
}

void TableView::placeRows()
{
    qreal y = headerViewHeight();
    m_rowsTop = y;
    for (SectionInfo &info : m_sections) {
        info.top = y;
        y += info.headerHeight;
        info.rowsTop = y;
        const qsizetype rows = info.heights.size();
        info.rowTops.resize(rows + 1);
        for (qsizetype r = 0; r < rows; ++r) {
            info.rowTops[r] = y;
            const qreal h = info.heights.at(r);
            y += h < 0 ? m_estimatedRowHeight : h;
        }
        info.rowTops[rows] = y;
        y += info.footerHeight;
        info.bottom = y;
    }
    m_rowsBottom = y;
    if (m_footerView)
        setContentFrame(m_footerView, QRectF(0, m_rowsBottom, width(), footerViewHeight()));
    recomputeContentSize();
}

qreal TableView::measureRow(const IndexPath &indexPath)
{
    qreal &h = m_sections[indexPath.section].heights[indexPath.row];
    if (h < 0) {
        h = saneHeight(m_delegate ? m_delegate->heightForRow(this, indexPath) : kRowHeight);
        ++m_measuredRows;
    }
    return h;
}

// Measures the rows not measured yet whose current place meets [top, bottom).
bool TableView::measureRowsIn(qreal top, qreal bottom)
{
    bool measured = false;
    for (int s = 0; s < m_sections.size(); ++s) {
        const SectionInfo &info = m_sections.at(s);
        if (info.rowTops.last() <= top || info.rowsTop >= bottom || info.heights.isEmpty())
            continue;
        const auto first = std::upper_bound(info.rowTops.cbegin() + 1, info.rowTops.cend(), top);
        for (int row = int(first - info.rowTops.cbegin()) - 1;
             row < info.heights.size() && info.rowTops.at(row) < bottom; ++row) {
            if (info.heights.at(row) < 0) {
                (void)measureRow(IndexPath(s, row));
                measured = true;
            }
        }
    }
    return measured;
}

void TableView::measureRowsInView()
{
    if (m_estimatedRowHeight <= 0 || height() <= 0)
        return;
    // Measured rows that turn out shorter than the estimate bring further
    // rows into view, so this goes on until every row in view is measured.
    for (;;) {
        const qreal y = contentOffset().y();
        const IndexPath anchor = anchorRow();
        const qreal oldTop = anchor == kNoIndexPath ? 0 : m_sections.at(anchor.section).rowTops.at(anchor.row);
        if (!measureRowsIn(y, y + height()))
            return;
        placeRows();
        keepInPlace(anchor, oldTop);
    }
}

// Measures the rows of a screen above and below a row, so that scrolling to
// it lands where the rows really are.
void TableView::measureAround(const IndexPath &indexPath)
{
    if (m_estimatedRowHeight <= 0)
        return;
    beginContentUpdate();
    const IndexPath anchor = anchorRow();
    const qreal oldTop = anchor == kNoIndexPath ? 0 : m_sections.at(anchor.section).rowTops.at(anchor.row);
    const int rows = int(m_sections.at(indexPath.section).heights.size());
    qreal above = 0;
    for (int r = indexPath.row - 1; r >= 0 && above < height(); --r)
        above += measureRow(IndexPath(indexPath.section, r));
    qreal below = 0;
    for (int r = indexPath.row; r < rows && below < height(); ++r)
        below += measureRow(IndexPath(indexPath.section, r));
    placeRows();
    keepInPlace(anchor, oldTop);
    endContentUpdate();
}

// The first row whose bottom lies below y: the top row on screen for the
// offset y.
IndexPath TableView::firstRowBelow(qreal y) const
{
    for (int s = 0; s < m_sections.size(); ++s) {
        const SectionInfo &info = m_sections.at(s);
        if (info.rowTops.size() < 2 || info.rowTops.last() <= y)
            continue;
        const auto it = std::upper_bound(info.rowTops.cbegin() + 1, info.rowTops.cend(), y);
        return IndexPath(s, int(it - info.rowTops.cbegin()) - 1);
    }
    return kNoIndexPath;
}

// The height of the rows above a row, in its section and those before.
qreal TableView::rowsAbove(const IndexPath &indexPath) const
{
    qreal sum = 0;
    for (int s = 0; s < indexPath.section; ++s)
        sum += m_sections.at(s).rowTops.last() - m_sections.at(s).rowsTop;
    const SectionInfo &info = m_sections.at(indexPath.section);
    return sum + info.rowTops.at(indexPath.row) - info.rowsTop;
}

// The row that keeps its place on screen while rows are measured: the
// first measured one in view (a row coming in at the top edge is measured
// now, and what lies below it must not move).
IndexPath TableView::anchorRow() const
{
    const qreal y = contentOffset().y();
    const IndexPath first = firstRowBelow(y);
    if (first == kNoIndexPath)
        return first;
    for (int s = first.section; s < m_sections.size(); ++s) {
        const SectionInfo &info = m_sections.at(s);
        for (int r = s == first.section ? first.row : 0; r < info.heights.size(); ++r) {
            if (info.rowTops.at(r) >= y + height())
                return first;
            if (info.heights.at(r) >= 0)
                return IndexPath(s, r);
        }
    }
    return first;
}

// Rows above the anchor changed height: the offset follows, so that what is
// on screen does not move.
void TableView::keepInPlace(const IndexPath &anchor, qreal oldTop)
{
    if (anchor == kNoIndexPath || anchor.section >= m_sections.size()
        || anchor.row >= m_sections.at(anchor.section).heights.size())
        return;
    const qreal delta = m_sections.at(anchor.section).rowTops.at(anchor.row) - oldTop;
    if (delta != 0)
        shiftContentOffset(QPointF(0, delta));
}

void TableView::recomputeContentSize()
{
    setContentSize(QSizeF(width(), m_rowsBottom + footerViewHeight()));
}

void TableView::reloadData()
{
    if (m_selected != kNoIndexPath)
        m_selected = kNoIndexPath;
    m_modelDirty = true;
    layoutContent();
    Q_EMIT dataReloaded();
}

void TableView::reloadRows(const QList<IndexPath> &rows)
{
    Q_UNUSED(rows)
    // Heights may change with the rows, so the layout is rebuilt; cells of
    // other rows are handed out again, which the phone does as well.
    m_modelDirty = true;
    layoutContent();
}

int TableView::numberOfSections() const
{
    ensureModel();
    return int(m_sections.size());
}

int TableView::numberOfRows(int section) const
{
    ensureModel();
    if (section < 0 || section >= m_sections.size())
        return 0;
    return int(m_sections.at(section).rowTops.size()) - 1;
}

// --- Cells ------------------------------------------------------------------------

void TableView::registerCell(const QString &identifier, std::function<TableViewCell *()> factory)
{
    if (factory)
        m_factories.insert(identifier, std::move(factory));
    else
        m_factories.remove(identifier);
}

TableViewCell *TableView::dequeueReusableCell(const QString &identifier)
{
    auto it = m_pool.find(identifier);
    if (it != m_pool.end() && !it->isEmpty()) {
        TableViewCell *cell = it->takeLast();
        cell->prepareForReuse();
        return cell;
    }
    const auto factory = m_factories.constFind(identifier);
    if (factory == m_factories.constEnd())
        return nullptr;
    TableViewCell *cell = (*factory)();
    if (cell)
        cell->m_reuseIdentifier = identifier;
    return cell;
}

TableViewCell *TableView::dequeueReusableCell(const QString &identifier, const IndexPath &indexPath)
{
    TableViewCell *cell = dequeueReusableCell(identifier);
    if (!cell) {
        qCWarning(lcUi) << "no cell registered for" << identifier << "- using a plain one";
        cell = new TableViewCell(identifier);
    }
    cell->m_indexPath = indexPath;
    return cell;
}

void TableView::enqueue(TableViewCell *cell)
{
    if (!cell)
        return;
    cell->hide();
    cell->setSelected(false);
    cell->m_indexPath = kNoIndexPath;
    QList<TableViewCell *> &pool = m_pool[cell->reuseIdentifier()];
    if (!pool.contains(cell))
        pool.append(cell);
}

TableViewCell *TableView::cellForRow(const IndexPath &indexPath) const
{
    const_cast<TableView *>(this)->layoutContent();
    return m_visible.value(indexPath, nullptr);
}

QList<TableViewCell *> TableView::visibleCells() const
{
    const QList<IndexPath> paths = indexPathsForVisibleRows();
    QList<TableViewCell *> cells;
    for (const IndexPath &p : paths)
        cells.append(m_visible.value(p));
    return cells;
}

QList<IndexPath> TableView::indexPathsForVisibleRows() const
{
    const_cast<TableView *>(this)->layoutContent();
    QList<IndexPath> paths = m_visible.keys();
    std::sort(paths.begin(), paths.end());
    return paths;
}

IndexPath TableView::indexPathForCell(const TableViewCell *cell) const
{
    for (auto it = m_visible.cbegin(); it != m_visible.cend(); ++it) {
        if (it.value() == cell)
            return it.key();
    }
    return kNoIndexPath;
}

IndexPath TableView::indexPathForRowAt(const QPointF &contentPoint) const
{
    ensureModel();
    const qreal y = contentPoint.y();
    for (int s = 0; s < m_sections.size(); ++s) {
        const SectionInfo &info = m_sections.at(s);
        if (y < info.rowsTop || y >= info.rowTops.last())
            continue;
        const auto it = std::upper_bound(info.rowTops.cbegin(), info.rowTops.cend(), y);
        const int row = int(it - info.rowTops.cbegin()) - 1;
        if (row >= 0 && row < info.rowTops.size() - 1)
            return IndexPath(s, row);
    }
    return kNoIndexPath;
}

// --- Geometry ---------------------------------------------------------------------

QRectF TableView::rectForRow(const IndexPath &indexPath) const
{
    ensureModel();
    if (indexPath.section < 0 || indexPath.section >= m_sections.size())
        return {};
    const SectionInfo &info = m_sections.at(indexPath.section);
    if (indexPath.row < 0 || indexPath.row >= info.rowTops.size() - 1)
        return {};
    const qreal top = info.rowTops.at(indexPath.row);
    return QRectF(0, top, width(), info.rowTops.at(indexPath.row + 1) - top);
}

QWidget *TableView::headerViewForSection(int section) const
{
    const_cast<TableView *>(this)->layoutContent();
    if (section < 0 || section >= m_sections.size())
        return nullptr;
    return m_sections.at(section).headerView;
}

void TableView::scrollToRow(const IndexPath &indexPath, ScrollPosition position, bool animated)
{
    if (rectForRow(indexPath).isNull())
        return;
    measureAround(indexPath);
    const QRectF r = rectForRow(indexPath);
    const EdgeInsets inset = contentInset();
    qreal y = contentOffset().y();
    switch (position) {
    case ScrollPosition::Top:
        y = r.top() - inset.top;
        break;
    case ScrollPosition::Middle:
        y = r.center().y() - height() / 2.0;
        break;
    case ScrollPosition::Bottom:
        y = r.bottom() - height() + inset.bottom;
        break;
    case ScrollPosition::None:
        if (r.top() < y + inset.top)
            y = r.top() - inset.top;
        else if (r.bottom() > y + height() - inset.bottom)
            y = r.bottom() - height() + inset.bottom;
        break;
    }
    setContentOffset(clampedOffset(QPointF(contentOffset().x(), y)), animated);
}

// --- Selection ---------------------------------------------------------------------

void TableView::setAllowsSelection(bool allows)
{
    m_allowsSelection = allows;
    if (!allows)
        deselectRow(m_selected);
}

void TableView::deselectRow(const IndexPath &indexPath, bool animated)
{
    Q_UNUSED(animated)
    if (indexPath != m_selected || m_selected == kNoIndexPath)
        return;
    m_selected = kNoIndexPath;
    if (TableViewCell *cell = m_visible.value(indexPath))
        cell->setSelected(false);
}

void TableView::tapRow(const IndexPath &indexPath)
{
    if (!m_allowsSelection || rectForRow(indexPath).isNull())
        return;
    if (m_selected != indexPath)
        deselectRow(m_selected);
    m_selected = indexPath;
    if (TableViewCell *cell = m_visible.value(indexPath))
        cell->setSelected(true);
    if (m_delegate)
        m_delegate->didSelectRow(this, indexPath);
    Q_EMIT rowSelected(indexPath);
}

void TableView::onTapped(const QPointF &pos)
{
    const IndexPath ip = indexPathForRowAt(mapToContent(pos));
    if (ip != kNoIndexPath)
        tapRow(ip);
}

// --- Layout ------------------------------------------------------------------------

void TableView::layoutContent()
{
    if (m_inLayout)
        return;
    m_inLayout = true;
    // Rows measured in view change the content under it; the offset follows
    // them before anything is clamped.
    beginContentUpdate();
    ensureModel();
    layoutVisibleCells();
    layoutSectionViews(QRectF(contentOffset(), QSizeF(size())));
    m_inLayout = false;
    endContentUpdate();
}

void TableView::layoutVisibleCells()
{
    measureRowsInView();
    const qreal top = contentOffset().y();
    const qreal bottom = contentOffset().y() + height();

    QList<IndexPath> wanted;
    if (m_dataSource && height() > 0) {
        for (int s = 0; s < m_sections.size(); ++s) {
            const SectionInfo &info = m_sections.at(s);
            const qreal rowsEnd = info.rowTops.last();
            if (rowsEnd <= top || info.rowsTop >= bottom || info.rowTops.size() < 2)
                continue;
            // First row whose end lies below the top edge.
            auto first = std::upper_bound(info.rowTops.cbegin() + 1, info.rowTops.cend(), top);
            int row = int(first - info.rowTops.cbegin()) - 1;
            for (; row < info.rowTops.size() - 1 && info.rowTops.at(row) < bottom; ++row) {
                if (info.rowTops.at(row + 1) > info.rowTops.at(row)) // rows of height 0 are not shown
                    wanted.append(IndexPath(s, row));
            }
        }
    }

    // Cells that left the view go back to their pools first, so the data
    // source can have them for the rows coming in.
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        if (!wanted.contains(it.key())) {
            enqueue(it.value());
            it = m_visible.erase(it);
        } else {
            ++it;
        }
    }

    for (const IndexPath &ip : std::as_const(wanted)) {
        TableViewCell *cell = m_visible.value(ip);
        const QRectF frame = rectForRow(ip);
        if (!cell) {
            cell = m_dataSource->cellForRow(this, ip);
            if (!cell) {
                qCWarning(lcUi) << "data source gave no cell for" << ip.section << ip.row;
                cell = new TableViewCell;
            }
            // A cell can come straight from its pool; it is in use again.
            auto pool = m_pool.find(cell->reuseIdentifier());
            if (pool != m_pool.end())
                pool->removeAll(cell);
            if (!isContentWidget(cell))
                ++m_createdCells;
            cell->m_indexPath = ip;
            cell->m_tableSeparators = m_separatorStyle != SeparatorStyle::None;
            cell->setSeparatorColor(kSeparatorColor);
            cell->setSelected(ip == m_selected);
            m_visible.insert(ip, cell);
            setContentFrame(cell, frame);
            cell->show();
        } else {
            setContentFrame(cell, frame);
        }
    }
}

void TableView::layoutSectionViews(const QRectF &visible)
{
    const qreal pinTop = contentOffset().y() + contentInset().top;
    for (int s = 0; s < m_sections.size(); ++s) {
        SectionInfo &info = m_sections[s];
        const bool inView = info.bottom > visible.top() && info.top < visible.bottom();
        if (info.headerHeight > 0 && inView && !info.headerView && m_delegate) {
            if (QWidget *v = m_delegate->viewForHeader(this, s)) {
                info.headerView = v;
                addContentWidget(v, QRectF(0, info.top, width(), info.headerHeight));
            }
        }
        if (info.headerView) {
            QRectF r(0, info.top, width(), info.headerHeight);
            // Plain lists keep the header of the section in view pinned to
            // the top until the next section pushes it away.
            if (m_style == Style::Plain && pinTop > info.top)
                r.moveTop(qMin(pinTop, info.bottom - info.footerHeight - info.headerHeight));
            setContentFrame(info.headerView, r);
            info.headerView->raise();
        }
    }
}

void TableView::resizeEvent(QResizeEvent *event)
{
    if (event->oldSize().width() != event->size().width())
        m_modelDirty = true;
    ScrollView::resizeEvent(event);
}

} // namespace qh
