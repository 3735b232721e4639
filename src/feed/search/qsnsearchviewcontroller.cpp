/*
 * Runs the search page: the field in the bar submits a keyword, and a two-page pager shows article
 * results on page 0 and account results on page 1, each page a table fed from the search model.
 * Each request captures the keyword and kind it was sent for, and its reply is checked against the
 * current keyword and page when it lands. A reply for a tab the reader has left marks that kind
 * stale, so the tab asks again when it comes back into view. Paging state is kept per table by
 * TRKPaging, and a reply changes rows only through the two blocks it passes to TRKPaging::land.
 * The empty-result view moves into the table that found nothing, and back to the controller before
 * any pager reload.
 */
#include "feed/search/qsnsearchviewcontroller.h"

#include "pageparts/rows/qsnfoundfeach.h"
#include "pageparts/rows/qsntableviewcell.h"
#include "feed/search/qsnsearchfieldview.h"
#include "feed/search/qsnsearchmodel.h"

#include "pageparts/rows/qsnauthorcell.h"
#include "core/appuserinformation.h"
#include "core/qsnreplyenvelope.h"
#include "core/viewcontrollerutils.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/kits/analytics.h"
#include "platform/views/navigationstack.h"
#include "platform/views/pageregistry.h"
#include "platform/widgets/progresshud.h"
#include "pageparts/web/qsnwebviewclick.h"
#include "shell/qsnarticleopener.h"
#include "ui/trkpaging.h"
#include "ui/trkpulltoloadmore.h"
#include "ui/trkpulltorefresh.h"
#include "ui/trkrefreshnotdatasview.h"
#include "ui/uimetrics.h"

#include <QJsonDocument>
#include <QLineEdit>

namespace {
// Reuse identifiers: articles come from QSNTableViewCell under "cell", and accounts and the
// fallback row come from the two cells registered per table.
const QString kArticleCellIdentifier = QStringLiteral("cell");
const QString kAuthorCellIdentifier = QStringLiteral("QSNAuthorCell");
const QString kPlainCellIdentifier = QStringLiteral("QSNSearchPlainCell");
// Class name looked up in the page registry when an account row is tapped.
const QString kSpacePageClass = QStringLiteral("QSNSpaceViewController");

// The whole reply re-encoded as one line of JSON, used only for the debug log.
QString replyText(const QVariant &reply)
{
    return QString::fromUtf8(QJsonDocument::fromVariant(reply).toJson(QJsonDocument::Compact));
}
} // namespace

QSNSearchViewController::QSNSearchViewController(QWidget *parent)
    : QSBaseViewController(parent)
{
    setHidesBottomBarWhenPushed(true);
}

QSNSearchViewController::~QSNSearchViewController()
{
    // The tables are children and are deleted only after this body, so their delegate and data
    // source are cleared first and nothing calls back into a half-destroyed controller.
    if (m_searchTableView) {
        m_searchTableView->detachDelegate();
        for (QSNSeachViewCell *cell : m_searchTableView->findChildren<QSNSeachViewCell *>()) {
            cell->setDataSource(nullptr);
            cell->setDelegate(nullptr);
        }
    }
}

void QSNSearchViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    // The field view is 30 high and starts at screen width; the size policy lets the bar stretch
    // it.
    m_searchView = QSNSearchFieldView::loadView();
    m_searchView->resize(int(UIMetrics::screenWidth()), 30);
    // The field fills the bar beside its "取消".
    m_searchView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setTitleView(m_searchView);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // __initViewAndData needs m_searchView, set above, to attach the submit and cancel blocks.
    __initViewAndData();
    setLeftBarItem(nullptr);
    // The page is there to type in: what is typed as it opens goes to the field.
    setFocusOnAppear(m_searchView->searchField());
}

