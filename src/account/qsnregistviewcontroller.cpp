/*
 * Two registration pages, each built in viewDidLoad from screen width. Step 1 takes a phone number
 * and an SMS code. Tapping the code label validates the phone, starts the owned countdown and
 * requests a code, whose reply token is kept in _token. "下一步" validates all three values and posts
 * them to "/api/home/verifiessms"; on success it pushes step 2 with the refreshed token, phone and
 * code. Step 2 takes a nickname and password and sends a registration order through QSNChange. On
 * both pages, focusing a field swaps the two underline images, and a press elsewhere clears focus.
 */
#include "qsnregistviewcontroller.h"

#include "accountsupport.h"
#include "core/qsnnetworkrequest.h"
#include "core/qsnreplyenvelope.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/views/navigationstack.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/progresshud.h"
#include "qsnverificationcode.h"
#include "platform/views/gestures.h"
#include "platform/widgets/label.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

// The code label's idle text: shown at first and restored by the countdown's finished signal.
const QString kCodeLabelIdle = QStringLiteral("获取验证码");

// Label text while counting down; a count of 59 gives "59秒后重新发送".
QString countdownText(qint64 count)
{
    return QStringLiteral("%1秒后重新发送").arg(count);
}

// A one-pixel image label drawn under a field. The focus handlers later swap its picture between
// "line_zc" and "line_zc_red".
QLabel *underline(QWidget *parent, const QRect &frame, const QString &image)
{
    auto *line = new qh::Label(parent);
    line->setGeometry(frame);
    QSAccount::setPicture(line, image);
    return line;
}

} // namespace

// --- Step 1 ----------------------------------------------------------------

QSNRegistViewController::QSNRegistViewController()
    : m_countdown(new QSNCodeCountdown(this))
{
    // Each tick rewrites the label and keeps it disabled for taps.
    connect(m_countdown, &QSNCodeCountdown::ticked, this, &QSNRegistViewController::countDown);
    // When the countdown ends, the label takes taps again and shows its idle text.
    connect(m_countdown, &QSNCodeCountdown::finished, this, [this] {
        _YZMLabel->setProperty("userInteractionEnabled", true);
        _YZMLabel->setText(kCodeLabelIdle);
    });
}

void QSNRegistViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    setTitle(QStringLiteral("注册账号"));
    QSAccount::setBackground(this, Qt::white);
    _initViewAndData();
}

void QSNRegistViewController::_initViewAndData()
{
    // Layout follows screen width with 30-pixel margins. With W = 375, the phone field is 315 wide
    // and the code field is 200 wide. That leaves the 110-wide label at x = 235, ending at 345,
    // which is W - 30.
    const int W = int(qh::ScreenMetrics::width());
    _textFieldTel = QSAccount::makeField(this, QStringLiteral("请输入手机号码"), QSAccount::Keyboard::NumberPad);
    _textFieldTel->setObjectName(QStringLiteral("_textFieldTel"));
    _textFieldTel->setGeometry(30, 30, W - 60, 44);
    _telImage = underline(this, QRect(30, 74, W - 60, 1), QStringLiteral("line_zc"));
    _textFieldYZM = QSAccount::makeField(this, QStringLiteral("请输入验证码"), QSAccount::Keyboard::AsciiCapable);
    _textFieldYZM->setObjectName(QStringLiteral("_textFieldYZM"));
    _textFieldYZM->setGeometry(30, 94, W - 175, 44);
    _YZMImage = underline(this, QRect(30, 138, W - 175, 1), QStringLiteral("line_zc_red"));

    _YZMLabel = new qh::Label(kCodeLabelIdle, this);
    _YZMLabel->setObjectName(QStringLiteral("_YZMLabel"));
    _YZMLabel->setGeometry(W - 140, 100, 110, 32);
    _YZMLabel->setAlignment(Qt::AlignCenter);
    _YZMLabel->setCursor(Qt::PointingHandCursor);
    _YZMLabel->setStyleSheet(QStringLiteral("QLabel{color:rgb(238,85,88);font-size:13px;border:1px solid rgb(238,85,88);"
                                            "border-radius:3px;}"));
    // A dynamic property used as the label's enabled flag, since a QLabel has no click state of
    // its own; the tap handler and countDown read and write it.
    _YZMLabel->setProperty("userInteractionEnabled", true);
    // Taps are dropped while the flag is false, which is during a countdown.
    qh::TapGesture::attach(_YZMLabel, [this] {
        if (_YZMLabel->property("userInteractionEnabled").toBool())
            getVerificationCode();
    });

    _nextButton = QSAccount::makeFilledButton(this, QStringLiteral("下一步"), QSAccount::brandRed());
    _nextButton->setObjectName(QStringLiteral("_nextButton"));
    _nextButton->setGeometry(30, 170, W - 60, 40);
    connect(_nextButton, &QPushButton::clicked, this, &QSNRegistViewController::pushRequestRegVC);

    // Lets eventFilter see focus changes and swap the underlines.
    _textFieldTel->installEventFilter(this);
    _textFieldYZM->installEventFilter(this);
}

