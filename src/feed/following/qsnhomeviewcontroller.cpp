/*
 * Shows the Following feed: a paged table of articles, a not-following screen in front of it when
 * nothing is followed or nobody is logged in, and an empty-state view. viewDidLoad builds the bar
 * buttons and the table. The model, the paging handlers and the data source are set up by
 * __initViewAndData on the first logged-in appearance. Each page request goes through the model:
 * the reply is turned into records on the reply reader and then applied on the main thread through
 * TRKPaging, which clears or appends rows. A logout notification or a logged-out appearance
 * empties the rows and raises the not-following view.
 */
#include "feed/following/qsnhomeviewcontroller.h"

#include "platform/views/pictures.h"
#include "pageparts/rows/qsnfoundfeach.h"
#include "pageparts/rows/qsntableviewcell.h"

#include "core/appuserinformation.h"
#include "core/qsnnetworkrequest.h"
#include "core/qsnreplyenvelope.h"
#include "core/qsnupdatedatas.h"
#include "core/qsnuserdocid.h"
#include "platform/base/appconfig.h"
#include "platform/base/notificationcenter.h"
#include "platform/kits/analytics.h"
#include "platform/views/barbutton.h"
#include "platform/views/navigationstack.h"
#include "platform/views/pageregistry.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/label.h"
#include "platform/widgets/progresshud.h"
#include "pageparts/web/qsnwebviewclick.h"
#include "shell/qsnarticleopener.h"
#include "ui/trkpaging.h"
#include "ui/trkrefresh.h"
#include "ui/trkrefreshnotdatasview.h"
#include "ui/uimetrics.h"
#include "ui/uiscrollviewtrkrefresh.h"

#include <QLabel>
#include <QPushButton>

namespace {
// Passed to QSNTableViewCell when feed cells are built. The placeholder identifier names the blank
// cell registered in viewDidLoad, which serves rows that get no feed cell.
const QString kCellIdentifier = QStringLiteral("cell");
const QString kPlaceholderIdentifier = QStringLiteral("QSNHomePlaceholderCell");
const QString kCirclePageClass = QStringLiteral("QSNCircleViewController");
const QString kSearchPageClass = QStringLiteral("QSNSearchViewController");
const QString kThemeListPageClass = QStringLiteral("QSNThemeListViewController");
const QColor kBackground(245, 245, 245);

// Creates a page from a registered class name and pushes it animated; a null stack, or a name the
// registry cannot create, does nothing.
void pushByClassName(qh::NavigationStack *stack, const QString &className)
{
    if (!stack)
        return;
    if (qh::Page *page = qh::PageRegistry::instance().create(className))
        stack->pushPage(page, true);
}

QVariantList asList(const QVariant &value)
{
    // Anything that is not a list, null included, reads as an empty list.
    return value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList();
}
} // namespace

// --- QSNHomeModel -------------------------------------------------------------------

QSNHomeModel::QSNHomeModel(QObject *parent)
    : TRKModel(parent)
{
}

QSNHomeModel::~QSNHomeModel()
{
    // Rows go through clearDatas here too, so destruction uses the same release path as a refresh.
    clearDatas();
}

void QSNHomeModel::addResults(const QVariantList &results)
{
    // Appends to the model's own list, whereas resultsFromReply builds a separate list.
    appendRecords(datas, results);
}

QSNHomeModel::ResultList QSNHomeModel::resultsFromReply(const QVariant &reply)
{
    ResultList list;
    // A reply that is not a map, or whose "data" is missing or not a list, yields an empty list
    // rather than an error.
    if (reply.typeId() != QMetaType::QVariantMap)
        return list;
    // Reading through constData avoids copying the map and the list out of their variants; the
    // type checks just before make the casts valid.
    const QVariantMap &object = *static_cast<const QVariantMap *>(reply.constData());
    const auto data = object.constFind(QStringLiteral("data"));
    if (data != object.constEnd() && data->typeId() == QMetaType::QVariantList)
        appendRecords(list, *static_cast<const QVariantList *>(data->constData()));
    return list;
}

void QSNHomeModel::clearDatas()
{
    // std::exchange leaves datas empty at once and hands the old list on; an already empty list
    // hands nothing.
    if (!datas.isEmpty())
        releaseOnReplyReader(std::exchange(datas, ResultList()));
}

// --- QSNHomeNotFollewView ----------------------------------------------------------

QSNHomeNotFollewView *QSNHomeNotFollewView::loadView()
{
    return new QSNHomeNotFollewView;
}

