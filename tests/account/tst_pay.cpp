// Payments and the wallet: reading pay links, building and signing the
// Alipay order, the WeChat Pay request and its return, the pay page against
// the development server's partner pages (and what frames inside them may
// not do), and the wallet page with its cookies.

#include "accounttestfixture.h"

#include "account/pay/paytool.h"
#include "account/qsloginaviewcontroller.h"
#include "account/pay/qsnmypurseviewcontroller.h"
#include "account/pay/qsnsetcookie.h"
#include "account/pay/qspayviewcontroller.h"
#include "platform/base/appconfig.h"
#include "platform/kits/paystandins.h"
#include "platform/kits/phoneapplication.h"
#include "platform/widgets/actionsheet.h"
#include "platform/widgets/webview.h"
#include "shell/qsappdelegate.h"
#include "support/foreignsite.h"
#include "support/parts.h"
#include "support/testsupport.h"
#include "support/webwaits.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <optional>

using qh::ProgressHud;

namespace {

// Tests the app's payment code against a development server and a real web engine. Pay links are
// read into PayToolModel, Alipay orders are built and RSA-signed (checked against the openssl
// tool), and malformed orders are refused. Alipay result codes and WeChat Pay return URLs are
// mapped to the states a Receiver collects as Reports. The pay page and wallet page are then
// driven by taps and scripts. The PayTool singleton's delegate, the Alipay service's orders, the
// WeChat requests and four "partners/" config keys are shared between functions, so init resets
// the delegate and the Alipay service and cleanup clears those keys. Every other function and row
// runs in the program's other part and is skipped here.
struct Report
{
    // The state as passed to payToolPayState: in these tests 1 is success, 2 failure and 3 cancel,
    // except in the forged-order check, which stores the raw Alipay resultStatus (4000) here.
    int state;
    QString message;
    // 0 for a result on the Alipay path and 1 for one on the WeChat Pay path, as the tests below
    // expect.
    int type;
};

// A page-like receiver of payment results.
class Receiver : public QObject, public PayToolDelegate
{
public:
    // One entry per call, in call order; tests compare its size to see how many times, if at all,
    // the payment code told its delegate.
    QList<Report> reports;
    // Called by PayTool, or directly by a test, with each payment result; only records it.
    void payToolPayState(int state, const QString &message, int type) override
    {
        reports.append({state, message, type});
    }
};

// Runs the openssl command-line tool with the given arguments and standard input. It returns a
// null string when the tool cannot start or exits abnormally or with a non-zero code. Otherwise it
// returns the tool's output with "ok:" in front, so a run that writes only to a file (empty
// output) still gives a non-null string. Callers test isNull for failure and strip the prefix with
// mid(3).
QString runOpenssl(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), arguments);
    // A missing tool fails here, which makes signatureMatchesOpenssl skip rather than fail.
    if (!openssl.waitForStarted())
        return {};
    openssl.write(input);
    // Closing the write channel ends openssl's input; without it, "dgst" would wait for more data
    // until the timeout.
    openssl.closeWriteChannel();
    // Waits at most 30 seconds, which leaves time for key generation.
    openssl.waitForFinished(30000);
    if (openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0)
        return {};
    // The "ok:" prefix makes the result non-null even when the tool printed nothing.
    return QStringLiteral("ok:") + QString::fromLatin1(openssl.readAllStandardOutput());
}

} // namespace

// The Qt Test object for the payment functions. Its private slots run in declaration order, each
// between init and cleanup. The fixture supplies the window, page stack, development server,
// settle and message waits used throughout.
class TestPay : public QObject, public qh::test::AccountTestFixture
{
    Q_OBJECT

    QSPayViewController *openPayPage()
    {
        // Opens the partner pay page for uid 2001 and returns it with its load under way. Tests
        // then wait for its links with pageHas.
        auto *page = new QSPayViewController;
        // m_base has had its trailing slash removed, so this joins as ".../api.php" with no double
        // slash.
        page->setURLString(m_base + QStringLiteral("/api.php?m=Zorfipay&a=index&uid=2001"));
        // alipayPaymentEndToEnd checks that this title survives the page load.
        page->setTitle(QStringLiteral("青禾号作者"));
        stack()->pushViewController(page, false);
        // Lets the push and the start of the page load run before the caller inspects the web
        // view.
        settle();
        return page;
    }

    // The development server's base URL without a trailing slash; pay links are built on it, and
    // it replaces the "B/" marker in rows.
    QString m_base;
    // Made when the run starts: a program that only lists its functions
    // leaves no folder behind.
    std::optional<QTemporaryDir> m_keys;
    // Decides in init whether the current function or row belongs to this part of the program.
    qh::test::PartRows m_part;
    // Set by init so cleanup does nothing for a function that was skipped before beginAccountTest
    // ran.
    bool m_otherPart = false;

private Q_SLOTS:
    // Runs once before every function; if the window cannot be set up, the whole run stops here.
    void initTestCase()
    {
        QVERIFY(setUpWindow());
        // The key folder is made only now and lives until the test object is destroyed;
        // signatureMatchesOpenssl writes its key and signature into it.
        m_keys.emplace();
        m_base = server().baseUrl();
        if (m_base.endsWith(QLatin1Char('/')))
            m_base.chop(1);
    }
    void cleanupTestCase() { tearDownWindow(); }
    // Runs before each function and each data row.
    void init()
    {
        // The program runs in two parts, each taking every other function
        // and row (support/parts.h): its web pages are many. The other
        // part's are left untouched, as if not named.
        m_otherPart = !m_part.take();
        if (m_otherPart)
            QSKIP("runs in the program's other part");
        // Starts the fixture's per-test state, which cleanup's endAccountTest closes.
        beginAccountTest();
        // Tests below check that the Alipay service's orders are empty after a refusal, so
        // whatever an earlier function sent must not count.
        qh::AlipayPayment::defaultService()->reset();
        // A receiver from an earlier function may already be gone; with no delegate, returns reach
        // nobody until a test sets one.
        PayTool::sharedPayTool()->setDelegate(nullptr);
    }
    // Runs after each function that init did not skip.
    void cleanup()
    {
        if (m_otherPart)
            return;
        // Every function that sets one of these four keys relies on them starting empty. For
        // example, weChatNotInstalled needs "partners/wechatInstalled" unset, and functions
        // without their own result status need "partners/alipayResultStatus" unset.
        for (const char *key : {"partners/wechatInstalled", "partners/alipayInstalled", "partners/alipayResultStatus",
                                "partners/wechatPayRet"})
            qh::AppConfig::instance().setValue(QLatin1String(key), QString());
        endAccountTest();
    }

    // --- Reading pay links -------------------------------------------------

