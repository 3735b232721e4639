/*
 * Turns a feed record into a row widget and a row height, and holds the behaviour the feed cells
 * share. kindOf reads flag and imgstyle, __initCellWithType reuses or creates the matching
 * subclass, and cellHeightWithCellType returns a fixed height or adjusts fixed allowances by the
 * measured title and summary lines. Measures and heights go into two process-wide caches that
 * evict least recently used entries and that clearHeightCache empties. The rest fills the author
 * strip, bar and pictures, and toggles the favourite, updating the star only while the cell still
 * shows the tapped record.
 */
#include "qsntableviewcell.h"

#include "qsnfeedrequests.h"
#include "qsnhomecells.h"
#include "qsntextmeasure.h"

#include "core/appuserinformation.h"
#include "core/qsnuserdocid.h"
#include "core/timestamp.h"
#include "platform/base/logging.h"
#include "platform/base/theme.h"
#include "platform/views/tableview.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/progresshud.h"
#include "shell/qsnspaceopener.h"
#include "ui/rowkit.h"
#include "ui/uimetrics.h"
#include "platform/views/pictures.h"

#include <QCache>
#include <QCoreApplication>
#include <QHashFunctions>
#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace {

// Measured heights, each cache keeping the most recently used. A reload
// asks for every row in order, so the rows of a long session's list must all
// fit (a cache that forgets the oldest first would otherwise miss every row
// of a list a little longer than itself), and the text measures taken on the
// way are kept apart so that they never push rows out. Entries are keyed by a
// 64-bit hash of kind, width and texts rather than the texts themselves: a
// row costs a few dozen bytes whatever its texts.
using HeightCache = QCache<size_t, double>;
// QCache::insert is called here with its default cost of 1, so this limit counts entries: 262,144
// row heights.
constexpr qsizetype kRowHeightLimit = 1 << 18;
constexpr qsizetype kMeasureLimit = 1 << 14;

HeightCache &rowHeights()
{
    // A function-local static: it is built on first use and shared by every cell for the rest of
    // the process.
    static HeightCache cache(kRowHeightLimit);
    return cache;
}

HeightCache &textHeights()
{
    static HeightCache cache(kMeasureLimit);
    return cache;
}

size_t heightKey(const QString &key)
{
    // The process-wide seed keeps a given key string mapping to the same hash throughout a run.
    return qHash(key, QHashSeed::globalSeed());
}

const QString kDoc = QStringLiteral("doc");
const QString kLiveNews = QStringLiteral("livenews");
const QString kAct = QStringLiteral("act");

} // namespace

double QSNTableViewCell::measured(const QString &text, double width, double maxHeight, double points)
{
    // Empty text measures 0 without touching the cache or the measure.
    if (text.isEmpty())
        return 0;
    // The key leads with width, maximum height and point size, each closed by '|', so the same
    // text measured two ways gets two entries.
    const size_t key = heightKey(QStringLiteral("%1|%2|%3|").arg(width).arg(maxHeight).arg(points) + text);
    HeightCache &cache = textHeights();
    if (const double *hit = cache.object(key))
        return *hit;
    const double h = QSNTextMeasure::current().heightOf(text, width, maxHeight, points);
    // The cache owns the new double and may evict it on a later insert, so the local h is returned
    // rather than the stored pointer.
    cache.insert(key, new double(h));
    return h;
}

// The title counts 21 points a line (two at most), the summary 20 (three at
// most); these are also the blocks the cells lay their labels in.
double QSNTableViewCell::titleBlockHeight(const QString &title, double width)
{
    if (title.isEmpty())
        return 0;
    const double h = measured(title, width - 26, 100, 17.5);
    // n counts whole 21-point lines in the measured height: 20 gives n 0 and a 21 block, 25 gives
    // n 1 and 42, and anything from 42 up stays at 42.
    const int n = int(h / 21);
    return n >= 2 ? 42 : 21.0 * (n + 1);
}

