/*
 * Two account pages built in code on a white panel: a password change and a mobile-number change.
 * On the password page, a focus event filter drives the lock icons and underlines, and eye buttons
 * toggle secure entry. Enter checks the form with QSFormCheck, then sends a QSNChange order whose
 * acted callback logs the user out and routes to a new login. On the mobile page, a countdown
 * gates code requests and a successful code reply stores the SMS token; the binding order stores
 * the new number, then either pops the page or reloads open settings pages.
 */
#include "qseditpwdviewcontroller.h"

#include "accountsupport.h"
#include "core/appuserinformation.h"
#include "core/lnrequestmodel.h"
#include "core/qsnnetworkrequest.h"
#include "core/qsnreplyenvelope.h"
#include "core/qsnupdatedatas.h"
#include "core/trkmodel.h"
#include "platform/base/appconfig.h"
#include "platform/base/clock.h"
#include "platform/base/logging.h"
#include "platform/views/navigationstack.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/label.h"
#include "platform/widgets/progresshud.h"
#include "qsnverificationcode.h"
#include "usercentre/qspersonalsettingsviewcontroller.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

// Underline colours: the red one marks the row being edited, the grey one every other row.
const QColor kUnderlineOn(255, 88, 69);
const QColor kUnderlineOff(221, 221, 221);

int screenWidth() { return int(qh::ScreenMetrics::width()); }

// A one-pixel rule or block of flat colour; the parent owns it, so nothing keeps or frees it here.
QWidget *separator(QWidget *parent, const QRect &frame, const QColor &color)
{
    auto *line = new QWidget(parent);
    line->setGeometry(frame);
    QSAccount::setBackground(line, color);
    return line;
}

} // namespace

// --- Change of password -------------------------------------------------------

QSEditPwdViewController::QSEditPwdViewController() = default;

void QSEditPwdViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    setTitle(QStringLiteral("修改密码"));
    QSAccount::setBackground(this, QColor(239, 239, 244));

    // Every width follows the screen: with W = 375 a field spans 45 to 320 and its eye button
    // spans 325 to 361.
    const int W = screenWidth();
    auto *panel = new QWidget(this);
    panel->setGeometry(0, 15, W, 150);
    QSAccount::setBackground(panel, Qt::white);
    const QStringList placeholders{QStringLiteral("请输入原密码"), QStringLiteral("请输入新密码（6-16个字符）"),
                                   QStringLiteral("请再次输入新密码")};
    // Same order as fields: tag i marks the eye of row i, and clickBtn maps the tag back to its
    // field and button.
    const int tags[] = {kOldEyeTag, kNewEyeTag, kRepeatEyeTag};
    QLineEdit *fields[3];
    QLabel *icons[3];
    QPushButton *eyes[3];
    // Rows sit 50 px apart: icons at y 15, 65 and 115, fields at 5, 55 and 105, eyes at 9, 59 and
    // 109.
    for (int i = 0; i < 3; ++i) {
        icons[i] = new qh::Label(panel);
        icons[i]->setGeometry(15, 15 + 50 * i, 18, 20);
        QSAccount::setPicture(icons[i], QStringLiteral("lock2-off@2x"));
        fields[i] = QSAccount::makeField(panel, placeholders.at(i), QSAccount::Keyboard::Default);
        fields[i]->setGeometry(45, 5 + 50 * i, W - 100, 40);
        QSAccount::setSecureTextEntry(fields[i], true);
        fields[i]->installEventFilter(this);
        eyes[i] = QSAccount::makeEyeButton(panel);
        eyes[i]->setProperty("tag", tags[i]);
        eyes[i]->setGeometry(W - 50, 9 + 50 * i, 36, 32);
        // The button is captured by value so clickBtn can read its tag.
        connect(eyes[i], &QPushButton::clicked, this, [this, b = eyes[i]] { clickBtn(b); });
    }
    _oldPwdField = fields[0];
    _newPwdFiele = fields[1];
    _resetPwdField = fields[2];
    _oldPwdField->setObjectName(QStringLiteral("_oldPwdField"));
    _newPwdFiele->setObjectName(QStringLiteral("_newPwdFiele"));
    _resetPwdField->setObjectName(QStringLiteral("_resetPwdField"));
    _oldPwdImg = icons[0];
    _newPwdImg = icons[1];
    _resetNewPwdImg = icons[2];
    _pswbtn1 = eyes[0];
    _pswbtn2 = eyes[1];
    _pswbtn3 = eyes[2];
    // Only the old and new rows get an underline; the repeat row has none.
    _oldPswView = separator(panel, QRect(45, 49, W - 45, 1), kUnderlineOff);
    _newPswView = separator(panel, QRect(45, 99, W - 45, 1), kUnderlineOff);

    _enterBtn = QSAccount::makeFilledButton(this, QStringLiteral("确定"), QSAccount::formRed());
    _enterBtn->setObjectName(QStringLiteral("_enterBtn"));
    _enterBtn->setGeometry(20, 190, W - 40, 40);
    connect(_enterBtn, &QPushButton::clicked, this, &QSEditPwdViewController::enter);
}

