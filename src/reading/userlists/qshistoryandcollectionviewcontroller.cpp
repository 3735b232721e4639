#include "reading/userlists/qshistoryandcollectionviewcontroller.h"

#include "reading/userlists/qsnhistoryandcollectioncell.h"
#include "reading/userlists/qsnhistoryandcollectionmodel.h"

#include "core/qsnchange.h"
#include "core/appuserinformation.h"
#include "core/qsnreplyenvelope.h"
#include "core/qsnuserdocid.h"
#include "pageparts/rows/qsnfoundfeach.h"
#include "core/trkcache.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/kits/analytics.h"
#include "platform/views/navigationstack.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/progresshud.h"
#include "shell/qsnarticleopener.h"
#include "ui/trknavigationbuttonitem.h"
#include "ui/trkpulltoloadmore.h"
#include "ui/trkpaging.h"
#include "ui/trkpulltorefresh.h"
#include "ui/trkrefreshnotdatasview.h"

#include <QUuid>

namespace {
const QString kCellIdentifier = QStringLiteral("cell");

// The device's identifier as the account pages send it: made once and kept.
QString vendorIdentifier()
{
    TRKUDID *udid = TRKUDID::UDIDManager();
    QString id = udid->UDID();
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        udid->setUDID(id);
    }
    return id;
}
} // namespace

QSHistoryAndCollectionViewController::QSHistoryAndCollectionViewController(QWidget *parent)
    : QSBaseViewController(parent)
{
    setHidesBottomBarWhenPushed(true);
}

QSHistoryAndCollectionViewController::~QSHistoryAndCollectionViewController()
{
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
}

QString QSHistoryAndCollectionViewController::titleForKind(int kind)
{
    switch (kind) {
    case 0:
        return QStringLiteral("我的收藏");
    case 1:
        return QStringLiteral("浏览记录");
    default:
        return QStringLiteral("我的活动");
    }
}

QString QSHistoryAndCollectionViewController::eventForKind(int kind)
{
    switch (kind) {
    case 0:
        return QStringLiteral("User_collection_visit");
    case 1:
        return QStringLiteral("User_history_visit");
    default:
        return QStringLiteral("User_activity_visit");
    }
}

QString QSHistoryAndCollectionViewController::actionForKind(int kind)
{
    switch (kind) {
    case 0:
        return QStringLiteral("Favor&a=lists");
    case 1:
        return QStringLiteral("Doc&a=viewlog");
    default:
        return QStringLiteral("Activity&a=mylist");
    }
}

QString QSHistoryAndCollectionViewController::cacheKeyForKind(int kind)
{
    switch (kind) {
    case 0:
        return QStringLiteral("QSNCollectionFollowDatasKey");
    case 1:
        return QStringLiteral("QSNHistoryFollowDatasKey");
    default:
        return QStringLiteral("QSActivityFollowDatasKey");
    }
}

QStringList QSHistoryAndCollectionViewController::cacheKeys()
{
    return {cacheKeyForKind(0), cacheKeyForKind(1), cacheKeyForKind(2)};
}

long QSHistoryAndCollectionViewController::emptyTypeForKind(int kind)
{
    switch (kind) {
    case 0:
        return TRKRefreshNotDatasView::NoFavourites;
    case 1:
        return TRKRefreshNotDatasView::NoHistory;
    default:
        return TRKRefreshNotDatasView::NoActivities;
    }
}

void QSHistoryAndCollectionViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    __initViewAndData();
}

