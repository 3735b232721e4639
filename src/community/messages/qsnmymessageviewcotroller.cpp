#include "community/messages/qsnmymessageviewcotroller.h"

#include "platform/views/pictures.h"
#include "community/messages/qsnchatcell.h"
#include "community/messages/qsnmymessageviews.h"

#include "core/qsnchange.h"
#include "core/qsnreplyenvelope.h"
#include "pageparts/rows/qsnfoundfeach.h"
#include "platform/base/appconfig.h"
#include "platform/base/notificationcenter.h"
#include "platform/base/theme.h"
#include "platform/views/barbutton.h"
#include "platform/views/desktopkeys.h"
#include "platform/views/gestures.h"
#include "platform/views/navigationbar.h"
#include "platform/views/navigationstack.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/actionsheet.h"
#include "platform/widgets/keyboardevents.h"
#include "platform/widgets/progresshud.h"
#include "ui/rowkit.h"
#include "ui/trknavigationbuttonitem.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>

Q_DECLARE_LOGGING_CATEGORY(lcMessages)

namespace {
const QString kLeftCell = QStringLiteral("QSNLeftChatCell");
const QString kRightCell = QStringLiteral("QSNRightChatCell");
const QColor kPlaceholderColor(153, 153, 153);

void setBarPicture(QWidget *item, const QString &imageName)
{
    if (auto *button = qobject_cast<qh::BarButton *>(item))
        button->setPicture(QPixmap::fromImage(qh::Pictures::image(imageName)));
}

// A load ends its own overlay ("加载中", or a resend's "重发中"); a message
// shown meanwhile (a refused send) keeps its time.
void endSpinner()
{
    if (qh::ProgressHud::waitShows())
        qh::ProgressHud::dismiss();
}

void setInputText(QPlainTextEdit *input, const QString &text, const QColor &color)
{
    QPalette pal = input->palette();
    pal.setColor(QPalette::Text, color);
    input->setPalette(pal);
    input->setPlainText(text);
}
} // namespace

QSNMyMessageViewCotroller::QSNMyMessageViewCotroller(QWidget *parent)
    : QSBaseViewController(parent)
{
    setHidesBottomBarWhenPushed(true);
    auto *center = qh::NotificationCenter::defaultCenter();
    center->addObserver(this, qh::KeyboardEvent::WillShow,
                        [this](const qh::Notification &n) { showOpenKeyboard(n); });
    center->addObserver(this, qh::KeyboardEvent::WillHide,
                        [this](const qh::Notification &n) { showCloseKeyboard(n); });
    connect(QSNChangeState::instance(), &QSNChangeState::blockChanged, this, &QSNMyMessageViewCotroller::blockChanged);
    // A page of the conversation made before the user blocked this user or
    // let them out tells the state from before: the state taken since goes
    // over it as it lands (the page shows it after).
    QSNFoundFeach::afterAnswersLand(this, [this](quint64 since) {
        if (!m_model)
            return;
        if (const std::optional<bool> blocked = QSNChangeState::instance()->blockedAfter(m_uid, since))
            m_model->setMyblock(*blocked ? 1 : 0);
    });
}

QSNMyMessageViewCotroller::~QSNMyMessageViewCotroller()
{
    qh::NotificationCenter::defaultCenter()->removeObserver(this);
    if (m_sheet)
        m_sheet->dismiss();
    if (qh::TableView *table = tableView()) {
        table->setDataSource(nullptr);
        table->setDelegate(nullptr);
    }
}

qh::TableView *QSNMyMessageViewCotroller::tableView() const
{
    return m_view ? m_view->tableView : nullptr;
}

QSNSendMyMessagerView *QSNMyMessageViewCotroller::sendView() const
{
    return m_view ? m_view->sendView : nullptr;
}

QPlainTextEdit *QSNMyMessageViewCotroller::inputView() const
{
    return m_view ? m_view->sendView->intputTextView : nullptr;
}

QPushButton *QSNMyMessageViewCotroller::sendButton() const
{
    return m_view ? m_view->sendView->sendButton : nullptr;
}

