/*
 * The login page in two parts: QSLoginView lays out the phone and password fields, the login and
 * register buttons, and three partner-login buttons found later by tag, while
 * QSLoginaViewController wires them up. A password login posts through QSLoginModel, stores the
 * returned session and runs the login block, then waits on the start-up data before popping the
 * page with a result message. A partner login checks that the partner app is installed and issues
 * a fresh random state. It accepts only the social-login answer that carries that state, then
 * posts the partner account. A plain page also pops to root on the "zxc" notification.
 */
#include "qsloginaviewcontroller.h"

#include "accountsupport.h"
#include "core/appuserinformation.h"
#include "core/qsnreplyenvelope.h"
#include "core/qsnupdatedatas.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/base/notificationcenter.h"
#include "platform/kits/partnerapps.h"
#include "platform/kits/sociallogin.h"
#include "platform/views/barbutton.h"
#include "platform/views/desktopkeys.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/label.h"
#include "platform/widgets/progresshud.h"
#include "shell/qsnappinitdata.h"
#include "platform/views/pictures.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRandomGenerator>

namespace {

const QString kLoginPath = QStringLiteral("/api/home/login");
// Notification name the plain page observes from construction until initWithIsLogin removes it.
const QString kZxc = QStringLiteral("zxc");

// A partner account field that is missing goes out as an empty text.
QString text(const QString &value)
{
    // Only a null string is replaced; an empty one already goes out as is.
    return value.isNull() ? QStringLiteral("") : value;
}

struct Partner
{
    const char *missingMessage;
    const char *platformName;  // of the social service
    const char *platform;      // sent as "platform"
};

// Index 0 is WeChat, 1 is Weibo, and every other value, out-of-range ones included, is QQ.
Partner partnerFor(int index)
{
    switch (index) {
    case 0: return {"请先安装微信!", "wxsession", "weixin"};
    case 1: return {"请先安装微博!", "sina", "weibo"};
    default: return {"请先安装QQ!", "qq", "qq"};
    }
}

} // namespace

// ---------------------------------------------------------------------------

QSLoginView::QSLoginView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame);
    QSAccount::setBackground(this, QSAccount::formBackground());
    // Layout inside follows the screen size, not the frame passed in.
    const int W = int(qh::ScreenMetrics::width());
    const int H = int(qh::ScreenMetrics::height());

    auto *panel = new QWidget(this);
    panel->setGeometry(0, 10, W, 120);
    QSAccount::setBackground(panel, Qt::white);

    phone_img = new qh::Label(panel);
    phone_img->setGeometry(30, 20, 18, 20);
    QSAccount::setPicture(phone_img, QStringLiteral("phone-off@2x.png"));
    pw_img = new qh::Label(panel);
    pw_img->setGeometry(30, 75, 18, 20);
    QSAccount::setPicture(pw_img, QStringLiteral("lock-off@2x.png"));

    account_tf = QSAccount::makeField(panel, QStringLiteral("请输入手机号码"), QSAccount::Keyboard::NumberPad);
    account_tf->setObjectName(QStringLiteral("account_tf"));
    account_tf->setGeometry(75, 10, W - 75, 40);
    pw_tf = QSAccount::makeField(panel, QStringLiteral("请输入密码"), QSAccount::Keyboard::Email);
    pw_tf->setObjectName(QStringLiteral("pw_tf"));
    QSAccount::setSecureTextEntry(pw_tf, true);
    pw_tf->setGeometry(75, 65, W - 75, 40);

    auto *line = new QWidget(panel);
    line->setGeometry(75, 60, W - 30, 1);
    QSAccount::setBackground(line, QSAccount::formRed());

    loginBtn = QSAccount::makeFilledButton(this, QStringLiteral("登录"), QSAccount::formRed());
    loginBtn->setGeometry(20, 155, W - 40, 35);
    regBtn = QSAccount::makeOutlinedButton(this, QStringLiteral("注册"), QSAccount::formRed(), 1, 5, 16);
    regBtn->setGeometry(20, 205, W - 40, 35);

    auto *partnerLabel = new qh::Label(QStringLiteral("使用合作账号登录"), this);
    partnerLabel->setProperty("tag", kPartnerLabelTag);
    // The partner label sits at half the screen height, with its buttons 40 px below it.
    partnerLabel->setGeometry(0, H / 2, W, 30);
    partnerLabel->setAlignment(Qt::AlignCenter);
    partnerLabel->setStyleSheet(QStringLiteral("color: rgb(145,150,153); font-size: 13px;"));

    static const char *const images[] = {"icon100_wx", "icon100_wb", "icon100_qq"};
    static const char *const names[] = {"QSLoginWeChat", "QSLoginWeibo", "QSLoginQQ"};
    const int side = int(scaled(60));
    for (int i = 0; i < 3; ++i) {
        auto *button = new QPushButton(this);
        button->setObjectName(QLatin1String(names[i]));
        button->setProperty("tag", kPartnerButtonTag + i);
        // Buttons are side pixels wide with scaled(35) gaps: on a 667 px tall screen side is 70
        // and x is 41, 152 and 264.
        button->setGeometry(int(i * scaled(60) + (i + 1) * scaled(35)), H / 2 + 40, side, side);
        button->setFlat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"));
        button->setIcon(qh::Pictures::pixmap(QLatin1String(images[i]), QSize(side, side)));
        button->setIconSize(QSize(side, side));
    }
    // Partner controls end up visible only if the update manager allows them.
    hiddenLogin();
}

