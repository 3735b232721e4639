/*
 * Builds the "我的" user-centre tab: a header card that shows either the logged-in user's avatar and
 * name or login buttons, above a grouped table of menu sections. QSNMyViewController keeps the
 * section texts and icons in two parallel lists that buildSections builds from the shared
 * QSNMyListModel. On each appearance while logged in, requestData fetches remote rows and inserts
 * them as one extra section just before feedback. QSPersonalCenterCell shows either a fixed entry
 * (picture name and text) or a remote row (icon and flag loaded by URL, plus its title). Login,
 * logout and badge notifications rebuild the card, the sections and the message button, and
 * m_requestSerial discards replies that belong to an earlier request or user.
 */
#include "qsnmyviewcontroller.h"

#include "core/appuserinformation.h"
#include "core/qscommon.h"
#include "platform/base/appconfig.h"
#include "platform/base/notificationcenter.h"
#include "platform/kits/analytics.h"
#include "platform/views/barbutton.h"
#include "platform/views/gestures.h"
#include "platform/views/navigationbar.h"
#include "platform/views/navigationstack.h"
#include "platform/views/pageregistry.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/label.h"
#include "platform/widgets/progresshud.h"
#include "shell/qsnbadgeconfiguse.h"
#include "shell/qsntabbarcontroller.h"
#include "platform/views/pictures.h"
#include "usercentresupport.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

// Screen metrics are truncated to whole pixels.
int screenWidth() { return int(qh::ScreenMetrics::width()); }
int screenHeight() { return int(qh::ScreenMetrics::height()); }

// Sets the palette's window colour and turns on auto-fill so the colour is painted.
void fill(QWidget *view, const QColor &colour)
{
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, colour);
    view->setPalette(palette);
}

// The value is used as a pixel size, rounded to the nearest whole pixel.
QFont systemFont(qreal points)
{
    QFont font;
    font.setPixelSize(qRound(points));
    return font;
}

// Calls a setter the opened page may have (pages of other areas are known
// by class name only); a page without it is left as it is.
template<typename T>
void callIfPresent(QObject *page, const char *method, const char *signature, const T &value)
{
    // Q_ARG would name the argument type "T"; the call needs its real name.
    if (page->metaObject()->indexOfMethod(signature) >= 0)
        QMetaObject::invokeMethod(page, method, QArgument<T>(QMetaType::fromType<T>().name(), value));
}

// Bar buttons with a picture are sized 25 x 40.
qh::BarButton *pictureItem(const QString &name)
{
    auto *button = new qh::BarButton(qh::Pictures::pixmap(name));
    button->setFixedSize(25, 40);
    return button;
}

} // namespace

// --- Card and table ---------------------------------------------------------------

QSPersonalCenterView::QSPersonalCenterView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
{
    // The table fills the screen less 64 and 49 points. The card container is built next but not
    // placed, and isLogin later hands it to the table as its header.
    setGeometry(frame);
    pcTableView = new qh::TableView(qh::TableView::Style::Grouped, this);
    pcTableView->setGeometry(0, 0, screenWidth(), screenHeight() - 64 - 49);
    pcTableView->setBackgroundColor(QColor(242, 242, 242));
    _initLoginBgView();
}

void QSPersonalCenterView::_initLoginBgView()
{
    // The container has no parent here; it becomes the table's header view in isLogin.
    loginBgView = new QWidget;
    loginBgView->setGeometry(0, 0, screenWidth(), 170);
    // Fixed at 170 high, so the 164-high white card leaves a 6-point grey band below it.
    loginBgView->setFixedHeight(170);
    fill(loginBgView, QColor(242, 242, 242));
}

void QSPersonalCenterView::removeView()
{
    // Deletes only direct children, which means the white card and every widget in it, so each
    // card rebuild starts empty.
    if (!loginBgView)
        return;
    const auto children = loginBgView->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *child : children)
        delete child;
}