void QSNMyMessageViewCotroller::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    setTitle(m_nickname);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    m_isLoading = false;
    _initViewAndData();

    TRKNavigationButtonItem::buttonItemCustomWithImageName(QStringLiteral("icon50_more_red"), this,
                                                           &QSNMyMessageViewCotroller::__showShareButtonClickEvent, 1);
    setBarPicture(rightBarItem(), QStringLiteral("icon50_more_red"));
    TRKNavigationButtonItem::buttonItemCustomWithImageName(QStringLiteral("icon50_back_red"), this,
                                                           &QSNMyMessageViewCotroller::dismiss, 0);
    setBarPicture(leftBarItem(), QStringLiteral("icon50_back_red"));
}

void QSNMyMessageViewCotroller::_initViewAndData()
{
    const qreal w = qh::ScreenMetrics::width();
    const qreal h = qh::ScreenMetrics::height();

    m_shirldindView = QSNMyMessagerHeadView::loadView();
    m_shirldindView->setParent(this);
    m_shirldindView->setGeometry(0, 0, int(w), 40);
    m_shirldindView->hide();

    m_model = new QSNMyMessageModel(this);

    m_view = new QSNMyMessageView(QRectF(0, 0, w, h - 64), this);
    m_view->setAutoFillBackground(true);
    QPalette pal = m_view->palette();
    pal.setColor(QPalette::Window, Qt::white);
    m_view->setPalette(pal);

    qh::TableView *table = m_view->tableView;
    table->setDataSource(this);
    table->setDelegate(this);
    table->setSeparatorStyle(qh::TableView::SeparatorStyle::None);
    table->setBackgroundColor(QColor(242, 242, 242));
    table->setAllowsSelection(false);
    // The pull for older messages must work while the messages fit the table.
    table->setAlwaysBounceVertical(true);
    table->registerCell(kLeftCell, [] { return new QSNLeftChatCell(kLeftCell); });
    table->registerCell(kRightCell, [] { return new QSNRightChatCell(kRightCell); });
    connect(table, &qh::ScrollView::didEndDragging, this, &QSNMyMessageViewCotroller::scrollViewDidEndDragging);
    // The paging hears every gesture on the list from the start.
    TRKPaging::of(table);

    QPlainTextEdit *input = inputView();
    input->installEventFilter(this);
    setInputText(input, kPlaceholder, kPlaceholderColor);
    // The page is there to write: what the user types at once lands here.
    setFocusOnAppear(input);
    m_view->show();

    _configusePullToRefresh();

    connect(sendButton(), &QPushButton::clicked, this, [this] { _sendMessager(); });
    // Return sends, as the phone keyboard's send key does; Shift+Return
    // still starts a new line.
    qh::DesktopKeys::returnClicks(sendButton(), input);

    m_tableViewFrame = table->frame();
}

void QSNMyMessageViewCotroller::_configusePullToRefresh()
{
    m_msssagerLoadView = QSNMsssagerLoadView::loadView();
    m_msssagerLoadView->setParent(m_view);
    m_msssagerLoadView->setGeometry(0, 0, int(qh::ScreenMetrics::width()), 30);
    m_msssagerLoadView->hide();
    m_msssagerLoadView->raise();
    qh::ProgressHud::show(QStringLiteral("加载中"));
    _requestNetworking(1);
}

void QSNMyMessageViewCotroller::viewWillAppear(bool animated)
{
    QSBaseViewController::viewWillAppear(animated);
    setStatusBarStyle(StatusBarStyle::Default);
    qh::NavigationStack *stack = navigationStack();
    if (!stack || !stack->navigationBar())
        return;
    qh::NavigationBar *bar = stack->navigationBar();
    if (!m_barLookSaved) {
        m_barTitleFont = bar->titleLabel()->font();
        m_barLookSaved = true;
    }
    bar->titleLabel()->setFont(RowText::font(17.5));
    bar->setTitleColor(Qt::black);
    bar->setBackgroundColor(Qt::white);
}

void QSNMyMessageViewCotroller::viewWillDisappear(bool animated)
{
    QSBaseViewController::viewWillDisappear(animated);
    setStatusBarStyle(StatusBarStyle::LightContent);
    qh::NavigationStack *stack = navigationStack();
    if (!stack || !stack->navigationBar())
        return;
    qh::NavigationBar *bar = stack->navigationBar();
    // Back to the look every other page has.
    if (m_barLookSaved)
        bar->titleLabel()->setFont(m_barTitleFont);
    bar->setTitleColor(Qt::white);
    bar->setBackgroundColor(qh::brandColor());
}

