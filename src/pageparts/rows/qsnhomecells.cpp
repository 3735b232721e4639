/*
 * Builds the home feed's row kinds and lays them out by hand: a row with one wide picture, one
 * with three square pictures, one with a small picture on the right, a text-only row, an activity
 * row and a customised row. Each constructor makes its widgets through the helpers in the
 * anonymous namespace, sizes itself to the screen width and a starting height, then runs
 * awakeFromNib for the setup it shares with QSNTableViewCell. setCellData hands the record to the
 * base class first, fills the widgets, then calls layoutRow. Every resizeEvent also calls
 * layoutRow, so positions follow the current width and the measured text. Offsets are fixed
 * points: a 13-point side margin, the author strip in the top 50 points, and the reads and star
 * bar under the content.
 */
#include "qsnhomecells.h"

#include "platform/base/theme.h"
#include "platform/widgets/imageview.h"
#include "ui/rowkit.h"
#include "ui/uimetrics.h"
#include "platform/views/pictures.h"

#include <QPainter>

#include <cmath>

namespace {

const QColor kNameColour(51, 51, 51);
const QColor kGrey(153, 153, 153);
const QColor kSummaryColour(102, 102, 102);

// The 30 by 30 avatar at (13, 10) fills the 50-point author strip. It lets mouse events pass
// through, so a tap on it reaches the row beneath.
qh::ImageView *makeAvatar(QWidget *parent)
{
    auto *view = new qh::ImageView(parent);
    view->setGeometry(13, 10, 30, 30);
    view->setContentMode(qh::ImageView::ContentMode::AspectFill);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->setImage(qh::Pictures::image(QStringLiteral("icon140_velto")));
    return view;
}

// The picture shows the placeholder until showPicture replaces it. The grey background shows
// through wherever the image leaves gaps.
qh::ImageView *makePicture(QWidget *parent, const QString &placeholder)
{
    auto *view = new qh::ImageView(parent);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->setBackgroundColor(qh::grey(240));
    view->setImage(qh::Pictures::image(placeholder));
    return view;
}

// maxLines defaults to 1, so name, time, reads and counts stay on a single line. Titles and
// summaries pass 2 or 3.
RowTextView *makeText(QWidget *parent, qreal points, const QColor &colour, int maxLines = 1)
{
    auto *label = new RowTextView(points, parent);
    label->setColor(colour);
    label->setMaxLines(maxLines);
    return label;
}

RowImageButton *makeFollowButton(QWidget *parent)
{
    auto *button = new RowImageButton(parent);
    button->setImageName(QStringLiteral("btn100_add"));
    return button;
}

RowImageButton *makeLikeButton(QWidget *parent)
{
    auto *button = new RowImageButton(parent);
    button->setImageName(QStringLiteral("icon40_collection"));
    button->setImageSize(QSizeF(20, 20));
    return button;
}

// Before the cell has been laid out its width is 0. The screen width stands in for it, so the
// first layout already spreads across the row.
qreal rowWidth(const QWidget *cell)
{
    return cell->width() > 0 ? cell->width() : UIMetrics::screenWidth();
}

// The author strip (0..50): avatar, name, time, follow button on the right.
void placeStrip(qreal w, RowTextView *nickname, RowTextView *time, QWidget *follow)
{
    // The name is cut 60 points short of the right margin so it stops before the 50-wide follow
    // button. For w = 375 the name spans 51 to 302 and the button spans 312 to 362.
    nickname->setGeometry(51, 8, int(w - 51 - 13 - 60), 20);
    time->setGeometry(51, 29, int(w / 2), 14);
    // Rows with no follow button pass null, and the name keeps its shortened width even so.
    if (follow)
        follow->setGeometry(int(w - 13 - 50), 14, 50, 22);
}

// The bar under a row: reads on the left, the favourite star and its count
// on the right.
void placeBar(qreal w, qreal top, qreal h, RowTextView *reads, QWidget *like, RowTextView *likes)
{
    // Reads take the left half. The star and its count are measured from the right margin: for w =
    // 375 the star spans 298 to 324 and the count spans 326 to 362.
    reads->setGeometry(13, int(top), int(w / 2), int(h));
    if (likes) {
        like->setGeometry(int(w - 13 - 64), int(top), 26, int(h));
        likes->setGeometry(int(w - 13 - 36), int(top), 36, int(h));
    } else if (like) {
        // Without a count the star alone sits flush with the right margin, for example 332 to 362
        // when w = 375.
        like->setGeometry(int(w - 13 - 30), int(top), 30, int(h));
    }
}

void placeCollectionArea(QWidget *area, qreal w, qreal h)
{
    if (area) {
        // The hit area is the bottom-right corner: 80 wide and the lower third of the row. For a
        // 330-high row it runs from y 220 to 330.
        area->setGeometry(QRectF(w - 80, h - h / 3, 80, h / 3).toRect());
        // Raising it puts it above the star and the text, so a tap in that corner lands on the
        // area and not on what is under it.
        area->raise();
    }
}

// The author strip's avatar, name and time, made in that order.
void makeStrip(QWidget *parent, qh::ImageView *&avatar, RowTextView *&nickname, RowTextView *&time)
{
    avatar = makeAvatar(parent);
    nickname = makeText(parent, 14, kNameColour);
    time = makeText(parent, 11, kGrey);
}

// The bar's reads, star and (when asked for) star count, made in that order.
void makeBar(QWidget *parent, RowTextView *&reads, RowImageButton *&like, RowTextView **likes = nullptr)
{
    reads = makeText(parent, 12, kGrey);
    like = makeLikeButton(parent);
    if (likes)
        *likes = makeText(parent, 12, kGrey);
}

// The follow button opens the row to the list; the star toggles the favourite.
void wireButtons(QSNTableViewCell *cell, RowImageButton *like)
{
    // awakeFromNib, which calls this for most row kinds, runs once from the constructor, so each
    // cell has one connection per button.
    QObject::connect(cell->followButton(), &QAbstractButton::clicked, cell, &QSNTableViewCell::addFollowButtonEvents);
    QObject::connect(like, &QAbstractButton::clicked, cell, &QSNTableViewCell::__collction);
}

void fillTitle(RowTextView *title, const QSNDefaultResult &record)
{
    // The title colour comes from QSNTableViewCell::titleColor for the docid, so two records with
    // the same text can still differ in colour.
    title->setColor(QSNTableViewCell::titleColor(record.docid()));
    title->setText(record.title());
}

struct TextHeights
{
    qreal title;
    qreal summary;
};

// Title at 54 and the summary under it, both across the row; their heights.
TextHeights placeTitleAndSummary(qreal w, const QSNDefaultResultPtr &result, RowTextView *title, RowTextView *summary)
{
    // A null result is measured as empty text, which lets layoutRow run on a resize before any
    // record is set.
    const qreal th = QSNTableViewCell::titleBlockHeight(result ? result->title() : QString(), w);
    const qreal sh = QSNTableViewCell::summaryBlockHeight(result ? result->summary() : QString(), w);
    title->setGeometry(13, 54, int(w - 26), int(th));
    // The summary starts 4 points under the title block, at 58 + th, and so moves down with a
    // longer title.
    summary->setGeometry(13, int(58 + th), int(w - 26), int(sh));
    return {th, sh};
}

} // namespace