void QSNRegistViewController::viewWillAppear(bool animated)
{
    QSBaseViewController::viewWillAppear(animated);
    // The phone field takes focus on appearing, matching the initial underlines: "line_zc" under
    // the phone field, "line_zc_red" under the code field.
    _textFieldTel->setFocus();
}

bool QSNRegistViewController::eventFilter(QObject *watched, QEvent *event)
{
    // The focused field's underline gets "line_zc" and the other field's underline gets
    // "line_zc_red". Every event is still passed on to the base filter.
    if (event->type() == QEvent::FocusIn && (watched == _textFieldTel || watched == _textFieldYZM)) {
        const bool tel = watched == _textFieldTel;
        QSAccount::setPicture(_telImage, tel ? QStringLiteral("line_zc") : QStringLiteral("line_zc_red"));
        QSAccount::setPicture(_YZMImage, tel ? QStringLiteral("line_zc_red") : QStringLiteral("line_zc"));
    }
    return QSBaseViewController::eventFilter(watched, event);
}

void QSNRegistViewController::mousePressEvent(QMouseEvent *event)
{
    // Pressing outside the fields drops focus from whichever widget holds it.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    QSBaseViewController::mousePressEvent(event);
}

void QSNRegistViewController::getVerificationCode()
{
    // One countdown at a time: taps while one runs change nothing.
    if (m_countdown->isRunning())
        return;
    // Focus moves to the code field before validation, so it is there once the SMS is sent.
    _textFieldYZM->setFocus();
    QSFormCheck::Form form;
    form.phone = _textFieldTel->text();
    // Only the phone number is checked here; on failure no countdown starts and no request goes
    // out.
    if (const auto failure = QSFormCheck::run(QSFormCheck::kCodeRequest, form)) {
        qh::ProgressHud::showError(failure->message, window());
        return;
    }
    // The label shows the first count at once rather than waiting for the first tick. The
    // isRunning guard blocks repeat taps until the first tick clears the flag.
    m_countdown->start();
    _YZMLabel->setText(countdownText(m_countdown->count()));
    requestVC();
}

void QSNRegistViewController::countDown(qint64 count)
{
    _YZMLabel->setText(countdownText(count));
    _YZMLabel->setProperty("userInteractionEnabled", false);
}

void QSNRegistViewController::requestVC()
{
    QSNVerificationCode::requestVC(
        this, _textFieldTel->text(), QString(),
        [this](const QVariant &reply) {
            // An empty reply counts as a send failure. A success reply yields the token that step
            // 1's check and the verification post both need.
            if (QSAccount::isEmptyReply(reply)) {
                qh::ProgressHud::showError(QStringLiteral("验证码发送失败"), window());
            } else if (QSNReplyEnvelope::isAccountSuccess(reply)) {
                _token = QSAccount::dataToken(reply);
                qh::ProgressHud::showSuccess(QSNReplyEnvelope::message(reply), window());
            } else {
                qh::ProgressHud::showError(QSAccount::errorText(reply), window());
            }
        },
        [this](const QSNNetworkError &error) {
            // failureText uses the given text as its fallback when the error carries no text of
            // its own.
            qh::ProgressHud::showError(QSNNetworkRequest::failureText(error, QStringLiteral("请检测网络连接！")),
                                       window());
        });
}