void QSNSearchViewController::__initViewAndData()
{
    m_webViewClick = new QSNWebViewClick(this);
    m_model = new QSNSearchModel(this);
    // QSNFoundFeach is given a way to read both current lists, and reloadPager as its redraw.
    QSNFoundFeach::keepInStep(
        this, [this] { return QList<QSNFoundFeach::ResultList>{m_model->articles(), m_model->persons()}; },
        [this] { reloadPager(); });

    // Before the first layout, width and height are 0, so the screen size is used, with 64 taken
    // off the height and the result clamped at 0; resizeEvent later sets the real frame.
    const qreal W = width() > 0 ? width() : UIMetrics::screenWidth();
    const qreal H = height() > 0 ? height() : qMax<qreal>(0, UIMetrics::screenHeight() - 64);
    // Tab titles in page order, 0 articles and 1 accounts; the pager stays hidden until the first
    // submit.
    m_searchTableView = new QSNSeachView(QRectF(0, 0, W, H), {QStringLiteral("文章"), QStringLiteral("青禾号")}, this);
    m_searchTableView->setDelegate(this);
    m_searchTableView->hide();

    // One empty-result view serves both pages; requestNetWorkWithPage moves it into the table that
    // came back empty.
    m_notDatasView = new TRKRefreshNotDatasView(QRectF(0, 0, W, H), this);
    m_notDatasView->setNotDataType(TRKRefreshNotDatasView::NothingFound);
    m_notDatasView->hide();

    // The field keeps these blocks, so they hold only a guarded pointer and do nothing once the
    // page is gone.
    QPointer<QSNSearchViewController> self(this);
    m_searchView->setSearchViewResponseEventWithSearch(
        [self](const QString &text) {
            if (self)
                self->submit(text);
        },
        [self] {
            if (self && self->navigationStack())
                self->navigationStack()->popPage(true);
        });
}

void QSNSearchViewController::resizeEvent(QResizeEvent *event)
{
    QSBaseViewController::resizeEvent(event);
    if (m_searchTableView)
        m_searchTableView->setGeometry(rect());
}

void QSNSearchViewController::submit(const QString &text)
{
    // m_hasKeyword stays true from the first submit on, even for empty text, so slideVisibleView
    // also checks the text itself.
    m_keyword = text;
    m_hasKeyword = true;
    // Stale marks belong to the earlier keyword and are cleared.
    m_stale[0] = m_stale[1] = false;
    m_searchTableView->show();
    // Both tabs follow the keyword: the one out of view drops the earlier
    // keyword's rows and asks afresh when it comes into view.
    if (m_pageIndex == 0 || m_pageIndex == 1) {
        // Example: a search from page 1 gives other 0, so the article list is emptied and page 0
        // asks for page 1 when it next comes into view.
        const qint64 other = 1 - m_pageIndex;
        m_stale[other] = true;
        m_model->listOfKind(other).clear();
        // Only a table that exists now is reset and redrawn, so it shows no rows of the earlier
        // keyword.
        if (QSNSeachViewCell *table = m_searchTableView->visibleCellForIndex(quint64(other))) {
            TRKPaging::of(table)->reset();
            table->reloadData();
        }
    }
    // A new search starts its paging afresh: the count would otherwise go
    // on from the earlier keyword's pages, and an answer to the earlier
    // keyword still out is stale.
    if (m_aCell)
        TRKPaging::of(m_aCell)->reset();
    // Asks for page 1 of the kind in view, into the table last shown for it.
    requestNetWorkWithPage(1, m_aCell, m_pageIndex);
}

QSNSeachViewCell *QSNSearchViewController::orderListSlideView(QSNSeachView *slideView, quint64 index)
{
    // A reused table keeps its pull controls and registered cells. Only a new table gets them,
    // placed at its own page offset: with W 375, page 1 starts at x 375.
    QSNSeachViewCell *cell = slideView->dequeueReusableCell();
    if (!cell) {
        const qreal W = slideView->width();
        cell = new QSNSeachViewCell(qh::TableView::Style::Plain, slideView);
        cell->setFrame(QRectF(W * index, 0, W, slideView->height()));
        cell->registerCell(kAuthorCellIdentifier, [] { return new QSNAuthorCell(kAuthorCellIdentifier); });
        cell->registerCell(kPlainCellIdentifier, [] { return new qh::TableViewCell(kPlainCellIdentifier); });
        QPointer<QSNSearchViewController> self(this);
        QPointer<QSNSeachViewCell> table(cell);
        // The handler is bound to this table's kind, so a pull or load-more on page 1 searches
        // accounts whatever page is in view.
        const qint64 kind = qint64(index);
        auto handler = [self, table, kind](long page) {
            if (self && table)
                self->requestNetWorkWithPage(page, table, kind);
        };
        UIScrollViewTRKPullToRefresh::addPullToRefreshWithActionHandler_(cell, handler);
        UIScrollViewTRKPullToRefresh::addLoadMoreWithTableView(cell, cell, handler);
    }
    cell->setDelegate(this);
    cell->setDataSource(this);
    cell->setSeparatorStyle(index == 0 ? qh::TableView::SeparatorStyle::None : qh::TableView::SeparatorStyle::SingleLine);
    return cell;
}

