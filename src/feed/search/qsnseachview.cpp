/*
 * Pages full-width tables horizontally under a title strip, with a delegate that builds them on
 * demand. reloadData drops every table, empties the memory cache, reads the page count, builds the
 * tables in range and reports page 0. Each scroll step runs slideViewRecycle, which sets aside
 * tables out of range after saving their offset under their page index. configCellWithCell
 * restores that offset when a table is placed at the index again. Once scrolling settles,
 * visibleViewDelegateForIndex reports the page in view, but only when it changed. Title clicks
 * jump the scroll view without animation.
 */
#include "feed/search/qsnseachview.h"

#include "core/trkcache.h"

#include <QRegularExpression>

#include <cmath>

QSNSeachView::QSNSeachView(const QRectF &frame, const QStringList &titles, QWidget *parent)
    : QWidget(parent)
    , m_titles(titles)
{
    setGeometry(frame.toRect());
    configSlideView();
}

QSNSeachView::~QSNSeachView()
{
    // The delegate may already be going; it is never asked again.
    m_delegate = nullptr;
}

void QSNSeachView::configSlideView()
{
    const qreal W = width();
    const qreal H = height();
    m_visibleCells.clear();
    m_recycledCells.clear();

    m_mainScrollview = new qh::ScrollView(this);
    // The page area's height is clamped to zero when the view is shorter than the title strip.
    m_mainScrollview->setFrame(QRectF(0, kTitleHeight, W, qMax<qreal>(0, H - kTitleHeight)));
    m_mainScrollview->setBounces(false);
    m_mainScrollview->setBackgroundColor(Qt::white);
    // Paging makes each settle land on a multiple of the scroll view's width, which is what
    // currentPage assumes.
    m_mainScrollview->setPagingEnabled(true);
    m_mainScrollview->setShowsScrollIndicators(false);
    connect(m_mainScrollview, &qh::ScrollView::willBeginDragging, this, &QSNSeachView::scrollViewWillBeginDragging);
    connect(m_mainScrollview, &qh::ScrollView::contentOffsetChanged, this, &QSNSeachView::scrollViewDidScroll);
    connect(m_mainScrollview, &qh::ScrollView::didEndDecelerating, this, &QSNSeachView::scrollViewDidEndDecelerating);
    // A drag let go exactly on a page, a wheel or key snap: the view rests
    // without decelerating, and the page in view is reported all the same.
    connect(m_mainScrollview, &qh::ScrollView::didEndDragging, this, [this](bool willDecelerate) {
        if (!willDecelerate)
            visibleViewDelegateForIndex(currentPage());
    });
    connect(m_mainScrollview, &qh::ScrollView::didEndScrollingAnimation, this,
            [this] { visibleViewDelegateForIndex(currentPage()); });

    m_slideTitleView = new QSNSeachViewTitleView(QRectF(0, 0, W, kTitleHeight), m_titles, this);

    // The block is stored on the title view, so a QPointer makes it do nothing once the pager is
    // gone.
    QPointer<QSNSeachView> self(this);
    m_slideTitleView->slideTitleViewClickButtonBlock = [self](int index) {
        if (!self)
            return;
        QRectF bounds = self->m_mainScrollview->bounds();
        // For example, index 2 with a width of 320 moves the bounds' left edge to 640.
        bounds.moveLeft(self->m_mainScrollview->width() * index);
        self->m_mainScrollview->scrollRectToVisible(bounds, false);
        // A negative index is reported as page 0.
        self->visibleViewDelegateForIndex(quint64(qMax(0, index)));
    };
}

void QSNSeachView::setShowsScrollViewHorizontalScrollIndicator(bool shows)
{
    m_mainScrollview->setShowsScrollIndicators(shows);
}

void QSNSeachView::setDelegate(QSNSeachViewDelegate *delegate)
{
    m_delegate = delegate;
    reloadData();
}

void QSNSeachView::forget(QSNSeachViewCell *cell)
{
    if (!cell)
        return;
    // The table leaves the scroll view only if it is currently content there. It is then hidden,
    // and deletion waits for the event loop.
    if (m_mainScrollview->isContentWidget(cell))
        m_mainScrollview->removeContentWidget(cell);
    cell->hide();
    cell->deleteLater();
}

