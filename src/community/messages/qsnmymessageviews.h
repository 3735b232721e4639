#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class ActivityIndicatorView;

namespace qh {
class TableView;
} // namespace qh

// The send bar at the foot of a chat: the input and the send button.
class QSNSendMyMessagerView : public QWidget
{
    Q_OBJECT
public:
    static QSNSendMyMessagerView *loadView();

    QPlainTextEdit *intputTextView = nullptr;
    QPushButton *sendButton = nullptr;

protected:
    explicit QSNSendMyMessagerView(QWidget *parent = nullptr);
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

// The strip over the top of a chat that spins while older messages load.
class QSNMsssagerLoadView : public QWidget
{
    Q_OBJECT
public:
    static QSNMsssagerLoadView *loadView();

    ActivityIndicatorView *activityView = nullptr;

    void messagerStartLoadData();
    void messagerFinishLoadData();

protected:
    explicit QSNMsssagerLoadView(QWidget *parent = nullptr);
    void resizeEvent(QResizeEvent *event) override;
};

// The notice above a chat whose other party the user has blocked.
class QSNMyMessagerHeadView : public QWidget
{
    Q_OBJECT
public:
    static QSNMyMessagerHeadView *loadView();
    static inline const QString kNotice = QStringLiteral("你已屏蔽对方，将不再收到对方的私信");

protected:
    explicit QSNMyMessagerHeadView(QWidget *parent = nullptr);
    void paintEvent(QPaintEvent *event) override;
};

// The chat's own view: the conversation table and the send bar below it.
class QSNMyMessageView : public QWidget
{
    Q_OBJECT
public:
    explicit QSNMyMessageView(const QRectF &frame, QWidget *parent = nullptr);

    qh::TableView *tableView = nullptr;
    QSNSendMyMessagerView *sendView = nullptr;

private:
    void _configuse();
};
