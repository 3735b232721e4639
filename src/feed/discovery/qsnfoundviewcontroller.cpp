/*
 * Drives the discovery page: a table of three sections (the author row, the topic row, and the
 * article feed in section 2) with a headline slide strip as table header once headlines exist. On
 * first appearance __initViewAndData builds the models and hooks pull-to-refresh and load-more to
 * __requestNetworking. It also starts reading the stored reply into m_cachedModel, which
 * numberOfSections hands to adoptCachedReply on every reload. Each request is tagged by
 * TRKPaging::asking, and applyReply lands its answer through TRKPaging::land: stale answers are
 * dropped, the first callback stores the reply and clears the lists, and the second appends the
 * records. After feed rows show, watchFirstPaint hooks a visible cell to report the first paint
 * once.
 */
#include "feed/discovery/qsnfoundviewcontroller.h"

#include "feed/discovery/feedscale.h"
#include "platform/views/pictures.h"
#include "feed/discovery/qsnfoundrows.h"
#include "feed/discovery/qsnpagecontrolview.h"
#include "feed/models/qsnfoundmodel.h"
#include "pageparts/rows/qsnfoundfeach.h"
#include "pageparts/rows/qsntableviewcell.h"

#include "core/appuserinformation.h"
#include "core/qsnreplyenvelope.h"
#include "core/qsnuserdocid.h"
#include "core/trkcache.h"
#include "core/viewcontrollerutils.h"
#include "platform/base/appconfig.h"
#include "platform/base/clock.h"
#include "platform/base/launchoptions.h"
#include "platform/kits/analytics.h"
#include "platform/views/barbutton.h"
#include "platform/views/navigationstack.h"
#include "platform/views/pageregistry.h"
#include "platform/widgets/progresshud.h"
#include "pageparts/web/qsnwebviewclick.h"
#include "shell/qsnarticleopener.h"
#include "shell/qsnfeacholddata.h"
#include "ui/rowkit.h"
#include "ui/trkpaging.h"
#include "ui/trkrefresh.h"
#include "ui/uimetrics.h"
#include "ui/uiscrollviewtrkrefresh.h"

#include <QEvent>
#include <QTimer>

#include <limits>

namespace {
// Reuse identifiers: the placeholder is registered in viewDidLoad, while the other cells are built
// in cellForRow when dequeuing finds none.
const QString kCelebrityIdentifier = QStringLiteral("QSNFoundCelebrityCell");
const QString kHotdocsIdentifier = QStringLiteral("QSNHotdocsCell");
const QString kFeedIdentifier = QStringLiteral("QSNTableViewCell");
const QString kPlaceholderIdentifier = QStringLiteral("QSNFoundPlaceholderCell");
// Grey used both for the table background and for the 10-point spacer over the feed section.
const QColor kBackground(245, 245, 245);
// The smallest positive double: no visible footer (0 would mean "default").
constexpr qreal kNoFooter = std::numeric_limits<double>::min();
} // namespace

QSNFoundViewController::QSNFoundViewController(QWidget *parent)
    : QSBaseViewController(parent)
{
}

// The table is a child widget and can outlive this body, so its data source and delegate are
// cleared first; otherwise it could call back into a controller being torn down.
QSNFoundViewController::~QSNFoundViewController()
{
    if (_tableView) {
        _tableView->setDataSource(nullptr);
        _tableView->setDelegate(nullptr);
    }
    if (_adView)
        _adView->stopTime();
}

void QSNFoundViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    // Logged on every load of the view, not on every appearance.
    qh::Analytics::shared()->event(QStringLiteral("Home_visit"));
    setTitle(QStringLiteral("青禾自媒体"));
    rightButton();

    // The table fills the view; resizeEvent keeps its geometry matched to rect().
    _tableView = new qh::TableView(qh::TableView::Style::Plain, this);
    _tableView->setGeometry(rect());
    _tableView->show();
    // A reply can bring thousands of rows; only those shown are measured.
    _tableView->setEstimatedRowHeight(QSNTableViewCell::kEstimatedListRowHeight);
    // The fallback cell that cellForRow returns for a feed row whose record is missing or gets no
    // typed cell.
    _tableView->registerCell(kPlaceholderIdentifier, [] { return new qh::TableViewCell(kPlaceholderIdentifier); });
}

