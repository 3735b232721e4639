#include "qsncirclescrollcontentviewcontroller.h"

#include "qsncirclemodel.h"

#include "pageparts/rows/qsnauthorcell.h"
#include "pageparts/rows/qsncirclenotfollwcell.h"
#include "community/space/qsnspaceviewcontroller.h"
#include "core/appuserinformation.h"
#include "core/qsncircleheadermodel.h"
#include "core/qsnreplyenvelope.h"
#include "core/qsnupdatedatas.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/base/theme.h"
#include "platform/views/navigationstack.h"
#include "platform/widgets/progresshud.h"
#include "ui/trkpulltoloadmore.h"
#include "ui/trkpulltorefresh.h"
#include "ui/uimetrics.h"

#include <QPushButton>
#include <QRegularExpression>

namespace {

const QString kAuthorCell = QStringLiteral("QSNAuthorCell");
const QString kNotFollowCell = QStringLiteral("QSNCircleNotFollwCell");

// The point text the saved offset is kept in: "{x, y}".
QByteArray pointText(const QPointF &p)
{
    return QStringLiteral("{%1, %2}").arg(p.x()).arg(p.y()).toUtf8();
}

QPointF pointFromText(const QByteArray &text)
{
    static const QRegularExpression form(QStringLiteral("^\\s*\\{\\s*([-+0-9.eE]+)\\s*,\\s*([-+0-9.eE]+)\\s*\\}\\s*$"));
    const auto m = form.match(QString::fromUtf8(text));
    if (!m.hasMatch())
        return {};
    return {m.captured(1).toDouble(), m.captured(2).toDouble()};
}

} // namespace

QString QSNCircleScrollContentViewController::stateKey(qint64 index)
{
    return QStringLiteral("QSNCircke%1Key").arg(index);
}

QSNCircleScrollContentViewController::QSNCircleScrollContentViewController(QWidget *parent)
    : QSBaseViewController(parent)
    , m_requester(new TRKModel(this))
{
}

QSNCircleScrollContentViewController::~QSNCircleScrollContentViewController()
{
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
}

void QSNCircleScrollContentViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
}

void QSNCircleScrollContentViewController::viewWillDisappear(bool animated)
{
    QSBaseViewController::viewWillDisappear(animated);
    saveOldData();
}

void QSNCircleScrollContentViewController::resizeEvent(QResizeEvent *event)
{
    QSBaseViewController::resizeEvent(event);
    if (m_tableView)
        m_tableView->setGeometry(rect());
}

void QSNCircleScrollContentViewController::__updateData()
{
    qCInfo(lcApp) << "circle column" << m_index << "asked to update";
}

void QSNCircleScrollContentViewController::reload()
{
    ++m_generation;
    // The previous list goes with its controls (a reply may still be on
    // its way to it: the generation above turns it away).
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
        m_tableView->hide();
        m_tableView->deleteLater();
    }

    auto *table = new qh::TableView(qh::TableView::Style::Plain, this);
    table->setObjectName(QStringLiteral("QSNCircleColumnTable"));
    table->setGeometry(rect());
    table->setDataSource(this);
    table->setDelegate(this);
    QPointer<QSNCircleScrollContentViewController> self(this);
    table->registerCell(kAuthorCell, [] { return new QSNAuthorCell(kAuthorCell); });
    table->registerCell(kNotFollowCell, [self] {
        auto *cell = new QSNCircleNotFollwCell(kNotFollowCell);
        if (cell->reloadButton) {
            QObject::connect(cell->reloadButton, &QPushButton::clicked, cell, [self] {
                if (self)
                    self->notFollowRequestWorking();
            });
        }
        return cell;
    });
    table->show();
    m_tableView = table;

    _resetDatasWithIndex(m_index);
    m_restored = false;
    const QString key = stateKey(m_index);
    // A follow in the first column rebuilt the pages: the rows stay where
    // they are, under the finger that may tap again, and the refresh goes
    // on without a band that would push them down while it shows.
    const bool kept = m_index == 0 && m_datas && m_datas->take(kKeptThroughRebuildKey).toBool();
    if (kept && m_datas->contains(key)) {
        restore(m_datas->take(key).toMap());
        if (isRecommendationMode())
            notFollowRequestWorking();
        else
            requestNetworkingWithNumber(1, true);
    } else if (m_datas && m_datas->contains(key) && m_index != 0) {
        restore(m_datas->value(key).toMap());
    } else {
        m_isAllLoadFinish = false;
        _configusePullRefresh();
    }
}

