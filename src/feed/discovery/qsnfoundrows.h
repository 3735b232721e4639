#pragma once

#include "core/qsndefaultresult.h"
#include "platform/views/gridview.h"
#include "platform/views/tableviewcell.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <functional>

namespace qh {
class ImageView;
}

// The discovery page's row of self-media authors: a sideways list of
// avatar items, four to a screen width. A tap opens the author's space.
class QSNFoundCelebrityCell : public qh::TableViewCell, public qh::GridViewDataSource, public qh::GridViewDelegate
{
    Q_OBJECT
public:
    QSNFoundCelebrityCell(int style, const QString &reuseIdentifier, qint64 viewHeight, const QSizeF &itemSize,
                          qint64 numberOfItemt, QWidget *parent = nullptr);
    ~QSNFoundCelebrityCell() override;

    void setCellData(const QList<QSNDefaultResultPtr> &datas);
    [[nodiscard]] const QList<QSNDefaultResultPtr> &datas() const { return m_datas; }
    [[nodiscard]] qh::GridView *collectionView() const { return m_collectionView; }
    [[nodiscard]] qint64 viewHeight() const { return m_viewHeight; }

    int numberOfItems(qh::GridView *grid, int section) override;
    qh::GridViewCell *cellForItem(qh::GridView *grid, const qh::IndexPath &indexPath) override;
    QSizeF sizeForItem(qh::GridView *grid, const qh::IndexPath &indexPath) override;
    void didSelectItem(qh::GridView *grid, const qh::IndexPath &indexPath) override;

private:
    void __configuseView();

    qh::GridView *m_collectionView = nullptr;
    QList<QSNDefaultResultPtr> m_datas;
    qint64 m_viewHeight = 0;
    QSizeF m_itemSize;
    qint64 m_numberOfItems = 0;
};

// One topic tile: the topic's picture with its title on a dark band.
class QSNThemeListCell : public qh::GridViewCell
{
    Q_OBJECT
public:
    explicit QSNThemeListCell(QWidget *parent = nullptr);

    void setCell(const QSNDefaultResultPtr &record);
    qh::ImageView *__imageView();
    QLabel *__titleLabel();
    // A new band over the picture's lower part on every call.
    QWidget *titleBackgoundView();

private:
    QPointer<qh::ImageView> m_imageView;
    QPointer<QLabel> m_titleLabel;
};

// The discovery page's row of hot topics: three square tiles to a screen
// width, scrolling sideways. A tap opens the topic page.
class QSNHotdocsCell : public qh::TableViewCell, public qh::GridViewDataSource, public qh::GridViewDelegate
{
    Q_OBJECT
public:
    explicit QSNHotdocsCell(const QString &reuseIdentifier, QWidget *parent = nullptr);
    ~QSNHotdocsCell() override;

    void setCellData(const QList<QSNDefaultResultPtr> &datas);
    [[nodiscard]] const QList<QSNDefaultResultPtr> &datas() const { return m_datas; }
    [[nodiscard]] qh::GridView *collectionView() const { return m_collectionView; }

    int numberOfItems(qh::GridView *grid, int section) override;
    qh::GridViewCell *cellForItem(qh::GridView *grid, const qh::IndexPath &indexPath) override;
    QSizeF sizeForItem(qh::GridView *grid, const qh::IndexPath &indexPath) override;
    void didSelectItem(qh::GridView *grid, const qh::IndexPath &indexPath) override;

    // Pushes the topic page of `themeID` on the selected tab's stack, by
    // class name. Returns whether a page was pushed.
    static bool pushThemePage(const QString &themeID);

private:
    void __configuseView();

    qh::GridView *m_collectionView = nullptr;
    QList<QSNDefaultResultPtr> m_datas;
};

// The 30-point bar of a section header: the title at the left and a
// button for more at the right.
class QSNFoundTableHeadView : public QWidget
{
    Q_OBJECT
public:
    [[nodiscard]] static QSNFoundTableHeadView *loadView();
    explicit QSNFoundTableHeadView(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    [[nodiscard]] QLabel *titleLabel() const { return m_titleLabel; }
    [[nodiscard]] QPushButton *moreButton() const { return m_moreButton; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_titleLabel = nullptr;
    QPushButton *m_moreButton = nullptr;
};

// Builds the discovery page's section headers.
namespace QSNTitleHeaderView {
// A W x 45 grey container holding the bar at y 10; `action` runs on a tap of
// the bar's more button while `viewController` lives. Every title but
// "自媒体" also gets the shadow line over the top edge.
[[nodiscard]] QWidget *tableViewTitleHeaderViewWithTitle(const QString &title, std::function<void()> action,
                                                         QObject *viewController);
} // namespace QSNTitleHeaderView
