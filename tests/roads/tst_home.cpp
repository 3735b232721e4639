// Roads from the "首页" tab: the headline slides, the feed, the author row
// and its "更多", the topic row and the topic list, the live-list and
// scanner buttons, and back again by the back button, a swipe and keys;
// a refused reply and an empty page past the end.

#include "roadfixture.h"
#include "shownrecords.h"

#include "platform/base/clock.h"
#include "platform/views/appwindow.h"
#include "platform/views/navigationstack.h"
#include "platform/views/page.h"
#include "platform/views/tableview.h"
#include "core/appuserinformation.h"
#include "core/qsnchange.h"
#include "pageparts/rows/qsntableviewcell.h"
#include "ui/rowkit.h"
#include "shell/qsntabbarcontroller.h"
#include "support/replywaits.h"
#include "support/wheelinput.h"
#include "ui/trkpaging.h"
#include "ui/trkrefresh.h"
#include "ui/uiscrollviewtrkrefresh.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScopeGuard>
#include <QTest>
#include <QWindow>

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
        QH_TRY_VERIFY(server().lastRequest(QStringLiteral("/static/article.html")).has_value(), 60000);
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

    // A refusal keeps what the page shows and says why, whatever its "data".
    void refusalKeepsTheRowsAndSaysWhy_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("screen");
        QTest::newRow("data {}") << QByteArray("{}") << QStringLiteral("home_refused_object");
        QTest::newRow("data []") << QByteArray("[]") << QStringLiteral("home_refused_list");
        QTest::newRow("data text") << QByteArray(R"("x")") << QStringLiteral("home_refused_text");
        QTest::newRow("data null") << QByteArray("null") << QStringLiteral("home_refused_null");
        QTest::newRow("data 0") << QByteArray("0") << QStringLiteral("home_refused_number");
    }

    void refusalKeepsTheRowsAndSaysWhy()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, screen);
        atHome();
        qh::TableView *list = tables().value(0);
        QVERIFY(list);
        const int rows = rowCount(list);
        QVERIFY(rows > 2);
        const QString route = QStringLiteral("Discover&a=index");
        server().setReply(route, R"({"errcode":3,"errmsg":"服务维护中","data":)" + data + "}");
        const qsizetype asked = server().requests(route).size();
        // A tap on the tab in front reloads the page.
        QVERIFY(tapTab(QStringLiteral("首页")));
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(route).size() > asked, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(messageTexts().contains(QStringLiteral("服务维护中")), 20000);
        shot(screen);
        QVERIFY(waitIdle());
        QCOMPARE(rowCount(list), rows);
        QVERIFY(waitFor(QStringLiteral("城市观察员")));
        QVERIFY(waitFor(QStringLiteral("地铁新线"), 15000, true));
    }

    // After a refresh that fails the rows and their paging stay: End at the
    // end asks for the page after those shown, and no record shows twice.
    void failedRefreshPagesOnFromTheRows_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("http 500") << 0;
        QTest::newRow("refusal") << 1;
        QTest::newRow("not json") << 2;
    }

    void failedRefreshPagesOnFromTheRows()
    {
        QFETCH(int, fault);
        atHome();
        QVERIFY(activate());
        qh::TableView *list = tables().value(0);
        QVERIFY(list);
        const QString route = QStringLiteral("Discover&a=index");
        auto pageAsked = [&](qsizetype at) { return server().requests(route).at(at).form.value(QStringLiteral("page")); };
        // Two pages shown.
        const int onePage = rowCount(list);
        qsizetype asked = server().requests(route).size();
        QVERIFY(toTheEnd(list));
        press(Qt::Key_End);
        QTRY_VERIFY_WITH_TIMEOUT(rowCount(list) > onePage, 20000);
        QVERIFY(waitIdle());
        QCOMPARE(pageAsked(asked), QStringLiteral("2"));
        const int twoPages = rowCount(list);

        const qh::dev::Fault faults[] = {qh::dev::Fault::http500(), qh::dev::Fault::errorCode(3, QStringLiteral("服务维护中")),
                                         qh::dev::Fault::notJson()};
        server().setFault(route, faults[fault]);
        const int told = messagesShown();
        asked = server().requests(route).size();
        // A tap on the tab in front refreshes the page.
        QVERIFY(tapTab(QStringLiteral("首页")));
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(route).size() > asked, 20000);
        QCOMPARE(pageAsked(asked), QStringLiteral("1"));
        QTRY_VERIFY_WITH_TIMEOUT(messagesShown() > told, 20000);
        QVERIFY(waitIdle());
        QCOMPARE(rowCount(list), twoPages);

        server().clearFaults();
        asked = server().requests(route).size();
        QVERIFY(toTheEnd(list));
        press(Qt::Key_End);
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(route).size() > asked, 20000);
        QCOMPARE(pageAsked(asked), QStringLiteral("3"));
        QTRY_VERIFY_WITH_TIMEOUT(rowCount(list) > twoPages, 20000);
        QVERIFY(waitIdle());
        shot(QStringLiteral("home_paged_after_failed_refresh"));
        QCOMPARE(qh::test::twice(qh::test::shownRecords(topPage())), QStringList());
    }

    // End at the end while the band of a refresh that has its answer still
    // goes back up: the next page is asked for at once, once, and its rows
    // come below the fresh first page; the band going up asks for nothing
    // more. The band is held up by the clock standing still.
    void endWhileTheBandGoesUpLoadsOnce()
    {
        atHome();
        QVERIFY(activate());
        qh::TableView *list = tables().value(0);
        QVERIFY(list);
        const QString route = QStringLiteral("Discover&a=index");
        auto pagesAsked = [&](qsizetype from) {
            QStringList pages;
            const auto all = server().requests(route);
            for (qsizetype i = from; i < all.size(); ++i)
                pages << all.at(i).form.value(QStringLiteral("page"));
            return pages;
        };
        QVERIFY(toTheEnd(list));
        const int onePage = rowCount(list);

        qh::Clock *clock = qh::Clock::instance();
        const auto clockRuns = qScopeGuard([clock] { clock->setManual(false); });
        clock->setManual(true);
        const qsizetype asked = server().requests(route).size();
        // A tap on the tab in front refreshes; its answer comes, the band
        // stays out.
        QVERIFY(tapTab(QStringLiteral("首页")));
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(route).size() > asked, 20000);
        QVERIFY(qh::test::repliesHandled());
        TRKRefresh *band = UIScrollViewTRKRefresh::pullRefresh(list);
        QVERIFY(band);
        QVERIFY(band->isPullToRefresh());
        QVERIFY(!band->isAwaitingAnswer());
        QCOMPARE(rowCount(list), onePage);

        QVERIFY(toTheEnd(list));
        press(Qt::Key_End);
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(route).size() > asked + 1, 20000);
        QVERIFY(qh::test::repliesHandled());
        QVERIFY(band->isPullToRefresh());
        QTRY_VERIFY_WITH_TIMEOUT(rowCount(list) > onePage, 20000);
        shot(QStringLiteral("home_end_during_band"));

        // The band goes up; then a tap on the tab sends the next request.
        for (int i = 0; i < 100 && band->isPullToRefresh(); ++i)
            clock->advance(50);
        QVERIFY(!band->isPullToRefresh());
        clock->setManual(false);
        QVERIFY(qh::test::repliesHandled());
        QVERIFY(waitIdle());
        QVERIFY(tapTab(QStringLiteral("首页")));
        QTRY_VERIFY_WITH_TIMEOUT(pagesAsked(asked).size() >= 3, 20000);
        QCOMPARE(pagesAsked(asked), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1")}));
        QVERIFY(waitIdle());
    }

    // The answer to End's load-more, held by the service until the band of
    // the refresh before it shows and let go while it still shows, lands
    // below the fresh first page: those rows stay, the next page's come
    // after them, nothing twice, and the band going up changes nothing.
    void loadMoreAnswerDuringTheBandKeepsTheRows()
    {
        atHome();
        QVERIFY(activate());
        qh::TableView *list = tables().value(0);
        QVERIFY(list);
        const QString route = QStringLiteral("Discover&a=index");
        QVERIFY(toTheEnd(list));

        qh::Clock *clock = qh::Clock::instance();
        const auto clockRuns = qScopeGuard([this, clock] {
            server().clearFaults();
            clock->setManual(false);
        });
        clock->setManual(true);
        qsizetype asked = server().requests(route).size();
        QVERIFY(tapTab(QStringLiteral("首页")));
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(route).size() > asked, 20000);
        QVERIFY(qh::test::repliesHandled());
        TRKRefresh *band = UIScrollViewTRKRefresh::pullRefresh(list);
        QVERIFY(band && band->isPullToRefresh() && !band->isAwaitingAnswer());
        const QStringList firstPage = qh::test::shownRecords(topPage());
        QVERIFY(!firstPage.isEmpty());

        server().setFault(route, qh::dev::Fault::hold());
        QVERIFY(toTheEnd(list));
        asked = server().requests(route).size();
        press(Qt::Key_End);
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(route).size() > asked, 20000);
        QCOMPARE(server().requests(route).at(asked).form.value(QStringLiteral("page")), QStringLiteral("2"));
        QVERIFY(band->isPullToRefresh());
        QCOMPARE(server().releaseHeld(route), 1);
        QVERIFY(qh::test::repliesHandled());
        QVERIFY(band->isPullToRefresh());
        const QStringList twoPages = qh::test::shownRecords(topPage());
        QVERIFY(twoPages.size() > firstPage.size());
        QCOMPARE(twoPages.mid(0, firstPage.size()), firstPage);
        QCOMPARE(qh::test::twice(twoPages), QStringList());
        shot(QStringLiteral("home_load_more_during_band"));

        for (int i = 0; i < 100 && band->isPullToRefresh(); ++i)
            clock->advance(50);
        QVERIFY(!band->isPullToRefresh());
        QVERIFY(qh::test::repliesHandled());
        QCOMPARE(qh::test::shownRecords(topPage()), twoPages);
    }

    // The wheel turned notch by notch at the top of the list is one pull:
    // one refresh, however many notches make it.
    void wheelNotchesAtTheTopAreOnePull()
    {
        atHome();
        qh::TableView *list = tables().value(0);
        QVERIFY(list);
        const QString route = QStringLiteral("Discover&a=index");
        const qsizetype asked = server().requests(route).size();
        // The wheel rests first: the notches that brought the list up are over.
        qh::test::wheelTurn(list, 0);
        for (int notch = 0; notch < 4; ++notch) {
            qh::test::wheelTurn(list, 1, Qt::NoModifier, list->mapFrom(window(), listPoint(list)));
            // The wheel rests between the notches, and what the notch set
            // off is over before the next.
            QTRY_VERIFY_WITH_TIMEOUT(!list->isDragging(), 15000);
            QVERIFY(waitIdle());
        }
        QTRY_COMPARE_WITH_TIMEOUT(list->contentOffset().y(), list->minimumOffset().y(), 15000);

        // A later turn, at rest at the top, refreshes again without the list
        // having left its top. The clock moves on past the turn, not the test.
        qh::Clock *clock = qh::Clock::instance();
        const auto clockRuns = qScopeGuard([clock] { clock->setManual(false); });
        clock->setManual(true);
        clock->advance(TRKPaging::kWheelTurnMs + 1);
        qh::test::wheelTurn(list, 1, Qt::NoModifier, list->mapFrom(window(), listPoint(list)));
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(route).size() > asked + 1, 20000);
        clock->setManual(false);
        QVERIFY(qh::test::repliesHandled());
        QVERIFY(waitIdle());
        // That request came after everything the notches before sent.
        QCOMPARE(server().requests(route).size(), asked + 2);
        QCOMPARE(server().lastRequest(route)->form.value(QStringLiteral("page")), QStringLiteral("1"));
    }

    // A page with no entries ("data" null or an empty list) is there and
    // empty: the end of the list, which End does not ask for again.
    void emptyPagePastTheEndEndsTheList_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("data null") << QByteArray("null");
        QTest::newRow("data []") << QByteArray("[]");
    }

    void emptyPagePastTheEndEndsTheList()
    {
        QFETCH(QByteArray, data);
        atHome();
        QVERIFY(activate());
        qh::TableView *list = tables().value(0);
        QVERIFY(list);
        const int rows = rowCount(list);
        const QString route = QStringLiteral("Discover&a=index");
        server().setReply(route, R"({"errcode":0,"errmsg":"成功","data":)" + data + "}");
        const qsizetype asked = server().requests(route).size();
        // The list in front has the keys: End goes to its end, and there
        // asks for the next page.
        QVERIFY(toTheEnd(list));
        press(Qt::Key_End);
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(route).size() > asked, 20000);
        QCOMPARE(server().lastRequest(route)->form.value(QStringLiteral("page")), QStringLiteral("2"));
        QVERIFY(waitFor(QStringLiteral("已无更多内容"), 20000, true));
        QVERIFY(waitIdle());
        QCOMPARE(rowCount(list), rows);
        QVERIFY(messageTexts().isEmpty());
        shot(QStringLiteral("home_end_of_list"));

        // End again asks for nothing: the next request the service sees is
        // the one the tab sends.
        const qsizetype ended = server().requests(route).size();
        press(Qt::Key_End);
        QVERIFY(tapTab(QStringLiteral("首页")));
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(route).size() > ended, 20000);
        QVERIFY(qh::test::repliesHandled());
        QCOMPARE(server().requests(route).size(), ended + 1);
        QCOMPARE(server().lastRequest(route)->form.value(QStringLiteral("page")), QStringLiteral("1"));

        // The service answers again: the feed comes back.
        server().reset();
        QVERIFY(waitIdle());
        QVERIFY(tapTab(QStringLiteral("首页")));
        QTRY_VERIFY_WITH_TIMEOUT(rowCount(list) == rows, 20000);
        QVERIFY(waitIdle());
    }

    // A follow or favourite taken from a row while the list's reload is out
    // stays shown when that reload lands: the server made its answer before
    // the change, and the change is newer.
    void stateTakenWhileTheListReloadsStays_data()
    {
        QTest::addColumn<bool>("favourite");
        QTest::newRow("收藏") << true;
        QTest::newRow("关注") << false;
    }
    void stateTakenWhileTheListReloadsStays()
    {
        QFETCH(bool, favourite);
        if (!AppUserInformation::isLogin())
            QVERIFY(logIn());
        atHome();
        const QString route = QStringLiteral("Discover&a=index");
        const QString onImage = favourite ? QStringLiteral("icon40_collection_on") : QStringLiteral("btn100_add_on");
        const auto idOf = [favourite](const QSNTableViewCell *row) {
            return favourite ? row->result()->docid() : row->result()->uid();
        };
        // A row's star or follow button (a followed author's is put away
        // with its "on" picture).
        const auto controlOf = [favourite](QSNTableViewCell *row) -> RowImageButton * {
            if (!favourite)
                return row->isHiddenFollowButton() ? nullptr : row->followButton();
            for (auto *star : row->findChildren<RowImageButton *>()) {
                if (star->imageName().startsWith(QLatin1String("icon40_collection")) && star->isVisible())
                    return star;
            }
            return nullptr;
        };
        // The row in sight showing `id` (the first whose control shows off
        // when `id` is empty), reached down the feed by the wheel: a tap
        // on the tab takes the list back to its top.
        const auto reach = [&](const QString &id) -> QSNTableViewCell * {
            for (int i = 0; i < 40; ++i) {
                for (auto *row : window()->findChildren<QSNTableViewCell *>()) {
                    RowImageButton *control = row->result() ? controlOf(row) : nullptr;
                    if (!control || !qh::test::inSight(row) || idOf(row).isEmpty())
                        continue;
                    if (id.isEmpty() ? (control->isVisible() && qh::test::inSight(control)
                                        && control->imageName() != onImage)
                                     : idOf(row) == id)
                        return row;
                }
                wheelList(-1);
                restWheel();
            }
            return nullptr;
        };
        QSNTableViewCell *row = reach({});
        QVERIFY(row);
        const QString id = idOf(row);

        // The reload goes out, and its answer is held.
        server().setFault(route, qh::dev::Fault::hold());
        auto released = qScopeGuard([this, route] {
            server().setFault(route, qh::dev::Fault());
            server().releaseHeld(route);
        });
        const qsizetype asked = server().requests(route).size();
        QVERIFY(tapTab(QStringLiteral("首页")));
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(route).size() > asked, 20000);

        // The change is taken, at the control, and answered meanwhile.
        const QString change = favourite ? QStringLiteral("Favor&a=post") : QStringLiteral("Zone&a=follow");
        const qsizetype changes = server().requests(change).size();
        row = reach(id);
        QVERIFY(row && controlOf(row));
        tapAt(centreOf(controlOf(row)));
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(change).size() > changes, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(QSNChange::outCount(), 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT((row = reach(id)) && controlOf(row) && controlOf(row)->imageName() == onImage, 20000);

        // The reload's answer, made before the change, lands.
        QCOMPARE(server().releaseHeld(route), 1);
        server().setFault(route, qh::dev::Fault());
        QVERIFY(qh::test::repliesHandled());
        QVERIFY(waitIdle());
        row = reach(id);
        QVERIFY(row && controlOf(row));
        shot(favourite ? QStringLiteral("home_favourite_kept") : QStringLiteral("home_follow_kept"));
        QCOMPARE(controlOf(row)->imageName(), onImage);
    }
};

QTEST_MAIN(TestHomeRoads)
#include "tst_home.moc"
