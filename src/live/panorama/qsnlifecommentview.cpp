/*
 * Builds the strip under the panorama video and the comment bar below it. The strip is a paging
 * scroll view holding kItemCount pages, each a table of twenty numbered rows; layoutItems places
 * the pages side by side, one screen width apart. Every content-offset change is mapped to a page
 * number, which is passed to the delegate only when it changes. The comment bar draws a one-pixel
 * top divider, a rounded button that opens the shared input view, and an icon button on the right
 * whose click is not connected here.
 */
#include "live/panorama/qsnlifecommentview.h"

#include "platform/views/pictures.h"
#include "live/overlay/qsnlifeinputview.h"

#include "platform/base/theme.h"
#include "platform/views/screenmetrics.h"
#include "platform/views/scrollview.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace {
// One identifier both registers the row factory and dequeues its cells.
const QString kRowCell = QStringLiteral("cell");
}

// --- Strip page --------------------------------------------------------------

QSNLifeCollectionCell::QSNLifeCollectionCell(const QRect &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame);
    setAutoFillBackground(true);
    m_tableView = new qh::TableView(qh::TableView::Style::Plain, this);
    m_tableView->registerCell(kRowCell, [] { return new qh::TableViewCell(kRowCell); });
    m_tableView->setDataSource(this);
    m_tableView->setGeometry(rect());
}

QSNLifeCollectionCell::~QSNLifeCollectionCell()
{
    // The table is a child widget and outlives this destructor's body, so the data source is
    // unhooked first.
    m_tableView->setDataSource(nullptr);
}

void QSNLifeCollectionCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_tableView->setGeometry(rect());
}

int QSNLifeCollectionCell::numberOfRows(qh::TableView *, int)
{
    // Twenty rows for any section.
    return 20;
}

qh::TableViewCell *QSNLifeCollectionCell::cellForRow(qh::TableView *table, const qh::IndexPath &indexPath)
{
    qh::TableViewCell *cell = table->dequeueReusableCell(kRowCell, indexPath);
    // Cells are reused, so the text is set on every call: row 7 shows "7".
    cell->textLabel()->setText(QString::number(indexPath.row));
    return cell;
}

// --- Strip -------------------------------------------------------------------

QSNLifeCommentView::QSNLifeCommentView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::red);
    setPalette(pal);

    m_collectionView = new qh::ScrollView(this);
    m_collectionView->setPagingEnabled(true);
    m_collectionView->setAlwaysBounceHorizontal(true);
    for (int i = 0; i < kItemCount; ++i) {
        // Pages start with empty rects; layoutItems, run at the end of the constructor, gives them
        // real frames. The first page is white, the rest blue.
        auto *item = new QSNLifeCollectionCell(QRect(), nullptr);
        QPalette itemPal = item->palette();
        itemPal.setColor(QPalette::Window, i == 0 ? QColor(Qt::white) : QColor(Qt::blue));
        item->setPalette(itemPal);
        m_collectionView->addContentWidget(item, QRectF());
        m_items.append(item);
    }
    // Every offset change goes through scrollViewDidScroll, which drops unchanged pages.
    connect(m_collectionView, &qh::ScrollView::contentOffsetChanged, this, [this] { scrollViewDidScroll(); });
    layoutItems();
}

void QSNLifeCommentView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutItems();
}

void QSNLifeCommentView::layoutItems()
{
    // Leaves a 30 px band at the top; the height clamps to 0 when the view is shorter.
    const QRect frame(0, 30, width(), qMax(0, height() - 30));
    m_collectionView->setGeometry(frame);
    // Each item is a screen wide and the strip's height.
    const qreal itemWidth = qh::ScreenMetrics::width();
    // Page i starts at i × itemWidth, and the content size is itemWidth × page count wide.
    for (int i = 0; i < m_items.size(); ++i)
        m_collectionView->addContentWidget(m_items.at(i), QRectF(i * itemWidth, 0, itemWidth, frame.height()));
    m_collectionView->setContentSize(QSizeF(itemWidth * m_items.size(), frame.height()));
}

void QSNLifeCommentView::setDelegate(QSNLifeCommentDelegate *delegate)
{
    m_delegate = delegate;
    if (m_delegate)
        m_delegate->lifeViewPageNumberWith(m_pageNumber);
}

qint32 QSNLifeCommentView::pageForOffset(qreal offsetX, qreal pageWidth)
{
    // A zero or negative width gives page 0 instead of dividing by zero.
    if (pageWidth <= 0)
        return 0;
    // Rounds to the nearest page, halves going up: with width 360, offset 179 gives
    // floor(-0.003)+1 = 0, 180 gives 1, 540 gives 2. Offsets below zero give negative pages; -200
    // gives -1.
    return qint32(std::floor((offsetX - pageWidth / 2) / pageWidth) + 1);
}

void QSNLifeCommentView::scrollViewDidScroll()
{
    const qint32 page = pageForOffset(m_collectionView->contentOffset().x(), m_collectionView->width());
    // Only a changed page reaches the delegate.
    if (page == m_pageNumber)
        return;
    m_pageNumber = page;
    if (m_delegate)
        m_delegate->lifeViewPageNumberWith(page);
}

// --- Comment bar ---------------------------------------------------------------

QSNLifeInputCommentView::QSNLifeInputCommentView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    m_line = new QWidget(this);
    m_line->setAutoFillBackground(true);
    QPalette linePal = m_line->palette();
    linePal.setColor(QPalette::Window, qh::grey(221));
    m_line->setPalette(linePal);

    m_inputTextButton = new QPushButton(QStringLiteral("我要说两句"), this);
    m_inputTextButton->setFocusPolicy(Qt::NoFocus);
    m_inputTextButton->setCursor(Qt::PointingHandCursor);
    m_inputTextButton->setStyleSheet(QStringLiteral("QPushButton{color:rgb(221,221,221);background:white;"
                                                    "border:0.6px solid rgb(221,221,221);border-radius:15px;"
                                                    "font-size:13px;text-align:left;padding-left:14px;}"));
    connect(m_inputTextButton, &QPushButton::clicked, this, &QSNLifeInputCommentView::_showComment);

    m_shareButton = new QPushButton(this);
    m_shareButton->setFocusPolicy(Qt::NoFocus);
    m_shareButton->setIcon(QIcon(QPixmap::fromImage(qh::Pictures::image(QStringLiteral("icon60_share")))));
    m_shareButton->setIconSize(QSize(20, 20));
    m_shareButton->setStyleSheet(QStringLiteral("QPushButton{border:0;background:transparent;}"));
}

void QSNLifeInputCommentView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    // The divider spans the screen width, whatever the bar's width.
    m_line->setGeometry(0, 0, int(qh::ScreenMetrics::width()), 1);
    // On a 390x40 bar the input button is 300x30, 10 px in and 5 px from top and bottom.
    m_inputTextButton->setGeometry(10, 5, int(w / 1.3), h - 10);
    // The share icon is centred vertically, its left edge 40 px from the right: (350,10) on that
    // bar.
    m_shareButton->setGeometry(w - 40, (h - 20) / 2, 20, 20);
}

void QSNLifeInputCommentView::_showComment()
{
    // The 360-degree page does nothing with the comment yet.
    QSNLifeInputView::shareView()->showInputViewInputCompelete([](const QString &) {});
}