void QSNMyMessageViewCotroller::_requestNetworking(qint64 page)
{
    // The list pages like every other: the newest messages are page 1, a
    // pull at the top asks for the page after the older ones held (page 1
    // again while none is: the first one failed), and the counter moves
    // only when a page lands.
    const TRKPaging::Request asked = TRKPaging::asking(tableView(), page);
    requestPage(asked);
}

void QSNMyMessageViewCotroller::__updateData()
{
    if (m_asked.changed())
        reloadFirstPage();
}

void QSNMyMessageViewCotroller::requestPage(const TRKPaging::Request &asked)
{
    m_isLoading = true;
    m_asked.asked();
    QPointer<QSNMyMessageViewCotroller> self(this);
    m_model->GET(
        qh::AppConfig::instance().messageUrl(QStringLiteral("chatList")),
        {{QStringLiteral("touid"), m_uid}, {QStringLiteral("page"), QString::number(asked.page)}},
        [self, asked](const QVariant &reply) {
            if (!self)
                return;
            qh::TableView *table = self->tableView();
            // A refusal is no conversation: the messages shown and the
            // blocked states stay as they were.
            const bool refused = QSNReplyEnvelope::errcode(reply) != 0;
            const TRKPaging::Landing landing = TRKPaging::land(
                table, asked, refused ? std::optional<QString>(QString()) : std::nullopt,
                {[self] { self->m_model->datas().clear(); },
                 [self, reply] {
                     self->m_model->setMessageResults(reply);
                     return false;
                 }});
            if (landing == TRKPaging::Landing::Refused) {
                // Said by the notice of a session the service no longer
                // knows, when it is one.
                const QString refusal = QSNReplyEnvelope::refusalText(reply, QStringLiteral("加载失败"));
                self->loadFailed(refusal, !refusal.isEmpty());
                return;
            }
            if (landing == TRKPaging::Landing::Stale)
                return;
            endSpinner();
            self->m_isLoading = false;
            self->m_msssagerLoadView->messagerFinishLoadData();
            table->reloadData();
            table->setContentInset(qh::EdgeInsets());
            if (landing == TRKPaging::Landing::Replace)
                self->setTableContentSize();
            self->isShieldindUser();
        },
        [self, asked](const QString &message) {
            if (self && TRKPaging::failed(self->tableView(), asked, QString()))
                self->loadFailed(message);
        });
}

void QSNMyMessageViewCotroller::loadFailed(const QString &message, bool tell)
{
    tableView()->reloadData();
    m_isLoading = false;
    m_msssagerLoadView->messagerFinishLoadData();
    // The rows stay and the pull can be tried again; the user hears why
    // nothing came. Only the page in front speaks.
    if (tell && isAppearing())
        qh::ProgressHud::showError(message.trimmed().isEmpty() ? QStringLiteral("加载失败") : message);
    else
        endSpinner();
}

void QSNMyMessageViewCotroller::setTableContentSize()
{
    qh::TableView *table = tableView();
    const qreal contentHeight = table->contentSize().height();
    const qreal tableHeight = table->frame().height();
    if (contentHeight > tableHeight)
        table->setContentOffset(QPointF(0, contentHeight - tableHeight), false);
}

QRectF QSNMyMessageViewCotroller::restingTableFrame() const
{
    if (m_model && m_model->myblock() == 1)
        return m_tableViewFrame.adjusted(0, 40, 0, 0);
    return m_tableViewFrame;
}