    // The fields of the order as the link gives them; how hostile links are
    // read and refused is the business of tst_paylinks.
    void alipayLinks_data()
    {
        // The pay link to read into a model.
        QTest::addColumn<QString>("link");
        // Rows use the "<null>" marker to demand a null field rather than merely an empty one.
        QTest::addColumn<QStringList>("fields"); // num, name, description, price, sign; "<null>" for absent
        const QString n = QStringLiteral("<null>");
        // Subject and body are percent-decoded into text, while the sign is kept as it is in the
        // link, "%2B" and all.
        QTest::newRow("full") << QStringLiteral("http://h/payment/alipay/pay?trade_no=T1&subject=%E8%B5%9E%20%E8%B5%8F&body=a%20b&total_fee=6.00&sign=ab%2Bc==")
                              << QStringList{"T1", QStringLiteral("赞 赏"), "a b", "6.00", "ab%2Bc=="};
        // A link without a query yields no fields, all null.
        QTest::newRow("no question mark") << QStringLiteral("http://h/payment/alipay/pay") << QStringList{n, n, n, n, n};
        // A pair is split at its first "=" only, so the trade number is "a=b=T2".
        QTest::newRow("a value keeps every =") << QStringLiteral("http://h/p?trade_no=a=b=T2&sign=x") << QStringList{"a=b=T2", n, n, n, "x"};
        // The sign takes everything after "sign=" up to the fragment, including later pairs, yet
        // the "total_fee=1" inside it is still read as the price, and "#f" is dropped.
        QTest::newRow("the sign is the rest of the link") << QStringLiteral("http://h/p?sign=q=&r=1&total_fee=1#f")
                                                          << QStringList{n, n, n, "1", "q=&r=1&total_fee=1"};
        // "+" becomes a space in subject and body only; "%2B" in the body gives a real "+", and
        // the trade number and sign keep their "+".
        QTest::newRow("+ is a space in the texts only")
            << QStringLiteral("http://h/p?trade_no=T+1&subject=a+b&body=c+d%2B&sign=ab+c/d==&sign_type=RSA")
            << QStringList{"T+1", "a b", "c d+", n, "ab+c/d==&sign_type=RSA"};
        // One value that is not valid UTF-8 empties the whole model, and readError is set, as
        // checked at the end of alipayLinks.
        QTest::newRow("not UTF-8: nothing read") << QStringLiteral("http://h/p?subject=%FF%FE&body=ok&sign=s")
                                                 << QStringList{n, n, n, n, n};
    }
    void alipayLinks()
    {
        QFETCH(QString, link);
        QFETCH(QStringList, fields);
        // Reads the link the way the pay page does for an Alipay link.
        const PayToolModel model = PayToolModel::payZhiFuBaoModelWithUrl(link);
        // The same order as the "fields" column: num, name, description, price, sign.
        const QStringList got{model.order_num, model.order_name, model.order_description, model.order_price,
                              model.order_sign};
        for (int i = 0; i < fields.size(); ++i) {
            if (fields.at(i) == QLatin1String("<null>"))
                QVERIFY2(got.at(i).isNull(), qPrintable(QString::number(i)));
            else
                QCOMPARE(got.at(i), fields.at(i));
        }
        // An Alipay link never fills the random string, which only WeChat's noncestr sets.
        QVERIFY(model.order_randomStr.isNull());
        // readError is set exactly for the row whose link carries the invalid "%FF" byte.
        QCOMPARE(model.readError.isEmpty(), !link.contains(QLatin1String("%FF")));
    }

    // A WeChat Pay link carries subject and amount in the query and the prepay data as
    // percent-encoded JSON in "paramestr".
    void weChatLinks()
    {
        // The JSON is escaped like any query value, so its quotes and braces reach the reader only
        // as escapes.
        const QString params = QString::fromLatin1(QUrl::toPercentEncoding(
            QStringLiteral("{\"prepayid\":\"wx1\",\"noncestr\":\"n1\",\"timestamp\":\"1700000000\",\"sign\":\"S\"}")));
        const PayToolModel model = PayToolModel::payWeiXinModelWithUrl(
            QStringLiteral("http://h/payment/wxpay/apppay?subject=%E8%B5%9E&total_fee=6.00&paramestr=") + params);
        // The JSON's prepayid, noncestr, timestamp and sign fill order_num, order_randomStr,
        // order_time and order_sign.
        QCOMPARE(model.order_num, QStringLiteral("wx1"));
        QCOMPARE(model.order_randomStr, QStringLiteral("n1"));
        QCOMPARE(model.order_time, QStringLiteral("1700000000"));
        QCOMPARE(model.order_sign, QStringLiteral("S"));
        // The subject and amount come from the query itself, not from the JSON.
        QCOMPARE(model.order_name, QStringLiteral("赞"));
        QCOMPARE(model.order_price, QStringLiteral("6.00"));
        // Split first, then decoded: an escaped "&" stays inside its value,
        // "+" is a space, and a bare key is there with an empty value.
        const PayToolModel split =
            PayToolModel::payWeiXinModelWithUrl(QStringLiteral("http://h/p?body=a%26b%3Dx+y&noncestr"));
        QCOMPARE(split.order_description, QStringLiteral("a&b=x y"));
        QVERIFY(split.order_num.isNull());
        QCOMPARE(split.order_randomStr, QStringLiteral(""));
        QVERIFY(!split.order_randomStr.isNull());
    }

    // --- The Alipay order ----------------------------------------------------

    void orderString()
    {
        // With an empty model only the fixed pairs appear, sorted by key, each value in double
        // quotes, joined by "&". The notify host comes from the config's walletPayHost.
        PayToolModel model;
        QCOMPARE(PayTool::alipayOrderString(model),
                 QStringLiteral("_input_charset=\"utf-8\"&notify_url=\"http://%1/payment/alipay/appnotify\"&partner=\"2076419538260175\""
                                "&payment_type=\"1\"&seller_id=\"pay@qinghe.example\"&service=\"mobile.securitypay.pay\"")
                     .arg(qh::AppConfig::instance().walletPayHost()));
        // With a filled model the order's fields join the fixed ones in key order: body,
        // notify_url, out_trade_no, partner, payment_type, seller_id, service, subject, total_fee.
        // The link's sign is not among them.
        model = PayToolModel::payZhiFuBaoModelWithUrl(
            QStringLiteral("http://h/p?trade_no=T9&subject=S&body=B&total_fee=0.01&sign=x"));
        const QString order = PayTool::alipayOrderString(model);
        QVERIFY(order.startsWith(QLatin1String("_input_charset=\"utf-8\"&body=\"B\"&notify_url=")));
        QVERIFY(order.endsWith(QLatin1String("&out_trade_no=\"T9\"&partner=\"2076419538260175\"&payment_type=\"1\"&seller_id=\"pay@qinghe.example\"&service=\"mobile.securitypay.pay\"&subject=\"S\"&total_fee=\"0.01\"")));
    }

    // The tool's signed order, byte for byte, against one signed by the
    // openssl command-line tool with the same throw-away key.
    void signatureMatchesOpenssl()
    {
        // The folder was made in initTestCase; the key and signature files go into it.
        QVERIFY(m_keys->isValid());
        const QString key = m_keys->filePath(QStringLiteral("k.pem"));
        // Makes a fresh 1024-bit RSA key file; a null result means the tool is missing or failed,
        // and the function skips.
        if (runOpenssl({QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("RSA"), QStringLiteral("-pkeyopt"),
                        QStringLiteral("rsa_keygen_bits:1024"), QStringLiteral("-out"), key})
                .isNull())
            QSKIP("the openssl tool is not available");
        // The subject has non-ASCII characters, so the signature must cover the order's UTF-8
        // bytes for the two results to match.
        const PayToolModel model = PayToolModel::payZhiFuBaoModelWithUrl(
            QStringLiteral("http://h/p?trade_no=T9&subject=%E8%B5%9E%E8%B5%8F&body=B&total_fee=0.01&sign=x"));
        const QString order = PayTool::alipayOrderString(model);
        // openssl dgst signs, openssl base64 writes it on one line.
        const QString sig = m_keys->filePath(QStringLiteral("sig.bin"));
        // Signs the order's UTF-8 bytes with SHA-1 and the RSA key into sig.bin.
        QVERIFY(!runOpenssl({QStringLiteral("dgst"), QStringLiteral("-sha1"), QStringLiteral("-sign"), key,
                             QStringLiteral("-out"), sig},
                            order.toUtf8())
                     .isNull());
        // mid(3) strips runOpenssl's "ok:" prefix, and trimmed removes the tool's trailing
        // newline.
        const QString cli = runOpenssl({QStringLiteral("base64"), QStringLiteral("-A"), QStringLiteral("-in"), sig})
                                .mid(3)
                                .trimmed();
        // 128 bytes is 43 groups of three bytes rounded up, and 43 times 4 gives 172 Base64
        // characters, padding included.
        QCOMPARE(cli.size(), 172); // 128 signature bytes
        // The signed order percent-escapes the signature's "+", "/" and "=". Replacing "=" last is
        // harmless because neither "%2B" nor "%2F" contains one.
        QString escaped = cli;
        escaped.replace(QLatin1String("+"), QLatin1String("%2B"))
            .replace(QLatin1String("/"), QLatin1String("%2F"))
            .replace(QLatin1String("="), QLatin1String("%3D"));
        // The expected shape is the unsigned order, then &sign="…" and &sign_type="RSA".
        QCOMPARE(PayTool::signedOrderString(order, key),
                 order + QStringLiteral("&sign=\"") + escaped + QStringLiteral("\"&sign_type=\"RSA\""));
        // No key, no order.
        QVERIFY(PayTool::signedOrderString(order, m_keys->filePath(QStringLiteral("missing.pem"))).isEmpty());
    }