void QSNFoundViewController::resizeEvent(QResizeEvent *event)
{
    QSBaseViewController::resizeEvent(event);
    // Resizes can arrive before viewDidLoad has made the table, hence the check.
    if (_tableView)
        _tableView->setGeometry(rect());
}

// Builds both bar buttons: the right one opens the scanner and the left one opens the live list.
void QSNFoundViewController::rightButton()
{
    auto *scan = new qh::BarButton(QPixmap::fromImage(qh::Pictures::image(QStringLiteral("icon50_shao"))));
    scan->setObjectName(QStringLiteral("icon50_shao"));
    scan->resize(40, 40);
    scan->setPictureInsets(qh::EdgeInsets{0, 0, 0, -20});
    connect(scan, &QAbstractButton::clicked, this, &QSNFoundViewController::__themeFuntion);
    setRightBarItem(scan);
    m_scanButton = scan;

    auto *live = new qh::BarButton(QPixmap::fromImage(qh::Pictures::image(QStringLiteral("icon50_zhibo"))));
    live->setObjectName(QStringLiteral("icon50_zhibo"));
    live->resize(40, 40);
    live->setPictureInsets(qh::EdgeInsets{0, -18, 0, 0});
    connect(live, &QAbstractButton::clicked, this, &QSNFoundViewController::__seatchFuntion);
    setLeftBarItem(live);
    m_liveButton = live;

    // The scanner answers only from two seconds after the view loaded.
    scan->setEnabled(false);
    // The scan button starts disabled and _hidden enables it after kScanButtonDelayMs (2000 ms).
    qh::Timer::singleShot(kScanButtonDelayMs, this, [this] { _hidden(); });
}

void QSNFoundViewController::_hidden()
{
    // m_scanButton is a QPointer, so a button already deleted is skipped.
    if (m_scanButton)
        m_scanButton->setEnabled(true);
}

// Does nothing when the stack is null or the registry makes no page for the name.
void QSNFoundViewController::pushByClassName(qh::NavigationStack *stack, const QString &className)
{
    if (!stack)
        return;
    if (qh::Page *page = qh::PageRegistry::instance().create(className))
        stack->pushPage(page, true);
}

void QSNFoundViewController::__themeFuntion()
{
    // The scanner goes on the selected tab's stack, while the other pushes use this page's
    // navigationStack().
    pushByClassName(QSNArticleOpener::selectedTabStack(), QStringLiteral("QSNScanCodeViewController"));
}

void QSNFoundViewController::__seatchFuntion()
{
    pushByClassName(navigationStack(), QStringLiteral("QSLiveListViewController"));
}

void QSNFoundViewController::__pushCelebrityViewController()
{
    pushByClassName(navigationStack(), QStringLiteral("QSNCircleViewController"));
}

void QSNFoundViewController::__showThemeFuntion()
{
    // Pushes the same page as __pushThemeViewController.
    pushByClassName(navigationStack(), QStringLiteral("QSNThemeListViewController"));
}

void QSNFoundViewController::__pushThemeViewController()
{
    pushByClassName(navigationStack(), QStringLiteral("QSNThemeListViewController"));
}

void QSNFoundViewController::viewWillAppear(bool animated)
{
    QSBaseViewController::viewWillAppear(animated);
    // _model doubles as the "initialised" flag, so __initViewAndData runs only on the first
    // appearance.
    if (!_model)
        __initViewAndData();
}

void QSNFoundViewController::__initViewAndData()
{
    _tableView->setBackgroundColor(kBackground);
    _webViewClick = new QSNWebViewClick(this);
    _model = new QSNFoundModel(this);
    // Hands QSNFoundFeach a getter for the feed list and a reload callback; when the reload runs
    // is decided there.
    QSNFoundFeach::keepInStep(
        this, [this] { return QList<QSNFoundFeach::ResultList>{_model->hotDatas()}; },
        [this] { _tableView->reloadData(); });
    _tableView->setDataSource(this);
    _tableView->setDelegate(this);
    _tableView->setSeparatorStyle(qh::TableView::SeparatorStyle::None);

    // The stored reply is read into a separate model so that reading it never touches _model;
    // adoptCachedReply copies it over once it holds lists.
    m_cachedModel = new QSNFoundModel(this);
    QSNFeachOldData::oldDataManager()->GETFollowOldDataWithTableView(_tableView, m_cachedModel, _adView);

    // The handler holds a QPointer, so a refresh firing after the controller is gone does nothing;
    // pull and load-more share it and differ only in the page number.
    QPointer<QSNFoundViewController> self(this);
    auto request = [self](long page) {
        if (self)
            self->__requestNetworking(page);
    };
    UIScrollViewTRKRefresh::configusePullToRefreshAndLoadMoreWithRefreshActionHandler(_tableView, request, request);
}