void QSNMyMessageViewCotroller::isShieldindUser()
{
    QPointer<QSNMyMessageViewCotroller> self(this);
    // After the current work, as the table's reload settles first.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_view)
            return;
        qh::TableView *table = self->tableView();
        if (self->m_model->myblock() == 1) {
            self->m_shirldindView->setParent(self->m_view);
            self->m_shirldindView->setGeometry(0, 0, int(qh::ScreenMetrics::width()), 40);
            self->m_shirldindView->show();
            self->m_shirldindView->raise();
            QRectF frame = self->m_tableViewFrame;
            frame.setY(40);
            frame.setHeight(self->m_tableViewFrame.height() - 40 - self->m_keyboardHeight);
            table->setFrame(frame);
        } else if (self->m_model->myblock() == 0) {
            self->m_shirldindView->hide();
            self->m_shirldindView->setParent(self);
            QRectF frame = self->m_tableViewFrame;
            frame.setHeight(self->m_tableViewFrame.height() - self->m_keyboardHeight);
            table->setFrame(frame);
        }
    });
    if (m_model->hisblock() == 1) {
        QPlainTextEdit *input = inputView();
        const bool hadKeys = input->hasFocus();
        setInputText(input, kHisBlockNotice, kPlaceholderColor);
        input->setReadOnly(true);
        input->setFocusPolicy(Qt::NoFocus);
        setFocusOnAppear(nullptr);
        // The notice is not a message: nothing may be sent from here on.
        m_sendLocked = true;
        sendButton()->setEnabled(false);
        // The keys go on to the conversation, which still scrolls.
        if (hadKeys) {
            input->clearFocus();
            qh::Page::focusFrontPage(this);
        }
    }
}

void QSNMyMessageViewCotroller::scrollViewDidEndDragging(bool willDecelerate)
{
    Q_UNUSED(willDecelerate)
    qh::TableView *table = tableView();
    const qreal y = table->contentOffset().y();
    if (!(y < 0 && -y > kPullDistance) || m_isLoading)
        return;
    // One pull asks once (a turn of the wheel, however many notches, is
    // one pull): a page that failed or came back empty waits for the next.
    TRKPaging *paging = TRKPaging::of(table);
    if (!paging->pullMayAct())
        return;
    const TRKPaging::Request asked = paging->beginLoadMore();
    if (!asked.isValid())
        return;
    paging->pullActed();
    m_msssagerLoadView->messagerStartLoadData();
    requestPage(asked);
    table->setContentInset(qh::EdgeInsets(0, 0, 40, 0));
}

qint64 QSNMyMessageViewCotroller::pageNumber() const
{
    const TRKPaging *paging = m_view ? TRKPaging::find(m_view->tableView) : nullptr;
    return paging ? paging->nextPage() - 1 : 0;
}

void QSNMyMessageViewCotroller::reloadFirstPage()
{
    _requestNetworking(1);
}

void QSNMyMessageViewCotroller::setSending(bool sending)
{
    m_sending = sending;
    if (QPushButton *button = sendButton())
        button->setEnabled(!m_sending && !m_sendLocked);
}

void QSNMyMessageViewCotroller::_sendMessager()
{
    // One message per tap: a second tap (or Return) while the message is
    // on its way would send it again.
    if (m_sendLocked || m_sending)
        return;
    QPlainTextEdit *input = inputView();
    const QString text = input->toPlainText();
    if (text.isEmpty() || text == kPlaceholder) {
        qh::ProgressHud::showError(QStringLiteral("请您输入内容"));
        return;
    }
    QPointer<QSNMyMessageViewCotroller> self(this);
    QSNChange::Order order;
    order.url = qh::AppConfig::instance().messageUrl(QStringLiteral("send"));
    order.parameters = {{QStringLiteral("touid"), m_uid}, {QStringLiteral("text"), text}};
    order.key = QStringLiteral("chat\n") + m_uid;
    order.page = this;
    // No answer: the newest page says whether the service kept it (a
    // message of these words not shown here before).
    QStringList shown;
    for (const QSNMyMessageResultPtr &message : m_model->datas()) {
        if (message && message->msgfrom() == 0)
            shown << message->id();
    }
    order.readBack = QSNChange::ReadBack{
        qh::AppConfig::instance().messageUrl(QStringLiteral("chatList")),
        {{QStringLiteral("touid"), m_uid}, {QStringLiteral("page"), QStringLiteral("1")}},
        [text, shown](const QVariant &reply) { return QSNMyMessageModel::holdsSent(reply, text, shown); }};
    order.ended = [self] {
        if (self)
            self->setSending(false);
    };
    order.acted = [self, text](const QSNChange::Outcome &outcome) {
        // A transport failure changes nothing (the service does not have
        // it, or could not be asked): the text stays to be sent again, and
        // the user hears why.
        if (!self || outcome.result == QSNChange::Result::Failed)
            return;
        // Taken or refused, the reloaded conversation shows whether the
        // service kept it; what the user wrote stays to be sent again when
        // refused.
        self->reloadFirstPage();
        if (!outcome.taken())
            return;
        Q_EMIT self->messageSent();
        if (!self)
            return;
        QPlainTextEdit *input = self->inputView();
        if (!self->m_sendLocked) {
            // Only what was sent leaves the input: what the user typed
            // while it was on its way is the next message.
            const QString now = input->toPlainText();
            if (now.startsWith(text)) {
                setInputText(input, now.mid(text.size()), Qt::black);
                input->moveCursor(QTextCursor::End);
            }
            if (!input->hasFocus())
                self->textViewDidEndEditing();
        }
    };
    order.told = [](const QSNChange::Outcome &outcome) {
        if (outcome.taken())
            return QSNChange::Told::nothing();
        if (outcome.result == QSNChange::Result::Refused)
            return QSNChange::Told::error(QSNReplyEnvelope::errmsgOr(outcome.reply, QStringLiteral("发送失败")));
        return QSNChange::defaultTold(outcome);
    };
    if (QSNChange::send(std::move(order)))
        setSending(true);
}