// The event is never consumed: it goes on to the base class after any highlight update.
bool QSEditPwdViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn)
        textFieldDidBeginEditing(qobject_cast<QLineEdit *>(watched));
    return QSBaseViewController::eventFilter(watched, event);
}

void QSEditPwdViewController::textFieldDidBeginEditing(QLineEdit *field)
{
    // Any other object, including a non-line-edit for which qobject_cast gives null, maps to -1
    // and changes nothing.
    const int which = field == _oldPwdField ? 0 : field == _newPwdFiele ? 1 : field == _resetPwdField ? 2 : -1;
    if (which < 0)
        return;
    // Exactly one lock icon turns on; focusing the repeat field lights no underline because that
    // row has none.
    QSAccount::setPicture(_oldPwdImg, which == 0 ? QStringLiteral("lock2-on@2x") : QStringLiteral("lock2-off@2x"));
    QSAccount::setPicture(_newPwdImg, which == 1 ? QStringLiteral("lock2-on@2x") : QStringLiteral("lock2-off@2x"));
    QSAccount::setPicture(_resetNewPwdImg, which == 2 ? QStringLiteral("lock2-on@2x") : QStringLiteral("lock2-off@2x"));
    QSAccount::setBackground(_oldPswView, which == 0 ? kUnderlineOn : kUnderlineOff);
    QSAccount::setBackground(_newPswView, which == 1 ? kUnderlineOn : kUnderlineOff);
}

void QSEditPwdViewController::clickBtn(QAbstractButton *sender)
{
    // A null sender reads as tag 0, which, like any unknown tag, falls to the repeat field and its
    // eye.
    const int tag = sender ? sender->property("tag").toInt() : 0;
    QLineEdit *field = tag == kOldEyeTag ? _oldPwdField : tag == kNewEyeTag ? _newPwdFiele : _resetPwdField;
    QPushButton *button = tag == kOldEyeTag ? _pswbtn1 : tag == kNewEyeTag ? _pswbtn2 : _pswbtn3;
    QSAccount::setSecureTextEntry(field, !QSAccount::isSecureTextEntry(field));
    // The checked state follows whether the text is now visible, not the previous checked state.
    button->setChecked(!QSAccount::isSecureTextEntry(field));
}

void QSEditPwdViewController::mousePressEvent(QMouseEvent *event)
{
    // A tap on the page background drops focus, ending editing, before the base handler runs.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    QSBaseViewController::mousePressEvent(event);
}

void QSEditPwdViewController::enter()
{
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    // The repeat field is only checked here; the request carries the old and new passwords and the
    // session token.
    QSFormCheck::Form form;
    form.oldPassword = _oldPwdField->text();
    form.password = _newPwdFiele->text();
    form.repeated = _resetPwdField->text();
    if (const auto failure = QSFormCheck::run(QSFormCheck::kPasswordChange, form)) {
        qh::ProgressHud::showError(failure->message, window());
        QLineEdit *field = failure->focus == QSFormCheck::Field::Old   ? _oldPwdField
                           : failure->focus == QSFormCheck::Field::New ? _newPwdFiele
                           : failure->focus == QSFormCheck::Field::Repeated ? _resetPwdField
                                                                            : nullptr;
        // The failing field gets focus back after 2000 ms; a failure naming no field refocuses
        // nothing.
        if (field)
            qh::Timer::singleShot(2000, field, [field] { field->setFocus(); });
        return;
    }
    const QVariantMap parameters{{QStringLiteral("token"), AppUserInformation::shareUserInformation()->GetToken()},
                                 {QStringLiteral("origpwd"), form.oldPassword},
                                 {QStringLiteral("passwd"), form.password}};
    // Not ended with the page: a password changed after the user left the
    // wait or the form ends the session that changed it all the same (and
    // only that one).
    QSNChange::Order order = QSAccount::formOrder(this, QStringLiteral("/api/user/modify"), parameters,
                                               QStringLiteral("正在提交…"));
    // The order's callbacks can run after the page is gone, so they reach it only through this
    // guarded pointer.
    QPointer<QSEditPwdViewController> self(this);
    // The password set is the one confirmed; the form may show another by
    // the time it is.
    const auto fields = [](const QSEditPwdViewController *page) {
        return QVariant(QVariantMap{{QStringLiteral("origpwd"), page->_oldPwdField->text()},
                                    {QStringLiteral("passwd"), page->_newPwdFiele->text()},
                                    {QStringLiteral("repeat"), page->_resetPwdField->text()}});
    };
    // values is the form as sent; shown re-reads the live form each time it is called and gives a
    // null QVariant once the page is destroyed.
    order.values = fields(this);
    order.shown = [self, fields] { return self ? fields(self) : QVariant(); };
    // Runs only for a taken outcome; the logout comes before the page check, so it holds whether
    // or not the form is still open.
    order.acted = [self](const QSNChange::Outcome &outcome) {
        if (!outcome.taken())
            return;
        // A taken change whose wait the user left is still applied, and is only logged.
        if (outcome.left)
            qCInfo(lcApp) << "a password change whose wait was left was made";
        AppUserInformation::logout();
        // With the form open, delayLogin runs after 1000 ms; otherwise only the go-to-login flag
        // is set.
        if (QSAccount::isOpen(self)) {
            qh::Timer::singleShot(1000, self.data(), [self] { self->delayLogin(); });
            return;
        }
        // The form is gone: "我的" asks for the new login when it shows.
        QSNUpdateDatas::updateManager()->setIsGoToLogin(true);
    };
    // Maps the outcome to the success text or the network-error text through the shared account
    // helper.
    order.told = [](const QSNChange::Outcome &outcome) {
        return QSAccount::formTold(outcome, QStringLiteral("修改密码成功，请重新登录！"),
                                   QStringLiteral("请检测网络是否连接！"));
    };
    QSNChange::send(std::move(order));
}