QWidget *QSPersonalCenterView::card()
{
    // Each card is a new white panel inside the container, with a 15-point arrow near the right
    // edge.
    auto *white = new QWidget(loginBgView);
    white->setGeometry(0, 0, screenWidth(), 164);
    fill(white, Qt::white);
    auto *arrow = new qh::Label(white);
    arrow->setGeometry(screenWidth() - 25, 45, 15, 15);
    arrow->setPixmap(qh::Pictures::pixmap(QStringLiteral("icon30_arrow")));
    arrow->setScaledContents(true);
    arrow->setObjectName(QStringLiteral("arrow"));
    white->show();
    return white;
}

void QSPersonalCenterView::loginView()
{
    // Clears the previous card first. The avatar image, nickname and summary labels are fields
    // that the page fills afterwards.
    removeView();
    QWidget *white = card();
    const qreal w = screenWidth();
    avatarImg = new qh::ImageView(white);
    // A 73.5-point avatar centred across, rounded into a circle by a radius of half its side.
    avatarImg->setGeometry(QRectF(w / 2 - 36.75, 9, 73.5, 73.5).toRect());
    avatarImg->setCornerRadius(73.5 / 2);
    avatarImg->setContentMode(qh::ImageView::ContentMode::AspectFill);
    avatarImg->show();
    nicknameLabel = new qh::Label(white);
    nicknameLabel->setGeometry(QRectF(50, 95.5, w - 100, 20).toRect());
    nicknameLabel->setFont(systemFont(18));
    nicknameLabel->setAlignment(Qt::AlignCenter);
    nicknameLabel->setStyleSheet(QStringLiteral("color: rgb(72,72,72);"));
    nicknameLabel->show();
    summaryLabel = new qh::Label(white);
    summaryLabel->setGeometry(QRectF(50, 127, w - 100, 14).toRect());
    summaryLabel->setFont(systemFont(14));
    summaryLabel->setAlignment(Qt::AlignCenter);
    summaryLabel->setStyleSheet(QStringLiteral("color: rgb(136,136,136);"));
    summaryLabel->show();
}

void QSPersonalCenterView::unloginView(ClickEvent event)
{
    // Replaces the card and keeps event for the buttons' callbacks.
    removeView();
    clickBtnEvent = std::move(event);
    QWidget *white = card();
    const qreal w = screenWidth();
    m_avatarButton = new QPushButton(white);
    m_avatarButton->setGeometry(QRectF(w / 2 - 36.75, 9, 73.5, 73.5).toRect());
    m_avatarButton->setIcon(QIcon(qh::Pictures::pixmap(QStringLiteral("iconLogAvatar"))));
    m_avatarButton->setIconSize(m_avatarButton->size());
    m_avatarButton->setFlat(true);
    m_avatarButton->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    // The avatar's tag minus kAvatarButtonTag gives 0 in clickEvent, so the avatar reports code 0.
    m_avatarButton->setProperty("tag", kAvatarButtonTag);
    m_avatarButton->setCursor(Qt::PointingHandCursor);
    QObject::connect(m_avatarButton, &QPushButton::clicked, this, [this] { clickEvent(m_avatarButton); });
    m_avatarButton->show();
    m_loginButton = new QPushButton(QStringLiteral("立即登录"), white);
    m_loginButton->setGeometry(QRectF(50, 95.5, w - 100, 20).toRect());
    m_loginButton->setFont(systemFont(18));
    m_loginButton->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; color: rgb(72,72,72); }"));
    m_loginButton->setCursor(Qt::PointingHandCursor);
    // The login button carries no "tag" property, so reg reads it as 0 and also reports code 0.
    QObject::connect(m_loginButton, &QPushButton::clicked, this, [this] { reg(m_loginButton); });
    m_loginButton->show();
}

void QSPersonalCenterView::clickEvent(QPushButton *sender)
{
    // Callbacks run only when unloginView was given a click event.
    if (clickBtnEvent)
        clickBtnEvent(sender->property("tag").toLongLong() - kAvatarButtonTag);
}

