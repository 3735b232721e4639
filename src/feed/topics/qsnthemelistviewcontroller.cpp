/*
 * Shows topics as a grid of square picture tiles, three to a table row, fed page by page from the
 * "Tag&a=index" endpoint. Each request goes through TRKPaging::land, whose first block empties the
 * model and whose second appends records and reloads the table. Each table row takes its slice of
 * up to three records from the model, and QSNThemeCell rebuilds its tiles from that slice. A tile
 * shows the picture with its title on a dark band and opens the topic page when tapped. A grid
 * list view is also built and kept but never shown.
 */
#include "feed/topics/qsnthemelistviewcontroller.h"

#include "feed/discovery/feedscale.h"
#include "platform/views/pictures.h"
#include "feed/discovery/qsnfoundrows.h"

#include "core/qsnreplyenvelope.h"
#include "platform/base/appconfig.h"
#include "platform/views/gestures.h"
#include "platform/views/gridview.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/label.h"
#include "platform/widgets/progresshud.h"
#include "ui/rowkit.h"
#include "ui/trkpulltoloadmore.h"
#include "ui/trkpaging.h"
#include "ui/trkpulltorefresh.h"
#include "ui/uimetrics.h"

#include <cmath>

namespace {
// One reuse identifier, used by the table cells and by the grid view.
const QString kCellIdentifier = QStringLiteral("QSNThemeCell");
const QColor kGrey245(245, 245, 245);

// Paints a widget's background with a palette color; autoFillBackground is needed for the Window
// color to be drawn.
void fill(QWidget *w, const QColor &color)
{
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    w->setPalette(pal);
}
} // namespace

// --- QSNThemeListModel -------------------------------------------------------------

void QSNThemeListModel::addResults(const QVariantList &results)
{
    // Set even for an empty page; numberOfRows reports rows only after this.
    m_hasList = true;
    for (const QVariant &entry : results) {
        // Entries that TRKModel::makesRecord rejects are skipped.
        if (!TRKModel::makesRecord(entry))
            continue;
        auto record = QSNDefaultResultPtr::create();
        record->initWithDictionary(entry);
        datas.append(record);
    }
}

// --- QSNThemeContentView -----------------------------------------------------------

QSNThemeContentView::QSNThemeContentView(QWidget *parent)
    : QWidget(parent)
{
    fill(this, kGrey245);
}

QSNThemeContentView::QSNThemeContentView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame.toRect());
}

qh::ImageView *QSNThemeContentView::imageView()
{
    // Made on first use: a square of side FeedScale::scaled(96), inset 5 from the corner.
    if (!m_imageView) {
        const double side = FeedScale::scaled(96);
        m_imageView = new qh::ImageView(this);
        m_imageView->setGeometry(QRectF(5, 5, side, side).toRect());
        m_imageView->setContentMode(qh::ImageView::ContentMode::AspectFill);
        m_imageView->setCornerRadius(3);
        // Mouse events pass through the picture so the tile's tap gesture receives them.
        m_imageView->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_imageView->show();
    }
    return m_imageView;
}

