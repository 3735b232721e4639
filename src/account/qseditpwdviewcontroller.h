/*
 * Declares the password-change and mobile-change pages. Their widgets are public pointers that
 * stay null until viewDidLoad builds them, and each page's private helpers cover focus
 * highlighting and view setup.
 */
#pragma once

#include "accountsupport.h"
#include "shell/qsbaseviewcontroller.h"

#include <memory>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QSNCodeCountdown;

// Change of password, "修改密码": old password and the new one twice; a
// success logs the user out and asks for a new login on the "我的" tab.
class QSEditPwdViewController : public QSBaseViewController
{
    Q_OBJECT
public:
    // Tags set on the three eye buttons; clickBtn tells the rows apart by them, so they must stay
    // distinct.
    static constexpr int kOldEyeTag = 909090;
    static constexpr int kNewEyeTag = 919191;
    static constexpr int kRepeatEyeTag = 929292;

    QSEditPwdViewController();

    void enter();
    void delayLogin();
    void clickBtn(QAbstractButton *sender);

    // Created in viewDidLoad and parented to the page's widgets; null before that.
    QLineEdit *_oldPwdField = nullptr;
    QLineEdit *_newPwdFiele = nullptr;
    QLineEdit *_resetPwdField = nullptr;
    QPushButton *_enterBtn = nullptr;
    QPushButton *_pswbtn1 = nullptr;
    QPushButton *_pswbtn2 = nullptr;
    QPushButton *_pswbtn3 = nullptr;
    QLabel *_oldPwdImg = nullptr;
    QLabel *_newPwdImg = nullptr;
    QLabel *_resetNewPwdImg = nullptr;
    // Underlines for the old and new rows only.
    QWidget *_oldPswView = nullptr;
    QWidget *_newPswView = nullptr;

protected:
    void viewDidLoad() override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void textFieldDidBeginEditing(QLineEdit *field);
};

// Change of the bound mobile number, "修改手机号".
class QSRelatedViewController : public QSBaseViewController
{
    Q_OBJECT
public:
    QSRelatedViewController();

    void getVerificationCode();
    void requestVC();
    void requestReg();

    // The SMS token from the last successful code reply; empty until then.
    [[nodiscard]] QString token() const { return _token; }
    [[nodiscard]] QSNCodeCountdown *countdown() const { return m_countdown; }

    QLineEdit *phoneNumFiled = nullptr;
    QLineEdit *vcField = nullptr;
    QPushButton *getVCBtn = nullptr;
    QPushButton *enterBtn = nullptr;
    QLabel *countDownLabel = nullptr;

protected:
    void viewDidLoad() override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void _initView();
    // Parented to the page in the constructor.
    QSNCodeCountdown *m_countdown = nullptr;
    QString _token;
};
