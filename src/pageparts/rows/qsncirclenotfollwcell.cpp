/*
 * Builds the circle page's row of authors the reader does not follow: a grid of avatar-and-name
 * items with a "换一批" button under it. The row is the grid's data source and delegate: setDatas
 * replaces the list and setCellData appends to it, each reloading the grid; cellForItem fills
 * recycled items and a tap opens that author's space. Grid height scales with the screen height,
 * and the row adds 50 for the button strip.
 */
#include "qsncirclenotfollwcell.h"

#include "platform/base/theme.h"
#include "platform/widgets/imageview.h"
#include "shell/qsnspaceopener.h"
#include "ui/rowkit.h"
#include "ui/uimetrics.h"
#include "platform/views/pictures.h"

#include <QPushButton>

namespace {
const QString kItemIdentifier = QStringLiteral("QSNCelebrityCollectionCell");
}

// --- QSNCelebrityCollectionCell ------------------------------------------------

QSNCelebrityCollectionCell::QSNCelebrityCollectionCell(QWidget *parent)
    : qh::GridViewCell(parent)
{
    __configuseView();
}

void QSNCelebrityCollectionCell::__configuseView()
{
    imageView = new qh::ImageView(this);
    imageView->setContentMode(qh::ImageView::ContentMode::AspectFill);
    imageView->setImage(qh::Pictures::image(QStringLiteral("icon140_velto")));
    imageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    titleLabel = new RowTextView(14, this);
    titleLabel->setAlignment(Qt::AlignCenter);
}

void QSNCelebrityCollectionCell::resizeEvent(QResizeEvent *event)
{
    qh::GridViewCell::resizeEvent(event);
    // The item clips what it holds, so the avatar leaves room for the name
    // under it inside the item.
    const qreal w = width();
    // The avatar is square and leaves at least 38 across and 32 below; for a 125 by 125 item, side
    // is min(87, 93) = 87, centred at x 19, with the name at y 95 to 117.
    const qreal side = std::max<qreal>(0, std::min(w - 38, height() - 32.0));
    imageView->setGeometry(QRectF((w - side) / 2, 6, side, side).toRect());
    imageView->setCornerRadius(imageView->width() / 2.0);
    imageView->setBorder(0.4, QColor(221, 221, 221));
    titleLabel->setGeometry(QRectF(0, 6 + side + 2, w, 22).toRect());
}

void QSNCelebrityCollectionCell::setCell(const QSNDefaultResultPtr &record)
{
    // A null record leaves the item showing what it had before.
    if (!record)
        return;
    const QImage placeholder = qh::Pictures::image(QStringLiteral("icon140_velto"));
    if (record->headimgurl().isEmpty()) {
        // Cancelling stops a load begun for an earlier record from replacing the placeholder.
        imageView->cancelLoad();
        imageView->setImage(placeholder);
    } else {
        imageView->setImageUrl(record->headimgurl(), placeholder);
    }
    titleLabel->setText(record->nickname());
    // Keeps the author's uid in the item.
    m_cid = record->uid();
}

// --- QSNCircleNotFollwCell ---------------------------------------------------------

QSNCircleNotFollwCell::QSNCircleNotFollwCell(const QString &reuseIdentifier, QWidget *parent)
    : qh::TableViewCell(reuseIdentifier, parent)
{
    followView = new QWidget(contentView());
    reloadButton = new QPushButton(QStringLiteral("换一批"), contentView());
    reloadButton->setFlat(true);
    reloadButton->setCursor(Qt::PointingHandCursor);
    reloadButton->setStyleSheet(QStringLiteral("QPushButton { color: rgb(238,85,88); border: 1px solid rgb(238,85,88);"
                                               " border-radius: 14px; font-size: 14px; background: white; }"));
    setSelectionStyle(SelectionStyle::None);
    // Sized at once to the screen width and row height so the grid gets a layout before the table
    // sets the row's size.
    resize(int(UIMetrics::screenWidth()), int(rowHeight()));
    awakeFromNib();
}

