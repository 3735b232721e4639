#pragma once

#include "core/qsndefaultresult.h"
#include "core/trkmodel.h"
#include "platform/views/tableview.h"
#include "shell/qsbaseviewcontroller.h"

#include <QLabel>
#include <QPointer>

namespace qh {
class GridView;
class ImageView;
} // namespace qh

// The loaded topics; no list until the first reply.
class QSNThemeListModel : public TRKModel
{
    Q_OBJECT
public:
    using TRKModel::TRKModel;
    void addResults(const QVariantList &results);
    [[nodiscard]] bool hasList() const { return m_hasList; }
    QList<QSNDefaultResultPtr> datas;

private:
    bool m_hasList = false;
};

// One tile of the topic grid: picture, title on a dark band; a tap opens
// the topic page.
class QSNThemeContentView : public QWidget
{
    Q_OBJECT
public:
    explicit QSNThemeContentView(QWidget *parent = nullptr);
    QSNThemeContentView(const QRectF &frame, QWidget *parent);

    void setCell(const QSNDefaultResultPtr &record, qint64 tag);
    void __selectThemeItem();
    qh::ImageView *imageView();
    QLabel *titleLabel();
    [[nodiscard]] QSNDefaultResultPtr record() const { return m_record; }
    [[nodiscard]] qint64 tag() const { return m_tag; }

private:
    QSNDefaultResultPtr m_record;
    qint64 m_tag = 0;
    QPointer<qh::ImageView> m_imageView;
    QPointer<QLabel> m_titleLabel;
    bool m_tapAttached = false;
};

// A row of up to three tiles, rebuilt on every bind.
class QSNThemeCell : public qh::TableViewCell
{
    Q_OBJECT
public:
    using qh::TableViewCell::TableViewCell;
    void bind(const QList<QSNDefaultResultPtr> &records, const QList<qint64> &tags);
    [[nodiscard]] QList<QSNThemeContentView *> tiles() const;
};

// The grid view the list page makes during set-up and keeps, unshown.
class QSNThemeListView : public QWidget
{
    Q_OBJECT
public:
    explicit QSNThemeListView(const QRectF &frame, QWidget *parent = nullptr);
    [[nodiscard]] qh::GridView *collectionView() const { return m_collectionView; }

private:
    qh::GridView *m_collectionView = nullptr;
};

// "话题": every topic as square tiles, three to a row, paged by ten with
// the older refresh controls.
class QSNThemeListViewController : public QSBaseViewController,
                                   public qh::TableViewDataSource,
                                   public qh::TableViewDelegate
{
    Q_OBJECT
public:
    static inline const QString kClassName = QStringLiteral("QSNThemeListViewController");
    static constexpr int kPageSize = 10;

    explicit QSNThemeListViewController(QWidget *parent = nullptr);
    ~QSNThemeListViewController() override;

    void __initViewAndData() override;
    void __requestNetworkings(qint64 page);

    int numberOfRows(qh::TableView *table, int section) override;
    qh::TableViewCell *cellForRow(qh::TableView *table, const qh::IndexPath &indexPath) override;
    qreal heightForRow(qh::TableView *table, const qh::IndexPath &indexPath) override;

    [[nodiscard]] qh::TableView *tableView() const { return _tableView; }
    [[nodiscard]] QSNThemeListModel *model() const { return _model; }
    [[nodiscard]] int columns() const { return _columns; }

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<qh::TableView> _tableView;
    QSNThemeListModel *_model = nullptr;
    QSNThemeListView *m_listView = nullptr;
    int _columns = 3;
};