// Clears all three fields, flags the login for the "我的" tab, then returns to the stack's root.
void QSEditPwdViewController::delayLogin()
{
    _oldPwdField->clear();
    _newPwdFiele->clear();
    _resetPwdField->clear();
    QSNUpdateDatas::updateManager()->setIsGoToLogin(true);
    QSAccount::popToRoot(this);
}

// --- Change of mobile ---------------------------------------------------------

QSRelatedViewController::QSRelatedViewController()
    : m_countdown(new QSNCodeCountdown(this))
{
    // These lambdas use countDownLabel and getVCBtn, which _initView creates, so the countdown
    // must not tick before viewDidLoad; it is only started from getVerificationCode.
    connect(m_countdown, &QSNCodeCountdown::ticked, this, [this](qint64 count) {
        countDownLabel->setText(QStringLiteral("%1 秒后重新发送").arg(count));
    });
    // On finish the request button comes back and the countdown text hides, the reverse of
    // getVerificationCode.
    connect(m_countdown, &QSNCodeCountdown::finished, this, [this] {
        getVCBtn->show();
        countDownLabel->hide();
    });
}

void QSRelatedViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    setTitle(QStringLiteral("修改手机号"));
    QSAccount::setBackground(this, QColor(239, 239, 244));
    _initView();
}

void QSRelatedViewController::_initView()
{
    const int W = screenWidth();
    auto *panel = new QWidget(this);
    panel->setGeometry(0, 15, W, 100);
    QSAccount::setBackground(panel, Qt::white);
    phoneNumFiled = QSAccount::makeField(panel, QStringLiteral("请输入新手机号码"), QSAccount::Keyboard::NumberPad);
    phoneNumFiled->setObjectName(QStringLiteral("phoneNumFiled"));
    phoneNumFiled->setGeometry(15, 5, W - 135, 40);
    separator(panel, QRect(15, 49, W - 15, 1), kUnderlineOff);
    vcField = QSAccount::makeField(panel, QStringLiteral("请输入验证码"), QSAccount::Keyboard::NumberPad);
    vcField->setObjectName(QStringLiteral("vcField"));
    vcField->setGeometry(15, 55, W - 30, 40);

    // The request button and the countdown label share one spot on the phone row; only one of them
    // is visible at a time.
    getVCBtn = QSAccount::makeOutlinedButton(panel, QStringLiteral("获取验证码"), QColor(250, 110, 105), 0.7, 5, 13);
    getVCBtn->setObjectName(QStringLiteral("getVCBtn"));
    getVCBtn->setGeometry(W - 105, 10, 90, 30);
    countDownLabel = new qh::Label(QStringLiteral("50秒后重新发送"), panel);
    countDownLabel->setObjectName(QStringLiteral("countDownLabel"));
    countDownLabel->setGeometry(W - 110, 10, 100, 30);
    countDownLabel->setAlignment(Qt::AlignCenter);
    countDownLabel->setStyleSheet(QStringLiteral("QLabel{color:rgb(73,75,76);font-size:11px;}"));
    countDownLabel->hide();

    enterBtn = QSAccount::makeFilledButton(this, QStringLiteral("确定"), QSAccount::formRed());
    enterBtn->setObjectName(QStringLiteral("enterBtn"));
    enterBtn->setGeometry(20, 140, W - 40, 40);
    connect(getVCBtn, &QPushButton::clicked, this, &QSRelatedViewController::getVerificationCode);
    connect(enterBtn, &QPushButton::clicked, this, &QSRelatedViewController::requestReg);
}

