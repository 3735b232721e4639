#pragma once

#include "trkmodel.h"

#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

// What the login gate needs of the shell: making the login page with its
// two blocks, a left bar item "取消" (white) that calls
// AppUserInformation::shareUserInformation()->__cancelLogin(), wrapping it
// in the navigation controller and presenting it; and closing it again.
class AppLoginPresenter
{
public:
    virtual ~AppLoginPresenter() = default;
    // Presents the login page from `fromPage`, or from the tab bar's
    // selected page when `fromPage` is null. The page runs `loginBlock`
    // after a successful login (once the session has stored the user) and
    // keeps `cancelBlock` without running it. Returns the page, or null
    // when no login page can be shown.
    virtual QObject *presentLogin(QObject *fromPage, std::function<void()> loginBlock,
                                  std::function<void()> cancelBlock) = 0;
    // Closes a page that presentLogin returned (animated).
    virtual void dismissLogin(QObject *loginPage) = 0;
};

// The logged-in user's session: the stored user record under
// "APPUserInformationKey" mapped into the properties, the token every
// request carries, storing a login result, editing one field, logging out,
// and the login gate.
class AppUserInformation : public TRKModel
{
    Q_OBJECT
    Q_PROPERTY(QString address READ address WRITE setAddress)
    Q_PROPERTY(QString token READ token WRITE setToken)
    Q_PROPERTY(QString birth READ birth WRITE setBirth)
    Q_PROPERTY(QString uid READ uid WRITE setUid)
    Q_PROPERTY(QUrl avatar READ avatar WRITE setAvatar)
    Q_PROPERTY(QString email READ email WRITE setEmail)
    Q_PROPERTY(QString gender READ gender WRITE setGender)
    Q_PROPERTY(QString mobile READ mobile WRITE setMobile)
    Q_PROPERTY(QString nickname READ nickname WRITE setNickname)
    Q_PROPERTY(QString openid READ openid WRITE setOpenid)
    Q_PROPERTY(QString os READ os WRITE setOs)
    Q_PROPERTY(QString passwd_old READ passwd_old WRITE setPasswd_old)
    Q_PROPERTY(QString platform READ platform WRITE setPlatform)
    Q_PROPERTY(QString realname READ realname WRITE setRealname)
    Q_PROPERTY(QString regip READ regip WRITE setRegip)
    Q_PROPERTY(QString username READ username WRITE setUsername)
    Q_PROPERTY(QString regtime READ regtime WRITE setRegtime)
    Q_PROPERTY(QString residence READ residence WRITE setResidence)
    Q_PROPERTY(qint64 state READ state WRITE setState)
    Q_PROPERTY(qint64 showOauthLogin READ showOauthLogin WRITE setShowOauthLogin)
    Q_PROPERTY(QString deviceToken READ deviceToken WRITE setDeviceToken)
    Q_PROPERTY(QString appURL READ appURL WRITE setAppURL)
public:
    // The user-defaults key of the stored record.
    static const QString kUserInformationKey; // "APPUserInformationKey"
    // Posted on the default notification centre when the session ended
    // (logout() with a session held), however it ended: the user logged
    // out, a password change, or a session the service no longer knows.
    // Every page that shows what is the user's shows the logged-out state
    // from here, the page in front too, and what other areas keep per user
    // goes with the session.
    static const QString kLogoutNotification; // "QSNLogoutNotification"

    static AppUserInformation *shareUserInformation();

    // Maps the stored record at once (tests may make their own sessions).
    explicit AppUserInformation(QObject *parent = nullptr);
    ~AppUserInformation() override;

    // The stored record (empty when nobody is logged in); maps it into the
    // properties first when there is one.
    QVariantMap GetAppUserInformation();
    // Stores a login or registration payload ({"user": {...}, "token":
    // {"token", "uid"}}) or a whole record; `icon` (may be null) is the
    // avatar when the record has none.
    void appStoredUserInformation(const QVariant &payload, const QString &icon = QString());
    // The store proper: nulls at the top level become " ".
    void appStoreDataObject(const QVariant &object, const QString &key);
    // Changes one field of the stored record (an invalid value removes it).
    void editeData(const QVariant &value, const QString &key);
    // The token for requests; empty (never null) when there is none.
    [[nodiscard]] QString GetToken() const;

    [[nodiscard]] static bool isLogin();
    // Removes the stored record and the token held in memory; then, when a
    // session was held, posts kLogoutNotification.
    static void logout();
    // Removes the stored record; the token held in memory goes with it so
    // no later request carries it.
    // Nothing in the app calls it.
    void deleteUserInformation();

