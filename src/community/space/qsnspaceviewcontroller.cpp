/*
 * Shows one author's space as a grouped table under an expanding header, with a QSNSpaceModel
 * holding the author fields and the article rows. viewDidLoad calls __initViewAndData, which
 * builds the view and header, wires the scroll signals, asks for page 1 and adds the load-more
 * footer. Every request goes through TRKPaging and carries a sequence number from m_asked.
 * handleReply lands the reply: addPage fills rows and author, and a refusal closes the space.
 * Follow changes confirmed by the header are tied to that sequence, so an older reply cannot undo
 * them.
 */
#include "qsnspaceviewcontroller.h"

#include "qsnexpandheader.h"
#include "qsnspacemodel.h"

#include "platform/views/pictures.h"
#include "core/appuserinformation.h"
#include "core/qsnreplyenvelope.h"
#include "core/qsnsessionrefusal.h"
#include "core/qsnupdatedatas.h"
#include "core/qsnuserdocid.h"
#include "pageparts/rows/qsnfoundfeach.h"
#include "pageparts/rows/qsntableviewcell.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/base/theme.h"
#include "platform/kits/analytics.h"
#include "platform/views/barbutton.h"
#include "platform/views/navigationstack.h"
#include "platform/views/pageregistry.h"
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
#include "ui/uimetrics.h"

#include <QLabel>
#include <limits>

namespace {
// Cell type passed to QSNTableViewCell::__initCellWithType for article rows; kBlankIdentifier
// names the registered plain cell that cellForRow falls back to when no article cell can be built.
const QString kCellIdentifier = QStringLiteral("cell");
const QString kBlankIdentifier = QStringLiteral("QSNSpaceBlankCell");
// Height the table gives the single section's header strip built by viewForHeader.
constexpr qreal kSectionHeaderHeight = 13;
} // namespace

QSNSpaceViewController::QSNSpaceViewController(QWidget *parent)
    : QSBaseViewController(parent)
{
    setHidesBottomBarWhenPushed(true);
    setStatusBarStyle(StatusBarStyle::LightContent);
}

QSNSpaceViewController::~QSNSpaceViewController()
{
    // The header stops following the list before the list goes.
    delete m_header.data();
    // The table's data source and delegate are this object, so clearing them stops the table
    // calling back into a controller being destroyed; the QPointer is null if the table is already
    // gone.
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
}

// Before the view is built there is no model, and __initViewAndData copies m_uid into it later;
// after that, the model's uid is filled only while empty, so an author record already mapped keeps
// its own uid.
void QSNSpaceViewController::initWithUID(const QString &uid)
{
    m_uid = uid;
    if (m_model && m_model->uid.isEmpty())
        m_model->uid = uid;
}

void QSNSpaceViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    setTitle(QStringLiteral("青禾自媒体"));
    qh::Analytics::shared()->event(QStringLiteral("Author_visit"));
    // A zero-size hidden view used only to load the reply's share icon, so shareSpace can take its
    // image.
    m_shareImageView = new qh::ImageView(this);
    m_shareImageView->setGeometry(0, 0, 0, 0);
    m_shareImageView->hide();
    __initViewAndData();
    // The custom bar is created after the view and raised with its spinner so it stays above the
    // table built in __initViewAndData.
    m_customeNavBarView = QSNNavigationBar::customeNavigationBarWithViewController(this);
    m_customeNavBarView->setIsTheme(true);
    m_customeNavBarView->show();
    m_customeNavBarView->raise();
    if (QWidget *spinner = m_customeNavBarView->spinnerView())
        spinner->raise();
}