void QSNFoundViewController::__updateData()
{
    if (!_model || !_tableView)
        return;
    // Does nothing before init; otherwise it goes through the pull header's autoRefresh instead of
    // calling __requestNetworking directly.
    if (TRKRefresh *header = UIScrollViewTRKRefresh::pullRefresh(_tableView))
        header->autoRefresh();
}

void QSNFoundViewController::adoptCachedReply()
{
    // Runs on every reload via numberOfSections. After an adoption or a fresh reply deletes the
    // cached model, the QPointer is null and this returns at once.
    if (!m_cachedModel)
        return;
    const bool arrived = !m_cachedModel->toutuDatas().isEmpty() || !m_cachedModel->celebrityDatas().isEmpty()
                         || !m_cachedModel->hotDatas().isEmpty() || !m_cachedModel->hotcateDatas().isEmpty();
    // A read still in progress has empty lists, so nothing is taken yet.
    if (!arrived)
        return;
    _model->setToutuDatas(m_cachedModel->toutuDatas());
    _model->setCelebrityDatas(m_cachedModel->celebrityDatas());
    _model->setHotDatas(m_cachedModel->hotDatas());
    _model->setHotcateDatas(m_cachedModel->hotcateDatas());
    // Deleting through the QPointer nulls m_cachedModel, so the cache is adopted at most once.
    delete m_cachedModel;
    // The stored reply is a first page: the feed pages on after it.
    if (TRKPaging *paging = TRKPaging::of(_tableView))
        paging->showsStoredFirstPage();
    watchFirstPaint();
}

void QSNFoundViewController::__requestNetworking(qint64 page)
{
    // The page number is sent as a string together with the user's token.
    const QVariantMap parameters{{QStringLiteral("page"), QString::number(page)},
                                 {QStringLiteral("token"), AppUserInformation::shareUserInformation()->GetToken()}};
    // Only the answer to the request the list has out counts: an older one
    // that comes late (its records are made away from the main thread, so
    // answers can take long) must not replace what a newer one asked for.
    const TRKPaging::Request asked = TRKPaging::asking(_tableView, page);
    QPointer<QSNFoundViewController> self(this);
    _model->GETWithRecords(
        qh::AppConfig::instance().contentUrl(QStringLiteral("Discover&a=index")), parameters,
        [self, asked](const QVariant &reply, const QByteArray &bytes, QSNFoundModel::Records &records) {
            // Replies that land after the controller or its table is gone are ignored.
            if (self && self->_tableView)
                self->applyReply(reply, bytes, records, asked);
        },
        [self, asked](const QString &message) {
            // TRKPaging::failed decides whether the failure concerns the request still out, and
            // the table reloads only then.
            if (self && self->_tableView && TRKPaging::failed(self->_tableView, asked, message))
                self->_tableView->reloadData();
        });
}

