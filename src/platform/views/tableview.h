#pragma once

#include "platform/views/scrollview.h"
#include "platform/views/tableviewcell.h"

#include <QHash>
#include <QList>
#include <QPointer>

#include <functional>

namespace qh {

class TableView;

// Where the rows come from. Only numberOfRows and cellForRow are required.
class TableViewDataSource
{
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSections(TableView *table) { Q_UNUSED(table) return 1; }
    virtual int numberOfRows(TableView *table, int section) = 0;
    // Usually table->dequeueReusableCell(identifier, indexPath).
    virtual TableViewCell *cellForRow(TableView *table, const IndexPath &indexPath) = 0;
};

// Sizes, section views and selection. Every method has a default.
// Section views returned are owned by the table from then on.
class TableViewDelegate
{
public:
    virtual ~TableViewDelegate() = default;
    virtual qreal heightForRow(TableView *table, const IndexPath &indexPath);
    virtual qreal heightForHeader(TableView *table, int section);
    virtual qreal heightForFooter(TableView *table, int section);
    virtual QWidget *viewForHeader(TableView *table, int section) { Q_UNUSED(table) Q_UNUSED(section) return nullptr; }
    virtual void didSelectRow(TableView *table, const IndexPath &indexPath) { Q_UNUSED(table) Q_UNUSED(indexPath) }
};

// A vertical list of sections and rows. Only the rows in view (plus the
// table header and footer views) exist as widgets; cells leaving the view
// go back to a reuse pool by identifier. The content size follows the
// header view, the sections and the footer view.
class TableView : public ScrollView
{
    Q_OBJECT
public:
    enum class Style { Plain, Grouped };
    enum class ScrollPosition { None, Top, Middle, Bottom };
    enum class SeparatorStyle { None, SingleLine };

    explicit TableView(QWidget *parent = nullptr);
    explicit TableView(Style style, QWidget *parent = nullptr);
    ~TableView() override;

    // Not owned. Setting either reloads on the next layout.
    void setDataSource(TableViewDataSource *dataSource);
    void setDelegate(TableViewDelegate *delegate);

    // Defaults used when the delegate gives none: rows 44, section header
    // and footer 0 in the plain style, 10 in the grouped one.
    [[nodiscard]] qreal rowHeight() const { return kRowHeight; }
    [[nodiscard]] qreal sectionHeaderHeight() const { return m_sectionHeaderHeight; }
    [[nodiscard]] qreal sectionFooterHeight() const { return m_sectionFooterHeight; }
    // With a positive estimate, a reload asks the delegate only for the
    // heights of the rows in view: the others count with the estimate until
    // they come into view, and what is on screen keeps its place as they are
    // measured. 0 (the default) asks for every row's height on reload.
    void setEstimatedRowHeight(qreal height);
    // Rows whose height the delegate was asked for since the last reload.
    [[nodiscard]] int measuredRowCount() const { return m_measuredRows; }

    void setSeparatorStyle(SeparatorStyle style);

    // Views above the first section and below the last one. The table takes
    // them; a replaced one is hidden but kept (it may still be listening to
    // things) and goes with the table. Their height is their own.
    [[nodiscard]] QWidget *tableHeaderView() const { return m_headerView; }
    void setTableHeaderView(QWidget *view);
    [[nodiscard]] QWidget *tableFooterView() const { return m_footerView; }
    void setTableFooterView(QWidget *view);

    // Builds everything anew from the data source (cells go to the pools).
    void reloadData();
    void reloadRows(const QList<IndexPath> &rows);
    [[nodiscard]] int numberOfSections() const;
    [[nodiscard]] int numberOfRows(int section) const;

    // --- Cells ---------------------------------------------------------------
    // A factory for an identifier lets dequeue always answer with a cell.
    void registerCell(const QString &identifier, std::function<TableViewCell *()> factory);
    // A pooled cell (after prepareForReuse), a new one from the registered
    // factory, or nullptr when the identifier has neither.
    TableViewCell *dequeueReusableCell(const QString &identifier);
    TableViewCell *dequeueReusableCell(const QString &identifier, const IndexPath &indexPath);

