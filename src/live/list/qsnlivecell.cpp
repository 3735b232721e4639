/*
 * Lays out a video row by hand in resizeEvent. A white card leaves an 8-point gap at the bottom of
 * the row and holds a header strip with the avatar, nickname and on-air badge, then the cover,
 * then the title. setCellData fills these from a result and restyles the badge on every call, so a
 * reused cell never keeps the previous row's state.
 */
#include "live/list/qsnlivecell.h"

#include "platform/base/theme.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/label.h"
#include "ui/rowkit.h"
#include "ui/viewcategories.h"
#include "platform/views/pictures.h"

#include <QLabel>
#include <QPushButton>

namespace {
// Height of the header strip; the cover starts right below it.
constexpr int kHeadHeight = 52;
constexpr int kTitleHeight = 40;
} // namespace

QColor QSNLiveCell::onAirColor()
{
    return qh::brandColor();
}

QSNLiveCell::QSNLiveCell(const QString &reuseIdentifier, QWidget *parent)
    : qh::TableViewCell(reuseIdentifier, parent)
{
    // The row stays transparent so the 8-point gap under the card shows what is behind it.
    setBackgroundColor(Qt::transparent);
    setShowsSeparator(false);
    setSelectionStyle(SelectionStyle::None);

    auto *card = new QWidget(this);
    card->setObjectName(QStringLiteral("card"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#card{background:white;}"));
    // The card is lowered so the children created later draw over it; resizeEvent finds it again
    // by its object name.
    card->lower();

    m_avater = new qh::ImageView(this);
    m_avater->setContentMode(qh::ImageView::ContentMode::AspectFill);
    m_nickName = new qh::Label(this);
    m_nickName->setFont(RowText::font(15));
    m_nickName->setStyleSheet(QStringLiteral("color:rgb(51,51,51);"));
    m_bgimage = new qh::ImageView(this);
    m_bgimage->setContentMode(qh::ImageView::ContentMode::AspectFill);
    m_bgimage->setBackgroundColor(qh::grey(235));
    m_title = new qh::Label(this);
    m_title->setFont(RowText::font(16));
    m_title->setStyleSheet(QStringLiteral("color:rgb(51,51,51);"));
    m_liveBtn = new QPushButton(this);
    m_liveBtn->setFocusPolicy(Qt::NoFocus);
    // The badge only shows state, so clicks pass through it to the row's selection.
    m_liveBtn->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QSNLiveCell::resizeEvent(QResizeEvent *event)
{
    qh::TableViewCell::resizeEvent(event);
    const int w = width();
    const int h = height();
    if (auto *card = findChild<QWidget *>(QStringLiteral("card")))
        card->setGeometry(0, 0, w, h - 8);
    m_avater->setGeometry(12, 8, 36, 36);
    m_nickName->setGeometry(56, 8, w - 56 - 100, 36);
    m_liveBtn->setGeometry(w - 96, 13, 84, 26);
    // The cover fills the space between the header strip and the title. For a 253-point row it is
    // 253 - 8 - 52 - 40 = 153 points tall, and very short rows clamp to 0.
    m_bgimage->setGeometry(0, kHeadHeight, w, qMax(0, h - 8 - kHeadHeight - kTitleHeight));
    m_title->setGeometry(12, h - 8 - kTitleHeight, w - 24, kTitleHeight);
}

void QSNLiveCell::setCellData(const QSNLiveListResultPtr &result)
{
    // A null result leaves whatever the cell showed before.
    if (!result)
        return;
    m_nickName->setText(qh::cappedText(result->nickname));
    // The same placeholder shows for both the avatar and the cover while they load.
    const QImage placeholder = qh::Pictures::image(QStringLiteral("icon140_velto"));
    m_avater->setImageUrl(result->avatar, placeholder);
    UIImageViewPFRoundImageView::setLiveRoundLayer(m_avater);
    m_bgimage->setImageUrl(result->cover, placeholder);
    m_title->setText(qh::cappedText(result->title));
    // Each row draws its own state's colour, also in a reused cell.
    const bool onAir = result->isOnAir();
    m_liveBtn->setText(onAir ? QStringLiteral("直播中") : QStringLiteral("直播已结束"));
    const QColor color = onAir ? onAirColor() : qh::grey(153);
    // %1 appears twice, so the text and the border share the colour.
    m_liveBtn->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:1px solid %1;border-radius:13px;"
                                            "background:white;font-size:13px;}")
                                 .arg(color.name()));
}