QLabel *QSNThemeContentView::titleLabel()
{
    if (!m_titleLabel) {
        // The label sits on the picture, so the picture is made first.
        qh::ImageView *image = imageView();
        const double bottom = 5 + FeedScale::scaled(96);
        auto *band = new QWidget(image);
        // The band is 20 high and as wide as the picture, placed 24 above the bottom edge as
        // measured in the tile.
        band->setGeometry(QRectF(0, bottom - 24, image->width(), 20).toRect());
        // Black at 30 percent: int(0.3 * 255 + 0.5) gives alpha 77.
        fill(band, QColor(0, 0, 0, int(0.3 * 255 + 0.5)));
        band->show();
        m_titleLabel = new qh::Label(band);
        m_titleLabel->setGeometry(0, 0, image->width(), 20);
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

void QSNThemeContentView::setCell(const QSNDefaultResultPtr &record, qint64 tag)
{
    m_record = record;
    m_tag = tag;
    // The tap is attached once per tile, so a second setCell adds no second handler.
    if (!m_tapAttached) {
        qh::TapGesture::attach(this, [this] { __selectThemeItem(); });
        m_tapAttached = true;
    }
    // A null record keeps the tap but sets no picture or title.
    if (!record)
        return;
    imageView()->setImageUrl(record->img(), qh::Pictures::image(QStringLiteral("pic_default")));
    titleLabel()->setText(record->title());
}

void QSNThemeContentView::__selectThemeItem()
{
    // Only a tile with a record opens its topic page.
    if (m_record)
        QSNHotdocsCell::pushThemePage(m_record->id());
}

// --- QSNThemeCell ------------------------------------------------------------------

void QSNThemeCell::bind(const QList<QSNDefaultResultPtr> &records, const QList<qint64> &tags)
{
    // Tiles from the previous bind are deleted first.
    for (QSNThemeContentView *tile : tiles())
        delete tile;
    setBackgroundColor(kGrey245);
    // Each tile is a square a third of the screen wide; at width 390, tile 2 starts at x 260 and
    // is 130 wide.
    const qreal side = UIMetrics::screenWidth() / 3;
    for (qsizetype i = 0; i < records.size(); ++i) {
        auto *tile = new QSNThemeContentView(QRectF(qreal(i) * side, 0, side, side), contentView());
        // A missing tag reads as 0 through QList::value.
        tile->setCell(records.at(i), tags.value(i));
        tile->show();
    }
}

QList<QSNThemeContentView *> QSNThemeCell::tiles() const
{
    // Direct children only, so widgets nested inside a tile are not returned.
    return findChildren<QSNThemeContentView *>(Qt::FindDirectChildrenOnly);
}

// --- QSNThemeListView -------------------------------------------------------------------

QSNThemeListView::QSNThemeListView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame.toRect());
    m_collectionView = new qh::GridView(qh::GridView::Direction::Vertical, this);
    // Spacing of 0.1 keeps the items nearly touching.
    m_collectionView->setLineSpacing(0.1);
    m_collectionView->setInteritemSpacing(0.1);
    m_collectionView->setGeometry(rect());
    m_collectionView->setBackgroundColor(kGrey245);
    m_collectionView->registerCell(kCellIdentifier, [] { return new QSNThemeListCell; });
}

// --- QSNThemeListViewController ----------------------------------------------------------

QSNThemeListViewController::QSNThemeListViewController(QWidget *parent)
    : QSBaseViewController(parent)
{
    setHidesBottomBarWhenPushed(true);
}

QSNThemeListViewController::~QSNThemeListViewController()
{
    if (_tableView) {
        // The table is a child and is deleted only after this body, so clearing its data source
        // and delegate stops it calling into the controller being destroyed.
        _tableView->setDataSource(nullptr);
        _tableView->setDelegate(nullptr);
    }
    // The list view has no parent, so the controller deletes it.
    delete m_listView;
}

void QSNThemeListViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    setTitle(QStringLiteral("话题"));
    _tableView = new qh::TableView(qh::TableView::Style::Plain, this);
    _tableView->setGeometry(rect());
    _tableView->show();
    // __initViewAndData needs _tableView, made just above.
    __initViewAndData();
}

void QSNThemeListViewController::resizeEvent(QResizeEvent *event)
{
    QSBaseViewController::resizeEvent(event);
    if (_tableView)
        _tableView->setGeometry(rect());
}

void QSNThemeListViewController::__initViewAndData()
{
    _model = new QSNThemeListModel(this);
    // Three records per row; numberOfRows and cellForRow both divide by this.
    _columns = 3;
    // Made and kept, never shown.
    m_listView = new QSNThemeListView(QRectF(0, 0, UIMetrics::screenWidth(), UIMetrics::screenHeight() - 64));
    _tableView->setDataSource(this);
    _tableView->setDelegate(this);
    _tableView->setSeparatorStyle(qh::TableView::SeparatorStyle::None);
    QPointer<QSNThemeListViewController> self(this);
    // Pull-to-refresh and load-more share one request, which takes the page asked for.
    auto request = [self](qint64 page) {
        if (self)
            self->__requestNetworkings(page);
    };
    configusePullRefreshWithTableView(_tableView, request, request);
    _tableView->setBackgroundColor(kGrey245);
    fill(this, kGrey245);
}