void QSPersonalCenterView::reg(QPushButton *sender)
{
    if (clickBtnEvent)
        clickBtnEvent(sender->property("tag").toLongLong());
}

// --- Menu cell ----------------------------------------------------------------------

QSPersonalCenterCell::QSPersonalCenterCell(const QString &reuseIdentifier)
    : qh::TableViewCell(reuseIdentifier)
{
    m_icon = new qh::ImageView(this);
    m_icon->setContentMode(qh::ImageView::ContentMode::AspectFit);
    m_flag = new qh::ImageView(this);
    // The flag sits 70 points from the right edge and stays hidden until a remote row sets it.
    m_flag->setGeometry(screenWidth() - 70, 15, 27, 14);
    m_flag->hide();
    // The separator starts at 52, in line with the text column set in layoutStockViews.
    setSeparatorLeftInset(52);
}

void QSPersonalCenterCell::setIconObj(const QVariant &iconObj)
{
    // A QSMyListResultPtr in the variant means a remote row. Its icon loads by URL for this screen
    // size, with the icon50_qa picture as placeholder, and its flag is shown.
    if (iconObj.canConvert<QSMyListResultPtr>() && iconObj.userType() == qMetaTypeId<QSMyListResultPtr>()) {
        const QSMyListResultPtr row = iconObj.value<QSMyListResultPtr>();
        m_icon->setImageUrl(row ? row->iconForScreen(qh::ScreenMetrics::size()) : QUrl(),
                            qh::Pictures::image(QStringLiteral("icon50_qa")));
        m_flag->setImageUrl(row ? row->flag() : QUrl());
        m_flag->show();
        return;
    }
    // Any other value is taken as a picture name. Hiding and cancelling stop any flag that was
    // loading for a remote row this cell showed before.
    m_flag->hide();
    m_flag->cancelLoad();
    m_icon->setImage(qh::Pictures::image(iconObj.toString()));
}

void QSPersonalCenterCell::setTextObj(const QVariant &textObj)
{
    // A remote row gives its title, and anything else is shown as a string, so an empty variant
    // gives empty text.
    if (textObj.userType() == qMetaTypeId<QSMyListResultPtr>()) {
        const QSMyListResultPtr row = textObj.value<QSMyListResultPtr>();
        textLabel()->setText(row ? row->title() : QString());
    } else {
        textLabel()->setText(textObj.toString());
    }
    textLabel()->setFont(systemFont(16));
    textLabel()->setStyleSheet(QStringLiteral("color: rgb(72,72,72);"));
}

void QSPersonalCenterCell::prepareForReuse()
{
    qh::TableViewCell::prepareForReuse();
    // A reused cell starts with its flag hidden until setIconObj decides.
    m_flag->hide();
}

void QSPersonalCenterCell::layoutStockViews()
{
    qh::TableViewCell::layoutStockViews();
    const int h = height();
    // The 27-point icon is centred vertically at x 13. The text runs from 52 to 30 points short of
    // the right edge, which leaves room for the arrow.
    m_icon->setGeometry(13, (h - 27) / 2, 27, 27);
    textLabel()->setGeometry(52, 0, width() - 52 - 30, h);
}

void QSPersonalCenterCell::paintEvent(QPaintEvent *event)
{
    qh::TableViewCell::paintEvent(event);
    // The disclosure indicator.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 14-point arrow is drawn 10 points from the right edge on every row, centred vertically.
    p.drawPixmap(QRect(width() - 24, (height() - 14) / 2, 14, 14),
                 qh::Pictures::pixmap(QStringLiteral("icon30_arrow")));
}

// --- The page -------------------------------------------------------------------------

QSNMyViewController::QSNMyViewController()
{
    // Both constructors register the notification observers through init.
    init();
}

QSNMyViewController::QSNMyViewController(const QString &nibName, QObject *bundle)
    : QSBaseViewController(QString(), bundle)
{
    Q_UNUSED(nibName)
    init();
}

QSNMyViewController::~QSNMyViewController() = default;

