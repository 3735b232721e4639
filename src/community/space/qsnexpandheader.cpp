/*
 * Builds the author space header: a blurred avatar picture behind the top of a scroll view's
 * content that stretches when the list is pulled down, the avatar, name, summary, follow button
 * and counts laid over it, and a row version of the same follow control.
 * QSNExpandHeader::expandWithScrollView must run before setModel, since it creates the picture and
 * the header view, reserves the top inset and starts following the content offset. setModel then
 * loads the picture with a blur callback and fills the header on a later event-loop turn. Both
 * follow buttons go through the login check, a confirmation alert before an unfollow, and
 * QSNgzRequest. Follow state is shared through QSNChangeState::followChanged and written back into
 * the record's followed field.
 */
#include "qsnexpandheader.h"

#include "qsnspacemodel.h"

#include "pageparts/rows/qsnauthorcell.h"
#include "platform/views/pictures.h"
#include "core/qsnchange.h"
#include "core/appuserinformation.h"
#include "core/qscommon.h"
#include "core/qsnupdatedatas.h"
#include "platform/base/theme.h"
#include "platform/kits/analytics.h"
#include "platform/views/gestures.h"
#include "platform/views/navigationstack.h"
#include "platform/views/page.h"
#include "platform/views/scrollview.h"
#include "platform/widgets/imageeffects.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/label.h"
#include "ui/rowkit.h"
#include "ui/uimetrics.h"

#include <QPushButton>
#include <QTimer>

namespace {

const QString kAlertTitle = QStringLiteral("温馨提示");
const QString kUnfollowQuestion = QStringLiteral("确定不再关注%1");

// Used by the name, the summary, the counts and the captions; the font size is in points for
// RowText::font.
QLabel *whiteLabel(QWidget *parent, qreal points, bool bold = false)
{
    auto *label = new qh::Label(parent);
    label->setFont(RowText::font(points, bold));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The radius is read from the button's current height, so the button must be sized first: the
// constructor resizes followBtn to 86×28 before calling this, which gives a 14px radius.
void styleFollowButton(QPushButton *button)
{
    // Round, clear, with a thin white border; the title says the state.
    button->setCheckable(true);
    button->setStyleSheet(QStringLiteral(
        "QPushButton{background:transparent;color:white;border:0.5px solid white;border-radius:%1px;font-size:13px;}")
                              .arg(button->height() / 2));
}

void titleFollowButton(QPushButton *button)
{
    // Checked means followed; this runs again on each toggle and after each state change, so the
    // title never lags the check state.
    button->setText(button->isChecked() ? QStringLiteral("已关注") : QStringLiteral("+ 关注"));
}

} // namespace

// --- QSNSpaceHeaderView ---------------------------------------------------------

QSNSpaceHeaderView::QSNSpaceHeaderView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    headerView = new qh::ImageView(this);
    headerView->setObjectName(QStringLiteral("QSNSpaceAvatar"));
    headerView->setContentMode(qh::ImageView::ContentMode::AspectFill);
    nameLabel = whiteLabel(this, 17, true);
    peopleLabel = new qh::Label(this);
    peopleLabel->setFont(RowText::font(11));
    peopleLabel->setAlignment(Qt::AlignCenter);
    peopleLabel->setStyleSheet(QStringLiteral("QLabel{background:rgb(255,185,0);color:white;border-radius:10px;padding:0 6px;}"));
    // Stays hidden unless setModel gets a non-empty verify_flag.
    peopleLabel->hide();
    summaryLabel = whiteLabel(this, 14);
    summaryLabel->setWordWrap(true);
    summaryLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    moreBtn = new QPushButton(QStringLiteral("更多"), this);
    moreBtn->setFlat(true);
    moreBtn->hide();
    followBtn = new QPushButton(this);
    followBtn->setObjectName(QStringLiteral("QSNSpaceFollowButton"));
    followBtn->setCursor(Qt::PointingHandCursor);
    followBtn->setFocusPolicy(Qt::NoFocus);
    followBtn->resize(86, 28);
    styleFollowButton(followBtn);
    titleFollowButton(followBtn);
    connect(followBtn, &QAbstractButton::toggled, followBtn, [this] { titleFollowButton(followBtn); });
    connect(followBtn, &QAbstractButton::clicked, this, [this] {
        // The button's own toggle is undone: the follow request flips it.
        followBtn->setChecked(!followBtn->isChecked());
        followTapped();
    });
    // A follow of this author taken anywhere (an article, a list) shows here.
    connect(QSNChangeState::instance(), &QSNChangeState::followChanged, this, [this](const QString &uid, bool following) {
        // Only events for the shown author's uid count; passing the record's current state as
        // `before` makes followConfirmed fire only when the state really changes.
        if (m_model && !uid.isEmpty() && m_model->uid == uid)
            followConfirmation(m_model->isFollowed())(following);
    });
    // Private messages have no action here.
    SXBtn = new QPushButton(this);
    SXBtn->hide();
    docNum = whiteLabel(this, 16, true);
    followNum = whiteLabel(this, 16, true);
    praiseNum = whiteLabel(this, 16, true);
    // The captions must stay in the order of docNum, followNum and praiseNum, because layoutViews
    // pairs them by index.
    for (const QString &caption : {QStringLiteral("文章"), QStringLiteral("阅读"), QStringLiteral("点赞")}) {
        QLabel *label = whiteLabel(this, 11);
        label->setText(caption);
        m_captions.append(label);
    }
    for (QLabel *l : {docNum, followNum, praiseNum})
        l->setTextFormat(Qt::RichText);
    layoutViews();
}