// --- QSNHomeDefaultCell ----------------------------------------------------------

QSNHomeDefaultCell::QSNHomeDefaultCell(const QString &reuseIdentifier, QWidget *parent)
    : QSNTableViewCell(reuseIdentifier, parent)
{
    QWidget *content = contentView();
    makeStrip(content, avatarView, nicknameLabel, timeLabel);
    titleLabel = makeText(content, 17.5, kNameColour, 2);
    digestLabel = makeText(content, 13, kSummaryColour, 3);
    imageView = makePicture(content, QStringLiteral("pic_default"));
    makeBar(content, readNumLabel, likeButton, &likeNumberLabel);
    setFollowButton(makeFollowButton(content));
    // A starting size of screen width by 330 gives layoutRow a real width before the table sets
    // the row height.
    resize(int(UIMetrics::screenWidth()), 330);
    awakeFromNib();
}

void QSNHomeDefaultCell::awakeFromNib()
{
    prepareRow(avatarView, likeButton, &collectionButtons);
    titleLabel->setWrapMode(QTextOption::WrapAnywhere);
    imageView->setContentMode(qh::ImageView::ContentMode::AspectFill);
    wireButtons(this, likeButton);
}

void QSNHomeDefaultCell::setCellData(const QSNDefaultResultPtr &result, const qh::IndexPath &indexPath)
{
    QSNTableViewCell::setCellData(result, indexPath);
    // With no record, only the base class's handling runs, and no widget here is filled.
    if (!result)
        return;
    const QSNDefaultResult &r = *result;
    fillAuthor(avatarView, nicknameLabel, timeLabel, r);
    showPicture(imageView, r, -1, QStringLiteral("pic_default"));
    fillTitle(titleLabel, r);
    digestLabel->setText(r.summary());
    fillBar(r, indexPath, readNumLabel, likeButton, likeNumberLabel);
    // Layout follows the fill because the title and summary heights are measured from the new
    // record's text.
    layoutRow();
}

