/*
 * Lays out one comment row and sends its like. setCell binds a result and starts a new like
 * serial; the first tap raises the shown count at once and sends a praise order through QSNChange,
 * whose callback takes the like back only while the cell lives and still shows the same binding.
 * heightForComment measures with the same font, insets and capped text as resizeEvent and setCell
 * use, so the three must change together.
 */
#include "reading/comments/qsncomemntlistcell.h"

#include "reading/comments/qsncommentlistmodel.h"
#include "platform/views/pictures.h"

#include "core/qsnchange.h"
#include "core/appuserinformation.h"
#include "core/qsnnetworkrequest.h"
#include "core/qsnreplyenvelope.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/label.h"
#include "platform/widgets/progresshud.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {

constexpr int kMargin = 12;
constexpr int kAvatar = 40;
// 12 + 40 + 10 = 62: text starts right of the avatar with a 10 px gap.
constexpr int kTextLeft = kMargin + kAvatar + 10;
// Below the name (12 to 32) and the time (34 to 52).
constexpr int kTextTop = 56;
constexpr int kContentPixelSize = 15;

// One font for drawing and for heightForComment, so measured and shown text wrap alike.
QFont contentFont()
{
    QFont font;
    font.setPixelSize(kContentPixelSize);
    return font;
}

} // namespace

QSNComemntListCell::QSNComemntListCell(const QString &reuseIdentifier, QWidget *parent)
    : qh::TableViewCell(reuseIdentifier, parent)
{
    m_avatarView = new qh::ImageView(this);
    m_nicknameLabel = new qh::Label(this);
    m_nicknameLabel->setStyleSheet(QStringLiteral("color:#4a6a9a;font-size:14px;"));
    m_timeLabel = new qh::Label(this);
    m_timeLabel->setStyleSheet(QStringLiteral("color:#999999;font-size:12px;"));
    m_commentView = new QWidget(this);
    m_contentLabel = new qh::Label(m_commentView);
    m_contentLabel->setWordWrap(true);
    m_contentLabel->setFont(contentFont());
    m_contentLabel->setStyleSheet(QStringLiteral("color:#333333;"));
    m_contentLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_likeBtn = new QPushButton(this);
    m_likeBtn->setCheckable(true);
    m_likeBtn->setFlat(true);
    m_likeBtn->setFocusPolicy(Qt::NoFocus);
    m_likeBtn->setCursor(Qt::PointingHandCursor);
    m_likeBtn->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"));
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(qh::Pictures::image(QStringLiteral("icon32_like"))), QIcon::Normal, QIcon::Off);
    icon.addPixmap(QPixmap::fromImage(qh::Pictures::image(QStringLiteral("icon32_like_on"))), QIcon::Normal, QIcon::On);
    m_likeBtn->setIcon(icon);
    m_likeBtn->setIconSize(QSize(16, 16));
    m_likeLabel = new qh::Label(this);
    m_likeLabel->setStyleSheet(QStringLiteral("color:#999999;font-size:12px;"));
    connect(m_likeBtn, &QPushButton::clicked, this, [this] {
        // The selected look follows the like state, not every click.
        m_likeBtn->setChecked(m_num > 0);
        clicklikeButton();
    });
    setSelectionStyle(SelectionStyle::None);
    // The avatar's place is fixed here once; resizeEvent only moves the parts that depend on
    // width.
    awakeFromNib();
}

void QSNComemntListCell::awakeFromNib()
{
    m_avatarView->setGeometry(kMargin, kMargin, kAvatar, kAvatar);
    m_avatarView->setCornerRadius(kAvatar / 2.0);
}

void QSNComemntListCell::resizeEvent(QResizeEvent *event)
{
    qh::TableViewCell::resizeEvent(event);
    const int w = width();
    m_nicknameLabel->setGeometry(kTextLeft, kMargin, w - kTextLeft - 90, 20);
    m_timeLabel->setGeometry(kTextLeft, kMargin + 22, w - kTextLeft - 90, 18);
    m_likeLabel->setGeometry(w - kMargin - 40, kMargin, 40, 20);
    m_likeBtn->setGeometry(w - kMargin - 40 - 26, kMargin - 2, 24, 24);
    // Example: a 120 px cell gives a text box of 120 - 56 - 6 = 58 px.
    m_commentView->setGeometry(kTextLeft, kTextTop, w - kTextLeft - kMargin, height() - kTextTop - kMargin / 2);
    m_contentLabel->setGeometry(m_commentView->rect());
}

