// Roads from the "首页" tab: the headline slides, the feed, the author row
// and its "更多", the topic row and the topic list, the live-list and
// scanner buttons, and back again by the back button, a swipe and keys.

#include "roadfixture.h"

#include "platform/views/navigationstack.h"
#include "platform/views/page.h"
#include "platform/views/tableview.h"
#include "shell/qsntabbarcontroller.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

class TestHomeRoads : public qh::test::RoadTest
{
    Q_OBJECT

    // The "更多 ›" of the section header titled `title`.
    QWidget *moreOf(const QString &title)
    {
        QWidget *header = waitFor(title, 15000, true);
        if (!header || !header->parentWidget())
            return nullptr;
        for (QAbstractButton *button : header->parentWidget()->findChildren<QAbstractButton *>()) {
            if (button->text().contains(QStringLiteral("更多")) && button->isVisible())
                return button;
        }
        return nullptr;
    }

    // On "首页" with its rows shown and nothing loading.
    void atHome()
    {
        QVERIFY(tapTab(QStringLiteral("首页")));
        QVERIFY(waitForPage(QStringLiteral("QSNFoundViewController")));
        // Scrolled down by an earlier road: back to the top by the wheel (a
        // tap on the tab in front reloads the page where it is).
        QVERIFY(scrollTo(QStringLiteral("自媒体"), 80, true, true));
        qh::TableView *list = tables().value(0);
        QVERIFY(list);
        for (int i = 0; i < 20 && list->contentOffset().y() > list->minimumOffset().y() + 0.5; ++i)
            wheelList(1);
        QTRY_COMPARE_WITH_TIMEOUT(list->contentOffset().y(), list->minimumOffset().y(), 15000);
        QVERIFY(waitIdle());
    }

    // Back to "首页" by the back button, its sections painted again.
    void backHome(const QString &shotName)
    {
        QVERIFY(tapBack());
        QVERIFY(waitForPage(QStringLiteral("QSNFoundViewController")));
        QVERIFY(waitIdle());
        QVERIFY(!tables().isEmpty());
        shot(shotName);
    }

private Q_SLOTS:
    void feedRowOpensItsArticle()
    {
        atHome();
        shot(QStringLiteral("home_top"));
        QWidget *row = scrollTo(QStringLiteral("本地科技企业发布新一代智能家居平台"));
        QVERIFY(row);
        shot(QStringLiteral("home_scrolled"));
        QVERIFY(tap(row));
        QVERIFY(waitForPage(QStringLiteral("QSNTextContentsViewController")));
        QVERIFY(waitIdle(60000));
        QTRY_VERIFY_WITH_TIMEOUT(server().lastRequest(QStringLiteral("/static/article.html")).has_value(), 60000);
        shot(QStringLiteral("home_article"));
        backHome(QStringLiteral("home_after_article"));
    }

    void slideOpensItsArticle()
    {
        atHome();
        QList<QWidget *> slides;
        for (QWidget *w : topPage()->findChildren<QWidget *>()) {
            if (QString::fromLatin1(w->metaObject()->className()) == QLatin1String("QSNADSlideView") && w->isVisible())
                slides << w;
        }
        QCOMPARE(slides.size(), 1);
        QVERIFY(tap(slides.first()));
        QVERIFY(waitForPage(QStringLiteral("QSNTextContentsViewController")));
        QVERIFY(waitIdle(60000));
        shot(QStringLiteral("home_slide_article"));
        backHome(QStringLiteral("home_after_slide"));
    }

    void authorOpensTheAuthorSpace()
    {
        atHome();
        QVERIFY(tapText(QStringLiteral("城市观察员")));
        QVERIFY(waitForPage(QStringLiteral("QSNSpaceViewController")));
        QVERIFY(waitIdle());
        shot(QStringLiteral("home_author_space"));
        QVERIFY(!tables().isEmpty());
        wheelList(-3);
        QVERIFY(waitIdle());
        shot(QStringLiteral("home_author_space_wheeled"));
        backHome(QStringLiteral("home_after_space"));
    }

    void moreAuthorsOpensTheCircles()
    {
        atHome();
        QWidget *more = moreOf(QStringLiteral("自媒体"));
        QVERIFY(more);
        QVERIFY(tap(more));
        QVERIFY(waitForPage(QStringLiteral("QSNCircleViewController")));
        QVERIFY(waitIdle());
        shot(QStringLiteral("home_circles"));
        backHome(QStringLiteral("home_after_circles"));
    }

    void topicOpensTheTopicPage()
    {
        atHome();
        QVERIFY(tapText(QStringLiteral("地铁新线"), 15000, true));
        QVERIFY(waitForPage(QStringLiteral("QSNThemeViewController")));
        QVERIFY(waitIdle());
        shot(QStringLiteral("home_topic_page"));
        backHome(QStringLiteral("home_after_topic"));
    }

