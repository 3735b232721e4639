#include "qsnauthorcell.h"

#include "core/appuserinformation.h"
#include "core/qsnchange.h"
#include "core/qsnfollowrequest.h"
#include "core/qsnreplyenvelope.h"
#include "core/qsnupdatedatas.h"
#include "platform/base/logging.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/progresshud.h"
#include "ui/rowkit.h"
#include "ui/uimetrics.h"
#include "platform/views/pictures.h"

#include <QAbstractButton>
#include <QPointer>
#include <QSet>

namespace {

// The follow (or unfollow) of `uid` on the path of requests that change
// data, from `page`. `done` hears whether the service took it, and when it
// did not, what the user was told; `ended` runs once it is no longer out.
// A refusal or failure is told; a follow taken says nothing here (the
// button shows it), and shows on every page that shows the author.
void sendFollowRequest(bool follow, const QString &uid, QObject *page, const std::function<void()> &ended,
                       const std::function<void(bool ok)> &done = {})
{
    QSNChange::Order order = QSNChange::followOrder(follow, uid);
    order.page = qobject_cast<QWidget *>(page);
    order.acted = [follow, done](const QSNChange::Outcome &outcome) {
        const QString action = follow ? QSNFollowRequest::kFollowAction : QSNFollowRequest::kUnfollowAction;
        qCInfo(lcApp) << action << outcome.message;
        if (done)
            done(outcome.taken());
    };
    order.told = [](const QSNChange::Outcome &outcome) {
        return outcome.taken() ? QSNChange::Told::nothing() : QSNChange::defaultTold(outcome);
    };
    order.ended = ended;
    QSNChange::send(std::move(order));
}

// The rows alive to show whether a follow of their author is out.
QSet<QSNAuthorCell *> &liveRows()
{
    static auto *rows = new QSet<QSNAuthorCell *>;
    return *rows;
}
bool rowRequestOutFor(const QString &uid)
{
    return QSNChange::out(QSNChange::followOrder(true, uid).key) || QSNChange::out(QSNChange::followOrder(false, uid).key);
}
void showRowRequestsOut()
{
    for (QSNAuthorCell *row : std::as_const(liveRows()))
        row->showRequestOut();
}

} // namespace

namespace QSNgzRequest {

namespace {
// What the user's latest request on a button asks for, while one is out.
constexpr char kFollowAsked[] = "qsnFollowAsked";
} // namespace

void showFollowState(QAbstractButton *button, bool following)
{
    if (!button)
        return;
    const QVariant asked = button->property(kFollowAsked);
    button->setChecked(asked.isValid() ? asked.toBool() : following);
}

void setGZRequest(QAbstractButton *button, const QString &uid, const std::function<void(bool following)> &confirmed)
{
    if (!button)
        return;
    button->setCheckable(true);
    const bool wasFollowing = button->isChecked();
    // One request per tap: while the button's follow (or unfollow) is out,
    // a tap that asks for it again sends nothing (a reply that fills the
    // page meanwhile may have put the button back to what the service said
    // before). The other request, which the user asked for since, goes.
    const char *const kOut = wasFollowing ? "qsnUnfollowOut" : "qsnFollowOut";
    if (button->property(kOut).toBool())
        return;
    button->setProperty(kOut, true);
    button->setProperty(kFollowAsked, !wasFollowing);
    QPointer<QAbstractButton> sender(button);
    const auto ended = [sender, kOut] {
        if (!sender)
            return;
        sender->setProperty(kOut, false);
        if (!sender->property("qsnFollowOut").toBool() && !sender->property("qsnUnfollowOut").toBool())
            sender->setProperty(kFollowAsked, QVariant());
    };
    // A follow that did not happen is said, or the flipped button would
    // claim it did.
    sendFollowRequest(!wasFollowing, uid, button->window(), ended, [confirmed, wasFollowing](bool ok) {
        if (confirmed)
            confirmed(ok ? !wasFollowing : wasFollowing);
    });
    button->setChecked(!wasFollowing);
}

void setMessageRequest(QAbstractButton *button, const QString &uid)
{
    sendFollowRequest(true, uid, button ? button->window() : nullptr, {});
}

} // namespace QSNgzRequest