// Scales against a 568 px tall screen, only when the screen is taller than 480: 60 becomes about
// 77.7 at 736 and stays 60 at 480.
qreal QSLoginView::scaled(qreal v)
{
    const qreal H = qh::ScreenMetrics::height();
    return H > 480 ? v * H / 568 : v;
}

void QSLoginView::hiddenLogin()
{
    // Any non-zero showOauth shows the label and all three buttons; zero hides them.
    const bool show = QSNUpdateDatas::updateManager()->showOauth() != 0;
    QSAccount::viewWithTag(this, kPartnerLabelTag)->setVisible(show);
    for (int i = 0; i < 3; ++i)
        QSAccount::viewWithTag(this, kPartnerButtonTag + i)->setVisible(show);
}

// ---------------------------------------------------------------------------

void QSLoginModel::loginRequest(const QVariantMap &parameters, Success success, Failure fali, QObject *context)
{
    QSAccount::post(kLoginPath, parameters, context, std::move(success), std::move(fali));
}

// ---------------------------------------------------------------------------

QSLoginaViewController::QSLoginaViewController()
{
    // Every page listens for "zxc" from construction; a page set up through initWithIsLogin stops
    // listening.
    qh::NotificationCenter::defaultCenter()->addObserver(this, kZxc, [this](const qh::Notification &) { wxLoginSuccess(); });
}

void QSLoginaViewController::initWithIsLogin(QSLoginBlock loginBlock, QSLoginBlock cancelLogin)
{
    // The gate's page does not follow "zxc"; only the plain page does.
    qh::NotificationCenter::defaultCenter()->removeObserver(this, kZxc);
    // The blocks are only stored here; the password and partner logins run the login block on
    // success.
    setLoginBlock(std::move(loginBlock));
    setCancelLoginBlock(std::move(cancelLogin));
}

void QSLoginaViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    setTitle(QStringLiteral("登录"));
    QSAccount::setBackground(this, Qt::white);
    _initViewAndData();
}

void QSLoginaViewController::_initViewAndData()
{
    // The form spans the screen width and the screen height less 64.
    _logView = new QSLoginView(QRect(0, 0, int(qh::ScreenMetrics::width()), int(qh::ScreenMetrics::height()) - 64), this);
    connect(_logView->loginBtn, &QPushButton::clicked, this, &QSLoginaViewController::login);
    qh::DesktopKeys::returnClicks(_logView->loginBtn, _logView->pw_tf);
    connect(_logView->regBtn, &QPushButton::clicked, this, &QSLoginaViewController::reg);
    for (int i = 0; i < 3; ++i) {
        // The partner buttons are looked up by the tags QSLoginView gave them; any button not
        // found is left unconnected.
        auto *button = qobject_cast<QAbstractButton *>(QSAccount::viewWithTag(this, QSLoginView::kPartnerButtonTag + i));
        if (button)
            connect(button, &QAbstractButton::clicked, this, [this, button] { outhLogin(button); });
    }

    auto *forget = new qh::BarButton(QStringLiteral("忘记密码"));
    forget->setObjectName(QStringLiteral("QSLoginForget"));
    forget->setTextColor(Qt::white);
    QFont font = forget->font();
    font.setPixelSize(15);
    forget->setFont(font);
    forget->setFixedSize(70, 40);
    connect(forget, &QAbstractButton::clicked, this, &QSLoginaViewController::forgetPassword);
    setRightBarItem(forget);

    // Both fields report focus to eventFilter for the icon swap.
    _logView->account_tf->installEventFilter(this);
    _logView->pw_tf->installEventFilter(this);
    // Typing starts with the number, not in the page beneath.
    setFocusOnAppear(_logView->account_tf);
}