// Turns one reply into table state. A refused reply or non-dictionary data keeps the current rows;
// otherwise the lists are replaced or extended and the strip follows.
void QSNFoundViewController::applyReply(const QVariant &reply, const QByteArray &bytes,
                                        const QSNFoundModel::Records &records, const TRKPaging::Request &asked)
{
    qh::TableView *table = _tableView;
    const QSNReplyEnvelope::ListPage kind = QSNReplyEnvelope::listPage(reply);
    const QVariant data = QSNReplyEnvelope::data(reply);
    // A refused reply, whatever its "data", and one whose "data" is no
    // dictionary bring no lists: the rows shown stay (the stored ones too,
    // still being read), the paging stays where they are, and the user
    // hears why, as after a failed request; a pull tries again. It is not
    // stored: the next start shows the last content.
    std::optional<QString> refusal;
    // Two refusal cases: a reply the envelope marks Refused carries its own text, and a page whose
    // "data" is not a dictionary gets the generic "请求失败". Any other kind leaves refusal empty.
    if (kind == QSNReplyEnvelope::ListPage::Refused)
        refusal = QSNReplyEnvelope::refusalText(reply);
    else if (kind == QSNReplyEnvelope::ListPage::Page && data.typeId() != QMetaType::QVariantMap)
        refusal = QStringLiteral("请求失败");
    const TRKPaging::Landing landing = TRKPaging::land(
        table, asked, refusal,
        {[this, &records, &bytes, &reply] {
             // What the next start shows before its first answer is the
             // first page as it last came: a later page holds no headlines
             // nor authors, and a page past the end no rows at all; stored,
             // either would leave a start without the service with only that.
             if (!records.toutu.isEmpty() || !records.celebrity.isEmpty() || !records.hot.isEmpty()
                 || !records.hotcate.isEmpty())
                 QSNFeachOldData::oldDataManager()->storageFollowOldReply(bytes, reply);
             // Runs after the store step, so emptying the lists never affects what was saved.
             _model->clearLists();
         },
         [this, &records, &data, asked] {
             // A fresh reply wins over a cached one still being read.
             if (m_cachedModel)
                 delete m_cachedModel;
             // An end ("data" null, or a page with no entries) has nothing to
             // append, and is the end of the list.
             _model->appendRecords(records);
             // Only a refresh rebuilds the slide strip; an appended page leaves it as it is.
             updateSlideHeader(asked.isRefresh());
             // This tells the paging whether a further load-more should be offered.
             return QSNFoundModel::isLastPage(data);
         }});
    // A newer request is out, so nothing changes and even the reload is skipped.
    if (landing == TRKPaging::Landing::Stale)
        return;
    table->reloadData();
    // A refusal still reloads so the table shows the paging state, but it does not watch for the
    // first paint.
    if (landing == TRKPaging::Landing::Refused)
        return;
    watchFirstPaint();
}

void QSNFoundViewController::watchFirstPaint()
{
    // Only feed rows count: with hotDatas empty, or the paint already reported, nothing is hooked.
    if (qh::FirstPaint::reported() || !_model || _model->hotDatas().isEmpty())
        return;
    QPointer<QSNFoundViewController> self(this);
    // Once the table has laid the rows out, the first feed cell's next
    // paint is the moment.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->_tableView || qh::FirstPaint::reported())
            return;
        // The rows in view may all be the author and topic rows.
        const QList<qh::TableViewCell *> cells = self->_tableView->visibleCells();
        if (!cells.isEmpty()) {
            // The filter plus update() forces a paint of the last visible cell, which eventFilter
            // then catches.
            cells.last()->installEventFilter(self);
            cells.last()->update();
        }
    });
}

bool QSNFoundViewController::eventFilter(QObject *watched, QEvent *event)
{
    // The first Paint on the watched cell removes the filter and queues the report; later paints
    // only reach the base filter.
    if (event->type() == QEvent::Paint && !qh::FirstPaint::reported()) {
        watched->removeEventFilter(this);
        // After the paint has been handed to the window.
        QTimer::singleShot(0, this, [] { qh::FirstPaint::report(); });
    }
    return QSBaseViewController::eventFilter(watched, event);
}

void QSNFoundViewController::updateSlideHeader(bool refreshing)
{
    // Example of the cases below: a strip of 5 that gets 3 headlines on refresh has a count
    // different from totaiPageNumber(), so it reloads, scrolls back to offset 0 and rebuilds its 3
    // page dots. With 0 headlines the strip is removed, and with 5 again it only reloads.
    if (!refreshing)
        return;
    const qsizetype count = _model->toutuDatas().size();
    if (!_adView) {
        if (count == 0)
            return;
        const qreal W = UIMetrics::screenWidth();
        // The strip spans the screen width and is FeedScale::scaled(175) tall.
        auto *slide = new QSNADSlideView(QRectF(0, 0, W, FeedScale::scaled(175)));
        slide->setDelegate(this);
        slide->reloadData();
        slide->startScrollImages();
        slide->pageView()->setPageViewCount(int(count), _model->GetTouTuTitles(), 2);
        _adView = slide;
        _tableView->setTableHeaderView(slide);
        return;
    }
    // A later refresh changes the headlines: the strip follows the current
    // list, so it never asks for a headline that is gone.
    if (count == 0) {
        // The timer stops before the strip is detached and queued for deletion.
        _adView->stopTime();
        _tableView->setTableHeaderView(nullptr);
        _adView->deleteLater();
        _adView = nullptr;
        return;
    }
    if (count != _adView->totaiPageNumber()) {
        _adView->reloadData();
        _adView->mainScrollview()->setContentOffset(QPointF(0, 0));
        _adView->pageView()->setPageViewCount(int(count), _model->GetTouTuTitles(), 2);
        _adView->startScrollImages();
    } else {
        _adView->reloadData();
    }
}