void QSNHomeDefaultCell::resizeEvent(QResizeEvent *event)
{
    // The base class handles the resize first; layoutRow then places everything from the new
    // width.
    QSNTableViewCell::resizeEvent(event);
    layoutRow();
}

void QSNHomeDefaultCell::layoutRow()
{
    // This layout runs before any record too: layoutRow reads m_result and measures empty strings
    // when it is null.
    const qreal w = rowWidth(this);
    placeStrip(w, nicknameLabel, timeLabel, followButton());
    const auto [th, sh] = placeTitleAndSummary(w, m_result, titleLabel, digestLabel);
    // The picture keeps a 16:9 shape across the text width. For w = 375 that is 349 wide by about
    // 196.3 high.
    const qreal picture = (w - 26) * 9 / 16;
    // The picture sits 8 points under the summary, whose top is 58 + th. With th = 50 and sh = 60
    // its top is 176 and the bar starts at about 372.3.
    imageView->setGeometry(QRectF(13, 66 + th + sh, w - 26, picture).toRect());
    placeBar(w, 66 + th + sh + picture, 47, readNumLabel, likeButton, likeNumberLabel);
    placeCollectionArea(collectionButtons, w, height());
}

// --- QSNHomeImagesCell --------------------------------------------------------

QSNHomeImagesCell::QSNHomeImagesCell(const QString &reuseIdentifier, QWidget *parent)
    : QSNTableViewCell(reuseIdentifier, parent)
{
    QWidget *content = contentView();
    makeStrip(content, avatarView, nicknameLabel, timeLabel);
    titleLabel = makeText(content, 17.5, kNameColour, 2);
    imageView1 = makePicture(content, QStringLiteral("pic_default_s"));
    imageView2 = makePicture(content, QStringLiteral("pic_default_s"));
    imageView3 = makePicture(content, QStringLiteral("pic_default_s"));
    makeBar(content, readNumLabel, likeButton, &likeNumber);
    setFollowButton(makeFollowButton(content));
    // 256 is the starting height of the three-picture row, which layoutRow fills from the width.
    resize(int(UIMetrics::screenWidth()), 256);
    awakeFromNib();
}

void QSNHomeImagesCell::awakeFromNib()
{
    prepareRow(avatarView, likeButton, &collectionButtons);
    titleLabel->setWrapMode(QTextOption::WrapAnywhere);
    for (qh::ImageView *view : {imageView1, imageView2, imageView3})
        view->setContentMode(qh::ImageView::ContentMode::AspectFill);
    wireButtons(this, likeButton);
}

void QSNHomeImagesCell::setCellData(const QSNDefaultResultPtr &result, const qh::IndexPath &indexPath)
{
    QSNTableViewCell::setCellData(result, indexPath);
    if (!result)
        return;
    const QSNDefaultResult &r = *result;
    fillAuthor(avatarView, nicknameLabel, timeLabel, r);
    // First, second and last address; a list of one shows it three times,
    // and only a list of two or more has a second.
    showPicture(imageView1, r, 0, QStringLiteral("pic_default_s"));
    showPicture(imageView2, r, 1, QStringLiteral("pic_default_s"));
    showPicture(imageView3, r, -1, QStringLiteral("pic_default_s"));
    fillTitle(titleLabel, r);
    fillBar(r, indexPath, readNumLabel, likeButton, likeNumber);
    layoutRow();
}

void QSNHomeImagesCell::resizeEvent(QResizeEvent *event)
{
    QSNTableViewCell::resizeEvent(event);
    layoutRow();
}

