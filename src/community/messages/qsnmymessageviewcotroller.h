#pragma once

#include "community/messages/qsnmessagemodels.h"
#include "core/qsnsessionmark.h"
#include "community/messages/qsnmymessageviews.h"
#include "platform/views/gestures.h"
#include "platform/widgets/actionsheet.h"
#include "platform/views/tableview.h"
#include "shell/qsbaseviewcontroller.h"
#include "ui/trkpaging.h"

#include <QFont>
#include <QPointer>

class QPlainTextEdit;
class QPushButton;

namespace qh {
struct Notification;
} // namespace qh

// One private conversation with another user: the messages as bubbles,
// newest at the bottom, older pages by pulling the list down past its top,
// a send bar, resending of undelivered messages, and blocking or
// unblocking the other user from the sheet behind the right bar button.
class QSNMyMessageViewCotroller : public QSBaseViewController,
                                  public qh::TableViewDataSource,
                                  public qh::TableViewDelegate,
                                  public QSNUpdateDataPage
{
    Q_OBJECT
    Q_INTERFACES(QSNUpdateDataPage)
    Q_PROPERTY(QString uid READ uid WRITE setUid)
    Q_PROPERTY(QString nickname READ nickname WRITE setNickname)
public:
    static inline const QString kClassName = QStringLiteral("QSNMyMessageViewCotroller");
    static inline const QString kPlaceholder = QStringLiteral("说点什么");
    static inline const QString kHisBlockNotice = QStringLiteral("对方已将你屏蔽");
    // How far the list must be pulled past its top to load older messages.
    static constexpr qreal kPullDistance = 40;

    explicit QSNMyMessageViewCotroller(QWidget *parent = nullptr);
    ~QSNMyMessageViewCotroller() override;

    [[nodiscard]] QString uid() const { return m_uid; }
    void setUid(const QString &uid) { m_uid = uid; }
    [[nodiscard]] QString nickname() const { return m_nickname; }
    void setNickname(const QString &nickname) { m_nickname = nickname; }

    // The last page of older messages the rows hold (0 before the first).
    [[nodiscard]] qint64 pageNumber() const;
    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] QRectF tableViewFrame() const { return m_tableViewFrame; }
    [[nodiscard]] QSNMyMessageModel *model() const { return m_model; }
    [[nodiscard]] QSNMyMessageView *messageView() const { return m_view; }
    [[nodiscard]] qh::TableView *tableView() const;
    [[nodiscard]] QSNSendMyMessagerView *sendView() const;
    [[nodiscard]] QPlainTextEdit *inputView() const;
    [[nodiscard]] QPushButton *sendButton() const;
    [[nodiscard]] QSNMyMessagerHeadView *shirldindView() const { return m_shirldindView; }
    [[nodiscard]] QSNMsssagerLoadView *msssagerLoadView() const { return m_msssagerLoadView; }
    // The block sheet while it shows.
    [[nodiscard]] qh::ActionSheet *blockSheet() const { return m_sheet; }

    void _requestNetworking(qint64 page);
    // The conversation is the session's: a new login shows it again from
    // its newest page.
    void __updateData() override;
    void _sendMessager();
    void _msgResendWithId(const QString &messageId, const QString &text);
    void isShieldindUser();
    void setTableContentSize();
    void __showShareButtonClickEvent();
    void dismiss();
    void _endTextViewEdit();

    // Table.
    int numberOfRows(qh::TableView *table, int section) override;
    qh::TableViewCell *cellForRow(qh::TableView *table, const qh::IndexPath &indexPath) override;
    qreal heightForRow(qh::TableView *table, const qh::IndexPath &indexPath) override;
    void scrollViewDidEndDragging(bool willDecelerate);

    // Input.
    void textViewDidBeginEditing();
    void textViewDidEndEditing();
    void showOpenKeyboard(const qh::Notification &notification);
    void showCloseKeyboard(const qh::Notification &notification);

Q_SIGNALS:
    // The service took a message (sent or resent) in this conversation.
    void messageSent();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _initViewAndData();
    void _configusePullToRefresh();
    void actionSheet(int buttonIndex);
    // A block (or its end) of `uid` the service took, from here or the
    // block list.
    void blockChanged(const QString &uid, bool blocked);
    void reloadFirstPage();
    void requestPage(const TRKPaging::Request &asked);
    void setSending(bool sending);
    // A load that brought nothing: the rows stay, the user is told (unless
    // told otherwise already).
    void loadFailed(const QString &message, bool tell = true);
    // Where the table sits with no keyboard, below the notice while it shows.
    [[nodiscard]] QRectF restingTableFrame() const;

    QString m_uid;
    QString m_nickname;
    bool m_isLoading = false;
    bool m_sendLocked = false;
    // A message is on its way: the send button waits for its answer.
    bool m_sending = false;
    qreal m_keyboardHeight = 0;
    QRectF m_tableViewFrame;
    QSNSessionMark m_asked;
    QSNMyMessageModel *m_model = nullptr;
    QSNMyMessageView *m_view = nullptr;
    QPointer<QSNMyMessagerHeadView> m_shirldindView;
    QSNMsssagerLoadView *m_msssagerLoadView = nullptr;
    QPointer<qh::TapGesture> m_tap;
    QPointer<qh::ActionSheet> m_sheet;
    // The bar's look before this page changed it, put back on leaving.
    QFont m_barTitleFont;
    bool m_barLookSaved = false;
};
