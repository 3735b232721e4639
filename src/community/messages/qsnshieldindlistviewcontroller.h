#pragma once

#include "community/messages/qsnmessagemodels.h"
#include "core/qsnsessionmark.h"
#include "platform/views/tableview.h"
#include "shell/qsbaseviewcontroller.h"

#include <QPointer>

class TRKRefreshNotDatasView;

// "屏蔽列表": the users the logged-in user blocked from private messages,
// each with a button that unblocks them.
class QSNShieldindListViewController : public QSBaseViewController,
                                       public qh::TableViewDataSource,
                                       public qh::TableViewDelegate,
                                       public QSNUpdateDataPage
{
    Q_OBJECT
    Q_INTERFACES(QSNUpdateDataPage)
public:
    static inline const QString kClassName = QStringLiteral("QSNShieldindListViewController");
    static constexpr qreal kRowHeight = 65;

    explicit QSNShieldindListViewController(QWidget *parent = nullptr);
    ~QSNShieldindListViewController() override;

    void _requestNetworking(qint64 page);
    // The blocks are the session's: a new login asks for them again.
    void __updateData() override;
    void _removeShieldWithIndexPath(const qh::IndexPath &indexPath);
    // A block (or its end) of `uid` the service took, from here or a chat.
    void blockChanged(const QString &uid, bool blocked);

    [[nodiscard]] qh::TableView *tableView() const { return m_tableView; }
    [[nodiscard]] QSNShieldindListModel *model() const { return m_model; }

    int numberOfRows(qh::TableView *table, int section) override;
    qh::TableViewCell *cellForRow(qh::TableView *table, const qh::IndexPath &indexPath) override;
    qreal heightForRow(qh::TableView *table, const qh::IndexPath &indexPath) override;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _initViewAndData();
    // Nobody blocked: the list says so instead of staying a white page.
    void showEmptyViewIfEmpty();

    QPointer<qh::TableView> m_tableView;
    QPointer<TRKRefreshNotDatasView> m_notDatasView;
    QSNShieldindListModel *m_model = nullptr;
    QSNSessionMark m_askedWith;
};
