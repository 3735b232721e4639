// Roads from the "关注" tab: logged out it asks to follow (and to log in),
// logged in it lists the followed authors' articles, which open, keeps them
// when the service refuses a page and ends at a page that is empty; the
// search takes what is typed as it opens and finds articles and accounts;
// the add button opens the circles.

#include "roadfixture.h"
#include "shownrecords.h"

#include "platform/views/appwindow.h"
#include "platform/views/page.h"
#include "platform/views/tableview.h"
#include "platform/widgets/progresshud.h"
#include "support/followingpage.h"
#include "support/login.h"
#include "support/replywaits.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

class TestFollowRoads : public qh::test::RoadTest
{
    Q_OBJECT

private Q_SLOTS:
    void loggedOutAsksToFollowThroughLogin()
    {
        QVERIFY(tapTab(QStringLiteral("关注")));
        QVERIFY(waitForPage(QStringLiteral("QSNHomeViewController")));
        QVERIFY(tapText(QStringLiteral("去关注")));
        QVERIFY(waitForPage(QStringLiteral("QSLoginaViewController")));
        shot(QStringLiteral("follow_login"));
        // "取消" closes it, back where the user was.
        QVERIFY(tapText(QStringLiteral("取消"), 15000, true));
        QVERIFY(waitForPage(QStringLiteral("QSNHomeViewController")));
        QVERIFY(tapTab(QStringLiteral("我的")));
    }

    void followedArticlesOpenAndPage()
    {
        QVERIFY(logIn());
        // A new user follows nobody: the authors are followed from their
        // pages first, reached from "首页". Together they write more than
        // a page of articles.
        QVERIFY(tapTab(QStringLiteral("首页")));
        QVERIFY(waitForPage(QStringLiteral("QSNFoundViewController")));
        for (const QString &author : {QStringLiteral("城市观察员"), QStringLiteral("清和晚报"),
                                      QStringLiteral("美食小当家"), QStringLiteral("科技前沿")}) {
            QVERIFY2(tapText(author), qPrintable(author));
            QVERIFY(waitForPage(QStringLiteral("QSNSpaceViewController")));
            QVERIFY(waitIdle());
            // The follow button acts on the author the space has shown.
            QTRY_VERIFY_WITH_TIMEOUT(inSight(author), 15000);
            QVERIFY(tapText(QStringLiteral("+ 关注"), 15000, true));
            QVERIFY(waitFor(QStringLiteral("已关注"), 15000, true));
            QVERIFY(tapBack());
            QVERIFY(waitForPage(QStringLiteral("QSNFoundViewController")));
        }

        const qsizetype asked = server().requests(QStringLiteral("Subscribe&a=index")).size();
        QVERIFY(tapTab(QStringLiteral("关注")));
        QVERIFY(waitForPage(QStringLiteral("QSNHomeViewController")));
        // Logged in since it last showed: it asks for page 1, once (the
        // refresh coordinator finds the set-up's refresh under way).
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(QStringLiteral("Subscribe&a=index")).size() > asked, 15000);
        QVERIFY(waitIdle());
        QVERIFY(qh::test::repliesHandled());
        QCOMPARE(server().requests(QStringLiteral("Subscribe&a=index")).size(), asked + 1);
        QCOMPARE(server().lastRequest(QStringLiteral("Subscribe&a=index"))->form.value(QStringLiteral("page")),
                 QStringLiteral("1"));
        QList<qh::TableView *> lists = tables();
        QVERIFY(!lists.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(lists.first()->visibleCells().size() > 1, 15000);
        // The refresh is over: the list rests at its top, its header gone.
        QCOMPARE(lists.first()->contentInset().top, 0.0);
        QVERIFY(lists.first()->contentOffset().y() > -0.5);
        shot(QStringLiteral("follow_list"));

        QVERIFY(tap(lists.first()->visibleCells().first()));
        QVERIFY(waitForPage(QStringLiteral("QSNTextContentsViewController")));
        QVERIFY(waitForWeb());
        QVERIFY(waitIdle(60000));
        shot(QStringLiteral("follow_article"));
        QVERIFY(tapBack());
        QVERIFY(waitForPage(QStringLiteral("QSNHomeViewController")));

        // To the end of the first page with the wheel: the next one comes,
        // below it.
        lists = tables();
        QVERIFY(!lists.isEmpty());
        const int firstPage = rowCount(lists.first());
        for (int i = 0; i < 60 && rowCount(lists.first()) <= firstPage; ++i)
            wheelList(-3);
        QTRY_VERIFY_WITH_TIMEOUT(rowCount(lists.first()) > firstPage, 20000);
        QCOMPARE(server().lastRequest(QStringLiteral("Subscribe&a=index"))->form.value(QStringLiteral("page")),
                 QStringLiteral("2"));
        QVERIFY(waitIdle());
        shot(QStringLiteral("follow_paged"));
    }