void QSHistoryAndCollectionViewController::__initViewAndData()
{
    setTitle(titleForKind(m_index));
    qh::Analytics::shared()->event(eventForKind(m_index));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    TRKNavigationButtonItem::buttonItemCustomWithImageName(QStringLiteral("icon50_back"), this,
                                                           &QSHistoryAndCollectionViewController::back, 0);

    m_model = new QSNHistoryAndCollectionModel(this);
    if (m_index == 0) {
        // A favourite removed anywhere (the article page's star, a list's
        // row) leaves the favourites; one added shows when the list is
        // asked for again.
        connect(QSNChangeState::instance(), &QSNChangeState::favourChanged, this,
                [this](const QString &docid, bool favoured) {
                    if (favoured || docid.isEmpty())
                        return;
                    if (m_model->datas().removeIf([&docid](const QSNDefaultResultPtr &r) { return r && r->docid() == docid; }) > 0) {
                        if (m_model->datas().isEmpty())
                            __requestNetworking(1);
                        else
                            showRows();
                    }
                });
        // An answer made before a favourite was removed still lists it: it
        // goes as the answer lands (the rows are shown after).
        QSNFoundFeach::afterAnswersLand(this, [this](quint64 since) {
            const QSNChangeState *states = QSNChangeState::instance();
            m_model->datas().removeIf([states, since](const QSNDefaultResultPtr &r) {
                return r && states->favouredAfter(r->docid(), since) == false;
            });
        });
    }
    m_tableView = new qh::TableView(qh::TableView::Style::Plain, this);
    m_tableView->setGeometry(rect());
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->setSeparatorStyle(qh::TableView::SeparatorStyle::None);
    m_tableView->registerCell(kCellIdentifier, [] { return new QSNHistoryAndCollectionCell(kCellIdentifier); });

    m_notDatasView = new TRKRefreshNotDatasView(QRectF(0, 0, width(), m_tableView->height()), m_tableView);
    m_notDatasView->setNotDataType(emptyTypeForKind(m_index));
    m_notDatasView->hide();
    m_cacheKey = cacheKeyForKind(m_index);

    QPointer<QSHistoryAndCollectionViewController> self(this);
    TRKCache::sharedCache()->dataForKey(m_cacheKey, [self](const QByteArray &data, const QString &) {
        // The cached page only stands in until page 1 answers; once it has,
        // the cache is older than what is shown.
        if (!self || self->m_freshFirstPage || data.isEmpty())
            return;
        // Read as every reply is read, by the app's reply reader, away from
        // the main thread.
        TRKModel::parseJSONInBackground(data, self, [self](const QVariant &stored) {
            if (!self->m_tableView || self->m_freshFirstPage || !QSNReplyEnvelope::isDictionary(stored))
                return;
            const QVariantMap object = stored.toMap();
            if (!object.contains(QStringLiteral("data")))
                return;
            self->m_model->addResults(object.value(QStringLiteral("data")).toList());
            // The stored list is a first page: a load-more goes on after it.
            TRKPaging::of(self->m_tableView)->showsStoredFirstPage();
            self->showRows();
        });
    });

    __requestNetworking(1);

    UIScrollViewTRKPullToRefresh::addLoadMoreWithTableView(m_tableView, m_tableView, [self](long page) {
        if (self)
            self->__requestNetworking(page);
    });
}

void QSHistoryAndCollectionViewController::resizeEvent(QResizeEvent *event)
{
    QSBaseViewController::resizeEvent(event);
    if (m_tableView)
        m_tableView->setGeometry(rect());
    if (m_notDatasView)
        m_notDatasView->setGeometry(0, 0, width(), height());
}

void QSHistoryAndCollectionViewController::__updateData()
{
    if (m_model)
        __requestNetworking(1);
}

void QSHistoryAndCollectionViewController::back()
{
    if (qh::NavigationStack *stack = navigationStack())
        stack->popPage(true);
}