void QSNSearchViewController::slideVisibleView(QSNSeachViewCell *cell, quint64 index)
{
    // The page and table in view are recorded first, even for an index past 1 or with no keyword,
    // because replies compare against m_pageIndex.
    m_pageIndex = qint64(index);
    m_aCell = cell;
    if (index > 1 || !m_hasKeyword || m_keyword.isEmpty())
        return;
    // Page 1 is asked for when the accounts list is empty or this kind was marked stale. The mark
    // is cleared before the request, so a second slide does not ask again.
    if (m_model->persons().isEmpty() || m_stale[index]) {
        m_stale[index] = false;
        requestNetWorkWithPage(1, cell, qint64(index));
    }
}

void QSNSearchViewController::requestNetWorkWithPage(qint64 page, QSNSeachViewCell *cell, qint64 index)
{
    // A new request hides the empty view until its own reply decides.
    m_notDatasView->hide();
    // The endpoint follows the kind: Doc for 0, Zone for any other.
    const QString url = qh::AppConfig::instance().contentUrl(index == 0 ? QStringLiteral("Doc&a=search")
                                                                        : QStringLiteral("Zone&a=search"));
    const QVariantMap parameters{{QStringLiteral("token"), AppUserInformation::shareUserInformation()->GetToken()},
                                 {QStringLiteral("keyword"), m_keyword},
                                 {QStringLiteral("page"), page}};
    // The controls have begun their page already; a new keyword or a tab
    // coming into view asks for page 1 by itself.
    const TRKPaging::Request asked = TRKPaging::asking(cell, page);
    QPointer<QSNSearchViewController> self(this);
    QPointer<QSNSeachViewCell> table(cell);
    // The keyword as sent, compared later with m_keyword to recognize a reply the reader has
    // already left.
    const QString sentKeyword = m_keyword;
    m_model->GET(
        url, parameters,
        [self, table, asked, index, sentKeyword](const QVariant &reply) {
            if (!self)
                return;
            // Both logs run before the table check, so a reply is logged even when its table is
            // gone.
            const QVariantMap object = reply.toMap();
            qCDebug(lcApp).noquote() << "responseObject" << QSNReplyEnvelope::textValue(object.value(QStringLiteral("errcode")));
            qCDebug(lcApp).noquote() << "responseObject" << replyText(reply);
            if (!table)
                return;
            // A late reply for a keyword or a page the reader has left: its
            // rows belong to nothing on screen. The controls are set free so
            // the table can load again, and the page asks afresh when it
            // comes back into view.
            const bool left = sentKeyword != self->m_keyword || index != self->m_pageIndex;
            // Only kinds 0 and 1 have slots in m_listKeyword and m_stale; other kinds skip them.
            const bool knownKind = index == 0 || index == 1;
            // A refused search keeps the rows of this keyword and says why;
            // the controls are set free so a pull or a scroll can try again.
            std::optional<QString> refusal;
            // A left reply goes to land as a refusal with empty text, the same path a refused
            // search takes.
            if (left)
                refusal = QString();
            else if (QSNReplyEnvelope::listPage(reply) == QSNReplyEnvelope::ListPage::Refused)
                refusal = QSNReplyEnvelope::refusalText(reply);
            const QVariant data = object.value(QStringLiteral("data"));
            const bool isArray = data.typeId() == QMetaType::QVariantList;
            QSNSearchViewController *page = self;
            // The table always redraws from its list, also when the list was
            // just emptied, so no row beyond the list is ever asked for.
            const TRKPaging::Landing landing = TRKPaging::land(
                table, asked, refusal,
                {[page, index, knownKind, sentKeyword] {
                     // First block: the list is emptied, and the keyword it will hold is recorded
                     // for the refusal check below.
                     page->m_model->listOfKind(index).clear();
                     if (knownKind)
                         page->m_listKeyword[index] = sentKeyword;
                 },
                 [page, table, index, isArray, data] {
                     // Second block: reports whether the last page is reached. For example, 13
                     // rows is fewer than kPageSize 20, so true; exactly 20 leaves more to load; a
                     // data that is no list counts as all loaded.
                     bool allLoaded = true;
                     if (isArray) {
                         if (index == 0)
                             page->m_model->addArticlesResult(data.toList());
                         else
                             page->m_model->addCelebrityResult(data.toList());
                         page->m_pageIndex = index;
                         allLoaded = data.toList().size() < kPageSize;
                     }
                     table->reloadData();
                     return allLoaded;
                 }});
            // The table is gone, or a later request overtook this one: the
            // answer says nothing of what is on screen.
            if (!self || !table || landing == TRKPaging::Landing::Stale)
                return;
            // Same keyword but another tab: the kind is marked stale so slideVisibleView asks
            // again. A changed keyword was already handled by submit.
            if (left) {
                if (sentKeyword == self->m_keyword && index >= 0 && index <= 1)
                    self->m_stale[index] = true;
                return;
            }
            if (landing == TRKPaging::Landing::Refused) {
                if (!knownKind || self->m_listKeyword[index] != sentKeyword)
                    self->m_model->listOfKind(index).clear(); // rows of an earlier keyword answer nothing asked now
                table->reloadData();
                return;
            }
            // Only a refresh with no records shows the empty view; a load-more with none does not.
            const bool noRecords = !isArray || data.toList().isEmpty();
            if (asked.isRefresh() && noRecords) {
                // The empty view is moved into the table so it covers that page only; reloadPager
                // takes it back.
                self->m_notDatasView->setParent(table);
                self->m_notDatasView->setGeometry(0, 0, table->width(), table->height());
                self->m_notDatasView->show();
                self->m_notDatasView->raise();
            }
            // The HUD is dismissed only for a landed reply; the early returns above leave it as it
            // is.
            qh::ProgressHud::dismiss();
        },
        [self, table, asked](const QString &message) {
            if (!self)
                return;
            // The lists stay as they were; the controls are set free so a
            // pull or a scroll can try again.
            if (!table) {
                // With no table to report to, the error goes to the HUD.
                qh::ProgressHud::showError(message);
                return;
            }
            TRKPaging::failed(table, asked, message);
        });
}

