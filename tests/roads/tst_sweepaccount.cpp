// The fault sweep over the "我的" tab's routes: logging in and what follows
// it, the user's lists, the wallet, feedback and the menu's extra rows.

#include "sweep.h"

using qh::test::atLoginPage;
using qh::test::atMine;
using qh::test::SweepFault;
using qh::test::SweepFixture;
using qh::test::SweepRoute;

namespace {

// The login page with the number and password typed in.
void loginFilledIn(SweepFixture &f)
{
    atLoginPage(f);
    QVERIFY(f.tapText(QStringLiteral("请输入手机号码")));
    f.type(QStringLiteral("13800000000"));
    QVERIFY(f.tapText(QStringLiteral("请输入密码")));
    f.type(QStringLiteral("123456"));
}

void tapLogin(SweepFixture &f)
{
    QVERIFY(f.tap(f.findButton(QStringLiteral("登录"))));
}

// Taps the "我的" menu row that shows exactly `text` ("钱包" and "活动" are
// also parts of the rows the service adds).
void tapRow(SweepFixture &f, const QString &text)
{
    QWidget *row = f.scrollTo(text, 40, false, true);
    QVERIFY2(row, qPrintable(text));
    QVERIFY(f.tap(row));
}

// Registration from the login page, with a new number typed in.
void registrationFilledIn(SweepFixture &f)
{
    atLoginPage(f);
    QVERIFY(f.tap(f.findButton(QStringLiteral("注册"))));
    QVERIFY(f.waitForPage(QStringLiteral("QSNRegistViewController")));
    QVERIFY(f.tapText(QStringLiteral("请输入手机号码")));
    f.type(QStringLiteral("13700000000"));
}

void askForCode(SweepFixture &f)
{
    QVERIFY(f.tapText(QStringLiteral("获取验证码"), 15000, true));
}

// A list of the user's opened once with a good reply, so that it has
// something to show (its last reply) when it opens again.
std::function<void(SweepFixture &)> listShown(const QString &row, const QString &shown)
{
    return [row, shown](SweepFixture &f) {
        atMine(f);
        tapRow(f, row);
        QVERIFY(f.waitForPage(QStringLiteral("QSHistoryAndCollectionViewController")));
        QVERIFY2(f.waitFor(shown), qPrintable(shown));
    };
}

// Back to "我的" and the list opened again: it asks for its first page.
std::function<void(SweepFixture &)> listAgain(const QString &row)
{
    return [row](SweepFixture &f) {
        QVERIFY(f.tapBack());
        QVERIFY(f.waitForPage(QStringLiteral("QSNMyViewController")));
        tapRow(f, row);
        QVERIFY(f.waitForPage(QStringLiteral("QSHistoryAndCollectionViewController")));
    };
}

// A list reply of one article, for the lists a new user has nothing in.
QByteArray oneArticle(const QString &title)
{
    return QStringLiteral(R"({"errcode":0,"errmsg":"成功","data":[{"docid":"1001","title":"%1",)"
                          R"("url":"http://127.0.0.1/static/article.html?id=1001","ctime":"1700000000",)"
                          R"("nickname":"城市观察员","headimgurl":""}]})")
        .arg(title)
        .toUtf8();
}

QList<SweepRoute> routes()
{
    const QString login = QStringLiteral("QSLoginaViewController");
    const QString mine = QStringLiteral("QSNMyViewController");
    const QString list = QStringLiteral("QSHistoryAndCollectionViewController");
    return {
        {.route = QStringLiteral("/api/home/login"),
         .reach = loginFilledIn,
         .trigger = tapLogin,
         .stayOn = login,
         .typed = QStringLiteral("13800000000")},
        // The session is stored once the login answers: whatever the
        // start-up request brings, the login is complete and the page closes.
        // A refusal reads as no live permission, which is no failure to
        // tell; a failed request is told with the login's success.
        {.route = QStringLiteral("App&a=init"),
         .reach = loginFilledIn,
         .trigger = tapLogin,
         .stayOn = mine,
         .quietOn = {int(SweepFault::Refusal)}},
        {QStringLiteral("Favor&a=lists"), true,
         [](SweepFixture &f) {
             f.server().setReply(QStringLiteral("Favor&a=lists"), oneArticle(QStringLiteral("收藏的一篇文章")));
             listShown(QStringLiteral("收藏"), QStringLiteral("收藏的一篇文章"))(f);
         },
         listAgain(QStringLiteral("收藏")), QStringLiteral("收藏的一篇文章"), list},
        {QStringLiteral("Doc&a=viewlog"), true,
         [](SweepFixture &f) {
             f.server().setReply(QStringLiteral("Doc&a=viewlog"), oneArticle(QStringLiteral("读过的一篇文章")));
             listShown(QStringLiteral("历史"), QStringLiteral("读过的一篇文章"))(f);
         },
         listAgain(QStringLiteral("历史")), QStringLiteral("读过的一篇文章"), list},
        {QStringLiteral("Activity&a=mylist"), true, listShown(QStringLiteral("活动"), QStringLiteral("全民健身运动会")),
         listAgain(QStringLiteral("活动")), QStringLiteral("全民健身运动会"), list},
        {QStringLiteral("Wallet&a=index"), true, atMine,
         [](SweepFixture &f) {
             tapRow(f, QStringLiteral("钱包"));
             QVERIFY(f.waitForPage(QStringLiteral("QSNMyPurseViewController")));
         },
         {}, QStringLiteral("QSNMyPurseViewController")},
        // The feedback form is the feedback kit's page, over "我的".
        {.route = QStringLiteral("Feedback&a=receive"),
         .reach =
             [](SweepFixture &f) {
                 atMine(f);
                 tapRow(f, QStringLiteral("反馈"));
                 QVERIFY(f.waitForPage(QStringLiteral("QSIdeaViewController")));
                 QWidget *text = f.findNamed(QStringLiteral("textView"));
                 QVERIFY(text);
                 QVERIFY(f.tap(text));
                 f.type(QStringLiteral("字体可以再大一点"));
             },
         .trigger = [](SweepFixture &f) { QVERIFY(f.tapText(QStringLiteral("提交"), 15000, true)); },
         .stayOn = QStringLiteral("QSIdeaViewController"),
         .typed = QStringLiteral("字体可以再大一点")},
        // Registration's first step: a code sent to a new number, then
        // checked.
        {.route = QStringLiteral("/api/home/sms"),
         .reach = registrationFilledIn,
         .trigger = askForCode,
         .stayOn = QStringLiteral("QSNRegistViewController"),
         .typed = QStringLiteral("13700000000")},
        {.route = QStringLiteral("/api/home/verifiessms"),
         .reach =
             [](SweepFixture &f) {
                 registrationFilledIn(f);
                 qh::test::askForCodeAndWait(f);
                 QVERIFY(f.tapText(QStringLiteral("请输入验证码")));
                 f.type(QStringLiteral("123456"));
             },
         .trigger = [](SweepFixture &f) { QVERIFY(f.tap(f.findButton(QStringLiteral("下一步")))); },
         .stayOn = QStringLiteral("QSNRegistViewController"),
         .typed = QStringLiteral("13700000000")},
        // A new password, from the personal settings behind the user's card.
        {QStringLiteral("/api/user/modify"), true,
         [](SweepFixture &f) {
             QWidget *arrow = f.findNamed(QStringLiteral("arrow"));
             QVERIFY(arrow);
             QVERIFY(f.tap(arrow));
             QVERIFY(f.waitForPage(QStringLiteral("QSPersonalSettingsViewController")));
             QVERIFY(f.tapText(QStringLiteral("修改密码"), 15000, true));
             QVERIFY(f.waitForPage(QStringLiteral("QSEditPwdViewController")));
             QVERIFY(f.tapText(QStringLiteral("请输入原密码")));
             f.type(QStringLiteral("123456"));
             QVERIFY(f.tapText(QStringLiteral("请输入新密码")));
             f.type(QStringLiteral("abcdef"));
             QVERIFY(f.tapText(QStringLiteral("请再次输入新密码")));
             f.type(QStringLiteral("abcdef"));
         },
         [](SweepFixture &f) { QVERIFY(f.tap(f.findButton(QStringLiteral("确定")))); }, {},
         QStringLiteral("QSEditPwdViewController")},
        // The menu's extra rows, asked for each time "我的" appears: a
        // failure keeps the menu without them, quietly.
        {QStringLiteral("Myspace&a=lists"), true, atMine,
         [](SweepFixture &f) {
             QVERIFY(f.tapTab(QStringLiteral("首页")));
             atMine(f);
         },
         QStringLiteral("收藏"), mine, true},
    };
}

} // namespace

class TestSweepAccount : public qh::test::SweepTest
{
    Q_OBJECT
public:
    TestSweepAccount()
        : SweepTest(routes)
    {
    }
};

QTEST_MAIN(TestSweepAccount)
#include "tst_sweepaccount.moc"
