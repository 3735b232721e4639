/*
 * Builds the chat rows: a bubble view that paints a named picture stretched to its size, a picture
 * button that shows a given image or loads one from a URL, and the chat cell that lays out avatar,
 * bubble, text label and failed-send mark. The left and right cells set result and then place
 * avatar, bubble and state mark in that order, since each position is computed from the frame
 * placed before it. cellHieght and placeBubble both measure text through chatTextHieght, so a
 * row's height and its bubble agree. A phone number tapped in the text opens an action sheet to
 * call or copy it.
 */
#include "community/messages/qsnchatcell.h"

#include "platform/views/pictures.h"
#include "platform/kits/phoneapplication.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/actionsheet.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/imageloader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>

Q_DECLARE_LOGGING_CATEGORY(lcMessages)

namespace {
const QString kLeftBubble = QStringLiteral("talk_qipao1-1");
const QString kRightBubble = QStringLiteral("talk_qipao2.png");
const QString kErrorMark = QStringLiteral("icon40_error");
const QString kPlaceholder = QStringLiteral("icon140_velto");
} // namespace

// --- QSNChatBubbleView ---------------------------------------------------------

QSNChatBubbleView::QSNChatBubbleView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void QSNChatBubbleView::setImageName(const QString &name)
{
    // Repaints only on a real change of name.
    if (m_name == name)
        return;
    m_name = name;
    update();
}

void QSNChatBubbleView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    qh::Pictures::drawStretched(p, m_name, QRectF(rect()));
}

// --- QSNPictureButton ----------------------------------------------------------

QSNPictureButton::QSNPictureButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void QSNPictureButton::setPicture(const QImage &image)
{
    // Cancelling the pending load first keeps it from replacing the picture set here.
    if (m_ticket) {
        qh::ImageLoader::shared()->cancel(m_ticket);
        m_ticket = 0;
    }
    m_url.clear();
    m_image = image;
    update();
}

void QSNPictureButton::setPictureUrl(const QUrl &url, const QImage &placeholder)
{
    if (m_ticket) {
        qh::ImageLoader::shared()->cancel(m_ticket);
        m_ticket = 0;
    }
    m_url = url;
    m_image = placeholder;
    // The placeholder shows at once; an empty URL stops here and keeps it.
    update();
    if (url.isEmpty())
        return;
    // A reused row may be given another record before this load ends; the
    // URL check keeps the older picture from landing on it.
    m_ticket = qh::ImageLoader::shared()->load(url, this, [this](const qh::ImageResult &r) {
        // A failed load also keeps the placeholder.
        if (r.url != m_url || !r.ok())
            return;
        m_image = r.image;
        update();
    });
}

void QSNPictureButton::setCornerRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void QSNPictureButton::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r = rect();
    // A radius of 0 or less draws the image square.
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(r, m_radius, m_radius);
        p.setClipPath(clip);
    }
    p.drawImage(r, m_image);
}

// --- QSNChatCell -----------------------------------------------------------------

QSNChatCell::QSNChatCell(const QString &reuseIdentifier, QWidget *parent)
    : qh::TableViewCell(reuseIdentifier, parent)
{
    setSelectionStyle(SelectionStyle::None);
    _configuse();
}

QSNChatCell::~QSNChatCell()
{
    // Dismisses a sheet this cell opened that is still up.
    if (m_sheet)
        m_sheet->dismiss();
}

void QSNChatCell::_configuse()
{
    setBackgroundColor(Qt::transparent);
    setShowsSeparator(false);

    avatarButton = new QSNPictureButton(contentView());

    chatBackgroundView = new QSNChatBubbleView(contentView());
    // Zero size until placeBubble sizes it to the text.
    chatBackgroundView->setGeometry(0, 0, 0, 0);

    chatTextLabel = new ::TRKLabel(QRectF(), chatBackgroundView);
    QFont font = chatTextLabel->font();
    font.setPointSizeF(14);
    chatTextLabel->setFont(font);
    chatTextLabel->setTRKLabelDelegate(this);

    msgStateView = new QSNPictureButton(contentView());
    msgStateView->hide();
    msgStateView->setCursor(Qt::PointingHandCursor);
    // A tap on the failed mark goes through _msgResend to the block set on the cell; with none set
    // it does nothing.
    connect(msgStateView, &QAbstractButton::clicked, this, [this] { _msgResend(); });
}

