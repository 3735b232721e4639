#include "qsncirclescrollcontentviewcontroller.h"
#include "pageparts/rows/qsnfoundfeach.h"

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
#include "ui/trkpulltoloadmore.h"
#include "ui/trkpulltorefresh.h"
#include "ui/uimetrics.h"

#include <QPushButton>
#include <QRegularExpression>

#include <utility>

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
    QSNFoundFeach::keepInStep(
        this,
        [this] {
            return m_model ? QList<QSNFoundFeach::ResultList>{m_model->datas} : QList<QSNFoundFeach::ResultList>();
        },
        [this] {
            if (m_tableView)
                m_tableView->reloadData();
        });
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
    // Reached only where the column itself asked (the session notice finds
    // the columns in sight), never by the refresh record: the follows its
    // authors show were another session's. Its first page comes again, as a
    // pull brings it.
    qCInfo(lcApp) << "circle column" << m_index << "asked to update";
    if (!m_tableView)
        return;
    // A new session asks for the categories again, the lists empty until
    // they come: the column's own category is among them.
    QSNCircleHeaderModel *categories = QSNCircleHeaderModel::headTitlesManager();
    if (m_index >= 0 && m_index >= categories->datas().size()) {
        connect(categories, &QSNCircleHeaderModel::titlesLoaded, this,
                &QSNCircleScrollContentViewController::__updateData, Qt::SingleShotConnection);
        return;
    }
    if (isRecommendationMode()) {
        m_notFollowPageNumber = 0;
        notFollowRequestWorking();
    } else {
        requestNetworkingWithNumber(1, true);
    }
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
    showRows(QSharedPointer<QSNCircleModel>::create());
    m_isNotFollowUser = false;
    m_notFollowPageNumber = 0;
}

void QSNCircleScrollContentViewController::showRows(const QSharedPointer<QSNCircleModel> &model)
{
    if (m_model && m_model->shownBy == this)
        m_model->shownBy = nullptr;
    m_model = model;
    if (m_model)
        m_model->shownBy = this;
}

void QSNCircleScrollContentViewController::pageAsked(long page)
{
    // The request the control began for the page.
    const TRKPaging::Request request = TRKPaging::asking(m_tableView, page);
    if (isRecommendationMode())
        requestRecommendations(request);
    else
        requestGroupPage(request);
}

void QSNCircleScrollContentViewController::_cachePullRefresh()
{
    QPointer<QSNCircleScrollContentViewController> self(this);
    const auto asked = [self](long page) {
        if (self)
            self->pageAsked(page);
    };
    UIScrollViewTRKPullToRefresh::addPullToRefreshWithActionHandler_(m_tableView, asked);
    UIScrollViewTRKPullToRefresh::addLoadMoreWithTableView(m_tableView, m_tableView, asked);
    m_tableView->setBackgroundColor(Qt::white);
}

