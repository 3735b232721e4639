#pragma once

#include "live/list/qsnfollewheaderview.h"
#include "live/list/qsnlivelistresult.h"

#include "platform/views/tableview.h"
#include "shell/qsbaseviewcontroller.h"

#include <QPointer>

// "直播": live video broadcasts and live picture-text news in two tabs, or
// the picture-text list alone when no broadcast exists. A video row
// presents the watching page, a picture-text row pushes the article.
class QSLiveListViewController : public QSBaseViewController,
                                 public qh::TableViewDataSource,
                                 public qh::TableViewDelegate
{
    Q_OBJECT
public:
    static inline const QString kClassName = QStringLiteral("QSLiveListViewController");
    static constexpr int kHeaderHeight = 45;

    explicit QSLiveListViewController(QWidget *parent = nullptr);
    ~QSLiveListViewController() override;

    void __requestNetworking(qint64 page) override;

    // Video row height: 253 points scaled by screen height / 568 above
    // 480-point screens.
    [[nodiscard]] static qreal videoRowHeight(qreal screenHeight);

    int numberOfRows(qh::TableView *table, int section) override;
    qh::TableViewCell *cellForRow(qh::TableView *table, const qh::IndexPath &indexPath) override;
    qreal heightForRow(qh::TableView *table, const qh::IndexPath &indexPath) override;
    void didSelectRow(qh::TableView *table, const qh::IndexPath &indexPath) override;

    [[nodiscard]] qh::TableView *tableView() const { return _tableView; }
    [[nodiscard]] QSNLiveListModel *model() const { return _model; }
    [[nodiscard]] QSNFollewHeaderView *headerView() const { return _headerView; }
    [[nodiscard]] QWidget *bgView() const { return _bgView; }
    [[nodiscard]] qint64 btnIndex() const { return _btnIndex; }
    [[nodiscard]] bool isDatas() const { return _isDatas; }
    // The table's top edge (45 under the tab header, 0 without it).
    [[nodiscard]] int topConstraint() const { return _topConstraint; }

    void _goBack();
    void __changeCollectionDataSourceWithIndexPath(const qh::IndexPath &indexPath);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void requestData();
    void _initViewAndData();
    void initHeaderView();
    void initRefreshAndLoadMoreAction();
    void layoutViews();

    QPointer<qh::TableView> _tableView;
    QSNLiveListModel *_model = nullptr;
    QPointer<QSNFollewHeaderView> _headerView;
    QPointer<QWidget> _bgView;
    qint64 _btnIndex = 0;
    bool _isDatas = false;
    int _topConstraint = kHeaderHeight;
};