    void searchFindsArticlesAndAccounts()
    {
        QVERIFY(tapTab(QStringLiteral("关注")));
        QVERIFY(waitForPage(QStringLiteral("QSNHomeViewController")));
        QWidget *search = findNamed(QStringLiteral("icon50_search"));
        QVERIFY(search);
        QVERIFY(tap(search));
        QVERIFY(waitForPage(QStringLiteral("QSNSearchViewController")));
        // Typed at once, without a click on the field: the field has it.
        QVERIFY(activate());
        QTRY_VERIFY_WITH_TIMEOUT(topPage()->isAppeared(), 10000);
        press(Qt::Key_A);
        QTRY_VERIFY_WITH_TIMEOUT(findField(QStringLiteral("a")), 10000);
        press(Qt::Key_Backspace);
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("地铁"));
        QVERIFY(QApplication::focusWidget());
        QCoreApplication::sendEvent(QApplication::focusWidget(), &commit);
        QVERIFY(findField(QStringLiteral("地铁")));
        shot(QStringLiteral("follow_search_typed"));
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(server().lastRequest(QStringLiteral("Doc&a=search")).has_value(), 15000);
        QCOMPARE(server().lastRequest(QStringLiteral("Doc&a=search"))->form.value(QStringLiteral("keyword")),
                 QStringLiteral("地铁"));
        QVERIFY(waitIdle());
        QVERIFY(waitFor(QStringLiteral("市区地铁三号线今日正式开通运营")));
        shot(QStringLiteral("follow_search_articles"));

        QVERIFY(tapText(QStringLiteral("青禾号"), 15000, true));
        QTRY_VERIFY_WITH_TIMEOUT(server().lastRequest(QStringLiteral("Zone&a=search")).has_value(), 15000);
        QVERIFY(waitIdle());
        shot(QStringLiteral("follow_search_accounts"));