    [[nodiscard]] TableViewCell *cellForRow(const IndexPath &indexPath) const; // visible only
    [[nodiscard]] QList<TableViewCell *> visibleCells() const;
    [[nodiscard]] QList<IndexPath> indexPathsForVisibleRows() const;
    [[nodiscard]] IndexPath indexPathForCell(const TableViewCell *cell) const; // kNoIndexPath if none
    [[nodiscard]] IndexPath indexPathForRowAt(const QPointF &contentPoint) const;
    // Cells made so far, in use or pooled (for checking reuse).
    [[nodiscard]] int createdCellCount() const { return m_createdCells; }

    // --- Geometry in content points -------------------------------------------
    [[nodiscard]] QRectF rectForRow(const IndexPath &indexPath) const;
    [[nodiscard]] QWidget *headerViewForSection(int section) const;

    void scrollToRow(const IndexPath &indexPath, ScrollPosition position, bool animated);

    // --- Selection -----------------------------------------------------------
    void setAllowsSelection(bool allows);
    [[nodiscard]] IndexPath indexPathForSelectedRow() const { return m_selected; }
    void deselectRow(const IndexPath &indexPath, bool animated = false);
    // What a tap on a row does: select, tell the delegate and the signal.
    void tapRow(const IndexPath &indexPath);

Q_SIGNALS:
    void rowSelected(const qh::IndexPath &indexPath);
    void dataReloaded();

protected:
    void layoutContent() override;
    void contentWidgetResized(QWidget *widget) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr qreal kRowHeight = 44;

    struct SectionInfo
    {
        qreal top = 0;          // header starts here
        qreal headerHeight = 0;
        qreal rowsTop = 0;
        QList<qreal> rowTops;   // row i starts at rowTops[i], ends at rowTops[i+1]
        QList<qreal> heights;   // negative: not measured yet
        qreal footerHeight = 0;
        qreal bottom = 0;
        QPointer<QWidget> headerView;
    };
    void ensureModel() const;
    void rebuildModel();
    void recomputeContentSize();
    void placeRows();
    [[nodiscard]] qreal measureRow(const IndexPath &indexPath);
    [[nodiscard]] bool measureRowsIn(qreal top, qreal bottom);
    void measureRowsInView();
    void measureAround(const IndexPath &indexPath);
    [[nodiscard]] IndexPath firstRowBelow(qreal y) const;
    [[nodiscard]] IndexPath anchorRow() const;
    [[nodiscard]] qreal rowsAbove(const IndexPath &indexPath) const;
    void keepInPlace(const IndexPath &anchor, qreal oldTop);
    void enqueue(TableViewCell *cell);
    void layoutVisibleCells();
    void layoutSectionViews(const QRectF &visible);
    [[nodiscard]] qreal headerViewHeight() const;
    [[nodiscard]] qreal footerViewHeight() const;
    void onTapped(const QPointF &pos);

    Style m_style = Style::Plain;
    TableViewDataSource *m_dataSource = nullptr;
    TableViewDelegate *m_delegate = nullptr;
    qreal m_estimatedRowHeight = 0;
    int m_measuredRows = 0;
    qreal m_sectionHeaderHeight = 0;
    qreal m_sectionFooterHeight = 0;
    SeparatorStyle m_separatorStyle = SeparatorStyle::SingleLine;
    QPointer<QWidget> m_headerView;
    QPointer<QWidget> m_footerView;
    QList<QPointer<QWidget>> m_retiredViews;

    mutable bool m_modelDirty = true;
    QList<SectionInfo> m_sections;
    qreal m_rowsTop = 0;   // first section starts here (below the header view)
    qreal m_rowsBottom = 0;

    QHash<IndexPath, TableViewCell *> m_visible;
    QHash<QString, QList<TableViewCell *>> m_pool;
    QHash<QString, std::function<TableViewCell *()>> m_factories;
    int m_createdCells = 0;
    bool m_inLayout = false;

    IndexPath m_selected = kNoIndexPath;
    bool m_allowsSelection = true;
};

} // namespace qh
