// The QR scanner and what a scan leads to: routing the scan reply, the scan
// window, scan-to-login end to end from a generated QR picture, and the
// check-in result page.

#include "accounttestfixture.h"

#include "account/pay/qsnscancheckinviewcontroller.h"
#include "account/pay/qsnscancodeviewcontroller.h"
#include "account/pay/qsnscanloginviewcontroller.h"
#include "account/qsloginaviewcontroller.h"
#include "platform/base/appconfig.h"
#include "platform/kits/qrcodereader.h"
#include "platform/widgets/webview.h"
#include "support/testsupport.h"
#include "support/webwaits.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>

using qh::ProgressHud;
using Route = QSNScanCodeViewController::Route;

// Registers the route kind with Qt's type system. Without it, QTest::addColumn and QFETCH cannot
// hold the enum in the data table's variants, and the routing table would not build.
Q_DECLARE_METATYPE(Route::Kind)

class TestScanner : public QObject, public qh::test::AccountTestFixture
{
    Q_OBJECT

    QSNScanCodeViewController *openScanner()
    {
        // Pushes the scanner by its class name through the fixture. The settle lets the push
        // finish, so callers find the page on top before they feed it a picture.
        auto *page = push<QSNScanCodeViewController>(QStringLiteral("QSNScanCodeViewController"));
        settle();
        return page;
    }
    // Shows `text` to the scanner as a QR picture.
    static QString scan(QSNScanCodeViewController *scanner, const QString &text)
    {
        // After a decoded read the reader stops, as scannerWithoutCamera checks. Starting it again
        // here lets one test scan several times in a row.
        if (!scanner->reader()->isRunning())
            scanner->reader()->start();
        // Encodes the text as a 240-pixel QR picture and hands it to the reader. It returns the
        // text the reader decoded, which callers compare with what they asked for.
        return scanner->reader()->feedImage(qh::QRCodeImage::encode(text, 240));
    }
    // Polls every 100 ms, for up to `timeout` ms, until the top page is a T. It returns null if
    // none appears in time.
    template<typename T>
    T *waitForTop(int timeout = 15000)
    {
        T *found = nullptr;
        // The caller checks what was found.
        (void)QTest::qWaitFor(
            [&] {
                settle(100);
                found = qobject_cast<T *>(stack()->topPage());
                return found != nullptr;
            },
            timeout);
        // Its slide ends, as it would on the real clock: a first web page
        // brings the engine up only once no page slides.
        if (found)
            settle();
        return found;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(setUpWindow()); }
    void cleanupTestCase() { tearDownWindow(); }
    // Each test starts from the fixture's fresh account state, so one test's login or stub replies
    // do not carry into the next.
    void init() { beginAccountTest(); }
    void cleanup() { endAccountTest(); }