qreal QSNComemntListCell::heightForComment(const QString &comment, qreal width)
{
    // Example: width 375 gives 375 - 62 - 12 = 301 px; the floor of 40 keeps very narrow widths
    // measurable.
    const int textWidth = qMax(40, int(width) - kTextLeft - kMargin);
    const QFontMetrics metrics(contentFont());
    // The huge height leaves only the width to limit wrapping.
    const QRect box = metrics.boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap | Qt::AlignLeft,
                                           qh::cappedText(comment));
    // Top offset plus text plus bottom margin, never under 80; a 40 px text gives 56 + 40 + 12 =
    // 108.
    return qMax<qreal>(kTextTop + box.height() + kMargin, 80);
}

void QSNComemntListCell::setCell(const QSharedPointer<QSNCommentListResult> &result)
{
    _result = result;
    // Bumped even for a null result, so replies to a like made under the old binding no longer
    // match and cannot undo this one.
    ++m_likeSerial;
    if (!result)
        return;
    m_avatarView->setImageUrl(result->avatar(), qh::Pictures::image(QStringLiteral("pic_default")));
    m_timeLabel->setText(result->ctime());
    m_nicknameLabel->setText(qh::cappedText(result->username()));
    m_contentLabel->setText(qh::cappedText(result->comment()));
    m_likeLabel->setText(result->praise_num());
    // A reused cell starts unliked, with the count the result reports.
    m_likeBtn->setChecked(false);
    m_num = 0;
}

void QSNComemntListCell::clicklikeButton()
{
    m_num += 1;
    // Only the first tap of this binding sends; the label counts up at once, e.g. "7" becomes "8".
    if (m_num == 1) {
        const QString before = m_likeLabel->text();
        m_likeLabel->setText(QString::asprintf("%d", int(TRKModel::integerReading(before)) + 1));
        m_likeBtn->setChecked(true);
        // The shown count before the like, kept for undoLike if the service refuses it.
        m_likeLabel->setProperty("countBeforeLike", before);
        sendRequsetChangeNum();
        return;
    }
    qh::ProgressHud::showSuccess(QStringLiteral("已经点过赞了"));
}

void QSNComemntListCell::undoLike(const QString &previousCount)
{
    m_likeLabel->setText(previousCount);
    m_likeBtn->setChecked(false);
    m_num = 0;
}

void QSNComemntListCell::sendRequsetChangeNum()
{
    if (!_result)
        return;
    QVariantMap parameters{{QStringLiteral("token"), AppUserInformation::shareUserInformation()->GetToken()}};
    if (!_result->id().isEmpty())
        parameters.insert(QStringLiteral("id"), _result->id());
    if (!_result->docid().isEmpty())
        parameters.insert(QStringLiteral("docid"), _result->docid());
    // Captured now, so the callback restores the count as it was before this like.
    const QString before = m_likeLabel->property("countBeforeLike").toString();
    QPointer<QSNComemntListCell> self(this);
    // Compared in the callback against the cell's serial at reply time.
    const quint64 serial = m_likeSerial;
    QSNChange::Order order;
    order.url = qh::AppConfig::instance().contentUrl(QStringLiteral("Comment&a=praise"));
    order.parameters = parameters;
    order.key = QStringLiteral("praise\n%1\n%2").arg(_result->docid(), _result->id());
    order.page = window();
    // A like the service did not take is taken back on the row that still
    // shows that comment; the path tells why.
    order.acted = [self, serial, before](const QSNChange::Outcome &outcome) {
        qCDebug(lcApp) << "Comment&a=praise" << QSNReplyEnvelope::errcode(outcome.reply);
        if (!outcome.taken() && self && self->m_likeSerial == serial)
            self->undoLike(before);
    };
    // A taken like tells the user nothing; anything else gets the default telling for its outcome.
    order.told = [](const QSNChange::Outcome &outcome) {
        return outcome.taken() ? QSNChange::Told::nothing() : QSNChange::defaultTold(outcome);
    };
    QSNChange::send(std::move(order));
}