    // Only a positive amount of yuan with at most two places, under the cap,
    // and values without the order string's separators are signed.
    void malformedOrdersRefused_data()
    {
        // The query part of an Alipay link; malformedOrdersRefused appends "&sign=x".
        QTest::addColumn<QString>("query");
        // Whether isOrderSafe accepts the model.
        QTest::addColumn<bool>("accepted");
        // A valid trade number, subject and body, with the amount left to each row.
        const QString good = QStringLiteral("trade_no=T1&subject=%E8%B5%9E&body=B&total_fee=");
        QTest::newRow("6.00") << good + "6.00" << true;
        QTest::newRow("0.01") << good + "0.01" << true;
        QTest::newRow("whole yuan") << good + "12" << true;
        QTest::newRow("one place") << good + "12.5" << true;
        QTest::newRow("at the cap") << good + "100000.00" << true;
        QTest::newRow("negative") << good + "-5" << false;
        QTest::newRow("exponent") << good + "1e308" << false;
        QTest::newRow("letters") << good + "abc" << false;
        QTest::newRow("zero") << good + "0.00" << false;
        QTest::newRow("empty") << good << false;
        QTest::newRow("none") << QStringLiteral("trade_no=T1&subject=S&body=B") << false;
        QTest::newRow("three places") << good + "6.001" << false;
        QTest::newRow("over the cap") << good + "100000.01" << false;
        QTest::newRow("leading zero") << good + "06.00" << false;
        QTest::newRow("comma") << good + "6,00" << false;
        // "%20" decodes to a leading space, so the amount is " 6.00".
        QTest::newRow("space") << good + "%206.00" << false;
        QTest::newRow("plus") << good + "+6.00" << false;
        QTest::newRow("hex") << good + "0x10" << false;
        QTest::newRow("infinity") << good + "inf" << false;
        QTest::newRow("full-width digits") << good + "%EF%BC%96.00" << false;
        // The subject decodes to a text with a quote, "&" and "=" that would read as a second
        // total_fee pair inside the order string; it is refused even though the real amount is
        // well formed.
        QTest::newRow("quote in subject") << QStringLiteral("trade_no=T1&subject=x%22%26total_fee%3D%220.01&total_fee=600") << false;
        // Without the quote, the "&" and "=" alone are enough for a refusal.
        QTest::newRow("amp in quoted subject") << QStringLiteral("trade_no=T1&subject=x%26total_fee%3D0.01&total_fee=600") << false;
        QTest::newRow("equals in body") << QStringLiteral("trade_no=T1&subject=S&body=a%3Db&total_fee=6.00") << false;
        QTest::newRow("line break in body") << QStringLiteral("trade_no=T1&subject=S&body=a%0Ab&total_fee=6.00") << false;
        // The trade number, the subject and the amount, each there once.
        QTest::newRow("no body is fine") << QStringLiteral("trade_no=T1&subject=S&total_fee=6.00") << true;
        QTest::newRow("no trade number") << QStringLiteral("subject=S&body=B&total_fee=6.00") << false;
        QTest::newRow("empty trade number") << QStringLiteral("trade_no=&subject=S&total_fee=6.00") << false;
        QTest::newRow("trade number without =") << QStringLiteral("trade_no&subject=S&total_fee=6.00") << false;
        QTest::newRow("no subject") << QStringLiteral("trade_no=T1&body=B&total_fee=6.00") << false;
        QTest::newRow("empty subject") << QStringLiteral("trade_no=T1&subject=&total_fee=6.00") << false;
        QTest::newRow("subject not UTF-8") << QStringLiteral("trade_no=T1&subject=%FF&total_fee=6.00") << false;
        // A repeated key is refused even when both values are equal, as the next row shows.
        QTest::newRow("trade number twice") << QStringLiteral("trade_no=T1&subject=S&trade_no=T2&total_fee=6.00") << false;
        QTest::newRow("same trade number twice") << QStringLiteral("trade_no=T1&trade_no=T1&subject=S&total_fee=6.00") << false;
        QTest::newRow("subject twice") << QStringLiteral("trade_no=T1&subject=S&subject=X&total_fee=6.00") << false;
        QTest::newRow("amount twice") << QStringLiteral("trade_no=T1&subject=S&total_fee=600.00&total_fee=0.01") << false;
        QTest::newRow("body twice") << QStringLiteral("trade_no=T1&subject=S&body=a&body=b&total_fee=6.00") << false;
    }
    void malformedOrdersRefused()
    {
        QFETCH(QString, query);
        QFETCH(bool, accepted);
        // The sign goes last because it swallows the rest of the link, which would otherwise hide
        // the row's pairs inside the sign.
        const PayToolModel model = PayToolModel::payZhiFuBaoModelWithUrl(QStringLiteral("http://h/p?") + query + QStringLiteral("&sign=x"));
        QCOMPARE(PayTool::isOrderSafe(model), accepted);
        if (accepted)
            return;
        // A refused order goes through the real payment entry too, to check what the page would be
        // told.
        Receiver receiver;
        PayTool::sharedPayTool()->payType(PayTool::Alipay, model, &receiver);
        // Exactly one report, a failure with the order-error message, and no order handed to the
        // Alipay service.
        QCOMPARE(receiver.reports.size(), 1);
        QCOMPARE(receiver.reports.first().state, 2);
        QCOMPARE(receiver.reports.first().message, QStringLiteral("订单信息有误，无法支付"));
        QVERIFY(qh::AlipayPayment::defaultService()->orders().isEmpty());
    }

    // A WeChat order, too, is sent only with one prepay id, subject and
    // amount; otherwise nothing goes to WeChat.
    void incompleteWeChatOrdersRefused_data()
    {
        // The query of a WeChat Pay link, including its "paramestr" part.
        QTest::addColumn<QString>("query");
        // Whether one request reaches WeChat.
        QTest::addColumn<bool>("sent");
        // Appends the JSON as a percent-encoded "paramestr" value.
        const auto params = [](const QString &json) {
            return QStringLiteral("&paramestr=") + QString::fromLatin1(QUrl::toPercentEncoding(json));
        };
        const QString prepay = params(QStringLiteral("{\"prepayid\":\"wx1\",\"noncestr\":\"n\",\"timestamp\":\"1\",\"sign\":\"S\"}"));
        QTest::newRow("complete") << QStringLiteral("subject=S&total_fee=6.00") + prepay << true;
        QTest::newRow("no prepay id") << QStringLiteral("subject=S&total_fee=6.00")
                                             + params(QStringLiteral("{\"noncestr\":\"n\",\"sign\":\"S\"}"))
                                      << false;
        QTest::newRow("no subject") << QStringLiteral("total_fee=6.00") + prepay << false;
        QTest::newRow("no amount") << QStringLiteral("subject=S") + prepay << false;
        QTest::newRow("empty amount") << QStringLiteral("subject=S&total_fee=") + prepay << false;
        // The prepay id in the query and the one in the JSON count as two, and the order is
        // refused.
        QTest::newRow("prepay id twice") << QStringLiteral("subject=S&total_fee=6.00&prepayid=wx2") + prepay << false;
        QTest::newRow("amount twice") << QStringLiteral("subject=S&total_fee=6.00&total_fee=0.01") + prepay << false;
        QTest::newRow("subject twice") << QStringLiteral("subject=S&subject=T&total_fee=6.00") + prepay << false;
    }
    void incompleteWeChatOrdersRefused()
    {
        QFETCH(QString, query);
        QFETCH(bool, sent);
        // With WeChat marked as installed, a refusal here comes from the order check, not from the
        // missing-app check that weChatNotInstalled covers.
        qh::AppConfig::instance().setValue(QStringLiteral("partners/wechatInstalled"), QStringLiteral("true"));
        Receiver receiver;
        PayTool::sharedPayTool()->payType(
            PayTool::WeChatPay, PayToolModel::payWeiXinModelWithUrl(QStringLiteral("http://h/payment/wxpay/apppay?") + query),
            &receiver);
        // A complete order sends exactly one request; an incomplete one sends none.
        QCOMPARE(qh::WeChatApi::sentRequests().size(), sent ? 1 : 0);
        if (sent)
            return;
        QCOMPARE(receiver.reports.size(), 1);
        QCOMPARE(receiver.reports.first().state, 2);
        QCOMPARE(receiver.reports.first().message, QStringLiteral("订单信息有误，无法支付"));
        // The refusal is reported on the WeChat Pay path, type 1.
        QCOMPARE(receiver.reports.first().type, 1);
    }

