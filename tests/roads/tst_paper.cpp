// Roads from the "报纸" tab: the day's e-paper, a story and an application
// link opened from it as news text pages; taps land on the links where the
// page shows them.

#include "roadfixture.h"

#include "pageparts/share/qsnshareview.h"
#include "platform/views/appwindow.h"
#include "platform/views/page.h"
#include "platform/views/tabbar.h"
#include "platform/widgets/webview.h"
#include "shell/qsntabbarcontroller.h"
#include "support/waits.h"

#include <QTest>

class TestPaperRoads : public qh::test::RoadTest
{
    Q_OBJECT

    void atPaper()
    {
        QVERIFY(tapTab(QStringLiteral("报纸")));
        QVERIFY(waitForPage(QStringLiteral("QSNNewspaperController")));
        qh::WebView *web = waitForWeb();
        QVERIFY(web);
        QVERIFY(web->url().path().startsWith(QStringLiteral("/ipaper")));
        QVERIFY(waitIdle(60000));
    }

private Q_SLOTS:
    void storyOpensAsNewsText()
    {
        atPaper();
        shot(QStringLiteral("paper_front"));
        QVERIFY(tapLink(QStringLiteral("content_2001")));
        QVERIFY(waitForPage(QStringLiteral("QSNNewsTextController"), 30000));
        QVERIFY(waitForWeb());
        QVERIFY(waitIdle(60000));
        shot(QStringLiteral("paper_story"));
        QVERIFY(tapBack());
        QVERIFY(waitForPage(QStringLiteral("QSNNewspaperController")));
        shot(QStringLiteral("paper_after_story"));
    }

    // The site's application links open as news text pages too: the tab
    // opens every link it lets through that way.
    void appLinkOpensAsNewsText()
    {
        atPaper();
        QVERIFY(tapLink(QStringLiteral("app_weather")));
        QVERIFY(waitForPage(QStringLiteral("QSNNewsTextController"), 30000));
        qh::WebView *web = waitForWeb();
        QVERIFY(web);
        QVERIFY(web->url().path().endsWith(QStringLiteral("app_weather.html")));
        QVERIFY(waitIdle(60000));
        shot(QStringLiteral("paper_app_link"));
        QVERIFY(tapBack());
        QVERIFY(waitForPage(QStringLiteral("QSNNewspaperController")));
    }

    // The share button asks the web page what it shows, and the panel
    // comes with the answer. A user who went to another tab meanwhile gets
    // no panel over the page in front there (it would take the keys typed
    // into a login sliding in); back on the paper, a share opens it.
    void shareAnsweredAfterLeavingOpensNothing()
    {
        atPaper();
        qh::WebView *web = waitForWeb();
        QVERIFY(web);
        QWidget *share = topPage()->rightBarItem();
        QVERIFY(share);
        QH_TRY_VERIFY(share->isEnabled(), qh::test::kCertainMs);
        QSNShareView *panel = QSNShareView::shareManager();
        QVERIFY(!panel->isShown());
        const QStringList titles = QSNTabBarController::titles();
        qh::TabBar *bar = tabs()->tabBar();
        const QPoint following = bar->mapTo(static_cast<QWidget *>(window()), bar->itemRect(int(titles.indexOf(QStringLiteral("关注")))).center());
        // Both taps in one turn: the page cannot answer in between.
        QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, centreOf(share));
        QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, following);
        QCOMPARE(topClass(), QStringLiteral("QSNHomeViewController"));
        // The page answers in the order it was asked.
        bool answered = false;
        web->evaluateScript(QStringLiteral("1"), [&answered](const QVariant &) { answered = true; });
        QH_TRY_VERIFY(answered, qh::test::kCertainMs);
        QVERIFY(qh::test::nextTurn());
        shot(QStringLiteral("paper_share_after_leaving"));
        QVERIFY(!panel->isShown());

        QVERIFY(tapTab(QStringLiteral("报纸")));
        QVERIFY(waitForPage(QStringLiteral("QSNNewspaperController")));
        QVERIFY(tap(share));
        QH_TRY_VERIFY(panel->isShown(), qh::test::kCertainMs);
        press(Qt::Key_Escape);
        QH_TRY_VERIFY(!panel->isShown(), qh::test::kCertainMs);
    }
};

QTEST_MAIN(TestPaperRoads)
#include "tst_paper.moc"
