// The login page: password login, the login gate going on with the action
// it interrupted, and partner login through the partner stand-ins.

#include "accounttestfixture.h"

#include "account/accountsupport.h"
#include "account/qsloginaviewcontroller.h"
#include "platform/base/appconfig.h"
#include "platform/base/notificationcenter.h"
#include "support/testsupport.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>

using qh::ProgressHud;

// Stands in for a tab page that reloads when the data changed.
class ReloadingPage : public QSBaseViewController, public QSNUpdateDataPage
{
    Q_OBJECT
    Q_INTERFACES(QSNUpdateDataPage)
public:
    // Counts every reload request. gateContinuesTheInterruptedAction compares the count before and
    // after a login.
    void __updateData() override { ++reloads; }
    // A single inline static, shared by every instance and reset by the test that reads it.
    static inline int reloads = 0;
};

class TestLogin : public QObject, public qh::test::AccountTestFixture
{
    Q_OBJECT

    QSLoginaViewController *pushLogin()
    {
        // Loading the view makes logView() and its fields exist before the test types into them.
        auto *page = push<QSLoginaViewController>(QStringLiteral("QSLoginaViewController"));
        page->loadViewIfNeeded();
        return page;
    }
    QSLoginaViewController *presentedLogin()
    {
        // The login gate presents a navigation controller whose root is the login page. The result
        // is null if nothing is presented or the types differ.
        auto *loginStack = qobject_cast<QSNavigationController *>(stack()->presentedPage());
        return loginStack ? qobject_cast<QSLoginaViewController *>(loginStack->rootPage()) : nullptr;
    }
    static void fill(QSLoginaViewController *page, const QString &account, const QString &password)
    {
        type(page->logView()->account_tf, account);
        type(page->logView()->pw_tf, password);
    }
    // Buttons are found by tag kPartnerButtonTag + index. In these tests index 0 is WeChat, 1 is
    // Weibo and 2 is QQ. The result is null if the tagged view is not a button.
    static QAbstractButton *partnerButton(QSLoginaViewController *page, int index)
    {
        return qobject_cast<QAbstractButton *>(
            QSAccount::viewWithTag(page, QSLoginView::kPartnerButtonTag + index));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The first tab's page counts on the refresh coordinator.
        qh::PageRegistry::instance().registerPage<ReloadingPage>(QStringLiteral("QSNFoundViewController"));
        QVERIFY(setUpWindow());
    }
    void cleanupTestCase() { tearDownWindow(); }
    void init() { beginAccountTest(); }
    void cleanup() { endAccountTest(); }

