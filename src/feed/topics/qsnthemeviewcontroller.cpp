/*
 * Runs one topic's page: a white holder with a single table, a stretchy picture header and a
 * custom navigation bar above it, fed page by page from the "Tag&a=detail" endpoint for m_themeID.
 * viewDidLoad calls __initViewAndData, which builds the model, view, header, table hooks and
 * load-more footer and asks for page 1; only afterwards is the bar made, so every scroll hook
 * checks for it. __requestNetworking hands TRKPaging a clear step and a fill step, and its Landing
 * result decides whether m_isRefreshing and the bar spinner are reset. m_isRefreshing and
 * m_willPullRefresh are shared with the drag and deceleration handlers, which turn a released pull
 * into a page-1 request.
 */
#include "feed/topics/qsnthemeviewcontroller.h"

#include "platform/views/pictures.h"
#include "pageparts/rows/qsnfoundfeach.h"
#include "pageparts/rows/qsntableviewcell.h"

#include "core/appuserinformation.h"
#include "core/qsnnetworkrequest.h"
#include "core/qsnreplyenvelope.h"
#include "core/qsnuserdocid.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/views/barbutton.h"
#include "platform/views/navigationstack.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/imageloader.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/label.h"
#include "platform/widgets/progresshud.h"
#include "pageparts/web/qsnwebviewclick.h"
#include "pageparts/share/qsnshareview.h"
#include "shell/qsnarticleopener.h"
#include "shell/qsnnavigationbar.h"
#include "ui/rowkit.h"
#include "ui/trkpaging.h"
#include "ui/trkpulltoloadmore.h"
#include "ui/trkpulltorefresh.h"
#include "ui/trkstretchyheader.h"

#include <QLabel>

namespace {
// Passed to QSNTableViewCell::__initCellWithType; the placeholder identifier is registered in
// __initViewAndData and dequeued whenever no typed cell can be made.
const QString kCellIdentifier = QStringLiteral("cell");
const QString kPlaceholderIdentifier = QStringLiteral("QSNThemePlaceholderCell");
const QColor kGrey245(245, 245, 245);
} // namespace

// --- QSNThemtModel --------------------------------------------------------------------

QSNThemtModel::QSNThemtModel(QObject *parent)
    : TRKModel(parent)
{
}

// Appends and never clears, so a page adds to earlier pages; clearing happens only in the clear
// step handed to TRKPaging::land. Entries that makesRecord rejects are skipped, so datas can grow
// by fewer than results.size().
void QSNThemtModel::addResults(const QVariantList &results)
{
    for (const QVariant &entry : results) {
        if (!makesRecord(entry))
            continue;
        auto record = QSNDefaultResultPtr::create();
        record->initWithDictionary(entry);
        datas.append(record);
    }
}

// --- QSNThemeView ------------------------------------------------------------------------

QSNThemeView::QSNThemeView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    // The table fills the holder here and again in resizeEvent, so the holder's size is the
    // table's size.
    setGeometry(frame.toRect());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    m_tableView = new qh::TableView(qh::TableView::Style::Grouped, this);
    m_tableView->setGeometry(rect());
    m_tableView->setBackgroundColor(Qt::white);
    m_tableView->setSeparatorStyle(qh::TableView::SeparatorStyle::None);
}

void QSNThemeView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_tableView->setGeometry(rect());
}

// --- QSNThemeViewController ---------------------------------------------------------------

QSNThemeViewController::QSNThemeViewController(QWidget *parent)
    : QSBaseViewController(parent)
{
}

// m_view and its table are children of this controller and are deleted only after this body runs;
// detaching first keeps the table from calling back into a controller that is already partly
// destroyed.
QSNThemeViewController::~QSNThemeViewController()
{
    if (m_view) {
        m_view->tableView()->setDataSource(nullptr);
        m_view->tableView()->setDelegate(nullptr);
    }
}

// Null before __initViewAndData has made the view and after the view is gone, which is why the
// callers test the result.
qh::TableView *QSNThemeViewController::tableView() const
{
    return m_view ? m_view->tableView() : nullptr;
}

