#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QSNCircleHeaderView;
class QSNCircleScrollContentViewController;
class QSNCircleScrollView;

namespace qh {
class ScrollView;
}

// What the slide container asks of its owner.
class QSNCircleViewDelegate
{
public:
    virtual ~QSNCircleViewDelegate() = default;
    virtual qint64 columnNumber() = 0;
    virtual QSNCircleScrollContentViewController *orderListSlideView(QSNCircleScrollView *slideView, quint64 index) = 0;
    // A page was just placed at `index`.
    virtual void slideViewInitiatedComplete(QSNCircleScrollContentViewController *cell, quint64 index) = 0;
    // The page at `index` became the visible page (`cell` may be null).
    virtual void slideVisibleView(QSNCircleScrollContentViewController *cell, quint64 index)
    {
        Q_UNUSED(cell) Q_UNUSED(index)
    }
};

// A sideways paging container under the category title bar. Only the pages
// in the visible range exist in it (at rest the current page and the next
// one); pages leaving the range are kept aside and reused for other
// columns.
class QSNCircleScrollView : public QWidget
{
    Q_OBJECT
public:
    static constexpr quint64 kNoPage = 100000;

    explicit QSNCircleScrollView(const QRect &frame, QWidget *parent = nullptr);
    ~QSNCircleScrollView() override;

    // Setting the delegate rebuilds the pages.
    void setDelegate(QSNCircleViewDelegate *delegate);
    [[nodiscard]] QSNCircleViewDelegate *delegate() const { return m_delegate; }

    // Forgets every page, empties the shared memory cache and builds the
    // pages of the visible range anew.
    void reloadData();
    // A page set aside earlier, or null.
    QSNCircleScrollContentViewController *dequeueReusableCell();
    [[nodiscard]] bool isVisibleCellForIndex(quint64 index) const;
    [[nodiscard]] QSNCircleScrollContentViewController *visibleCellForIndex(quint64 index) const;
    void configCellWithCell(QSNCircleScrollContentViewController *cell, quint64 index);
    void slideViewRecycle();
    void visibleViewDelegateForIndex(quint64 index);
    [[nodiscard]] qint64 currentPage() const;

    [[nodiscard]] qh::ScrollView *mainScrollview() const { return m_mainScrollview; }
    [[nodiscard]] QSNCircleHeaderView *slideTitleView() const { return m_slideTitleView; }
    [[nodiscard]] QList<QSNCircleScrollContentViewController *> visibleCells() const;
    [[nodiscard]] QList<QSNCircleScrollContentViewController *> recycledCells() const;
    [[nodiscard]] qint64 totaiPageNumber() const { return m_totaiPageNumber; }
    [[nodiscard]] quint64 prePageIndex() const { return m_prePageIndex; }
    void setShowsScrollViewHorizontalScrollIndicator(bool shows);

    // Scroll view hooks.
    void scrollViewWillBeginDragging();
    void scrollViewDidScroll();
    void scrollViewDidEndDecelerating();

private:
    void configSlideView();
    void forget(QList<QPointer<QSNCircleScrollContentViewController>> &cells);

    qh::ScrollView *m_mainScrollview = nullptr;
    QSNCircleHeaderView *m_slideTitleView = nullptr;
    QSNCircleViewDelegate *m_delegate = nullptr;
    QList<QPointer<QSNCircleScrollContentViewController>> m_visibleCells;
    QList<QPointer<QSNCircleScrollContentViewController>> m_recycledCells;
    qint64 m_totaiPageNumber = 0;
    quint64 m_prePageIndex = kNoPage;
    // The pages are moving because a title was tapped.
    bool m_jumping = false;
};