void QSNCircleScrollContentViewController::_resetDatasWithIndex(qint64 index)
{
    Q_UNUSED(index)
    QObject::disconnect(m_lateRows);
    m_model = QSharedPointer<QSNCircleModel>::create();
    m_isNotFollowUser = false;
    m_notFollowPageNumber = 0;
}

void QSNCircleScrollContentViewController::_cachePullRefresh()
{
    QPointer<QSNCircleScrollContentViewController> self(this);
    UIScrollViewTRKPullToRefresh::addPullToRefreshWithActionHandler_(m_tableView, [self](long page) {
        if (!self)
            return;
        if (self->isRecommendationMode())
            self->notFollowRequestWorking();
        else
            self->requestNetworkingWithNumber(page, true);
    });
    UIScrollViewTRKPullToRefresh::addLoadMoreWithTableView(m_tableView, m_tableView, [self](long page) {
        if (!self)
            return;
        if (self->isRecommendationMode())
            self->notFollowRequestWorking();
        else
            self->requestNetworkingWithNumber(page, false);
    });
    m_tableView->setBackgroundColor(Qt::white);
}

void QSNCircleScrollContentViewController::_configusePullRefresh()
{
    QPointer<QSNCircleScrollContentViewController> self(this);
    configusePullRefreshWithTableView(
        m_tableView,
        [self](qint64 page) {
            if (!self)
                return;
            if (self->isRecommendationMode())
                self->notFollowRequestWorking();
            else
                self->requestNetworkingWithNumber(page, true);
        },
        [self](qint64 page) {
            if (!self)
                return;
            if (self->isRecommendationMode())
                self->notFollowRequestWorking();
            else
                self->requestNetworkingWithNumber(page, false);
        });
    if (m_index == 0 && m_tableView)
        m_tableView->setBackgroundColor(Qt::white);
}

void QSNCircleScrollContentViewController::restore(const QVariantMap &state)
{
    m_restored = true;
    _cachePullRefresh();
    m_isAllLoadFinish = state.value(kLoadStatusKey).toBool();
    m_isNotFollowUser = state.value(kIsNotFollowKey).toBool();
    // The column's own rows, with whatever came in since it left.
    if (auto kept = state.value(kDatasKey).value<QSharedPointer<QSNCircleModel>>())
        m_model = kept;
    // A page still out when the column left lands in the kept rows, maybe
    // while the column shows again on this page.
    QObject::disconnect(m_lateRows);
    m_lateRows = connect(m_model.data(), &QSNCircleModel::pageArrived, this, [this](qint64 nextPage, bool allLoaded) {
        if (!m_tableView)
            return;
        m_isAllLoadFinish = allLoaded;
        if (TRKPullToLoadMore *footer = UIScrollViewTRKPullToRefresh::loadMoreView(m_tableView))
            footer->setPageNumber((unsigned long)nextPage);
        m_tableView->reloadData();
        loadFinish(m_tableView, m_isAllLoadFinish);
    });
    if (TRKPullToLoadMore *footer = UIScrollViewTRKPullToRefresh::loadMoreView(m_tableView))
        footer->setPageNumber(state.value(kPageNumberKey).toULongLong());
    const QPointF offset = pointFromText(state.value(kOffsetKey).toByteArray());
    m_tableView->reloadData();
    loadFinish(m_tableView, m_isAllLoadFinish);
    // A page that left while its refresh band was still going back up saved
    // an offset above its top; restored as it stands, that band would stay
    // as an empty gap over the rows.
    m_tableView->setContentOffset(m_tableView->clampedOffset(offset));
}

void QSNCircleScrollContentViewController::saveOldData()
{
    if (!m_model || !m_datas || !m_tableView)
        return;
    unsigned long long pageNumber = 0;
    if (TRKPullToLoadMore *footer = UIScrollViewTRKPullToRefresh::loadMoreView(m_tableView))
        pageNumber = footer->pageNumber();
    QVariantMap state;
    state.insert(kLoadStatusKey, m_isAllLoadFinish);
    state.insert(kDatasKey, QVariant::fromValue(m_model));
    state.insert(kPageNumberKey, pageNumber);
    state.insert(kIsNotFollowKey, m_isNotFollowUser);
    state.insert(kOffsetKey, pointText(m_tableView->contentOffset()));
    m_datas->insert(stateKey(m_index), state);
}

void QSNCircleScrollContentViewController::endHeaderRefresh()
{
    if (!m_tableView)
        return;
    TRKPullToRefresh *header = UIScrollViewTRKPullToRefresh::pullToRefreshView(m_tableView);
    if (header && header->refreshing())
        header->refreshFinish();
}