QSNHomeNotFollewView::QSNHomeNotFollewView(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBackground);
    setPalette(pal);

    m_picture = new qh::ImageView(this);
    m_picture->setContentMode(qh::ImageView::ContentMode::AspectFit);
    m_picture->setImage(qh::Pictures::image(QStringLiteral("icon_nofollow")));
    m_label = new qh::Label(QStringLiteral("你还没有关注任何青禾号\n关注后,他们的文章会出现在这里"), this);
    m_label->setAlignment(Qt::AlignCenter);
    QFont font = m_label->font();
    font.setPixelSize(14);
    m_label->setFont(font);
    QPalette labelPal = m_label->palette();
    labelPal.setColor(QPalette::WindowText, QColor(153, 153, 153));
    m_label->setPalette(labelPal);
    m_followButton = new QPushButton(QStringLiteral("去关注"), this);
    m_followButton->setFocusPolicy(Qt::NoFocus);
    m_followButton->setCursor(Qt::PointingHandCursor);
    connect(m_followButton, &QPushButton::clicked, this, &QSNHomeNotFollewView::followButtonClickEvent);
    // The button's style is applied once, at construction.
    awakeFromNib();
}

void QSNHomeNotFollewView::awakeFromNib()
{
    // Corner radius 18.5, clipped, a 0.8-point border in RGB(250,85,89).
    m_followButton->setStyleSheet(QStringLiteral(
        "QPushButton{border:0.8px solid rgb(250,85,89);border-radius:18px;background:white;color:rgb(250,85,89);"
        "font-size:15px;}"));
}

void QSNHomeNotFollewView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    // Content is placed 150 above the middle but never starts above 30: at height 600 the top is
    // 150, and at 300 it is clamped to 30. The label sits 100 below that top and the button 160
    // below it.
    const int top = qMax(30, height() / 2 - 150);
    m_picture->setGeometry((w - 90) / 2, top, 90, 90);
    m_label->setGeometry(0, top + 100, w, 44);
    m_followButton->setGeometry((w - 130) / 2, top + 160, 130, 37);
}

void QSNHomeNotFollewView::followButtonClickEvent()
{
    // Taps stop here while logged out; the login check is given the page set through
    // setViewController.
    if (!AppUserInformation::shareUserInformation()->isLoginWithViewController(m_viewController))
        return;
    // The circles page goes on the selected tab's stack, not on this view's owner's stack.
    pushByClassName(QSNArticleOpener::selectedTabStack(), kCirclePageClass);
}

// --- QSNHomeViewController ---------------------------------------------------------

QSNHomeViewController::QSNHomeViewController(QWidget *parent)
    : QSBaseViewController(parent)
{
}

QSNHomeViewController::~QSNHomeViewController()
{
    // The table is a child and is destroyed only after this body runs, so its callbacks into this
    // controller are cut first.
    if (_tableView) {
        _tableView->setDataSource(nullptr);
        _tableView->setDelegate(nullptr);
    }
}

void QSNHomeViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBackground);
    setPalette(pal);
    _webViewClick = new QSNWebViewClick(this);

    // The left bar button opens the circles page and the right one the search page, both by
    // registered class name.
    auto *left = new qh::BarButton(QPixmap::fromImage(qh::Pictures::image(QStringLiteral("icon50_adduser"))));
    left->setObjectName(QStringLiteral("icon50_adduser"));
    left->resize(25, 40);
    connect(left, &QAbstractButton::clicked, this, &QSNHomeViewController::__pushThemeViewController);
    setLeftBarItem(left);

    auto *right = new qh::BarButton(QPixmap::fromImage(qh::Pictures::image(QStringLiteral("icon50_search"))));
    right->setObjectName(QStringLiteral("icon50_search"));
    right->resize(25, 40);
    connect(right, &QAbstractButton::clicked, this, &QSNHomeViewController::__seatchFuntion);
    setRightBarItem(right);
    setTitle(QStringLiteral("关注"));

    _tableView = new qh::TableView(qh::TableView::Style::Plain, this);
    _tableView->setBackgroundColor(kBackground);
    // A reply can bring thousands of rows; only those shown are measured.
    _tableView->setEstimatedRowHeight(QSNTableViewCell::kEstimatedListRowHeight);
    _tableView->show();
    _tableView->registerCell(kPlaceholderIdentifier, [] { return new qh::TableViewCell(kPlaceholderIdentifier); });
    layoutViews();
    // However the session ended, the feed was the user's: it goes, also
    // while the tab is in front.
    qh::NotificationCenter::defaultCenter()->addObserver(this, AppUserInformation::kLogoutNotification,
                                                         [this](const qh::Notification &) { showLoggedOut(); });
}