void QSNMyViewController::init()
{
    auto *centre = qh::NotificationCenter::defaultCenter();
    // The "zxc" notification may show the login success message and then rebuilds the card;
    // "logPC" only rebuilds the card.
    centre->addObserver(this, QStringLiteral("zxc"), [this](const qh::Notification &) { wxLoginSuccess(); });
    centre->addObserver(this, QStringLiteral("logPC"), [this](const qh::Notification &) { isLogin(); });
    // However the session ended, the tab shows no more of the user, also
    // while it is in front.
    centre->addObserver(this, AppUserInformation::kLogoutNotification, [this](const qh::Notification &) {
        ++m_requestSerial; // a menu reply still out is the old user's
        // Together with dropRemoteSection this removes both the model rows and their table
        // section.
        QSNMyListModel::shareManager()->removeAllObjects();
        dropRemoteSection();
        // The menu of a user who is not logged in, as at a logged-out start
        // (no "直播").
        buildSections();
        isLogin();
        showMessage();
    });
}

void QSNMyViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    // Records a visit event each time the page's view loads.
    qh::Analytics::shared()->event(QStringLiteral("User_visit"));
    setTitle(QStringLiteral("我的"));
    fill(this, Qt::white);
    // The table and card must exist before isLogin, which returns early when _pcView is missing.
    _initViewAndData();
    isLogin();
}

void QSNMyViewController::_initViewAndData()
{
    // The model is the shared instance, so rows fetched here are what every other shareManager
    // caller sees.
    _model = QSNMyListModel::shareManager();
    _pcView = new QSPersonalCenterView(QRect(0, 0, screenWidth(), screenHeight() - 64), this);
    // Cells come from the "cell" identifier; cellForRow still makes one itself when dequeue
    // returns none.
    _pcView->pcTableView->registerCell(QStringLiteral("cell"),
                                       [] { return new QSPersonalCenterCell(QStringLiteral("cell")); });
    connect(QSNBadgeConfiguse::badgeManager(), &QSNBadgeConfiguse::badgesRead, this, [this] {
        // Badge data that arrives while the page is hidden waits for the next viewWillAppear.
        if (isAppearing())
            showMessage();
    });
    _pcView->pcTableView->setDataSource(this);
    _pcView->pcTableView->setDelegate(this);
    _pcView->show();
    // The card's buttons answer their own taps; the card takes the rest.
    qh::TapGesture *tap = qh::TapGesture::attach(_pcView->loginBgView, [] {});
    connect(tap, &qh::TapGesture::tapped, this, [this](const QPointF &at) {
        // childAt returns the deepest child under the point, so a tap on the avatar or login
        // button finds a QAbstractButton and is skipped.
        QWidget *hit = _pcView->loginBgView->childAt(at.toPoint());
        if (qobject_cast<QAbstractButton *>(hit))
            return;
        editInfo();
    });

    auto *settings = pictureItem(QStringLiteral("icon50_set"));
    settings->setObjectName(QStringLiteral("settingsButton"));
    connect(settings, &QAbstractButton::clicked, this, &QSNMyViewController::showInfoSet);
    setRightBarItem(settings);
}

void QSNMyViewController::viewWillAppear(bool animated)
{
    QSBaseViewController::viewWillAppear(animated);
    // Sections are rebuilt on each appearance, because the live permission and the login state may
    // have changed.
    buildSections();
    isLogin();
    // Remote rows are fetched only when logged in with an empty model. viewWillDisappear empties
    // the model, so this holds on each return to the page.
    if (AppUserInformation::isLogin() && _model->datas().isEmpty())
        requestData();

    showMessage();
    // The badge configuration is read here only, so it is asked for here:
    // without it the private messages could never be reached.
    if (AppUserInformation::isLogin())
        QSNBadgeConfiguse::badgeManager()->GETBadge();

    if (qh::NavigationStack *stack = navigationStack()) {
        qh::NavigationBar *bar = stack->navigationBar();
        // While this page shows, the bar is white with a black title and its hairline hidden;
        // viewWillDisappear puts back the white title on red.
        bar->setBackgroundColor(Qt::white);
        bar->setTitleColor(Qt::black);
        if (QWidget *hairline = findHairlineImageViewUnder(bar))
            hairline->hide();
    }
    setStatusBarStyle(StatusBarStyle::Default);
}

