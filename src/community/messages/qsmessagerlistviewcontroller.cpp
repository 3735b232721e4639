/*
 * Shows the conversation list: a table filled page by page from the message service's "msgList"
 * call through the shared pull-to-refresh and load-more handlers, with an empty-state view when
 * the first page is empty. __requestNetworking notes the session it asked with, registers the
 * request with TRKPaging, and lands the reply through a clear step and an apply step.
 * viewWillAppear and __updateData start a header refresh when a chat sent a message or the login
 * changed, while a logout notification empties the list at once. A row pushes a chat page; the bar
 * button pushes the block list.
 */
#include "community/messages/qsmessagerlistviewcontroller.h"

#include "community/messages/qsnmessagecells.h"
#include "community/messages/qsnmymessageviewcotroller.h"
#include "community/messages/qsnshieldindlistviewcontroller.h"

#include "core/appuserinformation.h"
#include "core/qscommon.h"
#include "core/qsnreplyenvelope.h"
#include "platform/base/appconfig.h"
#include "platform/base/notificationcenter.h"
#include "platform/widgets/progresshud.h"
#include "platform/views/navigationstack.h"
#include "platform/views/screenmetrics.h"
#include "ui/trknavigationbuttonitem.h"
#include "ui/trkpaging.h"
#include "ui/trkrefresh.h"
#include "ui/trkrefreshnotdatasview.h"
#include "ui/uiscrollviewtrkrefresh.h"

#include <utility>

namespace {
const QString kCellIdentifier = QStringLiteral("QSNMessageListCell");
} // namespace

QSMessagerListViewController::QSMessagerListViewController(QWidget *parent)
    : QSBaseViewController(parent)
{
    setHidesBottomBarWhenPushed(true);
}

QSMessagerListViewController::~QSMessagerListViewController()
{
    // The observer and the table's data source and delegate are cleared so nothing calls into a
    // page being destroyed.
    qh::NotificationCenter::defaultCenter()->removeObserver(this);
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
}

void QSMessagerListViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    setTitle(QStringLiteral("私信"));
    _initViewAndData();
}

void QSMessagerListViewController::_initViewAndData()
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    m_tableView = new qh::TableView(qh::TableView::Style::Plain, this);
    m_tableView->setGeometry(rect());
    // Cells come from this factory with a transparent background so the page's white shows
    // through.
    m_tableView->registerCell(kCellIdentifier, [] {
        auto *cell = new QSNMessageListCell(kCellIdentifier);
        cell->setBackgroundColor(Qt::transparent);
        return cell;
    });

    // Sized to the table at creation; showEmptyView and resizeEvent size it again later.
    m_notDatasView = new TRKRefreshNotDatasView(
        QRectF(0, 0, qh::ScreenMetrics::width(), m_tableView->height()), this);
    m_notDatasView->setNotDataType(7);
    m_notDatasView->hide();

    m_model = new QSMessagerListModel(this);
    m_tableView->setDelegate(this);
    m_tableView->setDataSource(this);
    QSCommon::setExtraCellLineHidden(m_tableView);

    // The refresh handlers and the logout observer hold only a guarded pointer and do nothing once
    // the page is gone.
    QPointer<QSMessagerListViewController> self(this);
    auto request = [self](long page) {
        if (self)
            self->__requestNetworking(page);
    };
    // One handler serves both pull-down and load-more; the page number it is given tells them
    // apart.
    UIScrollViewTRKRefresh::configusePullToRefreshAndLoadMoreWithRefreshActionHandler(m_tableView, request, request);
    // However the session ended, the conversations were its user's: they
    // go at once, also while the list is in front or under a chat.
    qh::NotificationCenter::defaultCenter()->addObserver(this, AppUserInformation::kLogoutNotification,
                                                         [self](const qh::Notification &) {
                                                             if (self)
                                                                 self->showLoggedOut();
                                                         });
}

void QSMessagerListViewController::showLoggedOut()
{
    if (!m_tableView)
        return;
    // A page asked for the session that ended lands nowhere.
    TRKPaging *paging = TRKPaging::of(m_tableView);
    // Fails the request still in flight before the paging state is reset; the rows are then
    // emptied and the empty view shown.
    if (paging->pending().isValid())
        TRKPaging::failed(m_tableView, paging->pending(), QString());
    paging->reset();
    m_model->datas().clear();
    m_tableView->reloadData();
    showEmptyView(true);
}

void QSMessagerListViewController::viewWillAppear(bool animated)
{
    QSBaseViewController::viewWillAppear(animated);
    TRKNavigationButtonItem::buttonItemTitle(QStringLiteral("屏蔽列表"), this,
                                             &QSMessagerListViewController::_showShieldindList, 1);
    // Back from a chat that sent something: the list shows the new last
    // message, as a pull-down would bring it.
    // Back after another login: that user's conversations.
    const bool otherSession = AppUserInformation::isLogin() && m_askedWith.changed();
    // std::exchange reads and clears the flag in one step, so one sent message brings one refresh.
    if ((std::exchange(m_conversationsChanged, false) || otherSession) && m_tableView) {
        if (TRKRefresh *header = UIScrollViewTRKRefresh::pullRefresh(m_tableView))
            header->autoRefresh();
    }
}

void QSMessagerListViewController::resizeEvent(QResizeEvent *event)
{
    QSBaseViewController::resizeEvent(event);
    if (m_tableView)
        m_tableView->setGeometry(rect());
    if (m_notDatasView)
        m_notDatasView->setGeometry(0, 0, width(), height());
}

