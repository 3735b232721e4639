// Roads from the "报纸" tab: the day's e-paper, a story and an application
// link opened from it as news text pages; taps land on the links where the
// page shows them.

#include "roadfixture.h"

#include "platform/widgets/webview.h"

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
};

QTEST_MAIN(TestPaperRoads)
#include "tst_paper.moc"
