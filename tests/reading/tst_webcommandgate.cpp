// The one rule for web page commands, without a browser: what the gate
// answers for a request from each kind of document, frame and route, for
// a command the page takes and for one it does not, and that it holds a
// request whose asker the engine has not yet named.
#include "pageparts/web/qsnwebcommandgate.h"
#include "pageparts/web/qsnwebhosts.h"

#include "platform/base/appconfig.h"

#include <QTest>

namespace {

using Answer = QSNWebCommandGate::Answer;
using Type = qh::NavigationRequest::Type;

// Our hosts in this test, and a site that is not ours.
const QString kContent = QStringLiteral("http://news.qinghe.test/");
const QString kPayHost = QStringLiteral("pay.qinghe.test:8080");
const QString kEpaper = QStringLiteral("paper.qinghe.test");
const QString kForeign = QStringLiteral("http://ads.example.org/");

// "our" (the content host), "pay" and "paper" (the other two configured
// hosts), "port" (our host on another port), "foreign", "none" (empty: the
// app itself asked) and "unknown" (not yet named by the engine).
QUrl origin(const QString &which)
{
    if (which == QLatin1String("our"))
        return QUrl(kContent);
    if (which == QLatin1String("pay"))
        return QUrl(QStringLiteral("http://") + kPayHost + QLatin1Char('/'));
    if (which == QLatin1String("paper"))
        return QUrl(QStringLiteral("https://") + kEpaper + QLatin1Char('/'));
    if (which == QLatin1String("port"))
        return QUrl(QStringLiteral("http://news.qinghe.test:81/"));
    if (which == QLatin1String("foreign"))
        return QUrl(kForeign);
    return {};
}

} // namespace

class TestWebCommandGate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        qh::AppConfig &config = qh::AppConfig::instance();
        config.setValue(QStringLiteral("service/content"), kContent);
        config.setValue(QStringLiteral("wallet/payhost"), kPayHost);
        config.setValue(QStringLiteral("epaper/host"), kEpaper);
        config.setValue(QStringLiteral("wallet/domain"), QStringLiteral("wallet.partner.test"));
        config.setValue(QStringLiteral("wallet/home"), QStringLiteral("https://m.partner.test/wallet/"));
    }

    void answers_data();
    void answers();
    void pageNamesItsHosts_data();
    void pageNamesItsHosts();
    void walletHosts_data();
    void walletHosts();
};

void TestWebCommandGate::answers_data()
{
    QTest::addColumn<QString>("shown");     // the page the view shows (see origin())
    QTest::addColumn<QString>("initiator"); // the document that asked (see origin())
    QTest::addColumn<bool>("mainFrame");
    QTest::addColumn<bool>("redirect");
    QTest::addColumn<QString>("url");       // "action:back" is the page's command
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("held");

    const int act = int(Answer::Act);
    const int refuse = int(Answer::Refuse);
    const int load = int(Answer::Load);
    const QString command = QStringLiteral("action:back");

    QTest::newRow("our page's own link") << "our" << "our" << true << false << command << act << false;
    QTest::newRow("from the pay host") << "pay" << "pay" << true << false << command << act << false;
    QTest::newRow("from the e-paper site") << "paper" << "paper" << true << false << command << act << false;
    QTest::newRow("a foreign frame's link aimed at the whole page")
        << "our" << "foreign" << true << false << command << refuse << false;
    QTest::newRow("a foreign frame's own navigation") << "our" << "foreign" << false << false << command << refuse
                                                      << false;
    QTest::newRow("our own frame's navigation") << "our" << "our" << false << false << command << refuse << false;
    QTest::newRow("through a redirect from our page") << "our" << "our" << true << true << command << refuse << false;
    QTest::newRow("through a redirect, asker unknown") << "our" << "unknown" << true << true << command << refuse
                                                       << false;
    QTest::newRow("a foreign page shown, our document asking")
        << "foreign" << "our" << true << false << command << refuse << false;
    QTest::newRow("a foreign page shown and asking") << "foreign" << "foreign" << true << false << command << refuse
                                                     << false;
    QTest::newRow("our host on another port") << "our" << "port" << true << false << command << refuse << false;
    QTest::newRow("asked for by the app, not a document") << "our" << "none" << true << false << command << refuse
                                                          << false;
    QTest::newRow("nothing shown yet") << "none" << "our" << true << false << command << refuse << false;
    // Until the engine says who asked, a main-frame command waits; a
    // sub-frame's or one on a foreign page is refused for good.
    QTest::newRow("asker not yet known") << "our" << "unknown" << true << false << command << refuse << true;
    QTest::newRow("asker not yet known, sub-frame") << "our" << "unknown" << false << false << command << refuse
                                                    << false;
    QTest::newRow("asker not yet known, foreign page shown")
        << "foreign" << "unknown" << true << false << command << refuse << false;
    // Addresses the page does not take are no business of the gate.
    QTest::newRow("not taken, our page") << "our" << "our" << true << false << "action:forward" << load << false;
    QTest::newRow("not taken, a foreign frame") << "our" << "foreign" << true << false << "http://ads.example.org/x"
                                                << load << false;
    QTest::newRow("not taken, through a redirect") << "our" << "our" << true << true << "action:backx" << load
                                                   << false;
    QTest::newRow("not taken, sub-frame, asker unknown")
        << "our" << "unknown" << false << false << "http://ads.example.org/x" << load << false;
    QTest::newRow("not taken, a query on the command") << "our" << "our" << true << false << "action:back?x=1" << load
                                                       << false;
}

