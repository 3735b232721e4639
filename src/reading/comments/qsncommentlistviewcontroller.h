#pragma once

#include "shell/qsbaseviewcontroller.h"
#include "platform/views/tableview.h"
#include "ui/trkrefreshnotdatasview.h"

#include <QPointer>

class QPushButton;
class QSNCommentListModel;

// The comments of one document, ten to a page, newest as the service
// orders them, with pull-to-refresh, load-more, likes and a button at the
// foot that writes a new comment.
class QSNCommentListViewController : public QSBaseViewController,
                                     public qh::TableViewDataSource,
                                     public qh::TableViewDelegate,
                                     public QSNUpdateDataPage
{
    Q_OBJECT
    Q_INTERFACES(QSNUpdateDataPage)
    Q_PROPERTY(QString docid READ docid WRITE setDocid)
public:
    static inline const QString kClassName = QStringLiteral("QSNCommentListViewController");
    static constexpr int kPageSize = 10;
    static constexpr int kWriteBarHeight = 44;

    explicit QSNCommentListViewController(QWidget *parent = nullptr);
    ~QSNCommentListViewController() override;

    [[nodiscard]] QString docid() const { return _docid; }
    void setDocid(const QString &docid) { _docid = docid; }

    void __initViewAndData() override;
    void __addResponseEvents() override;
    void __requestNetworking(qint64 page) override;
    void __updateData() override;
    void __setViewStyle();
    // The write button's action; the arguments are not read.
    void __postCommentWithUid(const QString &uid = {}, const QString &userName = {});

    int numberOfRows(qh::TableView *table, int section) override;
    qh::TableViewCell *cellForRow(qh::TableView *table, const qh::IndexPath &indexPath) override;
    qreal heightForRow(qh::TableView *table, const qh::IndexPath &indexPath) override;

    [[nodiscard]] qh::TableView *tableView() const { return _tableView; }
    [[nodiscard]] QSNCommentListModel *model() const { return _model; }
    [[nodiscard]] QPushButton *commentButton() const { return _commentButton; }
    // The no-comments view (kind 6) over the table.
    [[nodiscard]] TRKRefreshNotDatasView *commentsEmptyView() const { return _notDatasView; }

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Sends `text` with the session's token of the moment; a reply asking
    // for a login leads there and sends the same text once it succeeds.
    void postComment(const QString &text);
    void layoutViews();
    void showNotDatasView(bool show);

    QPointer<qh::TableView> _tableView;
    QSNCommentListModel *_model = nullptr;
    QPushButton *_commentButton = nullptr;
    QWidget *m_writeBar = nullptr;
    QPointer<TRKRefreshNotDatasView> _notDatasView;
    QString _docid;
};