bool QSLoginaViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Only the two fields trigger the icon swap, and the pointer comparison already pins their
    // type for the cast; every event still reaches the base filter.
    if (event->type() == QEvent::FocusIn && _logView
        && (watched == _logView->account_tf || watched == _logView->pw_tf))
        textFieldDidBeginEditing(static_cast<QLineEdit *>(watched));
    return QSBaseViewController::eventFilter(watched, event);
}

void QSLoginaViewController::textFieldDidBeginEditing(QLineEdit *field)
{
    // The account field lights the phone icon and dims the lock; the password field does the
    // reverse.
    const bool account = field == _logView->account_tf;
    QSAccount::setPicture(_logView->pw_img, account ? QStringLiteral("lock-off@2x") : QStringLiteral("lock-on@2x"));
    QSAccount::setPicture(_logView->phone_img, account ? QStringLiteral("phone-on@2x") : QStringLiteral("phone-off@2x"));
}

void QSLoginaViewController::mousePressEvent(QMouseEvent *event)
{
    // A touch outside the fields hides the keyboard.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    QSBaseViewController::mousePressEvent(event);
}

void QSLoginaViewController::login()
{
    const QString account = _logView->account_tf->text();
    const QString password = _logView->pw_tf->text();
    // An empty field stops here, and no request is sent.
    if (account.isEmpty() || password.isEmpty()) {
        qh::ProgressHud::showError(QStringLiteral("账号或密码错误"), window());
        return;
    }
    // The spinner stays until an error message or the done step below replaces it.
    qh::ProgressHud::show(QStringLiteral("正在登录…"), window());

    const QVariantMap parameters{{QStringLiteral("username"), account},
                                 {QStringLiteral("passwd"), password},
                                 {QStringLiteral("deviceid"), QSAccount::deviceId()}};
    QPointer<QSLoginaViewController> self(this);
    // The window is kept separately so messages still have a target after the page pops itself.
    QPointer<QWidget> hudWindow(window());
    QSLoginModel::loginRequest(
        parameters,
        [self, hudWindow](const QVariant &reply) {
            if (!self)
                return;
            // Any reply that isLoginSuccess rejects shows the reply's message, or "登录失败" when that
            // message is blank.
            if (!QSNReplyEnvelope::isLoginSuccess(reply)) {
                // A refusal is an error, whatever the reply calls it.
                QString message = QSNReplyEnvelope::message(reply);
                if (message.trimmed().isEmpty())
                    message = QStringLiteral("登录失败");
                qh::ProgressHud::showError(message, hudWindow);
                return;
            }
            // The session is stored before the login block runs, so the block sees the logged-in
            // user.
            AppUserInformation::shareUserInformation()->appStoredUserInformation(QSNReplyEnvelope::data(reply));
            // Copied from the page before the call, and run only when set.
            const QSLoginBlock block = self->m_loginBlock;
            if (block)
                block();
            // The spinner is modal: every way the start-up data ends takes it
            // down. The session is stored by now, so the login has succeeded
            // whatever that request brings: a reply without the live
            // permission (a user who may not broadcast) completes it as
            // usual, and a failed request completes it too, saying only that
            // the permission could not be loaded.
            const auto done = [self, hudWindow](const QString &note) {
                QSAccount::popSelf(self);
                if (note.isEmpty())
                    qh::ProgressHud::showSuccess(QStringLiteral("登陆成功"), hudWindow);
                else
                    qh::ProgressHud::showInfo(note, hudWindow);
            };
            // The first and third callbacks end with the plain success message, the second with
            // the note that the live permission failed to load; each one pops the page first.
            QSNAppInitData::initDataManager()->requestInitDataSuccessBlock(
                [done] { done({}); },
                [done] { done(QStringLiteral("登陆成功，直播权限未能加载")); },
                [done] { done({}); });
        },
        [self, hudWindow](const QSNNetworkError &) {
            // A transport failure shows the network message only while the page exists, and the
            // session is left untouched.
            if (self)
                qh::ProgressHud::showError(QStringLiteral("请检测网络连接"), hudWindow);
        },
        this);
}

void QSLoginaViewController::reg()
{
    QSAccount::pushByName(this, QStringLiteral("QSNRegistViewController"));
}

void QSLoginaViewController::forgetPassword()
{
    QSAccount::pushByName(this, QStringLiteral("QSForgetPasswordViewController"));
}

// Triggered by "zxc": shows success and returns to the stack's root.
void QSLoginaViewController::wxLoginSuccess()
{
    qh::ProgressHud::showSuccess(QStringLiteral("登录成功"), window());
    QSAccount::popToRoot(this);
}