void QSNSpaceViewController::__initViewAndData()
{
    m_webViewClick = new QSNWebViewClick(this);
    m_model = new QSNSpaceModel(this);
    // Hands QSNFoundFeach a source of the current rows and a reload step; both lambdas read the
    // members when called, and the reload does nothing once the table is gone.
    QSNFoundFeach::keepInStep(
        this, [this] { return QList<QSNFoundFeach::ResultList>{m_model->datas}; },
        [this] {
            if (m_tableView)
                m_tableView->reloadData();
        });
    // Until the author's record arrives the header already shows (and its
    // follow button sends) the author this space was opened for.
    m_model->uid = m_uid;

    const qreal W = UIMetrics::screenWidth();
    const qreal H = UIMetrics::screenHeight();
    m_view = new QWidget(this);
    m_view->setObjectName(QStringLiteral("QSNThemeView"));
    m_view->setGeometry(QRectF(0, 0, W, H).toRect());
    // The section's strip belongs under the author header and scrolls away
    // with it: a plain list would pin it below the 320-point top inset the
    // header reserves, across the rows in the middle of the screen.
    auto *table = new qh::TableView(qh::TableView::Style::Grouped, m_view);
    table->setObjectName(QStringLiteral("QSNSpaceTable"));
    table->setGeometry(m_view->rect());
    table->setSeparatorStyle(qh::TableView::SeparatorStyle::None);
    table->setBackgroundColor(Qt::white);
    // Factory for the blank fallback cell dequeued in cellForRow.
    table->registerCell(kBlankIdentifier, [] { return new qh::TableViewCell(kBlankIdentifier); });
    m_tableView = table;

    // The header is attached to the table and must exist before the data source is set, so the
    // first reloads already show it.
    m_header = QSNExpandHeader::expandWithScrollView(table, this);
    m_header->setViewController(this);
    connect(m_header->headerView(), &QSNSpaceHeaderView::followConfirmed, this, [this](bool following) {
        // Every request numbered up to m_asked was sent before this follow took effect. Example:
        // requests 1 to 3 are out and the user follows, so settled-after is 3 and the state is
        // "1"; a late reply to request 3 carrying "0" is overwritten in addPage, while request 4's
        // reply is taken as sent.
        m_followSettledAfter = m_asked;
        m_settledFollowed = following ? QStringLiteral("1") : QStringLiteral("0");
    });
    table->setDataSource(this);
    table->setDelegate(this);
    m_view->show();

    // The bar follows every offset change; a drag end and a deceleration end drive the
    // pull-to-refresh trigger.
    connect(table, &qh::ScrollView::contentOffsetChanged, this, &QSNSpaceViewController::scrollViewDidScroll);
    connect(table, &qh::ScrollView::didEndDragging, this, [this](bool willDecelerate) {
        scrollViewDidEndDragging();
        // A drag that stops without gliding is at rest at once.
        if (!willDecelerate)
            scrollViewDidEndDecelerating();
    });
    connect(table, &qh::ScrollView::didEndDecelerating, this, &QSNSpaceViewController::scrollViewDidEndDecelerating);

    // Page 1 is asked for as soon as the view is built.
    __requestNetworking(1);

    QPointer<QSNSpaceViewController> self(this);
    // The footer calls back with the page to load; the QPointer drops a callback that arrives
    // after the controller is gone.
    UIScrollViewTRKPullToRefresh::addLoadMoreWithTableView(table, table, [self](long page) {
        if (self)
            self->__requestNetworking(page);
    });
    // Finds the first child widget tagged as the load-more separator and keeps it hidden until a
    // reply has been handled.
    for (QWidget *w : findChildren<QWidget *>()) {
        if (w->property("tag").toInt() == TRKPullToLoadMore::kSeparatorTag) {
            m_lineView = w;
            break;
        }
    }
    if (m_lineView)
        m_lineView->hide();
}

void QSNSpaceViewController::resizeEvent(QResizeEvent *event)
{
    QSBaseViewController::resizeEvent(event);
    // m_view is null until __initViewAndData runs, so resizes before then only reach the base
    // class.
    if (m_view) {
        m_view->setGeometry(rect());
        m_tableView->setGeometry(m_view->rect());
    }
}

void QSNSpaceViewController::viewWillAppear(bool animated)
{
    QSBaseViewController::viewWillAppear(animated);
    // The system bar stays hidden while this page shows, because the custom bar replaces it;
    // viewWillDisappear shows it again for the next page.
    if (qh::NavigationStack *stack = navigationStack())
        stack->setNavigationBarHidden(true, false);
    // Handing the model to the header again on each appearance lets it show changes made while the
    // space was covered.
    if (m_model && m_header)
        m_header->setModel(m_model);
}

void QSNSpaceViewController::viewDidAppear(bool animated)
{
    QSBaseViewController::viewDidAppear(animated);
    if (qh::NavigationStack *stack = navigationStack())
        stack->setNavigationBarHidden(true, false);
}

void QSNSpaceViewController::viewWillDisappear(bool animated)
{
    QSBaseViewController::viewWillDisappear(animated);
    if (qh::NavigationStack *stack = navigationStack())
        stack->setNavigationBarHidden(false, false);
}

void QSNSpaceViewController::__updateData()
{
    // Only a built table asks again, and only when the session differs from the one the last
    // request was sent with.
    if (m_tableView && m_askedWith.changed())
        __requestNetworking(1);
}

