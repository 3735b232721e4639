/*
 * Declares a grid view together with a reusable cell widget, a data source that supplies counts
 * and cells, and a delegate that supplies item sizes and receives selection. GridView keeps the
 * layout parameters, the cached frames, a map of visible cells, a reuse pool and a registry of
 * cell factories. It is a friend of the cell so it can stamp each cell's identifier and index
 * path. The data source and delegate are held as plain pointers and are not deleted by the grid.
 */
#pragma once

#include "platform/views/scrollview.h"

#include <QHash>
#include <QList>

#include <functional>

namespace qh {

class GridView;

// An item of a GridView; subclass it for own layouts.
class GridViewCell : public QWidget
{
    Q_OBJECT
public:
    explicit GridViewCell(QWidget *parent = nullptr);
    // Set by dequeueReusableCell; it decides which pool the cell returns to.
    [[nodiscard]] QString reuseIdentifier() const { return m_reuseIdentifier; }
    [[nodiscard]] IndexPath indexPath() const { return m_indexPath; }
    [[nodiscard]] bool isSelected() const { return m_selected; }
    // Virtual so subclasses can restyle; the grid calls it when a cell is reused, placed or
    // tapped.
    virtual void setSelected(bool selected) { m_selected = selected; }
    // Called only when a pooled cell is dequeued, after its selection has been cleared.
    virtual void prepareForReuse() { }

private:
    friend class GridView;
    QString m_reuseIdentifier;
    IndexPath m_indexPath = kNoIndexPath;
    bool m_selected = false;
};

class GridViewDataSource
{
public:
    virtual ~GridViewDataSource() = default;
    // One section by default; negative counts are treated as zero by the grid.
    virtual int numberOfSections(GridView *grid) { Q_UNUSED(grid) return 1; }
    virtual int numberOfItems(GridView *grid, int section) = 0;
    // May return null; the grid substitutes a plain cell.
    virtual GridViewCell *cellForItem(GridView *grid, const IndexPath &indexPath) = 0;
};

class GridViewDelegate
{
public:
    virtual ~GridViewDelegate() = default;
    // Default: grid->itemSize().
    virtual QSizeF sizeForItem(GridView *grid, const IndexPath &indexPath);
    // Called after the selection is updated, even when the tapped item was already selected.
    virtual void didSelectItem(GridView *grid, const IndexPath &indexPath) { Q_UNUSED(grid) Q_UNUSED(indexPath) }
};

// A flow of items in lines: left to right then down (vertical), or top to
// bottom then right (horizontal). Cells are reused like the table's.
class GridView : public ScrollView
{
    Q_OBJECT
public:
    enum class Direction { Vertical, Horizontal };

    explicit GridView(QWidget *parent = nullptr);
    explicit GridView(Direction direction, QWidget *parent = nullptr);
    ~GridView() override;

    void setDirection(Direction direction);

    void setDataSource(GridViewDataSource *dataSource);
    void setDelegate(GridViewDelegate *delegate);

    [[nodiscard]] QSizeF itemSize() const { return m_itemSize; }
    void setItemSize(const QSizeF &size);
    // Between items of a line, and between lines.
    void setInteritemSpacing(qreal spacing);
    void setLineSpacing(qreal spacing);
    void setSectionInset(const EdgeInsets &inset);

    void registerCell(const QString &identifier, std::function<GridViewCell *()> factory);
    GridViewCell *dequeueReusableCell(const QString &identifier, const IndexPath &indexPath);

    void reloadData();
    [[nodiscard]] int numberOfSections() const;
    [[nodiscard]] int numberOfItems(int section) const;
    [[nodiscard]] GridViewCell *cellForItem(const IndexPath &indexPath) const; // visible only
    [[nodiscard]] QList<GridViewCell *> visibleCells() const;
    [[nodiscard]] QRectF rectForItem(const IndexPath &indexPath) const;
    // Rises only when layoutContent places a widget that is not yet in the content area.
    [[nodiscard]] int createdCellCount() const { return m_createdCells; }

    // What a tap on an item does: select it and tell the delegate.
    void tapItem(const IndexPath &indexPath);

protected:
    void layoutContent() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] IndexPath indexPathForItemAt(const QPointF &contentPoint) const;
    void ensureLayout() const;
    void rebuildLayout();

    Direction m_direction = Direction::Vertical;
    GridViewDataSource *m_dataSource = nullptr;
    GridViewDelegate *m_delegate = nullptr;
    // Used for every item unless a delegate is set.
    QSizeF m_itemSize{50, 50};
    qreal m_interitem = 10;
    qreal m_line = 10;
    EdgeInsets m_sectionInset;

    // Mutable so const queries can rebuild the frames on demand.
    mutable bool m_dirty = true;
    QList<QList<QRectF>> m_frames; // per section, per item
    // Only items whose frames intersect the viewport have an entry.
    QHash<IndexPath, GridViewCell *> m_visible;
    // Hidden cells per reuse identifier, taken from the back.
    QHash<QString, QList<GridViewCell *>> m_pool;
    QHash<QString, std::function<GridViewCell *()>> m_factories;
    int m_createdCells = 0;
    // Guards layoutContent against nested calls.
    bool m_inLayout = false;
    // May name an offscreen item, which then has no cell to mark.
    IndexPath m_selected = kNoIndexPath;
};

} // namespace qh
