/*
 * Runs a live list page with two tabs chosen by _btnIndex: 0 shows videos from "LVB&a=live" in
 * QSNLiveCell rows, 1 shows picture-text records from "Discover&a=livenews" in feed cells.
 * viewDidLoad builds the table and asks for page 1 of the live feed only to learn whether it has
 * data; with data a two-button header appears, without it the page starts on tab 1 with no header.
 * _btnIndex picks the endpoint, row count, height, cell and selection. Each tab switch replaces
 * the refresh and load-more controls, and TRKPaging's asking and land keep replies to older
 * requests from changing rows.
 */
#include "live/list/qslivelistviewcontroller.h"

#include "live/list/qsnfollewheaderview.h"
#include "live/list/qsnlivecell.h"
#include "live/watch/qsliveviewcontroller.h"

#include "core/qsnuserdocid.h"
#include "pageparts/rows/qsnfoundfeach.h"
#include "pageparts/rows/qsntableviewcell.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/kits/analytics.h"
#include "platform/views/navigationstack.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/label.h"
#include "shell/qsnarticleopener.h"
#include "ui/rowkit.h"
#include "ui/trkloadmore.h"
#include "ui/trknavigationbuttonitem.h"
#include "ui/trkrefresh.h"
#include "ui/trkpaging.h"
#include "ui/uiscrollviewtrkrefresh.h"

#include <QJsonDocument>
#include <QLabel>

namespace {
const QString kLiveAction = QStringLiteral("LVB&a=live");
const QString kLiveNewsAction = QStringLiteral("Discover&a=livenews");
const QString kVideoCell = QStringLiteral("cell");
const QString kHomeCell = QStringLiteral("homeCell");
// Registered for LiveTextCell and dequeued when no feed cell fits a picture-text record.
const QString kFallbackCell = QStringLiteral("liveTextCell");

// A picture-text record the feed cells do not know still gets a row: its
// title on one line.
class LiveTextCell : public qh::TableViewCell
{
public:
    LiveTextCell() : qh::TableViewCell(kFallbackCell)
    {
        m_label = new qh::Label(this);
        m_label->setFont(RowText::font(16));
        m_label->setStyleSheet(QStringLiteral("color:rgb(51,51,51);"));
    }
    void setText(const QString &text) { m_label->setText(text); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        qh::TableViewCell::resizeEvent(event);
        // The title gets the full row height with 12 pixels of margin on each side.
        m_label->setGeometry(12, 0, width() - 24, height());
    }

private:
    QLabel *m_label = nullptr;
};
} // namespace

QSLiveListViewController::QSLiveListViewController(QWidget *parent)
    : QSBaseViewController(parent)
{
    // Set in the constructor, so it is in place before the page is pushed.
    setHidesBottomBarWhenPushed(true);
}

QSLiveListViewController::~QSLiveListViewController()
{
    // Detached before the children are deleted, so the table cannot call back into a controller
    // that is partly destroyed.
    if (_tableView) {
        _tableView->setDataSource(nullptr);
        _tableView->setDelegate(nullptr);
    }
}

qreal QSLiveListViewController::videoRowHeight(qreal screenHeight)
{
    // Single precision, as the row heights were always computed.
    const float scale = screenHeight > 480 ? float(screenHeight) / 568.0f : 1.0f;
    // Example: height 667 gives scale 667/568, about 1.174, so about 297.1; height 568 gives 253,
    // and any height up to 480 keeps 253.
    return qreal(253.0f * scale);
}

void QSLiveListViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    setTitle(QStringLiteral("直播"));
    _model = new QSNLiveListModel(this);
    // Only homeDatas, the picture-text list, is watched; a change reloads the table when it
    // exists.
    QSNFoundFeach::keepInStep(
        this, [this] { return QList<QSNFoundFeach::ResultList>{_model->homeDatas}; },
        [this] {
            if (_tableView)
                _tableView->reloadData();
        });
    _tableView = new qh::TableView(qh::TableView::Style::Plain, this);
    _tableView->setDataSource(this);
    _tableView->setDelegate(this);
    _tableView->setSeparatorStyle(qh::TableView::SeparatorStyle::None);
    _tableView->registerCell(kVideoCell, [] { return new QSNLiveCell(kVideoCell); });
    _tableView->registerCell(kFallbackCell, [] { return new LiveTextCell; });
    layoutViews();
    // Comes after the table is built, because the reply's handler lays out and configures the
    // table.
    requestData();
}

void QSLiveListViewController::viewWillAppear(bool animated)
{
    QSBaseViewController::viewWillAppear(animated);
    // Every appearance sets the back button again, and it pops this page through _goBack.
    TRKNavigationButtonItem::buttonItemCustomWithImageName(QStringLiteral("icon50_back"), this,
                                                           &QSLiveListViewController::_goBack, 0);
}

void QSLiveListViewController::_goBack()
{
    if (qh::NavigationStack *stack = navigationStack())
        stack->popPage(true);
}

void QSLiveListViewController::resizeEvent(QResizeEvent *event)
{
    QSBaseViewController::resizeEvent(event);
    layoutViews();
}

void QSLiveListViewController::layoutViews()
{
    if (!_tableView)
        return;
    if (_headerView)
        _headerView->setGeometry(0, 0, width(), kHeaderHeight);
    // The table starts at _topConstraint, below the tab header when there is one, and its height
    // never drops below 0.
    _tableView->setGeometry(0, _topConstraint, width(), qMax(0, height() - _topConstraint));
}

void QSLiveListViewController::requestData()
{
    QPointer<QSLiveListViewController> self(this);
    _model->GET(
        qh::AppConfig::instance().contentUrl(kLiveAction), {{QStringLiteral("page"), 1}},
        [self](const QVariant &reply) {
            if (!self)
                return;
            // Only whether the first live page has a non-empty "data" list is read here; the rows
            // themselves come later through __requestNetworking.
            self->_isDatas = !reply.toMap().value(QStringLiteral("data")).toList().isEmpty();
            self->_initViewAndData();
        },
        // The page stays empty: no header, no list, no message.
        [](const QString &) {});
}

void QSLiveListViewController::_initViewAndData()
{
    if (_isDatas) {
        initHeaderView();
    } else {
        // With no live data the table moves to the top and the picture-text tab becomes the
        // current one.
        _topConstraint = 0;
        _btnIndex = 1;
    }
    layoutViews();
    auto *spacer = new QWidget;
    spacer->setAutoFillBackground(true);
    QPalette pal = spacer->palette();
    pal.setColor(QPalette::Window, QColor(245, 245, 245));
    spacer->setPalette(pal);
    spacer->resize(int(qh::ScreenMetrics::width()), 10);
    // The grey 10-pixel spacer is kept in _bgView, so switching to tab 1 can put it back after tab
    // 0 has removed it.
    _bgView = spacer;
    _tableView->setTableHeaderView(spacer);
    if (_btnIndex == 0)
        _tableView->setTableHeaderView(nullptr);
    // Only reached from a successful probe, so a failed probe leaves the page without refresh
    // controls.
    initRefreshAndLoadMoreAction();
}

void QSLiveListViewController::initHeaderView()
{
    _headerView = new QSNFollewHeaderView(QRect(0, 0, int(qh::ScreenMetrics::width()), kHeaderHeight),
                                          {QStringLiteral("视频"), QStringLiteral("图文")},
                                          {QStringLiteral("icon40_video"), QStringLiteral("icon40_word")}, this);
    _headerView->show();
    QPointer<QSLiveListViewController> self(this);
    _headerView->setSlideTitleViewClickButtonBlock([self](qint64 index) {
        if (!self)
            return;
        // Switching empties the other tab's list and reloads before the new controls are made, so
        // no rows from the old tab remain on screen.
        self->_btnIndex = index;
        if (index == 0) {
            self->_model->homeDatas.clear();
            self->_tableView->reloadData();
            self->_tableView->setTableHeaderView(nullptr);
        } else {
            self->_model->datas.clear();
            self->_tableView->reloadData();
            self->_tableView->setTableHeaderView(self->_bgView);
        }
        self->initRefreshAndLoadMoreAction();
    });
}