        QVERIFY(tapText(QStringLiteral("文章"), 15000, true));
        QWidget *result = scrollTo(QStringLiteral("市区地铁三号线今日正式开通运营"));
        QVERIFY(result);
        QVERIFY(tap(result));
        QVERIFY(waitForPage(QStringLiteral("QSNTextContentsViewController")));
        QVERIFY(waitForWeb());
        QVERIFY(waitIdle(60000));
        shot(QStringLiteral("follow_search_article"));
        QVERIFY(tapBack());
        QVERIFY(waitForPage(QStringLiteral("QSNSearchViewController")));
        QVERIFY(tapText(QStringLiteral("取消"), 15000, true));
        QVERIFY(waitForPage(QStringLiteral("QSNHomeViewController")));
    }

    // A refused page keeps the rows and says why; a page whose "data" is
    // null is there and empty: the end of the feed, which End does not ask
    // for again.
    void refusalKeepsTheRowsAndAnEmptyPageEnds()
    {
        const QString route = QStringLiteral("Subscribe&a=index");
        QVERIFY(logIn());
        server().setReply(route, qh::test::sampleFollowingPage());
        const qsizetype loaded = server().requests(route).size();
        QVERIFY(tapTab(QStringLiteral("关注")));
        QVERIFY(waitForPage(QStringLiteral("QSNHomeViewController")));
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(route).size() > loaded, 20000);
        QVERIFY(waitFor(QStringLiteral("关注的文章 1")));
        QVERIFY(waitIdle());
        QList<qh::TableView *> lists = tables();
        QVERIFY(!lists.isEmpty());
        qh::TableView *list = lists.first();
        QCOMPARE(rowCount(list), 10);

        server().setReply(route, R"({"errcode":3,"errmsg":"服务维护中","data":{}})");
        const qsizetype asked = server().requests(route).size();
        // A tap on the tab in front reloads the page.
        QVERIFY(tapTab(QStringLiteral("关注")));
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(route).size() > asked, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(messageTexts().contains(QStringLiteral("服务维护中")), 20000);
        shot(QStringLiteral("follow_refused"));
        QVERIFY(waitIdle());
        QCOMPARE(rowCount(list), 10);
        QVERIFY(waitFor(QStringLiteral("关注的文章 1")));

        server().setReply(route, R"({"errcode":0,"errmsg":"成功","data":null})");
        // The user waits for the message to go.
        qh::ProgressHud::dismissAll();
        qh::ProgressHud::clearHistory();
        QVERIFY(activate());
        const qsizetype before = server().requests(route).size();
        // The list in front has the keys: End goes to its end, and there
        // asks for the next page.
        QVERIFY(toTheEnd(list));
        press(Qt::Key_End);
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(route).size() > before, 20000);
        QCOMPARE(server().lastRequest(route)->form.value(QStringLiteral("page")), QStringLiteral("2"));
        QVERIFY(waitFor(QStringLiteral("已无更多内容"), 20000, true));
        QVERIFY(waitIdle());
        QCOMPARE(rowCount(list), 10);
        QVERIFY(messageTexts().isEmpty());
        shot(QStringLiteral("follow_end_of_list"));

        // End again asks for nothing: the next request the service sees is
        // the one the tab sends.
        const qsizetype ended = server().requests(route).size();
        press(Qt::Key_End);
        QVERIFY(tapTab(QStringLiteral("关注")));
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(route).size() > ended, 20000);
        QVERIFY(qh::test::repliesHandled());
        QCOMPARE(server().requests(route).size(), ended + 1);
        QCOMPARE(server().lastRequest(route)->form.value(QStringLiteral("page")), QStringLiteral("1"));
        QVERIFY(waitIdle());
    }

    // A tap on the tab right after a refresh's answer, while its band still
    // goes back up, refreshes again: that refresh is over.
    void tapRightAfterARefreshRefreshesAgain()
    {
        const QString route = QStringLiteral("Subscribe&a=index");
        QVERIFY(logIn());
        server().setReply(route, qh::test::sampleFollowingPage());
        QVERIFY(tapTab(QStringLiteral("关注")));
        QVERIFY(waitForPage(QStringLiteral("QSNHomeViewController")));
        QVERIFY(waitFor(QStringLiteral("关注的文章 1")));
        QVERIFY(waitIdle());
        qsizetype asked = server().requests(route).size();
        QVERIFY(tapTab(QStringLiteral("关注")));
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(route).size() > asked, 20000);
        QVERIFY(qh::test::repliesHandled());
        asked = server().requests(route).size();
        QVERIFY(tapTab(QStringLiteral("关注")));
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(route).size() > asked, 20000);
        QVERIFY(waitIdle());
        server().reset();
    }

    // After a refresh one End at the end loads the next page; after a
    // refresh that fails the rows and their paging stay: End asks for the
    // page after those shown, and no record shows twice.
    void endLoadsAfterARefreshAndAfterAFailedOne()
    {
        const QString route = QStringLiteral("Subscribe&a=index");
        auto pageAsked = [&](qsizetype at) { return server().requests(route).at(at).form.value(QStringLiteral("page")); };
        QVERIFY(logIn());
        QVERIFY(qh::test::followAuthors({QStringLiteral("20001"), QStringLiteral("20002"), QStringLiteral("20003"),
                                         QStringLiteral("20004")}));
        qsizetype asked = server().requests(route).size();
        QVERIFY(tapTab(QStringLiteral("关注")));
        QVERIFY(waitForPage(QStringLiteral("QSNHomeViewController")));
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(route).size() > asked, 20000);
        QVERIFY(waitIdle());
        qh::TableView *list = tables().value(0);
        QVERIFY(list);
        QVERIFY(activate());

        // A refresh (a tap on the tab in front), then End at the end, once.
        asked = server().requests(route).size();
        QVERIFY(tapTab(QStringLiteral("关注")));
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(route).size() > asked, 20000);
        QVERIFY(waitIdle());
        const int onePage = rowCount(list);
        QVERIFY(onePage > 0);
        QVERIFY(toTheEnd(list));
        asked = server().requests(route).size();
        press(Qt::Key_End);
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(route).size() > asked, 20000);
        QCOMPARE(pageAsked(asked), QStringLiteral("2"));
        QTRY_VERIFY_WITH_TIMEOUT(rowCount(list) > onePage, 20000);
        QVERIFY(waitIdle());
        const int twoPages = rowCount(list);

        // The refresh fails.
        server().setFault(route, qh::dev::Fault::http500());
        const int told = messagesShown();
        asked = server().requests(route).size();
        QVERIFY(tapTab(QStringLiteral("关注")));
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(route).size() > asked, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(messagesShown() > told, 20000);
        QVERIFY(waitIdle());
        QCOMPARE(rowCount(list), twoPages);
        server().clearFaults();
        qh::ProgressHud::dismissAll();

        QVERIFY(toTheEnd(list));
        asked = server().requests(route).size();
        press(Qt::Key_End);
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(route).size() > asked, 20000);
        QCOMPARE(pageAsked(asked), QStringLiteral("3"));
        QVERIFY(waitIdle());
        QVERIFY(qh::test::repliesHandled());
        QCOMPARE(qh::test::twice(qh::test::shownRecords(topPage())), QStringList());
        shot(QStringLiteral("follow_paged_after_failed_refresh"));
    }

    // A feed shorter than the screen asks for its next page by itself.
    void shortFeedLoadsItsNextPageByItself()
    {
        const QString route = QStringLiteral("Subscribe&a=index");
        QVERIFY(logIn());
        // Three articles: a page, not the end, that leaves room below it.
        server().setReply(route, qh::test::sampleFollowingPage(3));
        const qsizetype asked = server().requests(route).size();
        QVERIFY(tapTab(QStringLiteral("关注")));
        QVERIFY(waitForPage(QStringLiteral("QSNHomeViewController")));
        QVERIFY(waitFor(QStringLiteral("关注的文章 1")));
        // No wheel, no key: the next page is asked for.
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(route).size() > asked + 1, 20000);
        QCOMPARE(server().requests(route).at(asked + 1).form.value(QStringLiteral("page")), QStringLiteral("2"));
        server().reset();
        QVERIFY(waitIdle());
    }

    void addButtonOpensTheCircles()
    {
        QVERIFY(tapTab(QStringLiteral("关注")));
        QVERIFY(waitForPage(QStringLiteral("QSNHomeViewController")));
        QWidget *add = findNamed(QStringLiteral("icon50_adduser"));
        QVERIFY(add);
        QVERIFY(tap(add));
        QVERIFY(waitForPage(QStringLiteral("QSNCircleViewController")));
        QVERIFY(waitIdle());
        shot(QStringLiteral("follow_circles"));
        QVERIFY(tapBack());
        QVERIFY(waitForPage(QStringLiteral("QSNHomeViewController")));
    }
};

QTEST_MAIN(TestFollowRoads)
#include "tst_follow.moc"