    void moreTopicsOpensTheListAndATopic()
    {
        atHome();
        QWidget *more = moreOf(QStringLiteral("热门话题"));
        QVERIFY(more);
        QVERIFY(tap(more));
        QVERIFY(waitForPage(QStringLiteral("QSNThemeListViewController")));
        QVERIFY(waitIdle());
        shot(QStringLiteral("home_topic_list"));
        const QList<qh::TableView *> lists = tables();
        QVERIFY(!lists.isEmpty());
        qh::TableView *list = lists.first();
        QVERIFY(list->visibleCells().size() > 0);
        // The first row, where the user's finger lands.
        QVERIFY(tap(list->visibleCells().first()));
        QVERIFY(waitForPage(QStringLiteral("QSNThemeViewController")));
        QVERIFY(waitIdle());
        shot(QStringLiteral("home_topic_list_topic"));
        QVERIFY(tapBack());
        QVERIFY(waitForPage(QStringLiteral("QSNThemeListViewController")));
        backHome(QStringLiteral("home_after_topic_list"));
    }

    void liveButtonOpensTheLiveList()
    {
        atHome();
        QWidget *live = findNamed(QStringLiteral("icon50_zhibo"));
        QVERIFY(live);
        QVERIFY(tap(live));
        QVERIFY(waitForPage(QStringLiteral("QSLiveListViewController")));
        QVERIFY(waitIdle());
        shot(QStringLiteral("home_live_list"));
        backHome(QStringLiteral("home_after_live_list"));
    }

    // The scanner from the bar button, and back.
    void scannerOpensAndGoesBack()
    {
        atHome();
        QWidget *scan = findNamed(QStringLiteral("icon50_shao"));
        QVERIFY(scan);
        // It answers two seconds after the page loaded.
        QTRY_VERIFY_WITH_TIMEOUT(scan->isEnabled(), 10000);
        QVERIFY(tap(scan));
        QVERIFY(waitForPage(QStringLiteral("QSNScanCodeViewController")));
        shot(QStringLiteral("home_scanner"));
        // Without a camera the page offers to read a picture instead.
        QVERIFY(waitFor(QStringLiteral("识别图片中的二维码"), 15000));
        backHome(QStringLiteral("home_after_scanner"));
    }

    void swipeBackFromATopicPage()
    {
        atHome();
        QVERIFY(tapText(QStringLiteral("老城记忆"), 15000, true));
        QVERIFY(waitForPage(QStringLiteral("QSNThemeViewController")));
        QVERIFY(waitIdle());
        swipeBack();
        QVERIFY(waitForPage(QStringLiteral("QSNFoundViewController")));
        QCOMPARE(depth(), 1);
        QVERIFY(waitFor(QStringLiteral("自媒体"), 15000, true));
        shot(QStringLiteral("home_after_swipe"));
    }

    // A vertical wheel over the sideways author row scrolls the page, not
    // the row.
    void wheelOverTheAuthorRowScrollsThePage()
    {
        atHome();
        qh::TableView *list = tables().value(0);
        QVERIFY(list);
        QWidget *author = waitFor(QStringLiteral("城市观察员"));
        QVERIFY(author);
        const qreal before = list->contentOffset().y();
        wheelOver(author, -2);
        QTRY_VERIFY_WITH_TIMEOUT(list->contentOffset().y() > before, 15000);
        shot(QStringLiteral("home_wheel_over_authors"));
    }

    void wheelPagesTheFeed()
    {
        atHome();
        const QList<qh::TableView *> lists = tables();
        QVERIFY(!lists.isEmpty());
        qh::TableView *list = lists.first();
        const QString route = QStringLiteral("Discover&a=index");
        const int firstPage = rowCount(list);
        // Down to the end: the second page comes, below the first.
        auto pageBelow = [&](int shown) {
            for (int i = 0; i < 60 && rowCount(list) <= shown; ++i)
                wheelList(-3);
            return QTest::qWaitFor([&] { return rowCount(list) > shown; }, 20000);
        };
        QVERIFY(pageBelow(firstPage));
        QVERIFY(waitIdle());
        const int twoPages = rowCount(list);
        QCOMPARE(server().lastRequest(route)->form.value(QStringLiteral("page")), QStringLiteral("2"));
        shot(QStringLiteral("home_paged"));
        // A tap on the tab that shows reloads the page, from its first page.
        const qsizetype asked = server().requests(route).size();
        QVERIFY(tapTab(QStringLiteral("首页")));
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(route).size() > asked, 20000);
        QCOMPARE(server().requests(route).at(asked).form.value(QStringLiteral("page")), QStringLiteral("1"));
        QVERIFY(waitIdle());
        QTRY_COMPARE_WITH_TIMEOUT(rowCount(list), firstPage, 15000);
        QCOMPARE(depth(), 1);
        shot(QStringLiteral("home_retapped"));
        // Paging starts again from the second page, not after the last one.
        QVERIFY(pageBelow(firstPage));
        QVERIFY(waitIdle());
        QCOMPARE(server().lastRequest(route)->form.value(QStringLiteral("page")), QStringLiteral("2"));
        QCOMPARE(rowCount(list), twoPages);
    }
};

QTEST_MAIN(TestHomeRoads)
#include "tst_home.moc"
