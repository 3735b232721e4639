#pragma once

#include "shell/qsbaseviewcontroller.h"
#include "platform/views/tableview.h"
#include "ui/trkpaging.h"

#include <QPointer>
#include <QSharedPointer>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QSNCircleModel;
class TRKModel;

// The saved states of the circle columns, shared by the circles page and
// its column pages; lives as long as the circles page.
using QSNCircleStates = QSharedPointer<QVariantMap>;

// One column of the circles page: the authors of one circle category, ten
// to a page, with pull-to-refresh and load-more, a follow button on every
// row and a tap that opens the author's space. The first column switches
// to recommended authors when its category has none, and always loads
// afresh; the other columns come back as they were left.
class QSNCircleScrollContentViewController : public QSBaseViewController,
                                             public qh::TableViewDataSource,
                                             public qh::TableViewDelegate,
                                             public QSNUpdateDataPage
{
    Q_OBJECT
    Q_INTERFACES(QSNUpdateDataPage)
public:
    static constexpr int kPageSize = 10;
    static constexpr int kRecommendRows = 6;
    static constexpr qreal kRowHeight = 75;

    // Keys of a column's saved state.
    static inline const QString kLoadStatusKey = QStringLiteral("QSNCircleScrollDatasLoadStatus");
    static inline const QString kDatasKey = QStringLiteral("QSNCircleScrollDatas");
    static inline const QString kPageNumberKey = QStringLiteral("QSNCircleScrollDatasLoadPageNumber");
    static inline const QString kIsNotFollowKey = QStringLiteral("QSNCircleScrollDatasIsNotFollow");
    static inline const QString kOffsetKey = QStringLiteral("QSNCircleScrollConnoffsetKey");
    // Set while the pages are rebuilt after a follow in the first column:
    // its rows come back where they were and refresh without the band.
    static inline const QString kKeptThroughRebuildKey = QStringLiteral("QSNCircleFirstColumnKept");
    // "QSNCircke<column>Key".
    [[nodiscard]] static QString stateKey(qint64 index);

    explicit QSNCircleScrollContentViewController(QWidget *parent = nullptr);
    ~QSNCircleScrollContentViewController() override;

    [[nodiscard]] qint64 index() const { return m_index; }
    void setIndex(qint64 index) { m_index = index; }
    void setDatas(const QSNCircleStates &datas) { m_datas = datas; }
    [[nodiscard]] QSNCircleStates datas() const { return m_datas; }
    void setReloadDataBlock(std::function<void()> block) { m_reloadDataBlock = std::move(block); }

    // Rebuilds the page for its column: the saved state of a column other
    // than the first, else page 1 from the service. The first column kept
    // through a rebuild after a follow shows its rows in place and asks for
    // page 1 without the refresh band.
    void reload();
    // Keeps the column's rows (its model itself, which an answer still out
    // fills), load state, page number and position.
    void saveOldData();
    // Asks for `page` by itself (not through a control): a pull (page 1)
    // overtakes whatever is out for the rows.
    void requestNetworkingWithNumber(qint64 page, bool isPull);
    // The next recommendations (pages 1, 3, 5, ...), asked for by the page
    // itself (the row's own button): it overtakes whatever is out.
    void notFollowRequestWorking();

    // Asks the column's first page again (the session changed).
    void __updateData() override;

    int numberOfRows(qh::TableView *table, int section) override;
    qh::TableViewCell *cellForRow(qh::TableView *table, const qh::IndexPath &indexPath) override;
    qreal heightForRow(qh::TableView *table, const qh::IndexPath &indexPath) override;
    void didSelectRow(qh::TableView *table, const qh::IndexPath &indexPath) override;

    [[nodiscard]] qh::TableView *tableView() const { return m_tableView; }
    [[nodiscard]] QSNCircleModel *model() const { return m_model.data(); }
    [[nodiscard]] bool isAllLoadFinish() const { return m_isAllLoadFinish; }
    [[nodiscard]] bool isNotFollowUser() const { return m_isNotFollowUser; }
    [[nodiscard]] double notFollowPageNumber() const { return m_notFollowPageNumber; }
    // Whether the rows came from a saved state (no request was sent).
    [[nodiscard]] bool isRestored() const { return m_restored; }

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _resetDatasWithIndex(qint64 index);
    void _cachePullRefresh();
    void _configusePullRefresh();
    void restore(const QVariantMap &state);
    // The column shows `model` from now on (and no longer its rows before).
    void showRows(const QSharedPointer<QSNCircleModel> &model);
    // What the pull and load-more controls ask for.
    void pageAsked(long page);
    void requestGroupPage(const TRKPaging::Request &request);
    void requestRecommendations(const TRKPaging::Request &request);
    // The answer to `request` for `model` (none: it failed): it lands in the
    // column showing the rows, or waits with them while the column is away.
    // One that waited lands without a word: a refusal the user did not see
    // come is not told when the column is back.
    static void answerArrived(const QSharedPointer<QSNCircleModel> &model, const TRKPaging::Request &request,
                              const std::optional<QVariant> &reply, const QString &why, bool waited = false);
    void landGroupPage(const QVariant &reply, const TRKPaging::Request &request, bool told);
    [[nodiscard]] bool isRecommendationMode() const { return m_isNotFollowUser && m_index == 0; }

    qint64 m_index = 0;
    QSNCircleStates m_datas;
    std::function<void()> m_reloadDataBlock;
    QPointer<qh::TableView> m_tableView;
    // Shared with the column's saved state: rows that come in after the
    // column left the pager are there when it comes back.
    QSharedPointer<QSNCircleModel> m_model;
    TRKModel *m_requester = nullptr;
    bool m_isAllLoadFinish = false;
    bool m_isNotFollowUser = false;
    double m_notFollowPageNumber = 0;
    bool m_restored = false;
    // Raised by every reload and every request for recommendations: a
    // follow tap on a row of an older generation belongs to rows no longer
    // shown.
    quint64 m_generation = 0;
};
