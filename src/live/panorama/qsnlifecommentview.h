#pragma once

#include "platform/views/tableview.h"

#include <QPointer>
#include <QWidget>

namespace qh {
class ScrollView;
}

// Hears which page of the strip is shown.
class QSNLifeCommentDelegate
{
public:
    virtual ~QSNLifeCommentDelegate() = default;
    virtual void lifeViewPageNumberWith(qint32 page) = 0;
};

// A page of the strip: a plain list of placeholder rows "0" to "19".
class QSNLifeCollectionCell : public QWidget, public qh::TableViewDataSource
{
    Q_OBJECT
public:
    explicit QSNLifeCollectionCell(const QRect &frame, QWidget *parent = nullptr);
    ~QSNLifeCollectionCell() override;
    [[nodiscard]] qh::TableView *tableView() const { return m_tableView; }

    int numberOfRows(qh::TableView *table, int section) override;
    qh::TableViewCell *cellForRow(qh::TableView *table, const qh::IndexPath &indexPath) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    qh::TableView *m_tableView = nullptr;
};

// The horizontally paged strip under the 360-degree video (two pages).
class QSNLifeCommentView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kItemCount = 2;

    explicit QSNLifeCommentView(const QRect &frame, QWidget *parent = nullptr);

    // Setting the delegate tells it the current page at once.
    void setDelegate(QSNLifeCommentDelegate *delegate);
    [[nodiscard]] QSNLifeCommentDelegate *delegate() const { return m_delegate; }
    [[nodiscard]] qint32 pageNumber() const { return m_pageNumber; }
    [[nodiscard]] qh::ScrollView *collectionView() const { return m_collectionView; }
    [[nodiscard]] QSNLifeCollectionCell *item(int index) const { return m_items.value(index); }

    // The page for a horizontal offset of the collection view.
    [[nodiscard]] static qint32 pageForOffset(qreal offsetX, qreal pageWidth);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void scrollViewDidScroll();
    void layoutItems();

    qh::ScrollView *m_collectionView = nullptr;
    QList<QSNLifeCollectionCell *> m_items;
    qint32 m_pageNumber = 0;
    QSNLifeCommentDelegate *m_delegate = nullptr;
};

class QPushButton;

// The comment bar at the foot of the 360-degree page.
class QSNLifeInputCommentView : public QWidget
{
    Q_OBJECT
public:
    explicit QSNLifeInputCommentView(const QRect &frame, QWidget *parent = nullptr);
    [[nodiscard]] QPushButton *inputTextButton() const { return m_inputTextButton; }
    [[nodiscard]] QPushButton *shareButton() const { return m_shareButton; }
    void _showComment();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_line = nullptr;
    QPushButton *m_inputTextButton = nullptr;
    QPushButton *m_shareButton = nullptr;
};
