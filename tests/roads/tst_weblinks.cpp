// Links that no web page shows, tapped or asked for by a script, from the
// article's own page, from an advert of another site inside it, and through
// an ordinary link whose site answers 302: none of them reaches another
// program. The desktop's opener here is a stand-in first on the PATH that
// writes down every call, and the app draws on an X display of its own, as
// on a desktop (offscreen, Qt hands nothing to the opener at all). The
// app's own link opens its article in the app, the id read as the page
// wrote it; and a pay link is read as the wallet's page wrote it, so that
// "%25" pays a "%" and a stray "%" pays nothing.

#include "roadfixture.h"

#include "platform/base/profile.h"
#include "platform/base/sessionbus.h"
#include "platform/kits/paystandins.h"
#include "platform/views/appwindow.h"
#include "platform/views/page.h"
#include "platform/widgets/webview.h"
#include "support/foreignsite.h"
#include "support/webwaits.h"
#include "support/xvfbdisplay.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <optional>

using qh::test::kClaimMs;

namespace {

// The "首页" row of the article the roads here open: document 1004, on the
// content service's host.
const QString kArticleTitle = QStringLiteral("本地科技企业发布新一代智能家居平台");
// The app's own link and the article it names.
const QString kAppLink = QStringLiteral("com.mirelo.qhz://1002");
const QString kLinkedArticle = QStringLiteral("1002");

std::optional<qh::test::XvfbDisplay> &xvfb()
{
    static std::optional<qh::test::XvfbDisplay> display;
    return display;
}

// The folder of the stand-in opener and of what it writes down.
QTemporaryDir &openerFolder()
{
    static QTemporaryDir folder;
    return folder;
}

QString openerRecord()
{
    return openerFolder().filePath(QStringLiteral("opened.txt"));
}

// Every call of the opener so far, one line each.
QStringList openerCalls()
{
    QFile file(openerRecord());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The stand-in for xdg-open, first on the PATH of this program and of what
// it starts.
bool installOpener()
{
    if (!openerFolder().isValid())
        return false;
    const QString path = openerFolder().filePath(QStringLiteral("xdg-open"));
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return false;
    script.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + QFile::encodeName(openerRecord()) + "'\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("PATH", QFile::encodeName(openerFolder().path()) + ':' + qgetenv("PATH"));
    return true;
}

} // namespace

class TestWebLinks : public qh::test::RoadTest
{
    Q_OBJECT

    // Adds a link to `address` to the page, in sight, named `id`.
    static void addLink(qh::WebView *web, const QString &id, const QString &address)
    {
        qh::test::evaluate(web, QStringLiteral("var a=document.createElement('a');a.id=%1;a.setAttribute('href',%2);"
                                               "a.textContent='打开';a.style.cssText='display:block;position:fixed;"
                                               "left:0;right:0;top:200px;height:60px;line-height:60px;text-align:center;"
                                               "background:#dfe;font-size:18px;z-index:9999';"
                                               "document.body.appendChild(a);1")
                                    .arg(qh::test::scriptString(id), qh::test::scriptString(address)));
    }

    // A tap on the element `selector` of `web`, where the page shows it.
    bool tapElement(qh::WebView *web, const QString &selector)
    {
        const QPoint at = qh::test::elementCentre(web, selector);
        if (at.x() < 0)
            return false;
        tapAt(web->mapTo(window(), at));
        return true;
    }

    // The articles asked for so far.
    QStringList articlesAsked()
    {
        QStringList ids;
        for (const qh::dev::RecordedRequest &r : server().requests(QStringLiteral("Doc&a=info")))
            ids << r.form.value(QStringLiteral("id"));
        return ids;
    }

    // The opener is started, if ever, while the navigation is decided, long
    // before the test gets here; what it writes is written once an opener
    // started after it has written.
    void expectNoOpenerCall()
    {
        const QString mark = QStringLiteral("mark-%1").arg(++m_marks);
        QVERIFY(QProcess::startDetached(openerFolder().filePath(QStringLiteral("xdg-open")), {mark}));
        QTRY_VERIFY_WITH_TIMEOUT(openerCalls().contains(mark), kClaimMs);
        QStringList calls = openerCalls();
        calls.removeIf([](const QString &line) { return line.startsWith(QLatin1String("mark-")); });
        QVERIFY2(calls.isEmpty(), qPrintable(calls.join(QLatin1String(", "))));
    }

    int m_marks = 0;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(xvfb() && !xvfb()->display().isEmpty(), "no X display of its own (Xvfb)");
        QVERIFY(QFile::exists(openerFolder().filePath(QStringLiteral("xdg-open"))));
        QVERIFY(prepare());
        QVERIFY(launch());
    }
    void init()
    {
        home();
        QFile::remove(openerRecord());
    }

