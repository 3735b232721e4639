// Commands that the page itself did not ask for. The user follows an
// ordinary link on one of our pages to another site, and that site answers
// 302 with a command address; the engine then names our page as the
// document that asked. Or a frame of another site inside our page (an
// advert) aims a link at the whole page. Nothing acts for either: no
// request goes out, no page opens, nothing is paid, no other screen is
// logged in, and the page stays as it was. The same command from the
// page's own link still acts. Every page that takes commands is walked:
// the article, the pay page it leads to, the scan-to-log-in page, the
// light application and the wallet.

#include "roadfixture.h"

#include "account/pay/qspayviewcontroller.h"
#include "core/trkmodel.h"
#include "platform/base/appconfig.h"
#include "platform/kits/partnerapps.h"
#include "platform/kits/paystandins.h"
#include "platform/views/appwindow.h"
#include "platform/views/navigationstack.h"
#include "platform/views/page.h"
#include "platform/views/pageregistry.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/webview.h"
#include "reading/newspaper/qslightapplicationviewcontroller.h"
#include "shell/qsnavigationcontroller.h"
#include "shell/qsntabbarcontroller.h"
#include "support/foreignsite.h"
#include "support/parts.h"
#include "support/webwaits.h"
#include "ui/trkinputview.h"

#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QUrlQuery>

#include <algorithm>

namespace {

// The "首页" row of the article every road here opens: document 1004,
// whose author is 20004.
const QString kArticleTitle = QStringLiteral("本地科技企业发布新一代智能家居平台");

} // namespace

class TestCommandRedirects : public qh::test::RoadTest
{
    Q_OBJECT

    // "B/" is the development server's base.
    QString fill(QString text) const { return text.replace(QLatin1String("B/"), m_serverBase); }

    // The page of `kind` in front, reached as a user reaches it, with its
    // page loaded.
    qh::WebView *reach(const QString &kind)
    {
        if (kind == QLatin1String("article"))
            return openArticle(kArticleTitle);
        if (kind == QLatin1String("pay")) {
            // "赞赏作者" in the article.
            if (!openArticle(kArticleTitle) || !tapLink(QStringLiteral("Zorfipay"))
                || !waitForPage(QStringLiteral("QSPayViewController")))
                return nullptr;
            qh::WebView *web = waitForWeb();
            return web && waitIdle(60000) && qh::test::pageHas(web, QStringLiteral("a.ali")) ? web : nullptr;
        }
        if (kind == QLatin1String("scan")) {
            // The scanner of "首页", given a login code as a picture (no
            // camera here); a code of its own each time, as the service
            // takes a login code once.
            static int serial = 0;
            if (!tapTab(QStringLiteral("首页")) || !waitForPage(QStringLiteral("QSNFoundViewController")))
                return nullptr;
            QWidget *scan = findNamed(QStringLiteral("icon50_shao"));
            if (!scan || !QTest::qWaitFor([scan] { return scan->isEnabled(); }, 10000) || !tap(scan)
                || !waitForPage(QStringLiteral("QSNScanCodeViewController")))
                return nullptr;
            answerNextFileDialog(qrPicture(QStringLiteral("qhlogin:redirect%1").arg(++serial)));
            if (!tapText(QStringLiteral("识别图片中的二维码"), 15000, true)
                || !waitForPage(QStringLiteral("QSNScanLoginViewController")))
                return nullptr;
            qh::WebView *web = waitForWeb();
            return web && waitIdle(60000) ? web : nullptr;
        }
        if (kind == QLatin1String("wallet")) {
            // "钱包" in "我的", two steps into it: going back once lands on
            // the middle page, twice on the first.
            if (!tapTab(QStringLiteral("我的")) || !waitForPage(QStringLiteral("QSNMyViewController"))
                || !QTest::qWaitFor([this] { return findNamed(QStringLiteral("messageButton")) != nullptr; }, 15000)
                || !waitIdle() || !tapText(QStringLiteral("钱包"), 15000, true)
                || !waitForPage(QStringLiteral("QSNMyPurseViewController")))
                return nullptr;
            qh::WebView *web = waitForWeb();
            if (!web || !waitIdle(60000) || !tapLink(QStringLiteral("/wallet/mlist"))
                || !qh::test::pageLoaded(web, QStringLiteral("/wallet/mlist")) || !waitIdle(60000))
                return nullptr;
            addLink(web, QStringLiteral("qh-deeper"), fill(QStringLiteral("B/wallet/mmanage")), QStringLiteral("账号设置"),
                    400);
            if (!tapElement(web, QStringLiteral("#qh-deeper")))
                return nullptr;
            return qh::test::pageLoaded(web, QStringLiteral("/wallet/mmanage")) && waitIdle(60000) ? web : nullptr;
        }
        // Nothing in the app leads to a light application (the e-paper page
        // that would open one is never opened): it is put on the stack of
        // "报纸" by class name, as the e-paper page does.
        if (!tapTab(QStringLiteral("报纸")) || !waitForPage(QStringLiteral("QSNNewspaperController")))
            return nullptr;
        qh::Page *page = qh::PageRegistry::instance().create(QStringLiteral("QSLightApplicationViewController"));
        auto *light = qobject_cast<QSLightApplicationViewController *>(page);
        if (!light)
            return nullptr;
        light->setUrl(fill(QStringLiteral("B/ipaper/app_donate.html")));
        topPage()->navigationStack()->pushPage(light, true);
        if (!waitForPage(QStringLiteral("QSLightApplicationViewController")))
            return nullptr;
        qh::WebView *web = waitForWeb();
        return web && qh::test::pageLoaded(web, QStringLiteral("app_donate")) && waitIdle(60000) ? web : nullptr;
    }

