#pragma once

#include "core/qsndefaultresult.h"
#include "core/trkmodel.h"
#include "platform/views/gridview.h"
#include "platform/views/tableviewcell.h"

#include <QPointer>
#include <QUrl>

class QPushButton;
class RowTextView;

namespace qh {
class ImageView;
}

// An author of a grid: round avatar over the nickname. Keeps the author's
// uid in `cid`.
class QSNCelebrityCollectionCell : public qh::GridViewCell
{
    Q_OBJECT
public:
    explicit QSNCelebrityCollectionCell(QWidget *parent = nullptr);

    void setCell(const QSNDefaultResultPtr &record);
    [[nodiscard]] QString cid() const { return m_cid; }

    qh::ImageView *imageView = nullptr;
    RowTextView *titleLabel = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void __configuseView();
    QString m_cid;
};

// An author record kept with these cells.
class QSNCelebrityResult : public TRKModel
{
    Q_OBJECT
    Q_PROPERTY(QString uid MEMBER uid)
    Q_PROPERTY(QString headimgurl MEMBER headimgurl)
    Q_PROPERTY(QString nickname MEMBER nickname)
    Q_PROPERTY(QString profile MEMBER profile)
    Q_PROPERTY(qint64 followed MEMBER followed)
public:
    using TRKModel::TRKModel;
    QString uid;
    QString headimgurl;
    QString nickname;
    QString profile;
    qint64 followed = 0;
};

// The row the circles page shows when a column has no author: a grid of
// recommended authors, three to a line, and a button for the next ones.
// A tap on an author opens that author's space.
class QSNCircleNotFollwCell : public qh::TableViewCell,
                              public qh::GridViewDataSource,
                              public qh::GridViewDelegate
{
    Q_OBJECT
public:
    explicit QSNCircleNotFollwCell(const QString &reuseIdentifier = QStringLiteral("QSNCircleNotFollwCell"),
                                   QWidget *parent = nullptr);
    ~QSNCircleNotFollwCell() override;

    // Height of the grid on the main screen: 240, scaled by height / 568 on
    // screens taller than 480 (in single precision).
    [[nodiscard]] static double gridHeight();
    // The row: the grid and the reload button under it.
    [[nodiscard]] static double rowHeight();

    // Replaces the authors shown and redraws the grid (a page handing the
    // same list again with new contents sees them).
    void setDatas(const QList<QSNDefaultResultPtr> &datas);
    // Appends authors and redraws the grid.
    // Nothing in the app calls it.
    void setCellData(const QList<QSNDefaultResultPtr> &datas);
    [[nodiscard]] const QList<QSNDefaultResultPtr> &datas() const { return m_datas; }

    QWidget *followView = nullptr;
    QPushButton *reloadButton = nullptr;
    qh::GridView *collectionView = nullptr;

    // Grid data source and delegate.
    int numberOfItems(qh::GridView *grid, int section) override;
    qh::GridViewCell *cellForItem(qh::GridView *grid, const qh::IndexPath &indexPath) override;
    QSizeF sizeForItem(qh::GridView *grid, const qh::IndexPath &indexPath) override;
    void didSelectItem(qh::GridView *grid, const qh::IndexPath &indexPath) override;

protected:
    void awakeFromNib();
    void resizeEvent(QResizeEvent *event) override;

private:
    void __configuseView();
    QList<QSNDefaultResultPtr> m_datas;
};