    // Each row is a scan reply and the route it must give. `detail` is checked against url for
    // Login, tpl for Checkin and errmsg for CheckinFailure and Error, and is ignored for Nothing.
    void routing_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<Route::Kind>("kind");
        QTest::addColumn<QString>("detail"); // tpl, url or errmsg
        QTest::newRow("login") << QByteArray("{\"errcode\":0,\"errmsg\":\"ok\",\"data\":{\"type\":\"login\",\"url\":\"http://h/q\",\"jsbridge\":1}}")
                               << Route::Login << "http://h/q";
        // "act" with a url routes to Login. "act" routes to Checkin only with both tpl and errmsg;
        // lacking either gives Nothing.
        QTest::newRow("act with url is a login")
            << QByteArray("{\"errmsg\":\"ok\",\"data\":{\"type\":\"act\",\"url\":\"https://h/q\"}}") << Route::Login << "https://h/q";
        QTest::newRow("check-in") << QByteArray("{\"errmsg\":\"签到成功\",\"data\":{\"type\":\"act\",\"tpl\":\"msg1\"}}")
                                  << Route::Checkin << "msg1";
        QTest::newRow("check-in without tpl") << QByteArray("{\"errmsg\":\"x\",\"data\":{\"type\":\"act\"}}") << Route::Nothing << "";
        QTest::newRow("check-in without errmsg") << QByteArray("{\"data\":{\"type\":\"act\",\"tpl\":\"msg\"}}") << Route::Nothing << "";
        // A null or empty-array data with an errmsg routes to CheckinFailure, which carries that
        // errmsg as its detail.
        QTest::newRow("no data, errmsg") << QByteArray("{\"errcode\":0,\"errmsg\":\"无法识别的二维码\",\"data\":null}")
                                         << Route::CheckinFailure << QStringLiteral("无法识别的二维码");
        QTest::newRow("empty data, errmsg") << QByteArray("{\"errmsg\":\"e\",\"data\":[]}") << Route::CheckinFailure << "e";
        QTest::newRow("unknown: nothing at all") << QByteArray("{\"errcode\":0}") << Route::Nothing << "";
        QTest::newRow("url without type") << QByteArray("{\"data\":{\"url\":\"http://h/q\"}}") << Route::Nothing << "";
        // A non-zero "code" gives Error with an empty errmsg, even though the reply holds errmsg
        // "e" and a valid login url.
        QTest::newRow("code not 0") << QByteArray("{\"code\":3,\"errmsg\":\"e\",\"data\":{\"type\":\"login\",\"url\":\"http://h/q\"}}")
                                    << Route::Error << "";
        // A url whose scheme is not http or https routes to Error with a fixed message instead of
        // the reply's url.
        QTest::newRow("not http(s)") << QByteArray("{\"data\":{\"type\":\"login\",\"url\":\"file:///etc/passwd\"}}")
                                     << Route::Error << QStringLiteral("无法打开该二维码");
        QTest::newRow("script url") << QByteArray("{\"data\":{\"type\":\"web\",\"url\":\"javascript:void 0\"}}")
                                    << Route::Error << QStringLiteral("无法打开该二维码");
    }
    void routing()
    {
        QFETCH(QByteArray, reply);
        QFETCH(Route::Kind, kind);
        QFETCH(QString, detail);
        // The reply is parsed and turned into a variant map, so routeForReply is tested on its
        // own, without the network or a page.
        const Route route = QSNScanCodeViewController::routeForReply(QJsonDocument::fromJson(reply).object().toVariantMap());
        QCOMPARE(route.kind, kind);
        if (kind == Route::Login)
            QCOMPARE(route.url, detail);
        else if (kind == Route::Checkin)
            QCOMPARE(route.tpl, detail);
        else if (kind == Route::CheckinFailure || kind == Route::Error)
            QCOMPARE(route.errmsg, detail);
    }

    void scanWindowGeometry()
    {
        // On a 320×568 view the window is a 190-point square at x 65, centred across the width: 65
        // + 190 + 65 = 320.
        QCOMPARE(QSNScanCodeView::scanWindowFrame(QSizeF(320, 568)), QRect(65, 94, 190, 190));
        QCOMPARE(QSNScanCodeView::scanWindowFrame(QSizeF(375, 667)).width(), 217);
    }

    void qrPictures()
    {
        // The round trip includes non-Latin characters, so the encoder and decoder must agree on
        // the text's bytes.
        QCOMPARE(qh::QRCodeImage::decode(qh::QRCodeImage::encode(QStringLiteral("qhlogin:青禾-1"))), QStringLiteral("qhlogin:青禾-1"));
        // A picture holding no code decodes to an empty string.
        QVERIFY(qh::QRCodeImage::decode(QImage(64, 64, QImage::Format_RGB32)).isEmpty());
    }

    // No camera here: the page says so, the scan line runs, and a picture
    // still scans. The same code twice sends one request.
    void scannerWithoutCamera()
    {
        QSNScanCodeViewController *scanner = openScanner();
        QVERIFY(scanner);
        QCOMPARE(scanner->title(), QStringLiteral("扫码"));
        // The no-camera message is checked only when the reader reports no camera. The checks
        // below hold either way.
        if (!scanner->reader()->hasCamera()) {
            auto *label = scanner->findChild<QLabel *>();
            QVERIFY(label);
            bool said = false;
            for (QLabel *l : scanner->findChildren<QLabel *>())
                said = said || l->text() == QStringLiteral("没有找到可用的摄像头");
            QVERIFY(said);
        }
        QVERIFY(scanner->overlayView()->isAnimating());
        // The picture shows the scan line on its way down the window.
        QLabel *line = scanner->overlayView()->scanNetImageView();
        // Holds once the line's top is above minus half its height. With a height of 20, that
        // means y > -10, which shows the line has started moving.
        QTRY_VERIFY(line->y() + line->height() > line->height() / 2);
        QVERIFY(qh::test::inSight(line));
        qh::test::saveScreen(m_window, QStringLiteral("scanner_no_camera"));
        // The reply {"errcode":0} routes to Nothing, as in the routing table, so the scanner stays
        // on top for the repeat scans.
        server().setReply(QStringLiteral("QR&a=scan"), QByteArray("{\"errcode\":0}"));
        QCOMPARE(scan(scanner, QStringLiteral("same")), QStringLiteral("same"));
        QTRY_COMPARE(requestCount(QStringLiteral("QR&a=scan")), 1);
        QCOMPARE(lastForm(QStringLiteral("QR&a=scan")).value(QStringLiteral("qrdata")), QStringLiteral("same"));
        QVERIFY(!scanner->reader()->isRunning());
        // scan() restarts the reader, yet the same text sends no second request: the count stays
        // at 1. A different text then brings it to 2.
        scan(scanner, QStringLiteral("same"));
        settle();
        QCOMPARE(requestCount(QStringLiteral("QR&a=scan")), 1);
        scan(scanner, QStringLiteral("other"));
        QTRY_COMPARE(requestCount(QStringLiteral("QR&a=scan")), 2);
    }

    // A login code, from the picture to the other screen's login.
    void scanToLogin()
    {
        // Logging in first means the scan request carries the session token, which is checked
        // against the form below.
        logIn();
        const QString token = AppUserInformation::shareUserInformation()->GetToken();
        QSNScanCodeViewController *scanner = openScanner();
        scan(scanner, QStringLiteral("qhlogin:pc42"));
        // The login page is pushed once the scan reply arrives. Its codeData and jsbridge come
        // from that scan and its reply.
        auto *login = waitForTop<QSNScanLoginViewController>();
        QVERIFY(login);
        QCOMPARE(login->codeData(), QStringLiteral("qhlogin:pc42"));
        QCOMPARE(login->jsbridge(), 1);
        QCOMPARE(lastForm(QStringLiteral("QR&a=scan")).value(QStringLiteral("token")), token);
        QVERIFY(qh::test::pageHas(login->webView(), QStringLiteral("a.ok")));
        // The page got the script object with the session.
        QH_TRY_COMPARE(qh::test::evaluate(login->webView(), QStringLiteral("typeof qsapp==='object'?qsapp.user.token:''")).toString(),
                       token, 5000);
        qh::test::saveScreen(m_window, QStringLiteral("scan_login_page"));
        // Clicking the page's button sends the login for the scanned code. The form must repeat
        // the same qrdata and token.
        QVERIFY(qh::test::clickElement(login->webView(), QStringLiteral("a.ok")));
        QTRY_COMPARE(requestCount(QStringLiteral("User&a=qrdologin")), 1);
        QCOMPARE(lastForm(QStringLiteral("User&a=qrdologin")).value(QStringLiteral("qrdata")), QStringLiteral("qhlogin:pc42"));
        QCOMPARE(lastForm(QStringLiteral("User&a=qrdologin")).value(QStringLiteral("token")), token);
        QVERIFY(waitForMessage(QStringLiteral("登陆成功"), ProgressHud::Kind::Success));
        // "close" 1 took the user back past the scanner.
        QTRY_COMPARE(stack()->topPage(), stack()->rootPage());
    }

    // "action:login" and "action:cancel" act only on the service's own
    // pages.
    void loginLinkOnlyOnConfiguredHosts()
    {
        // The page is built and pushed by hand, with no scan, so the test controls which document
        // and host it shows.
        auto *page = new QSNScanLoginViewController;
        page->setCodeData(QStringLiteral("qhlogin:x"));
        stack()->pushViewController(page, false);
        settle();
        // The document is loaded under a host other than the service's own, and the base URL makes
        // that host its origin.
        page->webView()->loadHtml(QStringLiteral("<a href='action:login'>x</a>"), QUrl(QStringLiteral("http://evil.example/")));
        QTRY_COMPARE(page->webView()->url().host(), QStringLiteral("evil.example"));
        qh::NavigationRequest request;
        request.url = QUrl(QStringLiteral("action:login"));
        // The hook returns false so the web view never navigates to an action link. On this host
        // it also neither sends the login nor leaves the page.
        QCOMPARE(page->webViewShouldStartLoad(page->webView(), request), false);
        settle();
        QCOMPARE(requestCount(QStringLiteral("User&a=qrdologin")), 0);
        request.url = QUrl(QStringLiteral("action:cancel"));
        QCOMPARE(page->webViewShouldStartLoad(page->webView(), request), false);
        settle();
        QCOMPARE(stack()->topPage(), page);
        // The service's own page, the document that asks.
        const QUrl own(qh::AppConfig::instance().contentBase() + QStringLiteral("static/qrlogin.html"));
        // The same kind of link under the content base, which is the service's own page.
        page->webView()->loadHtml(QStringLiteral("<a href='action:cancel'>x</a>"), own);
        QTRY_COMPARE(page->webView()->url(), own);
        // The initiator is the document's origin, with path and query removed. With it known and
        // matching, action:cancel now closes the page.
        request.initiatorKnown = true;
        request.initiator = own.adjusted(QUrl::RemovePath | QUrl::RemoveQuery);
        QCOMPARE(page->webViewShouldStartLoad(page->webView(), request), false);
        QTRY_COMPARE(stack()->topPage(), stack()->rootPage());
    }

    // Check-in codes: a new check-in, one made before, and a failure whose
    // enter button leads through the login gate to a new scan.
    void checkin()
    {
        // Logged out, a check-in code leads to the failure page. It asks the user to log in first
        // and has no tpl.
        QSNScanCodeViewController *scanner = openScanner();
        scan(scanner, QStringLiteral("qhact:2001"));
        auto *failed = waitForTop<QSNScanCheckinViewController>();
        QVERIFY(failed);
        QTRY_COMPARE(failed->label2()->text(), QStringLiteral("扫码失败，请重新扫码二维码"));
        QCOMPARE(failed->label1()->text(), QStringLiteral("请先登录后再扫码签到"));
        QVERIFY(failed->tpl().isEmpty());
        settle(600);
        qh::test::saveScreen(m_window, QStringLiteral("checkin_failure"));
        // The enter button on a failure presents the login page inside its own navigation stack.
        // dismissAll clears it before the real login.
        click(failed->enterButton());
        settle();
        auto *loginStack = qobject_cast<QSNavigationController *>(stack()->presentedPage());
        QVERIFY(loginStack);
        QVERIFY(qobject_cast<QSLoginaViewController *>(loginStack->rootPage()));
        dismissAll();

        // Now logged in, the same code gives the success page with its tick icon.
        logIn();
        scanner = openScanner();
        scan(scanner, QStringLiteral("qhact:2001"));
        auto *done = waitForTop<QSNScanCheckinViewController>();
        QVERIFY(done);
        QTRY_COMPARE(done->label2()->text(), QStringLiteral("签到二维码扫码成功"));
        QCOMPARE(done->iconName(), QStringLiteral("icon200_tick"));
        QVERIFY(done->label1()->text().contains(QStringLiteral("签到成功")));
        settle(600);
        qh::test::saveScreen(m_window, QStringLiteral("checkin_result"));
        // Back to the scanner (not the root) scans the same code again.
        stack()->popViewControllerAnimated(false);
        settle();
        QCOMPARE(stack()->topPage(), scanner);
        QVERIFY(scanner->reader()->isRunning());
        QVERIFY(scanner->scanResult().isEmpty());
        scan(scanner, QStringLiteral("qhact:2001"));
        auto *again = waitForTop<QSNScanCheckinViewController>();
        QVERIFY(again);
        QTRY_COMPARE(again->label2()->text(), QStringLiteral("该二维码已经签到过"));
        // On the result page the enter button returns to the root, past the scanner.
        click(again->enterButton());
        settle();
        QCOMPARE(stack()->topPage(), stack()->rootPage());
    }

    // tpl "msg" maps to kind 0 and "msg1" to 2. "msg2" and any other value, empty included, map to
    // 1.
    void checkinKinds_data()
    {
        QTest::addColumn<QString>("tpl");
        QTest::addColumn<int>("kind");
        QTest::newRow("msg") << "msg" << 0;
        QTest::newRow("msg1") << "msg1" << 2;
        QTest::newRow("msg2") << "msg2" << 1;
        QTest::newRow("other") << "x" << 1;
        QTest::newRow("empty") << "" << 1;
    }
    void checkinKinds()
    {
        QFETCH(QString, tpl);
        QFETCH(int, kind);
        QCOMPARE(QSNScanCheckinViewController::kindForTpl(tpl), kind);
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Web views are set off the record before any page is built, so web pages keep no stored data
    // from one run to the next.
    qh::WebView::setOffTheRecord(true);
    TestScanner test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scanner.moc"
