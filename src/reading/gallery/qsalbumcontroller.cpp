/*
 * Shows a list of picture addresses as a full-screen horizontal pager, closed by its back button
 * or by pulling right past the first page. viewDidLoad builds a QSAlbumView with this controller
 * as its delegate, copies "imglist" from imagesDict into m_texts and jumps to the clamped start
 * index. The pager then asks QSAlbumView_cellForIndex for each page it shows and reports every
 * scroll back through scroll(). imagesDict and index are read only when the view loads, so they
 * must be set before. m_pulling and startPoint follow one pull across many scroll calls.
 */
#include "qsalbumcontroller.h"

#include "qsalbumcell.h"

#include "platform/views/navigationstack.h"
#include "platform/views/screenmetrics.h"
#include "platform/views/pictures.h"

#include <QPushButton>

#include <cmath>

QSAlbumController::QSAlbumController(QWidget *parent)
    : QSBaseViewController(parent)
{
    setHidesBottomBarWhenPushed(true);
}

void QSAlbumController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    _initViewAndData();
}

// Uses the controller's own size once it has been laid out, else the screen size. The back button
// is added after the pager, so it starts above it.
void QSAlbumController::_initViewAndData()
{
    m_texts.clear();
    const QSizeF screen = qh::ScreenMetrics::size();
    const QSizeF size = width() > 0 && height() > 0 ? QSizeF(this->size()) : screen;
    m_albumView = new QSAlbumView(QRectF(QPointF(0, 0), size), this);
    m_albumView->setDelegateData(this);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    requestNetwork();

    m_backButton = new QPushButton(this);
    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_backButton->setGeometry(5, 30, 30, 25);
    m_backButton->setFlat(true);
    m_backButton->setFocusPolicy(Qt::NoFocus);
    m_backButton->setIcon(QIcon(qh::Pictures::pixmap(QStringLiteral("icon50_back"))));
    m_backButton->setIconSize(QSize(25, 25));
    m_backButton->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    m_backButton->raise();
    connect(m_backButton, &QPushButton::clicked, this, &QSAlbumController::goBackAlbum);
}

void QSAlbumController::requestNetwork()
{
    // The list may hold URL strings or URLs; anything else is no picture.
    const QVariantList list = m_imagesDict.value(QStringLiteral("imglist")).toList();
    for (const QVariant &v : list)
        m_texts.append(v.toString());
    // Pages are laid out at offset zero first; the jump below then moves to the start page.
    // Example: five pictures and index 7 clamp to 4, so the pager scrolls to x = 4 × width; index
    // -2 clamps to 0 and no scroll is made.
    m_albumView->showCell();
    // Beyond either end opens on the nearest picture, never on an empty page.
    m_index = m_texts.isEmpty() ? 0 : qBound(0, m_index, int(m_texts.size()) - 1);
    if (m_index != 0) {
        const qreal w = m_albumView->width();
        m_albumView->scrollRectToVisible(QRectF(m_index * w, m_albumView->y(), w, m_albumView->height()), false);
    }
}

// A recycled cell is reused before a new one is made. With no pictures the cell is returned unset;
// otherwise an out-of-range index shows the nearest picture.
QSAlbumCell *QSAlbumController::QSAlbumView_cellForIndex(QSAlbumView *albumView, int index)
{
    QSAlbumCell *cell = albumView->dequeueReusableCell();
    if (!cell)
        cell = new QSAlbumCell;
    if (m_texts.isEmpty())
        return cell;
    const int clamped = qBound(0, index, int(m_texts.size()) - 1);
    cell->setCell(m_texts.at(clamped));
    return cell;
}

int QSAlbumController::currentIndex() const
{
    if (!m_albumView || m_albumView->width() <= 0)
        return 0;
    // Rounds the offset to the nearest page: width 375 and offset 760 give 2.03, so page 2. The
    // result stays inside the list and is 0 when the list is empty.
    const int page = int(std::lround(m_albumView->contentOffset().x() / m_albumView->width()));
    return qBound(0, page, qMax(0, int(m_texts.size()) - 1));
}

void QSAlbumController::scroll(QSAlbumView *albumView)
{
    // Only a drag to the left of the first page counts. m_closing is never cleared, so once
    // closing has begun every later scroll returns here and this path closes at most once.
    if (m_closing || albumView->contentOffset().x() >= 0) {
        m_pulling = false;
        return;
    }
    if (!albumView->isDragging()) {
        m_pulling = false;
        return;
    }
    const QPointF toPage = albumView->pos();
    // The start point is taken once per pull, in this controller's coordinates. It is kept until
    // the offset comes back to zero or the drag ends.
    if (!m_pulling) {
        m_pulling = true;
        startPoint = albumView->dragStartPosition() + toPage;
    }
    const QPointF now = albumView->dragPosition() + toPage;
    // Whole points, as the rule is stated.
    const int startX = int(startPoint.x());
    const int startY = int(startPoint.y());
    const int x = int(now.x());
    const int y = int(now.y());
    const qreal W = width() > 0 ? width() : qh::ScreenMetrics::width();
    // Example: a start at (20, 300) and a finger at (75, 320) give 55 right and 20 down, so the
    // gallery closes; at (60, 300) the pull is only 40 and nothing happens.
    if (startX <= W && x - startX >= kPullToClose && x > startX && std::abs(y - startY) <= kPullToClose)
        close();
}

void QSAlbumController::close()
{
    m_closing = true;
    goBackAlbum();
}

void QSAlbumController::goBackAlbum()
{
    if (qh::NavigationStack *stack = navigationStack())
        stack->popPage(true);
}

// While the gallery shows, the navigation bar is hidden and the status bar is light over the black
// background; viewWillDisappear puts both back.
void QSAlbumController::viewWillAppear(bool animated)
{
    QSBaseViewController::viewWillAppear(animated);
    if (qh::NavigationStack *stack = navigationStack())
        stack->setNavigationBarHidden(true, animated);
    setStatusBarStyle(StatusBarStyle::LightContent);
}

void QSAlbumController::viewWillDisappear(bool animated)
{
    QSBaseViewController::viewWillDisappear(animated);
    setStatusBarStyle(StatusBarStyle::Default);
    if (qh::NavigationStack *stack = navigationStack())
        stack->setNavigationBarHidden(false, animated);
}

void QSAlbumController::resizeEvent(QResizeEvent *event)
{
    QSBaseViewController::resizeEvent(event);
    if (m_albumView)
        m_albumView->setFrame(QRectF(QPointF(0, 0), QSizeF(size())));
    if (m_backButton)
        m_backButton->raise();
}