QSNCircleNotFollwCell::~QSNCircleNotFollwCell()
{
    // The grid asks this cell for its items; it goes first.
    delete collectionView;
}

double QSNCircleNotFollwCell::gridHeight()
{
    const float h = float(UIMetrics::screenHeight());
    // Screens up to 480 high keep 240; taller ones scale by height over 568, so 667 gives about
    // 281.8.
    const float k = h > 480.f ? h / 568.f : 1.f;
    return double(240.f * k);
}

double QSNCircleNotFollwCell::rowHeight()
{
    // The 50 below the grid hold the reload button, at grid plus 10 with a height of 30.
    return gridHeight() + 50;
}

void QSNCircleNotFollwCell::awakeFromNib()
{
    __configuseView();
}

void QSNCircleNotFollwCell::__configuseView()
{
    // The list starts empty, so the grid shows no items until setDatas or setCellData.
    m_datas.clear();
    collectionView = new qh::GridView(qh::GridView::Direction::Vertical, followView);
    collectionView->setLineSpacing(0.1);
    collectionView->setInteritemSpacing(0.1);
    collectionView->setGeometry(QRectF(0, 0, UIMetrics::screenWidth(), gridHeight()).toRect());
    collectionView->setBackgroundColor(Qt::white);
    collectionView->setScrollEnabled(false);
    // Every item the grid dequeues under kItemIdentifier is a QSNCelebrityCollectionCell made by
    // this factory.
    collectionView->registerCell(kItemIdentifier, [] { return new QSNCelebrityCollectionCell; });
    collectionView->setDataSource(this);
    collectionView->setDelegate(this);
    // The delegate's spacing wins over the layout object's own 0.1.
    collectionView->setLineSpacing(10);
    collectionView->setInteritemSpacing(0);
}

void QSNCircleNotFollwCell::setDatas(const QList<QSNDefaultResultPtr> &datas)
{
    m_datas = datas;
    // Replaces the whole list, whereas setCellData below keeps the old items and adds the new ones
    // after them.
    collectionView->reloadData();
}

void QSNCircleNotFollwCell::setCellData(const QList<QSNDefaultResultPtr> &datas)
{
    m_datas.append(datas);
    collectionView->reloadData();
}

int QSNCircleNotFollwCell::numberOfItems(qh::GridView *, int)
{
    return int(m_datas.size());
}

qh::GridViewCell *QSNCircleNotFollwCell::cellForItem(qh::GridView *grid, const qh::IndexPath &indexPath)
{
    auto *cell = qobject_cast<QSNCelebrityCollectionCell *>(grid->dequeueReusableCell(kItemIdentifier, indexPath));
    // An index outside the list, or a failed cast, leaves the item as it was.
    if (cell && indexPath.row >= 0 && indexPath.row < m_datas.size())
        cell->setCell(m_datas.at(indexPath.row));
    return cell;
}

QSizeF QSNCircleNotFollwCell::sizeForItem(qh::GridView *, const qh::IndexPath &)
{
    // Three items across with zero spacing between them: a 375-wide screen gives 125 by 125 items.
    const qreal side = UIMetrics::screenWidth() / 3;
    return QSizeF(side, side);
}

void QSNCircleNotFollwCell::didSelectItem(qh::GridView *, const qh::IndexPath &indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= m_datas.size() || !m_datas.at(indexPath.row))
        return;
    // Opens the space of the tapped author by uid; out-of-range or null entries open nothing.
    QSNSpaceOpener::pushSpace(m_datas.at(indexPath.row)->uid());
}

void QSNCircleNotFollwCell::resizeEvent(QResizeEvent *event)
{
    qh::TableViewCell::resizeEvent(event);
    const int w = width();
    const int grid = int(gridHeight());
    followView->setGeometry(0, 0, w, grid);
    collectionView->setGeometry(0, 0, w, grid);
    // The button is 110 wide, centred; for a width of 375 it sits at x 132.
    reloadButton->setGeometry((w - 110) / 2, grid + 10, 110, 30);
}