void QSNCircleScrollContentViewController::requestNetworkingWithNumber(qint64 page, bool isPull)
{
    QSNUpdateDatas::updateManager()->setIsUpdateDatas(false);
    const auto &categories = QSNCircleHeaderModel::headTitlesManager()->datas();
    if (m_index < 0 || m_index >= categories.size() || !categories.at(m_index)) {
        // The category list was emptied by a refresh (or never came): there
        // is no id to ask for; end the refresh and keep the rows.
        qCInfo(lcApp) << "circle column" << m_index << "has no category entry; nothing requested";
        loadFinish(m_tableView, true);
        return;
    }
    const QString cid = categories.at(m_index)->cateid();
    // The rows this request is for, wherever they are when it is answered:
    // on screen, or kept for the column after the pager passed it.
    const QSharedPointer<QSNCircleModel> model = m_model;
    if (isPull)
        ++model->pullGeneration;
    const quint64 generation = model->pullGeneration;
    const qint64 column = m_index;
    const QSNCircleStates states = m_datas;
    QPointer<QSNCircleScrollContentViewController> self(this);
    m_requester->GET(
        qh::AppConfig::instance().contentUrl(QStringLiteral("Zone&a=group")),
        {{QStringLiteral("token"), AppUserInformation::shareUserInformation()->GetToken()},
         {QStringLiteral("page"), QString::number(page)},
         {QStringLiteral("cid"), cid}},
        [self, model, generation, column, states, page, isPull](const QVariant &reply) {
            if (model->pullGeneration != generation)
                return; // a later refresh of these rows is under way
            const bool onScreen = self && self->m_model == model && self->m_tableView;
            if (!onScreen) {
                // The column left the pager: its kept rows take the page,
                // and its kept paging moves on with them.
                if (QSNReplyEnvelope::errcode(reply) != 0)
                    return;
                const QVariantList users = QSNReplyEnvelope::data(reply).toMap().value(QStringLiteral("users")).toList();
                if (users.isEmpty() && column == 0)
                    return; // the first column always loads afresh
                if (isPull && !users.isEmpty())
                    model->datas.clear();
                model->addResults(users, column);
                const QString key = stateKey(column);
                QVariantMap state = states ? states->value(key).toMap() : QVariantMap();
                const bool allLoaded = users.size() < kPageSize;
                if (state.value(kDatasKey).value<QSharedPointer<QSNCircleModel>>() == model) {
                    state.insert(kPageNumberKey, qulonglong(page + 1));
                    state.insert(kLoadStatusKey, allLoaded);
                    states->insert(key, state);
                }
                Q_EMIT model->pageArrived(page + 1, allLoaded);
                return;
            }
            self->m_isAllLoadFinish = false;
            if (QSNReplyEnvelope::errcode(reply) != 0) {
                qh::ProgressHud::showError(QSNReplyEnvelope::errmsg(reply));
                UIScrollViewTRKPullToRefresh::loadFailed(self->m_tableView);
                return;
            }
            const QVariantList users = QSNReplyEnvelope::data(reply).toMap().value(QStringLiteral("users")).toList();
            TRKPullToLoadMore *footer = UIScrollViewTRKPullToRefresh::loadMoreView(self->m_tableView);
            if (!users.isEmpty()) {
                if (self->m_index == 0)
                    self->m_isNotFollowUser = false;
                if (isPull)
                    self->m_model->datas.clear();
                if (footer)
                    footer->setLoadsUntilFilled(true);
                self->m_model->addResults(users, self->m_index);
                if (users.size() < kPageSize)
                    self->m_isAllLoadFinish = true;
                self->endHeaderRefresh();
                self->loadFinish(self->m_tableView, self->m_isAllLoadFinish);
                // Also when the column came back while this was out, and its
                // table began no request of its own.
                if (footer)
                    footer->setPageNumber((unsigned long)(page + 1));
                self->m_tableView->reloadData();
                return;
            }
            if (self->m_index != 0) {
                self->loadFinish(self->m_tableView, true);
                return;
            }
            self->m_isNotFollowUser = true;
            self->notFollowRequestWorking();
        },
        [self, model, generation](const QString &message) {
            qCInfo(lcApp) << "circle authors not loaded:" << message;
            if (!self || model->pullGeneration != generation || self->m_model != model || !self->m_tableView)
                return;
            qh::ProgressHud::showError(message);
            // A failed load-more asks for the same page again on the next scroll.
            UIScrollViewTRKPullToRefresh::loadFailed(self->m_tableView);
        });
}

