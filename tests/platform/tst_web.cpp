#include "support/testsupport.h"
#include "support/waits.h"
#include "support/foreignsite.h"
#include "support/webwaits.h"
#include "tst_widgets_httpserver.h"

#include "platform/base/clock.h"
#include "platform/views/desktopkeys.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/webview.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <optional>

using namespace qh;
using qh::test::TinyHttpServer;

namespace {

const QByteArray ArticleHtml = R"(<!doctype html><html><head><meta charset="utf-8"><title>青禾文章</title></head>
<body style="font-size:20px">
<h1>今日要闻</h1><p>正文内容，供测试阅读。</p>
<a id="follow" href="action:login">登录后关注</a><br>
<a id="plain" href="/next.html">下一篇</a>
<script>var imglist = ["a.jpg", "b.jpg"]; var idx = 1;</script>
</body></html>)";

const QByteArray NextHtml = R"(<!doctype html><html><head><meta charset="utf-8"><title>下一篇</title></head>
<body><p>第二页</p></body></html>)";

struct Pages
{
    TinyHttpServer server;
    Pages()
    {
        server.route("/article.html", {200, "text/html; charset=utf-8", ArticleHtml, {}, false});
        server.route("/next.html", {200, "text/html; charset=utf-8", NextHtml, {}, false});
    }
};

class Recorder : public QObject, public WebViewDelegate
{
public:
    QStringList events;
    QList<NavigationRequest> requests;
    bool refuseAll = false;
    bool passCommands = false;
    bool webViewShouldStartLoad(WebView *, const NavigationRequest &r) override
    {
        requests << r;
        events << QStringLiteral("should:") + r.url.toString();
        if (r.url.scheme() == QLatin1String("action") && !passCommands)
            return false;
        return !refuseAll || r.type != NavigationRequest::Type::LinkClicked;
    }
    void webViewDidStartLoad(WebView *) override { events << QStringLiteral("start"); }
    void webViewDidFinishLoad(WebView *) override { events << QStringLiteral("finish"); }
    void webViewDidFailLoad(WebView *, const QString &) override { events << QStringLiteral("fail"); }
};

// A form field that shows its text and nothing else: no border, outline,
// padding or background.
const QString kPlain = QStringLiteral("border:0;outline:0;padding:0;margin:0;background:transparent;width:80px;"
                                      "height:60px;font:inherit;color:#000");

// How many font rules the page's style sheets hold (a script expression).
QString fontRules()
{
    return QStringLiteral("Array.prototype.reduce.call(document.styleSheets, function (n, sheet) {"
                          " return n + Array.prototype.filter.call(sheet.cssRules,"
                          " function (r) { return r instanceof CSSFontFaceRule; }).length; }, 0)");
}

// The app's clock by hand for one test.
struct ManualClock
{
    ManualClock() { Clock::instance()->setManual(true); }
    ~ManualClock() { Clock::instance()->setManual(false); }
    ManualClock(const ManualClock &) = delete;
    ManualClock &operator=(const ManualClock &) = delete;
};

// Moves the app's clock on by a second at every look, so a check of the
// page on the clock runs while real time passes too.
bool tick()
{
    Clock::instance()->advance(1000);
    return true;
}

// The check of the page measures real time besides the clock (a clock
// moved on by hand gives a renderer no time to answer): each look moves
// the clock on after seconds of real time, as many as the check gives a
// silent renderer before it tells.
void look(int clockMs)
{
    QTest::qWait(3100);
    Clock::instance()->advance(clockMs);
}

// A renderer stopped by the test goes on again whatever the test's end.
struct Stopped
{
    pid_t pid;
    bool stopped;
    explicit Stopped(qint64 renderer)
        : pid(pid_t(renderer))
        , stopped(::kill(pid, SIGSTOP) == 0)
    {
    }
    ~Stopped() { ::kill(pid, SIGCONT); }
    Stopped(const Stopped &) = delete;
    Stopped &operator=(const Stopped &) = delete;
};

// A global of the page, read by the view (invalid when none came).
QVariant globalSync(WebView &view, const QString &path)
{
    return test::answerOf([&view, &path](auto done) { view.readGlobal(path, done); });
}

} // namespace

