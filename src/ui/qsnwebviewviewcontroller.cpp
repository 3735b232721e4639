/*
 * A test page that fills a plain table with a row count held in m_aaa and hooks up pull-to-refresh
 * and load-more handlers. Each handler starts a 5 s timer. A refresh then ends the refresh state
 * and reloads. A load-more adds 10 rows, marks all data loaded and reloads. The page is the
 * table's data source and delegate, and it detaches itself from the table when destroyed.
 */
#include "qsnwebviewviewcontroller.h"

#include "platform/base/clock.h"
#include "platform/base/logging.h"
#include "platform/views/pageregistry.h"
#include "platform/views/tableviewcell.h"
#include "uimetrics.h"
#include "uiscrollviewtrkrefresh.h"

#include <QLabel>

void QSNWebViewViewController::registerPage()
{
    qh::PageRegistry::instance().registerPage<QSNWebViewViewController>(QStringLiteral("QSNWebViewViewController"));
}

QSNWebViewViewController::QSNWebViewViewController(QWidget *parent)
    : qh::Page(parent)
{
}

QSNWebViewViewController::~QSNWebViewViewController()
{
    // The table outlives this part of the page for a moment; it must not
    // ask a half-destroyed data source for rows.
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
}

void QSNWebViewViewController::viewDidLoad()
{
    // Resets the row count each time the view loads.
    m_aaa = 15;
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    const QSizeF screen = UIMetrics::screenSize();
    m_tableView = new qh::TableView(qh::TableView::Style::Plain, this);
    // The table fills the screen less 64 points at the top.
    m_tableView->setGeometry(QRectF(0, 0, screen.width(), screen.height() - 64).toRect());
    // The identifier must match the one cellForRow dequeues.
    m_tableView->registerCell(QStringLiteral("cell"), [] { return new qh::TableViewCell(QStringLiteral("cell")); });
    m_tableView->setDelegate(this);
    m_tableView->setDataSource(this);
    m_tableView->show();

    // The handlers are kept by the refresh code, which may call them after the page is gone; the
    // QPointer turns such calls into no-ops.
    QPointer<QSNWebViewViewController> self(this);
    UIScrollViewTRKRefresh::addPullToRefreshWithActionHandler(m_tableView, [self](long) {
        if (self)
            self->pull();
    });
    UIScrollViewTRKRefresh::addLoadMoreWithActionHandler(m_tableView, [self](long) {
        if (self)
            self->a();
    });
    // The first block only logs; the second does nothing.
    UIScrollViewTRKRefresh::pullToRefreshOperationBlock(
        m_tableView, [] { qCDebug(lcUi) << "pullToRefreshOperationBlock"; }, [] { });
}

void QSNWebViewViewController::pull()
{
    qh::Timer::singleShot(5000, this, [this] { f(); });
}

void QSNWebViewViewController::f()
{
    // m_tableView is a QPointer and becomes null if the table was deleted.
    if (!m_tableView)
        return;
    UIScrollViewTRKRefresh::refreshFinish(m_tableView);
    m_tableView->reloadData();
}

void QSNWebViewViewController::a()
{
    qh::Timer::singleShot(5000, this, [this] { stop(); });
}

void QSNWebViewViewController::stop()
{
    // The count grows before the table check, so 15 becomes 25 even without a table.
    m_aaa += 10;
    if (!m_tableView)
        return;
    UIScrollViewTRKRefresh::allDataLoadingCompleted(m_tableView);
    m_tableView->reloadData();
}

int QSNWebViewViewController::numberOfRows(qh::TableView *, int)
{
    // Every section reports the same count, narrowed from long to int.
    return int(m_aaa);
}

qh::TableViewCell *QSNWebViewViewController::cellForRow(qh::TableView *table, const qh::IndexPath &indexPath)
{
    qh::TableViewCell *cell = table->dequeueReusableCell(QStringLiteral("cell"), indexPath);
    // Each row shows the same fixed text.
    cell->textLabel()->setText(QStringLiteral("数据源"));
    return cell;
}