    void formAndPartnerRow_data()
    {
        QTest::addColumn<QSizeF>("screen");
        QTest::addColumn<qint64>("showOauth");
        QTest::addColumn<QList<int>>("xs");
        QTest::addColumn<int>("side");
        // The expected values fit three equal gaps: (320 − 3×60)/4 = 35, giving x = 35, 130, 225.
        // At width 375 with side 70, (375 − 210)/4 = 41.25, which fits 41, 152, 264.
        QTest::newRow("480, partner login off") << QSizeF(320, 480) << qint64(0) << QList<int>{35, 130, 225} << 60;
        QTest::newRow("568") << QSizeF(320, 568) << qint64(1) << QList<int>{35, 130, 225} << 60;
        QTest::newRow("667") << QSizeF(375, 667) << qint64(2) << QList<int>{41, 152, 264} << 70;
    }
    void formAndPartnerRow()
    {
        QFETCH(QSizeF, screen);
        QFETCH(qint64, showOauth);
        QFETCH(QList<int>, xs);
        QFETCH(int, side);
        // Set before the page is built so its layout reads this size. Reset at the end so later
        // tests get the default.
        qh::ScreenMetrics::setSize(screen);
        // Zero should hide the partner label and buttons. Any non-zero value, 1 or 2, should show
        // them.
        QSNUpdateDatas::updateManager()->setShowOauth(showOauth);
        QSLoginaViewController page;
        page.loadViewIfNeeded();
        QCOMPARE(page.title(), QStringLiteral("登录"));
        QSLoginView *form = page.logView();
        QCOMPARE(form->account_tf->placeholderText(), QStringLiteral("请输入手机号码"));
        // The account field asks for a number pad. The password field is masked, has a clear
        // button and asks for an email keyboard.
        QCOMPARE(QSAccount::keyboard(form->account_tf), QSAccount::Keyboard::NumberPad);
        QCOMPARE(form->account_tf->echoMode(), QLineEdit::Normal);
        QCOMPARE(form->pw_tf->echoMode(), QLineEdit::Password);
        QCOMPARE(QSAccount::keyboard(form->pw_tf), QSAccount::Keyboard::Email);
        QVERIFY(form->pw_tf->isClearButtonEnabled());
        auto *forget = qobject_cast<QAbstractButton *>(page.rightBarItem());
        QVERIFY(forget);
        QCOMPARE(forget->text(), QStringLiteral("忘记密码"));

        QWidget *label = QSAccount::viewWithTag(&page, QSLoginView::kPartnerLabelTag);
        // isVisibleTo(form) judges visibility relative to the form, whether or not the page is on
        // screen.
        QCOMPARE(label->isVisibleTo(form), showOauth != 0);
        for (int i = 0; i < 3; ++i) {
            QAbstractButton *button = partnerButton(&page, i);
            QCOMPARE(button->isVisibleTo(form), showOauth != 0);
            QCOMPARE(button->x(), xs.at(i));
            QCOMPARE(button->width(), side);
            QCOMPARE(button->height(), side);
        }
        qh::ScreenMetrics::reset();
    }

    void fieldIconsFollowTheFocus()
    {
        QSLoginaViewController *page = pushLogin();
        QSLoginView *form = page->logView();
        form->account_tf->setFocus();
        // Only the focused field shows its "-on" icon. Moving focus swaps both icons.
        QCOMPARE(form->phone_img->property("imageName").toString(), QStringLiteral("phone-on@2x"));
        QCOMPARE(form->pw_img->property("imageName").toString(), QStringLiteral("lock-off@2x"));
        form->pw_tf->setFocus();
        QCOMPARE(form->phone_img->property("imageName").toString(), QStringLiteral("phone-off@2x"));
        QCOMPARE(form->pw_img->property("imageName").toString(), QStringLiteral("lock-on@2x"));
    }