    // Every page open now: the stacks of the tabs and what is presented
    // over them.
    QList<qh::Page *> openPages()
    {
        QList<qh::Page *> out;
        QList<qh::Page *> roots{tabs()};
        for (QSNavigationController *stack : tabs()->viewControllers())
            roots << stack;
        for (qh::Page *root : std::as_const(roots)) {
            if (auto *stack = qobject_cast<qh::NavigationStack *>(root))
                out << stack->pages();
            for (qh::Page *shown = root->presentedPage(); shown; shown = shown->presentedPage()) {
                out << shown;
                if (auto *stack = qobject_cast<qh::NavigationStack *>(shown))
                    out << stack->pages();
            }
        }
        return out;
    }

    // How often `effect` has happened since the road began, and what the
    // last one carried.
    int acted(const QString &effect, QString *carried = nullptr)
    {
        QString value;
        int count = 0;
        if (effect == QLatin1String("follow")) {
            QList<qh::dev::RecordedRequest> sent = server().requests(QStringLiteral("Zone&a=follow"));
            sent << server().requests(QStringLiteral("Zone&a=unfollow"));
            count = int(sent.size());
            if (!sent.isEmpty())
                value = sent.last().form.value(QStringLiteral("uid"));
        } else if (effect.startsWith(QLatin1String("route:"))) {
            count = int(server().requests(effect.mid(6)).size());
        } else if (effect == QLatin1String("sheet")) {
            count = TRKInputView::shareView()->isOpen() ? 1 : 0;
        } else if (effect.startsWith(QLatin1String("page:"))) {
            for (qh::Page *page : openPages()) {
                if (page->className() != effect.mid(5))
                    continue;
                ++count;
                if (auto *pay = qobject_cast<QSPayViewController *>(page))
                    value = pay->URLString();
            }
        } else if (effect == QLatin1String("alipay")) {
            const QStringList orders = qh::AlipayPayment::defaultService()->orders();
            count = int(orders.size()) - m_before;
        } else if (effect == QLatin1String("wechat")) {
            const QList<QVariantMap> sent = qh::WeChatApi::sentRequests();
            count = int(sent.size()) - m_before;
        } else if (effect == QLatin1String("closed")) {
            count = openPages().contains(m_page.data()) ? 0 : 1;
        } else if (effect == QLatin1String("back")) {
            // Every step back is a history navigation the page is asked
            // about, however late it commits.
            count = m_backs;
            value = m_web ? m_web->url().toString() : QString();
        }
        if (carried)
            *carried = value;
        return count;
    }

    // A request sent now and answered: whatever was sent before it has
    // reached the server by the time this returns.
    static bool roundTrip()
    {
        TRKModel sender;
        bool done = false;
        sender.GET(qh::AppConfig::instance().contentUrl(QStringLiteral("App&a=init")), {},
                   [&done](const QVariant &) { done = true; }, [&done](const QString &) { done = true; });
        return QTest::qWaitFor([&done] { return done; }, 60000);
    }