qreal QSNChatCell::avatarSide()
{
    const float h = float(qh::ScreenMetrics::height());
    // Same scaling as the list rows: 30 points up to a 568-high screen's ratio, about 35.2 on a
    // 667-high screen.
    const float k = h > 480 ? h / 568.0f : 1.0f;
    return qreal(30.0f * k);
}

QSizeF QSNChatCell::chatTextHieght(const QSNMyMessageResult &record)
{
    // No text takes no room (a layout would still give it one empty line).
    if (record.text().isEmpty())
        return {};
    const qreal w = qh::ScreenMetrics::width();
    // Text wraps at the screen width divided by 1.8, e.g. about 208 points on a 375-wide screen,
    // with the full width as the height limit.
    return ::TRKLabel::getTextSize(record.text(), QSizeF(w / 1.8, w));
}

QSizeF QSNChatCell::cellHieght(const QSNMyMessageResult &record)
{
    const QSizeF text = chatTextHieght(record);
    // Text under 30 high, empty text included, gives a fixed 60; otherwise text plus 40, e.g.
    // 50-high text gives 90.
    const qreal height = text.height() + 10 < 40 ? 60 : text.height() + 40;
    return {text.width(), height};
}

void QSNChatCell::placeAvatar(qreal x)
{
    const qreal side = avatarSide();
    m_avatarFrame = QRectF(x, 10, side, side);
    avatarButton->setGeometry(m_avatarFrame.toRect());
    avatarButton->setCornerRadius(side / 2);
    // No record, or an empty avatar URL, leaves the placeholder showing.
    avatarButton->setPictureUrl(result ? result->avatar() : QUrl(), qh::Pictures::image(kPlaceholder));
}

void QSNChatCell::placeBubble(const QString &imageName, qreal x, qreal labelX, const QColor &textColor)
{
    const QSizeF text = result ? chatTextHieght(*result) : QSizeF();
    // At least 60 wide and 25 high: text 30 wide gives 60, text 100 wide gives 130; otherwise text
    // height plus 20.
    const qreal bw = text.width() < 40 ? 60 : text.width() + 30;
    const qreal bh = text.height() + 20 < 25 ? 25 : text.height() + 20;
    chatBackgroundView->setImageName(imageName);
    m_bubbleFrame = QRectF(x, 10, bw, bh);
    chatBackgroundView->setGeometry(m_bubbleFrame.toRect());
    // The label is a child of the bubble view, so labelX and 10 are measured inside the bubble,
    // not the row.
    m_labelFrame = QRectF(labelX, 10, text.width(), text.height());
    // One pixel more so the drawn text never wraps a word sooner than measured.
    chatTextLabel->setGeometry(int(labelX), 10, int(std::ceil(text.width())) + 1, int(std::ceil(text.height())));
    chatTextLabel->setText(result ? result->text() : QString());
    chatTextLabel->setAttributedTextColor(textColor);
    chatTextLabel->reload();
    chatTextLabel->update();
}

void QSNChatCell::placeStateMark(qreal x)
{
    if (!result)
        return;
    // State 0 shows the failed mark and state 1 hides it; any other state leaves the mark as the
    // reused cell last had it.
    if (result->state() == 0) {
        msgStateView->setPicture(qh::Pictures::image(kErrorMark));
        // A 20 by 20 mark whose vertical centre is level with the bubble's.
        m_stateFrame = QRectF(x, m_bubbleFrame.center().y() - 10, 20, 20);
        msgStateView->setGeometry(m_stateFrame.toRect());
        msgStateView->show();
        msgStateView->raise();
    } else if (result->state() == 1) {
        msgStateView->hide();
    }
}

