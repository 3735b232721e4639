#pragma once

#include "core/qsndefaultresult.h"
#include "core/trkmodel.h"
#include "platform/views/tableview.h"
#include "shell/qsbaseviewcontroller.h"
#include "ui/trkrefreshnotdatasview.h"

#include <QPointer>

class QPushButton;
class QLabel;
class QSNWebViewClick;
class TRKRefreshNotDatasView;
namespace qh {
class BarButton;
class ImageView;
} // namespace qh

// The Following feed's rows and the number of authors the user follows.
class QSNHomeModel : public TRKModel
{
    Q_OBJECT
public:
    using ResultList = QList<QSNDefaultResultPtr>;
    explicit QSNHomeModel(QObject *parent = nullptr);
    // The records no one else holds are freed off the main thread.
    ~QSNHomeModel() override;

    void addResults(const QVariantList &results);
    // The records of a reply's "data" list (none when it is not a list),
    // made on any thread: the reply reader makes them, so that a long page
    // never holds up the main thread.
    [[nodiscard]] static ResultList resultsFromReply(const QVariant &reply);
    // Empties the list; the records no one else holds are freed on the
    // reply reader, where they were made, not on the main thread.
    void clearDatas();

    ResultList datas;
    qint64 subnum = 0;
};

// Stands in front of the Following list while the user follows nobody (or
// is logged out); its button leads, through the login gate, to the circles.
class QSNHomeNotFollewView : public QWidget
{
    Q_OBJECT
public:
    [[nodiscard]] static QSNHomeNotFollewView *loadView();
    explicit QSNHomeNotFollewView(QWidget *parent = nullptr);

    void setViewController(qh::Page *page) { m_viewController = page; }
    [[nodiscard]] qh::Page *viewController() const { return m_viewController; }
    [[nodiscard]] QPushButton *followButton() const { return m_followButton; }
    void followButtonClickEvent();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void awakeFromNib();

    qh::ImageView *m_picture = nullptr;
    QLabel *m_label = nullptr;
    QPushButton *m_followButton = nullptr;
    QPointer<qh::Page> m_viewController;
};

// The second tab, "关注": the articles of the authors the logged-in user
// follows, ten to a page, in the feed cells. Logged out, or following no
// one, the not-following view stands in front.
class QSNHomeViewController : public QSBaseViewController,
                              public qh::TableViewDataSource,
                              public qh::TableViewDelegate,
                              public QSNUpdateDataPage
{
    Q_OBJECT
    Q_INTERFACES(QSNUpdateDataPage)
public:
    static inline const QString kClassName = QStringLiteral("QSNHomeViewController");

    explicit QSNHomeViewController(QWidget *parent = nullptr);
    ~QSNHomeViewController() override;

    void __initViewAndData() override;
    void __requestNetworking(qint64 page) override;
    void __updateData() override;
    void __showNotFollowViewWithHidden(bool hidden);
    void __pushThemeViewController();
    void __seatchFuntion();
    void __themeFuntion();
    void __followWithIndexPath(const qh::IndexPath &indexPath, const QSNDefaultResultPtr &record = {});
    void __changeCollectionDataSourceWithIndexPath(const qh::IndexPath &indexPath,
                                                   const QSNDefaultResultPtr &record = {});

    int numberOfRows(qh::TableView *table, int section) override;
    qh::TableViewCell *cellForRow(qh::TableView *table, const qh::IndexPath &indexPath) override;
    qreal heightForRow(qh::TableView *table, const qh::IndexPath &indexPath) override;
    void didSelectRow(qh::TableView *table, const qh::IndexPath &indexPath) override;

    [[nodiscard]] qh::TableView *tableView() const { return _tableView; }
    [[nodiscard]] QSNHomeModel *model() const { return _model; }
    [[nodiscard]] QSNHomeNotFollewView *notFollowView() const { return _notFollowView; }
    [[nodiscard]] TRKRefreshNotDatasView *notDatasView() const { return _notDatasView; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutViews();
    void showEmptyView(bool show);
    // Nobody logged in: no rows, the not-following view in front.
    void showLoggedOut();

    QPointer<qh::TableView> _tableView;
    QSNHomeModel *_model = nullptr;
    QSNWebViewClick *_webViewClick = nullptr;
    QPointer<QSNHomeNotFollewView> _notFollowView;
    QPointer<TRKRefreshNotDatasView> _notDatasView;
    // The data-change generation when page 1 was last asked for.
    qint64 _refreshGeneration = -1;
};
