/*
 * Builds the discovery list's row parts. Two table rows each host a horizontal qh::GridView and
 * act as its data source and delegate: the celebrity row shows four avatars per screen width and
 * opens a user's space, and the hot-topics row shows three themed tiles and pushes a theme page
 * made by name from the page registry. setCellData stores the records and reloads the grid, which
 * then asks numberOfItems, cellForItem and sizeForItem. The theme tile builds its picture, title
 * band and label lazily, the first time they are used. A header helper makes a grey 45-point
 * container holding a titled bar whose more-button runs a callback.
 */
#include "feed/discovery/qsnfoundrows.h"

#include "feed/discovery/feedscale.h"
#include "platform/views/pictures.h"

#include "pageparts/rows/qsncirclenotfollwcell.h"
#include "platform/views/navigationstack.h"
#include "platform/views/pageregistry.h"
#include "platform/views/page.h"
#include "platform/widgets/imageview.h"
#include "shell/qsnarticleopener.h"
#include "shell/qsnspaceopener.h"
#include "ui/rowkit.h"
#include "ui/uimetrics.h"
#include "platform/widgets/label.h"

#include <QLoggingCategory>
#include <QPainter>

#include <cmath>

namespace {
// These reuse identifiers must match between registerCell and dequeueReusableCell. kThemePageClass
// is the name the page registry creates the theme page from.
const QString kCelebrityIdentifier = QStringLiteral("QSNCelebrityCollectionCell");
const QString kThemeIdentifier = QStringLiteral("QSNThemeCell");
const QString kThemePageClass = QStringLiteral("QSNThemeViewController");
// The grey behind the section header, shown in the gaps above and below its bar.
const QColor kGrey245(245, 245, 245);
} // namespace

// --- QSNFoundCelebrityCell ----------------------------------------------------

QSNFoundCelebrityCell::QSNFoundCelebrityCell(int, const QString &reuseIdentifier, qint64 viewHeight,
                                             const QSizeF &itemSize, qint64 numberOfItemt, QWidget *parent)
    : qh::TableViewCell(reuseIdentifier, parent)
    , m_viewHeight(viewHeight)
    , m_itemSize(itemSize)
    , m_numberOfItems(numberOfItemt)
{
    // Runs after the member initialisers, because the grid's height is read from m_viewHeight.
    __configuseView();
}

QSNFoundCelebrityCell::~QSNFoundCelebrityCell()
{
    // The grid is a descendant and is deleted only later by the QWidget base destructor, so its
    // links back to this half-destroyed row are cut first.
    m_collectionView->setDataSource(nullptr);
    m_collectionView->setDelegate(nullptr);
}

void QSNFoundCelebrityCell::__configuseView()
{
    setSelectionStyle(SelectionStyle::None);
    m_datas.clear();
    // This grid sits in contentView(), while the hot-topics grid sits directly in its row.
    m_collectionView = new qh::GridView(qh::GridView::Direction::Horizontal, contentView());
    // The delegate's spacing answers (0) take the place of the layout's 0.1.
    m_collectionView->setLineSpacing(0);
    m_collectionView->setInteritemSpacing(0);
    // Drawn 10 points above the row the avatars' tops would be cut flat: a
    // row clips what it holds. It starts at the row's top and ends where
    // it would have ended.
    m_collectionView->setGeometry(QRectF(0, 0, UIMetrics::screenWidth(), qreal(m_viewHeight) - 10).toRect());
    m_collectionView->setBackgroundColor(Qt::white);
    m_collectionView->setShowsScrollIndicators(false);
    // The factory is called by the grid when no reusable cell of this identifier is free.
    m_collectionView->registerCell(kCelebrityIdentifier, [] { return new QSNCelebrityCollectionCell; });
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
}

void QSNFoundCelebrityCell::setCellData(const QList<QSNDefaultResultPtr> &datas)
{
    m_datas.clear();
    // The list is emptied and then refilled, so an empty argument clears the row. reloadData makes
    // the grid ask for counts and cells again.
    m_datas.append(datas);
    m_collectionView->reloadData();
}

int QSNFoundCelebrityCell::numberOfItems(qh::GridView *, int)
{
    return int(m_datas.size());
}

qh::GridViewCell *QSNFoundCelebrityCell::cellForItem(qh::GridView *grid, const qh::IndexPath &indexPath)
{
    auto *cell = qobject_cast<QSNCelebrityCollectionCell *>(grid->dequeueReusableCell(kCelebrityIdentifier, indexPath));
    // qobject_cast gives null for a cell of another type. The range check stops an out-of-date
    // index from reaching at().
    if (cell && indexPath.row >= 0 && indexPath.row < m_datas.size())
        cell->setCell(m_datas.at(indexPath.row));
    return cell;
}

QSizeF QSNFoundCelebrityCell::sizeForItem(qh::GridView *, const qh::IndexPath &)
{
    // Four squares per screen width: 320 gives 80 × 80.
    const qreal side = UIMetrics::screenWidth() / 4;
    return {side, side};
}

