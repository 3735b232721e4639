/*
 * Builds and lays out two table rows of the private messages: a conversation row and a blocked
 * user's row. Each constructor creates its child widgets, then awakeFromNib styles them and calls
 * resizeEvent with no event, so one geometry routine serves both creation and every later resize.
 * The conversation row keeps the full last message and re-elides it to the label's width after
 * each layout. The blocked row passes its stored index path to the block its owner set when the
 * unblock button is clicked.
 */
#include "community/messages/qsnmessagecells.h"

#include "platform/views/pictures.h"
#include "core/timestamp.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/label.h"

#include <QPushButton>

namespace {

qh::Label *makeLabel(QWidget *parent, int pixelSize, const QColor &color)
{
    auto *label = new qh::Label(parent);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    // Taps pass through the label to the cell beneath it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

// --- Conversation row --------------------------------------------------------------------

QSNMessageListCell::QSNMessageListCell(const QString &reuseIdentifier, QWidget *parent)
    : qh::TableViewCell(reuseIdentifier, parent)
{
    avatarView = new qh::ImageView(this);
    avatarView->setContentMode(qh::ImageView::ContentMode::AspectFill);
    nicknameLabel = makeLabel(this, 16, QColor(51, 51, 51));
    descLabel = makeLabel(this, 14, QColor(153, 153, 153));
    timeLabel = makeLabel(this, 12, QColor(170, 170, 170));
    timeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    badgeNumberLabel = makeLabel(this, 10, Qt::white);
    badgeNumberLabel->setAlignment(Qt::AlignCenter);
    badgeNumberLabel->setAutoFillBackground(false);
    badgeNumberLabel->setStyleSheet(QStringLiteral("background:rgb(238,85,88);border-radius:5px;"));
    badgeNumberLabel->hide();
    awakeFromNib();
}

void QSNMessageListCell::awakeFromNib()
{
    setSeparatorLeftInset(12);
    // A null event lays the children out at the current size without running the base handler.
    resizeEvent(nullptr);
}

void QSNMessageListCell::resizeEvent(QResizeEvent *event)
{
    // Only a real resize reaches the base class; the layout below runs either way.
    if (event)
        qh::TableViewCell::resizeEvent(event);
    const int w = width();
    const int h = height();
    // The avatar fills the height less 12 above and below, but never gets smaller than 20. For
    // example, h = 70 gives side 46 at y 12, so the text starts at x 70.
    const int side = qMax(20, h - 24);
    avatarView->setGeometry(12, (h - side) / 2, side, side);
    avatarView->setCornerRadius(side / 2.0);
    const int textX = 12 + side + 12;
    // The 100 kept free on the right is the time label's width, which sits 12 in from the edge.
    nicknameLabel->setGeometry(textX, h / 2 - 24, qMax(0, w - textX - 100), 22);
    timeLabel->setGeometry(w - 112, h / 2 - 24, 100, 22);
    descLabel->setGeometry(textX, h / 2 + 2, qMax(0, w - textX - 12), 20);
    // The new-message mark is a small dot on the avatar's upper right.
    badgeNumberLabel->setGeometry(12 + side - 10, (h - side) / 2, 10, 10);
    // The width may have changed, so the stored full text is elided again.
    elideDesc();
}

void QSNMessageListCell::elideDesc()
{
    // Elides m_desc, not the label's current text, so a widened row can show more than it did
    // before.
    descLabel->setText(descLabel->fontMetrics().elidedText(qh::cappedText(m_desc), Qt::ElideRight, qMax(0, descLabel->width())));
}

void QSNMessageListCell::setCellResult(const QSMessagerListResultPtr &result)
{
    // A null record leaves whatever the row last showed.
    if (!result)
        return;
    avatarView->setImageUrl(result->avatar(), qh::Pictures::image(QStringLiteral("icon140_velto")));
    nicknameLabel->setText(qh::cappedText(result->username()));
    // simplified() folds newlines into spaces, so the last message stays on one line.
    m_desc = result->text().simplified();
    elideDesc();
    timeLabel->setText(TimeStamp::TimePromptWithTimeStamp(result->ctime()));
    badgeNumberLabel->setVisible(result->isnew() > 0);
    // The mark is raised above the avatar, which it overlaps.
    badgeNumberLabel->raise();
}

// --- Blocked user row ----------------------------------------------------------------------

QSNShieldindListCell::QSNShieldindListCell(const QString &reuseIdentifier, QWidget *parent)
    : qh::TableViewCell(reuseIdentifier, parent)
{
    avatarView = new qh::ImageView(this);
    avatarView->setContentMode(qh::ImageView::ContentMode::AspectFill);
    avatarView->setBackgroundColor(QColor(238, 238, 238));
    nicknameLabel = makeLabel(this, 16, QColor(51, 51, 51));
    removePBButton = new QPushButton(QStringLiteral("解除屏蔽"), this);
    removePBButton->setFocusPolicy(Qt::NoFocus);
    removePBButton->setCursor(Qt::PointingHandCursor);
    awakeFromNib();
}

void QSNShieldindListCell::awakeFromNib()
{
    setSelectionStyle(SelectionStyle::None);
    setSeparatorLeftInset(12);
    removePBButton->setStyleSheet(QStringLiteral(
        "QPushButton{border:0.5px solid rgb(221,221,221);border-radius:15px;background:white;"
        "color:rgb(238,85,88);font-size:14px;}"
        "QPushButton:pressed{background:rgb(245,245,245);}"));
    connect(removePBButton, &QPushButton::clicked, this, [this] { _removesh(); });
    resizeEvent(nullptr);
}

void QSNShieldindListCell::resizeEvent(QResizeEvent *event)
{
    if (event)
        qh::TableViewCell::resizeEvent(event);
    const int w = width();
    const int h = height();
    const int side = 45;
    avatarView->setGeometry(12, (h - side) / 2, side, side);
    avatarView->setCornerRadius(side / 2.0);
    removePBButton->setGeometry(w - 12 - 84, (h - 30) / 2, 84, 30);
    // The 108 kept free is the button's 84 plus its 12 margin and 12 of space.
    nicknameLabel->setGeometry(12 + side + 12, 0, qMax(0, w - (12 + side + 12) - 108), h);
}

void QSNShieldindListCell::_removesh()
{
    // Without a block set, the tap does nothing.
    if (m_shieldindListButtonBlock)
        m_shieldindListButtonBlock(indexPaht);
}