void QSHistoryAndCollectionViewController::__requestNetworking(qint64 page)
{
    const QString token = AppUserInformation::shareUserInformation()->GetToken();
    const QVariantMap parameters{{QStringLiteral("token"), token},
                                 {QStringLiteral("deviceid"), vendorIdentifier()},
                                 {QStringLiteral("page"), page},
                                 {QStringLiteral("cid"), 1}};
    const QString cacheKey = cacheKeyForKind(m_index);
    const TRKPaging::Request asked = TRKPaging::asking(m_tableView, page);
    QPointer<QSHistoryAndCollectionViewController> self(this);
    m_model->GETWithReply(
        qh::AppConfig::instance().contentUrl(actionForKind(m_index)), parameters,
        [self, asked, token, cacheKey](const QVariant &reply, const QByteArray &bytes) {
            const QSNReplyEnvelope::ListPage kind = QSNReplyEnvelope::listPage(reply);
            // The cache is the user's: a reply that comes back after the
            // session changed is not written under the next user's lists.
            // It is kept as it came, as the discovery reply is.
            if (kind != QSNReplyEnvelope::ListPage::Refused
                && token == AppUserInformation::shareUserInformation()->GetToken()) {
                TRKCache *cache = TRKCache::sharedCache();
                cache->setDataToDiskWithData(bytes, cacheKey);
                // A read keeps the disk entry in memory too, where it would
                // shadow this newer reply on the next opening.
                cache->removeMemoryCacheDataForKey(cacheKey);
            }
            if (!self || !self->m_tableView)
                return;
            qh::TableView *table = self->m_tableView;
            // A refusal is no list: what the user had (and the cached last
            // list) stays, and the user hears why.
            const std::optional<QString> refusal = kind == QSNReplyEnvelope::ListPage::Refused
                ? std::optional<QString>(QString())
                : std::nullopt;
            const QVariant data = QSNReplyEnvelope::data(reply);
            const bool isArray = data.typeId() == QMetaType::QVariantList;
            QSHistoryAndCollectionViewController *page = self;
            const TRKPaging::Landing landing = TRKPaging::land(
                table, asked, refusal,
                {[page] {
                     page->m_freshFirstPage = true;
                     page->m_model->datas().clear();
                 },
                 [page, kind, isArray, data] {
                     // A "data" of null (or none) is a page present and
                     // empty: the end of the list, not a reason to ask again.
                     bool allLoaded = kind == QSNReplyEnvelope::ListPage::End;
                     if (isArray) {
                         allLoaded = data.toList().size() <= kPageSize;
                         page->m_model->addResults(data.toList());
                     }
                     return allLoaded;
                 }});
            if (!self || landing == TRKPaging::Landing::Stale)
                return;
            if (landing == TRKPaging::Landing::Refused) {
                self->showFailure(QSNReplyEnvelope::refusalText(reply));
                return;
            }
            self->showRows();
            const bool noRows = !isArray || data.toList().isEmpty();
            if (noRows && asked.isRefresh()) {
                self->m_notDatasView->setGeometry(0, 0, table->width(), table->height());
                self->m_notDatasView->show();
                self->m_notDatasView->raise();
            } else if (!self->m_model->datas().isEmpty()) {
                // A list that has rows again shows them, not the empty view.
                self->m_notDatasView->hide();
            }
        },
        [self, asked](const QString &message) {
            qCInfo(lcApp) << "list request failed:" << message;
            if (self && self->m_tableView && TRKPaging::failed(self->m_tableView, asked, QString()))
                self->showFailure(message);
        });
}

void QSHistoryAndCollectionViewController::showFailure(const QString &message)
{
    if (!m_tableView)
        return;
    if (TRKPullToLoadMore *footer = UIScrollViewTRKPullToRefresh::loadMoreView(m_tableView))
        footer->loadfFail();
    // Only the page in front speaks: a list the user has left keeps quiet,
    // and so does one whose refusal is told otherwise (no reason given: the
    // session the service no longer knows has a notice of its own).
    if (isAppearing() && !message.trimmed().isEmpty())
        qh::ProgressHud::showError(message, window());
}

int QSHistoryAndCollectionViewController::numberOfRows(qh::TableView *, int)
{
    return m_model ? int(m_model->datas().size()) : 0;
}

qreal QSHistoryAndCollectionViewController::heightForRow(qh::TableView *, const qh::IndexPath &)
{
    return kRowHeight;
}

bool QSHistoryAndCollectionViewController::canEditRow(const qh::IndexPath &) const
{
    return m_index == 0;
}

qh::TableViewCell *QSHistoryAndCollectionViewController::cellForRow(qh::TableView *table,
                                                                    const qh::IndexPath &indexPath)
{
    auto *cell = static_cast<QSNHistoryAndCollectionCell *>(table->dequeueReusableCell(kCellIdentifier, indexPath));
    const QSNDefaultResultPtr result = m_model->datas().value(indexPath.row);
    cell->setResult(result);
    if (canEditRow(indexPath) && result) {
        QPointer<QSHistoryAndCollectionViewController> self(this);
        cell->setDeletable(true, [self, result] {
            if (self)
                self->askToDelete(result);
        });
    } else {
        cell->setDeletable(false);
    }
    return cell;
}