void QSNFoundCelebrityCell::didSelectItem(qh::GridView *, const qh::IndexPath &indexPath)
{
    // Out-of-range rows and null records are ignored before uid() is read.
    if (indexPath.row < 0 || indexPath.row >= m_datas.size() || !m_datas.at(indexPath.row))
        return;
    // Opens the tapped user's space from the uid of the record at that row.
    QSNSpaceOpener::pushSpace(m_datas.at(indexPath.row)->uid());
}

// --- QSNThemeListCell -------------------------------------------------------------

QSNThemeListCell::QSNThemeListCell(QWidget *parent)
    : qh::GridViewCell(parent)
{
}

qh::ImageView *QSNThemeListCell::__imageView()
{
    if (!m_imageView) {
        // For example, on a 667-high screen 96 × 1.174 ≈ 112.7, and toRect() rounds that to 113.
        // Heights of 480 or less keep 96.
        const double side = FeedScale::scaled(96);
        m_imageView = new qh::ImageView(this);
        m_imageView->setGeometry(QRectF(5, 5, side, side).toRect());
        m_imageView->setContentMode(qh::ImageView::ContentMode::AspectFill);
        // icon50_home_on is shown until setCell replaces it.
        m_imageView->setImage(qh::Pictures::image(QStringLiteral("icon50_home_on")));
        m_imageView->setCornerRadius(3);
        // Presses pass through the picture to the cell, so the grid still gets the selection.
        m_imageView->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_imageView->show();
    }
    return m_imageView;
}

QWidget *QSNThemeListCell::titleBackgoundView()
{
    qh::ImageView *image = __imageView();
    const QRect f = image->geometry();
    auto *band = new QWidget(image);
    // Each call makes a new band. In this file that happens only when the label is first built.
    band->setGeometry(0, f.bottom() + 1 - 24, f.width(), 20);
    band->setAutoFillBackground(true);
    QPalette pal = band->palette();
    // 30% black: 0.3 × 255 + 0.5 = 77.0, which truncates to 77.
    pal.setColor(QPalette::Window, QColor(0, 0, 0, int(0.3 * 255 + 0.5)));
    band->setPalette(pal);
    band->show();
    return band;
}

QLabel *QSNThemeListCell::__titleLabel()
{
    if (!m_titleLabel) {
        QWidget *band = titleBackgoundView();
        // The label is a child of the band and as wide as the picture. Its placeholder text shows
        // until setCell runs.
        m_titleLabel = new qh::Label(QStringLiteral("title"), band);
        m_titleLabel->setGeometry(0, 0, __imageView()->width(), 20);
        QPalette pal = m_titleLabel->palette();
        pal.setColor(QPalette::WindowText, Qt::white);
        m_titleLabel->setPalette(pal);
        QFont font = m_titleLabel->font();
        font.setPixelSize(14);
        m_titleLabel->setFont(font);
        m_titleLabel->setAlignment(Qt::AlignCenter);
        m_titleLabel->show();
    }
    return m_titleLabel;
}

void QSNThemeListCell::setCell(const QSNDefaultResultPtr &record)
{
    // A null record leaves a reused cell showing the previous record's picture and title.
    if (!record)
        return;
    // Loads the record's image URL into the picture, with pic_default handed along as the second
    // argument.
    __imageView()->setImageUrl(record->img(), qh::Pictures::image(QStringLiteral("pic_default")));
    __titleLabel()->setText(record->title());
}

// --- QSNHotdocsCell -------------------------------------------------------------

QSNHotdocsCell::QSNHotdocsCell(const QString &reuseIdentifier, QWidget *parent)
    : qh::TableViewCell(reuseIdentifier, parent)
{
    __configuseView();
}

QSNHotdocsCell::~QSNHotdocsCell()
{
    m_collectionView->setDataSource(nullptr);
    m_collectionView->setDelegate(nullptr);
}

void QSNHotdocsCell::__configuseView()
{
    setSelectionStyle(SelectionStyle::None);
    // The grid sits directly in the row, 10 points below its top, and scales with the screen
    // height.
    m_collectionView = new qh::GridView(qh::GridView::Direction::Horizontal, this);
    m_collectionView->setLineSpacing(0);
    m_collectionView->setInteritemSpacing(0);
    m_collectionView->setGeometry(QRectF(0, 10, UIMetrics::screenWidth(), FeedScale::scaled(105)).toRect());
    m_collectionView->setBackgroundColor(Qt::white);
    m_collectionView->setShowsScrollIndicators(false);
    // The factory gives the grid a QSNThemeListCell whenever it has none free to reuse.
    m_collectionView->registerCell(kThemeIdentifier, [] { return new QSNThemeListCell; });
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
}

void QSNHotdocsCell::setCellData(const QList<QSNDefaultResultPtr> &datas)
{
    // Assigning replaces the previous records outright; the reload then redraws every tile.
    m_datas = datas;
    m_collectionView->reloadData();
}

int QSNHotdocsCell::numberOfItems(qh::GridView *, int)
{
    return int(m_datas.size());
}

