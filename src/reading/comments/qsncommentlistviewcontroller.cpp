/*
 * Shows one document's comments in a paged table, with a fixed bar at the foot whose button opens
 * the input sheet. Pull-to-refresh and load-more both call __requestNetworking with a page number.
 * The reply goes to TRKPaging, which decides whether the held comments are cleared, the new ones
 * appended, or the landing ignored as stale. The empty-list view follows that outcome. Posting
 * goes through QSNCommentPost, and a taken comment triggers the pull-refresh header, so page 1 is
 * fetched again.
 */
#include "reading/comments/qsncommentlistviewcontroller.h"

#include "reading/comments/qsncomemntlistcell.h"
#include "reading/comments/qsncommentlistmodel.h"
#include "reading/comments/qsncommentpost.h"

#include "core/qscommon.h"
#include "core/qsnreplyenvelope.h"
#include "core/qsnupdatedatas.h"
#include "platform/base/appconfig.h"
#include "platform/widgets/progresshud.h"
#include "ui/trkinputview.h"
#include "ui/trkrefresh.h"
#include "ui/trkrefreshnotdatasview.h"
#include "ui/trkpaging.h"
#include "ui/uiscrollviewtrkrefresh.h"

#include <QPushButton>

namespace {
const QString kCellIdentifier = QStringLiteral("cell");
} // namespace

QSNCommentListViewController::QSNCommentListViewController(QWidget *parent)
    : QSBaseViewController(parent)
{
    setHidesBottomBarWhenPushed(true);
}

QSNCommentListViewController::~QSNCommentListViewController()
{
    // The table is a child widget, and Qt destroys it only after this destructor has run.
    // Unhooking it first stops it from calling row methods on a half-destroyed controller.
    if (_tableView) {
        _tableView->setDataSource(nullptr);
        _tableView->setDelegate(nullptr);
    }
}

void QSNCommentListViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    setTitle(QStringLiteral("评论列表"));
    __initViewAndData();
}

void QSNCommentListViewController::__initViewAndData()
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // The table is created here and nowhere else; until then layoutViews and __requestNetworking
    // return early.
    _tableView = new qh::TableView(qh::TableView::Style::Plain, this);
    _tableView->setDataSource(this);
    _tableView->setDelegate(this);
    _tableView->registerCell(kCellIdentifier, [] { return new QSNComemntListCell(kCellIdentifier); });
    QSCommon::setExtraCellLineHidden(_tableView);

    m_writeBar = new QWidget(this);
    m_writeBar->setAutoFillBackground(true);
    QPalette barPal = m_writeBar->palette();
    barPal.setColor(QPalette::Window, QColor(248, 248, 248));
    m_writeBar->setPalette(barPal);
    _commentButton = new QPushButton(QStringLiteral("  写评论..."), m_writeBar);
    _commentButton->setFocusPolicy(Qt::NoFocus);
    _commentButton->setCursor(Qt::PointingHandCursor);

    _model = new QSNCommentListModel(this);

    // Sized to the area above the write bar and parented to the table, so it covers the rows and
    // not the button.
    _notDatasView = new TRKRefreshNotDatasView(QRectF(0, 0, width(), height() - kWriteBarHeight), _tableView);
    _notDatasView->setNotDataType(6);
    _notDatasView->hide();
    layoutViews();

    // The refresh component may call back after this page is gone; the guarded pointer makes such
    // a call do nothing.
    QPointer<QSNCommentListViewController> self(this);
    auto request = [self](long page) {
        if (self)
            self->__requestNetworking(page);
    };
    // One handler serves both gestures; only the page number it receives tells refresh from
    // load-more.
    UIScrollViewTRKRefresh::configusePullToRefreshAndLoadMoreWithRefreshActionHandler(_tableView, request, request);

    __addResponseEvents();
    __setViewStyle();
}

void QSNCommentListViewController::__addResponseEvents()
{
    connect(_commentButton, &QPushButton::clicked, this, [this] { __postCommentWithUid(); });
}

void QSNCommentListViewController::__setViewStyle()
{
    _commentButton->setStyleSheet(QStringLiteral(
        "QPushButton{border:0.6px solid rgb(221,221,221);border-radius:15px;background:white;color:#999999;"
        "text-align:left;font-size:14px;}"));
}

void QSNCommentListViewController::resizeEvent(QResizeEvent *event)
{
    QSBaseViewController::resizeEvent(event);
    layoutViews();
}

void QSNCommentListViewController::layoutViews()
{
    if (!_tableView)
        return;
    const int w = width();
    const int h = height();
    // Clamped so a window shorter than the bar never gets a negative height: with h = 30 the table
    // is 0 high and the bar starts at y = -14.
    _tableView->setGeometry(0, 0, w, qMax(0, h - kWriteBarHeight));
    m_writeBar->setGeometry(0, h - kWriteBarHeight, w, kWriteBarHeight);
    // Inset 12 on each side; 7 + 30 + 7 fills the 44-point bar exactly.
    _commentButton->setGeometry(12, 7, w - 24, 30);
    if (_notDatasView)
        _notDatasView->setGeometry(0, 0, w, qMax(0, h - kWriteBarHeight));
}

void QSNCommentListViewController::__updateData()
{
    if (!_model)
        return;
    // Page 1 again: load-more goes on from page 2 once it is in.
    __requestNetworking(1);
}

void QSNCommentListViewController::showNotDatasView(bool show)
{
    if (!_notDatasView)
        return;
    _notDatasView->setVisible(show);
    if (show)
        _notDatasView->raise();
}