    // --- login gate ---
    // Logged in: runs `success` at once and answers true. Otherwise presents
    // the login page from the tab bar's selected page, runs `success` after
    // a login, and answers false. `cancel` is handed to the page, which
    // never runs it.
    bool isLoginWithloninSuccessBlock(std::function<void()> success, std::function<void()> cancel);
    // Logged in: true. Otherwise presents the login page from
    // `viewController`; a login only closes it. Answers false.
    bool isLoginWithViewController(QObject *viewController);
    // The "取消" item: closes the kept login page, nothing else.
    Q_INVOKABLE void __cancelLogin();
    [[nodiscard]] QObject *loginViewController() const { return m_loginViewController; }

    // Set once by the shell; null when no login page is available.
    static void setLoginPresenter(std::unique_ptr<AppLoginPresenter> presenter);
    [[nodiscard]] static AppLoginPresenter *loginPresenter();

    // --- properties ---
    [[nodiscard]] QString address() const { return m_address; }
    void setAddress(const QString &v) { m_address = v; }
    [[nodiscard]] QString token() const { return m_token; }
    void setToken(const QString &v) { m_token = v; }
    [[nodiscard]] QString birth() const { return m_birth; }
    void setBirth(const QString &v) { m_birth = v; }
    [[nodiscard]] QString uid() const { return m_uid; }
    void setUid(const QString &v) { m_uid = v; }
    [[nodiscard]] QUrl avatar() const { return m_avatar; }
    void setAvatar(const QUrl &v) { m_avatar = v; }
    [[nodiscard]] QString email() const { return m_email; }
    void setEmail(const QString &v) { m_email = v; }
    [[nodiscard]] QString gender() const { return m_gender; }
    void setGender(const QString &v) { m_gender = v; }
    [[nodiscard]] QString mobile() const { return m_mobile; }
    void setMobile(const QString &v) { m_mobile = v; }
    [[nodiscard]] QString nickname() const { return m_nickname; }
    void setNickname(const QString &v) { m_nickname = v; }
    [[nodiscard]] QString openid() const { return m_openid; }
    void setOpenid(const QString &v) { m_openid = v; }
    [[nodiscard]] QString os() const { return m_os; }
    void setOs(const QString &v) { m_os = v; }
    [[nodiscard]] QString passwd_old() const { return m_passwd_old; }
    void setPasswd_old(const QString &v) { m_passwd_old = v; }
    [[nodiscard]] QString platform() const { return m_platform; }
    void setPlatform(const QString &v) { m_platform = v; }
    [[nodiscard]] QString realname() const { return m_realname; }
    void setRealname(const QString &v) { m_realname = v; }
    [[nodiscard]] QString regip() const { return m_regip; }
    void setRegip(const QString &v) { m_regip = v; }
    [[nodiscard]] QString username() const { return m_username; }
    void setUsername(const QString &v) { m_username = v; }
    [[nodiscard]] QString regtime() const { return m_regtime; }
    void setRegtime(const QString &v) { m_regtime = v; }
    [[nodiscard]] QString residence() const { return m_residence; }
    void setResidence(const QString &v) { m_residence = v; }
    [[nodiscard]] qint64 state() const { return m_state; }
    void setState(qint64 v) { m_state = v; }
    [[nodiscard]] qint64 showOauthLogin() const { return m_showOauthLogin; }
    void setShowOauthLogin(qint64 v) { m_showOauthLogin = v; }
    [[nodiscard]] QString deviceToken() const { return m_deviceToken; }
    void setDeviceToken(const QString &v) { m_deviceToken = v; }
    [[nodiscard]] QString appURL() const { return m_appURL; }
    void setAppURL(const QString &v) { m_appURL = v; }

private:
    QObject *presentLoginPage(QObject *fromPage, std::function<void()> loginBlock,
                              std::function<void()> cancelBlock);

    QString m_address;
    QString m_token;
    QString m_birth;
    QString m_uid;
    QUrl m_avatar;
    QString m_email;
    QString m_gender;
    QString m_mobile;
    QString m_nickname;
    QString m_openid;
    QString m_os;
    QString m_passwd_old;
    QString m_platform;
    QString m_realname;
    QString m_regip;
    QString m_username;
    QString m_regtime;
    QString m_residence;
    qint64 m_state = 0;
    qint64 m_showOauthLogin = 0;
    QString m_deviceToken;
    QString m_appURL;

    QPointer<QObject> m_loginViewController;
};
