/*
 * Builds the one-page registration and password-reset forms and the page logic they share. Each
 * page creates its form, finds the fields by their numeric tag, and passes the controls to
 * QSCodeFormPage::wireCodeForm. That method stores them for the code button, the countdown label,
 * the notice shake and the form animation. The code button checks the number, starts the countdown
 * and calls the page's requestVC, which keeps the returned token in _token. Submitting runs the
 * page's check list over the typed values and that token, then sends a QSNChange order;
 * registration chains the account creation as a second order from the first one's outcome.
 */
#include "qsregisterviewcontroller.h"

#include "accountsupport.h"
#include "core/appuserinformation.h"
#include "core/qscommon.h"
#include "core/qsnnetworkrequest.h"
#include "core/qsnreplyenvelope.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/label.h"
#include "platform/widgets/progresshud.h"
#include "qsnverificationcode.h"
#include "ui/ykeyboard.h"

#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>

namespace {

int screenWidth() { return int(qh::ScreenMetrics::width()); }
// The form takes the screen width and the height less 64; alttextFieldDidEndEditing animates the
// form back to this same rectangle.
QRect formFrame() { return QRect(0, 0, screenWidth(), int(qh::ScreenMetrics::height()) - 64); }

// A 60-high strip at the top of the form. The label is returned, not the strip, because
// errorAnimation later replaces its text and shakes it.
QLabel *noticeStrip(QWidget *form, const QString &text)
{
    const int W = screenWidth();
    auto *strip = new QWidget(form);
    strip->setGeometry(0, 0, W, 60);
    QSAccount::setBackground(strip, QSAccount::formBackground());
    auto *notice = new qh::Label(text, strip);
    notice->setGeometry(30, 15, W, 30);
    notice->setStyleSheet(QStringLiteral("QLabel{background:transparent;color:rgb(89,89,89);font-size:14px;}"));
    return notice;
}

// Placed at x W-100, y 71, inside the first field row, which spans 60 to 110 on the form, to the
// right of the phone field.
QPushButton *codeButton(QWidget *form)
{
    auto *button = QSAccount::makeOutlinedButton(form, QStringLiteral("获取验证码"), QColor(250, 110, 105), 0.7, 5, 13);
    button->setObjectName(QStringLiteral("vcBtn"));
    button->setGeometry(screenWidth() - 100, 71, 80, 30);
    return button;
}

QLabel *makeCountdownLabel(QWidget *form, const QString &text, int fontSize, const QRect &frame)
{
    auto *label = new qh::Label(text, form);
    label->setObjectName(QStringLiteral("countdownLabel"));
    label->setGeometry(frame);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("QLabel{color:rgb(73,75,76);font-size:%1px;}").arg(fontSize));
    label->hide();
    return label;
}

// The white box of rows: one field and its separator per placeholder.
QList<QLineEdit *> fieldRows(QWidget *form, const QStringList &placeholders, const QList<QSAccount::Keyboard> &keyboards)
{
    const int W = screenWidth();
    const int rows = int(placeholders.size());
    auto *box = new QWidget(form);
    // The box starts under the 60-high notice strip and gives each row 50, so five rows end at 310
    // and four at 260, above the buttons placed at 350 and 280.
    box->setGeometry(0, 60, W, 50 * rows);
    QSAccount::setBackground(box, Qt::white);
    QList<QLineEdit *> fields;
    for (int i = 0; i < rows; ++i) {
        QLineEdit *field = QSAccount::makeField(box, placeholders.at(i), keyboards.at(i));
        // The tag is how the pages tell the fields apart later, since they find them again with
        // findChildren rather than keep this list.
        field->setProperty("tag", i);
        // The phone row is narrower to leave room for the code button: with W 375 the first field
        // is 208 wide and the others 312.
        field->setGeometry(30, 50 * i + 1, i == 0 ? int(W / 1.8) : int(W / 1.2), 48);
        auto *line = new QWidget(box);
        // The last separator closes the box over its whole width.
        line->setGeometry(i == rows - 1 ? QRect(0, 50 * i + 49, W, 1) : QRect(30, 50 * i + 49, W, 1));
        // Only the phone row's separator is red.
        QSAccount::setBackground(line, i == 0 ? QSAccount::formRed() : QColor(180, 180, 180));
        fields.append(field);
    }
    return fields;
}

} // namespace

