#pragma once

#include "platform/views/tableview.h"
#include "ui/vqorderlisttitleview.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QSNSeachView;

// One page of the search pager: a table that knows which page it stands at.
class QSNSeachViewCell : public qh::TableView
{
    Q_OBJECT
public:
    using qh::TableView::TableView;
    [[nodiscard]] qint64 index() const { return m_index; }
    void setIndex(qint64 index) { m_index = index; }

private:
    qint64 m_index = -1;
};

// The title strip over the pager's pages: the kit's strip of titles, one per
// page, with the page in view in red.
class QSNSeachViewTitleView : public VQOrderListTitleView
{
    Q_OBJECT
public:
    using VQOrderListTitleView::VQOrderListTitleView;
};

// What the pager asks of its owner. The last two are optional: the default
// versions do nothing, like a delegate that does not implement them.
class QSNSeachViewDelegate
{
public:
    virtual ~QSNSeachViewDelegate() = default;
    virtual qint64 columnNumber() = 0;
    // The table for a page; try QSNSeachView::dequeueReusableCell first.
    virtual QSNSeachViewCell *orderListSlideView(QSNSeachView *slideView, quint64 index) = 0;
    virtual void slideViewInitiatedComplete(QSNSeachViewCell *cell, quint64 index)
    {
        Q_UNUSED(cell) Q_UNUSED(index)
    }
    // A page came into view; `cell` is its table, or null when none is built.
    virtual void slideVisibleView(QSNSeachViewCell *cell, quint64 index) { Q_UNUSED(cell) Q_UNUSED(index) }
};

// Full-width pages side by side in a horizontally paging scroll view under
// a title strip. Only the pages in range (the one in view and the one to
// its right) hold tables; the others are set aside for reuse, their scroll
// position kept in the memory cache under the page index as "{x, y}".
class QSNSeachView : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kTitleHeight = 44;
    static constexpr quint64 kNoPage = 100000;

    QSNSeachView(const QRectF &frame, const QStringList &titles, QWidget *parent = nullptr);
    ~QSNSeachView() override;

    [[nodiscard]] qh::ScrollView *mainScrollview() const { return m_mainScrollview; }
    [[nodiscard]] QSNSeachViewTitleView *slideTitleView() const { return m_slideTitleView; }
    void setShowsScrollViewHorizontalScrollIndicator(bool shows);

    // Setting the delegate reloads the pager at once.
    [[nodiscard]] QSNSeachViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(QSNSeachViewDelegate *delegate);
    // Forgets the delegate without the reload (its owner is going away).
    void detachDelegate() { m_delegate = nullptr; }

    void reloadData();
    void slideViewRecycle();
    [[nodiscard]] QSNSeachViewCell *dequeueReusableCell();
    [[nodiscard]] bool isVisibleCellForIndex(quint64 index) const;
    [[nodiscard]] QSNSeachViewCell *visibleCellForIndex(quint64 index) const;
    void configCellWithCell(QSNSeachViewCell *cell, quint64 index);
    void visibleViewDelegateForIndex(quint64 index);
    [[nodiscard]] quint64 currentPage() const;

    [[nodiscard]] quint64 prePageIndex() const { return m_prePageIndex; }
    [[nodiscard]] qint64 totaiPageNumber() const { return m_totaiPageNumber; }
    [[nodiscard]] QList<QSNSeachViewCell *> visibleCells() const;
    [[nodiscard]] int recycledCount() const { return int(m_recycledCells.size()); }

    // The memory-cache text of a point ("{x, y}") and back.
    [[nodiscard]] static QString stringFromPoint(const QPointF &point);
    [[nodiscard]] static bool pointFromString(const QString &text, QPointF *point);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void configSlideView();
    void scrollViewWillBeginDragging();
    void scrollViewDidScroll();
    void scrollViewDidEndDecelerating();
    void forget(QSNSeachViewCell *cell);

    QStringList m_titles;
    quint64 m_prePageIndex = kNoPage;
    qint64 m_totaiPageNumber = 0;
    QList<QPointer<QSNSeachViewCell>> m_visibleCells;
    QList<QPointer<QSNSeachViewCell>> m_recycledCells;
    qh::ScrollView *m_mainScrollview = nullptr;
    QSNSeachViewTitleView *m_slideTitleView = nullptr;
    QSNSeachViewDelegate *m_delegate = nullptr;
};