void QSNRegistViewController::pushRequestRegVC()
{
    QSFormCheck::Form form;
    form.phone = _textFieldTel->text();
    form.token = _token;
    form.code = _textFieldYZM->text();
    // Phone, token and code are all checked before anything is posted. A missing token means no
    // code request has succeeded yet.
    if (const auto failure = QSFormCheck::run(QSFormCheck::kRegistrationStep1, form)) {
        qh::ProgressHud::showError(failure->message, window());
        return;
    }
    requestcode();
}

void QSNRegistViewController::requestcode()
{
    qh::ProgressHud::show(QStringLiteral("正在验证…"), window());
    // Phone and code are captured at send time, so step 2 receives the values that were verified,
    // not later edits.
    const QString phone = _textFieldTel->text();
    const QString code = _textFieldYZM->text();
    QSAccount::post(
        QStringLiteral("/api/home/verifiessms"),
        {{QStringLiteral("mobile"), phone}, {QStringLiteral("token"), _token}, {QStringLiteral("txt"), code}}, this,
        [this, phone, code](const QVariant &reply) {
            if (!QSNReplyEnvelope::isAccountSuccess(reply)) {
                qh::ProgressHud::showError(QSAccount::errorText(reply), window());
                return;
            }
            // The verification reply issues a new token, which replaces the SMS one and is handed
            // on to step 2.
            _token = QSAccount::dataToken(reply);
            auto *next = new QSNRequestRegViewController;
            next->setToken(_token);
            next->setPhoneNum(phone);
            next->setCodeNum(code);
            // The new page has no parent. It is given to the navigation stack, or deleted when
            // there is none, so it is never left unowned.
            if (navigationStack())
                navigationStack()->pushPage(next, true);
            else
                delete next;
        },
        [this](const QSNNetworkError &) { qh::ProgressHud::showError(QStringLiteral("请检测网络连接！"), window()); });
}

// --- Step 2 ----------------------------------------------------------------

QSNRequestRegViewController::QSNRequestRegViewController() = default;

void QSNRequestRegViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    QSAccount::setBackground(this, Qt::white);
    setTitle(QStringLiteral("注册账号"));
    initViewWithData();
}

void QSNRequestRegViewController::initViewWithData()
{
    // The password field is W - 100 wide, leaving room for the eye button at W - 66. Its underline
    // still spans the full W - 60.
    const int W = int(qh::ScreenMetrics::width());
    _userNameTextField = QSAccount::makeField(this, QStringLiteral("昵称（2-20个字符）"), QSAccount::Keyboard::Default);
    _userNameTextField->setObjectName(QStringLiteral("_userNameTextField"));
    _userNameTextField->setGeometry(30, 30, W - 60, 44);
    _userNameImage = underline(this, QRect(30, 74, W - 60, 1), QStringLiteral("line_zc"));
    _pswTextField = QSAccount::makeField(this, QStringLiteral("登录密码（6-16个字符，区分大小写）"), QSAccount::Keyboard::Default);
    _pswTextField->setObjectName(QStringLiteral("_pswTextField"));
    _pswTextField->setGeometry(30, 94, W - 100, 44);
    // The password starts hidden; openPsw and the focus handler reveal it.
    QSAccount::setSecureTextEntry(_pswTextField, true);
    _pswImage = underline(this, QRect(30, 138, W - 60, 1), QStringLiteral("line_zc_red"));

    pswBtn = QSAccount::makeEyeButton(this);
    pswBtn->setObjectName(QStringLiteral("pswBtn"));
    pswBtn->setGeometry(W - 66, 100, 36, 32);
    connect(pswBtn, &QPushButton::clicked, this, &QSNRequestRegViewController::openPsw);

    _overBtn = QSAccount::makeFilledButton(this, QStringLiteral("完成注册"), QSAccount::brandRed());
    _overBtn->setObjectName(QStringLiteral("_overBtn"));
    _overBtn->setGeometry(30, 170, W - 60, 40);
    connect(_overBtn, &QPushButton::clicked, this, &QSNRequestRegViewController::over);

    _userNameTextField->installEventFilter(this);
    _pswTextField->installEventFilter(this);
}