void TestWebCommandGate::answers()
{
    QFETCH(QString, shown);
    QFETCH(QString, initiator);
    QFETCH(bool, mainFrame);
    QFETCH(bool, redirect);
    QFETCH(QString, url);
    QFETCH(int, answer);
    QFETCH(bool, held);

    qh::NavigationRequest request;
    request.url = QUrl(url);
    request.type = redirect ? Type::Redirect : Type::LinkClicked;
    request.isMainFrame = mainFrame;
    request.initiatorKnown = initiator != QLatin1String("unknown");
    request.initiator = origin(initiator);

    const QSNWebCommandGate gate(QStringList{QStringLiteral("action:back")});
    QCOMPARE(int(gate.ask(origin(shown).resolved(QUrl(QStringLiteral("page.html"))), request)), answer);
    QCOMPARE(request.isHeld(), held);
    // The rule alone says the same for a command the page took.
    if (answer != int(Answer::Load)) {
        request.held = false;
        QCOMPARE(QSNWebCommandGate::admits(origin(shown).resolved(QUrl(QStringLiteral("page.html"))), request),
                 answer == int(Answer::Act));
    }
}

// A page that trusts hosts of its own (the pay page: the wallet's) is
// held to them, and not to the configured ones.
void TestWebCommandGate::pageNamesItsHosts_data()
{
    QTest::addColumn<QString>("asker");
    QTest::addColumn<bool>("acts");

    QTest::newRow("the wallet's page") << "https://wallet.partner.test/pay" << true;
    QTest::newRow("our content host") << kContent << false;
    QTest::newRow("a foreign site") << kForeign << false;
}

void TestWebCommandGate::pageNamesItsHosts()
{
    QFETCH(QString, asker);
    QFETCH(bool, acts);

    const auto walletOnly = [](const QUrl &url) { return url.host() == QLatin1String("wallet.partner.test"); };
    const QSNWebCommandGate gate([](const QUrl &url) { return url.path() == QLatin1String("/payment/alipay/pay"); },
                                 walletOnly);
    qh::NavigationRequest request;
    request.url = QUrl(QStringLiteral("https://wallet.partner.test/payment/alipay/pay?order=1"));
    request.type = Type::LinkClicked;
    request.initiatorKnown = true;
    request.initiator = QUrl(asker).adjusted(QUrl::RemovePath);
    const QUrl shown(QStringLiteral("https://wallet.partner.test/cashier"));
    QCOMPARE(int(gate.ask(shown, request)), int(acts ? Answer::Act : Answer::Refuse));
}

void TestWebCommandGate::walletHosts_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("wallet");

    QTest::newRow("wallet domain") << "https://wallet.partner.test/payment" << true;
    QTest::newRow("wallet home, over plain HTTP") << "http://m.partner.test/wallet/mlist" << true;
    QTest::newRow("wallet home, over HTTPS") << "https://m.partner.test/wallet/" << true;
    QTest::newRow("wallet pay host") << "http://pay.qinghe.test:8080/mpay/closePage" << true;
    QTest::newRow("wallet home host on another port") << "http://m.partner.test:8080/wallet/" << false;
    QTest::newRow("a name ending in the wallet's") << "http://evilm.partner.test/wallet/" << false;
    QTest::newRow("our content host") << kContent << false;
    QTest::newRow("a foreign site") << kForeign << false;
}

void TestWebCommandGate::walletHosts()
{
    QFETCH(QString, url);
    QFETCH(bool, wallet);
    QCOMPARE(QSNWebHosts::isWalletHost(QUrl(url)), wallet);
}

QTEST_GUILESS_MAIN(TestWebCommandGate)
#include "tst_webcommandgate.moc"
