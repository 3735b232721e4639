#pragma once

#include "shell/qsbaseviewcontroller.h"

#include "core/qsndefaultresult.h"
#include "platform/views/tableview.h"
#include "ui/trkrefreshnotdatasview.h"

#include <QPointer>

class QSNHistoryAndCollectionModel;

// The reader's own lists: 0 "我的收藏" (favourites, which a swipe can
// delete), 1 "浏览记录" (reading history), 2 "我的活动" (activities). The
// first page shows from the last cached reply while page 1 is asked for;
// further pages load as the reader scrolls, ten to a page.
class QSHistoryAndCollectionViewController : public QSBaseViewController,
                                             public qh::TableViewDataSource,
                                             public qh::TableViewDelegate,
                                             public QSNUpdateDataPage
{
    Q_OBJECT
    Q_INTERFACES(QSNUpdateDataPage)
    Q_PROPERTY(int index READ index WRITE setIndex)
public:
    static inline const QString kClassName = QStringLiteral("QSHistoryAndCollectionViewController");
    static constexpr int kPageSize = 10;
    static constexpr qreal kRowHeight = 80;

    // The kind of list; the argument is the list kind, not a user id.
    explicit QSHistoryAndCollectionViewController(QWidget *parent = nullptr);
    Q_INVOKABLE void initWithUID(int kind) { setIndex(kind); }
    ~QSHistoryAndCollectionViewController() override;

    [[nodiscard]] int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }

    // Title, analytics event, module and action, cache key and empty-data
    // kind of a list kind.
    [[nodiscard]] static QString titleForKind(int kind);
    [[nodiscard]] static QString eventForKind(int kind);
    [[nodiscard]] static QString actionForKind(int kind);
    [[nodiscard]] static QString cacheKeyForKind(int kind);
    [[nodiscard]] static long emptyTypeForKind(int kind);
    // The three cache keys (each list's last reply).
    [[nodiscard]] static QStringList cacheKeys();

    void __initViewAndData() override;
    void __requestNetworking(qint64 page) override;
    void __updateData() override;
    // Removes `result` from the reader's favourites on the service; the row
    // already left the list (`row` is where it stood) and comes back when
    // the service does not remove it.
    void cancelCollection(const QSNDefaultResultPtr &result, int row = -1);
    void back();

    // The delete button's tap on a favourite row: asks first.
    void askToDelete(const QSNDefaultResultPtr &result);

    int numberOfRows(qh::TableView *table, int section) override;
    qh::TableViewCell *cellForRow(qh::TableView *table, const qh::IndexPath &indexPath) override;
    qreal heightForRow(qh::TableView *table, const qh::IndexPath &indexPath) override;
    void didSelectRow(qh::TableView *table, const qh::IndexPath &indexPath) override;
    [[nodiscard]] bool canEditRow(const qh::IndexPath &indexPath) const;

    [[nodiscard]] qh::TableView *tableView() const { return m_tableView; }
    [[nodiscard]] QSNHistoryAndCollectionModel *model() const { return m_model; }
    [[nodiscard]] TRKRefreshNotDatasView *listNotDatasView() const { return m_notDatasView; }
    [[nodiscard]] QString cacheKey() const { return m_cacheKey; }

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void putBack(const QSNDefaultResultPtr &result, int row);
    void showRows();
    void showFailure(const QString &message);

    int m_index = 0;
    QSNHistoryAndCollectionModel *m_model = nullptr;
    QPointer<qh::TableView> m_tableView;
    QPointer<TRKRefreshNotDatasView> m_notDatasView;
    QString m_cacheKey;
    // A reply to page 1 came in: the cached rows are older and not shown.
    bool m_freshFirstPage = false;
};