    void refusedLogins_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("message");
        // Rows with an empty account or password expect the same message as a wrong password, with
        // no request sent.
        QTest::newRow("empty account") << "" << "123456" << "" << false << "账号或密码错误";
        QTest::newRow("empty password") << "13800000000" << "" << "" << false << "账号或密码错误";
        QTest::newRow("wrong password") << "13800000000" << "12345" << "" << true << "账号或密码错误";
        QTest::newRow("one character, sent as it is") << "13800000000" << "1" << "" << true << "账号或密码错误";
        QTest::newRow("unknown account") << "13700000000" << "123456" << "" << true << "账号不存在";
        QTest::newRow("not JSON") << "13800000000" << "123456" << "notjson" << true << "登录失败";
        QTest::newRow("server error") << "13800000000" << "123456" << "500" << true << "请检测网络连接";
    }
    void refusedLogins()
    {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(QString, fault);
        QFETCH(bool, sent);
        QFETCH(QString, message);
        // Only the "notjson" and "500" rows install a server fault. Every other row gets the
        // server's normal reply.
        if (fault == QLatin1String("notjson"))
            server().setFault(QStringLiteral("/api/home/login"), qh::dev::Fault::notJson());
        else if (fault == QLatin1String("500"))
            server().setFault(QStringLiteral("/api/home/login"), qh::dev::Fault::http500());
        QSLoginaViewController *page = pushLogin();
        fill(page, account, password);
        click(page->logView()->loginBtn);
        // A refusal is an error in every case, never the success style.
        QVERIFY2(waitForMessage(message, ProgressHud::Kind::Error), qPrintable(ProgressHud::lastMessage()));
        // The password goes to the server exactly as typed, even a single character.
        QCOMPARE(requestCount(QStringLiteral("/api/home/login")), sent ? 1 : 0);
        if (sent)
            QCOMPARE(lastForm(QStringLiteral("/api/home/login")).value(QStringLiteral("passwd")), password);
        QVERIFY(!AppUserInformation::isLogin());
        // Whatever the refusal, the login page stays on top.
        QCOMPARE(stack()->topPage(), page);
        if (QTest::currentDataTag() == QLatin1String("wrong password"))
            qh::test::saveScreen(m_window, QStringLiteral("account_login_error"));
    }

    void loginFromTheMyTab()
    {
        QSLoginaViewController *page = pushLogin();
        qh::test::saveScreen(m_window, QStringLiteral("account_login_page"));
        fill(page, QStringLiteral("13800000000"), QStringLiteral("123456"));
        click(page->logView()->loginBtn);
        // Checked right after the click, so the "正在登录…" HUD is seen before any reply arrives.
        QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("正在登录…"));
        QVERIFY(waitForMessage(QStringLiteral("登陆成功"), ProgressHud::Kind::Success));
        QVERIFY(AppUserInformation::isLogin());
        AppUserInformation *user = AppUserInformation::shareUserInformation();
        QCOMPARE(user->mobile(), QStringLiteral("13800000000"));
        QVERIFY(!user->GetToken().isEmpty());
        const auto form = lastForm(QStringLiteral("/api/home/login"));
        QCOMPARE(form.value(QStringLiteral("username")), QStringLiteral("13800000000"));
        QVERIFY(!form.value(QStringLiteral("deviceid")).isEmpty());
        QCOMPARE(form.value(QStringLiteral("platform")), QStringLiteral("iOS"));
        // A successful login sends the start-up request App&a=init exactly once.
        QCOMPARE(requestCount(QStringLiteral("App&a=init")), 1);
        settle();
        QVERIFY(stack()->topPage() != page);

        // The same device id on the next login.
        const QString deviceId = form.value(QStringLiteral("deviceid"));
        // Logs out and logs in again so the device id of the two requests can be compared.
        AppUserInformation::logout();
        page = pushLogin();
        fill(page, QStringLiteral("13800000000"), QStringLiteral("123456"));
        click(page->logView()->loginBtn);
        QVERIFY(waitForMessage(QStringLiteral("登陆成功"), ProgressHud::Kind::Success));
        QCOMPARE(lastForm(QStringLiteral("/api/home/login")).value(QStringLiteral("deviceid")), deviceId);
    }

    // An id past 64 bits reaches the session with every digit: a double
    // would have made it 18446744073709551616 or worse.
    void loginKeepsLongIds()
    {
        // The uid is 2^64 + 1, above both qint64 and quint64. It must survive as a string in the
        // user object and in the stored map.
        server().setReply(QStringLiteral("/api/home/login"),
                          QByteArray(R"({"code":0,"success":1,"message":"登录成功","data":{)"
                                     R"("user":{"uid":18446744073709551617,"mobile":"13800000000","nickname":"长号"},)"
                                     R"("token":{"token":"long-id-token","uid":18446744073709551617}}})"));
        // Start-up data with an empty body, so the login finishes without extra fields.
        server().setReply(QStringLiteral("App&a=init"), QByteArray(R"({"errcode":0,"errmsg":"","data":{}})"));
        QSLoginaViewController *page = pushLogin();
        fill(page, QStringLiteral("13800000000"), QStringLiteral("123456"));
        click(page->logView()->loginBtn);
        QVERIFY(waitForMessage(QStringLiteral("登陆成功"), ProgressHud::Kind::Success));
        QVERIFY(AppUserInformation::isLogin());
        AppUserInformation *user = AppUserInformation::shareUserInformation();
        QCOMPARE(user->uid(), QStringLiteral("18446744073709551617"));
        QCOMPARE(user->GetToken(), QStringLiteral("long-id-token"));
        const QVariantMap stored = user->GetAppUserInformation();
        QCOMPARE(stored.value(QStringLiteral("uid")).toString(), QStringLiteral("18446744073709551617"));
    }

    // Whatever the start-up data answers, the spinner (which is modal) ends
    // and the stored login is complete: the page closes as after any login.
    // A failed request says only what it could not load.
    void loginWhoseStartUpDataFails_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("fails");
        QTest::newRow("no permission") << QByteArray(R"({"errcode":0,"errmsg":"","data":{}})") << false;
        // For this row the reply column is unused: an HTTP 500 fault is installed instead.
        QTest::newRow("server error") << QByteArray() << true;
    }
    void loginWhoseStartUpDataFails()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, fails);
        if (fails)
            server().setFault(QStringLiteral("App&a=init"), qh::dev::Fault::http500());
        else
            server().setReply(QStringLiteral("App&a=init"), reply);
        QSLoginaViewController *page = pushLogin();
        fill(page, QStringLiteral("13900000000"), QStringLiteral("654321"));
        click(page->logView()->loginBtn);
        // Each step is waited for: the start-up request, the login, and the modal spinner going
        // away.
        QTRY_COMPARE(requestCount(QStringLiteral("App&a=init")), 1);
        QTRY_VERIFY(AppUserInformation::isLogin());
        QTRY_VERIFY(overlayGone());
        // A failed start-up load is reported as Info, naming what did not load. Otherwise the
        // usual success message appears.
        if (fails)
            QVERIFY2(waitForMessage(QStringLiteral("登陆成功，直播权限未能加载"), ProgressHud::Kind::Info),
                     qPrintable(ProgressHud::lastMessage()));
        else
            QVERIFY(waitForMessage(QStringLiteral("登陆成功"), ProgressHud::Kind::Success));
        settle();
        QVERIFY(stack()->topPage() != page);
    }

    void gateContinuesTheInterruptedAction()
    {
        // Reset here because the static count carries over from earlier tests.
        ReloadingPage::reloads = 0;
        // The tab's page has been seen at the current generation.
        QSNUpdateDatas::updateManager()->__isUpdateDataWithClassName(stack()->rootPage()->className());
        int followed = 0;
        // Logged out, the gate returns false and presents the login. The first block is the
        // interrupted action and counts its runs.
        QVERIFY(!AppUserInformation::shareUserInformation()->isLoginWithloninSuccessBlock([&] { ++followed; }, [] {}));
        settle();
        QSLoginaViewController *page = presentedLogin();
        QVERIFY(page);
        qh::test::saveScreen(m_window, QStringLiteral("account_login_presented"));
        // The gate's page follows no "zxc".
        qh::NotificationCenter::defaultCenter()->post(QStringLiteral("zxc"));
        // plainPageFollowsZxc shows a pushed page answering "zxc" with "登录成功". The presented page
        // must not do so.
        QVERIFY(ProgressHud::lastMessage() != QStringLiteral("登录成功"));

        const int reloadsBefore = ReloadingPage::reloads;
        fill(page, QStringLiteral("13800000000"), QStringLiteral("123456"));
        click(page->logView()->loginBtn);
        // The interrupted action runs once after the login, and the presented login is then
        // dismissed.
        QTRY_COMPARE(followed, 1);
        settle();
        QCOMPARE(stack()->presentedPage(), nullptr);
        QVERIFY(AppUserInformation::isLogin());
        QVERIFY(waitForMessage(QStringLiteral("登陆成功"), ProgressHud::Kind::Success));
        // The page under the login counts on the coordinator: it reloads.
        QTRY_VERIFY(ReloadingPage::reloads > reloadsBefore);

        // Logged in, the gate lets the next action through at once.
        QVERIFY(AppUserInformation::shareUserInformation()->isLoginWithloninSuccessBlock([&] { ++followed; }, [] {}));
        // Already logged in, the block runs before the gate returns, so the count is 2 at once.
        QCOMPARE(followed, 2);
    }

    void noFieldTextIsLogged()
    {
        // Static because the handler lambda captures nothing, which lets it convert to a
        // QtMessageHandler.
        static QStringList logged;
        logged.clear();
        // Every category on, so a debug line would be caught as well.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
            logged << m;
        });
        QSLoginaViewController *page = pushLogin();
        // The first attempt uses an unknown account, so these values go into a refused request
        // too.
        fill(page, QStringLiteral("13912398765"), QStringLiteral("Zq9secretX"));
        click(page->logView()->loginBtn);
        const bool answered = waitForMessage(QStringLiteral("账号不存在"), ProgressHud::Kind::Error);
        fill(page, QStringLiteral("13800000000"), QStringLiteral("123456"));
        click(page->logView()->loginBtn);
        const bool loggedIn = QTest::qWaitFor([] { return AppUserInformation::isLogin(); }, 5000);
        // The handler and filter rules are restored before any QVERIFY. A failing check then
        // leaves normal logging in place.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(answered);
        QVERIFY(loggedIn);
        QVERIFY(!logged.isEmpty()); // the requests were logged, just not their fields
        // The token from the successful login must not appear in any logged line either.
        const QString token = AppUserInformation::shareUserInformation()->GetToken();
        for (const QString &line : std::as_const(logged)) {
            QVERIFY2(!line.contains(QLatin1String("Zq9secretX")) && !line.contains(QLatin1String("13912398765"))
                         && !line.contains(token),
                     qPrintable(line));
        }
    }

    void plainPageFollowsZxc()
    {
        QSLoginaViewController *page = pushLogin();
        QCOMPARE(stack()->topPage(), page);
        // On a pushed page, "zxc" shows "登录成功" and pops the page, leaving the root alone on the
        // stack.
        qh::NotificationCenter::defaultCenter()->post(QStringLiteral("zxc"));
        QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("登录成功"));
        settle();
        QCOMPARE(stack()->count(), 1);
    }

    void partnerLogin_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("installedKey");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("platformName");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("missing");
        // The columns are: button index, config key, installed flag, the partner name used by
        // SocialLogin, the platform value sent to the server, and the message shown when the
        // partner is not installed.
        QTest::newRow("WeChat") << 0 << "wechatInstalled" << true << "wxsession" << "weixin" << "请先安装微信!";
        QTest::newRow("Weibo") << 1 << "weiboInstalled" << true << "sina" << "weibo" << "请先安装微博!";
        QTest::newRow("QQ") << 2 << "qqInstalled" << true << "qq" << "qq" << "请先安装QQ!";
        QTest::newRow("WeChat missing") << 0 << "wechatInstalled" << false << "wxsession" << "weixin" << "请先安装微信!";
        QTest::newRow("Weibo missing") << 1 << "weiboInstalled" << false << "sina" << "weibo" << "请先安装微博!";
        QTest::newRow("QQ missing") << 2 << "qqInstalled" << false << "qq" << "qq" << "请先安装QQ!";
    }
    void partnerLogin()
    {
        QFETCH(int, index);
        QFETCH(QString, installedKey);
        QFETCH(bool, installed);
        QFETCH(QString, platformName);
        QFETCH(QString, platform);
        QFETCH(QString, missing);
        // Each partner's installed flag is a true/false string under partners/<key>.
        qh::AppConfig::instance().setValue(QStringLiteral("partners/") + installedKey,
                                           installed ? QStringLiteral("true") : QStringLiteral("false"));
        // showOauth 1 makes the partner buttons visible.
        QSNUpdateDatas::updateManager()->setShowOauth(1);
        const QString icon = server().baseUrl() + QStringLiteral("static/images/avatar.png");
        // The scripted account holds the values checked below: the name "伙伴"+platform,
        // "token-"+platform, the icon URL and "open-"+platform.
        qh::SocialLogin::shared()->setScriptedAccount(
            platformName, {QStringLiteral("伙伴") + platform, QStringLiteral("usid"), QStringLiteral("token-") + platform,
                           icon, QStringLiteral("open-") + platform});

        int followed = 0;
        QVERIFY(!AppUserInformation::shareUserInformation()->isLoginWithloninSuccessBlock([&] { ++followed; }, [] {}));
        settle();
        QSLoginaViewController *page = presentedLogin();
        QVERIFY(page);
        if (index == 0)
            qh::test::saveScreen(m_window, QStringLiteral("account_login_partners"));
        click(partnerButton(page, index));
        // Not installed: the refusal is an error HUD. After a turn and the replies are handled, no
        // partner login, WeChat request or server login was made.
        if (!installed) {
            QCOMPARE(ProgressHud::lastMessage(), missing);
            QCOMPARE(ProgressHud::lastKind(), ProgressHud::Kind::Error);
            QVERIFY(qh::test::nextTurn());
            QVERIFY(qh::test::repliesHandled());
            QVERIFY(qh::SocialLogin::shared()->requestedLogins().isEmpty());
            QVERIFY(qh::WeChatApi::sentRequests().isEmpty());
            QCOMPARE(requestCount(QStringLiteral("/api/home/login")), 0);
            return;
        }
        QTRY_COMPARE(followed, 1);
        QCOMPARE(qh::SocialLogin::shared()->requestedLogins(), QStringList{platformName});
        const auto form = lastForm(QStringLiteral("/api/home/login"));
        QCOMPARE(form.value(QStringLiteral("platform")), platform);
        // Weibo identifies by the access token, the others by the open id.
        QCOMPARE(form.value(QStringLiteral("openid")),
                 index == 1 ? QStringLiteral("token-") + platform : QStringLiteral("open-") + platform);
        QCOMPARE(form.value(QStringLiteral("username")), QStringLiteral("伙伴") + platform);
        QCOMPARE(form.value(QStringLiteral("avatar")), icon);
        QVERIFY(!form.value(QStringLiteral("deviceid")).isEmpty());
        // A partner login sends no password field.
        QVERIFY(!form.contains(QStringLiteral("passwd")));
        // A new partner account has no avatar of its own: the partner's is kept.
        QVERIFY(AppUserInformation::isLogin());
        QCOMPARE(AppUserInformation::shareUserInformation()->avatar(), QUrl(icon));
        settle();
        QCOMPARE(stack()->presentedPage(), nullptr);
        // Only WeChat gets the page's own authorisation request.
        const QList<QVariantMap> sent = qh::WeChatApi::sentRequests();
        // Only the WeChat row sends a request. It carries this scope and a state of at least 16
        // characters.
        QCOMPARE(sent.size(), index == 0 ? 1 : 0);
        if (index == 0) {
            QCOMPARE(sent.first().value(QStringLiteral("scope")).toString(), QStringLiteral("snsapi_userinfo,snsapi_base"));
            QVERIFY(sent.first().value(QStringLiteral("state")).toString().size() >= 16);
        }
    }

    void partnerStateIsFreshAndChecked()
    {
        qh::AppConfig::instance().setValue(QStringLiteral("partners/wechatInstalled"), QStringLiteral("true"));
        QSNUpdateDatas::updateManager()->setShowOauth(1);
        QSLoginaViewController *page = pushLogin();
        // An answer that carries another state is refused.
        qh::SocialLogin::shared()->setScriptedState(QStringLiteral("1234"));
        click(partnerButton(page, 0));
        // The partner has answered, and a login it led to would be in.
        QVERIFY(qh::test::nextTurn());
        QVERIFY(qh::test::repliesHandled());
        QCOMPARE(qh::SocialLogin::shared()->requestedLogins().size(), 1);
        QCOMPARE(requestCount(QStringLiteral("/api/home/login")), 0);
        QVERIFY(!AppUserInformation::isLogin());

        // Each attempt has its own state.
        qh::SocialLogin::shared()->setScriptedState(std::nullopt);
        click(partnerButton(page, 0));
        QTRY_VERIFY(AppUserInformation::isLogin());
        const QList<QVariantMap> sent = qh::WeChatApi::sentRequests();
        QCOMPARE(sent.size(), 2);
        QVERIFY(sent.at(0).value(QStringLiteral("state")) != sent.at(1).value(QStringLiteral("state")));
    }

    void partnerLoginThatGoesNowhere_data()
    {
        QTest::addColumn<int>("responseCode");
        QTest::addColumn<bool>("serverRefuses");
        // Response code 0 stands for a cancel at the partner. Code 200 reaches the server, which
        // answers error 1001.
        QTest::newRow("cancelled at the partner") << 0 << false;
        QTest::newRow("refused by the server") << 200 << true;
    }
    void partnerLoginThatGoesNowhere()
    {
        QFETCH(int, responseCode);
        QFETCH(bool, serverRefuses);
        qh::AppConfig::instance().setValue(QStringLiteral("partners/qqInstalled"), QStringLiteral("true"));
        QSNUpdateDatas::updateManager()->setShowOauth(1);
        qh::SocialLogin::shared()->setScriptedResponseCode(responseCode);
        if (serverRefuses)
            server().setFault(QStringLiteral("/api/home/login"), qh::dev::Fault::errorCode(1001, QStringLiteral("登录失败")));
        QSLoginaViewController *page = pushLogin();
        // History is cleared before the click, so the empty-history check below covers only this
        // attempt.
        ProgressHud::clearHistory();
        click(partnerButton(page, 2));
        QTRY_COMPARE(qh::SocialLogin::shared()->requestedLogins().size(), 1);
        if (serverRefuses)
            QTRY_COMPARE(requestCount(QStringLiteral("/api/home/login")), 1);
        // The partner's answer and any reply have come in and been handled.
        QVERIFY(qh::test::nextTurn());
        QVERIFY(qh::test::repliesHandled());
        QCOMPARE(requestCount(QStringLiteral("/api/home/login")), serverRefuses ? 1 : 0);
        // Nothing is said and nothing changes.
        QVERIFY(ProgressHud::history().isEmpty());
        QVERIFY(!AppUserInformation::isLogin());
        QCOMPARE(stack()->topPage(), page);
    }

    void partnerAccountWithMissingFields()
    {
        qh::AppConfig::instance().setValue(QStringLiteral("partners/weiboInstalled"), QStringLiteral("true"));
        QSNUpdateDatas::updateManager()->setShowOauth(1);
        // An empty scripted account. The form must still carry username, openid and avatar, each
        // present but empty.
        qh::SocialLogin::shared()->setScriptedAccount(QStringLiteral("sina"), {});
        QSLoginaViewController *page = pushLogin();
        click(partnerButton(page, 1));
        QTRY_COMPARE(requestCount(QStringLiteral("/api/home/login")), 1);
        const auto form = lastForm(QStringLiteral("/api/home/login"));
        for (const char *key : {"username", "openid", "avatar"}) {
            QVERIFY2(form.contains(QLatin1String(key)), key);
            QVERIFY2(form.value(QLatin1String(key)).isEmpty(), key);
        }
        QCOMPARE(form.value(QStringLiteral("platform")), QStringLiteral("weibo"));
    }
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
