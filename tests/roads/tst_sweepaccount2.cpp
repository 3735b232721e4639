// The fault sweep over the rest of the account routes: the web login after
// a scan, the second step of registration, the forgotten password, binding
// another number and the new avatar; and the start-up's background
// requests, whose failures the app keeps to itself.

#include "sweep.h"

#include "shell/qsntrafficstatistics.h"

#include <QTest>

using qh::test::atHome;
using qh::test::atLoginPage;
using qh::test::SweepFault;
using qh::test::SweepFixture;
using qh::test::toPersonalSettings;
using qh::test::typeInto;
using qh::test::passwordResetFilledIn;
using qh::test::newNumberFilledIn;
using qh::test::SweepRoute;

namespace {

// The scanner from "首页", fed a login code as a picture (no camera here),
// up to the confirmation page. Each case scans a code of its own: the
// service takes a login code once.
void scannedLoginCode(SweepFixture &f)
{
    static int serial = 0;
    atHome(f);
    QWidget *scan = f.findNamed(QStringLiteral("icon50_shao"));
    QVERIFY(scan);
    QTRY_VERIFY_WITH_TIMEOUT(scan->isEnabled(), 10000);
    QVERIFY(f.tap(scan));
    QVERIFY(f.waitForPage(QStringLiteral("QSNScanCodeViewController")));
    f.answerNextFileDialog(f.qrPicture(QStringLiteral("qhlogin:sweep%1").arg(++serial)));
    QVERIFY(f.tapText(QStringLiteral("识别图片中的二维码"), 15000, true));
    QVERIFY(f.waitForPage(QStringLiteral("QSNScanLoginViewController")));
    QVERIFY(f.waitForWeb());
}

// Registration's second step, name and password typed in.
void registrationSecondStep(SweepFixture &f)
{
    atLoginPage(f);
    QVERIFY(f.tap(f.findButton(QStringLiteral("注册"))));
    QVERIFY(f.waitForPage(QStringLiteral("QSNRegistViewController")));
    typeInto(f, QStringLiteral("请输入手机号码"), QStringLiteral("13700000000"));
    qh::test::askForCodeAndWait(f);
    typeInto(f, QStringLiteral("请输入验证码"), QStringLiteral("123456"));
    QVERIFY(f.tap(f.findButton(QStringLiteral("下一步"))));
    QVERIFY(f.waitForPage(QStringLiteral("QSNRequestRegViewController")));
    QVERIFY(f.waitIdle());
    typeInto(f, QStringLiteral("昵称（2-20个字符）"), QStringLiteral("newreader"));
    typeInto(f, QStringLiteral("登录密码（6-16个字符，区分大小写）"), QStringLiteral("abcdef12"));
}

void tapButton(SweepFixture &f, const QString &title)
{
    QVERIFY2(f.tap(f.findButton(title)), qPrintable(title));
}

QList<SweepRoute> routes()
{
    return {
        {QStringLiteral("User&a=qrdologin"), true, scannedLoginCode,
         [](SweepFixture &f) { QVERIFY(f.tapLink(QStringLiteral("action:login"))); }, {},
         QStringLiteral("QSNScanLoginViewController")},
        {.route = QStringLiteral("/api/user/register"),
         .reach = registrationSecondStep,
         .trigger = [](SweepFixture &f) { tapButton(f, QStringLiteral("完成注册")); },
         .stayOn = QStringLiteral("QSNRequestRegViewController"),
         .typed = QStringLiteral("newreader")},
        {.route = QStringLiteral("/api/home/verifypwdsms"),
         .reach = passwordResetFilledIn,
         .trigger = [](SweepFixture &f) { tapButton(f, QStringLiteral("确定")); },
         .stayOn = QStringLiteral("QSForgetPasswordViewController"),
         .typed = QStringLiteral("13800000000")},
        {.route = QStringLiteral("/api/home/verifymobilesms"),
         .loggedIn = true,
         .reach = newNumberFilledIn,
         .trigger = [](SweepFixture &f) { tapButton(f, QStringLiteral("确定")); },
         .stayOn = QStringLiteral("QSRelatedViewController"),
         .typed = QStringLiteral("13900000009")},
        // The avatar: "头像" opens the file dialog, and the picture goes up
        // as a multipart form at once.
        {QStringLiteral("/api/user/modify"), true, toPersonalSettings,
         [](SweepFixture &f) {
             f.answerNextFileDialog(f.qrPicture(QStringLiteral("avatar")));
             QVERIFY(f.tapText(QStringLiteral("头像"), 15000, true));
         },
         QStringLiteral("手机绑定"), QStringLiteral("QSPersonalSettingsViewController"), false, {}, {},
         QStringLiteral("/api/user/modify avatar")},
        // The usage report keeps its outcome to itself: it only writes the
        // reply to the log. Nothing in the app sends it, so the case sends
        // it as its caller would, while "首页" is in front.
        {QStringLiteral("Reporting&a=ar"), false, atHome,
         [](SweepFixture &) { QSNTrafficStatistics::TrafficStatisticsManager()->trafficStatisticsARFuncion(); },
         QStringLiteral("自媒体"), QStringLiteral("QSNFoundViewController"), true},
        // The version check runs at every start and speaks only when the
        // service offers a newer version; a failed check is no news to the
        // user. The app is started again: "首页" must come up usable.
        {QStringLiteral("/api/home/version"), false, atHome,
         [](SweepFixture &f) {
             f.endRun();
             QVERIFY(f.launch());
             QVERIFY(f.waitForPage(QStringLiteral("QSNFoundViewController")));
             QVERIFY(f.waitFor(QStringLiteral("自媒体"), 20000, true));
         },
         QStringLiteral("自媒体"), QStringLiteral("QSNFoundViewController"), true},
    };
}

} // namespace

class TestSweepAccount2 : public qh::test::SweepTest
{
    Q_OBJECT
public:
    TestSweepAccount2()
        : SweepTest(routes)
    {
    }
};

QTEST_MAIN(TestSweepAccount2)
#include "tst_sweepaccount2.moc"