void QSNMyViewController::buildSections()
{
    if (!_model)
        return;
    // _indexNum is 1 when the live section is present and 0 otherwise. The favourites group and
    // the remote section are found relative to it.
    _indexNum = QSNMyListModel::showsLive() ? 1 : 0;
    _setTexts = _model->setTextArray();
    _setIcons = _model->setIconArray();
    // The rebuilt lists hold no remote section until a reply inserts one.
    m_hasRemoteSection = false;
}

void QSNMyViewController::showMessage()
{
    // A reply that comes back after a logout must not show the news of the
    // user who left.
    if (!QSNBadgeConfiguse::badgeManager()->isShowNewMessager() || !AppUserInformation::isLogin()) {
        setLeftBarItem(nullptr);
        return;
    }
    // A button already in the left slot means the message button is up, so a second one is not
    // made.
    if (qobject_cast<QAbstractButton *>(leftBarItem()))
        return; // already up
    auto *notice = pictureItem(QStringLiteral("icon50_notice"));
    notice->setObjectName(QStringLiteral("messageButton"));
    connect(notice, &QAbstractButton::clicked, this, [this] {
        // A tap clears tab 3's badge and the new-message flag and takes the button down, then
        // checks login.
        QSNTabBarController::shareTabBar()->cancelBadgeWithIndex(3);
        QSNBadgeConfiguse::badgeManager()->setIsShowNewMessager(false);
        setLeftBarItem(nullptr); // taken down later: this is its own click
        QPointer<QSNMyViewController> self(this);
        AppUserInformation::shareUserInformation()->isLoginWithloninSuccessBlock(
            [self] {
                if (self)
                    self->pushByName(QStringLiteral("QSMessagerListViewController"));
            },
            [] {});
    });
    setLeftBarItem(notice);
}

void QSNMyViewController::viewWillDisappear(bool animated)
{
    QSBaseViewController::viewWillDisappear(animated);
    // Hands the bar back in white text on red for the pages that follow.
    if (qh::NavigationStack *stack = navigationStack()) {
        qh::NavigationBar *bar = stack->navigationBar();
        bar->setTitleColor(Qt::white);
        bar->setBackgroundColor(QColor(238, 85, 88));
    }
    // Dropping the rows here makes the next viewWillAppear fetch them again.
    _model->removeAllObjects();
    dropRemoteSection();
}

void QSNMyViewController::dropRemoteSection()
{
    // The remote section is the model's rows; with them gone it goes too.
    if (m_hasRemoteSection && _setTexts.size() > _indexNum + 2) {
        _setTexts.removeAt(_indexNum + 2);
        _setIcons.removeAt(_indexNum + 2);
    }
    m_hasRemoteSection = false;
    if (_pcView)
        _pcView->pcTableView->reloadData();
}

void QSNMyViewController::isLogin()
{
    if (!_pcView)
        return;
    if (!AppUserInformation::isLogin()) {
        QPointer<QSNMyViewController> self(this);
        // Code 0 opens login and 133122 opens registration; any other code does nothing.
        _pcView->unloginView([self](qint64 code) {
            if (!self)
                return;
            if (code == 0)
                self->pushByName(QStringLiteral("QSLoginaViewController"));
            else if (code == 133122)
                self->pushByName(QStringLiteral("QSRegisterViewController"));
        });
        // The container holding the logged-out card becomes the table header.
        _pcView->pcTableView->setTableHeaderView(_pcView->loginBgView);
    } else {
        _pcView->loginView();
        _pcView->pcTableView->setTableHeaderView(nullptr);
        _pcView->pcTableView->setTableHeaderView(_pcView->loginBgView);
        AppUserInformation *session = AppUserInformation::shareUserInformation();
        // The session information is refreshed before its avatar and username are read for the
        // card.
        session->GetAppUserInformation();
        // The avatar loads by URL, with icon140_avatar as placeholder.
        _pcView->avatarImg->setImageUrl(session->avatar(), qh::Pictures::image(QStringLiteral("icon140_avatar")));
        _pcView->nicknameLabel->setText(session->username());
    }
    _pcView->loginBgView->show();
    // The table reloads after either card is built.
    _pcView->pcTableView->reloadData();
}