// __initViewAndData must come before the bar is made, because the bar's last call reads
// tableView(); raising it keeps it above m_view, which is already shown.
void QSNThemeViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    setTitle(QStringLiteral("青禾自媒体"));
    __initViewAndData();

    m_customeNavBarView = QSNNavigationBar::customeNavigationBarWithViewController(this);
    m_customeNavBarView->setIsTheme(true);
    m_customeNavBarView->setParent(this);
    // Only a guarded pointer goes into the button action, so a tap after this page is deleted does
    // nothing.
    QPointer<QSNThemeViewController> self(this);
    m_customeNavBarView->setRightButtonWithTarget(this, [self] { if (self) self->shareSpace(); },
                                                  QStringLiteral("icon50_share"));
    // The frame has no share picture of its own; the feed draws it.
    if (qh::BarButton *share = m_customeNavBarView->rightButton(); share && share->picture().isNull())
        share->setPicture(QPixmap::fromImage(qh::Pictures::image(QStringLiteral("icon50_share"))));
    m_customeNavBarView->show();
    m_customeNavBarView->raise();
    // Feeds the table's current offset to the bar once, so its look matches the list before the
    // first scroll.
    m_customeNavBarView->scrollViewDidScroll(tableView());
}

void QSNThemeViewController::resizeEvent(QResizeEvent *event)
{
    QSBaseViewController::resizeEvent(event);
    // The view is built at screen size, and from here on it follows the controller's own rect; the
    // bar is raised again so it stays on top.
    if (m_view)
        m_view->setGeometry(rect());
    if (m_customeNavBarView)
        m_customeNavBarView->raise();
}

void QSNThemeViewController::__initViewAndData()
{
    // Never shown: it only fetches the topic picture so that shareImage can hand it to the share
    // panel.
    m_shareImageView = new qh::ImageView(this);
    m_shareImageView->setGeometry(0, 0, 0, 0);
    m_shareImageView->hide();
    m_webViewClick = new QSNWebViewClick(this);
    m_model = new QSNThemtModel(this);
    // Whenever QSNFoundFeach reports a change, the rows are checked against m_model->datas as it
    // is at that moment and the table is reloaded.
    QSNFoundFeach::keepInStep(
        this, [this] { return QList<QSNFoundFeach::ResultList>{m_model->datas}; },
        [this] {
            if (qh::TableView *table = tableView())
                table->reloadData();
        });

    m_view = new QSNThemeView(QRectF(0, 0, qh::ScreenMetrics::width(), qh::ScreenMetrics::height()), this);
    qh::TableView *table = m_view->tableView();
    table->registerCell(kPlaceholderIdentifier, [] { return new qh::TableViewCell(kPlaceholderIdentifier); });
    // The stretchy header is attached to this table; showTopic later gives it the name, summary
    // and picture.
    m_header = TRKStretchyHeader::expandWithScrollView(table, this);
    m_header->setViewController(this);
    table->setDataSource(this);
    table->setDelegate(this);
    m_view->show();

    QPointer<QSNThemeViewController> self(this);
    // Every offset change reaches the bar, which is null until viewDidLoad has made it, hence the
    // check.
    connect(table, &qh::ScrollView::contentOffsetChanged, this, [self] {
        if (self && self->m_customeNavBarView)
            self->m_customeNavBarView->scrollViewDidScroll(self->tableView());
    });
    connect(table, &qh::ScrollView::didEndDragging, this, [self] {
        if (self)
            self->scrollViewDidEndDragging();
    });
    connect(table, &qh::ScrollView::didEndDecelerating, this, [self] {
        if (self)
            self->scrollViewDidEndDecelerating();
    });

    // Page 1 is asked for here, before the load-more footer exists; the footer only starts later
    // pages.
    __requestNetworking(1);

    // The footer starts its page in TRKPaging before calling back, and __requestNetworking reuses
    // that pending request instead of starting another one.
    UIScrollViewTRKPullToRefresh::addLoadMoreWithTableView(table, table, [self](long page) {
        if (self)
            self->__requestNetworking(page);
    });
}

// The stack's shared bar is hidden while this page shows its own bar; leaving the page shows it
// again.
void QSNThemeViewController::viewWillAppear(bool animated)
{
    QSBaseViewController::viewWillAppear(animated);
    if (qh::NavigationStack *stack = navigationStack())
        stack->setNavigationBarHidden(true, animated);
}

void QSNThemeViewController::viewWillDisappear(bool animated)
{
    QSBaseViewController::viewWillDisappear(animated);
    if (qh::NavigationStack *stack = navigationStack())
        stack->setNavigationBarHidden(false, animated);
}

void QSNThemeViewController::viewDidDisappear(bool animated)
{
    QSBaseViewController::viewDidDisappear(animated);
    // Set once more without animation after the page is gone.
    if (qh::NavigationStack *stack = navigationStack())
        stack->setNavigationBarHidden(false, false);
}