void QSNCircleScrollContentViewController::_configusePullRefresh()
{
    QPointer<QSNCircleScrollContentViewController> self(this);
    const auto asked = [self](qint64 page) {
        if (self)
            self->pageAsked(long(page));
    };
    configusePullRefreshWithTableView(m_tableView, asked, asked);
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
        showRows(kept);
    if (TRKPullToLoadMore *footer = UIScrollViewTRKPullToRefresh::loadMoreView(m_tableView))
        footer->setPageNumber(state.value(kPageNumberKey).toULongLong());
    const QPointF offset = pointFromText(state.value(kOffsetKey).toByteArray());
    m_tableView->reloadData();
    loadFinish(m_tableView, m_isAllLoadFinish);
    // A page still out for the rows when the column left is this list's
    // request now: a list put back at its end asks for it no second time.
    TRKPaging::of(m_tableView)->resume(m_model->asked);
    // A page that left while its refresh band was still going back up saved
    // an offset above its top; restored as it stands, that band would stay
    // as an empty gap over the rows.
    m_tableView->setContentOffset(m_tableView->clampedOffset(offset));
    // The answers that came while the column was away land.
    const QList<QSNCircleModel::Parked> parked = std::exchange(m_model->parked, {});
    for (const QSNCircleModel::Parked &answer : parked)
        answerArrived(m_model, answer.request, answer.reply, QString(), true);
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

void QSNCircleScrollContentViewController::requestNetworkingWithNumber(qint64 page, bool isPull)
{
    TRKPaging *paging = TRKPaging::of(m_tableView);
    if (!paging)
        return;
    requestGroupPage(isPull ? paging->beginRefresh(false) : TRKPaging::asking(m_tableView, long(page)));
}

void QSNCircleScrollContentViewController::requestGroupPage(const TRKPaging::Request &request)
{
    if (!request.isValid())
        return;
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
    // The rows ask themselves: the request lives as long as they do, on
    // screen or kept for the column after the pager passed it.
    m_model->asked = request;
    const QWeakPointer<QSNCircleModel> rows = m_model;
    m_model->GET(
        qh::AppConfig::instance().contentUrl(QStringLiteral("Zone&a=group")),
        {{QStringLiteral("token"), AppUserInformation::shareUserInformation()->GetToken()},
         {QStringLiteral("page"), QString::number(request.page)},
         {QStringLiteral("cid"), cid}},
        [rows, request](const QVariant &reply) {
            if (const QSharedPointer<QSNCircleModel> model = rows.toStrongRef())
                answerArrived(model, request, reply, QString());
        },
        [rows, request](const QString &message) {
            qCInfo(lcApp) << "circle authors not loaded:" << message;
            if (const QSharedPointer<QSNCircleModel> model = rows.toStrongRef())
                answerArrived(model, request, std::nullopt, message);
        });
}

void QSNCircleScrollContentViewController::answerArrived(const QSharedPointer<QSNCircleModel> &model,
                                                        const TRKPaging::Request &request,
                                                        const std::optional<QVariant> &reply, const QString &why,
                                                        bool waited)
{
    const QPointer<QSNCircleScrollContentViewController> column = model->shownBy;
    if (!column || column->m_model != model || !column->m_tableView) {
        // The column is away: the answer waits with its rows. A failure
        // there is told to nobody; the column asks again when it is back.
        model->parked.append({request, reply});
        return;
    }
    if (model->asked.id == request.id)
        model->asked = {};
    if (reply)
        column->landGroupPage(*reply, request, !waited);
    else
        TRKPaging::failed(column->m_tableView, request, why);
    // A column the pager has passed but not yet handed on keeps its saved
    // state with its rows: it comes back from the page after them.
    if (column && !column->isVisible() && column->m_datas && column->m_datas->contains(stateKey(column->m_index)))
        column->saveOldData();
}

void QSNCircleScrollContentViewController::landGroupPage(const QVariant &reply, const TRKPaging::Request &request,
                                                         bool told)
{
    const bool refused = QSNReplyEnvelope::errcode(reply) != 0;
    const QVariantList users =
        refused ? QVariantList() : QSNReplyEnvelope::data(reply).toMap().value(QStringLiteral("users")).toList();
    // The first column without authors of its own shows recommended ones:
    // the request goes on as theirs.
    if (!refused && users.isEmpty() && m_index == 0) {
        if (TRKPaging::of(m_tableView)->isCurrent(request)) {
            m_isAllLoadFinish = false;
            m_isNotFollowUser = true;
            requestRecommendations(request);
        }
        return;
    }
    std::optional<QString> refusal;
    if (refused)
        refusal = told ? QSNReplyEnvelope::refusalText(reply) : QString();
    const TRKPaging::Landing landing = TRKPaging::land(
        m_tableView, request, refusal,
        {[this, &users] {
             // An empty page keeps the rows (it only ends the column).
             if (!users.isEmpty())
                 m_model->datas.clear();
         },
         [this, &users] {
             if (users.isEmpty())
                 return m_isAllLoadFinish = true;
             if (m_index == 0)
                 m_isNotFollowUser = false;
             if (TRKPullToLoadMore *footer = UIScrollViewTRKPullToRefresh::loadMoreView(m_tableView))
                 footer->setLoadsUntilFilled(true);
             m_model->addResults(users, m_index);
             m_isAllLoadFinish = users.size() < kPageSize;
             m_tableView->reloadData();
             return m_isAllLoadFinish;
         }});
    if (landing == TRKPaging::Landing::Refused)
        m_isAllLoadFinish = false;
}

void QSNCircleScrollContentViewController::notFollowRequestWorking()
{
    if (TRKPaging *paging = TRKPaging::of(m_tableView))
        requestRecommendations(paging->beginRefresh(false));
}

void QSNCircleScrollContentViewController::requestRecommendations(const TRKPaging::Request &request)
{
    m_notFollowPageNumber += 1;
    const qint64 page = qint64(m_notFollowPageNumber);
    m_notFollowPageNumber += 1;
    ++m_generation;
    QPointer<QSNCircleScrollContentViewController> self(this);
    m_requester->GET(
        qh::AppConfig::instance().contentUrl(QStringLiteral("Zone&a=recommendUser")),
        {{QStringLiteral("token"), AppUserInformation::shareUserInformation()->GetToken()},
         {QStringLiteral("rows"), kRecommendRows},
         {QStringLiteral("page"), page}},
        [self, request](const QVariant &reply) {
            if (!self || !self->m_tableView)
                return;
            // A refusal brings no authors: the ones shown stay, and the user
            // hears why instead of seeing them vanish.
            const bool refused = QSNReplyEnvelope::isDictionary(reply)
                                 && reply.toMap().contains(QStringLiteral("errcode"))
                                 && QSNReplyEnvelope::errcode(reply) != 0;
            qh::TableView *table = self->m_tableView;
            TRKPaging::land(
                table, request, refused ? std::optional<QString>(QSNReplyEnvelope::refusalText(reply)) : std::nullopt,
                // The recommendations replace the ones shown.
                {{}, [&self, &reply, table] {
                     self->m_model->addResults(QSNReplyEnvelope::data(reply).toList());
                     table->reloadData();
                     // They are one row as tall as the view: more come by
                     // the row's own button, not by filling the view.
                     if (TRKPullToLoadMore *footer = UIScrollViewTRKPullToRefresh::loadMoreView(table))
                         footer->setLoadsUntilFilled(false);
                     return false;
                 }});
        },
        [self, request](const QString &message) {
            qCInfo(lcApp) << "recommended authors not loaded:" << message;
            if (self && self->m_tableView)
                TRKPaging::failed(self->m_tableView, request, message);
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