void QSLiveListViewController::initRefreshAndLoadMoreAction()
{
    // A tab change replaces the header and footer: pairs left behind would
    // also answer pulls and load pages of a tab no longer shown.
    if (TRKRefresh *old = UIScrollViewTRKRefresh::pullRefresh(_tableView)) {
        _tableView->removeContentWidget(old);
        old->deleteLater();
    }
    if (TRKLoadMore *old = UIScrollViewTRKRefresh::loadMore(_tableView)) {
        _tableView->removeContentWidget(old);
        old->deleteLater();
    }
    UIScrollViewTRKRefresh::setPullRefresh(_tableView, nullptr);
    UIScrollViewTRKRefresh::setLoadMore(_tableView, nullptr);
    // The new pair starts as not loading and not fully loaded, with no leftover content inset.
    UIScrollViewTRKRefresh::setIsAllDataLoadingCompleted(_tableView, false);
    UIScrollViewTRKRefresh::setLoading(_tableView, false);
    _tableView->setContentInset(qh::EdgeInsets(0, 0, 0, 0));

    QPointer<QSLiveListViewController> self(this);
    auto request = [self](long page) {
        if (self)
            self->__requestNetworking(page);
    };
    // Pull and load-more both go through __requestNetworking, told apart only by the page number.
    UIScrollViewTRKRefresh::configusePullToRefreshAndLoadMoreWithRefreshActionHandler(_tableView, request, request);
}

void QSLiveListViewController::__requestNetworking(qint64 page)
{
    QSBaseViewController::__requestNetworking(page);
    // The tab is captured when the request is sent, so the reply fills the list of the tab that
    // asked for it, even after a switch.
    const qint64 tab = _btnIndex;
    const QString action = tab == 0 ? kLiveAction : kLiveNewsAction;
    // A tab change (or the same tab tapped again) starts a refresh of its
    // own: what the earlier controls asked for is stale from then on.
    const TRKPaging::Request asked = TRKPaging::asking(_tableView, page);
    QPointer<QSLiveListViewController> self(this);
    _model->GET(
        qh::AppConfig::instance().contentUrl(action), {{QStringLiteral("page"), page}},
        [self, tab, asked](const QVariant &reply) {
            if (!self || !self->_tableView)
                return;
            const QVariantMap object = reply.toMap();
            qCDebug(lcApp).noquote() << "responseObject"
                                     << QString::fromUtf8(QJsonDocument::fromVariant(reply).toJson(QJsonDocument::Compact)).left(400);
            qCDebug(lcApp).noquote() << "responseObject" << object.value(QStringLiteral("channel_name")).toString();
            // A refused reply brings no list: the rows shown stay.
            const bool refused = object.value(QStringLiteral("data")).typeId() != QMetaType::QVariantList;
            QSLiveListViewController *page = self;
            const TRKPaging::Landing landing = TRKPaging::land(
                page->_tableView, asked, refused ? std::optional<QString>(QString()) : std::nullopt,
                {[page] {
                     page->_model->datas.clear();
                     page->_model->homeDatas.clear();
                 },
                 [page, tab, reply] {
                     // The model's setter decides whether paging is finished and returns that to
                     // land.
                     return tab == 0 ? page->_model->setResults(reply) : page->_model->setHomeResults(reply);
                 }});
            // A stale reply changes nothing, so the table is not reloaded.
            if (landing != TRKPaging::Landing::Stale && self)
                self->_tableView->reloadData();
        },
        [self, asked](const QString &) {
            if (self && self->_tableView)
                TRKPaging::failed(self->_tableView, asked, QString());
        });
}