QSNSpaceHeaderView *QSNSpaceHeaderView::loadView()
{
    return new QSNSpaceHeaderView;
}

QSNSpaceHeaderView *QSNSpaceHeaderView::modelViewWithModel(QSNSpaceModel *model)
{
    QSNSpaceHeaderView *view = loadView();
    view->setModel(model);
    return view;
}

void QSNSpaceHeaderView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutViews();
}

void QSNSpaceHeaderView::setSummaryHeight(qreal height)
{
    m_summaryHeight = height;
    layoutViews();
}

void QSNSpaceHeaderView::layoutViews()
{
    // Before the widget has a size, the screen width and a height of 320 are used. With 320 and a
    // folded summary of 38: counts at 268, follow row at 224, summary at 178, name at 148, and the
    // avatar top at 148 - 8 - 72 = 68.
    const qreal W = width() > 0 ? width() : UIMetrics::screenWidth();
    const qreal bottom = height() > 0 ? height() : 320;
    // Counts at the foot, the rest stacked upwards from the summary.
    const qreal countsTop = bottom - 52;
    const qreal followTop = countsTop - 44;
    const qreal summaryTop = followTop - 8 - m_summaryHeight;
    const qreal nameTop = summaryTop - 30;
    const qreal avatar = 72;
    headerView->setGeometry(QRectF(W / 2 - avatar / 2, nameTop - 8 - avatar, avatar, avatar).toRect());
    headerView->setCornerRadius(avatar / 2);
    headerView->setBorder(2, Qt::white);
    // The name is as wide as its text plus 4, capped at W - 120 so the badge still fits to its
    // right.
    const qreal nameWidth = qMin(W - 120, nameLabel->fontMetrics().horizontalAdvance(nameLabel->text()) + 4.0);
    nameLabel->setGeometry(QRectF(W / 2 - nameWidth / 2, nameTop, nameWidth, 24).toRect());
    const int badgeWidth = peopleLabel->fontMetrics().horizontalAdvance(peopleLabel->text()) + 14;
    // The badge starts 6 points right of the name's right edge; the extra 14 covers the 6px side
    // padding of its style sheet, plus 2.
    peopleLabel->setGeometry(QRectF(W / 2 + nameWidth / 2 + 6, nameTop + 2, badgeWidth, 20).toRect());
    summaryLabel->setGeometry(QRectF(23, summaryTop, W - 47, m_summaryHeight).toRect());
    // Sits on the bottom-right corner of the summary, so it moves with setSummaryHeight.
    moreBtn->setGeometry(QRectF(W - 60, summaryTop + m_summaryHeight - 20, 40, 20).toRect());
    followBtn->move(int(W / 2 - followBtn->width() / 2), int(followTop + 6));
    const qreal third = W / 3;
    const QList<QLabel *> counts{docNum, followNum, praiseNum};
    // Three equal columns, each holding a count with its caption 24 points below.
    for (int i = 0; i < 3; ++i) {
        counts.at(i)->setGeometry(QRectF(third * i, countsTop, third, 24).toRect());
        m_captions.at(i)->setGeometry(QRectF(third * i, countsTop + 24, third, 16).toRect());
    }
}