void QSNThemeViewController::showTopic(const QVariant &topic)
{
    // A missing or null "topic" leaves the fields, header and titles as they were.
    if (!topic.isValid() || topic.isNull())
        return;
    m_model->mappingWithDictionary(topic);
    QSNThemtModel *m = m_model;
    m_header->setTitle(m->name, m->summary, m->titleimg);
    if (m_customeNavBarView)
        m_customeNavBarView->setTitle(m->name);
    setTitle(m->name);
    // Reset before the new load, so shareImage falls back to the logo until this picture has
    // arrived; the callback sets it from whether the load succeeded.
    m_shareImageLoaded = false;
    QPointer<QSNThemeViewController> weak = this;
    m_shareImageView->setImageUrl(m->titleimg, QImage(), [weak](const qh::ImageResult &result) {
        if (weak)
            weak->m_shareImageLoaded = result.ok();
    });
}

void QSNThemeViewController::__requestNetworking(qint64 page)
{
    // Stays true until a reply lands, is refused, or a failure is reported as current;
    // scrollViewDidEndDragging passes it to the bar.
    m_isRefreshing = true;
    if (m_customeNavBarView)
        m_customeNavBarView->isShowActivityIndicatorView(true);
    const QVariantMap parameters{{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("id"), m_themeID}};
    qCInfo(lcApp) << "parameters" << parameters;
    // The pull of the bar and the first load ask for page 1 by
    // themselves; the footer has begun its page already.
    TRKPaging *paging = TRKPaging::of(tableView());
    TRKPaging::Request asked = paging ? paging->pending() : TRKPaging::Request{};
    // A pending request is reused only when it is valid, is for this same page and the page is not
    // 1. Example: the footer began page 3 and calls with 3, so that request is kept; a pull or the
    // first load asks for 1, so a new request always begins. Without paging, a default Request is
    // passed to land.
    if (paging && (!asked.isValid() || asked.page != page || page == 1))
        asked = paging->beginPage(page);
    QPointer<QSNThemeViewController> self(this);
    auto finishBar = [self] {
        if (self && self->m_customeNavBarView)
            self->m_customeNavBarView->isShowActivityIndicatorView(false);
    };
    m_model->GET(
        qh::AppConfig::instance().contentUrl(QStringLiteral("Tag&a=detail")), parameters,
        [self, page, asked, finishBar](const QVariant &reply) {
            // If the page or its table is gone, the reply is dropped without touching any state.
            if (!self || !self->tableView())
                return;
            qh::TableView *table = self->tableView();
            const QSNReplyEnvelope::ListPage kind = QSNReplyEnvelope::listPage(reply);
            // A refused reply brings no list and no topic: what shows stays,
            // the controls are set free, and the user hears why.
            const std::optional<QString> refusal = kind == QSNReplyEnvelope::ListPage::Refused
                ? std::optional<QString>(QSNReplyEnvelope::refusalText(reply))
                : std::nullopt;
            const QVariant payload = QSNReplyEnvelope::data(reply);
            // An empty map stands in for a payload that is not a map, so data.value lookups give
            // invalid values instead of failing.
            const QVariantMap data = payload.typeId() == QMetaType::QVariantMap ? payload.toMap() : QVariantMap();
            const QVariant list = data.value(QStringLiteral("list"));
            // A "data" or "list" of null (or none) is a page present and
            // empty: the end. Anything else that is no list changes no rows.
            const bool readable = kind == QSNReplyEnvelope::ListPage::End || payload.typeId() == QMetaType::QVariantMap;
            // Example: data {"list": null} is readable with a null list, so rows is true, the rows
            // are cleared and nothing is added. Example: a string payload outside the End kind
            // gives rows false, so the rows stay and only the topic step runs.
            const bool rows = list.typeId() == QMetaType::QVariantList || (readable && TRKModel::isNull(list));
            QSNThemeViewController *topicPage = self;
            // land decides whether and when the clear step and the fill step run; the fill step's
            // return value says whether all pages are loaded.
            const TRKPaging::Landing landing = TRKPaging::land(
                table, asked, refusal,
                {[topicPage, rows] {
                     if (rows)
                         topicPage->m_model->datas.clear();
                 },
                 [topicPage, table, page, rows, list, data] {
                     bool allLoaded = false;
                     if (rows) {
                         const QVariantList entries = list.toList();
                         // An empty first page tells the footer at once that there is nothing more
                         // to load.
                         if (entries.isEmpty() && page == 1) {
                             if (TRKPullToLoadMore *footer = UIScrollViewTRKPullToRefresh::loadMoreView(table))
                                 footer->loadMoreNotMoreDatas();
                         }
                         // Example: 7 entries are fewer than kPageSize 10, so everything is
                         // loaded; exactly 10 leaves paging open, and the next page may come back
                         // empty.
                         allLoaded = entries.size() < kPageSize;
                         topicPage->m_model->addResults(entries);
                     }
                     // The topic is shown again on every page that lands, even when rows is false.
                     topicPage->showTopic(data.value(QStringLiteral("topic")));
                     table->reloadData();
                     return allLoaded;
                 }});
            // A newer request owns the spinner and m_isRefreshing, so they are left for it to
            // reset.
            if (landing == TRKPaging::Landing::Stale)
                return;
            self->m_isRefreshing = false;
            // A refusal stops the bar spinner but leaves the progress HUD as it is; land has
            // already been given the refusal text.
            if (landing == TRKPaging::Landing::Refused) {
                finishBar();
                return;
            }
            finishBar();
            qh::ProgressHud::dismiss();
        },
        [self, asked, finishBar](const QString &message) {
            if (!self)
                return;
            qh::TableView *table = self->tableView();
            // Without a table there is no paging state to report to, so the state is reset and the
            // error shown here.
            if (!table) {
                self->m_isRefreshing = false;
                finishBar();
                qh::ProgressHud::showError(message);
                return;
            }
            // A failed request ends as a reply does, so the next pull can
            // ask again and the spinner stops; a later request still out
            // keeps them.
            if (!TRKPaging::failed(table, asked, message))
                return;
            self->m_isRefreshing = false;
            finishBar();
        });
}