int QSLiveListViewController::numberOfRows(qh::TableView *, int)
{
    return int(_btnIndex == 0 ? _model->datas.size() : _model->homeDatas.size());
}

qreal QSLiveListViewController::heightForRow(qh::TableView *, const qh::IndexPath &indexPath)
{
    // Every video row has the same height, taken from the screen height.
    if (_btnIndex == 0)
        return videoRowHeight(qh::ScreenMetrics::height());
    const QSNDefaultResultPtr record = _model->homeDatas.value(indexPath.row);
    return record ? QSNTableViewCell::listRowHeight(record.data()) : 0;
}

qh::TableViewCell *QSLiveListViewController::cellForRow(qh::TableView *table, const qh::IndexPath &indexPath)
{
    if (_btnIndex == 0) {
        // The cast relies on kVideoCell being registered with QSNLiveCell in viewDidLoad.
        auto *cell = static_cast<QSNLiveCell *>(table->dequeueReusableCell(kVideoCell, indexPath));
        cell->setCellData(_model->datas.value(indexPath.row));
        return cell;
    }
    const QSNDefaultResultPtr record = _model->homeDatas.value(indexPath.row);
    QSNTableViewCell *cell = record ? QSNTableViewCell::__initCellWithType(record.data(), kHomeCell, table) : nullptr;
    if (!cell) {
        // A row with no record, or one no feed cell accepts, gets LiveTextCell, with an empty
        // title when the record is missing.
        auto *fallback = static_cast<LiveTextCell *>(table->dequeueReusableCell(kFallbackCell, indexPath));
        fallback->setText(record ? record->title() : QString());
        return fallback;
    }
    cell->setViewController(this);
    cell->setCellData(record, indexPath);
    QPointer<QSLiveListViewController> self(this);
    // The tapped record is ignored; the event is logged and the row index alone picks the record.
    cell->setCollectionButtonBlock([self](const qh::IndexPath &path, const QSNDefaultResultPtr &) {
        qh::Analytics::shared()->event(QStringLiteral("List_collection"));
        if (self)
            self->__changeCollectionDataSourceWithIndexPath(path);
    });
    // Follow buttons are hidden on this page.
    if (cell->followButton())
        cell->followButton()->hide();
    return cell;
}

void QSLiveListViewController::__changeCollectionDataSourceWithIndexPath(const qh::IndexPath &indexPath)
{
    // The flag flips on the shared record itself; the copy handed back is
    // the same records.
    (void)QSNFoundFeach::feachManager()->changeCollectionDataSource(_model->homeDatas, indexPath);
    _tableView->reloadData();
}

void QSLiveListViewController::didSelectRow(qh::TableView *table, const qh::IndexPath &indexPath)
{
    table->deselectRow(indexPath, true);
    if (_btnIndex == 0) {
        const QSNLiveListResultPtr record = _model->datas.value(indexPath.row);
        if (!record)
            return;
        // A video opens its live_h5 address in a new live page, presented instead of pushed.
        auto *page = new QSLiveViewController;
        page->setUrl(record->live_h5);
        page->setResult(record);
        presentPage(page, true);
        return;
    }
    const QSNDefaultResultPtr record = _model->homeDatas.value(indexPath.row);
    if (!record)
        return;
    QSNUserDocid *marks = QSNUserDocid::userDocidManager();
    // First opens save the docid and reload that row; the article is then pushed onto this page's
    // own stack with the record's url.
    if (marks->loadUserDocid(record->docid()).isEmpty()) {
        marks->saveUserDocid(record->docid());
        table->reloadRows({indexPath});
    }
    QSNArticleOpener::pushArticle(navigationStack(), record->docid(), record->url());
}