QSNAuthorCell::QSNAuthorCell(const QString &reuseIdentifier, QWidget *parent)
    : qh::TableViewCell(reuseIdentifier, parent)
{
    avatarView = new qh::ImageView(contentView());
    avatarView->setGeometry(13, 10, 50, 50);
    avatarView->setContentMode(qh::ImageView::ContentMode::AspectFill);
    avatarView->setImage(qh::Pictures::image(QStringLiteral("icon140_velto")));
    nameLabel = new RowTextView(15, contentView());
    nameLabel->setColor(QColor(51, 51, 51));
    descLabel = new RowTextView(12, contentView());
    descLabel->setColor(QColor(153, 153, 153));
    followButton = new RowImageButton(contentView());
    followButton->setImageName(QStringLiteral("btn130_add"));
    setSelectionStyle(SelectionStyle::None);
    setSeparatorLeftInset(13);
    resize(int(UIMetrics::screenWidth()), int(kHeight));
    awakeFromNib();
    liveRows().insert(this);
}

QSNAuthorCell::~QSNAuthorCell()
{
    liveRows().remove(this);
}

void QSNAuthorCell::showRequestOut()
{
    followButton->setEnabled(!m_result || !rowRequestOutFor(m_result->uid()));
}

void QSNAuthorCell::awakeFromNib()
{
    avatarView->setCornerRadius(avatarView->height() / 2.0);
    avatarView->setBorder(0.4, QColor(221, 221, 221));
    connect(followButton, &QAbstractButton::clicked, this, [this] { __followClickEvents(followButton); });
}

void QSNAuthorCell::setCell(const QSNDefaultResultPtr &result)
{
    m_result = result;
    if (!result)
        return;
    const QImage placeholder = qh::Pictures::image(QStringLiteral("icon140_velto"));
    if (result->headimgurl().isEmpty()) {
        avatarView->cancelLoad();
        avatarView->setImage(placeholder);
    } else {
        avatarView->setImageUrl(result->headimgurl(), placeholder);
    }
    nameLabel->setText(result->nickname());
    descLabel->setText(result->profile());
    followButton->setText(QString());
    followButton->setImageName(result->followed() ? QStringLiteral("btn130_add_on") : QStringLiteral("btn130_add"));
    showRequestOut();
}

void QSNAuthorCell::__followClickEvents(QAbstractButton *sender)
{
    Q_UNUSED(sender)
    if (!m_result)
        return;
    if (m_result->followed()) {
        auto *alert = new qh::AlertView(QStringLiteral("温馨提示"),
                                        QStringLiteral("确定不再关注%1").arg(m_result->nickname()),
                                        QStringLiteral("取消"), {QStringLiteral("确定")});
        // The answer acts on the row as it stood when the user was asked:
        // behind the alert the cell may be given another row, or go.
        const QSNDefaultResultPtr record = m_result;
        const std::function<void()> block = m_authorFollowButtonClickBlock;
        const QPointer<QObject> page = m_viewController;
        alert->setHandler([record, block, page](int buttonIndex) {
            if (buttonIndex == 1)
                sendFollow(record, block, page);
        });
        alert->show(window());
        return;
    }
    _cancelFollow();
}

void QSNAuthorCell::_cancelFollow()
{
    sendFollow(m_result, m_authorFollowButtonClickBlock, m_viewController);
}

void QSNAuthorCell::sendFollow(const QSNDefaultResultPtr &record, const std::function<void()> &block, QObject *page)
{
    if (!AppUserInformation::shareUserInformation()->isLoginWithViewController(page))
        return;
    if (!record)
        return;
    // The row shows the author's state until the answer; meanwhile its
    // button is off, and a tap that still comes (an alert answered late)
    // sends the same follow (or unfollow) no second time.
    const bool follow = !record->followed();
    if (QSNChange::out(QSNChange::followOrder(follow, record->uid()).key))
        return;
    QSNUpdateDatas::updateManager()->setIsUpdateDatas(true);
    sendFollowRequest(follow, record->uid(), page, showRowRequestsOut, [block](bool ok) {
        if (!ok)
            return;
        QSNUpdateDatas::updateManager()->setIsUpdateDatas(true);
        if (block)
            block();
    });
    showRowRequestsOut();
}

void QSNAuthorCell::resizeEvent(QResizeEvent *event)
{
    qh::TableViewCell::resizeEvent(event);
    layoutRow();
}

void QSNAuthorCell::layoutRow()
{
    const int w = width();
    const int textWidth = w - 73 - 13 - 65 - 8;
    nameLabel->setGeometry(73, 13, textWidth, 22);
    descLabel->setGeometry(73, 38, textWidth, 18);
    followButton->setGeometry(w - 13 - 65, 22, 65, 26);
}