double QSNTableViewCell::summaryBlockHeight(const QString &summary, double width)
{
    if (summary.isEmpty())
        return 0;
    const double h = measured(summary, width - 26, 66, 13);
    // Summary lines are counted at 16 points but blocked at 20: a measure of 15 gives 20, 20 gives
    // 40, and 48 or more gives 60.
    const int m = int(h / 16);
    return m >= 3 ? 60 : 20.0 * (m + 1);
}

namespace {
double sixteenByNine(double width)
{
    // Height of a 16:9 picture across width − 26: 196.3125 at width 375.
    return (width - 26) * 9 / 16;
}
} // namespace

// --- QSNCardHeadView ------------------------------------------------------------

QSNCardHeadView *QSNCardHeadView::loadView()
{
    return new QSNCardHeadView;
}

void QSNCardHeadView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), qh::grey(230));
}

// --- QSNTableViewCell -------------------------------------------------------------

QSNTableViewCell::QSNTableViewCell(const QString &reuseIdentifier, QWidget *parent)
    : qh::TableViewCell(reuseIdentifier, parent)
{
    setShowsSeparator(false);
    setSelectionStyle(SelectionStyle::None);
}

QSNTableViewCell::QSNTableViewCell(int style, const QString &reuseIdentifier, QWidget *parent)
    : QSNTableViewCell(reuseIdentifier, parent)
{
    Q_UNUSED(style)
    m_headView = QSNCardHeadView::loadView();
    m_headView->setParent(contentView());
    // The width is set once from the screen width; nothing in this file resizes it later.
    m_headView->setGeometry(0, 0, qRound(UIMetrics::screenWidth()), 50);
}

QSNTableViewCell::~QSNTableViewCell() = default;

QSNTableViewCell::Kind QSNTableViewCell::kindOf(const QSNDefaultResult *record)
{
    // A null record has kind None, so heights give it about 1.1 and the factory gives it no cell.
    if (!record)
        return Kind::None;
    const QString flag = record->flag();
    if (flag == kDoc || flag == kLiveNews) {
        switch (record->imgstyle()) {
        case 4: return Kind::Default;
        case 3: return Kind::Images;
        case 1: return Kind::Image;
        case 0: return Kind::NoneImage;
        case 5: return Kind::Style5;
        case 6: return Kind::Style6;
        default: return Kind::OtherStyle;
        }
    }
    if (flag == kAct)
        return Kind::Activity;
    return Kind::None;
}

QString QSNTableViewCell::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Default: return QStringLiteral("QSNHomeDefaultCell");
    case Kind::Images: return QStringLiteral("QSNHomeImagesCell");
    case Kind::Image: return QStringLiteral("QSNHomeImageCell");
    case Kind::NoneImage: return QStringLiteral("QSNHomeNoneImageCell");
    case Kind::Activity: return QStringLiteral("QSNHomeActivityCell");
    // Style5, Style6, OtherStyle and None get the empty name, which callers read as no cell.
    default: return {};
    }
}

QSNTableViewCell *QSNTableViewCell::__initCellWithType(const QSNDefaultResult *record, const QString &identifier,
                                                       qh::TableView *tableView)
{
    const Kind kind = kindOf(record);
    const QString name = kindName(kind);
    // Asked only for a record with a cell kind: a cell taken from the pool
    // and then dropped would be lost to the table.
    if (name.isEmpty())
        return nullptr;
    if (tableView) {
        // A cell handed back under the caller's identifier is returned before
        // setRestorationIdentifier, so it keeps whatever name it had.
        if (qh::TableViewCell *reused = tableView->dequeueReusableCell(identifier)) {
            if (auto *cell = qobject_cast<QSNTableViewCell *>(reused))
                return cell;
            qCWarning(lcUi) << "the list's reusable cell" << identifier << "is no feed cell; making one";
        }
    }
    // Each kind is pooled under its own name, so reuse never mixes kinds.
    const QString own = kind == Kind::Activity ? QStringLiteral("QSNActivityCell") : name;
    QSNTableViewCell *cell = nullptr;
    // A second pool lookup, under the kind's own name, for when the caller's identifier gave
    // nothing usable.
    if (tableView)
        cell = qobject_cast<QSNTableViewCell *>(tableView->dequeueReusableCell(own));
    if (!cell) {
        switch (kind) {
        case Kind::Default: cell = new QSNHomeDefaultCell(own); break;
        case Kind::Images: cell = new QSNHomeImagesCell(own); break;
        case Kind::Image: cell = new QSNHomeImageCell(own); break;
        case Kind::NoneImage: cell = new QSNHomeNoneImageCell(own); break;
        // Only Activity reaches here, because every kind without a name returned above.
        default: cell = new QSNActivityCell(own); break;
        }
    }
    // The restoration identifier is the kind name, so an activity cell carries QSNHomeActivityCell
    // while pooled as QSNActivityCell.
    cell->setRestorationIdentifier(name);
    return cell;
}