void QSNHomeImagesCell::layoutRow()
{
    const qreal w = rowWidth(this);
    placeStrip(w, nicknameLabel, timeLabel, followButton());
    const qreal th = titleBlockHeight(m_result ? m_result->title() : QString(), w);
    // Three equal squares fit between the two 13-point margins with two 10-point gaps, so 46
    // points are taken off. For w = 375 each side is about 109.67, the squares start at 13, 132.67
    // and 252.33, and the last ends at 362.
    const qreal side = (w - 46) / 3;
    titleLabel->setGeometry(13, 54, int(w - 26), int(th));
    const qreal top = 62 + th;
    imageView1->setGeometry(QRectF(13, top, side, side).toRect());
    imageView2->setGeometry(QRectF(23 + side, top, side, side).toRect());
    imageView3->setGeometry(QRectF(33 + 2 * side, top, side, side).toRect());
    // The bar starts 6 points below the squares, so its place depends on the title height and the
    // width but not on the cell's height.
    placeBar(w, top + side + 6, 47, readNumLabel, likeButton, likeNumber);
    placeCollectionArea(collectionButtons, w, height());
}

// --- QSNHomeImageCell ------------------------------------------------------------

QSNHomeImageCell::QSNHomeImageCell(const QString &reuseIdentifier, QWidget *parent)
    : QSNTableViewCell(reuseIdentifier, parent)
{
    QWidget *content = contentView();
    makeStrip(content, avatarView, nicknameLabel, timeLabel);
    titleLabel = makeText(content, 17.5, kNameColour, 3);
    descLabel = makeText(content, 13, kSummaryColour, 3);
    imageView = makePicture(content, QStringLiteral("pic_default_s"));
    makeBar(content, readNumLabel, likeButton, &likeNumber);
    setFollowButton(makeFollowButton(content));
    resize(int(UIMetrics::screenWidth()), 220);
    awakeFromNib();
}

void QSNHomeImageCell::awakeFromNib()
{
    prepareRow(avatarView, likeButton, &collectionButtons);
    titleLabel->setWrapMode(QTextOption::WrapAnywhere);
    imageView->setContentMode(qh::ImageView::ContentMode::AspectFill);
    wireButtons(this, likeButton);
}

// The source is drawn stretched into the whole rectangle, so its aspect ratio is not kept. The
// transparent fill covers any pixels the drawing leaves untouched, and smooth transform softens
// the scaling.
QImage QSNHomeImageCell::imageWithImage(const QImage &image, const QSize &size)
{
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(QPoint(0, 0), size), image);
    return out;
}

void QSNHomeImageCell::setCellData(const QSNDefaultResultPtr &result, const qh::IndexPath &indexPath)
{
    QSNTableViewCell::setCellData(result, indexPath);
    if (!result)
        return;
    const QSNDefaultResult &r = *result;
    fillAuthor(avatarView, nicknameLabel, timeLabel, r);
    showPicture(imageView, r, -1, QStringLiteral("pic_default_s"));
    fillTitle(titleLabel, r);
    descLabel->setText(r.summary());
    fillBar(r, indexPath, readNumLabel, likeButton, likeNumber);
    layoutRow();
}

void QSNHomeImageCell::resizeEvent(QResizeEvent *event)
{
    QSNTableViewCell::resizeEvent(event);
    layoutRow();
}

void QSNHomeImageCell::layoutRow()
{
    const qreal w = rowWidth(this);
    placeStrip(w, nicknameLabel, timeLabel, followButton());
    // The text column stops 7 points before the 106-wide picture at w - 119. That picture ends at
    // w - 13, matching the left margin.
    const qreal textWidth = w - 139;
    const qreal line = RowText::lineHeight(17.5);
    // The title is measured at 17.5 points with 3 * line + 1 passed as its limit, and the summary
    // at 13 points with 66 passed.
    const qreal th = measured(m_result ? m_result->title() : QString(), textWidth, 3 * line + 1, 17.5);
    const qreal dh = measured(m_result ? m_result->summary() : QString(), textWidth, 66, 13);
    // The height is rounded up because int() alone would cut off a fraction of the last line.
    titleLabel->setGeometry(13, 54, int(textWidth), int(std::ceil(th)));
    // The summary is held to three 13-point lines plus one, whatever the measured text gives.
    descLabel->setGeometry(13, int(58 + th), int(textWidth), int(std::ceil(std::min(dh, 3 * RowText::lineHeight(13) + 1))));
    imageView->setGeometry(int(w - 119), 54, 106, 80);
    // This bar is anchored to the bottom of the cell, 50 points up and 40 high, so it follows the
    // row height that the table gives and not the text above it.
    placeBar(w, height() - 50, 40, readNumLabel, likeButton, likeNumber);
    placeCollectionArea(collectionButtons, w, height());
}

// --- QSNHomeNoneImageCell ------------------------------------------------------

