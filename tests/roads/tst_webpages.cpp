// Web pages as a user meets them: the first of the run takes the keys at
// once, each says that it loads until its page has come (the server holds
// the page back here), one covered by another web page comes back where the
// user was, and a follow tapped in an article while logged out goes out
// after the login.

#include "roadfixture.h"

#include "core/appuserinformation.h"
#include "reading/article/qsntextcontentsviewcontroller.h"
#include "ui/qsresetview.h"
#include "platform/views/page.h"
#include "platform/views/appwindow.h"
#include "platform/views/tableview.h"
#include "platform/widgets/webview.h"
#include "support/webwaits.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QWindow>

#include <utility>

namespace {
// The "首页" row of the article most roads here open.
const QString kWalkingRoutes = QStringLiteral("周末去哪儿:城郊五条徒步路线推荐");
} // namespace

class TestWebPagesRoads : public qh::test::RoadTest
{
    Q_OBJECT

    // Where the page is scrolled to, in CSS pixels (-1 when it does not say).
    int scrollY(qh::WebView *web)
    {
        const QVariant y = qh::test::evaluate(web, QStringLiteral("Math.round(window.scrollY)"));
        return y.isValid() ? y.toInt() : -1;
    }
    // Where the page comes to rest after a scroll it animates.
    int restingScrollY(qh::WebView *web)
    {
        int last = scrollY(web);
        // Two reads a poll apart that agree; the caller checks the value.
        (void)QTest::qWaitFor([&] { return std::exchange(last, scrollY(web)) == last; }, 10000);
        return last;
    }
    // The sign over a web view that has not shown its page yet.
    static QWidget *loadingSign(qh::WebView *web)
    {
        auto *sign = web->findChild<QWidget *>(QStringLiteral("qh_web_engine_starting"));
        return sign && sign->isVisible() ? sign : nullptr;
    }
    // The web view of the page in front, as soon as there is one.
    qh::WebView *frontWebView()
    {
        qh::WebView *found = nullptr;
        // The caller checks what was found.
        (void)QTest::qWaitFor(
            [&] {
                qh::Page *top = topPage();
                const QList<qh::WebView *> views = top ? top->findChildren<qh::WebView *>() : QList<qh::WebView *>();
                for (qh::WebView *view : views) {
                    if (view->isVisible())
                        found = view;
                }
                return found != nullptr;
            },
            20000);
        return found;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(prepare());
        QVERIFY(launch());
        // As the window manager makes it: active, without a click.
        QVERIFY(activate());
    }

    // The run's first web page, an article opened from "首页" by a click:
    // Page Down and the arrows move it at once, as on every later page.
    // Runs first: only the first web page of a run starts the engine.
    void firstArticleOfTheRunTakesTheKeys()
    {
        qh::WebView *web = openArticle(kWalkingRoutes);
        QVERIFY(web);
        QVERIFY(qh::test::pagePainted(web));
        QCOMPARE(scrollY(web), 0);
        press(Qt::Key_PageDown);
        QTRY_VERIFY_WITH_TIMEOUT(scrollY(web) > 100, 10000);
        int y = restingScrollY(web);
        press(Qt::Key_Down);
        QTRY_VERIFY_WITH_TIMEOUT(scrollY(web) > y, 10000);
        y = restingScrollY(web);
        press(Qt::Key_Up);
        QTRY_VERIFY_WITH_TIMEOUT(scrollY(web) < y, 10000);
        shot(QStringLiteral("web_first_article_keys"));
    }