QString QSNSpaceHeaderView::setLabelAttributedString(const QString &text)
{
    // Empty text gives an empty string, and the label then shows nothing.
    if (text.isEmpty())
        return {};
    // Every character but the last is the body: "12篇" gives body "12" and unit "篇". Both parts are
    // HTML-escaped before they go into the markup.
    const QString body = qh::cappedText(text.left(text.size() - 1), 64).toHtmlEscaped();
    const QString unit = text.right(1).toHtmlEscaped();
    return QStringLiteral("%1<span style=\"font-family:Arial;font-size:14px;font-weight:normal\">%2</span>").arg(body, unit);
}

void QSNSpaceHeaderView::setModel(QSNSpaceModel *model)
{
    m_model = model;
    if (!model)
        return;
    headerView->setImageUrl(model->headimgurl, qh::Pictures::image(QStringLiteral("icon140_velto")));
    nameLabel->setText(qh::cappedText(model->nickname));
    summaryLabel->setText(qh::cappedText(model->profile));

    // An empty count shows as 0 with its unit, so each label always has a unit to style.
    docNumStr = model->docnum.isEmpty() ? QStringLiteral("0篇") : model->docnum + QStringLiteral("篇");
    followNumStr = model->pvcount.isEmpty() ? QStringLiteral("0次") : model->pvcount + QStringLiteral("次");
    praiseNumStr = model->praisecount.isEmpty() ? QStringLiteral("0个") : model->praisecount + QStringLiteral("个");
    docNum->setText(setLabelAttributedString(docNumStr));
    followNum->setText(setLabelAttributedString(followNumStr));
    praiseNum->setText(setLabelAttributedString(praiseNumStr));

    if (!model->verify_flag.isEmpty()) {
        peopleLabel->setText(model->verify_flag);
        peopleLabel->show();
    } else {
        peopleLabel->hide();
    }
    // Until the author's record is read (its reply is out, or never came),
    // a follow or unfollow of this author taken in this session shows.
    const std::optional<bool> taken = QSNChangeState::instance()->followed(model->uid);
    // Once the record has follow information (hasFollowed()), its own isFollowed() wins. Otherwise
    // the session's value from QSNChangeState is used when there is one, and isFollowed() when
    // there is none.
    QSNgzRequest::showFollowState(followBtn, model->hasFollowed() || !taken ? model->isFollowed() : *taken);
    titleFollowButton(followBtn);
    // Laid out again because the name and badge widths depend on the new text.
    layoutViews();
}

void QSNSpaceHeaderView::followTapped()
{
    clickGZBtn(followBtn);
}

void QSNSpaceHeaderView::clickGZBtn(QAbstractButton *button)
{
    // Guarded pointers, since the login block may run after the view or the button is gone.
    QPointer<QSNSpaceHeaderView> self(this);
    QPointer<QAbstractButton> target(button);
    AppUserInformation::shareUserInformation()->isLoginWithloninSuccessBlock(
        [self, target] {
            if (!self || !target || !self->m_model)
                return;
            // Checked here means the author is followed now, so the unfollow waits for the alert,
            // whose answer arrives in alertView.
            if (target->isChecked()) {
                auto *alert = new qh::AlertView(kAlertTitle, kUnfollowQuestion.arg(self->m_model->nickname),
                                                QStringLiteral("取消"), {QStringLiteral("确定")});
                alert->setDelegate(self);
                alert->show();
                return;
            }
            // Follow path: the update manager is flagged and the request carries a confirmation
            // that started from "not followed".
            QSNUpdateDatas::updateManager()->setIsUpdateDatas(true);
            QSNgzRequest::setGZRequest(target, self->m_model->uid, self->followConfirmation(false));
            qh::Analytics::shared()->event(QStringLiteral("Author_follow"));
        },
        [] {});
}