void QSHistoryAndCollectionViewController::didSelectRow(qh::TableView *table, const qh::IndexPath &indexPath)
{
    table->deselectRow(indexPath, false);
    if (auto *cell = qobject_cast<QSNHistoryAndCollectionCell *>(table->cellForRow(indexPath));
        cell && cell->isEditing()) {
        // A tap on a row whose delete button shows only covers it again.
        cell->setEditing(false, true);
        return;
    }
    const QSNDefaultResultPtr result = m_model->datas().value(indexPath.row);
    if (!result)
        return;
    if (qh::NavigationStack *stack = navigationStack())
        QSNArticleOpener::pushArticle(stack, result->docid(), result->url());
}

void QSHistoryAndCollectionViewController::askToDelete(const QSNDefaultResultPtr &result)
{
    QPointer<QSHistoryAndCollectionViewController> self(this);
    auto *alert = new qh::AlertView(QStringLiteral("删除"), QStringLiteral("确定永久删除该收藏吗？"),
                                    QStringLiteral("取消"), {QStringLiteral("确定")});
    alert->setDestructiveButtonIndex(1);
    alert->setHandler([self, result](int buttonIndex) {
        if (!self || buttonIndex != 1 || !self->m_tableView)
            return;
        const int row = int(self->m_model->datas().indexOf(result));
        if (row < 0)
            return;
        self->m_model->datas().removeAt(row);
        self->cancelCollection(result, row);
        self->showRows();
    });
    alert->show();
}

void QSHistoryAndCollectionViewController::putBack(const QSNDefaultResultPtr &result, int row)
{
    if (!m_model || !result || m_model->datas().contains(result))
        return;
    QList<QSNDefaultResultPtr> &rows = m_model->datas();
    rows.insert(qBound(0, row < 0 ? int(rows.size()) : row, int(rows.size())), result);
    m_notDatasView->hide();
    showRows();
}

void QSHistoryAndCollectionViewController::showRows()
{
    if (!m_tableView)
        return;
    // Lines between rows once there are rows (none under an empty list).
    if (!m_model->datas().isEmpty())
        m_tableView->setSeparatorStyle(qh::TableView::SeparatorStyle::SingleLine);
    m_tableView->reloadData();
}

void QSHistoryAndCollectionViewController::cancelCollection(const QSNDefaultResultPtr &result, int row)
{
    if (!result)
        return;
    const QString token = AppUserInformation::shareUserInformation()->token();
    if (token.isEmpty() || result->docid().isEmpty()) {
        // Nothing can be asked of the service: the favourite stays, on
        // screen as on the service.
        putBack(result, row);
        qh::ProgressHud::showError(token.isEmpty() ? QStringLiteral("请先登录") : QStringLiteral("删除失败"));
        return;
    }
    // The row went at once; the answer (read even once the list is gone)
    // puts it back when the favourite stays.
    QPointer<QSHistoryAndCollectionViewController> self(this);
    QSNChange::Order order = QSNChange::favourOrder(false, result->docid());
    order.parameters.insert(QStringLiteral("token"), token);
    order.page = this;
    order.acted = [self, result, row](const QSNChange::Outcome &outcome) {
        qCInfo(lcApp).noquote() << "removing a favourite:" << outcome.message;
        if (!self)
            return;
        if (!outcome.taken()) {
            self->putBack(result, row);
            return;
        }
        if (self->m_model->datas().isEmpty())
            self->__requestNetworking(1);
    };
    order.told = [](const QSNChange::Outcome &outcome) {
        if (outcome.taken())
            return QSNChange::Told::nothing();
        if (outcome.result == QSNChange::Result::Refused && outcome.message.isEmpty())
            return QSNChange::Told::error(QStringLiteral("删除失败"));
        return QSNChange::defaultTold(outcome);
    };
    QSNChange::send(std::move(order));
}