double QSNTableViewCell::cellHeightWithCellType(const QSNDefaultResult *record)
{
    return cellHeightWithCellType(record, UIMetrics::screenWidth());
}

double QSNTableViewCell::listRowHeight(const QSNDefaultResult *record)
{
    return listRowHeight(record, UIMetrics::screenWidth());
}

double QSNTableViewCell::listRowHeight(const QSNDefaultResult *record, double width)
{
    // Without this check, the kinds lacking a cell would get 44, 185 or about 1.1 from
    // cellHeightWithCellType.
    if (!record || kindName(kindOf(record)).isEmpty())
        return 0;
    return cellHeightWithCellType(record, width);
}

double QSNTableViewCell::cellHeightWithCellType(const QSNDefaultResult *record, double width)
{
    const Kind kind = kindOf(record);
    switch (kind) {
    // Fixed heights return before the cache is consulted; only the four text-dependent kinds are
    // cached.
    case Kind::Style5: return 44;
    case Kind::Style6:
    case Kind::Activity: return sixteenByNine(width) + 171;
    case Kind::OtherStyle: return 185;
    case Kind::None: return double(1.1f);
    default: break;
    }
    const QString title = record->title();
    // The three-picture row measures no summary, both in the key and in the allowance below.
    const QString summary = kind == Kind::Images ? QString() : record->summary();
    // Width keeps 10 significant digits, and the 0x1f separator keeps title "ab" with summary "c"
    // apart from "a" with "bc".
    const size_t key = heightKey(QString::number(int(kind)) + QLatin1Char('|') + QString::number(width, 'g', 10)
                                 + QLatin1Char('|') + title + QChar(0x1f) + summary);
    HeightCache &cache = rowHeights();
    if (const double *hit = cache.object(key))
        return *hit;
    double height = 0;
    switch (kind) {
    case Kind::Default:
        // At width 375 with a one-line title (21) and summary (20): U = 21 + 46 = 67, so the
        // height is 196.3125 + 231 − 67 = 360.3125.
        height = sixteenByNine(width) + 231 - tableViewTitleLabelHeightWithTitle(title, summary, width);
        break;
    case Kind::Images:
        // At width 375 with a one-line title: U = 21 + 66 = 87, so the height is 109.67 + 233 − 87
        // = 255.67.
        height = (width - 46) / 3 + 233 - tableViewTitleLabelHeightWithTitle(title, QString(), width);
        break;
    case Kind::Image:
        height = 220 + tableViewTitleLabelHeightWithSubTitle(title, summary, width);
        break;
    default: // NoneImage
        // Both texts empty gives U = 42 + 66 = 108 and a height of 112.
        height = 220 - tableViewTitleLabelHeightWithTitle(title, summary, width);
        break;
    }
    cache.insert(key, new double(height));
    return height;
}

double QSNTableViewCell::tableViewTitleLabelHeightWithTitle(const QString &title, const QString &subTitle,
                                                            double width)
{
    // An empty text gives back its whole allowance, since its block height is 0.
    return (42 - titleBlockHeight(title, width)) + (66 - summaryBlockHeight(subTitle, width));
}

double QSNTableViewCell::tableViewTitleLabelHeightWithSubTitle(const QString &title, const QString &subTitle,
                                                               double width)
{
    // Lines here are counted at 18 points for the title and 16 for the summary: measures of 54 and
    // 48 give a = b = 3 and the extra 18.
    const int a = int(measured(title, width - 139, 100, 17.5) / 18);
    const int b = int(measured(subTitle, width - 139, 66, 13) / 16);
    return (a >= 3 && b >= 3) ? 18 : 0;
}