// --- Forms -----------------------------------------------------------------

QSRegisterView::QSRegisterView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame);
    QSAccount::setBackground(this, QSAccount::formBackground());
    errorNiticeLabel = noticeStrip(this, QStringLiteral("快速注册成为青禾用户"));
    using K = QSAccount::Keyboard;
    const QList<QLineEdit *> fields =
        fieldRows(this,
                  {QStringLiteral("请输入手机号码"), QStringLiteral("请输入验证码"), QStringLiteral("昵称（2-20个字符）"),
                   QStringLiteral("登录密码（6-16个字符，区分大小写）"), QStringLiteral("请再次输入密码")},
                  {K::NumberPad, K::NumberPad, K::Default, K::Email, K::Email});
    // A password is typed twice and never shown on screen.
    QSAccount::setSecureTextEntry(fields.at(3), true);
    QSAccount::setSecureTextEntry(fields.at(4), true);
    vcBtn = codeButton(this);
    // Where the label sits inside the phone row, as seen on the form.
    countdownLabel = makeCountdownLabel(this, QStringLiteral("50秒后重新发送"), 11, QRect(screenWidth() - 100, 71, 100, 30));
    loginBtn = QSAccount::makeFilledButton(this, QStringLiteral("注册"), QColor(247, 83, 74));
    loginBtn->setObjectName(QStringLiteral("loginBtn"));
    loginBtn->setGeometry(30, 350, screenWidth() - 60, 40);
}

QSForgetPwView::QSForgetPwView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame);
    QSAccount::setBackground(this, QSAccount::formBackground());
    errorNiticeLabel = noticeStrip(this, QStringLiteral("你可以用绑定的手机重置密码"));
    using K = QSAccount::Keyboard;
    const QList<QLineEdit *> fields =
        fieldRows(this,
                  {QStringLiteral("请输入手机号码"), QStringLiteral("请输入验证码"),
                   QStringLiteral("密码（6-16个字符，区分大小写）"), QStringLiteral("请再次输入密码")},
                  {K::NumberPad, K::NumberPad, K::Default, K::Default});
    // A password is typed twice and never shown on screen.
    QSAccount::setSecureTextEntry(fields.at(2), true);
    QSAccount::setSecureTextEntry(fields.at(3), true);
    vcBtn = codeButton(this);
    // Here the label takes the button's own frame, so it covers exactly the place the button
    // leaves when hidden.
    countdownLabel = makeCountdownLabel(this, QStringLiteral("60秒后重新发送"), 9, vcBtn->geometry());
    loginBtn = QSAccount::makeFilledButton(this, QStringLiteral("确定"), QColor(247, 83, 74));
    loginBtn->setObjectName(QStringLiteral("loginBtn"));
    loginBtn->setGeometry(30, 280, screenWidth() - 60, 40);
}

// --- Shared page part ---------------------------------------------------------

QSCodeFormPage::QSCodeFormPage()
    : m_countdown(new QSNCodeCountdown(this))
{
    // Each tick replaces the label's starting text, so the text set when the form was built only
    // shows until the first tick, which already reads 59.
    connect(m_countdown, &QSNCodeCountdown::ticked, this, [this](qint64 count) {
        m_countdownLabel->setText(QStringLiteral("%1 秒后重新发送").arg(count));
    });
    // The button comes back only here; getVerificationCode hides it.
    connect(m_countdown, &QSNCodeCountdown::finished, this, [this] {
        m_vcBtn->show();
        m_countdownLabel->hide();
    });
}

// Must run before attachKeyboardToolbar, getVerificationCode and the editing handler, which all
// use the stored pointers; both pages call it at the end of _initViewAndData.
void QSCodeFormPage::wireCodeForm(QWidget *form, QLabel *notice, QLabel *label, QPushButton *vcBtn, QLineEdit *phone,
                                  QLineEdit *code, const QList<QLineEdit *> &fields)
{
    m_form = form;
    m_notice = notice;
    m_countdownLabel = label;
    m_vcBtn = vcBtn;
    m_phone = phone;
    m_code = code;
    // The form starts with the number: typing goes there as soon as it shows.
    setFocusOnAppear(phone);
    connect(vcBtn, &QPushButton::clicked, this, &QSCodeFormPage::getVerificationCode);
    // Each connection captures its own field, although the handler only moves the whole form.
    for (QLineEdit *field : fields)
        connect(field, &QLineEdit::editingFinished, this, [this, field] { alttextFieldDidEndEditing(field); });
}