void QSNSeachView::reloadData()
{
    // This reset makes the page-0 report at the end reach the delegate even when page 0 was the
    // last page reported.
    m_prePageIndex = kNoPage;
    // The forgotten tables leave the scroll view too, so no stale page lies
    // under the new ones.
    for (const QPointer<QSNSeachViewCell> &cell : std::as_const(m_visibleCells))
        forget(cell);
    for (const QPointer<QSNSeachViewCell> &cell : std::as_const(m_recycledCells))
        forget(cell);
    m_visibleCells.clear();
    m_recycledCells.clear();
    // Emptying the shared memory cache also drops every saved page offset, so the new tables start
    // at their own offsets.
    TRKCache::sharedCache()->removeMemoryAllData();
    if (m_delegate) {
        // A negative page count gives a zero content width.
        m_totaiPageNumber = m_delegate->columnNumber();
        m_mainScrollview->setContentSize(
            QSizeF(m_mainScrollview->width() * qMax<qint64>(0, m_totaiPageNumber), m_mainScrollview->height()));
    }
    slideViewRecycle();
    visibleViewDelegateForIndex(0);
}

void QSNSeachView::slideViewRecycle()
{
    const qreal S = m_mainScrollview->width();
    // Nothing is built before the scroll view has a width or while there are no pages.
    if (S <= 0 || m_totaiPageNumber <= 0)
        return;
    const QRectF bounds = m_mainScrollview->bounds();
    // For example, with a width of 320 and bounds 0..320, first is 0 and last is floor(320/320) =
    // 1. So the resting page and the one to its right are in range.
    qint64 first = qint64(std::floor(qMax<qreal>(0, bounds.left()) / S));
    qint64 last = qint64(std::floor(qMax<qreal>(0, bounds.right()) / S));
    // last is capped at the final page, and first is capped at last, so bounds past the end still
    // give one page.
    last = qMin(last, m_totaiPageNumber - 1);
    first = qMin(first, last);

    for (const QPointer<QSNSeachViewCell> &cell : std::as_const(m_visibleCells)) {
        if (!cell || (cell->index() >= first && cell->index() <= last))
            continue;
        // The offset is saved before the table leaves, under its page index, so a later table at
        // that index can restore it.
        TRKCache::sharedCache()->setDataToMemoryWithData(stringFromPoint(cell->contentOffset()).toUtf8(),
                                                         QString::number(cell->index()));
        m_recycledCells.append(cell);
        m_mainScrollview->removeContentWidget(cell);
        // The table is reparented to the pager so it stays alive, hidden, while it waits in the
        // recycled list.
        cell->setParent(this);
        cell->hide();
    }
    // Recycled and destroyed entries are removed after the loop, because the loop walks this same
    // list.
    m_visibleCells.removeIf([this](const QPointer<QSNSeachViewCell> &cell) {
        return !cell || m_recycledCells.contains(cell);
    });

    if (!m_delegate)
        return;
    // The delegate is asked only for pages without a table. A null answer leaves that page empty
    // until the next pass.
    for (qint64 i = first; i <= last; ++i) {
        if (isVisibleCellForIndex(quint64(i)))
            continue;
        QSNSeachViewCell *cell = m_delegate->orderListSlideView(this, quint64(i));
        if (!cell)
            continue;
        configCellWithCell(cell, quint64(i));
        m_visibleCells.append(cell);
    }
}

QSNSeachViewCell *QSNSeachView::dequeueReusableCell()
{
    // Recycled tables are taken from the end, and any destroyed while waiting are skipped.
    while (!m_recycledCells.isEmpty()) {
        QPointer<QSNSeachViewCell> cell = m_recycledCells.takeLast();
        if (cell)
            return cell;
    }
    return nullptr;
}

bool QSNSeachView::isVisibleCellForIndex(quint64 index) const
{
    return visibleCellForIndex(index) != nullptr;
}

QSNSeachViewCell *QSNSeachView::visibleCellForIndex(quint64 index) const
{
    for (const QPointer<QSNSeachViewCell> &cell : m_visibleCells) {
        if (cell && cell->index() == qint64(index))
            return cell;
    }
    return nullptr;
}

QList<QSNSeachViewCell *> QSNSeachView::visibleCells() const
{
    QList<QSNSeachViewCell *> cells;
    for (const QPointer<QSNSeachViewCell> &cell : m_visibleCells) {
        if (cell)
            cells.append(cell);
    }
    return cells;
}