void QSNMyViewController::requestData()
{
    // Each request takes a new serial, so a reply to an earlier request is ignored.
    const quint64 serial = ++m_requestSerial;
    QPointer<QSNMyViewController> self(this);
    _model->GET(qh::AppConfig::instance().contentUrl(QStringLiteral("Myspace&a=lists")),
                {{QStringLiteral("token"), AppUserInformation::shareUserInformation()->GetToken()}},
                [self, serial](const QVariant &reply) {
                    // Only the newest request of a page still showing fills the menu,
                    // and never after a logout.
                    if (!self || serial != self->m_requestSerial || !self->isAppearing()
                        || !AppUserInformation::isLogin())
                        return;
                    const QVariant data = reply.toMap().value(QStringLiteral("data"));
                    // A reply whose "data" is not a list leaves the menu as it was.
                    if (data.userType() != QMetaType::QVariantList)
                        return;
                    // The model always takes the newest rows. The section is inserted only once
                    // per build of the sections, and not at all for an empty list.
                    self->_model->removeAllObjects();
                    self->_model->addResults(data.toList());
                    if (self->_model->datas().isEmpty() || self->m_hasRemoteSection)
                        return;
                    QVariantList rows;
                    for (const QSMyListResultPtr &row : self->_model->datas())
                        rows.append(QVariant::fromValue(row));
                    // The section goes in at _indexNum + 2, just before feedback: at 3 with live
                    // (sections 0 to 3), or at 2 without. qMin keeps the insert in range if the
                    // lists are shorter.
                    const qsizetype at = qMin<qsizetype>(self->_indexNum + 2, self->_setTexts.size());
                    self->_setTexts.insert(at, rows);
                    // The same row objects go into both lists, and cells read the icon and the
                    // title from them.
                    self->_setIcons.insert(at, rows);
                    self->m_hasRemoteSection = true;
                    self->_pcView->pcTableView->reloadData();
                },
                [](const QString &) {});
}

void QSNMyViewController::editInfo()
{
    // Tapping the card opens personal settings when logged in, and login otherwise.
    pushByName(AppUserInformation::isLogin() ? QStringLiteral("QSPersonalSettingsViewController")
                                             : QStringLiteral("QSLoginaViewController"));
}

void QSNMyViewController::showInfoSet()
{
    pushByName(QStringLiteral("QSSetViewController"));
}

void QSNMyViewController::pushByName(const QString &className)
{
    qh::NavigationStack *stack = navigationStack();
    if (!stack)
        return;
    // Pages are created by class name from the registry; an unknown name pushes nothing.
    if (qh::Page *page = qh::PageRegistry::instance().create(className))
        stack->pushPage(page, true);
}

void QSNMyViewController::__goToLogin()
{
    AppUserInformation::shareUserInformation()->isLoginWithViewController(this);
}

void QSNMyViewController::wxLoginSuccess()
{
    // The success message shows only when the current view controller is of this class.
    if (QSCommon::getCurrentVC() && QSCommon::getCurrentVC()->metaObject() == metaObject())
        qh::ProgressHud::showSuccess(QStringLiteral("登录成功"), window());
    isLogin();
}

void QSNMyViewController::_openFeedbackViewController()
{
    qh::Analytics::shared()->event(QStringLiteral("User_feedback_visit"));
    QSUserCentre::openFeedback(this, QStringLiteral("反馈"));
}

// --- Table ------------------------------------------------------------------------------