void QSNSpaceViewController::__requestNetworking(qint64 page)
{
    // The list's paging knows the request: a refresh (page 1) overtakes a
    // load-more still out, whose answer is then dropped, and a load-more
    // goes only for the page after the rows, never while a request is out.
    const TRKPaging::Request request = TRKPaging::asking(m_tableView, page);
    if (!request.isValid())
        return;
    // Records the session this request goes out with, for __updateData to compare.
    m_askedWith.asked();
    m_isRefreshing = true;
    if (m_customeNavBarView)
        m_customeNavBarView->isShowActivityIndicatorView(true);
    // The number is taken before sending, so the reply lambda knows which request it answers.
    const quint64 asked = ++m_asked;
    QPointer<QSNSpaceViewController> self(this);
    m_model->GET(
        qh::AppConfig::instance().contentUrl(QStringLiteral("Zone&a=space")),
        {{QStringLiteral("uid"), m_uid},
         {QStringLiteral("token"), AppUserInformation::shareUserInformation()->GetToken()},
         {QStringLiteral("page"), page}},
        [self, request, asked](const QVariant &reply) {
            if (self)
                self->handleReply(reply, request, asked);
        },
        [self, request](const QString &message) {
            // With the controller or its table gone there is no paging to update, so only the
            // error is shown.
            if (!self || !self->m_tableView) {
                qh::ProgressHud::showError(message);
                return;
            }
            // The rows and the page after them stay; a later pull asks again.
            // A later request still out owns the spinner.
            if (!TRKPaging::failed(self->m_tableView, request, message))
                return;
            self->m_isRefreshing = false;
            if (self->m_customeNavBarView)
                self->m_customeNavBarView->isShowActivityIndicatorView(false);
            // Failures also emit replyHandled, so listeners see every request end.
            Q_EMIT self->replyHandled();
        });
}

void QSNSpaceViewController::handleReply(const QVariant &reply, const TRKPaging::Request &request, quint64 asked)
{
    qh::TableView *table = m_tableView;
    // A refusal ends the request with the rows as they were; the space
    // closes, unless what was refused is the session.
    const bool refused = QSNReplyEnvelope::errcode(reply) > 0;
    const TRKPaging::Landing landing = TRKPaging::land(
        table, request, refused ? std::optional<QString>(QString()) : std::nullopt,
        {[this] { m_model->datas.clear(); }, [this, &reply, request, asked] { return addPage(reply, request, asked); }});
    if (landing == TRKPaging::Landing::Stale)
        return; // a later request is out and owns the spinner
    m_isRefreshing = false;
    // The share button is added once, on the first landed reply; if the bar gave the button no
    // picture, the bundled icon is set directly.
    if (!m_hasShareButton && m_customeNavBarView) {
        QPointer<QSNSpaceViewController> self(this);
        m_customeNavBarView->setRightButtonWithTarget(this, [self] {
            if (self)
                self->shareSpace();
        }, QStringLiteral("icon50_share"));
        if (qh::BarButton *button = m_customeNavBarView->rightButton()) {
            if (button->picture().isNull())
                button->setPicture(QPixmap::fromImage(qh::Pictures::image(QStringLiteral("icon50_share"))));
        }
        m_hasShareButton = true;
    }
    // The separator found in __initViewAndData shows from the first landed reply on.
    if (m_lineView)
        m_lineView->show();

    if (landing == TRKPaging::Landing::Refused) {
        // A session the service no longer knows is no missing author: the
        // notice says so, and the space stays, rows and all, for the login
        // it offers to load it again.
        if (!QSNSessionRefusal::instance()->speaksFor(reply)) {
            // Only a space still on top closes; a reply that comes late
            // must not pop whatever page the reader went on to.
            qh::NavigationStack *stack = navigationStack();
            if (stack && stack->topPage() == this)
                stack->popPage(true);
            qh::ProgressHud::showError(QStringLiteral("青禾号不存在"));
        }
    } else {
        // Only landings other than a refusal reload, so a refused reply leaves the rows shown as
        // they were.
        table->reloadData();
    }
    if (m_customeNavBarView)
        m_customeNavBarView->isShowActivityIndicatorView(false);
    Q_EMIT replyHandled();
}