void QSLoginaViewController::sendAuthRequest()
{
    // Fills the state only when it is empty; outhLogin always sets a fresh one before calling
    // here.
    if (m_partnerState.isEmpty())
        m_partnerState = QString::number(QRandomGenerator::system()->generate64(), 16);
    const QVariantMap request{{QStringLiteral("type"), QStringLiteral("SendAuthReq")},
                              {QStringLiteral("scope"), QStringLiteral("snsapi_userinfo,snsapi_base")},
                              {QStringLiteral("state"), m_partnerState}};
    qh::WeChatApi::sendReq(request);
}

void QSLoginaViewController::outhLogin(QAbstractButton *button)
{
    if (!button)
        return;
    // The index is the tag's offset from kPartnerButtonTag: 0 is WeChat, 1 is Weibo, any other
    // value is QQ.
    const int index = button->property("tag").toInt() - QSLoginView::kPartnerButtonTag;
    const Partner partner = partnerFor(index);
    bool installed = false;
    switch (index) {
    case 0: installed = qh::WeChatApi::isWXAppInstalled(); break; // the stand-in supports its API when installed
    case 1: installed = qh::WeiboApi::isWeiboAppInstalled(); break;
    default: installed = qh::QQApi::isQQInstalled(); break;
    }
    // Without the partner app installed, the attempt stops with that partner's message and the
    // previous state is left untouched.
    if (!installed) {
        qh::ProgressHud::showError(QString::fromUtf8(partner.missingMessage), window());
        return;
    }
    // A fresh, unguessable state for every attempt; only the answer that
    // carries it back is taken.
    m_partnerState = QString::number(QRandomGenerator::system()->generate64(), 16)
                     + QString::number(QRandomGenerator::system()->generate64(), 16);
    // Only WeChat also sends its own auth request, which carries the same state.
    if (index == 0)
        sendAuthRequest();

    const QString platformName = QString::fromLatin1(partner.platformName);
    QPointer<QSLoginaViewController> self(this);
    // The state goes out with the login request, and the callback checks the answer against it.
    qh::SocialLogin::shared()->login(platformName, this, m_partnerState,
                                     [self, index, platformName](const qh::SocialLogin::Response &response) {
                                         if (!self)
                                             return;
                                         // An answer is refused when no attempt is pending or its
                                         // state differs, for example a second answer to an
                                         // attempt already matched.
                                         if (self->m_partnerState.isEmpty() || response.state != self->m_partnerState) {
                                             qCWarning(lcApp) << "a partner login answer that does not match the "
                                                                 "attempt under way was refused";
                                             return;
                                         }
                                         // Clearing on a match makes each state usable once; later
                                         // answers carrying it meet an empty state and are
                                         // refused.
                                         self->m_partnerState.clear();
                                         // A non-200 code ends the attempt silently, with its
                                         // state already spent.
                                         if (response.responseCode != 200)
                                             return;
                                         self->partnerAuthorised(index, platformName);
                                     });
}

void QSLoginaViewController::partnerAuthorised(int index, const QString &platformName)
{
    const qh::SocialLogin::Account account = qh::SocialLogin::shared()->accounts().value(platformName);
    const Partner partner = partnerFor(index);
    // For Weibo (index 1) the access token goes out as openid; the other partners send their open
    // id, and any missing field goes out as an empty text.
    const QVariantMap parameters{
        {QStringLiteral("username"), text(account.userName)},
        {QStringLiteral("deviceid"), QSAccount::deviceId()},
        {QStringLiteral("platform"), QString::fromLatin1(partner.platform)},
        {QStringLiteral("openid"), text(index == 1 ? account.accessToken : account.openId)},
        {QStringLiteral("avatar"), text(account.iconURL)},
    };
    // An empty icon is passed to the stored session as a null string.
    const QString icon = text(account.iconURL);
    QPointer<QSLoginaViewController> self(this);
    QSLoginModel::loginRequest(
        parameters,
        [self, icon](const QVariant &reply) {
            // Partner replies are judged by isAccountSuccess, and a failed one shows nothing.
            if (!self || !QSNReplyEnvelope::isAccountSuccess(reply))
                return;
            AppUserInformation::shareUserInformation()->appStoredUserInformation(QSNReplyEnvelope::data(reply),
                                                                                 icon.isEmpty() ? QString() : icon);
            // The block is read before the page is popped and run after it.
            const QSLoginBlock block = self->m_loginBlock;
            QSAccount::popSelf(self);
            if (block)
                block();
        },
        [](const QSNNetworkError &error) { qCWarning(lcApp) << "partner login failed, error" << error.code; },
        this);
}