void QSNTableViewCell::clearHeightCache()
{
    // Both caches empty together, so the next height request measures again.
    rowHeights().clear();
    textHeights().clear();
}

int QSNTableViewCell::heightCacheSize()
{
    return int(rowHeights().size() + textHeights().size());
}

void QSNTableViewCell::setCellData(const QSNDefaultResultPtr &result, const qh::IndexPath &indexPath)
{
    // The index path is stored only through setIndexPath, which fillBar calls.
    Q_UNUSED(indexPath)
    m_result = result;
}

QColor QSNTableViewCell::titleColor(const QString &docid)
{
    const QString mark = QSNUserDocid::userDocidManager()->loadUserDocid(docid);
    if (!docid.isEmpty() && mark == docid)
        return QColor::fromRgbF(132 / 255.0, 132 / 255.0, 132 / 255.0, 1);
    return QColor::fromRgbF(0.2, 0.2, 0.2, 1);
}

void QSNTableViewCell::imageViewCircle(qh::ImageView *imageView)
{
    if (!imageView)
        return;
    // The radius follows the current height, so this must run after the view is sized; the view is
    // round only when it is square.
    imageView->setCornerRadius(imageView->height() / 2.0);
    imageView->setBorder(0.4, QColor(221, 221, 221));
}

void QSNTableViewCell::setButtonEdge(RowImageButton *button)
{
    if (button)
        button->setTitleLeftInset(30);
}

void QSNTableViewCell::setCollectionButton(RowImageButton *button, bool isCollection)
{
    if (button)
        button->setImageName(isCollection ? QStringLiteral("icon40_collection_on") : QStringLiteral("icon40_collection"));
}

void QSNTableViewCell::fillSpaceWithContent(RowTextView *label)
{
    if (label)
        label->setText(label->text() + QString(79, QLatin1Char(' ')));
}

void QSNTableViewCell::setCellTitleText(const QString &text)
{
    textLabel()->setText(text);
}

void QSNTableViewCell::__showUserZone()
{
    // Hiding the follow button also turns off opening the author's space.
    if (m_isHiddenFollowButton || !m_result)
        return;
    QSNSpaceOpener::pushSpace(m_result->uid());
}

void QSNTableViewCell::__followButtonEvents()
{
    // Runs the favourite toggle, not a follow; addFollowButtonEvents is what reports follow taps.
    __collction();
}

void QSNTableViewCell::addFollowButtonEvents()
{
    if (m_follwButtonBlock)
        m_follwButtonBlock(m_cellIndexPath, m_result);
}

void QSNTableViewCell::__collction()
{
    // The login check is given the page so its gate can be shown from there; if the user is not
    // logged in, no request is sent.
    if (!AppUserInformation::shareUserInformation()->isLoginWithViewController(m_viewController))
        return;
    if (!m_result)
        return;
    // The reply belongs to the row tapped now, whatever this cell shows by
    // the time it arrives.
    const QSNDefaultResultPtr record = m_result;
    const qh::IndexPath indexPath = m_cellIndexPath;
    const IndexPathBlock block = m_collectionButtonBlock;
    // The requested state is the opposite of what the record holds now.
    const bool reach = !record->favored();
    QPointer<QSNTableViewCell> self(this);
    QObject *owner = m_viewController ? m_viewController.data() : this;
    QSNFeedRequests::favoredWithId(
        owner, record->docid(), reach,
        [self, record, indexPath, block, reach](const QString &) {
            if (block)
                block(indexPath, record);
            // The star update waits for the next event-loop turn on qApp, and the star is left
            // alone if the cell is gone or now shows another record.
            QTimer::singleShot(0, qApp, [self, record, reach] {
                if (self && self->m_result == record)
                    setCollectionButton(self->favouriteButton(), reach);
            });
        },
        {});
}