void QSNCommentListViewController::__requestNetworking(qint64 page)
{
    if (page == 1) {
        // A first page asked for now (the refresh after a comment that a
        // login let through) brings everything the last change changed: the
        // refresh hook has nothing left to ask for when the list comes back.
        QSNUpdateDatas *updates = QSNUpdateDatas::updateManager();
        if (updates->updateViewControllerList().contains(className()))
            updates->__isUpdateDataWithClassName(className());
    }
    if (!_tableView)
        return;
    // Records what was asked, so the landing can tell a refresh from load-more and spot a reply
    // that a newer request has overtaken.
    const TRKPaging::Request asked = TRKPaging::asking(_tableView, page);
    QPointer<QSNCommentListViewController> self(this);
    _model->GET(
        qh::AppConfig::instance().contentUrl(QStringLiteral("Comment&a=latest")),
        {{QStringLiteral("docid"), _docid}, {QStringLiteral("page"), QString::number(page)}},
        [self, asked](const QVariant &reply) {
            if (!self || !self->_tableView)
                return;
            qh::TableView *table = self->_tableView;
            const QVariant data = QSNReplyEnvelope::data(reply);
            // A refusal says why (a refusal for want of a session is the
            // notice's to tell); a reply without "data" brings nothing and
            // says nothing. Either way the comments shown stay, and so does
            // the paging.
            const bool hasData = reply.toMap().contains(QStringLiteral("data"));
            // Three cases: no value for a success with data, an empty string for a success without
            // "data", and the service's reason for a refusal.
            std::optional<QString> refusal;
            if (!QSNReplyEnvelope::isContentSuccess(reply))
                refusal = QSNReplyEnvelope::refusalText(reply, QString());
            else if (!hasData)
                refusal = QString();
            QSNCommentListViewController *page = self;
            // TRKPaging gets a clearing step and an appending step. The appending step reports
            // whether everything is loaded: 7 entries against a page size of 10 ends load-more,
            // while exactly 10 keeps it on.
            const TRKPaging::Landing landing = TRKPaging::land(
                table, asked, refusal,
                {[page] { page->_model->datas().clear(); },
                 [page, data] {
                     bool allLoaded = false;
                     if (data.typeId() == QMetaType::QVariantList) {
                         allLoaded = data.toList().size() < kPageSize;
                         page->_model->addCommentResult(data);
                     }
                     page->_tableView->reloadData();
                     return allLoaded;
                 }});
            // The pointer is checked again because the landing steps ran in between.
            if (landing == TRKPaging::Landing::Stale || !self)
                return;
            // Only the empty-string case (a success with no "data") removes the header view.
            if (refusal && !hasData && QSNReplyEnvelope::isContentSuccess(reply))
                table->setTableHeaderView(nullptr);
            // The empty view appears only for a refresh that brought nothing while nothing is
            // held. Any held comment hides it. Otherwise it stays as it was, as after an empty
            // load-more page.
            const bool noEntries = data.typeId() != QMetaType::QVariantList || data.toList().isEmpty();
            // A refusal says nothing about the comments: those shown stay in
            // sight rather than under "no comments yet".
            if (noEntries && asked.isRefresh() && self->_model->datas().isEmpty())
                self->showNotDatasView(true);
            else if (!self->_model->datas().isEmpty())
                self->showNotDatasView(false);
        },
        [self, asked](const QString &message) {
            // A transport failure goes to TRKPaging with the request, so the right refresh or
            // load-more control ends with the message.
            if (self && self->_tableView)
                TRKPaging::failed(self->_tableView, asked, message);
        });
}

void QSNCommentListViewController::__postCommentWithUid(const QString &, const QString &)
{
    QPointer<QSNCommentListViewController> self(this);
    TRKInputView::shareView()->showInputViewInputCompelete([self](const QString &text) {
        if (self)
            self->postComment(text);
    });
}

void QSNCommentListViewController::postComment(const QString &text)
{
    QPointer<QSNCommentListViewController> self(this);
    // The ids of the comments on screen let the read-back tell a new comment from an earlier one
    // with the same words.
    QStringList shown;
    for (const auto &comment : _model->datas()) {
        if (comment)
            shown << comment->id();
    }
    QSNCommentPost::post(this, _model, _docid, text, shown, [self] {
        if (self && self->_tableView) {
            // Refreshing through the header rather than calling page 1 directly also runs the
            // header's own refresh state.
            if (TRKRefresh *header = UIScrollViewTRKRefresh::pullRefresh(self->_tableView))
                header->autoRefresh();
        }
    });
}

int QSNCommentListViewController::numberOfRows(qh::TableView *, int)
{
    // Zero rows before the model exists, that is, before viewDidLoad.
    return _model ? int(_model->datas().size()) : 0;
}

qh::TableViewCell *QSNCommentListViewController::cellForRow(qh::TableView *table, const qh::IndexPath &indexPath)
{
    // The cast holds because the only factory registered under this identifier builds
    // QSNComemntListCell.
    auto *cell = static_cast<QSNComemntListCell *>(table->dequeueReusableCell(kCellIdentifier, indexPath));
    cell->setCell(_model->datas().value(indexPath.row));
    return cell;
}

qreal QSNCommentListViewController::heightForRow(qh::TableView *table, const qh::IndexPath &indexPath)
{
    const auto result = _model->datas().value(indexPath.row);
    // A missing row is measured as an empty comment.
    return QSNComemntListCell::heightForComment(result ? result->comment() : QString(), table->width());
}