void QSNMyMessageViewCotroller::_msgResendWithId(const QString &messageId, const QString &text)
{
    QPointer<QSNMyMessageViewCotroller> self(this);
    QSNChange::Order order;
    order.url = qh::AppConfig::instance().messageUrl(QStringLiteral("send"));
    order.parameters = {{QStringLiteral("touid"), m_uid}, {QStringLiteral("id"), messageId}, {QStringLiteral("text"), text}};
    order.key = QStringLiteral("chat-resend\n") + messageId;
    order.page = this;
    order.wait = QStringLiteral("重发中");
    order.acted = [self](const QSNChange::Outcome &outcome) {
        qCDebug(lcMessages).noquote() << "responseObject" << outcome.message;
        if (!outcome.taken() || !self)
            return;
        self->reloadFirstPage();
        if (self)
            Q_EMIT self->messageSent();
    };
    order.told = [](const QSNChange::Outcome &outcome) {
        return outcome.taken() ? QSNChange::Told::nothing() : QSNChange::defaultTold(outcome);
    };
    QSNChange::send(std::move(order));
}

void QSNMyMessageViewCotroller::__showShareButtonClickEvent()
{
    _endTextViewEdit();
    if (m_sheet && m_sheet->isVisible())
        return;
    const QString title = m_model->myblock() == 0 ? QStringLiteral("屏蔽") : QStringLiteral("取消屏蔽");
    auto *sheet = new qh::ActionSheet(QString(), QStringLiteral("取消"), {title}, qh::ActionSheet::CancelFirst);
    QPointer<QSNMyMessageViewCotroller> self(this);
    sheet->setHandler([self](int index) {
        if (self)
            self->actionSheet(index);
    });
    m_sheet = sheet;
    sheet->show(window());
}

void QSNMyMessageViewCotroller::actionSheet(int buttonIndex)
{
    if (buttonIndex != 1)
        return;
    // The block (or its end) shows here and on the block list once the
    // service took it, also when the user left its wait.
    QSNChange::Order order = QSNChange::blockOrder(m_model->myblock() == 0, m_uid);
    order.page = this;
    order.wait = QStringLiteral("操作中");
    QSNChange::send(std::move(order));
}

void QSNMyMessageViewCotroller::blockChanged(const QString &uid, bool blocked)
{
    if (uid != m_uid || !m_model)
        return;
    m_model->setMyblock(blocked ? 1 : 0);
    isShieldindUser();
}

void QSNMyMessageViewCotroller::dismiss()
{
    if (qh::NavigationStack *stack = navigationStack())
        stack->popPage(true);
}

void QSNMyMessageViewCotroller::_endTextViewEdit()
{
    if (QPlainTextEdit *input = inputView())
        input->clearFocus();
}

int QSNMyMessageViewCotroller::numberOfRows(qh::TableView *, int)
{
    return m_model ? int(m_model->datas().size()) : 0;
}