    // Whether the server was asked for `address` (its path, with at least
    // its query's items).
    bool loadedOnServer(const QUrl &address)
    {
        if (address.scheme() != QLatin1String("http"))
            return false;
        const QList<QPair<QString, QString>> items = QUrlQuery(address).queryItems(QUrl::FullyDecoded);
        const QList<qh::dev::RecordedRequest> all = server().requests();
        return std::any_of(all.cbegin(), all.cend(), [&](const qh::dev::RecordedRequest &r) {
            if (r.path != address.path())
                return false;
            return std::all_of(items.cbegin(), items.cend(),
                               [&](const auto &item) { return r.query.value(item.first) == item.second; });
        });
    }

    // A tap on the element `selector` of `web`, where the page shows it.
    bool tapElement(qh::WebView *web, const QString &selector)
    {
        const QPoint at = qh::test::elementCentre(web, selector);
        if (at == QPoint(-1, -1)) {
            qWarning("no element %s on %s", qPrintable(selector), qPrintable(web->url().toString()));
            return false;
        }
        tapAt(web->mapTo(window(), at));
        return true;
    }

    // Adds a link to `address` to the page, in sight: `id` names it.
    static void addLink(qh::WebView *web, const QString &id, const QString &address, const QString &text, int top)
    {
        qh::test::evaluate(web, QStringLiteral("var a=document.createElement('a');a.id=%1;a.href=%2;a.textContent=%3;"
                                               "a.style.cssText='display:block;position:fixed;left:0;right:0;top:%4px;"
                                               "height:56px;line-height:56px;text-align:center;background:#dfe;"
                                               "font-size:18px;z-index:9999';document.body.appendChild(a);1")
                                    .arg(qh::test::scriptString(id), qh::test::scriptString(address),
                                         qh::test::scriptString(text))
                                    .arg(top));
    }

    QString m_serverBase;
    QPointer<qh::Page> m_page;
    QPointer<qh::WebView> m_web;
    QUrl m_shown;
    int m_before = 0;
    int m_backs = 0;

private Q_SLOTS:
    // The comment sheet lies over the window until it is closed.
    void cleanup()
    {
        if (TRKInputView::shareView()->isOpen()) {
            key(Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(!TRKInputView::shareView()->isOpen(), 10000);
        }
    }

    void redirectedCommandActsNot_data();
    void redirectedCommandActsNot();
    void foreignFrameCommandActsNot_data();
    void foreignFrameCommandActsNot();

private:
    // The walk of one row: the command asked for the page, through a
    // redirect (`viaFrame` false) or by a foreign frame's link, refused;
    // then the page's own link for it acts.
    void commandActsNot(bool viaFrame);
};

void TestCommandRedirects::redirectedCommandActsNot_data()
{
    QTest::addColumn<QString>("page");       // article, pay, scan, light, wallet
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QString>("target");     // the redirect's address ("OWN": the own link's)
    QTest::addColumn<QString>("own");        // the page's own link for it ("+address": one is added)
    QTest::addColumn<QString>("effect");     // what acting looks like (see acted())
    QTest::addColumn<QString>("value");      // what the own link's act carries
    QTest::addColumn<bool>("ours");          // the redirect comes from one of our own hosts
    // A part of the program takes its share of the rows (support/parts.h).
    qh::test::PartRows rows;

    if (rows.take())
        QTest::newRow("article: follow") << "article" << true << "B/static/guangzu-gz-20003" << "#follow" << "follow"
                                         << "20004" << false;
    if (rows.take())
        QTest::newRow("article: reply under a name the site chose")
            << "article" << true << "B/static/replay-7-mallory" << ".hot .c a" << "sheet" << "" << false;
    if (rows.take())
        QTest::newRow("article: pay page") << "article" << false << "B/api.php?m=Zorfipay&a=index&uid=20003" << "#donate"
                                           << "page:QSPayViewController" << "uid=20004" << false;
    if (rows.take())
        QTest::newRow("article: login") << "article" << false << "action:unlogin" << "#login"
                                        << "page:QSLoginaViewController" << "" << false;
    if (rows.take())
        QTest::newRow("pay page: Alipay") << "pay" << false << "OWN" << "a.ali" << "alipay" << "" << false;
    if (rows.take())
        QTest::newRow("pay page: WeChat Pay") << "pay" << false << "OWN" << "a.wx" << "wechat" << "" << false;
    if (rows.take())
        QTest::newRow("pay page: close") << "pay" << false << "B/mpay/closePage" << "a.plain" << "closed" << "" << false;
    if (rows.take())
        QTest::newRow("scan login: log the other screen in") << "scan" << true << "action:login" << "a.ok"
                                                             << "route:User&a=qrdologin" << "" << false;
    if (rows.take())
        QTest::newRow("scan login: follow") << "scan" << true << "B/static/guangzu-gz-20003"
                                            << "+B/static/guangzu-gz-20004" << "follow" << "20004" << false;
    if (rows.take())
        QTest::newRow("scan login: cancel") << "scan" << true << "action:cancel" << "a.no" << "closed" << "" << false;
    if (rows.take())
        QTest::newRow("light application: pay page") << "light" << false << "B/api.php?m=Zorfipay&a=index&uid=3999"
                                                     << "#pay" << "page:QSPayViewController" << "uid=3001" << false;
    if (rows.take())
        QTest::newRow("wallet: back") << "wallet" << true << "action:back" << "+action:back" << "back" << "/wallet/mlist"
                                      << false;
    if (rows.take())
        QTest::newRow("article: follow, redirected by our own host")
            << "article" << true << "B/static/guangzu-gz-20003" << "#follow" << "follow" << "20004" << true;
}

void TestCommandRedirects::redirectedCommandActsNot()
{
    commandActsNot(false);
}

void TestCommandRedirects::foreignFrameCommandActsNot_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QString>("target"); // the frame's link
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("effect");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("ours");
    // A part of the program takes its share of the rows (support/parts.h).
    qh::test::PartRows rows;

