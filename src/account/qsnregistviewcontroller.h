/*
 * Declares the two registration pages. Step 1 owns a code countdown and keeps the token from the
 * account service's replies. Step 2 needs its token, phone and code set before it is shown, since
 * its final check and request use them. The public widget pointers stay null until viewDidLoad
 * builds the form.
 */
#pragma once

#include "shell/qsbaseviewcontroller.h"

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
// Created in the step-1 constructor with the page as its parent.
class QSNCodeCountdown;

// Step 1 of the registration from the login page, "注册账号": phone number
// and SMS code, checked by the account service before step 2.
class QSNRegistViewController : public QSBaseViewController
{
    Q_OBJECT
public:
    QSNRegistViewController();

    void getVerificationCode();
    void requestVC();
    void pushRequestRegVC();
    void requestcode();

    // Empty until a code request succeeds.
    [[nodiscard]] QString token() const { return _token; }
    [[nodiscard]] QSNCodeCountdown *countdown() const { return m_countdown; }

    // Null until _initViewAndData runs from viewDidLoad.
    QLineEdit *_textFieldTel = nullptr;
    QLineEdit *_textFieldYZM = nullptr;
    QLabel *_YZMLabel = nullptr;
    QPushButton *_nextButton = nullptr;
    QLabel *_telImage = nullptr;
    QLabel *_YZMImage = nullptr;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _initViewAndData();
    void countDown(qint64 count);

    // Its ticked and finished signals drive the code label's text and enabled flag.
    QSNCodeCountdown *m_countdown = nullptr;
    // Set first by the SMS reply, then replaced by the verification reply before being passed on.
    QString _token;
};

// Step 2, "注册账号": nickname and password; creates the account and logs
// the new user in.
class QSNRequestRegViewController : public QSBaseViewController
{
    Q_OBJECT
public:
    QSNRequestRegViewController();

    void openPsw();
    void over();
    void reg();

    [[nodiscard]] QString token() const { return m_token; }
    // Called by step 1 before the page is pushed. over and reg read the three values as given.
    void setToken(const QString &token) { m_token = token; }
    [[nodiscard]] QString phoneNum() const { return m_phoneNum; }
    void setPhoneNum(const QString &phone) { m_phoneNum = phone; }
    [[nodiscard]] QString codeNum() const { return m_codeNum; }
    void setCodeNum(const QString &code) { m_codeNum = code; }

    QLineEdit *_userNameTextField = nullptr;
    QLineEdit *_pswTextField = nullptr;
    QLabel *_userNameImage = nullptr;
    QLabel *_pswImage = nullptr;
    QPushButton *pswBtn = nullptr;
    QPushButton *_overBtn = nullptr;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void initViewWithData();

    QString m_token;
    QString m_phoneNum;
    QString m_codeNum;
};