void QSNThemeViewController::scrollViewDidEndDragging()
{
    qh::TableView *table = tableView();
    if (!table || !m_customeNavBarView)
        return;
    // The bar decides from the finished drag, and from whether a load is running, if a pull
    // refresh should follow, and reports that through the callback.
    m_customeNavBarView->refreshWithScroll(table, m_isRefreshing, [this](bool pending) { m_willPullRefresh = pending; });
    m_customeNavBarView->scrollViewWillScrollEnd(table);
    // A release that does not decelerate (no bounce) still ends the gesture.
    if (!table->isDecelerating())
        scrollViewDidEndDecelerating();
}

void QSNThemeViewController::scrollViewDidEndDecelerating()
{
    // The flag is used once: it is cleared before the request, so a second end of deceleration
    // cannot ask for page 1 again.
    if (!m_willPullRefresh)
        return;
    m_willPullRefresh = false;
    __requestNetworking(1);
}

QString QSNThemeViewController::shareTitle() const
{
    // Uses the topic's title field; the trailing space is part of the text.
    return QStringLiteral("青禾话题 - %1 ").arg(m_model->title);
}

QString QSNThemeViewController::shareText() const
{
    // Falls back to fixed text when the topic has no summary.
    return m_model->summary.isEmpty() ? QStringLiteral("分享自青禾自媒体") : m_model->summary;
}

QImage QSNThemeViewController::shareImage() const
{
    // The loaded picture is used only if its last load succeeded and it really produced an image;
    // otherwise the bundled logo is used.
    if (m_shareImageLoaded && m_shareImageView && !m_shareImageView->image().isNull())
        return m_shareImageView->image();
    return qh::Pictures::image(QStringLiteral("logo250_qs"));
}

void QSNThemeViewController::shareSpace()
{
    QSNShareView::shareManager()->postSNSWithTitle(shareTitle(), shareText(), shareImage(), m_model->shareurl, 4);
}

int QSNThemeViewController::numberOfRows(qh::TableView *, int)
{
    // A single section, one row per loaded record.
    return int(m_model->datas.size());
}

qreal QSNThemeViewController::heightForRow(qh::TableView *, const qh::IndexPath &indexPath)
{
    const QSNDefaultResultPtr record = m_model->datas.value(indexPath.row);
    // A row past the end gets no record and a height of 0.
    return record ? QSNTableViewCell::listRowHeight(record.get()) : 0;
}

qreal QSNThemeViewController::heightForHeader(qh::TableView *, int)
{
    // The header is reported as 20 tall, while viewForHeader builds a view 25 tall with its label
    // at y 5, height 20.
    return 20;
}