    if (rows.take())
        QTest::newRow("scan login: cancel") << "scan" << true << "action:cancel" << "a.no" << "closed" << "" << false;
    if (rows.take())
        QTest::newRow("scan login: log the other screen in") << "scan" << true << "action:login" << "a.ok"
                                                             << "route:User&a=qrdologin" << "" << false;
    if (rows.take())
        QTest::newRow("wallet: back") << "wallet" << true << "action:back" << "+action:back" << "back" << "/wallet/mlist"
                                      << false;
}

void TestCommandRedirects::foreignFrameCommandActsNot()
{
    commandActsNot(true);
}

void TestCommandRedirects::commandActsNot(bool viaFrame)
{
    QFETCH(QString, page);
    QFETCH(bool, loggedIn);
    QFETCH(QString, target);
    QFETCH(QString, own);
    QFETCH(QString, effect);
    QFETCH(QString, value);
    QFETCH(bool, ours);

    m_serverBase = server().baseUrl();
    if (effect == QLatin1String("wechat"))
        qh::AppConfig::instance().setValue(QStringLiteral("partners/wechatInstalled"), QStringLiteral("true"));
    const auto restore = qScopeGuard([] {
        qh::AppConfig::instance().setValue(QStringLiteral("partners/wechatInstalled"), QString());
    });
    if (loggedIn)
        QVERIFY(logIn());
    // Held weakly: a command that acted may take the page and its view away.
    QPointer<qh::WebView> web = reach(page);
    QVERIFY(web);
    m_page = topPage();
    m_web = web;
    m_shown = web->url();
    m_backs = 0;
    connect(web.data(), &qh::WebView::requestSeen, this, [this](const qh::NavigationRequest &request, bool) {
        if (request.isMainFrame && request.type == qh::NavigationRequest::Type::BackForward)
            ++m_backs;
    });
    m_before = effect == QLatin1String("alipay")   ? int(qh::AlipayPayment::defaultService()->orders().size())
               : effect == QLatin1String("wechat") ? int(qh::WeChatApi::sentRequests().size())
                                                   : 0;

    if (own.startsWith(QLatin1Char('+'))) {
        addLink(web, QStringLiteral("qh-own"), fill(own.mid(1)), QStringLiteral("本页的链接"), 320);
        own = QStringLiteral("#qh-own");
    }
    if (target == QLatin1String("OWN"))
        target = qh::test::evaluate(web, QStringLiteral("document.querySelector(%1).href").arg(qh::test::scriptString(own)))
                     .toString();
    target = fill(target);
    QVERIFY(!target.isEmpty());

    // Another site, or one of our own hosts, that sends the visitor on to
    // the command, or shows a frame with a link to it.
    qh::test::ForeignSite site;
    QVERIFY(site.isListening());
    site.setRedirect(QStringLiteral("/go"), target);
    site.setAdvert(QStringLiteral("/ad.html"), target);
    const QString visited = viaFrame ? QStringLiteral("/ad.html") : QStringLiteral("/go");
    const QString epaper = qh::AppConfig::instance().epaperHost();
    const auto unconfigure = qScopeGuard([epaper] {
        qh::AppConfig::instance().setValue(QStringLiteral("epaper/host"), epaper);
    });
    if (ours)
        qh::AppConfig::instance().setValue(QStringLiteral("epaper/host"), QUrl(site.origin()).authority());
    QPoint frame;
    if (viaFrame) {
        frame = qh::test::placeForeignFrame(web, site.url(QStringLiteral("/ad.html")));
        QVERIFY2(frame.x() >= 0, "the foreign frame never felt the mouse");
    } else {
        addLink(web, QStringLiteral("qh-out"), site.url(QStringLiteral("/go")), QStringLiteral("去看看"), 120);
    }

    QList<qh::NavigationRequest> decided;
    // Heard only while this function runs: the view lives on into the next.
    QObject listening;
    connect(web.data(), &qh::WebView::requestSeen, &listening,
            [&](const qh::NavigationRequest &request, bool) { decided << request; });
    const auto decidedOn = [&](const QString &url) {
        return std::any_of(decided.cbegin(), decided.cend(), [&](const qh::NavigationRequest &r) {
            return r.url.toString(QUrl::FullyEncoded) == QUrl(url).toString(QUrl::FullyEncoded);
        });
    };
    QCOMPARE(acted(effect), 0);
    QString name = QLatin1String(viaFrame ? "frame_" : "redirect_") + QString::fromLatin1(QTest::currentDataTag()).toLower();
    name.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("_"));
    shot(name + QStringLiteral("_link"));

    // The ordinary link, tapped: the site answers with the command. Or the
    // frame's link, which the engine asks about as the main frame's.
    if (viaFrame)
        tapAt(web->mapTo(window(), frame));
    else
        QVERIFY(tapElement(web, QStringLiteral("#qh-out")));
    QTRY_VERIFY_WITH_TIMEOUT(decidedOn(target), 30000);
    QCOMPARE(site.requests(), QStringList{visited});
    if (viaFrame) {
        // Aimed at the whole page, from the frame's document.
        const auto fromFrame = std::find_if(decided.cbegin(), decided.cend(), [&](const qh::NavigationRequest &r) {
            return r.url.toString(QUrl::FullyEncoded) == QUrl(target).toString(QUrl::FullyEncoded);
        });
        QVERIFY(fromFrame->isMainFrame);
    }
    QCOMPARE(acted(effect), 0);
    // The link led nowhere: the page stays, done with loading.
    QTRY_VERIFY_WITH_TIMEOUT(!web || !web->isLoading(), 30000);
    QVERIFY(waitIdle());
    QCOMPARE(topPage(), m_page.data());
    QVERIFY(web);
    QCOMPARE(web->url(), m_shown);
    QCOMPARE(acted(effect), 0);
    shot(name + QStringLiteral("_refused"));

    // The page's own link for the same command acts; once it has, whatever
    // the redirect would have done has happened too.
    qh::test::evaluate(web, QLatin1String(viaFrame ? "document.getElementById('qh-foreign').remove();1"
                                                   : "document.getElementById('qh-out').remove();1"));
    QVERIFY(tapElement(web, own));
    QTRY_COMPARE_WITH_TIMEOUT(acted(effect), 1, 30000);
    // A step back is done once the page it leads to is shown.
    if (effect == QLatin1String("back"))
        QTRY_VERIFY_WITH_TIMEOUT(web && !web->isLoading() && web->url().toString().contains(value), 30000);
    QVERIFY(roundTrip());
    QString carried;
    QCOMPARE(acted(effect, &carried), 1);
    if (!value.isEmpty())
        QVERIFY2(carried.contains(value), qPrintable(carried));
    QVERIFY2(!loadedOnServer(QUrl(target)), qPrintable(target));
    QCOMPARE(site.requests(), QStringList{visited});
}

QTEST_MAIN(TestCommandRedirects)
#include "tst_commandredirects.moc"