class TestWeb : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loadReportsStartFinishProgressAndGlobals()
    {
        Pages pages;
        WebView view;
        view.resize(375, 667);
        Recorder recorder;
        view.setDelegate(&recorder);
        QSignalSpy finished(&view, &WebView::didFinishLoad);
        QSignalSpy progress(&view, &WebView::progressChanged);
        view.show();
        view.loadUrl(QUrl(pages.server.url("/article.html")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QCOMPARE(recorder.events.first(), QStringLiteral("should:") + pages.server.url("/article.html"));
        QVERIFY(recorder.events.contains("start"));
        QCOMPARE(recorder.events.last(), QStringLiteral("finish"));
        QVERIFY(recorder.events.indexOf("start") < recorder.events.indexOf("finish"));
        QCOMPARE(view.loadProgress(), 100);
        QVERIFY(!progress.isEmpty());
        QVERIFY(!view.isLoading());

        QCOMPARE(globalSync(view, "document.title").toString(), QStringLiteral("青禾文章"));
        QCOMPARE(globalSync(view, "imglist").toStringList(), (QStringList{"a.jpg", "b.jpg"}));
        QCOMPARE(globalSync(view, "idx").toInt(), 1);
        QVERIFY(globalSync(view, "read_content").isNull()); // absent global
        QCOMPARE(test::evaluate(&view, "1 + 2").toInt(), 3);
        // Only property paths are read; anything else is not run.
        QVERIFY(!globalSync(view, "document.title; document.body.remove()").isValid());
        QCOMPARE(test::evaluate(&view, "document.body !== null").toBool(), true);
        // The picture shows the article's words, not a blank page.
        QVERIFY(test::pagePainted(&view));
        test::saveScreen(&view, QStringLiteral("web_article"));
    }

    void degreeSignIsDrawnWhereverItAppears_data()
    {
        QTest::addColumn<QString>("body");  // "#s" is where the sign shows
        QTest::addColumn<QString>("later"); // script run once the page is there
        QTest::addColumn<QString>("typed"); // typed into "#s" after that
        const QString field = QStringLiteral("<input id=\"s\" style=\"%1\">").arg(kPlain);
        QTest::newRow("in the page") << QStringLiteral("<span id=\"s\">℃</span>") << QString() << QString();
        QTest::newRow("added by script") << QStringLiteral("<span id=\"s\"></span>")
                                         << QStringLiteral("document.getElementById('s').append('℃'); true") << QString();
        QTest::newRow("CSS content") << QStringLiteral("<style>#s::after { content: '\\2103'; }</style><span id=\"s\"></span>")
                                     << QString() << QString();
        QTest::newRow("input.value set by script")
            << field << QStringLiteral("document.getElementById('s').value = '℃'; true") << QString();
        QTest::newRow("typed into a field")
            << field << QStringLiteral("document.getElementById('s').focus(); document.activeElement === document.getElementById('s')")
            << QStringLiteral("℃");
        QTest::newRow("sub-frame") << QStringLiteral("<iframe id=\"s\" style=\"border:0;width:80px;height:60px\" srcdoc=\""
                                                     "<body style='margin:0;font-family:&quot;WenQuanYi Micro Hei&quot;;"
                                                     "font-size:40px'>℃</body>\"></iframe>")
                                   << QString() << QString();
    }

    // The Chinese font pages name maps "℃" to an empty glyph: whatever puts
    // the sign on a page, it is drawn (it comes from another font), and the
    // view adds no font rule to the page for it, which would cost an
    // article a tenth of its load. Counted in the picture of the view, in
    // the box of the element that shows the sign and nothing else.
    void degreeSignIsDrawnWhereverItAppears()
    {
        QFETCH(QString, body);
        QFETCH(QString, later);
        QFETCH(QString, typed);
        WebView view;
        view.resize(375, 200);
        view.show();
        QSignalSpy finished(&view, &WebView::didFinishLoad);
        view.loadHtml(QStringLiteral("<html><head><meta charset=\"utf-8\"></head>"
                                     "<body style=\"margin:20px;font-family:'Noto Sans CJK SC','WenQuanYi Micro Hei',"
                                     "sans-serif;font-size:40px\">%1</body></html>")
                          .arg(body),
                      QUrl("http://127.0.0.1/"));
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() >= 1, 20000);
        if (!later.isEmpty())
            QVERIFY(test::evaluate(&view, later).toBool());
        if (!typed.isEmpty()) {
            // A sign such as this one comes from the input method, as a
            // committed text.
            view.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&view));
            view.setFocus();
            QInputMethodEvent commit;
            commit.setCommitString(typed);
            QCoreApplication::sendEvent(test::mouseTarget(&view), &commit);
            QH_TRY_COMPARE(test::evaluate(&view, QStringLiteral("document.getElementById('s').value")).toString(), typed,
                           10000);
            // The caret would count as ink.
            QVERIFY(test::evaluate(&view, QStringLiteral("document.activeElement.blur(); true")).toBool());
        }
        const QVariantList box =
            test::evaluate(&view, QStringLiteral("(function () { var r = document.getElementById('s')"
                                                 ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()"))
                .toList();
        QCOMPARE(box.size(), 4);
        const QRect where = QRectF(box.at(0).toDouble(), box.at(1).toDouble(), box.at(2).toDouble(), box.at(3).toDouble())
                                .toAlignedRect();
        QVERIFY2(where.width() > 10 && where.height() > 10, qPrintable(QStringLiteral("%1").arg(where.width())));
        const auto ink = [&view, where] {
            const QImage picture = view.grab().toImage().convertToFormat(QImage::Format_RGB32).copy(where);
            int dark = 0;
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x)
                    dark += qGray(picture.pixel(x, y)) < 128 ? 1 : 0;
            }
            return dark;
        };
        // A sign 40 pixels high inks some hundreds of them; an empty glyph none.
        QH_TRY_VERIFY2(ink() > 80, qPrintable(QStringLiteral("%1 dark pixels").arg(ink())), 10000);
        QCOMPARE(test::evaluate(&view, fontRules()).toInt(), 0);
        test::saveScreen(&view, QStringLiteral("web_degree_sign_%1").arg(QTest::currentDataTag()).replace(' ', '_'));
    }

    // A view deleted with scripts still pending (its owner going away with
    // it) answers none of them.
    void pendingScriptsDieWithTheView()
    {
        Pages pages;
        auto *view = new WebView;
        QSignalSpy finished(view, &WebView::didFinishLoad);
        view->loadUrl(QUrl(pages.server.url("/article.html")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        int answers = 0;
        for (int i = 0; i < 5; ++i)
            view->evaluateScript(QStringLiteral("1 + 1"), [&answers](const QVariant &) { ++answers; });
        view->readGlobal(QStringLiteral("imglist"), [&answers](const QVariant &) { ++answers; });
        delete view;
        // The page's pending scripts are answered as it goes, now or when
        // its deferred deletion runs: both are over here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(answers, 0);
    }

    void commandUrlsAndLinksReachTheOwnerAndCanBeRefused()
    {
        Pages pages;
        WebView view;
        Recorder recorder;
        recorder.refuseAll = true;
        view.setDelegate(&recorder);
        QList<NavigationRequest> decided;
        view.setDecision([&](const NavigationRequest &r) {
            decided << r;
            return true; // the delegate's refusal still counts
        });
        QSignalSpy finished(&view, &WebView::didFinishLoad);
        QSignalSpy failed(&view, &WebView::didFailLoad);
        view.loadUrl(QUrl(pages.server.url("/article.html")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        recorder.requests.clear();

        test::evaluate(&view, "document.getElementById('follow').click(); true");
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.requests.isEmpty(), 10000);
        const NavigationRequest command = recorder.requests.first();
        QCOMPARE(command.url.toString(), QStringLiteral("action:login"));
        QCOMPARE(command.type, NavigationRequest::Type::LinkClicked);
        QVERIFY(command.isMainFrame);
        QCOMPARE(view.lastRequest().url, command.url);

        recorder.requests.clear();
        test::evaluate(&view, "document.getElementById('plain').click(); true");
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.requests.isEmpty(), 10000);
        QCOMPARE(recorder.requests.first().url.path(), QStringLiteral("/next.html"));
        QVERIFY(recorder.requests.first().isLinkClick());

        // Script-driven navigation to a command URL is not a link tap.
        recorder.requests.clear();
        test::evaluate(&view, "window.location.href = 'action:back'; true");
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.requests.isEmpty(), 10000);
        QCOMPARE(recorder.requests.first().url.toString(), QStringLiteral("action:back"));

        // A request the page sends after the refusals reaches the server
        // after any navigation that went through would have.
        test::evaluate(&view, "fetch('/probe'); true");
        QTRY_COMPARE_WITH_TIMEOUT(pages.server.count("/probe"), 1, 10000);
        QCOMPARE(globalSync(view, "document.title").toString(), QStringLiteral("青禾文章")); // stayed
        QCOMPARE(pages.server.count("/next.html"), 0);
        QCOMPARE(failed.count(), 0); // a refusal is not a failure
        QCOMPARE(finished.count(), 1);
        QVERIFY(decided.size() >= 3);
    }

    // An address of a scheme no page shows is refused before any owner is
    // asked, tapped or asked for by a script: no owner can let it go out
    // of the app. The page stays, and its next request comes as ever.
    void otherSchemesAreRefusedBeforeAnyOwner_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("tapped");
        for (const char *address : {"mailto:reader@example.com", "tel:13800000000", "foo:bar", "vnd.x://open?item=7",
                                    "com.mirelo.qhz://1002"}) {
            QTest::addRow("%s, tapped", address) << QString::fromLatin1(address) << true;
            QTest::addRow("%s, by a script", address) << QString::fromLatin1(address) << false;
        }
    }
    void otherSchemesAreRefusedBeforeAnyOwner()
    {
        QFETCH(QString, address);
        QFETCH(bool, tapped);
        Pages pages;
        QWidget window;
        window.resize(375, 667);
        auto *view = new WebView(&window);
        view->setGeometry(window.rect());
        Recorder recorder;
        view->setDelegate(&recorder);
        QList<NavigationRequest> decided;
        view->setDecision([&decided](const NavigationRequest &r) {
            decided << r;
            return true;
        });
        QList<std::pair<QUrl, bool>> seen;
        // Heard only while this function runs: the view may live on.
        QObject listening;
        connect(view, &WebView::requestSeen, &listening,
                [&seen](const NavigationRequest &r, bool accepted) { seen.append({r.url, accepted}); });
        QSignalSpy finished(view, &WebView::didFinishLoad);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        view->loadUrl(QUrl(pages.server.url("/article.html")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        recorder.events.clear();
        decided.clear();

        test::evaluate(view, QStringLiteral("var a=document.createElement('a');a.id='out';a.setAttribute('href',%1);"
                                            "a.textContent='打开';a.style.cssText='display:block;height:80px';"
                                            "document.body.prepend(a);1")
                                 .arg(test::scriptString(address)));
        if (tapped)
            test::clickAt(view, test::elementCentre(view, QStringLiteral("#out")));
        else
            test::evaluate(view, QStringLiteral("setTimeout(function(){location.href=%1;},0);1").arg(test::scriptString(address)));
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(seen.cbegin(), seen.cend(),
                                             [&](const auto &s) { return s.first == QUrl(address); }),
                                 10000);
        for (const auto &[url, accepted] : std::as_const(seen)) {
            if (url == QUrl(address))
                QVERIFY(!accepted);
        }
        QVERIFY2(!recorder.events.join(' ').contains(QUrl(address).scheme() + QLatin1Char(':')),
                 qPrintable(recorder.events.join(' ')));
        for (const NavigationRequest &r : std::as_const(decided))
            QVERIFY2(r.url != QUrl(address), qPrintable(r.url.toString()));
        test::evaluate(view, "fetch('/probe'); true");
        QTRY_COMPARE_WITH_TIMEOUT(pages.server.count("/probe"), 1, 10000);
        QCOMPARE(globalSync(*view, "document.title").toString(), QStringLiteral("青禾文章"));
        QVERIFY(!view->notice());
        QVERIFY(!view->isLoading());
        delete view;
    }

    // The address a navigation goes to, as the page wrote it: QUrl reads
    // "a=100%" and "a=100%25" alike (and a number where a host stands as
    // an IPv4 address), the page's document told which it was.
    void theAskedAddressIsAsThePageWroteIt_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("tapped");
        QTest::newRow("a stray %, tapped") << "a=100%" << true;
        QTest::newRow("an escaped %, tapped") << "a=100%25" << true;
        QTest::newRow("a stray %, by a script") << "a=100%" << false;
        QTest::newRow("an escaped %, by a script") << "a=100%25" << false;
        QTest::newRow("escapes of their own") << "a=%E8%B5%9E&b=%2541" << true;
    }
    void theAskedAddressIsAsThePageWroteIt()
    {
        QFETCH(QString, query);
        QFETCH(bool, tapped);
        Pages pages;
        WebView view;
        const QString address = pages.server.url("/pay?") + query;
        std::optional<std::optional<QString>> asked;
        view.setDecision([&](const NavigationRequest &r) {
            if (r.url.path() != QLatin1String("/pay"))
                return true;
            view.askedAddress(r, [&asked](const std::optional<QString> &text) { asked = text; });
            return false;
        });
        QSignalSpy finished(&view, &WebView::didFinishLoad);
        view.resize(375, 667);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.loadUrl(QUrl(pages.server.url("/article.html")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        test::evaluate(&view, QStringLiteral("var a=document.createElement('a');a.id='pay';a.setAttribute('href',%1);"
                                             "a.textContent='付款';a.style.cssText='display:block;height:80px';"
                                             "document.body.prepend(a);1")
                                  .arg(test::scriptString(address)));
        if (tapped)
            test::clickAt(&view, test::elementCentre(&view, QStringLiteral("#pay")));
        else
            test::evaluate(&view, QStringLiteral("setTimeout(function(){location.href=%1;},0);1").arg(test::scriptString(address)));
        QTRY_VERIFY_WITH_TIMEOUT(asked.has_value(), 10000);
        QCOMPARE(asked->value_or(QStringLiteral("(none)")), address);

        // A load the app asks for is no address the page asked for.
        asked.reset();
        view.loadUrl(QUrl(pages.server.url("/pay?a=1")));
        QTRY_VERIFY_WITH_TIMEOUT(asked.has_value(), 10000);
        QVERIFY(!asked->has_value());
    }

    void withoutOwnerCommandUrlsAreRefusedAndLinksFollowed()
    {
        Pages pages;
        WebView view;
        QSignalSpy finished(&view, &WebView::didFinishLoad);
        QSignalSpy seen(&view, &WebView::requestSeen);
        view.loadUrl(QUrl(pages.server.url("/article.html")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QVERIFY(!view.canGoBack());
        test::evaluate(&view, "document.getElementById('follow').click(); true");
        QTRY_VERIFY_WITH_TIMEOUT(seen.count() >= 2, 10000);
        QCOMPARE(seen.last().at(1).toBool(), false);

        test::evaluate(&view, "document.getElementById('plain').click(); true");
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 20000);
        QCOMPARE(globalSync(view, "document.title").toString(), QStringLiteral("下一篇"));
        QVERIFY(view.canGoBack());
        view.goBack();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 3, 20000);
        QCOMPARE(globalSync(view, "document.title").toString(), QStringLiteral("青禾文章"));
        QCOMPARE(view.lastRequest().type, NavigationRequest::Type::BackForward);
    }

    // A page that cannot be reached is told in the app's words where it
    // would show, never by the engine's own page (English, with the address
    // and the network's error code), and a tap asks for it again.
    void unreachablePageIsToldAndATapAsksAgain()
    {
        quint16 port;
        {
            TinyHttpServer closed; // take a free port, then let it go
            port = QUrl(closed.url("/")).port();
        }
        QWidget window;
        window.resize(375, 667);
        auto *view = new WebView(&window);
        view->setGeometry(window.rect());
        Recorder recorder;
        view->setDelegate(&recorder);
        QSignalSpy finished(view, &WebView::didFinishLoad);
        QSignalSpy failed(view, &WebView::didFailLoad);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QUrl address(QStringLiteral("http://127.0.0.1:%1/article.html").arg(port));
        view->loadUrl(address);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 20000);
        QVERIFY(!failed.first().first().toString().isEmpty());
        QVERIFY(recorder.events.contains("fail"));
        QVERIFY(!recorder.events.contains("finish"));
        QVERIFY(!view->isLoading());
        QWidget *notice = view->notice();
        QVERIFY(notice && notice->isVisible());
        QCOMPARE(notice->findChild<QLabel *>()->text(), QStringLiteral("网页加载失败\n轻点重新加载"));
        const QString shown = test::evaluate(view, "document.body ? document.body.innerText : ''").toString();
        QVERIFY2(!shown.contains(QLatin1String("ERR_")) && !shown.contains(QLatin1String("reached")), qPrintable(shown));
        test::saveScreen(&window, QStringLiteral("web_unreachable"));

        TinyHttpServer server(port);
        QVERIFY(server.isListening());
        server.route("/article.html", {200, "text/html; charset=utf-8", ArticleHtml, {}, false});
        QTest::mouseClick(notice, Qt::LeftButton, Qt::NoModifier, notice->rect().center());
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QCOMPARE(server.count("/article.html"), 1);
        QVERIFY(!view->notice());
        QCOMPARE(test::evaluate(view, "document.title").toString(), QStringLiteral("青禾文章"));
        delete view;
    }

    void cookiesAreSetSeenByPagesAndDeleted()
    {
        Pages pages;
        WebView::setCookie("127.0.0.1", "/", "qh_wallet", "token-123");
        QTRY_VERIFY_WITH_TIMEOUT(!WebView::cookiesFor("127.0.0.1").isEmpty(), 10000);
        const QNetworkCookie c = WebView::cookiesFor("127.0.0.1").first();
        QCOMPARE(c.name(), QByteArray("qh_wallet"));
        QCOMPARE(c.value(), QByteArray("token-123"));
        QCOMPARE(c.path(), QStringLiteral("/"));

        WebView view;
        QSignalSpy finished(&view, &WebView::didFinishLoad);
        view.loadUrl(QUrl(pages.server.url("/article.html")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QVERIFY(globalSync(view, "document.cookie").toString().contains("qh_wallet=token-123"));

        WebView::setCookie("127.0.0.1", "/", "qh_wallet", "token-456"); // replaces
        QTRY_VERIFY_WITH_TIMEOUT(WebView::cookiesFor("127.0.0.1").value(0).value() == "token-456", 10000);
        QCOMPARE(WebView::cookiesFor("127.0.0.1").size(), 1);

        WebView::deleteCookie("127.0.0.1", "/", "qh_wallet");
        QTRY_VERIFY_WITH_TIMEOUT(WebView::cookiesFor("127.0.0.1").isEmpty(), 10000);
        QH_TRY_VERIFY(!globalSync(view, "document.cookie").toString().contains("qh_wallet"), 10000);
        WebView::setCookie("", "/", "nameless-domain", "x"); // ignored, no crash
    }

    // Pages that are hard on the engine go with their view as any other,
    // with the app's keys watching every object as it is torn down.
    void viewGoesWithItsPage_data()
    {
        QTest::addColumn<QString>("body");
        // A layer of the app that holds the keys (a panel) shows as it goes.
        QTest::addColumn<bool>("underLayer");
        const QString article = QStringLiteral("<p>正文内容</p><input id=\"i\">");
        QTest::newRow("article") << article << false;
        QTest::newRow("article under a layer") << article << true;
        // Each input inside the one before, 5,000 deep.
        QTest::newRow("5,000 nested inputs")
            << QStringLiteral("<script>var at = document.body;"
                              " for (var i = 0; i < 5000; ++i) {"
                              "  var d = document.createElement('div');"
                              "  var f = document.createElement('input'); f.value = i;"
                              "  d.appendChild(f); at.appendChild(d); at = d; }"
                              " at.firstChild.focus(); window.built = true;</script>")
            << false;
    }
    void viewGoesWithItsPage()
    {
        QFETCH(QString, body);
        QFETCH(bool, underLayer);
        DesktopKeys::install();
        QWidget window;
        window.resize(375, 667);
        QPointer<WebView> view = new WebView(&window);
        view->setGeometry(window.rect());
        QSignalSpy finished(view.data(), &WebView::didFinishLoad);
        QSignalSpy failed(view.data(), &WebView::didFailLoad);
        view->loadHtml(QStringLiteral("<html><body>%1</body></html>").arg(body), QUrl("http://127.0.0.1/"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // However its load ends (the engine may give up on such a page).
        QH_TRY_VERIFY(finished.count() + failed.count() > 0, 180000);
        view->setFocus();
        // Keys to the page as it goes.
        QTest::keyClick(&window, Qt::Key_A);
        if (underLayer) {
            auto *panel = new QWidget(&window);
            panel->setGeometry(0, 400, 375, 267);
            DesktopKeys::addLayer(panel, [panel] { panel->hide(); });
            panel->show();
            QCOMPARE(DesktopKeys::keyLayerOf(&window), panel);
        }
        delete view.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(test::nextTurn());
        QVERIFY(view.isNull());
    }

    // A right click in a page shows no menu: a phone's web view has none,
    // and the engine's own speaks English and offers what the app does not
    // (back, reload, save, view source).
    void rightClickShowsNoMenu()
    {
        QWidget window;
        window.resize(375, 300);
        auto *view = new WebView(&window);
        view->setGeometry(window.rect());
        QSignalSpy finished(view, &WebView::didFinishLoad);
        view->loadHtml(QStringLiteral("<html><body oncontextmenu=\"window.menus = (window.menus || 0) + 1\">"
                                      "<p style=\"font-size:40px\">正文内容</p></body></html>"),
                       QUrl("http://127.0.0.1/"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QVERIFY(test::pagePainted(view));
        QTest::mouseClick(window.windowHandle(), Qt::RightButton, Qt::NoModifier, QPoint(60, 40));
        QH_TRY_COMPARE(test::evaluate(view, QStringLiteral("window.menus || 0")).toInt(), 1, 20000);
        // The engine asks for its menu as soon as the page has seen the
        // click; an answer the page gives later comes after that request.
        QCOMPARE(test::evaluate(view, QStringLiteral("2")).toInt(), 2);
        QCoreApplication::processEvents();
        QVERIFY(!QApplication::activePopupWidget());
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible() || !w->inherits("QMenu"), "a menu shows");
    }

    // A command address the owner does not take is still never loaded: it
    // is refused, the page stays, and nothing of the engine's own error page
    // (its widgets replaced under the app's filters while an alert shows)
    // comes instead.
    void commandAddressesNeverLoad()
    {
        DesktopKeys::install();
        Pages pages;
        QWidget window;
        window.resize(375, 667);
        auto *view = new WebView(&window);
        view->setGeometry(window.rect());
        Recorder recorder;
        recorder.passCommands = true; // an owner that takes every address as a page
        view->setDelegate(&recorder);
        QSignalSpy finished(view, &WebView::didFinishLoad);
        QSignalSpy failed(view, &WebView::didFailLoad);
        QSignalSpy seen(view, &WebView::requestSeen);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        view->loadUrl(QUrl(pages.server.url("/article.html")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        // An alert over the page, as after any message of the app.
        AlertView::show(QString(), QStringLiteral("提示"), QStringLiteral("确定"), {}, {}, &window);
        QVERIFY(AlertView::lastShown());
        // A form sent by GET to a command address: "action:unlogin?".
        test::evaluate(view, "var f = document.createElement('form'); f.method = 'get'; f.action = 'action:unlogin';"
                             " document.body.appendChild(f); f.submit(); true");
        QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty() && seen.last().at(0).value<NavigationRequest>().url.scheme()
                                     == QLatin1String("action"), 10000);
        QCOMPARE(seen.last().at(1).toBool(), false);
        // The page that sends a request after the refusal is still the one shown.
        test::evaluate(view, "fetch('/probe'); true");
        QTRY_COMPARE_WITH_TIMEOUT(pages.server.count("/probe"), 1, 10000);
        QCOMPARE(test::evaluate(view, "document.title").toString(), QStringLiteral("青禾文章"));
        QVERIFY(view->url().toString().startsWith(QLatin1String("http")));
        QCOMPARE(failed.count(), 0);
        QVERIFY(AlertView::lastShown()->pressButton(0));
    }

    // The engine makes objects of its own (a request's job, made as a page
    // asks for a command address) under the app's filters while a modal
    // layer shows; they are matched by address, never looked into.
    void engineObjectsPassTheFiltersUnread()
    {
        DesktopKeys::install();
        Pages pages;
        QWidget window;
        window.resize(375, 667);
        auto *view = new WebView(&window);
        view->setGeometry(window.rect());
        QSignalSpy finished(view, &WebView::didFinishLoad);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        view->loadUrl(QUrl(pages.server.url("/article.html")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        AlertView::show(QString(), QStringLiteral("提示"), QStringLiteral("确定"), {}, {}, &window);
        QPointer<AlertView> alert = AlertView::lastShown();
        QVERIFY(alert);
        view->setFocus();
        test::evaluate(view, "var i = new Image(); i.onload = i.onerror = function () { window.tried = true; };"
                             " i.src = 'action:picture'; true");
        QH_TRY_VERIFY(test::evaluate(view, "window.tried === true").toBool(), 10000);
        // Keys to the page while it goes, with the alert still in front.
        QTest::keyClick(&window, Qt::Key_Tab);
        delete view;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(test::nextTurn());
        QVERIFY(alert && alert->pressButton(0));
    }

    // Only the app's own page raises the app's alerts, one at a time: a
    // page that keeps asking is refused while one shows, a foreign frame
    // inside it and a page of another site are never heard.
    void pageAlertsComeOneAtATimeFromOwnPagesOnly()
    {
        Pages pages;
        test::ForeignSite foreign;
        QVERIFY(foreign.isListening());
        const int ownPort = QUrl(pages.server.url("/")).port();
        WebView::setOwnDocuments([ownPort](const QUrl &url) { return url.port() == ownPort; });
        const auto anyPage = qScopeGuard([] { WebView::setOwnDocuments({}); });
        // The frame tries an alert and a confirm, then tells the page.
        foreign.setPage("/advert.html", QStringLiteral(
            "<html><body>广告<script>alert('登录已过期，请重新输入密码');"
            "var yes = confirm('继续吗');"
            "parent.postMessage('asked:' + yes, '*');</script></body></html>"));
        foreign.setPage("/own.html", QStringLiteral(
            "<html><head><title>别的网站</title></head><body><script>alert('别的网站');</script></body></html>"));
        QWidget window;
        window.resize(375, 667);
        auto *view = new WebView(&window);
        view->setGeometry(window.rect());
        QSignalSpy finished(view, &WebView::didFinishLoad);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        view->loadUrl(QUrl(pages.server.url("/article.html")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        int shown = AlertView::shownCount();

        // 300 in one burst: one shows; the page's script went on past all.
        QCOMPARE(test::evaluate(view, "for (var i = 0; i < 300; ++i) alert('第' + i + '条'); 'done'").toString(),
                 QStringLiteral("done"));
        QCOMPARE(AlertView::shownCount(), shown + 1);
        QCOMPARE(AlertView::visibleAlerts().size(), 1);
        QCOMPARE(AlertView::lastRecord().message, QStringLiteral("第0条"));
        QCOMPARE(test::evaluate(view, "confirm('还要吗')").toBool(), false);
        QCOMPARE(AlertView::shownCount(), shown + 1);
        test::saveScreen(&window, QStringLiteral("web_alert_burst"));
        QVERIFY(AlertView::lastShown()->pressButton(0));
        QTRY_VERIFY_WITH_TIMEOUT(AlertView::visibleAlerts().isEmpty(), 10000);
        // Once it is answered the page may ask again.
        test::evaluate(view, "alert('再来一条'); true");
        QCOMPARE(AlertView::shownCount(), shown + 2);
        QVERIFY(AlertView::lastShown()->pressButton(0));
        QTRY_VERIFY_WITH_TIMEOUT(AlertView::visibleAlerts().isEmpty(), 10000);
        shown = AlertView::shownCount();

        // A foreign frame inside the page.
        test::evaluate(view, "window.asked = ''; window.addEventListener('message', function (e) {"
                             " window.asked = e.data; }); var f = document.createElement('iframe');"
                             " f.src = '" + foreign.url("/advert.html") + "'; document.body.appendChild(f); true");
        QH_TRY_VERIFY(!test::evaluate(view, "window.asked").toString().isEmpty(), 20000);
        QCOMPARE(test::evaluate(view, "window.asked").toString(), QStringLiteral("asked:false"));
        QCOMPARE(AlertView::shownCount(), shown);

        // A page of another site in the view.
        view->loadUrl(QUrl(foreign.url("/own.html")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 20000);
        QCOMPARE(test::evaluate(view, "document.title").toString(), QStringLiteral("别的网站"));
        QCOMPARE(AlertView::shownCount(), shown);
        delete view;
    }

    // Only web addresses load: a local file, a script, another scheme is
    // said to be refused on the page, and what showed before stays.
    void onlyWebAddressesLoad_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("local file") << QStringLiteral("file:///etc/hostname");
        QTest::newRow("data") << QStringLiteral("data:text/html,<title>data</title>");
        QTest::newRow("script") << QStringLiteral("javascript:document.title='script'");
        QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/x.html");
        QTest::newRow("no scheme") << QStringLiteral("next.html");
        QTest::newRow("no host") << QStringLiteral("http:///next.html");
        QTest::newRow("command") << QStringLiteral("action:login");
    }
    void onlyWebAddressesLoad()
    {
        QFETCH(QString, address);
        Pages pages;
        QWidget window;
        window.resize(375, 667);
        auto *view = new WebView(&window);
        view->setGeometry(window.rect());
        Recorder recorder;
        view->setDelegate(&recorder);
        QSignalSpy finished(view, &WebView::didFinishLoad);
        QSignalSpy failed(view, &WebView::didFailLoad);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        view->loadUrl(QUrl(pages.server.url("/article.html")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        recorder.events.clear();

        view->loadUrl(QUrl(address));
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
        QVERIFY(recorder.events.contains("fail"));
        QVERIFY(view->notice() && view->notice()->isVisible());
        QCOMPARE(view->notice()->findChild<QLabel *>()->text(), QStringLiteral("无法打开这个网页地址"));
        QVERIFY(!view->isLoading());
        // Nothing of it reached the engine: the article is still the page.
        QCOMPARE(test::evaluate(view, "document.title").toString(), QStringLiteral("青禾文章"));
        QCOMPARE(view->url(), QUrl(pages.server.url("/article.html")));
        QVERIFY(!recorder.events.contains("start"));
        test::saveScreen(&window, QStringLiteral("web_refused_%1").arg(QTest::currentDataTag()).replace(' ', '_'));
        // A web address afterwards shows again.
        view->loadUrl(QUrl(pages.server.url("/next.html")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!view->notice(), 10000);
        delete view;
    }

    // A renderer that ends (killed, crashed) leaves no white page: the page
    // says so, and a tap on it loads the page again.
    void aRendererThatEndsIsToldAndATapReloads()
    {
        Pages pages;
        QWidget window;
        window.resize(375, 667);
        auto *view = new WebView(&window);
        view->setGeometry(window.rect());
        QSignalSpy finished(view, &WebView::didFinishLoad);
        QSignalSpy gone(view, &WebView::rendererGone);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        view->loadUrl(QUrl(pages.server.url("/article.html")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        const qint64 renderer = view->rendererId();
        QVERIFY(renderer > 0);
        QCOMPARE(::kill(pid_t(renderer), SIGKILL), 0);
        QTRY_COMPARE_WITH_TIMEOUT(gone.count(), 1, 20000);
        QWidget *notice = view->notice();
        QVERIFY(notice && notice->isVisible());
        QCOMPARE(notice->findChild<QLabel *>()->text(), QStringLiteral("网页已停止响应\n轻点重新加载"));
        test::saveScreen(&window, QStringLiteral("web_renderer_gone"));
        // Only the primary button taps.
        QTest::mouseClick(notice, Qt::RightButton, Qt::NoModifier, notice->rect().center());
        QTest::mouseClick(notice, Qt::LeftButton, Qt::NoModifier, notice->rect().center());
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 20000);
        QCOMPARE(pages.server.count("/article.html"), 2);
        QVERIFY(!view->notice());
        QCOMPARE(test::evaluate(view, "document.title").toString(), QStringLiteral("青禾文章"));
        QVERIFY(view->rendererId() > 0);
        QVERIFY(view->rendererId() != renderer);
        delete view;
    }

    // A renderer that is there but does not answer (stopped, or a script
    // of the page that never ends) is told as one that ended; a tap ends it
    // and the page comes again in a new one.
    void aRendererThatHangsIsToldAndATapReloads_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("stopped") << true;
        QTest::newRow("endless script") << false;
    }
    void aRendererThatHangsIsToldAndATapReloads()
    {
        QFETCH(bool, stop);
        ManualClock clock;
        Pages pages;
        QWidget window;
        window.resize(375, 667);
        auto *view = new WebView(&window);
        view->setGeometry(window.rect());
        QSignalSpy finished(view, &WebView::didFinishLoad);
        QSignalSpy hung(view, &WebView::rendererHung);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        view->loadUrl(QUrl(pages.server.url("/article.html")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        const qint64 renderer = view->rendererId();
        QVERIFY(renderer > 0);
        std::optional<Stopped> stopped;
        if (stop)
            QVERIFY(stopped.emplace(renderer).stopped);
        else
            QCOMPARE(test::evaluate(view, "setTimeout(function () { for (;;) {} }, 0); 'started'").toString(),
                     QStringLiteral("started"));
        QTRY_VERIFY_WITH_TIMEOUT(tick() && hung.count() == 1, 20000);
        QWidget *notice = view->notice();
        QVERIFY(notice && notice->isVisible());
        QCOMPARE(notice->findChild<QLabel *>()->text(), QStringLiteral("网页已停止响应\n轻点重新加载"));
        test::saveScreen(&window, QStringLiteral("web_renderer_hung_%1").arg(QTest::currentDataTag()).replace(' ', '_'));
        QTest::mouseClick(notice, Qt::LeftButton, Qt::NoModifier, notice->rect().center());
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 20000);
        QCOMPARE(pages.server.count("/article.html"), 2);
        QVERIFY(!view->notice());
        QCOMPARE(test::evaluate(view, "document.title").toString(), QStringLiteral("青禾文章"));
        QVERIFY(view->rendererId() > 0);
        QVERIFY(view->rendererId() != renderer);
        // The hung one is gone, not left behind stopped or spinning.
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(renderer), 0) == -1 && errno == ESRCH, 20000);
        // The new renderer answers: nothing more is said however long it runs.
        QH_TRY_VERIFY(!(tick() && view->notice()) && test::evaluate(view, "1").toInt() == 1 && hung.count() == 1, 20000);
        test::saveScreen(&window, QStringLiteral("web_renderer_hung_reloaded_%1").arg(QTest::currentDataTag()).replace(' ', '_'));
        delete view;
    }

    // A renderer slow to answer, on a busy machine or a clock moved on by
    // hand, is not told hung: only one that stays silent past the bound on
    // the clock and in real time is. One that answers after it was told
    // shows its page again.
    void aSlowRendererIsNotToldHung()
    {
        ManualClock clock;
        Pages pages;
        QWidget window;
        window.resize(375, 667);
        auto *view = new WebView(&window);
        view->setGeometry(window.rect());
        QSignalSpy finished(view, &WebView::didFinishLoad);
        QSignalSpy hung(view, &WebView::rendererHung);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        view->loadUrl(QUrl(pages.server.url("/article.html")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        const qint64 renderer = view->rendererId();
        QVERIFY(renderer > 0);
        // Silent for seconds of real time, but under the bound (six seconds)
        // on the clock: the first look asks, the last is two seconds short.
        {
            Stopped stopped(renderer);
            QVERIFY(stopped.stopped);
            for (int i = 0; i < 3; ++i)
                look(2000);
            QCOMPARE(hung.count(), 0);
            QVERIFY(!view->notice());
        }
        // Its answer comes, late: the clock runs on past the bound, the page
        // answering each question, and nothing is said.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(test::evaluate(view, "1").toInt(), 1);
            look(2000);
        }
        QCOMPARE(hung.count(), 0);
        QVERIFY(!view->notice());

        // The app itself busy (its event loop held past the grace) while a
        // question is out: the answer waits on the app, not on the renderer.
        QCOMPARE(test::evaluate(view, "1").toInt(), 1);
        Clock::instance()->advance(2000);
        QThread::msleep(3500);
        Clock::instance()->advance(12000);
        QCOMPARE(hung.count(), 0);
        QCOMPARE(test::evaluate(view, "1").toInt(), 1);
        look(2000);
        QCOMPARE(hung.count(), 0);
        QVERIFY(!view->notice());

        // Told hung, then it answers after all: the page shows again.
        {
            Stopped stopped(renderer);
            QVERIFY(stopped.stopped);
            QTRY_VERIFY_WITH_TIMEOUT(tick() && hung.count() == 1, 20000);
            QVERIFY(view->notice());
        }
        QTRY_VERIFY_WITH_TIMEOUT(tick() && !view->notice(), 20000);
        QCOMPARE(test::evaluate(view, "document.title").toString(), QStringLiteral("青禾文章"));
        QCOMPARE(view->rendererId(), renderer);
        QCOMPARE(pages.server.count("/article.html"), 1);
        delete view;
    }

    // A page waiting on its confirm has its renderer wait for the answer:
    // however long the user takes, that is no hang.
    void aPageWaitingOnItsConfirmIsNotToldHung()
    {
        ManualClock clock;
        Pages pages;
        QWidget window;
        window.resize(375, 667);
        auto *view = new WebView(&window);
        view->setGeometry(window.rect());
        QSignalSpy finished(view, &WebView::didFinishLoad);
        QSignalSpy hung(view, &WebView::rendererHung);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        view->loadUrl(QUrl(pages.server.url("/article.html")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        int asked = 0;
        view->webPage()->setConfirmHandler([&asked](const QString &) {
            ++asked;
            // The user reads it past the bound, twice over.
            for (int i = 0; i < 3; ++i)
                look(6000);
            return true;
        });
        QCOMPARE(test::evaluate(view, "confirm('继续吗') ? 'yes' : 'no'", 60000).toString(), QStringLiteral("yes"));
        QCOMPARE(asked, 1);
        QCOMPARE(hung.count(), 0);
        QVERIFY(!view->notice());
        delete view;
    }

    // A page's keys: the container that held the keyboard while the page's
    // renderer came (the page it is on) hands them to the page, so End
    // moves it without a click first.
    void thePageTakesTheKeysFromItsContainer()
    {
        TinyHttpServer server;
        server.route("/long.html", {200, "text/html; charset=utf-8",
                                    "<!doctype html><html><body><div style=\"height:5000px\">长文</div></body></html>",
                                    {}, false});
        QWidget window;
        window.resize(375, 667);
        auto *container = new QWidget(&window);
        container->setFocusPolicy(Qt::StrongFocus);
        container->setGeometry(window.rect());
        auto *view = new WebView(container);
        view->setGeometry(container->rect());
        QSignalSpy finished(view, &WebView::didFinishLoad);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        container->setFocus();
        QCOMPARE(QApplication::focusWidget(), container);
        view->loadUrl(QUrl(server.url("/long.html")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(view->isAncestorOf(QApplication::focusWidget()), 10000);
        QTest::keyClick(window.windowHandle(), Qt::Key_End);
        QH_TRY_VERIFY(test::evaluate(view, "window.scrollY").toInt() > 0, 10000);
    }

    void pageAlertsBecomeOurAlerts()
    {
        WebView view;
        QSignalSpy finished(&view, &WebView::didFinishLoad);
        view.loadHtml(QStringLiteral("<html><body>alert</body></html>"), QUrl("http://127.0.0.1/"));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);

        QString handled;
        view.webPage()->setAlertHandler([&](const QString &m) -> AlertView * {
            handled = m;
            return nullptr;
        });
        test::evaluate(&view, "alert('收藏成功'); true");
        QTRY_COMPARE_WITH_TIMEOUT(handled, QStringLiteral("收藏成功"), 10000);

        // Without a handler the page's alert is an alert of ours, answered
        // from here.
        view.webPage()->setAlertHandler({});
        const int before = AlertView::shownCount();
        test::evaluate(&view, "alert('网络不给力'); true");
        QTRY_VERIFY_WITH_TIMEOUT(AlertView::shownCount() == before + 1, 10000);
        QCOMPARE(AlertView::lastRecord().message, QStringLiteral("网络不给力"));
        QVERIFY(AlertView::lastShown()->pressButton(0));

        view.webPage()->setConfirmHandler([](const QString &m) { return m == QStringLiteral("继续吗"); });
        QCOMPARE(test::evaluate(&view, "confirm('继续吗')").toBool(), true);
        QCOMPARE(test::evaluate(&view, "confirm('别的')").toBool(), false);
    }
};

int main(int argc, char **argv)
{
    WebView::setOffTheRecord(true);
    QApplication app(argc, argv);
    TestWeb tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_web.moc"