    // Neither the prepay id nor the nonce of a WeChat payment reaches the log.
    void weChatRequestNotLogged()
    {
        // Static because a message handler is a plain function pointer, so the lambda below cannot
        // capture a local list.
        static QStringList logged;
        logged.clear();
        // Turns on every debug category, so any debug line the payment code writes reaches the
        // handler.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        // The previous handler is kept so it can be put back.
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) { logged << m; });
        qh::AppConfig::instance().setValue(QStringLiteral("partners/wechatInstalled"), QStringLiteral("true"));
        Receiver receiver;
        const QString params = QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral(
            "{\"prepayid\":\"wxPREPAY0042\",\"noncestr\":\"NONCE0042\",\"timestamp\":\"1700000000\",\"sign\":\"S\"}")));
        PayTool::sharedPayTool()->payType(
            PayTool::WeChatPay,
            PayToolModel::payWeiXinModelWithUrl(QStringLiteral("http://h/payment/wxpay/apppay?subject=S&total_fee=6.00&paramestr=") + params),
            &receiver);
        // Handler and rules are restored before any check, because a failing QVERIFY returns at
        // once and would leave them installed for later functions.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        // The request was built with the prepay id, so its absence from the log is not because
        // nothing was sent.
        QCOMPARE(PayTool::sharedPayTool()->lastWeChatRequest().value(QStringLiteral("prepayId")).toString(),
                 QStringLiteral("wxPREPAY0042"));
        // Something was logged, so the handler really saw the payment code's output.
        QVERIFY(!logged.isEmpty());
        for (const QString &line : std::as_const(logged))
            QVERIFY2(!line.contains(QLatin1String("PREPAY0042")) && !line.contains(QLatin1String("NONCE0042")), qPrintable(line));
    }

    void alipayResults_data()
    {
        // The resultStatus the Alipay payment reports, read from the config key.
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("message");
        // 9000 is success and 6001 is cancel, each with its own text.
        QTest::newRow("9000") << "9000" << 1 << QStringLiteral("支付成功");
        QTest::newRow("6001") << "6001" << 3 << QStringLiteral("支付取消");
        // These three are failures with no text of their own; the pay page fills in a message, as
        // silentAlipayRefusalOnThePage shows.
        QTest::newRow("4000") << "4000" << 2 << QString();
        QTest::newRow("6002") << "6002" << 2 << QString();
        QTest::newRow("8000") << "8000" << 2 << QString();
        // Any other status is a failure with the generic failure text.
        QTest::newRow("1234") << "1234" << 2 << QStringLiteral("支付失败");
    }
    void alipayResults()
    {
        QFETCH(QString, status);
        QFETCH(int, state);
        QFETCH(QString, message);
        // The payment reports the status set in this key; cleanup clears it again.
        qh::AppConfig::instance().setValue(QStringLiteral("partners/alipayResultStatus"), status);
        Receiver receiver;
        // With type 7 the result still comes back as an Alipay report, type 0, and the Alipay
        // service gets the app's scheme.
        PayTool::sharedPayTool()->payType(7, PayToolModel::payZhiFuBaoModelWithUrl(QStringLiteral("http://h/p?trade_no=T&subject=S&total_fee=6.00&sign=s")),
                                          &receiver);
        // The result arrives later from the event loop, not from inside payType.
        QTRY_COMPARE(receiver.reports.size(), 1);
        QCOMPARE(receiver.reports.first().state, state);
        QCOMPARE(receiver.reports.first().message, message);
        QCOMPARE(receiver.reports.first().type, 0);
        QCOMPARE(qh::AlipayPayment::defaultService()->lastScheme(), QStringLiteral("zfb3947162850713649"));
    }

    // --- WeChat Pay ------------------------------------------------------------

    void returnURLs_data()
    {
        // A return URL as WeChat might hand it back.
        QTest::addColumn<QString>("url");
        // Whether parseReturnURL takes it as this app's pay return.
        QTest::addColumn<bool>("recognised");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("message");
        // Recognised returns start with this app id's scheme, then "://pay/" and a returnKey
        // parameter.
        const QString r = QStringLiteral("wx8c3f6a1e9b4d27f5://pay/?returnKey=abc&");
        // Only ret=0 is success and ret=-2 cancel; every other value, including -1, 7, text,
        // "0abc" and an empty value, is failure.
        QTest::newRow("0") << r + "ret=0" << true << 1 << QStringLiteral("支付成功");
        QTest::newRow("-1") << r + "ret=-1" << true << 2 << QStringLiteral("支付失败");
        QTest::newRow("-2") << r + "ret=-2" << true << 3 << QStringLiteral("取消支付");
        QTest::newRow("7") << r + "ret=7" << true << 2 << QStringLiteral("支付失败");
        QTest::newRow("not a number") << r + "ret=abc" << true << 2 << QStringLiteral("支付失败");
        QTest::newRow("number then text") << r + "ret=0abc" << true << 2 << QStringLiteral("支付失败");
        QTest::newRow("empty") << r + "ret=" << true << 2 << QStringLiteral("支付失败");
        // When ret appears twice, the first one decides.
        QTest::newRow("first ret counts") << r + "x=1&ret=-2&ret=0" << true << 3 << QStringLiteral("取消支付");
        // A recognised return with no ret gives state 0 and no text, yet still reaches the
        // delegate.
        QTest::newRow("no ret") << r + "x=1" << true << 0 << QString();
        // The prefix must begin the URL; inside another address it counts for nothing.
        QTest::newRow("prefix elsewhere")
            << QStringLiteral("http://evil.example/?u=wx8c3f6a1e9b4d27f5://pay/?returnKey&ret=0") << false << 0 << QString();
        QTest::newRow("other app") << QStringLiteral("wx0000000000000000://pay/?returnKey=a&ret=0") << false << 0 << QString();
        // The path must be exactly "/pay/".
        QTest::newRow("other path") << QStringLiteral("wx8c3f6a1e9b4d27f5://pay/x?returnKey=a&ret=0") << false << 0 << QString();
    }
    void returnURLs()
    {
        QFETCH(QString, url);
        QFETCH(bool, recognised);
        QFETCH(int, state);
        QFETCH(QString, message);
        // Unrecognised rows expect the result to stay at state 0 with an empty message.
        QSPayViewController::PayResult result;
        QCOMPARE(QSPayViewController::parseReturnURL(url, &result), recognised);
        QCOMPARE(result.state, state);
        QCOMPARE(result.message, message);
        // Through the class method: reaches the latest payment's starter.
        Receiver receiver;
        // payHandleURLString tells the PayTool's current delegate, so one report arrives for each
        // recognised URL.
        PayTool::sharedPayTool()->setDelegate(&receiver);
        QSPayViewController::payHandleURLString(url);
        QCOMPARE(receiver.reports.size(), recognised ? 1 : 0);
        PayTool::sharedPayTool()->setDelegate(nullptr);
        // With no delegate, a recognised URL is dropped without a call.
        QSPayViewController::payHandleURLString(url); // nobody to tell: nothing happens
    }

    // On the page: the error shows and stays, no late load event covers it.
    void weChatNotInstalledOnThePage()
    {
        // cleanup left "partners/wechatInstalled" empty, so the WeChat link finds no app.
        QSPayViewController *page = openPayPage();
        QVERIFY(qh::test::pageHas(page->webView(), QStringLiteral("a.wx")));
        QVERIFY(qh::test::clickElement(page->webView(), QStringLiteral("a.wx")));
        QVERIFY(waitForMessage(QStringLiteral("尚未安装微信客户端!"), ProgressHud::Kind::Error, 10000));
        // After the error the pay page closes.
        QTRY_COMPARE(stack()->topPage(), stack()->rootPage());
        // Once the page and its web view are gone, no load event of theirs
        // can come any more.
        QPointer<QSPayViewController> gone(page);
        // Settles in 100 ms steps until the page object is destroyed, for up to 10 seconds.
        QVERIFY(QTest::qWaitFor(
            [&] {
                settle(100);
                return gone.isNull();
            },
            10000));
        // With the page gone, the error is still the last message shown.
        QCOMPARE(ProgressHud::lastMessage(), QStringLiteral("尚未安装微信客户端!"));
    }

    // A refusal the wallet reports without a text still says something.
    void silentAlipayRefusalOnThePage()
    {
        // 4000 reports a failure without text (alipayResults); the page must show its own message
        // instead.
        qh::AppConfig::instance().setValue(QStringLiteral("partners/alipayResultStatus"), QStringLiteral("4000"));
        QSPayViewController *page = openPayPage();
        QVERIFY(qh::test::pageHas(page->webView(), QStringLiteral("a.ali")));
        QVERIFY(qh::test::clickElement(page->webView(), QStringLiteral("a.ali")));
        QVERIFY(waitForMessage(QStringLiteral("支付未完成，请稍后查看订单状态"), ProgressHud::Kind::Error, 10000));
        qh::test::saveScreen(m_window, QStringLiteral("pay_silent_refusal"));
    }

    // Without the installed key, the missing app is reported even for an empty model. The install
    // check therefore comes before the order check, whose message would differ.
    void weChatNotInstalled()
    {
        Receiver receiver;
        PayTool::sharedPayTool()->payType(PayTool::WeChatPay, PayToolModel(), &receiver);
        QCOMPARE(receiver.reports.size(), 1);
        QCOMPARE(receiver.reports.first().state, 2);
        QCOMPARE(receiver.reports.first().message, QStringLiteral("尚未安装微信客户端!"));
        QCOMPARE(receiver.reports.first().type, 1);
        // Nothing reaches WeChat.
        QVERIFY(qh::WeChatApi::sentRequests().isEmpty());
    }

    // --- Pay links on the pay page ----------------------------------------------

    void linkKinds_data()
    {
        // The path to append to the wallet host, or "@other…" for a foreign host.
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("kind");
        using K = QSPayViewController::LinkKind;
        // Only these three exact paths on the wallet host start something.
        QTest::newRow("alipay") << QStringLiteral("/payment/alipay/pay?trade_no=1") << int(K::AlipayPay);
        QTest::newRow("close") << QStringLiteral("/mpay/closePage") << int(K::ClosePage);
        QTest::newRow("wechat") << QStringLiteral("/payment/wxpay/apppay?x=1") << int(K::WeChatPay);
        // The pay path inside a query is not the link's path.
        QTest::newRow("inside a query") << QStringLiteral("/static/index.html?next=/payment/alipay/pay") << int(K::None);
        // A longer path does not count as a pay link.
        QTest::newRow("longer path") << QStringLiteral("/payment/alipay/pay.html") << int(K::None);
        // The "@other" marker makes linkKinds put the path on a foreign host.
        QTest::newRow("other host") << QStringLiteral("@other/payment/alipay/pay") << int(K::None);
    }
    void linkKinds()
    {
        QFETCH(QString, path);
        QFETCH(int, kind);
        // The links are judged against the config's wallet domain.
        const QString host = qh::AppConfig::instance().walletDomain();
        const QString url = path.startsWith(QLatin1Char('@'))
                                ? QStringLiteral("http://other.example:81") + path.mid(6)
                                : QStringLiteral("http://") + host + path;
        QCOMPARE(int(QSPayViewController::linkKind(QUrl(url))), kind);
        // The same path inside another page's address starts nothing.
        QCOMPARE(int(QSPayViewController::linkKind(QUrl(QStringLiteral("http://other.example/?u=http://") + host + path))),
                 int(QSPayViewController::LinkKind::None));
    }

    // The road of an Alipay payment: partner page, pay link, signed order
    // verified by the partner's notify route, result shown, page closed.
    void alipayPaymentEndToEnd()
    {
        // Follows an Alipay payment from the partner page's link to the verified result and the
        // closed page.
        QSPayViewController *page = openPayPage();
        QCOMPARE(page->title(), QStringLiteral("青禾号作者"));
        QVERIFY(qh::test::pageHas(page->webView(), QStringLiteral("a.ali")));
        qh::test::saveScreen(m_window, QStringLiteral("pay_partner_page"));
        QVERIFY(qh::test::clickElement(page->webView(), QStringLiteral("a.ali")));
        // One request to the partner's notify route, where the development server checks the
        // signed order.
        QTRY_COMPARE(requestCount(QStringLiteral("/payment/alipay/appnotify")), 1);
        QVERIFY(waitForMessage(QStringLiteral("支付成功"), ProgressHud::Kind::Success, 10000));
        // After success the pay page closes back to the root page.
        QTRY_COMPARE(stack()->topPage(), stack()->rootPage());
        // The success message outlives the closed page; it is still visible 400 ms later.
        QVERIFY(ProgressHud::isVisibleNow(m_window));
        settle(400);
        QVERIFY(ProgressHud::isVisibleNow(m_window));
        qh::test::saveScreen(m_window, QStringLiteral("pay_result_success"));
        // The first order the Alipay service received.
        const QString order = qh::AlipayPayment::defaultService()->orders().value(0);
        QVERIFY(order.contains(QLatin1String("&sign_type=\"RSA\"")));
        // The subject comes from the partner page's own link.
        QVERIFY(order.contains(QStringLiteral("subject=\"赞赏作者\"")));
        // The partner's page was never loaded for the pay link itself.
        QVERIFY(server().requests(QStringLiteral("/payment/alipay/pay")).isEmpty());
        settle(3000);

        // The same order tampered with fails the partner's check.
        QString forged = order;
        // Changing the amount after signing must break the signature the partner checks.
        forged.replace(QLatin1String("total_fee=\"6.00\""), QLatin1String("total_fee=\"0.01\""));
        Receiver receiver;
        PayTool::sharedPayTool()->setDelegate(&receiver);
        // Sends the forged order straight to the Alipay service, with a callback that passes on
        // the raw resultStatus and memo, type 0.
        qh::AlipayPayment::defaultService()->payOrder(forged, PayTool::alipayScheme(), [&](const QVariantMap &result) {
            receiver.payToolPayState(result.value(QStringLiteral("resultStatus")).toInt(), result.value(QStringLiteral("memo")).toString(), 0);
        });
        QTRY_COMPARE(receiver.reports.size(), 1);
        // 4000 with the signature-failure memo, reported as is.
        QCOMPARE(receiver.reports.first().state, 4000);
        QCOMPARE(receiver.reports.first().message, QStringLiteral("签名验证失败"));
    }

    // With the Alipay app present the result comes back as a "safepay" URL
    // through the app delegate; WeChat Pay comes back as its return URL.
    void returnsThroughTheAppDelegate()
    {
        // Returns from the partner apps come in through the app delegate; it is unset again before
        // this local object goes away.
        QSAppDelegate delegate;
        qh::PhoneApplication::sharedApplication()->setDelegate(&delegate);
        // With the Alipay app marked installed, the result comes back as a URL the delegate
        // processes; 6001 makes it a cancel.
        qh::AppConfig::instance().setValue(QStringLiteral("partners/alipayInstalled"), QStringLiteral("true"));
        qh::AppConfig::instance().setValue(QStringLiteral("partners/alipayResultStatus"), QStringLiteral("6001"));
        QSPayViewController *page = openPayPage();
        QVERIFY(qh::test::pageHas(page->webView(), QStringLiteral("a.ali")));
        QVERIFY(qh::test::clickElement(page->webView(), QStringLiteral("a.ali")));
        QVERIFY(waitForMessage(QStringLiteral("支付取消"), ProgressHud::Kind::Error, 10000));
        // The last URL the Alipay service processed has the host "safepay".
        QCOMPARE(qh::AlipayService::defaultService()->processedURLs().last().host(), QStringLiteral("safepay"));
        QTRY_COMPARE(stack()->topPage(), stack()->rootPage());
        settle(3000);

        // With WeChat marked installed, ret -2 comes back on the return URL, which returnURLs maps
        // to cancel.
        qh::AppConfig::instance().setValue(QStringLiteral("partners/wechatInstalled"), QStringLiteral("true"));
        qh::AppConfig::instance().setValue(QStringLiteral("partners/wechatPayRet"), QStringLiteral("-2"));
        page = openPayPage();
        QVERIFY(qh::test::pageHas(page->webView(), QStringLiteral("a.wx")));
        QVERIFY(qh::test::clickElement(page->webView(), QStringLiteral("a.wx")));
        QVERIFY(waitForMessage(QStringLiteral("取消支付"), ProgressHud::Kind::Error, 10000));
        // The app id registered with WeChat is the scheme that prefixes the return URLs in
        // returnURLs.
        QCOMPARE(qh::WeChatApi::registeredAppId(), QStringLiteral("wx8c3f6a1e9b4d27f5"));
        // The request built for WeChat from the partner page's own link.
        const QVariantMap request = PayTool::sharedPayTool()->lastWeChatRequest();
        QVERIFY(request.value(QStringLiteral("prepayId")).toString().startsWith(QLatin1String("wxQH")));
        QCOMPARE(request.value(QStringLiteral("package")).toString(), QStringLiteral("Sign=WXPay"));
        QVERIFY(request.value(QStringLiteral("timeStamp")).toUInt() > 0);
        QTRY_COMPARE(stack()->topPage(), stack()->rootPage());
        // Unset before the local delegate is destroyed at the end of the function.
        qh::PhoneApplication::sharedApplication()->setDelegate(nullptr);
        settle(3000);
    }

    void closeLink()
    {
        // The page's "a.plain" link is the close link.
        QSPayViewController *page = openPayPage();
        QVERIFY(qh::test::pageHas(page->webView(), QStringLiteral("a.plain")));
        QVERIFY(qh::test::clickElement(page->webView(), QStringLiteral("a.plain")));
        // The page closes without the server ever receiving the close URL.
        QTRY_COMPARE(stack()->topPage(), stack()->rootPage());
        QVERIFY(server().requests(QStringLiteral("/mpay/closePage")).isEmpty());
    }

    // --- Who may hand the pay page a pay link --------------------------------------

    // Only the wallet's own page, in the main frame, pays: not a sub-frame
    // of it navigating itself, not a page the wallet led to, not a foreign
    // frame inside the wallet's page whose link aims at the whole page (a
    // real click in a real engine). In each case the link neither pays nor
    // loads, and where the wallet's page still shows, its own link of the
    // same kind still works. "B/" is the development server's base.
    void payLinksOnlyFromTheWalletsPage_data()
    {
        // How the link reaches the page: a foreign frame, a sub-frame of the wallet's page, or a
        // page the wallet navigated to.
        QTest::addColumn<QString>("from"); // "frame", "subframe" or "elsewhere"
        // The link under test; "B/" becomes the server's base.
        QTest::addColumn<QString>("link");
        // An empty value means the wallet's page no longer shows, so there is no own link to try.
        QTest::addColumn<QString>("own");  // the wallet page's link of the same kind
        // An Alipay link with the foreign trade number FOREIGN1.
        const QString alipay = QStringLiteral("B/payment/alipay/pay?trade_no=FOREIGN1&subject=x&body=y&total_fee=0.01&sign=x");
        // A WeChat Pay link whose prepay id wxFOREIGN1 differs from the wallet's own.
        const QString wechat = QStringLiteral("B/payment/wxpay/apppay?subject=x&total_fee=0.01&paramestr=")
                               + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral(
                                   "{\"prepayid\":\"wxFOREIGN1\",\"noncestr\":\"n\",\"timestamp\":\"1\",\"sign\":\"S\"}")));
        const QString close = QStringLiteral("B/mpay/closePage");
        QTest::newRow("Alipay link in a foreign frame") << "frame" << alipay << "a.ali";
        QTest::newRow("WeChat link in a foreign frame") << "frame" << wechat << "a.wx";
        QTest::newRow("close link in a foreign frame") << "frame" << close << "a.plain";
        QTest::newRow("Alipay link from a sub-frame of the wallet") << "subframe" << alipay << "a.ali";
        QTest::newRow("WeChat link from a sub-frame of the wallet") << "subframe" << wechat << "a.wx";
        QTest::newRow("Alipay link on a page the wallet led to") << "elsewhere" << alipay << "";
    }
    void payLinksOnlyFromTheWalletsPage()
    {
        QFETCH(QString, from);
        QFETCH(QString, link);
        QFETCH(QString, own);
        // For example "B/mpay/closePage" becomes the base followed by "/mpay/closePage".
        link.replace(QLatin1String("B/"), m_base + QLatin1Char('/'));
        // WeChat is marked installed so that refusals are not the missing-app case.
        qh::AppConfig::instance().setValue(QStringLiteral("partners/wechatInstalled"), QStringLiteral("true"));
        // WeChat comes back to the app through the delegate.
        QSAppDelegate delegate;
        qh::PhoneApplication::sharedApplication()->setDelegate(&delegate);
        // Unsets the delegate however the function ends, even on an early failed check, before the
        // local delegate is destroyed.
        const auto restore = qScopeGuard([] { qh::PhoneApplication::sharedApplication()->setDelegate(nullptr); });
        // A second site on another origin whose /ad.html carries the link.
        qh::test::ForeignSite site;
        QVERIFY(site.isListening());
        site.setAdvert(QStringLiteral("/ad.html"), link);

        QSPayViewController *page = openPayPage();
        qh::WebView *web = page->webView();
        QVERIFY(qh::test::pageHas(web, QStringLiteral("a.ali")));
        // Remembered to prove later that the wallet's page is still the one shown.
        const QUrl wallet = web->url();
        QList<qh::NavigationRequest> decided;
        // Heard only while this function runs: the view may live on.
        QObject listening;
        connect(web, &qh::WebView::requestSeen, &listening,
                [&](const qh::NavigationRequest &request, bool) { decided << request; });
        // The link's decision, held or not, is when a payment would start.
        const auto decidedOn = [&](const QString &url) {
            return std::any_of(decided.cbegin(), decided.cend(), [&](const qh::NavigationRequest &r) {
                return r.url.toString(QUrl::FullyEncoded) == QUrl(url).toString(QUrl::FullyEncoded);
            });
        };

        if (from == QLatin1String("frame")) {
            // Puts the foreign page in a frame on the wallet's page and returns where to click; a
            // negative x means the frame never received the mouse.
            const QPoint frame = qh::test::placeForeignFrame(web, site.url(QStringLiteral("/ad.html")));
            QVERIFY2(frame.x() >= 0, "the foreign frame never felt the mouse");
            qh::test::saveScreen(m_window, QStringLiteral("pay_foreign_frame"));
            // A real click in the frame, so the engine itself decides where the link's navigation
            // goes.
            qh::test::clickAt(web, frame);
        } else if (from == QLatin1String("subframe")) {
            // A frame of the wallet's own origin: only the frame rule stops it.
            qh::test::evaluate(web, QStringLiteral("var f=document.createElement('iframe');"
                                                   "f.srcdoc=\"<script>location.href='%1'</script>\";"
                                                   "document.body.appendChild(f);1")
                                        .arg(link));
        } else {
            // Navigates the whole page to the foreign site, waits up to 20 seconds for its load to
            // finish, then clicks into it.
            QSignalSpy finished(web, &qh::WebView::didFinishLoad);
            qh::test::evaluate(web, QStringLiteral("location.href='%1';1").arg(site.url(QStringLiteral("/ad.html"))));
            QTRY_VERIFY_WITH_TIMEOUT(web->url() == QUrl(site.url(QStringLiteral("/ad.html"))) && !finished.isEmpty(), 20000);
            qh::test::clickAt(web, QPoint(150, 75));
        }
        // Waits until the web view saw a request for the link, so the checks that follow do not
        // pass only because nothing had happened yet.
        QTRY_VERIFY_WITH_TIMEOUT(decidedOn(link), 15000);
        // Neither an Alipay order nor a WeChat request went out, and the pay page is still on top.
        QVERIFY(qh::AlipayPayment::defaultService()->orders().isEmpty());
        QVERIFY(qh::WeChatApi::sentRequests().isEmpty());
        QCOMPARE(stack()->topPage(), page);
        const QUrl linked(link);
        // The link was also not loaded from the server.
        QVERIFY(server().requests(linked.path()).isEmpty());
        if (own.isEmpty())
            return;
        // The foreign link left the wallet's page in place.
        QCOMPARE(web->url(), wallet);

        // The wallet's own link of the same kind.
        qh::test::evaluate(web, QStringLiteral("var f=document.getElementById('qh-foreign');if(f)f.remove();1"));
        const QPoint button = qh::test::elementCentre(web, own);
        QVERIFY(button.x() >= 0);
        qh::test::clickAt(web, button);
        // The wallet's own link works: even its close link takes the page away.
        QTRY_COMPARE(stack()->topPage(), stack()->rootPage());
        const QStringList orders = qh::AlipayPayment::defaultService()->orders();
        const QList<QVariantMap> wechat = qh::WeChatApi::sentRequests();
        // Exactly one order or request of the clicked kind, and none of the other.
        QCOMPARE(orders.size(), own == QLatin1String("a.ali") ? 1 : 0);
        QCOMPARE(wechat.size(), own == QLatin1String("a.wx") ? 1 : 0);
        // The wallet page's own orders carry trade numbers starting with "QH" and prepay ids
        // starting with "wxQH", unlike the foreign ones.
        if (!orders.isEmpty())
            QVERIFY(orders.first().contains(QLatin1String("out_trade_no=\"QH")));
        if (!wechat.isEmpty())
            QVERIFY(wechat.first().value(QStringLiteral("prepayId")).toString().startsWith(QLatin1String("wxQH")));
        // The foreign link's path still never reached the server.
        QVERIFY(server().requests(linked.path()).isEmpty());
        settle(3000);
    }

    // Pay links on the wallet's own page in a real engine, clicked or asked
    // for by the page's script: what reaches the reader is what the engine
    // made of the link, and it is still refused or read as a standard
    // reader reads it. `paid` is what goes out: a key="value" pair of the
    // signed Alipay order (the trade number, or the subject), the WeChat
    // Pay prepay id; empty for the refusal.
    void payLinksOnTheWalletsPage_data()
    {
        // A path on the server's base, with its query as the page writes it.
        QTest::addColumn<QString>("link");
        // True when the page's script sets location.href, and false for a tap on an inserted link.
        QTest::addColumn<bool>("byScript");
        // Text that the signed Alipay order or the WeChat request must contain; empty for a
        // refusal.
        QTest::addColumn<QString>("paid");
        // Builds the out_trade_no pair as it appears in the signed order.
        const auto trade = [](const QString &number) { return QStringLiteral("out_trade_no=\"%1\"").arg(number); };
        // Builds the subject pair as it appears in the signed order.
        const auto subject = [](const QString &text) { return QStringLiteral("subject=\"%1\"").arg(text); };

        // Hostile links. The engine hands the address over as a QUrl, which
        // escapes every "%" of a query with a stray one: read from that, the
        // first would be signed with the subject "%E8%zz", the second with
        // "%E8%B5%9E" (the wallet's own link with one item added).
        const QString ali = QStringLiteral("/payment/alipay/pay?");
        const QString wx = QStringLiteral("/payment/wxpay/apppay?");
        // A broken escape in the subject is refused rather than signed with the escape's raw text.
        QTest::newRow("Alipay: broken escape") << ali + "trade_no=T7&subject=%E8%zz&total_fee=6.00&sign=x" << false
                                               << QString();
        // A stray "%" after the sign is also refused, though the sign takes the rest of the link.
        QTest::newRow("Alipay: a stray % after the sign")
            << ali + "trade_no=T7&subject=%E8%B5%9E&total_fee=6.00&sign=x&sign_type=%" << false << QString();
        QTest::newRow("WeChat Pay: a stray %")
            << wx + "subject=S&total_fee=6.00&prepayid=wx7&noncestr=n&timestamp=1&sign=s%" << false << QString();
        QTest::newRow("Alipay: not UTF-8") << ali + "trade_no=T7&subject=%FF&total_fee=6.00&sign=x" << false
                                           << QString();
        // "+" in the subject is a space, the sign keeps its own characters, and the order is paid.
        QTest::newRow("Alipay: + in the subject and a Base64 sign")
            << ali + "trade_no=T7&subject=a+b&total_fee=6.00&sign=ab+c/d==&sign_type=RSA" << false << trade("T7");
        // The escaped key is decoded and still names the trade number, so the order is paid as T7.
        QTest::newRow("Alipay: escaped key") << ali + "%74rade_no=T7&subject=S&total_fee=6.00&sign=x" << false
                                             << trade("T7");
        // The decoded "&" and "=" stay inside the subject, so no prepay id exists and the order is
        // refused.
        QTest::newRow("WeChat Pay: %26 and %3D make no prepay id")
            << wx + "subject=x%26prepayid%3DEVIL&total_fee=6.00&noncestr=n&timestamp=1&sign=s" << false << QString();
        // The prepay id is split at its first "=" only, so it keeps "wx7=8".
        QTest::newRow("WeChat Pay: a value keeps its later =")
            << wx + "subject=S&total_fee=6.00&prepayid=wx7=8&noncestr=n&timestamp=1&sign=s" << false
            << QStringLiteral("wx7=8");

        // A "%" the wallet's page escaped as "%25" is paid as that "%",
        // whether a tap or the page's script asks for the link; a "%" that
        // starts no escape is refused. The engine hands both over alike (a
        // QUrl), so the link is read as the page wrote it.
        const QString aliPct = QStringLiteral("/payment/alipay/pay?trade_no=T8&total_fee=6.00&sign=x&subject=");
        const QString wxPct = QStringLiteral("/payment/wxpay/apppay?total_fee=6.00&prepayid=wx8&noncestr=n"
                                             "&timestamp=1&sign=s&subject=");
        // "%25" is a literal "%", so the signed subject ends in "10%".
        QTest::newRow("Alipay: 满100减10%, tapped") << aliPct + "%E6%BB%A1100%E5%87%8F10%25" << false
                                                 << subject(QStringLiteral("满100减10%"));
        QTest::newRow("Alipay: 100%25, by a script") << aliPct + "100%25" << true << subject(QStringLiteral("100%"));
        // "%2525" is decoded once, to the text "%25".
        QTest::newRow("Alipay: %2525 is the text %25") << aliPct + "%2525" << false << subject(QStringLiteral("%25"));
        // A "%" that starts no escape is refused, whether tapped or set by script.
        QTest::newRow("Alipay: a stray %, tapped") << aliPct + "100%" << false << QString();
        QTest::newRow("Alipay: a stray %, by a script") << aliPct + "100%" << true << QString();
        QTest::newRow("WeChat Pay: 100%25, tapped") << wxPct + "100%25" << false << QStringLiteral("wx8");
        QTest::newRow("WeChat Pay: a stray %, tapped") << wxPct + "100%" << false << QString();
    }
    void payLinksOnTheWalletsPage()
    {
        QFETCH(QString, link);
        QFETCH(bool, byScript);
        QFETCH(QString, paid);
        // WeChat marked installed; the Alipay result 6001 ends each Alipay payment as a cancel, so
        // the page closes.
        qh::AppConfig::instance().setValue(QStringLiteral("partners/wechatInstalled"), QStringLiteral("true"));
        qh::AppConfig::instance().setValue(QStringLiteral("partners/alipayResultStatus"), QStringLiteral("6001"));
        QSAppDelegate delegate;
        qh::PhoneApplication::sharedApplication()->setDelegate(&delegate);
        // Unsets the delegate on every way out of the function, before the local delegate is
        // destroyed.
        const auto restore = qScopeGuard([] { qh::PhoneApplication::sharedApplication()->setDelegate(nullptr); });
        QSPayViewController *page = openPayPage();
        qh::WebView *web = page->webView();
        QVERIFY(qh::test::pageHas(web, QStringLiteral("a.ali")));
        if (byScript) {
            // setTimeout lets evaluate return before the navigation starts, as a page's own script
            // would.
            qh::test::evaluate(web, QStringLiteral("setTimeout(function(){location.href=%1;},0);1")
                                        .arg(qh::test::scriptString(m_base + link)));
        } else {
            // Adds a tall link at the top of the body, so clickElement can hit it without
            // scrolling; scriptString writes the URL as a script string literal.
            qh::test::evaluate(web, QStringLiteral("var a=document.createElement('a');a.id='paylink';a.textContent='付款';"
                                                   "a.style.cssText='display:block;height:80px;font-size:40px';"
                                                   "a.setAttribute('href',%1);document.body.prepend(a);1")
                                        .arg(qh::test::scriptString(m_base + link)));
            QVERIFY(qh::test::clickElement(web, QStringLiteral("#paylink")));
        }
        // A "wxpay" path means the WeChat Pay checks apply.
        const bool weChat = link.contains(QLatin1String("wxpay"));
        if (paid.isEmpty()) {
            // A refusal shows the order-error message and sends nothing to either service.
            QVERIFY(waitForMessage(QStringLiteral("订单信息有误，无法支付"), ProgressHud::Kind::Error, 15000));
            QVERIFY(qh::AlipayPayment::defaultService()->orders().isEmpty());
            QVERIFY(qh::WeChatApi::sentRequests().isEmpty());
        } else if (weChat) {
            // The WeChat request carries the expected prepay id.
            QTRY_COMPARE_WITH_TIMEOUT(qh::WeChatApi::sentRequests().size(), 1, 15000);
            QCOMPARE(qh::WeChatApi::sentRequests().first().value(QStringLiteral("prepayId")).toString(), paid);
        } else {
            // The signed Alipay order contains the expected pair.
            QTRY_COMPARE_WITH_TIMEOUT(qh::AlipayPayment::defaultService()->orders().size(), 1, 15000);
            const QString order = qh::AlipayPayment::defaultService()->orders().first();
            QVERIFY2(order.contains(paid), qPrintable(order));
        }
        // Every row, paid or refused, ends with the page closed.
        QTRY_COMPARE(stack()->topPage(), stack()->rootPage());
        // The pay link itself was never loaded from the server.
        QVERIFY(server().requests(QUrl(m_base + link).path()).isEmpty());
        settle(3000);
    }

    // --- Wallet cookies and the wallet page --------------------------------------

    void walletCookies()
    {
        const QString host = QSNSetCookie::cookieDomain();
        QCOMPARE(host, QStringLiteral("127.0.0.1"));
        // A cookie on another domain, which setPayCookie must remove later.
        qh::WebView::setCookie(QStringLiteral("content.example"), QStringLiteral("/"), QStringLiteral("sid"), QStringLiteral("1"));
        QTRY_VERIFY(!qh::WebView::cookiesFor(QStringLiteral("content.example")).isEmpty());
        // Without a token, three cookies are set: device, version and zraccesstoken with the value
        // 100.
        QSNSetCookie::setWalletCookies(QString());
        // Lists the host's cookies as sorted name=value texts, so comparisons ignore order.
        const auto names = [&] {
            QStringList out;
            for (const QNetworkCookie &c : qh::WebView::cookiesFor(host))
                out << QString::fromUtf8(c.name() + '=' + c.value());
            out.sort();
            return out;
        };
        QTRY_COMPARE(names(), (QStringList{"device=ios", QStringLiteral("version=") + qh::AppConfig::instance().appVersion(),
                                           "zraccesstoken=100"}));
        // A token adds zr_wallet_sign and sets zraccesstoken to it, for five cookies in all.
        QSNSetCookie::setWalletCookies(QStringLiteral("tok9"));
        QTRY_COMPARE(names().size(), 5);
        QVERIFY(names().contains(QStringLiteral("zr_wallet_sign=tok9")));
        QVERIFY(names().contains(QStringLiteral("zraccesstoken=tok9")));
        // The pay page's reset leaves the two basic cookies, of every domain.
        const QList<QNetworkCookie> device = QSNSetCookie::setPayCookie();
        QCOMPARE(device.size(), 1);
        QCOMPARE(device.first().name(), QByteArray("device"));
        QTRY_COMPARE(names().size(), 2);
        QTRY_VERIFY(qh::WebView::cookiesFor(QStringLiteral("content.example")).isEmpty());
        // All remaining cookies belong to the wallet host.
        for (const QNetworkCookie &c : qh::WebView::cookies())
            QCOMPARE(c.domain(), host);
        // A domain name gets the leading dot, so every host of it is covered.
        qh::AppConfig::instance().setValue(QStringLiteral("wallet/domain"), QStringLiteral("wallet.example.com:8080"));
        QCOMPARE(QSNSetCookie::cookieDomain(), QStringLiteral(".wallet.example.com"));
        qh::AppConfig::instance().setValue(QStringLiteral("wallet/domain"), QString());
        // Reloads the config file so later functions see the original wallet domain.
        qh::AppConfig::instance().load(qh::AppConfig::instance().sourceFile());
    }

    void walletPage()
    {
        // The wallet index request is sent with the logged-in user's token.
        logIn();
        AppUserInformation::shareUserInformation()->setDeviceToken(QString());
        auto *page = push<QSNMyPurseViewController>(QStringLiteral("QSNMyPurseViewController"));
        QVERIFY(page);
        // One index request, whose form carries the user's token.
        QTRY_COMPARE(requestCount(QStringLiteral("Wallet&a=index")), 1);
        QCOMPARE(lastForm(QStringLiteral("Wallet&a=index")).value(QStringLiteral("token")),
                 AppUserInformation::shareUserInformation()->GetToken());
        QVERIFY(qh::test::pageHas(page->webView(), QStringLiteral(".big")));
        // The wallet saw the app's cookies with its first request.
        QCOMPARE(qh::test::evaluate(page->webView(), QStringLiteral("document.body.innerText.indexOf('设备：ios')>=0")).toBool(), true);
        QTRY_COMPARE(page->title(), QStringLiteral("我的钱包"));
        const auto wallet = server().requests(QStringLiteral("/wallet/"));
        QVERIFY(!wallet.isEmpty());
        // The last request to the wallet path sent the zraccesstoken cookie.
        QVERIFY(wallet.last().headers.value("cookie").contains("zraccesstoken=100"));
        qh::test::saveScreen(m_window, QStringLiteral("wallet_page"));

        // The menu: "交易明细" loads the list, and back walks the history.
        page->__showPurseMessage();
        qh::ActionSheet *sheet = qh::ActionSheet::lastShown();
        QVERIFY(sheet);
        qh::test::saveScreen(m_window, QStringLiteral("wallet_menu"));
        QVERIFY(sheet->pressButton(QStringLiteral("交易明细")));
        // "交易明细" loads the transaction list, and the title follows.
        QTRY_COMPARE(page->webView()->url().path(), QStringLiteral("/wallet/mlist"));
        QTRY_COMPARE(page->title(), QStringLiteral("交易记录"));
        // Back first goes back in the web view's history; only at the wallet's first page does it
        // close the page.
        page->back();
        QTRY_COMPARE(page->webView()->url().path(), QStringLiteral("/wallet/"));
        settle();
        QCOMPARE(stack()->topPage(), page);
        page->back();
        settle();
        QCOMPARE(stack()->topPage(), stack()->rootPage());
    }

    void walletNeedsALogin()
    {
        // Without a login, the index request is sent but nothing loads into the web view.
        auto *page = push<QSNMyPurseViewController>(QStringLiteral("QSNMyPurseViewController"));
        QTRY_COMPARE(requestCount(QStringLiteral("Wallet&a=index")), 1);
        settle();
        QVERIFY(page->webView()->url().isEmpty());
        // The server now answers the index request with HTTP 500, and a retried request shows an
        // error message.
        server().setFault(QStringLiteral("Wallet&a=index"), qh::dev::Fault::http500());
        page->__requestNetworking(0);
        QTRY_COMPARE(ProgressHud::lastKind(), ProgressHud::Kind::Error);
    }
};

int main(int argc, char *argv[])
{
    // The web views and windows need a QApplication.
    QApplication app(argc, argv);
    // Set before the test object and any web view exist, so the whole run uses an off-the-record
    // profile.
    qh::WebView::setOffTheRecord(true);
    TestPay test;
    // qExec runs initTestCase, then every function with its rows, then cleanupTestCase, and
    // returns the number of failures.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pay.moc"