qh::GridViewCell *QSNHotdocsCell::cellForItem(qh::GridView *grid, const qh::IndexPath &indexPath)
{
    auto *cell = qobject_cast<QSNThemeListCell *>(grid->dequeueReusableCell(kThemeIdentifier, indexPath));
    if (cell && indexPath.row >= 0 && indexPath.row < m_datas.size())
        cell->setCell(m_datas.at(indexPath.row));
    return cell;
}

QSizeF QSNHotdocsCell::sizeForItem(qh::GridView *, const qh::IndexPath &)
{
    // Three squares per screen width: 375 gives 125 × 125.
    const qreal side = UIMetrics::screenWidth() / 3;
    return {side, side};
}

void QSNHotdocsCell::didSelectItem(qh::GridView *, const qh::IndexPath &indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= m_datas.size() || !m_datas.at(indexPath.row))
        return;
    // Rows outside the list and null records are ignored; otherwise the record's id becomes the
    // theme page's themeID.
    pushThemePage(m_datas.at(indexPath.row)->id());
}

bool QSNHotdocsCell::pushThemePage(const QString &themeID)
{
    // Returns false, with nothing pushed, when no tab stack is selected or the registry cannot
    // make the class.
    qh::NavigationStack *stack = QSNArticleOpener::selectedTabStack();
    if (!stack)
        return false;
    qh::Page *page = qh::PageRegistry::instance().create(kThemePageClass);
    if (!page)
        return false;
    // A dynamic property set before the push, so the page has it from the moment it is shown.
    page->setProperty("themeID", themeID);
    stack->pushPage(page, true);
    return true;
}

// --- QSNFoundTableHeadView ----------------------------------------------------------

QSNFoundTableHeadView *QSNFoundTableHeadView::loadView()
{
    // The view is made without a parent, so the caller owns it; the header helper reparents it.
    return new QSNFoundTableHeadView;
}

QSNFoundTableHeadView::QSNFoundTableHeadView(QWidget *parent)
    : QWidget(parent)
{
    m_titleLabel = new qh::Label(this);
    QFont font = m_titleLabel->font();
    font.setPixelSize(15);
    m_titleLabel->setFont(font);
    QPalette pal = m_titleLabel->palette();
    pal.setColor(QPalette::WindowText, QColor(51, 51, 51));
    m_titleLabel->setPalette(pal);

    m_moreButton = new QPushButton(QStringLiteral("更多 ›"), this);
    m_moreButton->setFlat(true);
    m_moreButton->setFocusPolicy(Qt::NoFocus);
    m_moreButton->setCursor(Qt::PointingHandCursor);
    // The style sheet makes the button flat grey 13-pixel text with no border.
    m_moreButton->setStyleSheet(QStringLiteral("QPushButton{border:none;color:#999999;font-size:13px;}"));
}

void QSNFoundTableHeadView::setTitle(const QString &title)
{
    m_titleLabel->setText(title);
}

void QSNFoundTableHeadView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The title starts 22 points in, leaving room for the mark painted at x 12. The button ends 10
    // points from the right edge.
    m_titleLabel->setGeometry(22, 0, width() / 2, height());
    m_moreButton->setGeometry(width() - 70, 0, 60, height());
}

void QSNFoundTableHeadView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // A short brand-coloured mark before the title.
    p.fillRect(QRectF(12, height() / 2.0 - 7, 3, 14), QColor(238, 85, 88));
}

// --- QSNTitleHeaderView -----------------------------------------------------------------

namespace QSNTitleHeaderView {

// Returns a parentless container that the caller owns. It is 45 high, with the 30-high bar at y
// 10, so 10 points of grey show above the bar and 5 below.
QWidget *tableViewTitleHeaderViewWithTitle(const QString &title, std::function<void()> action, QObject *viewController)
{
    const qreal W = UIMetrics::screenWidth();
    QSNFoundTableHeadView *bar = QSNFoundTableHeadView::loadView();
    auto *container = new QWidget;
    container->setGeometry(QRectF(0, 0, W, 45).toRect());
    container->setAutoFillBackground(true);
    QPalette pal = container->palette();
    pal.setColor(QPalette::Window, kGrey245);
    container->setPalette(pal);
    bar->setTitle(title);
    bar->setParent(container);
    bar->setGeometry(QRectF(0, 10, W, 30).toRect());
    // The guarded pointer lets a click do nothing once the view controller is gone. The connection
    // also ends with the container.
    QPointer<QObject> target(viewController);
    QObject::connect(bar->moreButton(), &QPushButton::clicked, container, [target, action] {
        if (target && action)
            action();
    });
    // Every title except the one compared here gets a 3-point shadow across the container's top.
    // It is added after the bar, so it stacks above it and ignores the mouse.
    if (title != QStringLiteral("自媒体")) {
        auto *shadow = new qh::ImageView(container);
        shadow->setObjectName(QStringLiteral("line_shadow"));
        shadow->setContentMode(qh::ImageView::ContentMode::ScaleToFill);
        shadow->setImage(qh::Pictures::image(QStringLiteral("line_shadow")));
        shadow->setGeometry(QRectF(0, 0, W, 3).toRect());
        shadow->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return container;
}

} // namespace QSNTitleHeaderView