void QSNTableViewCell::addSpaceButton()
{
    if (m_spaceButton)
        return;
    auto *button = new RowImageButton(contentView());
    // Covers the left two thirds of the screen width and the top 50 points, which is the head
    // strip's height.
    button->setGeometry(0, 0, qRound(UIMetrics::screenWidth() / 1.5), 50);
    connect(button, &QAbstractButton::clicked, this, &QSNTableViewCell::__showUserZone);
    m_spaceButton = button;
}

void QSNTableViewCell::addCollectionArea(qreal cellHeight, RowImageButton **holder)
{
    // With a null holder the button is made but not kept, so each such call adds another.
    if (holder && *holder)
        return;
    const qreal w = UIMetrics::screenWidth();
    auto *button = new RowImageButton(contentView());
    // For a 360-high cell on a 375 screen, the area is (295, 240, 80, 120): the bottom third of
    // the last 80 points.
    button->setGeometry(QRectF(w - 80, cellHeight - cellHeight / 3, 80, cellHeight / 3).toRect());
    connect(button, &QAbstractButton::clicked, this, &QSNTableViewCell::__collction);
    if (holder)
        *holder = button;
}

void QSNTableViewCell::prepareRow(qh::ImageView *avatar, RowImageButton *like, RowImageButton **collection)
{
    imageViewCircle(avatar);
    setButtonEdge(like);
    addSpaceButton();
    // The area is placed at the cell's current height; nothing in this file moves it when the cell
    // resizes.
    addCollectionArea(height(), collection);
}

void QSNTableViewCell::fillBar(const QSNDefaultResult &record, const qh::IndexPath &indexPath, RowTextView *reads,
                               RowImageButton *like, RowTextView *likes)
{
    // likes and reads are used without checks and must be non-null; like and the follow button may
    // be null.
    likes->setText(QString::number(record.favorcount()));
    setIndexPath(indexPath);
    fillFollowButton(followButton(), record.followed());
    if (m_isHiddenFollowButton && followButton())
        followButton()->hide();
    reads->setText(QStringLiteral("阅读 %1").arg(record.pvcount()));
    setCollectionButton(like, record.favored());
}

void QSNTableViewCell::fillAuthor(qh::ImageView *avatar, RowTextView *nickname, RowTextView *time,
                                  const QSNDefaultResult &record)
{
    const QImage placeholder = qh::Pictures::image(QStringLiteral("icon140_velto"));
    // When an avatar address exists, the placeholder also stands in while it loads.
    if (record.headimgurl().isEmpty()) {
        avatar->cancelLoad();
        avatar->setImage(placeholder);
    } else {
        avatar->setImageUrl(record.headimgurl(), placeholder);
    }
    nickname->setText(record.author());
    // Whole seconds as a 64-bit number: a float would step by minutes today.
    time->setText(TimeStamp::TimePromptWithTimeStamp(TRKModel::integerReading(record.ptime())));
}

void QSNTableViewCell::fillFollowButton(RowImageButton *button, bool followed)
{
    if (!button)
        return;
    if (followed) {
        button->setImageName(QStringLiteral("btn100_add_on"));
        button->setHidden(true);
    } else {
        // A reused cell may have hidden it for a followed author before.
        button->setImageName(QStringLiteral("btn100_add"));
        button->setHidden(false);
    }
}

void QSNTableViewCell::showPicture(qh::ImageView *view, const QSNDefaultResult &record, int index,
                                   const QString &placeholder)
{
    const QVariantList list = record.imglist();
    const QImage still = qh::Pictures::image(placeholder);
    // A negative index picks the last address: with three addresses, -1 reads index 2; an empty
    // list gives -1 and the placeholder.
    const qsizetype at = index < 0 ? list.size() - 1 : index;
    const QString address = (at >= 0 && at < list.size()) ? list.at(at).toString() : QString();
    if (address.isEmpty()) {
        view->cancelLoad();
        view->setImage(still);
        return;
    }
    view->setImageUrl(QUrl(address), still);
}

void QSNTableViewCell::paintEvent(QPaintEvent *)
{
    // White card with a grey gap under it, which parts the rows.
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.fillRect(QRectF(0, height() - 10, width(), 10), qh::grey(245));
}