qh::TableViewCell *QSNMyMessageViewCotroller::cellForRow(qh::TableView *table, const qh::IndexPath &indexPath)
{
    const QSNMyMessageResultPtr record = m_model->datas().value(indexPath.row);
    // Only the user's own messages are drawn on the right; any other
    // "msgfrom" shows as the other party's, so every row has a bubble.
    const bool mine = record && record->msgfrom() == 0;
    auto *cell = static_cast<QSNChatCell *>(table->dequeueReusableCell(mine ? kRightCell : kLeftCell, indexPath));
    cell->setCellData(record);
    QPointer<QSNMyMessageViewCotroller> self(this);
    cell->setChatCellMsgStateButtonBlock([self, record] {
        if (!record)
            return;
        qCDebug(lcMessages).noquote() << "result.id" << record->id();
        if (self)
            self->_msgResendWithId(record->id(), record->text());
    });
    return cell;
}

qreal QSNMyMessageViewCotroller::heightForRow(qh::TableView *, const qh::IndexPath &indexPath)
{
    const QSNMyMessageResultPtr record = m_model->datas().value(indexPath.row);
    return record ? QSNChatCell::cellHieght(*record).height() : 60;
}

bool QSNMyMessageViewCotroller::eventFilter(QObject *watched, QEvent *event)
{
    if (m_view && watched == inputView()) {
        if (event->type() == QEvent::FocusIn)
            textViewDidBeginEditing();
        else if (event->type() == QEvent::FocusOut)
            textViewDidEndEditing();
    }
    return QSBaseViewController::eventFilter(watched, event);
}

void QSNMyMessageViewCotroller::textViewDidBeginEditing()
{
    QPlainTextEdit *input = inputView();
    if (input->toPlainText() == kPlaceholder)
        setInputText(input, QString(), Qt::black);
    if (!m_tap)
        m_tap = qh::TapGesture::attach(tableView(), [this] { _endTextViewEdit(); });
}

void QSNMyMessageViewCotroller::textViewDidEndEditing()
{
    QPlainTextEdit *input = inputView();
    if (input->toPlainText().isEmpty())
        setInputText(input, kPlaceholder, kPlaceholderColor);
    if (m_tap)
        m_tap->deleteLater();
    m_tap = nullptr;
}

void QSNMyMessageViewCotroller::showOpenKeyboard(const qh::Notification &notification)
{
    // Inputs of other pages (one pushed over this chat) move nothing here.
    if (!m_view || !isAppearing())
        return;
    const QRect end = notification.userInfo.value(qh::KeyboardEvent::KeyFrameEnd).toRect();
    const double duration = notification.userInfo.value(qh::KeyboardEvent::KeyDuration).toDouble();
    m_keyboardHeight = end.height();
    QSNSendMyMessagerView *bar = sendView();
    QRect to = bar->geometry();
    to.moveTop(int(qh::ScreenMetrics::height() - 64 - 44 - m_keyboardHeight));
    auto *animation = new QPropertyAnimation(bar, "geometry", bar);
    animation->setDuration(int(duration * 1000));
    animation->setEndValue(to);
    animation->start(QAbstractAnimation::DeleteWhenStopped);

    // Unlike the bare frame, the table keeps below the blocked notice.
    QRectF frame = restingTableFrame();
    frame.setHeight(frame.height() - m_keyboardHeight);
    tableView()->setFrame(frame);
    const int rows = int(m_model->datas().size());
    if (rows > 0)
        tableView()->scrollToRow(qh::IndexPath{0, rows - 1}, qh::TableView::ScrollPosition::Bottom, false);
}

void QSNMyMessageViewCotroller::showCloseKeyboard(const qh::Notification &notification)
{
    if (!m_view || !isAppearing())
        return;
    const double duration = notification.userInfo.value(qh::KeyboardEvent::KeyDuration).toDouble();
    m_keyboardHeight = 0;
    const qreal w = qh::ScreenMetrics::width();
    QRectF frame(0, 0, w, qh::ScreenMetrics::height() - 108);
    if (m_model->myblock() == 1)
        frame.adjust(0, 40, 0, 0);
    tableView()->setFrame(frame);
    QSNSendMyMessagerView *bar = sendView();
    auto *animation = new QPropertyAnimation(bar, "geometry", bar);
    animation->setDuration(int(duration * 1000));
    animation->setEndValue(QRect(0, m_view->height() - 44, int(w), 44));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
