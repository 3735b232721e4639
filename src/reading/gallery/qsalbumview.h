#pragma once

#include "platform/views/scrollview.h"

#include <QList>
#include <QPointer>

class QSAlbumCell;
class QSAlbumView;

// What the gallery pager asks of its owner.
class QSAlbumViewDelegate
{
public:
    virtual ~QSAlbumViewDelegate() = default;
    virtual QSAlbumCell *QSAlbumView_cellForIndex(QSAlbumView *albumView, int index) = 0;
    [[nodiscard]] virtual int cellnum() = 0;
    // Told of every scroll.
    virtual void scroll(QSAlbumView *albumView) = 0;
};

// The gallery's pager: one full-screen page per picture, laid out side by
// side; only the pages in view hold a cell, and cells that leave the view
// wait in a recycled set for the next page that comes in.
class QSAlbumView : public qh::ScrollView
{
    Q_OBJECT
public:
    explicit QSAlbumView(const QRectF &frame, QWidget *parent = nullptr);

    void setDelegateData(QSAlbumViewDelegate *delegate) { m_delegateData = delegate; }
    [[nodiscard]] QSAlbumViewDelegate *delegateData() const { return m_delegateData; }

    // Lays out the pages in view.
    void showCell();
    // Any recycled cell, taken out of the recycled set; null when none.
    QSAlbumCell *dequeueReusableCell();
    [[nodiscard]] bool isVisibleCellForIndex(int index) const;
    void configureCell(QSAlbumCell *cell, int index);

    [[nodiscard]] QList<QSAlbumCell *> visibleCells() const;
    [[nodiscard]] QList<QSAlbumCell *> recycledCells() const;
    [[nodiscard]] QSAlbumCell *cellForIndex(int index) const;
    [[nodiscard]] int currPage() const { return m_currPage; }
    [[nodiscard]] QWidget *activityIndicator() const { return m_indicator; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void scrollViewDidScroll();

    QSAlbumViewDelegate *m_delegateData = nullptr;
    QList<QPointer<QSAlbumCell>> m_visibleCells;
    QList<QPointer<QSAlbumCell>> m_recycledCells;
    int m_currPage = 0;
    QWidget *m_indicator = nullptr;
};