void QSCodeFormPage::attachKeyboardToolbar()
{
    // The toolbar walks two levels below the view it is given: the form.
    m_keyBoardController = YKeyboard::keyboardManagerWithViewController(m_form, {});
}

void QSCodeFormPage::getVerificationCode()
{
    // A tap during the countdown does nothing, which also keeps a second request from going out.
    if (m_countdown->isRunning())
        return;
    QSFormCheck::Form form;
    form.phone = m_phone->text();
    // Only the phone length is checked here; no token or code is expected yet.
    if (const auto failure = QSFormCheck::run(QSFormCheck::kCodeRequest, form)) {
        qh::ProgressHud::showError(failure->message, window());
        return;
    }
    // The countdown and the swap to the label happen before the request is sent, whatever its
    // answer turns out to be.
    m_countdown->start();
    m_vcBtn->hide();
    m_countdownLabel->show();
    // What is typed next is the code the SMS brings.
    if (m_code)
        m_code->setFocus();
    requestVC();
}

void QSCodeFormPage::errorAnimation(qint64 kind)
{
    // Kinds outside 0 to 2 keep the current notice text but still shake it.
    const QString text = QSFormCheck::noticeText(int(kind));
    if (!text.isEmpty())
        m_notice->setText(text);
    QSAccount::shake(m_notice);
}

void QSCodeFormPage::alttextFieldDidEndEditing(QLineEdit *)
{
    // Until wireCodeForm has stored the form there is nothing to move.
    if (!m_form)
        return;
    // Parented to the form and deleted when stopped, so each end of editing makes a fresh 300-long
    // animation toward formFrame.
    auto *animation = new QPropertyAnimation(m_form, "geometry", m_form);
    animation->setDuration(300);
    animation->setEndValue(formFrame());
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void QSCodeFormPage::mousePressEvent(QMouseEvent *event)
{
    // A press on the page itself takes focus off the field being edited.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    QSBaseViewController::mousePressEvent(event);
}

// --- One-page registration ----------------------------------------------------

QSRegisterViewController::QSRegisterViewController() = default;

void QSRegisterViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    setTitle(QStringLiteral("注册账号"));
    QSAccount::setBackground(this, QSAccount::formBackground());
    // The form is built after the base setup and background, so it is the page's child laid over
    // them.
    _initViewAndData();
}

void QSRegisterViewController::_initViewAndData()
{
    _registerView = new QSRegisterView(formFrame(), this);
    connect(_registerView->loginBtn, &QPushButton::clicked, this, &QSRegisterViewController::loginQS);
    QList<QLineEdit *> fields;
    // The switch goes by tag, not by the order findChildren returns, so fields may arrive in any
    // order; every field found is also passed on for the editing handler.
    for (QLineEdit *field : _registerView->findChildren<QLineEdit *>()) {
        switch (field->property("tag").toInt()) {
        case 0: _registerView->phoneNum_ft = field; break;
        case 1: _registerView->VC_tf = field; break;
        case 2:
            _registerView->nickname_tf = field;
            // Setting the keyboard here comes after makeField, so the nickname ends with the
            // default keyboard and both passwords with ASCII-capable ones rather than the email
            // keyboards given when the form was built.
            QSAccount::setKeyboard(field, QSAccount::Keyboard::Default);
            break;
        case 3:
            _registerView->loginPw_tf = field;
            QSAccount::setKeyboard(field, QSAccount::Keyboard::AsciiCapable);
            break;
        case 4:
            _registerView->repeatPw_tf = field;
            QSAccount::setKeyboard(field, QSAccount::Keyboard::AsciiCapable);
            break;
        default: break;
        }
        fields.append(field);
    }
    wireCodeForm(_registerView, _registerView->errorNiticeLabel, _registerView->countdownLabel, _registerView->vcBtn,
                 _registerView->phoneNum_ft, _registerView->VC_tf, fields);
}