void QSNHomeViewController::resizeEvent(QResizeEvent *event)
{
    QSBaseViewController::resizeEvent(event);
    layoutViews();
}

void QSNHomeViewController::layoutViews()
{
    // The table and the empty-state view fill the controller. The not-following view is sized from
    // the screen, less 113 points, not from the controller.
    if (_tableView)
        _tableView->setGeometry(rect());
    if (_notDatasView)
        _notDatasView->setGeometry(rect());
    if (_notFollowView)
        _notFollowView->setGeometry(QRectF(0, 0, qh::ScreenMetrics::width(),
                                           qh::ScreenMetrics::height() - 64 - 49)
                                        .toRect());
}

void QSNHomeViewController::viewWillAppear(bool animated)
{
    QSBaseViewController::viewWillAppear(animated);
    // When logged in, the feed is built once, with _model marking that it exists; later
    // appearances leave the rows as they are.
    if (AppUserInformation::isLogin()) {
        if (!_model)
            __initViewAndData();
        return;
    }
    showLoggedOut();
}

void QSNHomeViewController::showLoggedOut()
{
    // Without a model, numberOfRows already reads zero, so the reload still empties the table.
    if (_model)
        _model->clearDatas();
    _tableView->reloadData();
    showEmptyView(false);
    __showNotFollowViewWithHidden(false);
}

void QSNHomeViewController::__initViewAndData()
{
    // Both overlays start hidden. The not-following view is shown later only by a reply whose
    // subnum is zero, or by a logout.
    _notDatasView = new TRKRefreshNotDatasView(QRectF(rect()), _tableView);
    _notDatasView->hide();
    __showNotFollowViewWithHidden(true);
    _model = new QSNHomeModel(this);
    // The row getter reads datas at call time, because clearDatas and the follow update replace
    // the list; the reload step checks that the table still exists.
    QSNFoundFeach::keepInStep(
        this, [this] { return QList<QSNFoundFeach::ResultList>{_model->datas}; },
        [this] {
            if (_tableView)
                _tableView->reloadData();
        });
    // The data source is set only now, so until then the table asks nothing of this controller.
    _tableView->setDataSource(this);
    _tableView->setDelegate(this);
    _tableView->setSeparatorStyle(qh::TableView::SeparatorStyle::None);
    auto *header = new QWidget;
    header->setGeometry(0, 0, int(UIMetrics::screenWidth()), 10);
    header->setAutoFillBackground(true);
    QPalette pal = header->palette();
    pal.setColor(QPalette::Window, kBackground);
    header->setPalette(pal);
    _tableView->setTableHeaderView(header);
    layoutViews();

    // One handler serves both pull-to-refresh and load-more. The QPointer drops requests once the
    // controller is gone.
    QPointer<QSNHomeViewController> self(this);
    auto request = [self](long page) {
        if (self)
            self->__requestNetworking(page);
    };
    UIScrollViewTRKRefresh::configusePullToRefreshAndLoadMoreWithRefreshActionHandler(_tableView, request, request);
}

void QSNHomeViewController::__updateData()
{
    if (!_model || !_tableView)
        return;
    // Without the pull-refresh header set up by __initViewAndData, there is nothing to start.
    TRKRefresh *header = UIScrollViewTRKRefresh::pullRefresh(_tableView);
    if (!header)
        return;
    // A refresh asked since the last data change is still under way: its
    // page 1 is as fresh as a second one would be. (The first appearance
    // after a login sets the page up, which refreshes, and the refresh
    // coordinator then asks the same of it.) One whose answer is in, its
    // band still going back up, is over: a tap then refreshes again.
    if (header->isAwaitingAnswer() && _refreshGeneration == QSNUpdateDatas::updateManager()->updateDataCount())
        return;
    header->autoRefresh();
}

void QSNHomeViewController::showEmptyView(bool show)
{
    if (!_notDatasView)
        return;
    _notDatasView->setVisible(show);
    if (show) {
        _notDatasView->setNotDataType(1);
        _notDatasView->raise();
    }
}