std::function<void(bool)> QSNSpaceHeaderView::followConfirmation(bool before)
{
    // The author's record takes the state the service confirmed, so a later
    // fill of the header (as when the page shows again after the login)
    // shows it too, and the button follows it.
    QPointer<QSNSpaceHeaderView> self(this);
    // The record is guarded too, so a reply that arrives after the record is deleted touches
    // nothing.
    QPointer<QSNSpaceModel> model(m_model);
    return [self, model, before](bool following) {
        // The record is updated even when the view is gone or now shows another record.
        if (model)
            model->followed = following ? QStringLiteral("1") : QStringLiteral("0");
        // The button is touched only while this view still shows the same record the request was
        // for.
        if (!self || self->m_model != model)
            return;
        // While a later request the user asked for is still out, the button
        // keeps showing what that one asks for.
        QSNgzRequest::showFollowState(self->followBtn, following);
        titleFollowButton(self->followBtn);
        // For example, a follow (before false) that the service confirms with true emits
        // followConfirmed(true); a confirmation that matches the starting state emits nothing.
        if (following != before)
            Q_EMIT self->followConfirmed(following);
    };
}

void QSNSpaceHeaderView::alertView(qh::AlertView *alert, int buttonIndex)
{
    // Only index 1 sends the unfollow; any other index, or a missing record, leaves everything as
    // it was.
    Q_UNUSED(alert)
    if (buttonIndex != 1 || !m_model)
        return;
    QSNUpdateDatas::updateManager()->setIsUpdateDatas(true);
    // `before` is the button's check state, which is true while the author is followed.
    QSNgzRequest::setGZRequest(followBtn, m_model->uid, followConfirmation(followBtn->isChecked()));
}

// --- QSNExpandHeader --------------------------------------------------------------

QSNExpandHeader *QSNExpandHeader::expandWithScrollView(qh::ScrollView *scrollView, QObject *parent)
{
    auto *header = new QSNExpandHeader(parent);
    header->expandWithScrollView(scrollView);
    return header;
}

QSNExpandHeader::QSNExpandHeader(QObject *parent)
    : QObject(parent)
{
}

QSNExpandHeader::~QSNExpandHeader()
{
    // The list may outlive the header: it must stop calling back here.
    if (m_scrollView)
        QObject::disconnect(m_observer);
}

bool QSNExpandHeader::isObserving() const
{
    // True only while the list is alive and the offset connection still holds.
    return m_scrollView && static_cast<bool>(m_observer);
}

void QSNExpandHeader::expandWithScrollView(qh::ScrollView *scrollView)
{
    // With no list, nothing is created, and a later setModel returns early because m_expandView
    // stays null.
    if (!scrollView)
        return;
    const qreal W = UIMetrics::screenWidth();
    auto *picture = new qh::ImageView;
    picture->setObjectName(QStringLiteral("QSNExpandView"));
    picture->resize(qRound(W), qRound(kHeight));
    // The height is read back from the picture, so it is the rounded kHeight, 320.
    m_expandHeight = picture->height();
    m_expandView = picture;

    m_scrollView = scrollView;
    // The top inset reserves room above the content origin, so the first row starts below the
    // header.
    scrollView->setContentInset(qh::EdgeInsets(kHeight, 0, 0, 0));
    scrollView->insertContentWidgetAtBack(picture, QRectF(0, 0, W, kHeight));
    QPointer<QSNExpandHeader> self(this);
    m_observer = scrollView->observeContentOffset(this, [self](QPointF) {
        if (self && self->m_scrollView)
            self->scrollViewDidScroll(self->m_scrollView);
    }, false);
    // Starting at -kHeight shows the whole header when the list first appears.
    scrollView->setContentOffset(QPointF(0, -kHeight));

    picture->setContentMode(qh::ImageView::ContentMode::AspectFill);
    // This puts the picture at y = -m_expandHeight, inside the reserved inset.
    reSizeView();

    m_headerView = QSNSpaceHeaderView::loadView();
    m_headerView->resize(qRound(W), qRound(kHeight));
    // Added after the picture so it lies over it, in the same band from -kHeight to 0.
    scrollView->addContentWidget(m_headerView, QRectF(0, -kHeight, W, kHeight));
}

void QSNExpandHeader::scrollViewDidScroll(qh::ScrollView *scrollView)
{
    if (!scrollView || !m_expandView)
        return;
    const qreal y = scrollView->contentOffset().y();
    // Acts only when the list is pulled past the header. At offset -400 with a height of 320, the
    // frame becomes y -400 and height 400, so the picture fills the gap and AspectFill scales it.
    if (y < -m_expandHeight) {
        QRectF frame = scrollView->contentFrame(m_expandView);
        frame.setY(y);
        frame.setHeight(-y);
        scrollView->setContentFrame(m_expandView, frame);
    }
}