qint64 QSNSearchViewController::kindOf(const qh::TableView *table)
{
    const auto *cell = qobject_cast<const QSNSeachViewCell *>(table);
    // A table that is no pager page counts as accounts. The table at page 0 gives 0, and the one
    // at page 1 gives 1.
    return cell && cell->index() == 0 ? 0 : 1;
}

int QSNSearchViewController::numberOfRows(qh::TableView *table, int)
{
    return int(m_model->listOfKind(kindOf(table)).size());
}

qreal QSNSearchViewController::heightForRow(qh::TableView *table, const qh::IndexPath &indexPath)
{
    const qint64 kind = kindOf(table);
    // Account rows have a fixed height of 70.
    if (kind != 0)
        return kAuthorRowHeight;
    const QSNDefaultResultPtr record = m_model->articles().value(indexPath.row);
    // A row past the list gets height 0.
    return record ? QSNTableViewCell::listRowHeight(record.data(), table->width()) : 0;
}

qh::TableViewCell *QSNSearchViewController::cellForRow(qh::TableView *table, const qh::IndexPath &indexPath)
{
    const qint64 kind = kindOf(table);
    // value() gives a null pointer past the end, so a row beyond the list gets a plain empty cell.
    const QSNDefaultResultPtr record = m_model->listOfKind(kind).value(indexPath.row);
    if (!record)
        return table->dequeueReusableCell(kPlainCellIdentifier, indexPath);

    QPointer<QSNSearchViewController> self(this);
    if (kind == 0) {
        // The article cell type is chosen from the record; if none fits, a plain cell is shown
        // instead.
        QSNTableViewCell *cell = QSNTableViewCell::__initCellWithType(record.data(), kArticleCellIdentifier, table);
        if (!cell)
            return table->dequeueReusableCell(kPlainCellIdentifier, indexPath);
        cell->setViewController(this);
        cell->setFollwButtonBlock([self](const qh::IndexPath &path, const QSNDefaultResultPtr &) {
            if (!self)
                return;
            // Following needs a signed-in user; if the login check fails, nothing happens.
            if (!AppUserInformation::shareUserInformation()->isLoginWithViewController(self))
                return;
            self->__followWithIndexPath(path);
            qh::Analytics::shared()->event(QStringLiteral("List_follow"));
        });
        cell->setCollectionButtonBlock([self](const qh::IndexPath &path, const QSNDefaultResultPtr &tapped) {
            // The event is logged even if the page is gone; only the list change needs self.
            qh::Analytics::shared()->event(QStringLiteral("List_collection"));
            if (self)
                self->__changeCollectionDataSourceWithIndexPath(path, tapped);
        });
        cell->setCellData(record, indexPath);
        return cell;
    }

    // The static_cast relies on kAuthorCellIdentifier being registered with QSNAuthorCell in
    // orderListSlideView.
    auto *cell = static_cast<QSNAuthorCell *>(table->dequeueReusableCell(kAuthorCellIdentifier, indexPath));
    cell->setViewController(this);
    cell->setCell(record);
    QPointer<qh::TableView> guardedTable(table);
    const int row = indexPath.row;
    // The follow tap changes only the local followed flag and redraws; this block sends no
    // request.
    cell->setAuthorFollowButtonClickBlock([self, guardedTable, row, record] {
        if (!self)
            return;
        // The row may have moved since the tap: the record is looked up again.
        const qint64 at = self->m_model->persons().indexOf(record);
        // If the record has left the list, the old row is used instead, and changeDataWithIndex
        // ignores it when it is out of range.
        self->m_model->changeDataWithIndex(at >= 0 ? at : row);
        if (guardedTable)
            guardedTable->reloadData();
    });
    return cell;
}