void QSRegisterViewController::viewWillAppear(bool animated)
{
    QSBaseViewController::viewWillAppear(animated);
    // Runs on every appearance, after viewDidLoad has built and wired the form that the toolbar
    // walks.
    attachKeyboardToolbar();
}

void QSRegisterViewController::requestVC()
{
    // An empty smstype, so the request carries only mobile.
    QSNVerificationCode::requestVC(
        this, _registerView->phoneNum_ft->text(), QString(),
        [this](const QVariant &reply) {
            // An empty reply ends here with no message and no token.
            if (QSAccount::isEmptyReply(reply))
                return;
            // Code 0 means the code was sent. The token kept here is what CodeRequested tests and
            // what both registration steps send; any other code raises notice 0 and shows the
            // server's text.
            if (QSNReplyEnvelope::code(reply) == 0) {
                _token = QSAccount::dataToken(reply);
                qh::ProgressHud::showSuccess(QStringLiteral("验证码发送成功"), window());
            } else {
                errorAnimation(0);
                qh::ProgressHud::showError(QSAccount::errorText(reply), window());
            }
        },
        [this](const QSNNetworkError &error) {
            qh::ProgressHud::showError(QSNNetworkRequest::failureText(error, QStringLiteral("验证码发送失败")), window());
        });
}

void QSRegisterViewController::loginQS()
{
    QSFormCheck::Form form;
    form.phone = _registerView->phoneNum_ft->text();
    form.token = _token;
    form.code = _registerView->VC_tf->text();
    form.nickname = _registerView->nickname_tf->text();
    form.password = _registerView->loginPw_tf->text();
    form.repeated = _registerView->repeatPw_tf->text();
    // Trace: an 11-digit phone, a token, a code, nickname "ab" and password "abc" fail Password,
    // so notice 2's text is shaken in, the length message is shown and nothing is sent.
    if (const auto failure = QSFormCheck::run(QSFormCheck::kOnePageRegistration, form)) {
        // Only CodeEntered and Password carry a notice; other failures show the message alone.
        if (failure->notice >= 0)
            errorAnimation(failure->notice);
        qh::ProgressHud::showError(failure->message, window());
        return;
    }
    requestReg();
}

namespace {
// Both steps of the one-page registration go under one key: a tap while
// either is out waits for it.
const QString kRegistration = QStringLiteral("/api/user/register");
} // namespace

void QSRegisterViewController::requestReg()
{
    // The form as it was tapped: the account is made from it even when the
    // user leaves the wait or the form before the code check answers.
    Registration form;
    form.mobile = _registerView->phoneNum_ft->text();
    form.nickname = _registerView->nickname_tf->text();
    form.password = _registerView->loginPw_tf->text();
    form.code = _registerView->VC_tf->text();
    // The first step checks the typed code against the token; the code goes under the key txt.
    QSNChange::Order order = QSAccount::formOrder(
        this, QStringLiteral("/api/home/verifiessms"),
        {{QStringLiteral("mobile"), form.mobile}, {QStringLiteral("token"), _token}, {QStringLiteral("txt"), form.code}},
        QStringLiteral("正在注册…"));
    order.key = kRegistration;
    // values is the form as tapped and shown reads the fields live, both in the
    // Registration::values shape, which has no token.
    order.values = form.values();
    order.shown = [self = QPointer<QSRegisterViewController>(this)] { return shownValues(self); };
    // Not ended with the page: the service may make the account after the
    // user left the wait or the form, and the user is told.
    QPointer<QSRegisterViewController> self(this);
    // The form is copied in and the lambda is mutable so the token returned by the check can be
    // written into that copy before creation is built from it. If the page is already gone, self
    // is null and only the page's _token update is skipped.
    order.acted = [self, form](const QSNChange::Outcome &outcome) mutable {
        if (!outcome.taken())
            return;
        form.token = QSAccount::dataToken(outcome.reply);
        // A failed creation keeps the checked token for the next tap.
        if (self)
            self->_token = form.token;
        outcome.change->sendNext(creation(self, form));
    };
    // Once the check is taken this step tells the user nothing, because the creation order sent
    // from acted carries its own outcome.
    order.told = [](const QSNChange::Outcome &outcome) {
        return outcome.taken() ? QSNChange::Told::nothing()
                               : QSAccount::formTold(outcome, {}, QStringLiteral("请检测网络连接！"));
    };
    QSNChange::send(std::move(order));
}