// --- Slides -------------------------------------------------------------------

qint64 QSNFoundViewController::columnNumber()
{
    // The strip has one slide per headline, and none before the model exists.
    return _model ? _model->toutuDatas().size() : 0;
}

QSNADSlideCell *QSNFoundViewController::slideViewCellForRowAtIndex(QSNADSlideView *slideView, quint64 index)
{
    // Indexes past the current headline list yield no cell.
    if (!_model || index >= quint64(_model->toutuDatas().size()))
        return nullptr;
    QSNADSlideCell *cell = slideView->dequeueReusableCell();
    if (!cell)
        cell = new QSNADSlideCell(QRectF());
    const QSNDefaultResultPtr &record = _model->toutuDatas().at(qsizetype(index));
    cell->setDocid(record->docid());
    // pic_default is shown until the headline image loads.
    cell->setImageUrl(QUrl(record->titleimg()), qh::Pictures::image(QStringLiteral("pic_default")));
    return cell;
}

// --- Table -----------------------------------------------------------------------

int QSNFoundViewController::numberOfSections(qh::TableView *)
{
    // Each reload asks for sections, which gives a finished cached read its chance to be adopted;
    // the count is always 3.
    adoptCachedReply();
    return 3;
}

int QSNFoundViewController::numberOfRows(qh::TableView *, int section)
{
    // Only the feed section varies in length; the author and topic sections hold one row each.
    if (section == 2)
        return _model ? int(_model->hotDatas().size()) : 0;
    return 1;
}

qreal QSNFoundViewController::heightForRow(qh::TableView *, const qh::IndexPath &indexPath)
{
    if (indexPath.section == 0)
        return FeedScale::scaled(115);
    if (indexPath.section == 1)
        return FeedScale::scaled(125);
    // value() gives a null pointer past the list's end, and such a row gets height 0.
    const QSNDefaultResultPtr record = _model->hotDatas().value(indexPath.row);
    return record ? QSNTableViewCell::listRowHeight(record.get()) : 0;
}

qreal QSNFoundViewController::heightForHeader(qh::TableView *, int section)
{
    // Titled sections get a 40-point header, and the feed gets a 10-point grey spacer.
    return section == 2 ? 10 : 40;
}

qreal QSNFoundViewController::heightForFooter(qh::TableView *, int)
{
    return kNoFooter;
}

QWidget *QSNFoundViewController::viewForHeader(qh::TableView *, int section)
{
    QPointer<QSNFoundViewController> self(this);
    // The header tap handlers hold a QPointer, so a tap after destruction does nothing.
    if (section == 0)
        return QSNTitleHeaderView::tableViewTitleHeaderViewWithTitle(
            QStringLiteral("自媒体"), [self] { if (self) self->__pushCelebrityViewController(); }, this);
    if (section == 1)
        return QSNTitleHeaderView::tableViewTitleHeaderViewWithTitle(
            QStringLiteral("热门话题"), [self] { if (self) self->__showThemeFuntion(); }, this);
    auto *view = new QWidget;
    view->setGeometry(0, 0, int(UIMetrics::screenWidth()), 10);
    view->setAutoFillBackground(true);
    QPalette pal = view->palette();
    pal.setColor(QPalette::Window, kBackground);
    view->setPalette(pal);
    return view;
}