QSNHomeNoneImageCell::QSNHomeNoneImageCell(const QString &reuseIdentifier, QWidget *parent)
    : QSNTableViewCell(reuseIdentifier, parent)
{
    QWidget *content = contentView();
    makeStrip(content, avatarView, nicknameLabel, timeLabel);
    titleLabel = makeText(content, 17.5, kNameColour, 2);
    descLabel = makeText(content, 13, kSummaryColour, 3);
    makeBar(content, readNumLabel, likeButton, &likeNumber);
    setFollowButton(makeFollowButton(content));
    resize(int(UIMetrics::screenWidth()), 174);
    awakeFromNib();
}

// This row kind sets no wrap mode, unlike the title rows before it, so its title wraps with the
// label's own setting.
void QSNHomeNoneImageCell::awakeFromNib()
{
    prepareRow(avatarView, likeButton, &collectionButtons);
    wireButtons(this, likeButton);
}

void QSNHomeNoneImageCell::setCellData(const QSNDefaultResultPtr &result, const qh::IndexPath &indexPath)
{
    QSNTableViewCell::setCellData(result, indexPath);
    if (!result)
        return;
    const QSNDefaultResult &r = *result;
    fillAuthor(avatarView, nicknameLabel, timeLabel, r);
    fillTitle(titleLabel, r);
    descLabel->setText(r.summary());
    fillBar(r, indexPath, readNumLabel, likeButton, likeNumber);
    layoutRow();
}

void QSNHomeNoneImageCell::resizeEvent(QResizeEvent *event)
{
    QSNTableViewCell::resizeEvent(event);
    layoutRow();
}

void QSNHomeNoneImageCell::layoutRow()
{
    const qreal w = rowWidth(this);
    placeStrip(w, nicknameLabel, timeLabel, followButton());
    const auto [th, sh] = placeTitleAndSummary(w, m_result, titleLabel, descLabel);
    // Its bar starts right at the summary's end, 58 + th + sh, and is 44 high.
    placeBar(w, 58 + th + sh, 44, readNumLabel, likeButton, likeNumber);
    placeCollectionArea(collectionButtons, w, height());
}

// --- QSNActivityCell ------------------------------------------------------------

QSNActivityCell::QSNActivityCell(const QString &reuseIdentifier, QWidget *parent)
    : QSNTableViewCell(reuseIdentifier, parent)
{
    QWidget *content = contentView();
    makeStrip(content, avatarView, nicknameLabel, timeLabel);
    // The activity picture sits directly under the author strip. Its content mode is set here, not
    // in awakeFromNib.
    contentImageView = makePicture(content, QStringLiteral("pic_default"));
    contentImageView->setContentMode(qh::ImageView::ContentMode::AspectFill);
    // The badge is white text on the brand colour. Auto-fill with the palette's Window colour is
    // what paints that background.
    activityLabel = makeText(content, 11, Qt::white);
    activityLabel->setText(QStringLiteral("活动"));
    activityLabel->setAlignment(Qt::AlignCenter);
    activityLabel->setAutoFillBackground(true);
    QPalette pal = activityLabel->palette();
    pal.setColor(QPalette::Window, qh::brandColor());
    activityLabel->setPalette(pal);
    titleLabel = makeText(content, 17.5, kNameColour);
    hdTimeLabel = makeText(content, 12, kSummaryColour);
    hdAddressLabel = makeText(content, 12, kSummaryColour);
    // Passing no count pointer leaves the star alone on the right of the bar.
    makeBar(content, readNumLabel, likeButton);
    resize(int(UIMetrics::screenWidth()), 367);
    awakeFromNib();
}

void QSNActivityCell::awakeFromNib()
{
    // The activity row makes no follow button, so placeStrip gets null for it below.
    prepareRow(avatarView, likeButton, &collectionButton);
    avatarView->setBorder(1, Qt::white);
}

void QSNActivityCell::setCellData(const QSNDefaultResultPtr &result, const qh::IndexPath &indexPath)
{
    QSNTableViewCell::setCellData(result, indexPath);
    if (!result)
        return;
    const QSNDefaultResult &r = *result;
    fillAuthor(avatarView, nicknameLabel, timeLabel, r);
    showPicture(contentImageView, r, -1, QStringLiteral("pic_default"));
    titleLabel->setText(r.title());
    hdTimeLabel->setText(QStringLiteral("%1 至 %2").arg(r.startime(), r.endime()));
    hdAddressLabel->setText(r.position());
    readNumLabel->setText(QStringLiteral("阅读 %1").arg(r.pvcount()));
    // A reused cell shows this record's star, not the previous row's.
    setCollectionButton(likeButton, r.favored());
    // Its favourite block reports this row, so the list flips this record.
    setIndexPath(indexPath);
    // setCellData runs again each time the cell is reused. Without the flag each run would add
    // another connection, and one tap would call __collction once per earlier fill.
    if (!m_wired) {
        m_wired = true;
        connect(likeButton, &QAbstractButton::clicked, this, &QSNTableViewCell::__collction);
    }
    layoutRow();
}