void QSRegisterViewController::reg()
{
    // The account creation alone, from the form as it is now and the token
    // of the last code check, on the way a tapped registration goes.
    Registration form;
    form.mobile = _registerView->phoneNum_ft->text();
    form.nickname = _registerView->nickname_tf->text();
    form.password = _registerView->loginPw_tf->text();
    form.code = _registerView->VC_tf->text();
    form.token = _token;
    // Unlike requestReg, this runs no form checks and no code check: creation goes out at once
    // with whatever token is stored.
    QSNChange::send(creation(this, form));
}

// Only mobile, code, nickname and password: the token is never part of what is confirmed or shown.
QVariant QSRegisterViewController::Registration::values() const
{
    return QVariantMap{{QStringLiteral("mobile"), mobile},
                       {QStringLiteral("code"), code},
                       {QStringLiteral("nickname"), nickname},
                       {QStringLiteral("password"), password}};
}

QSNChange::Order QSRegisterViewController::creation(const QPointer<QSRegisterViewController> &self,
                                                   const Registration &form)
{
    // The nickname goes as username and the password as passwd; email and avatar are each sent as
    // a single space.
    const QVariantMap parameters{{QStringLiteral("mobile"), form.mobile},
                                 {QStringLiteral("username"), form.nickname},
                                 {QStringLiteral("passwd"), form.password},
                                 {QStringLiteral("deviceid"), QSAccount::deviceId()},
                                 {QStringLiteral("token"), form.token},
                                 {QStringLiteral("email"), QStringLiteral(" ")},
                                 {QStringLiteral("avatar"), QStringLiteral(" ")}};
    // A reply that is not JSON is no success; refused, the form keeps what
    // was typed.
    QSNChange::Order order = QSAccount::registrationOrder(self, parameters);
    order.values = form.values();
    order.shown = [self] { return shownValues(self); };
    return order;
}

QVariant QSRegisterViewController::shownValues(const QPointer<QSRegisterViewController> &self)
{
    // A null page, or a page without its form, gives an empty QVariant.
    if (!self || !self->_registerView)
        return {};
    Registration shown;
    shown.mobile = self->_registerView->phoneNum_ft->text();
    shown.nickname = self->_registerView->nickname_tf->text();
    shown.password = self->_registerView->loginPw_tf->text();
    shown.code = self->_registerView->VC_tf->text();
    return shown.values();
}

// --- Password reset -------------------------------------------------------------

QSForgetPasswordViewController::QSForgetPasswordViewController() = default;

void QSForgetPasswordViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    setTitle(QStringLiteral("重置密码"));
    QSAccount::setBackground(this, QSAccount::formBackground());
    _initViewAndData();
    // The toolbar is attached once here, after _initViewAndData has wired the form, while
    // registration attaches it on each appearance.
    attachKeyboardToolbar();
}

void QSForgetPasswordViewController::_initViewAndData()
{
    _registerView = new QSForgetPwView(formFrame(), this);
    connect(_registerView->loginBtn, &QPushButton::clicked, this, &QSForgetPasswordViewController::loginQS);
    QList<QLineEdit *> fields;
    // Tags 0 to 3 on this form; the nickname slot stays null.
    for (QLineEdit *field : _registerView->findChildren<QLineEdit *>()) {
        switch (field->property("tag").toInt()) {
        case 0: _registerView->phoneNum_ft = field; break;
        case 1: _registerView->VC_tf = field; break;
        case 2:
            _registerView->loginPw_tf = field;
            QSAccount::setKeyboard(field, QSAccount::Keyboard::AsciiCapable);
            break;
        case 3:
            _registerView->repeatPw_tf = field;
            QSAccount::setKeyboard(field, QSAccount::Keyboard::AsciiCapable);
            break;
        default: break;
        }
        fields.append(field);
    }
    wireCodeForm(_registerView, _registerView->errorNiticeLabel, _registerView->countdownLabel, _registerView->vcBtn,
                 _registerView->phoneNum_ft, _registerView->VC_tf, fields);
}