QWidget *QSNThemeViewController::viewForHeader(qh::TableView *, int)
{
    // A new header view is built on every call.
    const int W = int(qh::ScreenMetrics::width());
    auto *view = new QWidget;
    view->setGeometry(0, 0, W, 25);
    view->setAutoFillBackground(true);
    QPalette pal = view->palette();
    pal.setColor(QPalette::Window, kGrey245);
    view->setPalette(pal);
    auto *label = new qh::Label(QStringLiteral("   最新"), view);
    label->setGeometry(0, 5, W, 20);
    label->setAutoFillBackground(true);
    QPalette lp = label->palette();
    lp.setColor(QPalette::Window, kGrey245);
    lp.setColor(QPalette::WindowText, QColor(102, 102, 102));
    label->setPalette(lp);
    QFont font = label->font();
    font.setPixelSize(10);
    label->setFont(font);
    return view;
}

qh::TableViewCell *QSNThemeViewController::cellForRow(qh::TableView *table, const qh::IndexPath &indexPath)
{
    const QSNDefaultResultPtr record = m_model->datas.value(indexPath.row);
    // __initCellWithType picks the cell class from the record; with no record, or no cell for its
    // type, the registered placeholder fills the row.
    QSNTableViewCell *cell = record ? QSNTableViewCell::__initCellWithType(record.get(), kCellIdentifier, table) : nullptr;
    if (!cell)
        return table->dequeueReusableCell(kPlaceholderIdentifier, indexPath);
    QPointer<QSNThemeViewController> self(this);
    cell->setViewController(this);
    cell->setCellData(record, indexPath);
    cell->setFollwButtonBlock([self](const qh::IndexPath &ip, const QSNDefaultResultPtr &tapped) {
        // Following needs a logged-in user; when isLoginWithViewController returns false, the tap
        // does nothing more.
        if (!self || !AppUserInformation::shareUserInformation()->isLoginWithViewController(self))
            return;
        self->__followWithIndexPath(ip, tapped);
    });
    cell->setCollectionButtonBlock([self](const qh::IndexPath &ip, const QSNDefaultResultPtr &tapped) {
        if (self)
            self->__changeCollectionDataSourceWithIndexPath(ip, tapped);
    });
    return cell;
}

void QSNThemeViewController::__followWithIndexPath(const qh::IndexPath &indexPath, const QSNDefaultResultPtr &tapped)
{
    // The record the cell passed wins; the row index is used only when none came with the tap.
    const QSNDefaultResultPtr record = tapped ? tapped : m_model->datas.value(indexPath.row);
    if (!record)
        return;
    const QString uid = record->uid();
    QPointer<QSNThemeViewController> self(this);
    // Asks to follow when the record is not followed and to unfollow when it is; on success, datas
    // is replaced by the list changeFoundDataSource returns for this uid.
    m_webViewClick->__follorWitiIsFollor(
        !record->followed(), uid,
        [self, indexPath, uid] {
            if (!self)
                return;
            self->m_model->datas = QSNFoundFeach::feachManager()->changeFoundDataSource(self->m_model->datas, indexPath, uid);
            if (qh::TableView *table = self->tableView())
                table->reloadData();
        },
        {}, this);
}

void QSNThemeViewController::__changeCollectionDataSourceWithIndexPath(const qh::IndexPath &indexPath,
                                                                       const QSNDefaultResultPtr &tapped)
{
    // The tapped record goes through as given, and the returned list replaces datas.
    m_model->datas = QSNFoundFeach::feachManager()->changeCollectionDataSource(m_model->datas, indexPath, tapped);
    if (qh::TableView *table = tableView())
        table->reloadData();
}

void QSNThemeViewController::didSelectRow(qh::TableView *table, const qh::IndexPath &indexPath)
{
    table->deselectRow(indexPath, true);
    const QSNDefaultResultPtr record = m_model->datas.value(indexPath.row);
    if (!record)
        return;
    QSNUserDocid *marks = QSNUserDocid::userDocidManager();
    // The first open of an article saves its docid and reloads only that row, so it can be drawn
    // as read.
    if (marks->loadUserDocid(record->docid()).isEmpty()) {
        marks->saveUserDocid(record->docid());
        table->reloadRows({indexPath});
    }
    // Pushed onto the stack of the currently selected tab.
    QSNArticleOpener::pushArticle(QSNArticleOpener::selectedTabStack(), record->docid());
}
