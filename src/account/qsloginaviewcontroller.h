#pragma once

#include "core/qsnhttp.h"
#include "shell/qsbaseviewcontroller.h"
#include "shell/qsnloginpresenter.h"

#include <QPointer>
#include <QVariant>

#include <functional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;

// The form of the login page: phone and password fields with their icons,
// the "登录" and "注册" buttons, and the partner row (label tag 9999,
// buttons 123123 + 0 WeChat, + 1 Weibo, + 2 QQ).
class QSLoginView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPartnerLabelTag = 9999;
    static constexpr int kPartnerButtonTag = 123123;

    explicit QSLoginView(const QRect &frame, QWidget *parent = nullptr);

    // Shows the partner row when the version reply allowed partner login.
    void hiddenLogin();
    // The partner length scale: lengths grow with screens taller than 568.
    [[nodiscard]] static qreal scaled(qreal v);

    QLineEdit *account_tf = nullptr;
    QLineEdit *pw_tf = nullptr;
    QPushButton *loginBtn = nullptr;
    QPushButton *regBtn = nullptr;
    QLabel *phone_img = nullptr;
    QLabel *pw_img = nullptr;
};

// The login request: "/api/home/login" with the caller's fields.
class QSLoginModel
{
public:
    // Success gets the reply as the reply reader reads it (invalid when it
    // is not JSON).
    using Success = std::function<void(const QVariant &reply)>;
    using Failure = std::function<void(const QSNNetworkError &error)>;
    static void loginRequest(const QVariantMap &parameters, Success success, Failure fali, QObject *context = nullptr);
};

// The login page, titled "登录": phone and password, or a WeChat, Weibo or
// QQ account; links to registration and password reset. The login gate
// makes it by name and hands it its blocks; the "我的" tab pushes it plain.
class QSLoginaViewController : public QSBaseViewController
{
    Q_OBJECT
public:
    // The plain page (pushed from the "我的" tab): listens for "zxc".
    QSLoginaViewController();

    // The gate's form: keeps the two blocks and listens for nothing.
    Q_INVOKABLE void initWithIsLogin(QSLoginBlock loginBlock, QSLoginBlock cancelLogin);

    [[nodiscard]] QSLoginBlock loginBlock() const { return m_loginBlock; }
    void setLoginBlock(QSLoginBlock block) { m_loginBlock = std::move(block); }
    [[nodiscard]] QSLoginBlock cancelLoginBlock() const { return m_cancelLoginBlock; }
    void setCancelLoginBlock(QSLoginBlock block) { m_cancelLoginBlock = std::move(block); }

    [[nodiscard]] QSLoginView *logView() const { return _logView; }

    void login();
    void reg();
    void forgetPassword();
    void outhLogin(QAbstractButton *button);
    void sendAuthRequest();
    void wxLoginSuccess();

    // The state text of the partner login under way (empty when none).
    [[nodiscard]] QString partnerState() const { return m_partnerState; }

protected:
    void viewDidLoad() override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _initViewAndData();
    void textFieldDidBeginEditing(QLineEdit *field);
    void partnerAuthorised(int index, const QString &platformName);

    QSLoginView *_logView = nullptr;
    QSLoginBlock m_loginBlock;
    QSLoginBlock m_cancelLoginBlock;
    QString m_partnerState;
};