void QSForgetPasswordViewController::requestVC()
{
    // The smstype "password" marks this as the reset code request.
    QSNVerificationCode::requestVC(
        this, _registerView->phoneNum_ft->text(), QStringLiteral("password"),
        [this](const QVariant &reply) {
            // A reply that holds nothing (empty, or not JSON) does not say a
            // code was sent.
            if (QSAccount::isEmptyReply(reply)) {
                qh::ProgressHud::showError(QStringLiteral("验证码发送失败"), window());
                return;
            }
            if (QSNReplyEnvelope::code(reply) == 0) {
                _token = QSAccount::dataToken(reply);
                qh::ProgressHud::showSuccess(QStringLiteral("验证码发送成功"), window());
            } else {
                // Unlike registration, a refused request shows only the server's text and raises
                // no notice.
                qh::ProgressHud::showError(QSAccount::errorText(reply), window());
            }
        },
        [this](const QSNNetworkError &error) {
            qh::ProgressHud::showError(QSNNetworkRequest::failureText(error, QStringLiteral("验证码发送失败")), window());
        });
}

void QSForgetPasswordViewController::loginQS()
{
    QSFormCheck::Form form;
    form.phone = _registerView->phoneNum_ft->text();
    form.token = _token;
    form.code = _registerView->VC_tf->text();
    form.password = _registerView->loginPw_tf->text();
    form.repeated = _registerView->repeatPw_tf->text();
    if (const auto failure = QSFormCheck::run(QSFormCheck::kPasswordReset, form)) {
        if (failure->notice >= 0)
            errorAnimation(failure->notice);
        qh::ProgressHud::showError(failure->message, window());
        return;
    }
    requestReg();
}

// One request both checks the code and sets the new password, sending token, mobile, txt and
// passwd together.
void QSForgetPasswordViewController::requestReg()
{
    // Not ended with the page: a password set after the user left the wait
    // or the form is the account's all the same, and the user is told.
    QSNChange::Order order = QSAccount::formOrder(this, QStringLiteral("/api/home/verifypwdsms"),
                                               {{QStringLiteral("token"), _token},
                                                {QStringLiteral("mobile"), _registerView->phoneNum_ft->text()},
                                                {QStringLiteral("txt"), _registerView->VC_tf->text()},
                                                {QStringLiteral("passwd"), _registerView->loginPw_tf->text()}},
                                               QStringLiteral("正在重置…"));
    QPointer<QSForgetPasswordViewController> self(this);
    // The password set is the one confirmed; the form may show another by
    // the time it is.
    const auto fields = [](const QSForgetPwView *view) {
        return QVariant(QVariantMap{{QStringLiteral("mobile"), view->phoneNum_ft->text()},
                                    {QStringLiteral("txt"), view->VC_tf->text()},
                                    {QStringLiteral("passwd"), view->loginPw_tf->text()},
                                    {QStringLiteral("repeat"), view->repeatPw_tf->text()}});
    };
    // The confirmed values include the repeated password, which the request itself does not send.
    order.values = fields(_registerView);
    // shown reads the same four fields now, or gives nothing once the page or its form is gone.
    order.shown = [self, fields] { return self && self->_registerView ? fields(self->_registerView) : QVariant(); };
    order.acted = [self](const QSNChange::Outcome &outcome) {
        if (!outcome.taken())
            return;
        // left marks a reset that succeeded after the user left the wait; it is only logged.
        if (outcome.left)
            qCInfo(lcApp) << "a password reset whose wait was left was made";
        // The page closes itself only while still open; the success text comes from told.
        if (QSAccount::isOpen(self))
            QSAccount::popSelf(self);
    };
    order.told = [](const QSNChange::Outcome &outcome) {
        return QSAccount::formTold(outcome, QStringLiteral("修改密码成功！"), QStringLiteral("请检测网络连接！"));
    };
    QSNChange::send(std::move(order));
}