void QSNHomeViewController::__requestNetworking(qint64 page)
{
    // Records which data generation this page 1 answers, for __updateData to compare; later pages
    // leave it unchanged.
    if (page == 1)
        _refreshGeneration = QSNUpdateDatas::updateManager()->updateDataCount();
    // The token is captured so that a reply can be matched with the session that asked for it.
    const QString token = AppUserInformation::shareUserInformation()->GetToken();
    const QVariantMap parameters{{QStringLiteral("token"), token}, {QStringLiteral("page"), page}};
    const TRKPaging::Request asked = TRKPaging::asking(_tableView, page);
    QPointer<QSNHomeViewController> self(this);
    // The feed is the session's: an answer to a session that has ended
    // since (a logout, another user) neither lists its rows nor speaks; the
    // controls are set free for the next request.
    auto answersAnEndedSession = [self, token, asked] {
        if (token == AppUserInformation::shareUserInformation()->GetToken())
            return false;
        TRKPaging::failed(self->_tableView, asked, QString());
        return true;
    };
    // The first function runs on the reply reader and turns the reply into records, which reach
    // the main-thread callback as prepared.
    _model->GETWithReply(
        qh::AppConfig::instance().contentUrl(QStringLiteral("Subscribe&a=index")), parameters,
        [](const QVariant &reply) -> std::any { return QSNHomeModel::resultsFromReply(reply); },
        [self, asked, answersAnEndedSession](const QVariant &reply, const QByteArray &, std::any &prepared) {
            if (!self || !self->_tableView || answersAnEndedSession())
                return;
            // TRKPaging::land receives a refusal text, or none, plus a clearing step and an adding
            // step; the adding step returns true when the feed has ended.
            const QSNReplyEnvelope::ListPage kind = QSNReplyEnvelope::listPage(reply);
            // A refused page, whatever its "data", brings nothing: the rows
            // and the follow count stay, paging goes on from them, and the
            // user hears why.
            const std::optional<QString> refusal = kind == QSNReplyEnvelope::ListPage::Refused
                ? std::optional<QString>(QSNReplyEnvelope::refusalText(reply))
                : std::nullopt;
            // The land steps capture this raw pointer, plus reply and prepared by reference, which
            // holds only while land runs them before this callback returns.
            QSNHomeViewController *page = self;
            TRKPaging::land(page->_tableView, asked, refusal,
                            {[page] { page->_model->clearDatas(); },
                             [page, asked, kind, &reply, &prepared] {
                                 const QVariantMap object = reply.toMap();
                                 // subnum is read only when present, so a missing key keeps the
                                 // count and the not-following view as they were. Zero follows
                                 // show the view, and any positive count hides it.
                                 if (object.contains(QStringLiteral("subnum"))) {
                                     page->_model->subnum = object.value(QStringLiteral("subnum")).toLongLong();
                                     page->__showNotFollowViewWithHidden(page->_model->subnum > 0);
                                 }
                                 // A "data" of null (or none) is a page present and empty.
                                 const QVariant data = QSNReplyEnvelope::data(reply);
                                 const bool isList = data.typeId() == QMetaType::QVariantList;
                                 // Only an empty page ends the feed; a short one does not. A
                                 // "data" that is no list adds nothing and ends nothing.
                                 const bool empty = kind == QSNReplyEnvelope::ListPage::End
                                     || (isList && asList(data).isEmpty());
                                 if (empty && asked.isRefresh())
                                     page->showEmptyView(true);
                                 else if (isList && !empty)
                                     page->showEmptyView(false);
                                 // Made on the reply reader from the same "data" list.
                                 if (isList) {
                                     // any_cast on a pointer gives null when prepared holds no
                                     // ResultList, so a mismatched payload adds nothing.
                                     if (const auto *records = std::any_cast<QSNHomeModel::ResultList>(&prepared))
                                         page->_model->datas.append(*records);
                                 }
                                 page->_tableView->reloadData();
                                 return empty;
                             }});
        },
        [self, asked, answersAnEndedSession](const QString &message) {
            if (!self || !self->_tableView || answersAnEndedSession())
                return;
            // The rows stay as they were, and paging goes on from them.
            TRKPaging::failed(self->_tableView, asked, message);
        });
}

void QSNHomeViewController::__showNotFollowViewWithHidden(bool hidden)
{
    // Created on first use and parented to the controller. It is raised on every call so that it
    // stays above the table.
    if (!_notFollowView) {
        _notFollowView = QSNHomeNotFollewView::loadView();
        _notFollowView->setViewController(this);
        _notFollowView->setParent(this);
        layoutViews();
    }
    _notFollowView->raise();
    _notFollowView->setVisible(!hidden);
}