void QSNCircleScrollContentViewController::notFollowRequestWorking()
{
    m_notFollowPageNumber += 1;
    const qint64 page = qint64(m_notFollowPageNumber);
    m_notFollowPageNumber += 1;
    const quint64 generation = ++m_generation;
    QPointer<QSNCircleScrollContentViewController> self(this);
    m_requester->GET(
        qh::AppConfig::instance().contentUrl(QStringLiteral("Zone&a=recommendUser")),
        {{QStringLiteral("token"), AppUserInformation::shareUserInformation()->GetToken()},
         {QStringLiteral("rows"), kRecommendRows},
         {QStringLiteral("page"), page}},
        [self, generation](const QVariant &reply) {
            if (!self || self->m_generation != generation || !self->m_tableView)
                return;
            // A refusal brings no authors: the ones shown stay, and the user
            // hears why instead of seeing them vanish.
            if (QSNReplyEnvelope::isDictionary(reply) && reply.toMap().contains(QStringLiteral("errcode"))
                && QSNReplyEnvelope::errcode(reply) != 0) {
                qh::ProgressHud::showError(QSNReplyEnvelope::errmsgOr(reply, QStringLiteral("请求失败")).trimmed());
                self->endHeaderRefresh();
                UIScrollViewTRKPullToRefresh::loadFailed(self->m_tableView);
                return;
            }
            self->m_model->addResults(QSNReplyEnvelope::data(reply).toList());
            self->endHeaderRefresh();
            self->m_tableView->reloadData();
            if (TRKPullToLoadMore *footer = UIScrollViewTRKPullToRefresh::loadMoreView(self->m_tableView)) {
                // The recommendations are one row as tall as the view: more
                // come by the row's own button, not by filling the view.
                footer->setLoadsUntilFilled(false);
                footer->loadFinisWithisAllLoadFinish(false);
            }
        },
        [self, generation](const QString &message) {
            qCInfo(lcApp) << "recommended authors not loaded:" << message;
            if (!self || self->m_generation != generation)
                return;
            qh::ProgressHud::showError(message);
            UIScrollViewTRKPullToRefresh::loadFailed(self->m_tableView);
        });
}

int QSNCircleScrollContentViewController::numberOfRows(qh::TableView *, int)
{
    if (!m_model)
        return 0;
    if (isRecommendationMode())
        return 1;
    return int(m_model->datas.size());
}

qreal QSNCircleScrollContentViewController::heightForRow(qh::TableView *, const qh::IndexPath &)
{
    if (isRecommendationMode())
        return UIMetrics::screenHeight() - 170;
    return kRowHeight;
}

qh::TableViewCell *QSNCircleScrollContentViewController::cellForRow(qh::TableView *table, const qh::IndexPath &indexPath)
{
    if (isRecommendationMode()) {
        auto *cell = static_cast<QSNCircleNotFollwCell *>(table->dequeueReusableCell(kNotFollowCell, indexPath));
        cell->setDatas(m_model->datas);
        cell->setSelectionStyle(qh::TableViewCell::SelectionStyle::None);
        return cell;
    }
    auto *cell = static_cast<QSNAuthorCell *>(table->dequeueReusableCell(kAuthorCell, indexPath));
    const int row = indexPath.row;
    cell->setViewController(this);
    if (row >= 0 && row < m_model->datas.size())
        cell->setCell(m_model->datas.at(row));
    QPointer<QSNCircleScrollContentViewController> self(this);
    const quint64 generation = m_generation;
    cell->setAuthorFollowButtonClickBlock([self, row, generation] {
        if (!self || self->m_generation != generation)
            return;
        if (self->m_index != 0) {
            self->m_model->changeDataWithIndex(row, self->m_index);
        } else if (self->m_reloadDataBlock) {
            // The whole container is rebuilt (this page with it); the rows
            // come back in place, the author's row as the answer left it.
            self->m_model->changeDataWithIndex(row, self->m_index);
            self->saveOldData();
            if (self->m_datas)
                self->m_datas->insert(kKeptThroughRebuildKey, true);
            self->m_reloadDataBlock();
            return;
        }
        if (self->m_tableView)
            self->m_tableView->reloadData();
    });
    return cell;
}

void QSNCircleScrollContentViewController::didSelectRow(qh::TableView *table, const qh::IndexPath &indexPath)
{
    table->deselectRow(indexPath, true);
    if (isRecommendationMode() || !m_model)
        return;
    if (indexPath.row < 0 || indexPath.row >= m_model->datas.size())
        return;
    qh::NavigationStack *stack = navigationStack();
    if (!stack)
        return;
    auto *space = new QSNSpaceViewController;
    space->initWithUID(m_model->datas.at(indexPath.row)->uid());
    stack->pushPage(space, true);
}