qh::TableViewCell *QSNFoundViewController::cellForRow(qh::TableView *table, const qh::IndexPath &indexPath)
{
    if (indexPath.section == 0) {
        // qobject_cast yields null both when nothing is dequeued and when the cell is another
        // type, and either case builds a new one.
        auto *cell = qobject_cast<QSNFoundCelebrityCell *>(table->dequeueReusableCell(kCelebrityIdentifier));
        if (!cell) {
            const qreal W = UIMetrics::screenWidth();
            // Items are W/4 square, four to a screen width; at W = 375 that is 93.75 points each.
            cell = new QSNFoundCelebrityCell(0, kCelebrityIdentifier, qint64(FeedScale::scaled(120)),
                                             QSizeF(W / 4, W / 4), 100);
        }
        cell->setCellData(_model->celebrityDatas());
        return cell;
    }
    if (indexPath.section == 1) {
        auto *cell = qobject_cast<QSNHotdocsCell *>(table->dequeueReusableCell(kHotdocsIdentifier));
        if (!cell)
            cell = new QSNHotdocsCell(kHotdocsIdentifier);
        cell->setCellData(_model->hotcateDatas());
        return cell;
    }
    const QSNDefaultResultPtr record = _model->hotDatas().value(indexPath.row);
    QSNTableViewCell *cell = record ? QSNTableViewCell::__initCellWithType(record.get(), kFeedIdentifier, table) : nullptr;
    // A missing record or an untyped cell falls back to the registered placeholder.
    if (!cell)
        return table->dequeueReusableCell(kPlaceholderIdentifier, indexPath);
    QPointer<QSNFoundViewController> self(this);
    cell->setViewController(this);
    cell->setFollwButtonBlock([self](const qh::IndexPath &ip, const QSNDefaultResultPtr &tapped) {
        // Following needs a logged-in user; otherwise the tap ends here and nothing is logged.
        if (!self || !AppUserInformation::shareUserInformation()->isLoginWithViewController(self))
            return;
        self->__followWithIndexPath(ip, tapped);
        qh::Analytics::shared()->event(QStringLiteral("List_follow"));
    });
    cell->setCollectionButtonBlock([self](const qh::IndexPath &ip, const QSNDefaultResultPtr &tapped) {
        // Unlike follow, the collection tap is logged even when the controller is gone.
        qh::Analytics::shared()->event(QStringLiteral("List_collection"));
        if (self)
            self->__changeCollectionDataSourceWithIndexPath(ip, tapped);
    });
    cell->setCellData(record, indexPath);
    return cell;
}

void QSNFoundViewController::__followWithIndexPath(const qh::IndexPath &indexPath, const QSNDefaultResultPtr &tapped)
{
    // The record the cell passed is preferred, and the row's current record is used only when none
    // was passed.
    const QSNDefaultResultPtr record = tapped ? tapped : _model->hotDatas().value(indexPath.row);
    if (!record)
        return;
    const QString uid = record->uid();
    QPointer<QSNFoundViewController> self(this);
    // Asks to set the opposite of the record's current followed state. On success the feed list is
    // rebuilt for that uid and the table reloads.
    _webViewClick->__follorWitiIsFollor(
        !record->followed(), uid,
        [self, indexPath, uid] {
            if (!self || !self->_model)
                return;
            const auto list = QSNFoundFeach::feachManager()->changeFoundDataSource(self->_model->hotDatas(), indexPath, uid);
            self->_model->setHotDatas(list);
            if (self->_tableView)
                self->_tableView->reloadData();
        },
        {}, this);
}

void QSNFoundViewController::__changeCollectionDataSourceWithIndexPath(const qh::IndexPath &indexPath,
                                                                       const QSNDefaultResultPtr &tapped)
{
    if (!_model)
        return;
    // The list is replaced through the manager rather than edited in place, then the table
    // reloads.
    const auto list = QSNFoundFeach::feachManager()->changeCollectionDataSource(_model->hotDatas(), indexPath, tapped);
    _model->setHotDatas(list);
    _tableView->reloadData();
}

void QSNFoundViewController::didSelectRow(qh::TableView *table, const qh::IndexPath &indexPath)
{
    table->deselectRow(indexPath, false);
    // Only feed rows open anything; the author and topic rows handle their own taps.
    if (indexPath.section != 2)
        return;
    const QSNDefaultResultPtr record = _model->hotDatas().value(indexPath.row);
    if (!record)
        return;
    QSNUserDocid *marks = QSNUserDocid::userDocidManager();
    // The first open of a docid records it and reloads that row so it redraws as read; later opens
    // skip the reload.
    if (marks->loadUserDocid(record->docid()).isEmpty()) {
        marks->saveUserDocid(record->docid());
        table->reloadRows({indexPath});
    }
    QSNArticleOpener::pushArticle(navigationStack(), record->docid(), record->url());
}
