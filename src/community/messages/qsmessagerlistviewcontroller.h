#pragma once

#include "community/messages/qsnmessagemodels.h"
#include "core/qsnsessionmark.h"
#include "platform/views/tableview.h"
#include "shell/qsbaseviewcontroller.h"
#include "ui/trkrefreshnotdatasview.h"

#include <QPointer>

// "私信": the user's conversations, one row per other user, newest first as
// the service orders them. A row opens the chat; the bar button opens the
// block list.
class QSMessagerListViewController : public QSBaseViewController,
                                     public qh::TableViewDataSource,
                                     public qh::TableViewDelegate,
                                     public QSNUpdateDataPage
{
    Q_OBJECT
    Q_INTERFACES(QSNUpdateDataPage)
public:
    static inline const QString kClassName = QStringLiteral("QSMessagerListViewController");

    explicit QSMessagerListViewController(QWidget *parent = nullptr);
    ~QSMessagerListViewController() override;

    void __requestNetworking(qint64 page) override;
    // The conversations are the session's: a new login refreshes them.
    void __updateData() override;
    void _showShieldindList();

    [[nodiscard]] qh::TableView *tableView() const { return m_tableView; }
    [[nodiscard]] QSMessagerListModel *model() const { return m_model; }
    // The "当前暂没消息" view, in the page while the first page is empty.
    [[nodiscard]] TRKRefreshNotDatasView *messagesEmptyView() const { return m_notDatasView; }
    // 75 points scaled with the screen's height.
    [[nodiscard]] static qreal rowHeight();

    int numberOfRows(qh::TableView *table, int section) override;
    qh::TableViewCell *cellForRow(qh::TableView *table, const qh::IndexPath &indexPath) override;
    qreal heightForRow(qh::TableView *table, const qh::IndexPath &indexPath) override;
    void didSelectRow(qh::TableView *table, const qh::IndexPath &indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _initViewAndData();
    void showEmptyView(bool show);
    // Nobody's conversations: the session ended.
    void showLoggedOut();

    QPointer<qh::TableView> m_tableView;
    QPointer<TRKRefreshNotDatasView> m_notDatasView;
    QSMessagerListModel *m_model = nullptr;
    QSNSessionMark m_askedWith;
    // A chat opened from here sent a message: its row's preview is old.
    bool m_conversationsChanged = false;
};