bool QSNSpaceViewController::addPage(const QVariant &reply, const TRKPaging::Request &request, quint64 asked)
{
    // Any progress notice still showing ends once a page lands.
    qh::ProgressHud::dismiss();
    qh::TableView *table = m_tableView;
    const QVariant data = QSNReplyEnvelope::data(reply);
    const QVariantMap object = data.toMap();
    // Only a non-empty map or list counts as content. A non-empty list passes here but gives an
    // empty object, so no docs or author are read and false is returned.
    const bool hasElements = (data.typeId() == QMetaType::QVariantMap && !object.isEmpty())
                             || (data.typeId() == QMetaType::QVariantList && !data.toList().isEmpty());
    if (!hasElements) {
        pullToRefreshNotDatasWithTableView(table);
        // An empty page also clears the author's stored doc count.
        m_model->docnum.clear();
        // A page with nothing is the end of the list.
        return true;
    }
    bool allLoaded = false;
    const QVariant docs = object.value(QStringLiteral("docs"));
    TRKPullToLoadMore *footer = UIScrollViewTRKPullToRefresh::loadMoreView(table);
    if (docs.typeId() == QMetaType::QVariantList) {
        const QVariantList list = docs.toList();
        // An empty first page on a refresh puts the footer into its no-more state.
        if (list.isEmpty() && request.isRefresh() && footer)
            footer->loadMoreNotMoreDatas();
        // Fewer rows than kPageSize ends the list. Example: 7 docs gives true; exactly 10 gives
        // false, so load-more asks the next page, which may come back empty.
        if (list.size() < kPageSize)
            allLoaded = true;
        m_model->addResults(list);
    }
    const QVariant author = object.value(QStringLiteral("author"));
    if (author.isValid() && !author.isNull()) {
        // Author fields are mapped by name, replacing any earlier author record.
        m_model->mappingWithDictionary(author);
        // A reply asked for before the service took the user's follow or
        // unfollow tells the state from before it.
        if (asked <= m_followSettledAfter)
            m_model->followed = m_settledFollowed;
        if (m_header)
            m_header->setModel(m_model);
        // The share icon is read from the page data, not from the author object, and its download
        // starts at once for shareSpace.
        m_model->shareicon = QUrl(QSNReplyEnvelope::textValue(object.value(QStringLiteral("shareicon"))));
        m_shareImageView->setImageUrl(m_model->shareicon);
        if (m_customeNavBarView)
            m_customeNavBarView->setTitle(m_model->nickname);
        setTitle(m_model->nickname);
    }
    return allLoaded;
}

int QSNSpaceViewController::numberOfRows(qh::TableView *, int)
{
    // The same count is given for every section asked about.
    return m_model ? int(m_model->datas.size()) : 0;
}

qh::TableViewCell *QSNSpaceViewController::cellForRow(qh::TableView *table, const qh::IndexPath &indexPath)
{
    // value() gives a null pointer past the end, which leads to the blank cell.
    const QSNDefaultResultPtr record = m_model->datas.value(indexPath.row);
    QSNTableViewCell *cell = record ? QSNTableViewCell::__initCellWithType(record.data(), kCellIdentifier, table) : nullptr;
    if (!cell)
        return table->dequeueReusableCell(kBlankIdentifier, indexPath);
    cell->setViewController(this);
    // The follow button is hidden both before and after setCellData, so it stays hidden whatever
    // state setCellData leaves.
    cell->setIsHiddenFollowButton(true);
    if (cell->followButton())
        cell->followButton()->hide();
    cell->setCellData(record, indexPath);
    if (cell->followButton())
        cell->followButton()->hide();
    QPointer<QSNSpaceViewController> self(this);
    cell->setFollwButtonBlock([self](const qh::IndexPath &path, const QSNDefaultResultPtr &) {
        if (!self)
            return;
        // Without a login the login page is presented and the tap is dropped; the reader taps
        // again after logging in.
        if (!AppUserInformation::shareUserInformation()->isLoginWithViewController(self))
            return;
        self->__followWithIndexPath(path);
    });
    cell->setCollectionButtonBlock([self](const qh::IndexPath &path, const QSNDefaultResultPtr &tapped) {
        if (!self)
            return;
        // The collection change comes back as a whole new row list, which replaces the model's
        // rows before the reload.
        const auto list = QSNFoundFeach::feachManager()->changeCollectionDataSource(self->m_model->datas, path, tapped);
        self->m_model->datas = list;
        self->m_tableView->reloadData();
    });
    return cell;
}

void QSNSpaceViewController::__followWithIndexPath(const qh::IndexPath &indexPath)
{
    const QSNDefaultResultPtr record = m_model->datas.value(indexPath.row);
    if (!record)
        return;
    const QString uid = record->uid();
    QPointer<QSNSpaceViewController> self(this);
    // Asks for the opposite of the row's follow state; on success the rows are rebuilt for that
    // uid and the table reloads.
    m_webViewClick->__follorWitiIsFollor(
        !record->followed(), uid,
        [self, indexPath, uid] {
            if (!self)
                return;
            self->m_model->datas = QSNFoundFeach::feachManager()->changeFoundDataSource(self->m_model->datas, indexPath, uid);
            self->m_tableView->reloadData();
        },
        {}, this);
    // The update flag is raised as soon as the follow is sent, before its outcome is known.
    QSNUpdateDatas::updateManager()->setIsUpdateDatas(true);
}