void QSNRequestRegViewController::viewWillAppear(bool animated)
{
    QSBaseViewController::viewWillAppear(animated);
    _userNameTextField->setFocus();
}

bool QSNRequestRegViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && (watched == _userNameTextField || watched == _pswTextField)) {
        const bool name = watched == _userNameTextField;
        QSAccount::setPicture(_userNameImage, name ? QStringLiteral("line_zc") : QStringLiteral("line_zc_red"));
        QSAccount::setPicture(_pswImage, name ? QStringLiteral("line_zc_red") : QStringLiteral("line_zc"));
        // Focusing the nickname field only unchecks the eye button. Focusing the password field
        // shows its text and checks the button.
        if (name) {
            pswBtn->setChecked(false);
        } else {
            QSAccount::setSecureTextEntry(_pswTextField, false);
            pswBtn->setChecked(true);
        }
    }
    return QSBaseViewController::eventFilter(watched, event);
}

void QSNRequestRegViewController::mousePressEvent(QMouseEvent *event)
{
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    QSBaseViewController::mousePressEvent(event);
}

void QSNRequestRegViewController::openPsw()
{
    // The button flips itself when clicked; the field follows it.
    QSAccount::setSecureTextEntry(_pswTextField, !QSAccount::isSecureTextEntry(_pswTextField));
    // The button's checked state is set from the field's mode, so it always means "text visible",
    // whatever its own click toggled.
    pswBtn->setChecked(!QSAccount::isSecureTextEntry(_pswTextField));
}

void QSNRequestRegViewController::over()
{
    QSFormCheck::Form form;
    form.phone = m_phoneNum;
    form.token = m_token;
    form.code = m_codeNum;
    form.nickname = _userNameTextField->text();
    form.password = _pswTextField->text();
    // The step-1 values go through the check again with the nickname and password, which have
    // their own length rules given in the placeholders.
    if (const auto failure = QSFormCheck::run(QSFormCheck::kRegistrationStep2, form)) {
        qh::ProgressHud::showError(failure->message, window());
        return;
    }
    reg();
}

void QSNRequestRegViewController::reg()
{
    // Email and avatar are sent as a single space, not left empty.
    const QVariantMap parameters{{QStringLiteral("mobile"), m_phoneNum},
                                 {QStringLiteral("username"), _userNameTextField->text()},
                                 {QStringLiteral("passwd"), _pswTextField->text()},
                                 {QStringLiteral("token"), m_token},
                                 {QStringLiteral("deviceid"), QSAccount::deviceId()},
                                 {QStringLiteral("email"), QStringLiteral(" ")},
                                 {QStringLiteral("avatar"), QStringLiteral(" ")}};
    // Not ended with the page: an account made after the user left the wait
    // or went back is still told, and its session kept. Tapped again while
    // it is out, the same form waits for its answer (a second one would be
    // refused, its code being used up by the first).
    QSNChange::Order order = QSAccount::registrationOrder(this, parameters);
    // The account made is the one confirmed; the form may show another
    // name or password by the time it is.
    const auto fields = [](const QSNRequestRegViewController *page) {
        // Reads the live field texts of the page it is given.
        return QVariant(QVariantMap{{QStringLiteral("username"), page->_userNameTextField->text()},
                                    {QStringLiteral("passwd"), page->_pswTextField->text()}});
    };
    // values is the snapshot sent with this request.
    order.values = fields(this);
    // The order can outlive the page. The QPointer makes shown return an invalid QVariant once the
    // page is destroyed, instead of reading deleted fields.
    order.shown = [self = QPointer<QSNRequestRegViewController>(this), fields] {
        return self ? fields(self) : QVariant();
    };
    QSNChange::send(std::move(order));
}