void QSNSearchViewController::didSelectRow(qh::TableView *table, const qh::IndexPath &indexPath)
{
    table->deselectRow(indexPath, true);
    const qint64 kind = kindOf(table);
    const QSNDefaultResultPtr record = m_model->listOfKind(kind).value(indexPath.row);
    if (!record)
        return;
    qh::NavigationStack *stack = navigationStack();
    if (kind != 0) {
        qh::PageRegistry &registry = qh::PageRegistry::instance();
        // The space page is made by class name only when it is registered.
        qh::Page *page = registry.has(kSpacePageClass) ? registry.create(kSpacePageClass) : nullptr;
        if (!page || !stack) {
            qCInfo(lcApp) << "open space" << record->uid() << "- the author space page is not available";
            // A page made while there is no stack is deleted here, since nothing else owns it.
            delete page;
            return;
        }
        // The uid goes through initWithUID when the page has that invokable; otherwise it is set
        // as the uid property.
        if (!QMetaObject::invokeMethod(page, "initWithUID", Q_ARG(QString, record->uid())))
            page->setProperty("uid", record->uid());
        stack->pushPage(page, true);
        return;
    }
    // Articles open by docid together with the record's URL.
    if (stack)
        QSNArticleOpener::pushArticle(stack, record->docid(), QUrl(record->url()));
}

void QSNSearchViewController::__followWithIndexPath(const qh::IndexPath &indexPath)
{
    // Only article rows follow this way, so the row is read from the article list.
    const QSNDefaultResultPtr record = m_model->articles().value(indexPath.row);
    if (!record)
        return;
    const QString uid = record->uid();
    QPointer<QSNSearchViewController> self(this);
    // The new state is the inverse of the record's flag. The list is replaced and redrawn only in
    // the success block.
    m_webViewClick->__follorWitiIsFollor(
        !record->followed(), uid,
        [self, indexPath, uid] {
            if (!self)
                return;
            // The article list is replaced by the changed copy the manager returns, then the pager
            // redraws.
            const auto list = QSNFoundFeach::feachManager()->changeFoundDataSource(self->m_model->articles(), indexPath, uid);
            self->m_model->articles() = list;
            self->reloadPager();
        },
        {}, this);
}

void QSNSearchViewController::__changeCollectionDataSourceWithIndexPath(const qh::IndexPath &indexPath,
                                                                       const QSNDefaultResultPtr &record)
{
    // The collection change comes back as a new article list, which is assigned whole before the
    // pager redraws.
    const auto list = QSNFoundFeach::feachManager()->changeCollectionDataSource(m_model->articles(), indexPath, record);
    m_model->articles() = list;
    reloadPager();
}

void QSNSearchViewController::reloadPager()
{
    // Before viewDidLoad there is no pager to redraw.
    if (!m_searchTableView)
        return;
    // The empty view may sit in a table the reload throws away.
    if (m_notDatasView && m_notDatasView->parentWidget() != this) {
        m_notDatasView->hide();
        m_notDatasView->setParent(this);
    }
    m_searchTableView->reloadData();
}