    // Every address of a scheme no page shows, from each place a page can
    // ask for one, tapped or by a script: refused, the page stays as it
    // was, and the opener never hears of it. The app's own link opens its
    // article, from the page's own document only.
    void fromTheArticlesOwnPage_data() { tapOrScript(); }
    void fromTheArticlesOwnPage() { noLinkLeavesTheApp(QStringLiteral("page")); }
    void fromAForeignFrameInIt_data() { tapOrScript(); }
    void fromAForeignFrameInIt() { noLinkLeavesTheApp(QStringLiteral("frame")); }
    void throughARedirect_data() { tapOrScript(); }
    void throughARedirect() { noLinkLeavesTheApp(QStringLiteral("redirect")); }

private:
    static void tapOrScript()
    {
        QTest::addColumn<bool>("tapped"); // a tap, or a script
        QTest::newRow("tap") << true;
        QTest::newRow("script") << false;
    }

    // `from` "page", "frame" or "redirect".
    void noLinkLeavesTheApp(const QString &from)
    {
        QFETCH(bool, tapped);
        const QStringList targets{QStringLiteral("mailto:reader@example.com?subject=hi"), QStringLiteral("tel:13800000000"),
                                  QStringLiteral("foo:bar"), QStringLiteral("vnd.x://open?item=7"), kAppLink};
        QPointer<qh::WebView> web = openArticle(kArticleTitle);
        QVERIFY(web);
        qh::Page *article = topPage();
        const QUrl shown = web->url();
        const int depthBefore = depth();
        qh::test::ForeignSite site;
        QVERIFY(site.isListening());

        for (qsizetype i = 0; i < targets.size(); ++i) {
            const QString target = targets.at(i);
            const QString what = QStringLiteral("%1 (%2, %3)").arg(target, from, QString::fromLatin1(QTest::currentDataTag()));
            const QStringList asked = articlesAsked();
            const QString go = QStringLiteral("/go%1").arg(i);
            site.setRedirect(go, target);
            const QString advert = QStringLiteral("/ad%1.html").arg(i);
            site.setAdvert(advert, target);
            // The frame's script sends the whole page on by itself, when
            // told, and then asks its site for a mark.
            const QString scripted = QStringLiteral("/script%1.html").arg(i);
            const QString after = QStringLiteral("/after%1").arg(i);
            site.setPage(scripted, QStringLiteral("<!DOCTYPE html><html><body style=\"margin:0;height:150px\">广告<script>"
                                                  "document.addEventListener('mousemove',function(){"
                                                  "parent.postMessage('qh-frame-hover','*');});"
                                                  "window.addEventListener('message',function(){"
                                                  "try{top.location.href=%1;}catch(e){}"
                                                  "new Image().src=%2;});</script></body></html>")
                                       .arg(qh::test::scriptString(target), qh::test::scriptString(after)));
            QList<qh::NavigationRequest> seen;
            const auto connection = connect(web.data(), &qh::WebView::requestSeen, this,
                                            [&seen](const qh::NavigationRequest &r, bool) { seen << r; });
            const auto seenOn = [&seen](const QString &url) {
                return std::any_of(seen.cbegin(), seen.cend(), [&url](const qh::NavigationRequest &r) {
                    return r.isMainFrame && r.url == QUrl(url);
                });
            };

            if (from == QLatin1String("page")) {
                if (tapped) {
                    addLink(web, QStringLiteral("qh-link"), target);
                    QVERIFY2(tapElement(web, QStringLiteral("#qh-link")), qPrintable(what));
                } else {
                    qh::test::evaluate(web, QStringLiteral("setTimeout(function(){location.href=%1;},0);1")
                                                .arg(qh::test::scriptString(target)));
                }
                QTRY_VERIFY2_WITH_TIMEOUT(seenOn(target), qPrintable(what), kClaimMs);
            } else if (from == QLatin1String("frame")) {
                const QPoint frame = qh::test::placeForeignFrame(web, site.url(tapped ? advert : scripted));
                QVERIFY2(frame.x() >= 0, qPrintable(what));
                if (tapped)
                    tapAt(web->mapTo(window(), frame));
                else
                    qh::test::evaluate(web, QStringLiteral("document.getElementById('qh-foreign').contentWindow"
                                                           ".postMessage('go','*');1"));
                // A foreign frame's script may not send the whole page
                // anywhere without a tap: the engine says so by itself, and
                // the frame's own request is what is waited on then.
                if (tapped)
                    QTRY_VERIFY2_WITH_TIMEOUT(seenOn(target), qPrintable(what), kClaimMs);
                else
                    QTRY_VERIFY2_WITH_TIMEOUT(site.requests().contains(after), qPrintable(what), kClaimMs);
            } else {
                if (tapped) {
                    addLink(web, QStringLiteral("qh-link"), site.url(go));
                    QVERIFY2(tapElement(web, QStringLiteral("#qh-link")), qPrintable(what));
                } else {
                    qh::test::evaluate(web, QStringLiteral("setTimeout(function(){location.href=%1;},0);1")
                                                .arg(qh::test::scriptString(site.url(go))));
                }
                QTRY_VERIFY2_WITH_TIMEOUT(site.requests().contains(go), qPrintable(what), kClaimMs);
            }
            // The link led nowhere: done with loading, the page as it was.
            QTRY_VERIFY2_WITH_TIMEOUT(web && !web->isLoading(), qPrintable(what), kClaimMs);
            disconnect(connection);

            if (target == kAppLink && from == QLatin1String("page")) {
                // The article it names opens in the app, its id as written.
                QTRY_VERIFY2_WITH_TIMEOUT(topPage() != article && topClass() == QLatin1String("QSNTextContentsViewController"),
                                          qPrintable(what), kClaimMs);
                QTRY_VERIFY2_WITH_TIMEOUT(articlesAsked().mid(asked.size()) == QStringList{kLinkedArticle},
                                          qPrintable(articlesAsked().join(QLatin1Char(','))), kClaimMs);
                QCOMPARE(depth(), depthBefore + 1);
                shot(QStringLiteral("weblinks_app_link_opened"));
                QVERIFY(tapBack());
                QTRY_COMPARE_WITH_TIMEOUT(topPage(), article, kClaimMs);
                QVERIFY(waitIdle());
            } else {
                QCOMPARE(articlesAsked(), asked);
            }
            QCOMPARE(topPage(), article);
            QCOMPARE(depth(), depthBefore);
            QVERIFY2(web && web->url() == shown, qPrintable(what));
            QVERIFY2(!web->notice(), qPrintable(what));
            qh::test::evaluate(web, QStringLiteral("['qh-link','qh-foreign'].forEach(function(id){"
                                                   "var e=document.getElementById(id);if(e)e.remove();});1"));
        }
        shot(QStringLiteral("weblinks_%1_%2").arg(from, QString::fromLatin1(QTest::currentDataTag())));
        expectNoOpenerCall();
    }

private Q_SLOTS:

    // A pay link on the wallet's page is read as the page wrote it: a "%"
    // that starts no escape is refused, a "%" escaped as "%25" is paid as
    // that "%", though QUrl hands both over alike.
    void payLinksAreReadAsWritten()
    {
        const qsizetype ordersBefore = qh::AlipayPayment::defaultService()->orders().size();
        QVERIFY(openArticle(kArticleTitle));
        qh::Page *article = topPage();
        const auto pay = [&](const QString &subject) {
            // "赞赏作者" in the article.
            QVERIFY(tapLink(QStringLiteral("Zorfipay")));
            QTRY_VERIFY_WITH_TIMEOUT(topClass() == QLatin1String("QSPayViewController"), kClaimMs);
            qh::WebView *web = waitForWeb();
            QVERIFY(web && waitIdle(60000) && qh::test::pageHas(web, QStringLiteral("a.ali")));
            const QString own = qh::test::evaluate(web, QStringLiteral("document.querySelector('a.ali').href")).toString();
            const QString link = own.left(own.indexOf(QLatin1Char('?')) + 1)
                                 + QStringLiteral("trade_no=T25&subject=%1&total_fee=6.00&sign=x").arg(subject);
            addLink(web, QStringLiteral("qh-pay"), link);
            QVERIFY(tapElement(web, QStringLiteral("#qh-pay")));
        };

        pay(QStringLiteral("%E6%BB%A1100%E5%87%8F10%"));
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(messageTexts().contains(QStringLiteral("订单信息有误，无法支付")), kClaimMs);
        shot(QStringLiteral("weblinks_pay_stray"));
        QCOMPARE(qh::AlipayPayment::defaultService()->orders().size(), ordersBefore);
        // The page closes on the outcome, as on any; the article is there.
        QTRY_COMPARE_WITH_TIMEOUT(topPage(), article, kClaimMs);
        QVERIFY(waitIdle());

        pay(QStringLiteral("%E6%BB%A1100%E5%87%8F10%25"));
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(qh::AlipayPayment::defaultService()->orders().size(), ordersBefore + 1, kClaimMs);
        const QString order = qh::AlipayPayment::defaultService()->orders().constLast();
        QVERIFY2(order.contains(QStringLiteral("subject=\"满100减10%\"")), qPrintable(order));
        QVERIFY2(order.contains(QLatin1String("out_trade_no=\"T25\"")), qPrintable(order));
        shot(QStringLiteral("weblinks_pay_escaped"));
        QVERIFY(server().requests(QStringLiteral("/payment/alipay/pay")).isEmpty());
    }
};

int main(int argc, char **argv)
{
    // The test environment asks for offscreen windows, to which Qt hands
    // no link at all: this test shows its pages on a display of its own.
    xvfb().emplace();
    if (!xvfb()->display().isEmpty()) {
        qputenv("DISPLAY", xvfb()->display());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    // Before anything looks for the opener.
    if (!installOpener())
        qWarning("the stand-in opener could not be made");
    // Its windows ask for the session bus as the app's do.
    qh::SessionBus::launchNone();
    static QTemporaryDir caches;
    if (caches.isValid())
        qh::Profile::keepLibraryCachesIn(caches.path());
    QApplication app(argc, argv);
    TestWebLinks test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_weblinks.moc"