int QSNMyViewController::numberOfSections(qh::TableView *)
{
    // One section per entry in _setTexts; _setIcons is kept in the same shape.
    return int(_setTexts.size());
}

int QSNMyViewController::numberOfRows(qh::TableView *, int section)
{
    // value() gives an empty list for a section out of range, so such a section has no rows.
    return int(_setTexts.value(section).size());
}

qh::TableViewCell *QSNMyViewController::cellForRow(qh::TableView *table, const qh::IndexPath &indexPath)
{
    auto *cell = static_cast<QSPersonalCenterCell *>(table->dequeueReusableCell(QStringLiteral("cell"), indexPath));
    if (!cell)
        cell = new QSPersonalCenterCell(QStringLiteral("cell"));
    cell->setIndexPath(indexPath);
    // Out-of-range lookups give empty variants, which the cell treats as an empty picture name and
    // empty text.
    cell->setIconObj(_setIcons.value(indexPath.section).value(indexPath.row));
    cell->setTextObj(_setTexts.value(indexPath.section).value(indexPath.row));
    return cell;
}

qreal QSNMyViewController::heightForRow(qh::TableView *, const qh::IndexPath &)
{
    // Rows are 50 high, and every header and footer is 6.5.
    return 50;
}

qreal QSNMyViewController::heightForHeader(qh::TableView *, int)
{
    return 6.5;
}

qreal QSNMyViewController::heightForFooter(qh::TableView *, int)
{
    return 6.5;
}

void QSNMyViewController::didSelectRow(qh::TableView *table, const qh::IndexPath &indexPath)
{
    const int section = indexPath.section;
    const int sections = int(_setTexts.size());
    AppUserInformation *session = AppUserInformation::shareUserInformation();
    // Dispatch by section: 0 is the wallet, _indexNum with live is live streaming, _indexNum + 1
    // is the favourites group, the last section is feedback, and anything else is the remote
    // section. Without live, in a 4-section menu section 2 holds the remote rows and 3 is
    // feedback.
    if (section == 0) {
        // The wallet opens only when isLoginWithViewController reports a logged-in session.
        if (session->isLoginWithViewController(this))
            pushByName(QStringLiteral("QSNMyPurseViewController"));
    } else if (section == _indexNum && _indexNum == 1) {
        // The live page is presented rather than pushed, and there is no login check here.
        if (qh::Page *page = qh::PageRegistry::instance().create(QStringLiteral("QSNStartLiveViewController")))
            presentPage(page, true);
    } else if (section == _indexNum + 1) {
        if (session->isLoginWithViewController(this)) {
            if (qh::Page *page = qh::PageRegistry::instance().create(QStringLiteral("QSHistoryAndCollectionViewController"))) {
                // The list kind: 0 favourites, 1 reading history, 2 activities.
                callIfPresent(page, "initWithUID", "initWithUID(int)", int(indexPath.row));
                if (navigationStack())
                    navigationStack()->pushPage(page, true);
            }
        }
    } else if (section == sections - 1) {
        _openFeedbackViewController();
    } else if (session->isLoginWithViewController(this)) {
        const QList<QSMyListResultPtr> rows = _model->datas();
        // The tapped row is looked up in the model by index and must be in range.
        if (indexPath.row >= 0 && indexPath.row < rows.size()) {
            const QSMyListResultPtr row = rows.at(indexPath.row);
            if (qh::Page *page = qh::PageRegistry::instance().create(QStringLiteral("QSNMessageViewController"))) {
                // The row's fields are set as dynamic properties, and the title also through
                // setMyTitle where the page has it.
                page->setProperty("url", row->url().toString());
                page->setProperty("nativepay", row->navtivepay());
                page->setProperty("jsbridge", row->jsbridge());
                page->setProperty("myTitle", row->title());
                callIfPresent(page, "setMyTitle", "setMyTitle(QString)", row->title());
                if (navigationStack())
                    navigationStack()->pushPage(page, true);
            }
        }
    }
    // The selection highlight is cleared after every tap, whatever the section.
    table->deselectRow(indexPath, true);
}