void QSNExpandHeader::reSizeView()
{
    if (!m_scrollView || !m_expandView)
        return;
    // Falls back to the screen width before the list has been laid out.
    const qreal w = m_scrollView->width() > 0 ? m_scrollView->width() : UIMetrics::screenWidth();
    m_scrollView->setContentFrame(m_expandView, QRectF(0, -m_expandHeight, w, m_expandHeight));
}

void QSNExpandHeader::setModel(QSNSpaceModel *model)
{
    if (!model || !m_expandView)
        return;
    // Reset so isBlurred() reports false until the new picture has been blurred.
    m_blurred = false;
    QPointer<QSNExpandHeader> self(this);
    QPointer<qh::ImageView> picture(m_expandView);
    m_expandView->setImageUrl(model->headimgurl, qh::Pictures::image(QStringLiteral("icon140_velto")),
                              [self, picture](const qh::ImageResult &) {
                                  if (!self || !picture)
                                      return;
                                  // Blur whatever shows now: the avatar, or the placeholder.
                                  picture->setImage(qh::ImageEffects::blur(picture->image(), 10,
                                                                           QColor(100, 100, 100, 153), 1.0));
                                  // The flag and the signal come after the blurred image is set,
                                  // so a listener sees the final picture.
                                  self->m_blurred = true;
                                  Q_EMIT self->imageBlurred();
                              });
    // Each call bumps the counter, and the deferred fill runs only if no later call has come. Two
    // calls in one turn give fills 1 and 2, so only the second fills the header.
    const quint64 fill = ++m_fill;
    QPointer<QSNSpaceModel> record(model);
    QTimer::singleShot(0, this, [self, record, fill] {
        if (!self || !record || !self->m_headerView || fill != self->m_fill)
            return;
        self->m_headerView->setModel(record);
        const qreal W = UIMetrics::screenWidth();
        // Measured at the summary label's width (W - 47) with a 14-point font, within a height of
        // 100.
        const QSizeF size = QSCommon::boudingRectWithSize(QSizeF(W - 47, 100), record->profile, 14);
        // Tapping opens the summary only when the text is taller than the folded 38 points and the
        // header is not already opened (320 < 340). Any earlier gesture is removed first, so only
        // one stays attached.
        if (size.height() > kSummaryFoldHeight && self->m_expandHeight < kOpenedHeight) {
            if (self->m_tapLabel)
                self->m_tapLabel->deleteLater();
            // The label must take mouse events, or the tap gesture would never fire.
            self->m_headerView->summaryLabel->setAttribute(Qt::WA_TransparentForMouseEvents, false);
            self->m_tapLabel = qh::TapGesture::attach(self->m_headerView->summaryLabel, [self] {
                if (self)
                    self->openLabel();
            });
        }
        // contentFilled is emitted only after the header holds the record.
        self->m_headerView->moreBtn->hide();
        Q_EMIT self->contentFilled();
    });
}

void QSNExpandHeader::openLabel()
{
    if (!m_headerView || !m_scrollView || !m_expandView)
        return;
    const qreal W = UIMetrics::screenWidth();
    m_headerView->moreBtn->hide();
    // The summary grows by 20 points, which matches the growth from 320 to 340.
    m_headerView->setSummaryHeight(58);
    m_expandView->resize(qRound(W), qRound(kOpenedHeight));
    m_headerView->resize(qRound(W), qRound(kOpenedHeight));
    m_scrollView->setContentFrame(m_headerView, QRectF(0, -kOpenedHeight, W, kOpenedHeight));
    m_expandHeight = kOpenedHeight;
    // The inset and offset move to 340, so the content starts below the taller header and the
    // whole header shows.
    m_scrollView->setContentInset(qh::EdgeInsets(kOpenedHeight, 0, 0, 0));
    m_scrollView->setContentOffset(QPointF(0, -kOpenedHeight));
    // Must follow the update of m_expandHeight, because it places the picture at -m_expandHeight.
    reSizeView();
    if (m_tapLabel)
        m_tapLabel->deleteLater();
    // The gesture is dropped, so the summary opens only once per fill.
    m_tapLabel = nullptr;
}

void QSNExpandHeader::backViewController()
{
    // Without a page or a navigation stack, nothing happens.
    if (m_viewController) {
        if (qh::NavigationStack *stack = m_viewController->navigationStack())
            stack->popPage(true);
    }
}

void QSNExpandHeader::setTitle(const QString &, const QString &, const QString &)
{
}