    // A menu page of "我的" whose server is slow: the page says that it
    // loads, not a plain white page, until the page has come.
    void menuPageSaysItLoadsUntilItsPageComes()
    {
        QVERIFY(logIn());
        QVERIFY(waitIdle());
        // The wallet first: the engine's first page of the run always said
        // that it loads; the page after it is one of the later ones.
        QWidget *wallet = scrollTo(QStringLiteral("我的钱包"), 40, false, true);
        QVERIFY(wallet);
        QVERIFY(tap(wallet));
        QVERIFY(waitForPage(QStringLiteral("QSNMessageViewController")));
        QVERIFY(waitForWeb());
        QVERIFY(waitIdle(60000));
        QVERIFY(tapBack());
        QVERIFY(waitForPage(QStringLiteral("QSNMyViewController")));
        QVERIFY(waitIdle());
        server().setFault(QStringLiteral("/static/index.html"), qh::dev::Fault::stall());
        QWidget *row = scrollTo(QStringLiteral("青禾活动"), 40, false, true);
        QVERIFY(row);
        QVERIFY(tap(row));
        QVERIFY(waitForPage(QStringLiteral("QSNMessageViewController")));
        qh::WebView *web = frontWebView();
        QVERIFY(web);
        QTRY_VERIFY_WITH_TIMEOUT(server().lastRequest(QStringLiteral("/static/index.html")).has_value(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(loadingSign(web), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(topPage()->isAppeared(), 10000);
        QCOMPARE(loadingSign(web)->geometry(), web->rect());
        shot(QStringLiteral("web_menu_page_loading"));
    }

    // The live watching page, its page held back by the server likewise.
    void livePageSaysItLoadsUntilItsPageComes()
    {
        server().setFault(QStringLiteral("/static/live.html"), qh::dev::Fault::stall());
        QVERIFY(tapTab(QStringLiteral("首页")));
        QVERIFY(waitForPage(QStringLiteral("QSNFoundViewController")));
        QWidget *live = findNamed(QStringLiteral("icon50_zhibo"));
        QVERIFY(live);
        // The list's reply comes after the page has come in, as on a slow line.
        server().setFault(QStringLiteral("LVB&a=live"), qh::dev::Fault::hold());
        QVERIFY(tap(live));
        QVERIFY(waitForPage(QStringLiteral("QSLiveListViewController")));
        QH_TRY_VERIFY(server().lastRequest(QStringLiteral("LVB&a=live")).has_value(), qh::test::kCertainMs);
        const QList<qh::TableView *> lists = tables();
        QVERIFY(!lists.isEmpty());
        server().setFault(QStringLiteral("LVB&a=live"), qh::dev::Fault());
        QH_TRY_VERIFY(lists.first()->cellForRow({0, 0}), qh::test::kCertainMs);
        QVERIFY(tap(lists.first()->cellForRow({0, 0})));
        qh::WebView *web = frontWebView();
        QVERIFY(web);
        QTRY_VERIFY_WITH_TIMEOUT(server().lastRequest(QStringLiteral("/static/live.html")).has_value(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(loadingSign(web), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(topPage()->isAppeared(), 10000);
        QCOMPARE(loadingSign(web)->geometry(), web->rect());
        shot(QStringLiteral("web_live_page_loading"));
    }

    // An article whose record names no page the app may show, or one that
    // cannot come: the cover that said it loads goes, and the page says
    // why instead of loading for ever.
    void anArticleThatCannotLoadSaysSo_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("said"); // the web view's notice
        const QString refused = QStringLiteral("无法打开这个网页地址");
        QTest::newRow("local file") << "file:///etc/hostname" << refused;
        QTest::newRow("script") << "javascript:alert(1)" << refused;
        QTest::newRow("another app's scheme") << "vnd.x://open?item=7" << refused;
        QTest::newRow("empty") << "" << refused;
        QTest::newRow("no URL at all") << "正文见附件" << refused;
        QTest::newRow("a server that is not there")
            << "http://127.0.0.1:1/article.html" << QStringLiteral("网页加载失败\n轻点重新加载");
    }
    void anArticleThatCannotLoadSaysSo()
    {
        QFETCH(QString, url);
        QFETCH(QString, said);
        const QJsonObject record{{QStringLiteral("docid"), QStringLiteral("1003")},
                                 {QStringLiteral("title"), QStringLiteral("周末去哪儿")},
                                 {QStringLiteral("author"), QStringLiteral("青禾出行")},
                                 {QStringLiteral("uid"), QStringLiteral("20003")},
                                 {QStringLiteral("url"), url},
                                 {QStringLiteral("replyneed"), QStringLiteral("1")},
                                 {QStringLiteral("replystat"), QStringLiteral("1")},
                                 {QStringLiteral("replycount"), 0}};
        const QJsonObject reply{{QStringLiteral("errcode"), 0}, {QStringLiteral("errmsg"), QStringLiteral("成功")},
                                {QStringLiteral("data"), record}};
        server().setReply(QStringLiteral("Doc&a=info"), QJsonDocument(reply).toJson(QJsonDocument::Compact));
        QVERIFY(tapTab(QStringLiteral("首页")));
        QVERIFY(waitForPage(QStringLiteral("QSNFoundViewController")));
        QWidget *row = scrollTo(kWalkingRoutes);
        QVERIFY(row);
        QVERIFY(tap(row));
        QVERIFY(waitForPage(QStringLiteral("QSNTextContentsViewController")));
        auto *article = qobject_cast<QSNTextContentsViewController *>(topPage());
        QVERIFY(article && article->loadingBackgroundView());
        qh::WebView *web = frontWebView();
        QVERIFY(web);
        QTRY_VERIFY_WITH_TIMEOUT(server().lastRequest(QStringLiteral("Doc&a=info")).has_value(), 30000);
        // The answer comes at once; what the page makes of it, as soon.
        QTRY_VERIFY_WITH_TIMEOUT(article->loadingBackgroundView()->isHidden(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!web->isLoading() && topPage()->isAppeared(), 10000);
        QVERIFY(busy().isEmpty());
        // What the window shows where the article would be is the notice.
        QVERIFY(web->notice() && web->notice()->isVisible());
        QCOMPARE(web->notice()->findChild<QLabel *>()->text(), said);
        QWidget *hit = window()->childAt(centreOf(web));
        QVERIFY2(hit && (hit == web->notice() || web->notice()->isAncestorOf(hit)),
                 hit ? hit->metaObject()->className() : "nothing");
        QString name = QStringLiteral("web_article_cannot_load_") + QString::fromLatin1(QTest::currentDataTag());
        name.replace(QLatin1Char(' '), QLatin1Char('_')).remove(QLatin1Char('\''));
        shot(name);
        // The reader goes back as from any article.
        QVERIFY(tapBack());
        QVERIFY(waitForPage(QStringLiteral("QSNFoundViewController")));
    }

    // The article after the pay page its link opened: back where the user
    // had read to.
    void articleComesBackWhereTheUserWas()
    {
        qh::WebView *article = nullptr;
        QPoint payLink;
        const int readTo = readDownToThePayLink(&article, &payLink);
        QVERIFY(article);
        shot(QStringLiteral("web_article_read_down"));
        tapAt(payLink);
        QVERIFY(waitForPage(QStringLiteral("QSPayViewController")));
        QVERIFY(waitForWeb());
        QVERIFY(waitIdle(60000));
        QVERIFY(tapBack());
        QVERIFY(waitForPage(QStringLiteral("QSNTextContentsViewController")));
        QTRY_VERIFY_WITH_TIMEOUT(topPage()->isAppeared(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(scrollY(article), readTo, 10000);
        shot(QStringLiteral("web_article_back_from_pay"));
    }

    // The comment sheet opened over the article and closed unsent: the
    // article stays where it was read to.
    void articleStaysWhereItWasUnderTheCommentSheet()
    {
        QVERIFY(logIn());
        qh::WebView *article = nullptr;
        QPoint payLink;
        const int readTo = readDownToThePayLink(&article, &payLink);
        QVERIFY(article);
        QVERIFY(tapText(QStringLiteral("写评论")));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QPlainTextEdit *>(QApplication::focusWidget()), 10000);
        QTest::keyClick(window()->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!qobject_cast<QPlainTextEdit *>(QApplication::focusWidget()), 10000);
        QVERIFY(waitIdle());
        QCOMPARE(scrollY(article), readTo);
        shot(QStringLiteral("web_article_after_comment_sheet"));
    }

    // "+ 关注" in an article while logged out: the login page comes; after
    // the login the article opens afresh, the follow goes out with the new
    // session and is answered, the user is told, and the page shows the
    // author followed.
    void followTappedLoggedOutGoesOutAfterTheLogin()
    {
        qh::WebView *web = openArticle(kWalkingRoutes);
        QVERIFY(web);
        QPointer<qh::Page> asked = topPage();
        QCOMPARE(qh::test::evaluate(web, QStringLiteral("document.getElementById('follow').textContent")).toString(),
                 QStringLiteral("+ 关注"));
        const QPoint follow = qh::test::elementCentre(web, QStringLiteral("#follow"));
        QVERIFY(follow != QPoint(-1, -1));
        tapAt(web->mapTo(window(), follow));
        QVERIFY(waitForPage(QStringLiteral("QSLoginaViewController")));
        QTRY_VERIFY_WITH_TIMEOUT(topPage()->isAppeared(), 10000);
        QVERIFY(server().requests(QStringLiteral("Zone&a=follow")).isEmpty());

        QVERIFY(tapText(QStringLiteral("请输入手机号码")));
        type(QStringLiteral("13800000000"));
        QVERIFY(tapText(QStringLiteral("请输入密码")));
        type(QStringLiteral("123456"));
        QWidget *logIn = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((logIn = findButton(QStringLiteral("登录"))) != nullptr, 15000);
        // The follow's answer is slow to come.
        server().setFault(QStringLiteral("Zone&a=follow"), qh::dev::Fault::hold());
        QVERIFY(tap(logIn));

        // The article again, a fresh page for the new session.
        QTRY_VERIFY_WITH_TIMEOUT(!asked, 30000);
        QVERIFY(waitForPage(QStringLiteral("QSNTextContentsViewController")));
        QVERIFY(AppUserInformation::isLogin());
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(QStringLiteral("Zone&a=follow")).size(), 1, 30000);
        const auto sent = server().lastRequest(QStringLiteral("Zone&a=follow"));
        QCOMPARE(sent->form.value(QStringLiteral("uid")), QStringLiteral("20002"));
        QCOMPARE(sent->form.value(QStringLiteral("token")), AppUserInformation::shareUserInformation()->GetToken());
        // The article does not wait for that answer.
        web = waitForWeb();
        QVERIFY(web);
        QVERIFY(qh::test::pageLoaded(web, QStringLiteral("article.html")));
        QVERIFY(!find(QStringLiteral("正在加载…")));
        QVERIFY(server().requests(QStringLiteral("Zone&a=follow")).size() == 1
                && !messageTexts().contains(QStringLiteral("关注成功")));
        // Answered, the user told as for any follow, and the page shows it.
        QCOMPARE(server().releaseHeld(QStringLiteral("Zone&a=follow")), 1);
        QTRY_VERIFY_WITH_TIMEOUT(messageTexts().contains(QStringLiteral("关注成功")), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(
            qh::test::evaluate(web, QStringLiteral("document.getElementById('follow').textContent")).toString(),
            QStringLiteral("已关注"), 30000);
        QVERIFY(qh::test::pageLoaded(web, QStringLiteral("article.html")));
        server().clearFaults();
        QVERIFY(waitIdle(60000));
        shot(QStringLiteral("web_article_followed_after_login"));
    }

private:
    // Opens the article with the pay link and scrolls it there, as a reader
    // would; where it is scrolled to, and where the link shows.
    int readDownToThePayLink(qh::WebView **article, QPoint *payLink)
    {
        qh::WebView *web = openArticle(kWalkingRoutes);
        if (!web)
            return -1;
        const QPoint at = qh::test::linkCentre(web, QStringLiteral("Zorfipay"));
        if (at == QPoint(-1, -1))
            return -1;
        const int y = scrollY(web);
        if (y <= 100) {
            qWarning("the article is not scrolled down (%d)", y);
            return -1;
        }
        *article = web;
        *payLink = web->mapTo(window(), at);
        return y;
    }
};

QTEST_MAIN(TestWebPagesRoads)
#include "tst_webpages.moc"