void QSMessagerListViewController::showEmptyView(bool show)
{
    if (!m_notDatasView)
        return;
    if (show) {
        // Takes the table's height, which resizeEvent keeps equal to the page's.
        m_notDatasView->setGeometry(0, 0, width(), m_tableView->height());
        m_notDatasView->show();
        m_notDatasView->raise();
    } else {
        m_notDatasView->hide();
    }
}

void QSMessagerListViewController::__updateData()
{
    // Does nothing while the session asked with is unchanged, so calls from other pages don't
    // reload the same user's list.
    if (!m_tableView || !m_askedWith.changed())
        return;
    if (TRKRefresh *header = UIScrollViewTRKRefresh::pullRefresh(m_tableView))
        header->autoRefresh();
}

void QSMessagerListViewController::__requestNetworking(qint64 page)
{
    if (!m_tableView)
        return;
    // Notes the current session before sending, so later changed() checks compare against the
    // session of this request.
    m_askedWith.asked();
    // asked carries the page number and whether it is a refresh; every reply path hands it back to
    // TRKPaging.
    const TRKPaging::Request asked = TRKPaging::asking(m_tableView, page);
    QPointer<QSMessagerListViewController> self(this);
    m_model->GET(
        qh::AppConfig::instance().messageUrl(QStringLiteral("msgList")), {{QStringLiteral("page"), QString::number(page)}},
        [self, asked](const QVariant &reply) {
            if (!self || !self->m_tableView)
                return;
            // A refusal is no empty list: the conversations shown (and the
            // notice, or its absence) stay as they were.
            const bool refused = QSNReplyEnvelope::errcode(reply) != 0;
            const QVariant data = QSNReplyEnvelope::data(reply);
            // Anything other than a non-empty list counts as empty, a missing or wrongly typed
            // data field included.
            const bool empty = data.typeId() != QMetaType::QVariantList || data.toList().isEmpty();
            QSMessagerListViewController *page = self;
            // A refusal passes an empty error string instead of nullopt; of the two steps, the
            // first clears the model and the second applies the data and returns true only for an
            // empty first page.
            TRKPaging::land(page->m_tableView, asked, refused ? std::optional<QString>(QString()) : std::nullopt,
                            {[page] { page->m_model->datas().clear(); },
                             [page, asked, data, empty] {
                                 // An empty later page hides the empty view rather than showing
                                 // it.
                                 page->showEmptyView(empty && asked.isRefresh());
                                 page->m_model->setResult(data);
                                 page->m_tableView->reloadData();
                                 return empty && asked.isRefresh();
                             }});
        },
        [self, asked](const QString &message) {
            // Returns when the page is gone or when TRKPaging::failed returns false for this
            // request, so such a failure shows nothing.
            if (!self || !self->m_tableView || !TRKPaging::failed(self->m_tableView, asked, QString()))
                return;
            // The rows stay; the user hears why nothing new came. Only the
            // page in front speaks.
            if (self->isAppearing())
                qh::ProgressHud::showError(message, self->window());
        });
}

qreal QSMessagerListViewController::rowHeight()
{
    const float h = float(qh::ScreenMetrics::height());
    // Screens taller than 480 scale against 568: a 667-high screen gives 75 × 667 / 568 ≈ 88.1;
    // 480 or less keeps 75.
    const float k = h > 480 ? h / 568.0f : 1.0f;
    return qreal(75.0f * k);
}

int QSMessagerListViewController::numberOfRows(qh::TableView *, int)
{
    return int(m_model->datas().size());
}

qh::TableViewCell *QSMessagerListViewController::cellForRow(qh::TableView *table, const qh::IndexPath &indexPath)
{
    auto *cell = static_cast<QSNMessageListCell *>(table->dequeueReusableCell(kCellIdentifier, indexPath));
    // QList::value gives a default, null record for an out-of-range row instead of asserting.
    cell->setCellResult(m_model->datas().value(indexPath.row));
    return cell;
}

qreal QSMessagerListViewController::heightForRow(qh::TableView *, const qh::IndexPath &)
{
    return rowHeight();
}

void QSMessagerListViewController::didSelectRow(qh::TableView *table, const qh::IndexPath &indexPath)
{
    // The badge goes at once on tap, before the chat page opens.
    if (auto *cell = qobject_cast<QSNMessageListCell *>(table->cellForRow(indexPath)))
        cell->badgeNumberLabel->hide();
    table->deselectRow(indexPath, true);
    const QSMessagerListResultPtr record = m_model->datas().value(indexPath.row);
    if (!record)
        return;
    auto *chat = new QSNMyMessageViewCotroller;
    chat->setUid(record->touid());
    chat->setNickname(record->username());
    // The connection has this page as its context, so it ends when the page is destroyed and the
    // lambda never runs on a dead page.
    connect(chat, &QSNMyMessageViewCotroller::messageSent, this, [this] { m_conversationsChanged = true; });
    // Without a navigation stack nothing would own the new page, so it is deleted.
    if (qh::NavigationStack *stack = navigationStack())
        stack->pushPage(chat, true);
    else
        delete chat;
}

void QSMessagerListViewController::_showShieldindList()
{
    auto *page = new QSNShieldindListViewController;
    if (qh::NavigationStack *stack = navigationStack())
        stack->pushPage(page, true);
    else
        delete page;
}