void QSNChatCell::_msgResend()
{
    if (m_chatCellMsgStateButtonBlock)
        m_chatCellMsgStateButtonBlock();
}

void QSNChatCell::TRKLabel(::TRKLabel *, const QString &number)
{
    // The sheet lists cancel first, so in the handler index 1 is the call and index 2 the copy.
    const QString title = QStringLiteral("%1\n可能是一个电话号码，你可以").arg(number);
    auto *sheet = new qh::ActionSheet(title, QStringLiteral("取消"), {QStringLiteral("呼叫"), QStringLiteral("复制")},
                                      qh::ActionSheet::CancelFirst);
    // The window is held weakly because the handler may run after it has gone.
    QPointer<QWidget> host(window());
    sheet->setHandler([number, host](int index) {
        if (index == 1) {
            // A desktop has no phone to call with: without a word the tap
            // would seem lost, as it would for a store's page.
            if (!qh::PhoneApplication::sharedApplication()->openURL(QUrl(QStringLiteral("tel://%1").arg(number))))
                qh::AlertView::show(QStringLiteral("提示"),
                                    QStringLiteral("这台电脑上没有电话，无法呼叫 %1。可以复制号码，在手机上拨打。").arg(number),
                                    QStringLiteral("知道了"), {}, {}, host);
        } else if (index == 2) {
            if (QClipboard *clipboard = QGuiApplication::clipboard())
                clipboard->setText(number);
        }
    });
    // Kept so the destructor can dismiss the sheet if it is still open.
    m_sheet = sheet;
    sheet->show(window());
}

// --- Left and right ------------------------------------------------------------------

void QSNLeftChatCell::setCellData(const QSNMyMessageResultPtr &record)
{
    // Order matters: the bubble is placed from the avatar's frame and the state mark from the
    // bubble's.
    result = record;
    setAvatarFrame();
    setBackgroundFrame();
    setChatFrame();
}

void QSNLeftChatCell::setAvatarFrame()
{
    // The avatar sits 10 points in from the row's left edge.
    placeAvatar(10);
}

void QSNLeftChatCell::setBackgroundFrame()
{
    placeBubble(kLeftBubble, avatarFrame().right() + 5, 20, QColor(53, 60, 70));
}

void QSNLeftChatCell::setChatFrame()
{
    // The failed mark goes 10 points to the right of a received bubble.
    placeStateMark(bubbleFrame().right() + 10);
}

void QSNRightChatCell::setCellData(const QSNMyMessageResultPtr &record)
{
    result = record;
    setAvatarFrame();
    setBackgroundFrame();
    setChatFrame();
}

void QSNRightChatCell::setAvatarFrame()
{
    // The avatar sits 10 points in from the right edge: on a 375-wide, 568-high screen it spans
    // 335 to 365.
    placeAvatar(qh::ScreenMetrics::width() - avatarSide() - 10);
}

void QSNRightChatCell::setBackgroundFrame()
{
    const QSizeF text = result ? chatTextHieght(*result) : QSizeF();
    // The width rule repeats placeBubble's so the left edge can be found; with that avatar and
    // 100-wide text, bw is 130 and the bubble starts at 365 − 30 − 130 − 5 = 200.
    const qreal bw = text.width() < 40 ? 60 : text.width() + 30;
    // maxX of the avatar less its side: the bubble ends 5 points before it.
    placeBubble(kRightBubble, avatarFrame().right() - avatarSide() - bw - 5, 12, Qt::white);
}

void QSNRightChatCell::setChatFrame()
{
    // The mark goes 25 points left of a sent bubble, leaving 5 between the 20-wide mark and the
    // bubble.
    placeStateMark(bubbleFrame().left() - 25);
}
