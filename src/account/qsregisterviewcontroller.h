#pragma once

#include "accountsupport.h"
#include "shell/qsbaseviewcontroller.h"

#include <QPointer>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QSNCodeCountdown;
#include "ui/ykeyboard.h"

// The one-page registration form: phone, code, nickname, password and the
// repeated password, with the code button, its countdown and the notice.
class QSRegisterView : public QWidget
{
    Q_OBJECT
public:
    explicit QSRegisterView(const QRect &frame, QWidget *parent = nullptr);

    QLabel *errorNiticeLabel = nullptr;
    QLabel *countdownLabel = nullptr;
    QPushButton *vcBtn = nullptr;
    QPushButton *loginBtn = nullptr;
    // Set by the page by the fields' tags (0 to 4).
    QLineEdit *phoneNum_ft = nullptr;
    QLineEdit *VC_tf = nullptr;
    QLineEdit *nickname_tf = nullptr;
    QLineEdit *loginPw_tf = nullptr;
    QLineEdit *repeatPw_tf = nullptr;
};

// The form of the password reset: phone, code, new password twice.
class QSForgetPwView : public QWidget
{
    Q_OBJECT
public:
    explicit QSForgetPwView(const QRect &frame, QWidget *parent = nullptr);

    QLabel *errorNiticeLabel = nullptr;
    QLabel *countdownLabel = nullptr;
    QPushButton *vcBtn = nullptr;
    QPushButton *loginBtn = nullptr;
    QLineEdit *phoneNum_ft = nullptr;
    QLineEdit *VC_tf = nullptr;
    QLineEdit *nickname_tf = nullptr; // never set on this form
    QLineEdit *loginPw_tf = nullptr;
    QLineEdit *repeatPw_tf = nullptr;
};

// What the one-page registration and the password reset share: the code
// request with its countdown on the code button, the error notice, and the
// form going back in place when a field ends editing.
class QSCodeFormPage : public QSBaseViewController
{
    Q_OBJECT
public:
    void getVerificationCode();
    void errorAnimation(qint64 kind);
    void alttextFieldDidEndEditing(QLineEdit *field);

    [[nodiscard]] QString token() const { return _token; }
    [[nodiscard]] QSNCodeCountdown *countdown() const { return m_countdown; }
    [[nodiscard]] YKeyboard *keyBoardController() const { return m_keyBoardController; }

protected:
    QSCodeFormPage();
    void mousePressEvent(QMouseEvent *event) override;
    // Wires the shared controls once the page has built its form.
    void wireCodeForm(QWidget *form, QLabel *notice, QLabel *countdownLabel, QPushButton *vcBtn, QLineEdit *phone,
                      QLineEdit *code, const QList<QLineEdit *> &fields);
    void attachKeyboardToolbar();
    virtual void requestVC() = 0;

    QString _token;
    QPointer<YKeyboard> m_keyBoardController;

private:
    QSNCodeCountdown *m_countdown = nullptr;
    QWidget *m_form = nullptr;
    QLabel *m_notice = nullptr;
    QLabel *m_countdownLabel = nullptr;
    QPushButton *m_vcBtn = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_code = nullptr;
};

// The one-page registration, "注册账号", pushed from the "我的" tab.
class QSRegisterViewController : public QSCodeFormPage
{
    Q_OBJECT
public:
    QSRegisterViewController();

    void loginQS();
    void requestReg();
    void reg();

    [[nodiscard]] QSRegisterView *registerView() const { return _registerView; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void requestVC() override;

private:
    // What a tapped registration sends, as typed when it was tapped.
    struct Registration
    {
        QString mobile;
        QString nickname;
        QString password;
        QString code;
        QString token;
        // What the user confirmed, the same for both steps.
        [[nodiscard]] QVariant values() const;
    };
    // The account creation, the registration's second step.
    static QSNChange::Order creation(const QPointer<QSRegisterViewController> &self, const Registration &form);
    // The form's fields as they read now (as Registration::values()), or
    // nothing once the form is gone.
    static QVariant shownValues(const QPointer<QSRegisterViewController> &self);

    void _initViewAndData();
    QSRegisterView *_registerView = nullptr;
};

// The password reset, "重置密码", pushed from the login page's "忘记密码".
class QSForgetPasswordViewController : public QSCodeFormPage
{
    Q_OBJECT
public:
    QSForgetPasswordViewController();

    void loginQS();
    void requestReg();

    [[nodiscard]] QSForgetPwView *registerView() const { return _registerView; }

protected:
    void viewDidLoad() override;
    void requestVC() override;

private:
    void _initViewAndData();
    QSForgetPwView *_registerView = nullptr;
};