void QSNSeachView::configCellWithCell(QSNSeachViewCell *cell, quint64 index)
{
    cell->setIndex(qint64(index));
    const qreal W = m_mainScrollview->width();
    // The table is framed at x = width × index, so it lines up with the page it now stands for.
    m_mainScrollview->addContentWidget(cell, QRectF(W * index, 0, W, m_mainScrollview->height()));
    cell->show();
    if (m_delegate)
        m_delegate->slideViewInitiatedComplete(cell, index);
    QPointer<QSNSeachViewCell> guarded(cell);
    // The lookup may answer later, so the table is checked first. clampedOffset keeps the restored
    // offset within the table's current content.
    TRKCache::sharedCache()->dataForKey(QString::number(index), [guarded](const QByteArray &data, const QString &) {
        QPointF offset;
        if (guarded && !data.isEmpty() && pointFromString(QString::fromUtf8(data), &offset))
            guarded->setContentOffset(guarded->clampedOffset(offset));
    });
}

void QSNSeachView::visibleViewDelegateForIndex(quint64 index)
{
    // The delegate hears only of a page change, and `cell` is null when that page has no table
    // yet.
    if (index != m_prePageIndex && m_delegate)
        m_delegate->slideVisibleView(visibleCellForIndex(index), index);
    m_prePageIndex = index;
}

quint64 QSNSeachView::currentPage() const
{
    const qreal w = m_mainScrollview->width();
    if (w <= 0)
        return 0;
    const qreal x = m_mainScrollview->contentOffset().x();
    // The page turns once more than half of the next one shows. For example, with w = 320, x = 150
    // gives floor(-10/320) + 1 = 0, and x = 170 gives floor(10/320) + 1 = 1. Negative overscroll
    // is clamped to 0.
    const qint64 page = qint64(std::floor((x - w / 2) / w)) + 1;
    return quint64(qMax<qint64>(0, page));
}

void QSNSeachView::scrollViewWillBeginDragging()
{
    // A drag clears the click flag, so scrolling moves the title indicator again.
    m_slideTitleView->setIsClickTitleButton(false);
}

void QSNSeachView::scrollViewDidScroll()
{
    slideViewRecycle();
    // While a title click drives the scroll, the strip is not sent each intermediate offset.
    if (!m_slideTitleView->isClickTitleButton() && m_slideTitleView->slideTitleViewScrollBlock)
        m_slideTitleView->slideTitleViewScrollBlock(m_mainScrollview->contentOffset().x());
}

void QSNSeachView::scrollViewDidEndDecelerating()
{
    // The end block gets the final offset before the page is reported.
    if (m_slideTitleView->slideViewWillScrollEndBlock)
        m_slideTitleView->slideViewWillScrollEndBlock(m_mainScrollview->contentOffset().x());
    visibleViewDelegateForIndex(currentPage());
}

void QSNSeachView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const qreal W = width();
    const qreal H = qMax<qreal>(0, height() - kTitleHeight);
    m_slideTitleView->setFrame(QRectF(0, 0, W, kTitleHeight));
    m_mainScrollview->setFrame(QRectF(0, kTitleHeight, W, H));
    // The content width follows the new width, and the tables in view are re-framed at the new
    // multiples.
    m_mainScrollview->setContentSize(QSizeF(W * qMax<qint64>(0, m_totaiPageNumber), H));
    for (const QPointer<QSNSeachViewCell> &cell : std::as_const(m_visibleCells)) {
        if (cell)
            m_mainScrollview->setContentFrame(cell, QRectF(W * cell->index(), 0, W, H));
    }
    // This is counted before recycling, to tell whether this layout builds the first tables.
    const bool hadTables = !visibleCells().isEmpty();
    slideViewRecycle();
    // A pager first laid out after its reload built nothing then: the page
    // in view is reported again, now with its table.
    if (!hadTables && !visibleCells().isEmpty()) {
        m_prePageIndex = kNoPage;
        visibleViewDelegateForIndex(currentPage());
    }
}

QString QSNSeachView::stringFromPoint(const QPointF &point)
{
    // Fifteen significant digits keep the offset close on the way back. For example, (0, 120.5)
    // becomes "{0, 120.5}".
    return QStringLiteral("{%1, %2}").arg(QString::number(point.x(), 'g', 15), QString::number(point.y(), 'g', 15));
}

bool QSNSeachView::pointFromString(const QString &text, QPointF *point)
{
    // The pattern accepts optional whitespace and two fields containing no commas or braces.
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*\{\s*([^,{}]+?)\s*,\s*([^,{}]+?)\s*\}\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    bool okX = false;
    bool okY = false;
    const double x = match.captured(1).toDouble(&okX);
    const double y = match.captured(2).toDouble(&okY);
    // Non-numeric, infinite or NaN fields are rejected, so bad cache text never moves a table.
    if (!okX || !okY || !std::isfinite(x) || !std::isfinite(y))
        return false;
    *point = QPointF(x, y);
    return true;
}