void QSRelatedViewController::mousePressEvent(QMouseEvent *event)
{
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    QSBaseViewController::mousePressEvent(event);
}

void QSRelatedViewController::getVerificationCode()
{
    // While a countdown runs, taps are ignored, so each countdown covers at most one code request.
    if (m_countdown->isRunning())
        return;
    QSFormCheck::Form form;
    form.phone = phoneNumFiled->text();
    // Only the phone number is checked before a code is asked for.
    if (const auto failure = QSFormCheck::run(QSFormCheck::kMobileCodeRequest, form)) {
        qh::ProgressHud::showError(failure->message, window());
        return;
    }
    // The countdown starts before the request goes out, so even a failed request waits out the
    // countdown before another try.
    m_countdown->start();
    getVCBtn->hide();
    countDownLabel->show();
    // What is typed next is the code the SMS brings.
    vcField->setFocus();
    requestVC();
}

void QSRelatedViewController::requestVC()
{
    QSNVerificationCode::requestVC(
        this, phoneNumFiled->text(), QStringLiteral("mobile"),
        [this](const QVariant &reply) {
            // An empty reply shows nothing. A code of 0 stores the SMS token; any other code shows
            // the server's error text and leaves the previous token in place.
            if (QSAccount::isEmptyReply(reply))
                return;
            if (QSNReplyEnvelope::code(reply) == 0) {
                _token = QSAccount::dataToken(reply);
                qh::ProgressHud::showSuccess(QStringLiteral("验证码发送成功"), window());
            } else {
                qh::ProgressHud::showError(QSAccount::errorText(reply), window());
            }
        },
        [this](const QSNNetworkError &error) {
            // Transport failures show the request helper's text, with a generic send-failure
            // fallback.
            qh::ProgressHud::showError(QSNNetworkRequest::failureText(error, QStringLiteral("验证码发送失败")), window());
        });
}

// The pre-check sees only the stored SMS token; the phone and code fields are not part of it.
void QSRelatedViewController::requestReg()
{
    QSFormCheck::Form form;
    form.token = _token;
    if (const auto failure = QSFormCheck::run(QSFormCheck::kMobileChange, form)) {
        qh::ProgressHud::showError(failure->message, window());
        return;
    }
    // The number is captured now, so the stored value is the one sent even if the field changes
    // before the reply.
    const QString mobile = phoneNumFiled->text();
    const QVariantMap parameters{{QStringLiteral("smstoken"), _token},
                                 {QStringLiteral("mobile"), mobile},
                                 {QStringLiteral("txt"), vcField->text()},
                                 {QStringLiteral("token"), AppUserInformation::shareUserInformation()->GetToken()}};
    // Not ended with the page: a number bound after the user left the wait
    // or the form is the account's all the same.
    QSNChange::Order order = QSAccount::formOrder(this, QStringLiteral("/api/home/verifymobilesms"), parameters,
                                               QStringLiteral("正在重置…"));
    order.transport = QSNChange::Transport::Plain;
    QPointer<QSRelatedViewController> self(this);
    // Held as a guarded pointer so the callback can still reach the stack after this page has left
    // it.
    QPointer<qh::NavigationStack> stack(navigationStack());
    order.acted = [self, stack, mobile](const QSNChange::Outcome &outcome) {
        if (!outcome.taken())
            return;
        if (outcome.left)
            qCInfo(lcApp) << "a mobile binding whose wait was left was made";
        // The session keeps the number the settings page shows: the session
        // that bound it (the path acts for no other).
        AppUserInformation::shareUserInformation()->editeData(mobile, QStringLiteral("mobile"));
        // With the form open, the page pops itself; otherwise each settings page on the stack that
        // has a table reloads it, so the new number shows.
        if (QSAccount::isOpen(self)) {
            QSAccount::popSelf(self);
        } else if (stack) {
            // Gone back from the form: the settings page shows the new
            // number at once.
            for (qh::Page *page : stack->pages()) {
                if (auto *settings = qobject_cast<QSPersonalSettingsViewController *>(page);
                    settings && settings->myTableView)
                    settings->myTableView->reloadData();
            }
        }
    };
    order.told = [](const QSNChange::Outcome &outcome) {
        return QSAccount::formTold(outcome, QStringLiteral("绑定成功！"), QStringLiteral("重置失败"));
    };
    QSNChange::send(std::move(order));
}