void QSNHomeViewController::__pushThemeViewController()
{
    pushByClassName(navigationStack(), kCirclePageClass);
}

void QSNHomeViewController::__seatchFuntion()
{
    pushByClassName(navigationStack(), kSearchPageClass);
}

void QSNHomeViewController::__themeFuntion()
{
    pushByClassName(navigationStack(), kThemeListPageClass);
}

int QSNHomeViewController::numberOfRows(qh::TableView *, int)
{
    // Zero rows until the model exists, that is, before the first logged-in appearance.
    return _model ? int(_model->datas.size()) : 0;
}

qreal QSNHomeViewController::heightForRow(qh::TableView *, const qh::IndexPath &indexPath)
{
    // value gives a null pointer past the end, and therefore a height of 0.
    const QSNDefaultResultPtr record = _model ? _model->datas.value(indexPath.row) : QSNDefaultResultPtr();
    return record ? QSNTableViewCell::listRowHeight(record.get()) : 0;
}

qh::TableViewCell *QSNHomeViewController::cellForRow(qh::TableView *table, const qh::IndexPath &indexPath)
{
    const QSNDefaultResultPtr record = _model->datas.value(indexPath.row);
    QSNTableViewCell *cell = record ? QSNTableViewCell::__initCellWithType(record.get(), kCellIdentifier, table) : nullptr;
    if (!cell)
        return table->dequeueReusableCell(kPlaceholderIdentifier, indexPath);
    QPointer<QSNHomeViewController> self(this);
    cell->setViewController(this);
    cell->setCellData(record, indexPath);
    // Both callbacks hold a QPointer. A collection tap after the controller is gone still logs its
    // event but changes nothing, while a follow tap checks login before it logs.
    cell->setCollectionButtonBlock([self](const qh::IndexPath &ip, const QSNDefaultResultPtr &tapped) {
        qh::Analytics::shared()->event(QStringLiteral("List_collection"));
        if (self)
            self->__changeCollectionDataSourceWithIndexPath(ip, tapped);
    });
    cell->setFollwButtonBlock([self](const qh::IndexPath &ip, const QSNDefaultResultPtr &tapped) {
        if (!self || !AppUserInformation::shareUserInformation()->isLoginWithViewController(self))
            return;
        qh::Analytics::shared()->event(QStringLiteral("List_follow"));
        self->__followWithIndexPath(ip, tapped);
    });
    return cell;
}

void QSNHomeViewController::didSelectRow(qh::TableView *table, const qh::IndexPath &indexPath)
{
    table->deselectRow(indexPath, false);
    const QSNDefaultResultPtr record = _model ? _model->datas.value(indexPath.row) : QSNDefaultResultPtr();
    if (!record)
        return;
    QSNUserDocid *marks = QSNUserDocid::userDocidManager();
    // A docid not seen before is saved and its row reloaded before the article opens; one already
    // saved simply opens.
    if (marks->loadUserDocid(record->docid()).isEmpty()) {
        marks->saveUserDocid(record->docid());
        table->reloadRows({indexPath});
    }
    QSNArticleOpener::pushArticle(navigationStack(), record->docid(), record->url());
}

void QSNHomeViewController::__followWithIndexPath(const qh::IndexPath &indexPath, const QSNDefaultResultPtr &tapped)
{
    // The record handed over by the cell wins; the row lookup serves only callers that pass none.
    const QSNDefaultResultPtr record = tapped ? tapped : _model->datas.value(indexPath.row);
    if (!record)
        return;
    const QString uid = record->uid();
    QPointer<QSNHomeViewController> self(this);
    // Passes the opposite of the record's followed flag. On success, the rows are replaced by
    // changeFoundDataSource's result for this uid and the table reloads.
    _webViewClick->__follorWitiIsFollor(
        !record->followed(), uid,
        [self, indexPath, uid] {
            if (!self || !self->_model)
                return;
            self->_model->datas = QSNFoundFeach::feachManager()->changeFoundDataSource(self->_model->datas, indexPath, uid);
            if (self->_tableView)
                self->_tableView->reloadData();
        },
        {}, this);
}

void QSNHomeViewController::__changeCollectionDataSourceWithIndexPath(const qh::IndexPath &indexPath,
                                                                      const QSNDefaultResultPtr &tapped)
{
    if (!_model)
        return;
    (void)QSNFoundFeach::feachManager()->changeCollectionDataSource(_model->datas, indexPath, tapped);
    // The table reloads whatever the collection call returned.
    _tableView->reloadData();
}
