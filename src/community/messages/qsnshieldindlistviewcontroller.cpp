#include "community/messages/qsnshieldindlistviewcontroller.h"

#include "community/messages/qsnmessagecells.h"

#include "core/qsnchange.h"
#include "core/qscommon.h"
#include "core/qsnreplyenvelope.h"
#include "platform/base/appconfig.h"
#include "pageparts/rows/qsnfoundfeach.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/progresshud.h"
#include "ui/trkpaging.h"
#include "ui/trkrefreshnotdatasview.h"
#include "ui/uiscrollviewtrkrefresh.h"

#include <QLabel>

namespace {
const QString kCellIdentifier = QStringLiteral("cell");
} // namespace

QSNShieldindListViewController::QSNShieldindListViewController(QWidget *parent)
    : QSBaseViewController(parent)
{
    setHidesBottomBarWhenPushed(true);
    connect(QSNChangeState::instance(), &QSNChangeState::blockChanged, this,
            &QSNShieldindListViewController::blockChanged);
    // An answer made before a user was let out of the list still lists
    // them: they go as the answer lands (the rows are shown after).
    QSNFoundFeach::afterAnswersLand(this, [this](quint64 since) {
        if (!m_model)
            return;
        const QSNChangeState *states = QSNChangeState::instance();
        m_model->datas().removeIf([states, since](const QSNShieldindListResultPtr &r) {
            return r && states->blockedAfter(r->touid(), since) == false;
        });
    });
}

QSNShieldindListViewController::~QSNShieldindListViewController()
{
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
}

void QSNShieldindListViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    setTitle(QStringLiteral("屏蔽列表"));
    _initViewAndData();
}

void QSNShieldindListViewController::_initViewAndData()
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    m_tableView = new qh::TableView(qh::TableView::Style::Plain, this);
    m_tableView->setGeometry(rect());
    m_tableView->registerCell(kCellIdentifier, [] { return new QSNShieldindListCell(kCellIdentifier); });
    QSCommon::setExtraCellLineHidden(m_tableView);
    m_tableView->setDelegate(this);
    m_tableView->setDataSource(this);
    m_model = new QSNShieldindListModel(this);
    // Inside the table, so a pull on it still refreshes.
    m_notDatasView = new TRKRefreshNotDatasView(QRectF(0, 0, width(), height()), m_tableView);
    m_notDatasView->setNotDataType(TRKRefreshNotDatasView::NoData);
    m_notDatasView->hide();

    QPointer<QSNShieldindListViewController> self(this);
    auto request = [self](long page) {
        if (self)
            self->_requestNetworking(page);
    };
    UIScrollViewTRKRefresh::configusePullToRefreshAndLoadMoreWithRefreshActionHandler(m_tableView, request, request);
}

void QSNShieldindListViewController::resizeEvent(QResizeEvent *event)
{
    QSBaseViewController::resizeEvent(event);
    if (m_tableView)
        m_tableView->setGeometry(rect());
    if (m_notDatasView)
        m_notDatasView->setGeometry(0, 0, width(), height());
}

void QSNShieldindListViewController::showEmptyViewIfEmpty()
{
    if (!m_notDatasView)
        return;
    m_notDatasView->setVisible(m_model->datas().isEmpty());
    if (m_notDatasView->isVisible())
        m_notDatasView->raise();
}

void QSNShieldindListViewController::_requestNetworking(qint64 page)
{
    // The service has no pages: every request is for the whole list. The
    // paging still knows which request is out, so an answer a later pull
    // overtook is dropped.
    const TRKPaging::Request request = TRKPaging::asking(m_tableView, page);
    if (!request.isValid())
        return;
    m_askedWith.asked();
    QPointer<QSNShieldindListViewController> self(this);
    m_model->GET(
        qh::AppConfig::instance().messageUrl(QStringLiteral("blocklist")), {},
        [self, request](const QVariant &reply) {
            if (!self || !self->m_tableView)
                return;
            qh::TableView *table = self->m_tableView;
            // A refusal keeps the rows and says nothing: the list never
            // reads the reply's "errmsg".
            const bool refused = QSNReplyEnvelope::errcode(reply) != 0;
            const TRKPaging::Landing landing = TRKPaging::land(
                table, request, refused ? std::optional<QString>(QString()) : std::nullopt,
                {[self] { self->m_model->datas().clear(); },
                 [self, &reply] {
                     // The reply is always the whole list, so a load-more
                     // replaces the rows as a refresh does (appending would
                     // list users twice), and after it there is never more.
                     self->m_model->datas().clear();
                     self->m_model->setResults(reply);
                     return true;
                 }});
            if (landing == TRKPaging::Landing::Stale || !self || !self->m_tableView)
                return;
            table->reloadData();
            self->showEmptyViewIfEmpty();
        },
        [self, request](const QString &message) {
            if (!self || !self->m_tableView || !TRKPaging::failed(self->m_tableView, request, QString()))
                return;
            // The rows stay; the user hears why the list did not come. Only
            // the page in front speaks.
            if (self->isAppearing())
                qh::ProgressHud::showError(message, self->window());
        });
}

void QSNShieldindListViewController::__updateData()
{
    if (m_tableView && m_askedWith.changed())
        _requestNetworking(1);
}

int QSNShieldindListViewController::numberOfRows(qh::TableView *, int)
{
    return int(m_model->datas().size());
}

qh::TableViewCell *QSNShieldindListViewController::cellForRow(qh::TableView *table, const qh::IndexPath &indexPath)
{
    auto *cell = static_cast<QSNShieldindListCell *>(table->dequeueReusableCell(kCellIdentifier, indexPath));
    const QSNShieldindListResultPtr record = m_model->datas().value(indexPath.row);
    if (record) {
        cell->avatarView->setImageUrl(record->avatar());
        cell->nicknameLabel->setText(record->username());
    }
    cell->indexPaht = indexPath;
    QPointer<QSNShieldindListViewController> self(this);
    cell->setShieldindListButtonBlock([self](const qh::IndexPath &ip) {
        if (self)
            self->_removeShieldWithIndexPath(ip);
    });
    return cell;
}

qreal QSNShieldindListViewController::heightForRow(qh::TableView *, const qh::IndexPath &)
{
    return kRowHeight;
}

void QSNShieldindListViewController::_removeShieldWithIndexPath(const qh::IndexPath &indexPath)
{
    const QSNShieldindListResultPtr record = m_model->datas().value(indexPath.row);
    if (!record)
        return;
    // The rows may change before the reply (a refresh, another unblock), so
    // the row goes by the user's id once the service took it, on the path
    // of every block: also when the user left the wait, or the list.
    QSNChange::Order order = QSNChange::blockOrder(false, record->touid());
    order.page = this;
    order.wait = QStringLiteral("解除中");
    order.told = [](const QSNChange::Outcome &outcome) {
        return outcome.taken() ? QSNChange::Told::success(QStringLiteral("解除成功")) : QSNChange::defaultTold(outcome);
    };
    QSNChange::send(std::move(order));
}

void QSNShieldindListViewController::blockChanged(const QString &uid, bool blocked)
{
    if (!m_tableView)
        return;
    if (blocked) {
        // A user blocked elsewhere joins the list as the service lists it.
        _requestNetworking(1);
        return;
    }
    auto &rows = m_model->datas();
    if (rows.removeIf([&uid](const QSNShieldindListResultPtr &r) { return r && r->touid() == uid; }) == 0)
        return;
    m_tableView->reloadData();
    showEmptyViewIfEmpty();
}