void QSNThemeListViewController::__requestNetworkings(qint64 page)
{
    // asked carries the table's paging request into both reply handlers.
    const TRKPaging::Request asked = TRKPaging::asking(_tableView, page);
    QPointer<QSNThemeListViewController> self(this);
    _model->GET(
        qh::AppConfig::instance().contentUrl(QStringLiteral("Tag&a=index")), {{QStringLiteral("page"), page}},
        [self, asked](const QVariant &reply) {
            if (!self || !self->_tableView)
                return;
            qh::TableView *table = self->_tableView;
            const QSNReplyEnvelope::ListPage kind = QSNReplyEnvelope::listPage(reply);
            // A refused reply brings no list: the rows shown stay, the
            // controls are set free, and the user hears why.
            const std::optional<QString> refusal = kind == QSNReplyEnvelope::ListPage::Refused
                ? std::optional<QString>(QSNReplyEnvelope::refusalText(reply))
                : std::nullopt;
            const QVariant data = QSNReplyEnvelope::data(reply);
            // A "data" of null is a page present and empty: the end. A "data"
            // that is no list changes no rows.
            const bool rows = data.typeId() == QMetaType::QVariantList || kind == QSNReplyEnvelope::ListPage::End;
            QSNThemeListViewController *page = self;
            const TRKPaging::Landing landing = TRKPaging::land(
                table, asked, refusal,
                {[page, rows] {
                     // The list is emptied only when the reply brings rows; otherwise the rows
                     // shown stay.
                     if (rows)
                         page->_model->datas.clear();
                 },
                 [page, rows, data] {
                     const QVariantList list = data.toList();
                     if (rows)
                         page->_model->addResults(list);
                     page->_tableView->reloadData();
                     // The list counts as all loaded only when rows came and they are fewer than a
                     // full page. For example, 7 records ends the list, while a data that is no
                     // list does not.
                     return rows && list.size() < kPageSize;
                 }});
            // A stale landing leaves the HUD and the table as they are.
            if (landing == TRKPaging::Landing::Stale)
                return;
            if (landing == TRKPaging::Landing::Refused) {
                // A refused reply redraws the rows kept from before.
                table->reloadData();
                return;
            }
            qh::ProgressHud::dismiss();
        },
        [self, asked](const QString &message) {
            // The rows stay; a failed load-more asks for its page again.
            if (self && self->_tableView && TRKPaging::failed(self->_tableView, asked, message))
                self->_tableView->reloadData();
        });
}

int QSNThemeListViewController::numberOfRows(qh::TableView *, int)
{
    // Before the first reply there are no rows.
    if (!_model || !_model->hasList())
        return 0;
    // Rows round up: 7 records in 3 columns make ceil(7 / 3) = 3 rows, and the last row holds one
    // tile.
    return int(std::ceil(double(_model->datas.size()) / _columns));
}

qreal QSNThemeListViewController::heightForRow(qh::TableView *, const qh::IndexPath &)
{
    // Rows are square, a third of the screen width high.
    return UIMetrics::screenWidth() / 3;
}

qh::TableViewCell *QSNThemeListViewController::cellForRow(qh::TableView *table, const qh::IndexPath &indexPath)
{
    QList<QSNDefaultResultPtr> records;
    QList<qint64> tags;
    for (int i = 0; i < _columns; ++i) {
        // Row r takes records r*3 to r*3+2. For row 2 of 7 records only index 6 exists, so one
        // tile is bound.
        const qsizetype index = qsizetype(indexPath.row) * _columns + i;
        if (index < _model->datas.size()) {
            records.append(_model->datas.at(index));
            tags.append(index);
        }
    }
    // A new cell is made when none can be reused; selection is not highlighted because the tiles
    // handle taps.
    auto *cell = qobject_cast<QSNThemeCell *>(table->dequeueReusableCell(kCellIdentifier));
    if (!cell) {
        cell = new QSNThemeCell(kCellIdentifier);
        cell->setSelectionStyle(qh::TableViewCell::SelectionStyle::None);
    }
    cell->bind(records, tags);
    return cell;
}