// --- QSNSpaceHeadCell -------------------------------------------------------------

QSNSpaceHeadCell::QSNSpaceHeadCell(const QString &reuseIdentifier, QWidget *parent)
    : qh::TableViewCell(reuseIdentifier, parent)
{
    summaryLabel = new qh::Label(contentView());
    summaryLabel->setWordWrap(true);
    summaryLabel->setFont(RowText::font(12.5));
    QPalette pal = summaryLabel->palette();
    pal.setColor(QPalette::WindowText, QColor(102, 102, 102));
    summaryLabel->setPalette(pal);
    GZBtn = new QPushButton(contentView());
    GZBtn->setCheckable(true);
    GZBtn->setFlat(true);
    GZBtn->setFocusPolicy(Qt::NoFocus);
    GZBtn->setIconSize(QSize(82, 15));
    // The icon follows the check state on every toggle.
    auto setIcon = [this] {
        GZBtn->setIcon(QIcon(QPixmap::fromImage(qh::Pictures::image(
            GZBtn->isChecked() ? QStringLiteral("btn330_add_on") : QStringLiteral("btn330_add")))));
    };
    setIcon();
    connect(GZBtn, &QAbstractButton::toggled, this, setIcon);
    connect(GZBtn, &QAbstractButton::clicked, this, [this] {
        // Undoes Qt's own toggle, as the space header does, so clickGZBtn sees the state before
        // the tap.
        GZBtn->setChecked(!GZBtn->isChecked());
        clickGZBtn(GZBtn);
    });
    connect(QSNChangeState::instance(), &QSNChangeState::followChanged, this, [this](const QString &uid, bool following) {
        // Only changes for this cell's uid are applied, and only while it has a record.
        if (!m_spaceModel || uid.isEmpty() || uid != m_uid)
            return;
        m_spaceModel->followed = following ? QStringLiteral("1") : QStringLiteral("0");
        QSNgzRequest::showFollowState(GZBtn, following);
    });
    docnumLabel = new qh::Label(contentView());
    docnumLabel->hide();
    resize(int(UIMetrics::screenWidth()), 60);
}

void QSNSpaceHeadCell::resizeEvent(QResizeEvent *event)
{
    qh::TableViewCell::resizeEvent(event);
    const int w = width();
    // The summary leaves 96 points on the right for the 88-point button placed at w - 100.
    summaryLabel->setGeometry(12, 6, w - 24 - 96, height() - 12);
    GZBtn->setGeometry(w - 100, (height() - 30) / 2, 88, 30);
}

void QSNSpaceHeadCell::setModel(QSNSpaceModel *model)
{
    m_spaceModel = model;
    if (!model)
        return;
    m_uid = model->uid;
    summaryLabel->setText(qh::cappedText(model->profile));
    // Limited to two lines of the 12.5-point font, plus 2.
    summaryLabel->setMaximumHeight(RowText::lineHeight(12.5) * 2 + 2);
    QSNgzRequest::showFollowState(GZBtn, model->isFollowed());
    // The button hides when the record carries no follow information.
    GZBtn->setHidden(!model->hasFollowed());
}

void QSNSpaceHeadCell::clickGZBtn(QAbstractButton *button)
{
    // Does nothing unless the login check through the page passes.
    if (!AppUserInformation::shareUserInformation()->isLoginWithViewController(m_viewController))
        return;
    if (button->isChecked()) {
        auto *alert = new qh::AlertView(kAlertTitle,
                                        kUnfollowQuestion.arg(m_spaceModel ? m_spaceModel->nickname : QString()),
                                        QStringLiteral("取消"), {QStringLiteral("确定")});
        alert->setDelegate(this);
        alert->show();
        return;
    }
    QSNUpdateDatas::updateManager()->setIsUpdateDatas(true);
    // No confirmation callback is passed, so this cell's record changes only through
    // followChanged.
    QSNgzRequest::setGZRequest(button, m_uid);
    qh::Analytics::shared()->event(QStringLiteral("Author_follow"));
}

void QSNSpaceHeadCell::alertView(qh::AlertView *alert, int buttonIndex)
{
    Q_UNUSED(alert)
    if (buttonIndex != 1)
        return;
    QSNUpdateDatas::updateManager()->setIsUpdateDatas(true);
    QSNgzRequest::setGZRequest(GZBtn, m_uid);
}