qreal QSNSpaceViewController::heightForRow(qh::TableView *, const qh::IndexPath &indexPath)
{
    const QSNDefaultResultPtr record = m_model->datas.value(indexPath.row);
    // A row with no record gets zero height.
    return record ? QSNTableViewCell::listRowHeight(record.data()) : 0;
}

qreal QSNSpaceViewController::heightForHeader(qh::TableView *, int)
{
    return kSectionHeaderHeight;
}

qreal QSNSpaceViewController::heightForFooter(qh::TableView *, int)
{
    // The smallest positive double, not zero, as the footer height.
    return std::numeric_limits<double>::min();
}

QWidget *QSNSpaceViewController::viewForHeader(qh::TableView *, int)
{
    const qreal W = UIMetrics::screenWidth();
    // A new unowned view is built on every call.
    auto *view = new QWidget;
    view->setAutoFillBackground(true);
    QPalette pal = view->palette();
    pal.setColor(QPalette::Window, qh::grey(245));
    view->setPalette(pal);
    view->resize(qRound(W), 34);
    auto *shadow = new qh::Label(view);
    shadow->setScaledContents(true);
    shadow->setPixmap(QPixmap::fromImage(qh::Pictures::image(QStringLiteral("line_shadow"))));
    shadow->setGeometry(0, 0, qRound(W), 3);
    return view;
}

void QSNSpaceViewController::didSelectRow(qh::TableView *table, const qh::IndexPath &indexPath)
{
    table->deselectRow(indexPath, true);
    const QSNDefaultResultPtr record = m_model->datas.value(indexPath.row);
    if (!record)
        return;
    const QString docid = record->docid();
    QSNUserDocid *marks = QSNUserDocid::userDocidManager();
    // The first open of a docid stores it and redraws that row.
    if (marks->loadUserDocid(docid).isEmpty()) {
        marks->saveUserDocid(docid);
        table->reloadRows({indexPath});
    }
    qh::PageRegistry &registry = qh::PageRegistry::instance();
    // The selected tab's stack is preferred; this page's own stack is the fallback.
    qh::NavigationStack *stack = QSNArticleOpener::selectedTabStack();
    if (!stack)
        stack = navigationStack();
    // With no stack or no registered article page, the tap is only logged.
    if (!stack || !registry.has(kArticlePageClass)) {
        qCInfo(lcApp) << "open article" << docid << "- the article page is not available";
        return;
    }
    qh::Page *article = registry.create(kArticlePageClass);
    if (!article)
        return;
    article->setProperty("statusKey", QStringLiteral("statusKey"));
    article->setProperty("docid", docid);
    stack->pushPage(article, true);
}

void QSNSpaceViewController::scrollViewDidScroll()
{
    if (m_customeNavBarView && m_tableView)
        m_customeNavBarView->scrollViewDidScroll(m_tableView);
}

void QSNSpaceViewController::scrollViewDidEndDragging()
{
    if (!m_customeNavBarView || !m_tableView)
        return;
    QPointer<QSNSpaceViewController> self(this);
    // The bar decides from the current offset and m_isRefreshing whether the pull arms a refresh;
    // the decision lands in m_willPullRefresh.
    m_customeNavBarView->refreshWithScroll(m_tableView, m_isRefreshing, [self](bool arm) {
        if (self)
            self->m_willPullRefresh = arm;
    });
    m_customeNavBarView->scrollViewWillScrollEnd(m_tableView);
}

void QSNSpaceViewController::scrollViewDidEndDecelerating()
{
    if (!m_willPullRefresh)
        return;
    // The trigger fires once; the next qualifying pull arms it again.
    m_willPullRefresh = false;
    // The armed refresh asks page 1 again, through the same paging rules as any other request.
    __requestNetworking(1);
}

void QSNSpaceViewController::shareSpace()
{
    // The downloaded share icon is used only once it has replaced the placeholder; otherwise the
    // bundled logo is shared.
    QImage image = m_shareImageView && !m_shareImageView->showsPlaceholder() ? m_shareImageView->image() : QImage();
    if (image.isNull())
        image = qh::Pictures::image(QStringLiteral("logo250_qs"));
    QSNShareView::shareManager()->postSNSWithTitle(QStringLiteral("青禾号 - %1 ").arg(m_model->nickname), m_model->profile,
                                                   image, m_model->url, 2);
}