void QSNActivityCell::resizeEvent(QResizeEvent *event)
{
    QSNTableViewCell::resizeEvent(event);
    layoutRow();
}

void QSNActivityCell::layoutRow()
{
    const qreal w = rowWidth(this);
    // No follow button is placed here, but the name still leaves room for one.
    placeStrip(w, nicknameLabel, timeLabel, nullptr);
    const qreal picture = (w - 26) * 9 / 16;
    // The 36 by 18 badge shares the picture's top-left corner and is raised so the picture does
    // not cover it.
    contentImageView->setGeometry(QRectF(13, 50, w - 26, picture).toRect());
    activityLabel->setGeometry(13, 50, 36, 18);
    activityLabel->raise();
    // Every line below the picture has a fixed height. For w = 375 the picture is about 196.3
    // high, the title starts at about 254.3, time and address follow at 279.3 and 297.3, and the
    // 42-high bar ends near 357.3, within the 367-point starting height.
    qreal y = 50 + picture + 8;
    titleLabel->setGeometry(13, int(y), int(w - 26), 21);
    y += 25;
    hdTimeLabel->setGeometry(13, int(y), int(w - 26), 18);
    y += 18;
    hdAddressLabel->setGeometry(13, int(y), int(w - 26), 18);
    y += 18;
    placeBar(w, y, 42, readNumLabel, likeButton, nullptr);
    placeCollectionArea(collectionButton, w, height());
}

// --- QSNHomeCustomizeCell ---------------------------------------------------------

QSNHomeCustomizeCell::QSNHomeCustomizeCell(const QString &reuseIdentifier, QWidget *parent)
    : QSNTableViewCell(reuseIdentifier, parent)
{
    QWidget *content = contentView();
    makeStrip(content, avatarView, nicknameLabel, timeLabel);
    titleLabel = makeText(content, 17.5, kNameColour, 2);
    descLabel = makeText(content, 13, kSummaryColour, 3);
    profileLabel = makeText(content, 12, kGrey);
    makeBar(content, readNumlabel, likeButton, &likeNumber);
    setFollowButton(makeFollowButton(content));
    resize(int(UIMetrics::screenWidth()), 174);
    awakeFromNib();
}

void QSNHomeCustomizeCell::awakeFromNib()
{
    prepareRow(avatarView, likeButton, &collectionButtons);
}

void QSNHomeCustomizeCell::setCellData(const QSNDefaultResultPtr &result, const qh::IndexPath &indexPath)
{
    QSNTableViewCell::setCellData(result, indexPath);
    if (!result)
        return;
    const QSNDefaultResult &r = *result;
    fillAuthor(avatarView, nicknameLabel, timeLabel, r);
    fillTitle(titleLabel, r);
    descLabel->setText(r.summary());
    // Only the reads are filled here. fillBar is not called for this row, so its star and count
    // are left as they are.
    readNumlabel->setText(QStringLiteral("阅读 %1").arg(r.pvcount()));
    setIndexPath(indexPath);
    // The same guard as in the activity row: repeated fills on a reused cell must not stack
    // connections on the follow and star buttons.
    if (!m_wired) {
        m_wired = true;
        wireButtons(this, likeButton);
    }
    layoutRow();
}

void QSNHomeCustomizeCell::resizeEvent(QResizeEvent *event)
{
    QSNTableViewCell::resizeEvent(event);
    layoutRow();
}

void QSNHomeCustomizeCell::layoutRow()
{
    const qreal w = rowWidth(this);
    placeStrip(w, nicknameLabel, timeLabel, followButton());
    const auto [th, sh] = placeTitleAndSummary(w, m_result, titleLabel, descLabel);
    // A zero rectangle keeps the profile label from showing anywhere in the row.
    profileLabel->setGeometry(0, 0, 0, 0);
    // The bar sits straight under the summary, exactly as in the text-only row.
    placeBar(w, 58 + th + sh, 44, readNumlabel, likeButton, likeNumber);
    placeCollectionArea(collectionButtons, w, height());
}
