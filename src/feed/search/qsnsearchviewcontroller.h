#pragma once

#include "feed/search/qsnseachview.h"
#include "feed/search/qsnsearchfieldview.h"
#include "shell/qsbaseviewcontroller.h"

#include "core/qsndefaultresult.h"
#include "platform/views/tableview.h"
#include "ui/trkrefreshnotdatasview.h"

#include <QPointer>

class QSNSearchModel;
class QSNWebViewClick;

// Search for articles ("文章", page 0) and self-media accounts ("青禾号",
// page 1): the field in the bar, the two result pages in the pager below,
// 20 results a page. A submit searches the kind of the page in view.
class QSNSearchViewController : public QSBaseViewController,
                                public QSNSeachViewDelegate,
                                public qh::TableViewDataSource,
                                public qh::TableViewDelegate
{
    Q_OBJECT
public:
    static inline const QString kClassName = QStringLiteral("QSNSearchViewController");
    static constexpr int kPageSize = 20;
    static constexpr qreal kAuthorRowHeight = 70;

    explicit QSNSearchViewController(QWidget *parent = nullptr);
    ~QSNSearchViewController() override;

    void __initViewAndData() override;

    // --- pager -----------------------------------------------------------
    qint64 columnNumber() override { return 2; }
    QSNSeachViewCell *orderListSlideView(QSNSeachView *slideView, quint64 index) override;
    void slideVisibleView(QSNSeachViewCell *cell, quint64 index) override;

    // One request of page `page` for the kind `index` into `cell`.
    void requestNetWorkWithPage(qint64 page, QSNSeachViewCell *cell, qint64 index);

    // --- tables ----------------------------------------------------------
    int numberOfRows(qh::TableView *table, int section) override;
    qh::TableViewCell *cellForRow(qh::TableView *table, const qh::IndexPath &indexPath) override;
    qreal heightForRow(qh::TableView *table, const qh::IndexPath &indexPath) override;
    void didSelectRow(qh::TableView *table, const qh::IndexPath &indexPath) override;

    void __followWithIndexPath(const qh::IndexPath &indexPath);
    // `record`: the row as it was tapped (it may have moved since).
    void __changeCollectionDataSourceWithIndexPath(const qh::IndexPath &indexPath,
                                                   const QSNDefaultResultPtr &record = {});

    [[nodiscard]] QSNSearchFieldView *searchView() const { return m_searchView; }
    [[nodiscard]] QSNSearchModel *model() const { return m_model; }
    [[nodiscard]] QSNSeachView *searchTableView() const { return m_searchTableView; }
    [[nodiscard]] TRKRefreshNotDatasView *searchNotDatasView() const { return m_notDatasView; }
    [[nodiscard]] bool hasKeyword() const { return m_hasKeyword; }
    [[nodiscard]] QString keyword() const { return m_keyword; }
    [[nodiscard]] QSNSeachViewCell *aCell() const { return m_aCell; }
    [[nodiscard]] qint64 pageIndex() const { return m_pageIndex; }

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void submit(const QString &text);
    void reloadPager();
    // The kind whose rows a table shows: the page it stands at.
    [[nodiscard]] static qint64 kindOf(const qh::TableView *table);

    QPointer<QSNSearchFieldView> m_searchView;
    QSNWebViewClick *m_webViewClick = nullptr;
    QSNSearchModel *m_model = nullptr;
    QPointer<QSNSeachView> m_searchTableView;
    QPointer<TRKRefreshNotDatasView> m_notDatasView;
    QString m_keyword;
    bool m_hasKeyword = false;
    QPointer<QSNSeachViewCell> m_aCell;
    qint64 m_pageIndex = 0;
    // Per kind: whether a reply for the current keyword was dropped, so the
    // page asks again when it comes into view.
    bool m_stale[2] = {false, false};
    // Per kind: the keyword the rows shown were found for.
    QString m_listKeyword[2];
};
