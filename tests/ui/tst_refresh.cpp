#include "listfixture.h"

#include "platform/base/clock.h"
#include "platform/views/screenmetrics.h"
#include "support/waits.h"
#include "support/testsupport.h"
#include "ui/progressview.h"
#include "ui/trkloadmore.h"
#include "ui/trkpaging.h"
#include "ui/trkrefresh.h"
#include "ui/uiscrollviewtrkrefresh.h"

#include <QLabel>
#include <QPointer>
#include <QtTest>

#include <memory>

using namespace UIScrollViewTRKRefresh;

class TestRefresh : public QObject
{
    Q_OBJECT

private:
    struct List
    {
        std::unique_ptr<QWidget> host;
        qh::TableView *table = nullptr;
        RowsSource source;
        QList<long> refreshes;
        QList<long> loads;
    };

    std::unique_ptr<List> makeList(int rows, bool configure = true, qh::EdgeInsets inset = {})
    {
        auto list = std::make_unique<List>();
        list->host = std::make_unique<QWidget>();
        list->host->resize(375, 603);
        list->table = new qh::TableView(list->host.get());
        list->table->setGeometry(0, 0, 375, 603);
        list->source.rows = rows;
        registerRows(list->table);
        list->table->setDataSource(&list->source);
        list->table->setContentInset(inset);
        list->table->reloadData();
        list->host->show();
        if (configure) {
            List *l = list.get();
            configusePullToRefreshAndLoadMoreWithRefreshActionHandler(
                list->table, [l](long page) { l->refreshes << page; }, [l](long page) { l->loads << page; });
        }
        return list;
    }

    // Runs the scroll view's frames and the inset animations to their end.
    static void settle() { qh::Clock::instance()->advance(2000); }

    static TRKLoadMore *footer(qh::ScrollView *v) { return loadMore(v); }

    // Scrolls to the end and pulls `past` points further up, then lets go.
    static void pullPastEnd(qh::TableView *table, qreal past, bool release = true)
    {
        const qreal end = table->contentSize().height() - table->height();
        table->setContentOffset(QPointF(0, end + 40)); // the footer's strip in view
        dragBy(table, -(past - 40), release);
    }

    enum class Answer { Fail, Empty };
    enum class Gesture { End, WheelNotch, Flick };

    // Runs the frames for `ms`, answering each load as soon as the next
    // frame comes (a quick service): with a failure, or with no new rows.
    static void runAnswering(List *list, Answer answer, int ms = 2000)
    {
        for (int t = 0; t < ms; t += 16) {
            qh::Clock::instance()->advance(16);
            if (TRKLoadMore *f = loadMore(list->table); f && f->isLoadMoreing())
                refreshFinishWithIsLoadFinish(list->table, answer == Answer::Empty, false);
        }
    }

    static void perform(qh::TableView *table, Gesture gesture)
    {
        switch (gesture) {
        case Gesture::End:
            pressKey(table, Qt::Key_End);
            break;
        case Gesture::WheelNotch:
            wheelNotches(table, -1);
            break;
        case Gesture::Flick: {
            // From a little above the end, fast enough to glide past it.
            table->setContentOffset(QPointF(0, table->maximumOffset().y() - 100));
            const QPointF start(100, 400);
            table->beginDrag(start);
            table->dragTo(start - QPointF(0, 20));
            table->dragTo(start - QPointF(0, 40));
            table->endDrag(QPointF(0, -2500));
            break;
        }
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        qh::ScreenMetrics::setSize(QSizeF(375, 667));
        qh::Clock::instance()->setManual(true, QDateTime::fromSecsSinceEpoch(1700000000));
    }

    void setUpRefreshesPageOneAtOnce()
    {
        auto list = makeList(30, true, qh::EdgeInsets(64, 0, 0, 0));
        QCOMPARE(list->refreshes, QList<long>{1});
        // The page number follows the rows: set once the refresh's answer is in.
        QVERIFY(pageNumber(list->table).isEmpty());
        QVERIFY(loading(list->table));
        QVERIFY(pullRefresh(list->table)->isPullToRefresh());
        // The header remembered the table's own inset, not the footer's.
        QCOMPARE(list->table->contentInset(), qh::EdgeInsets(124, 0, 40, 0));
        QCOMPARE(list->table->contentOffset().y(), 0.0);

        refreshFinishWithIsLoadFinish(list->table, true, false);
        QCOMPARE(pageNumber(list->table), QStringLiteral("1"));
        settle();
        QCOMPARE(list->table->contentInset(), qh::EdgeInsets(0, 0, 40, 0));
        QVERIFY(!loading(list->table));
        QVERIFY(!pullRefresh(list->table)->isPullToRefresh());
        QVERIFY(pullRefresh(list->table)->loadView()->progressView()->animationKeys().isEmpty());
    }

    void pullThreshold_data()
    {
        QTest::addColumn<qreal>("pull");
        QTest::addColumn<bool>("refreshes");
        QTest::newRow("59 springs back") << 59.0 << false;
        QTest::newRow("exactly 60") << 60.0 << true;
        QTest::newRow("90") << 90.0 << true;
    }
    void pullThreshold()
    {
        QFETCH(qreal, pull);
        QFETCH(bool, refreshes);
        auto list = makeList(30);
        refreshFinishWithIsLoadFinish(list->table, true, false);
        settle();
        list->refreshes.clear();

        dragBy(list->table, pull, false);
        // While the finger is down the header covers the gap and nothing starts.
        TRKRefresh *header = pullRefresh(list->table);
        QCOMPARE(list->table->contentFrame(header), QRectF(0, -pull, 375, pull));
        QVERIFY(list->refreshes.isEmpty());
        qh::test::saveScreen(list->host.get(), QStringLiteral("refresh_header_pulled_%1").arg(int(pull)));

        list->table->endDrag();
        QCOMPARE(list->refreshes, refreshes ? QList<long>{1} : QList<long>{});
        QCOMPARE(header->isPullToRefresh(), refreshes);
        if (refreshes) {
            QCOMPARE(list->table->contentInset().top, 60.0);
            qh::test::saveScreen(list->host.get(), QStringLiteral("refresh_header_refreshing"));
        }
        settle();
        QCOMPARE(list->table->contentOffset().y(), refreshes ? -60.0 : 0.0);
        // A second pull while refreshing changes nothing.
        if (refreshes) {
            dragBy(list->table, 80);
            settle();
            QCOMPARE(list->refreshes.size(), 1);
        }
    }

    void ringFollowsThePull()
    {
        auto list = makeList(30);
        refreshFinishWithIsLoadFinish(list->table, true, false);
        settle();
        ProgressView *ring = pullRefresh(list->table)->loadView()->progressView();
        dragBy(list->table, 40, false);
        const QPainterPath at40 = ring->bezierPath();
        QCOMPARE(ring->progress(), 4.0f);
        list->table->dragTo(QPointF(100, 200 + 80)); // past 75: the 75-point arc stays
        list->table->dragTo(QPointF(100, 200 + 75));
        const QPainterPath at75 = ring->bezierPath();
        QVERIFY(at40 != at75);
        list->table->dragTo(QPointF(100, 200 + 90));
        QCOMPARE(ring->bezierPath(), at75);
        list->table->endDrag();
        QCOMPARE(ring->animationKeys(), (QStringList{ProgressView::RotationAnimationKey, TRKLoadView::AnimationName}));
    }

    void progressViewRules()
    {
        ProgressView onWhite(QRectF(0, 0, 35, 35), Qt::white);
        ProgressView onGrey(QRectF(0, 0, 35, 35), QColor(153, 153, 153));
        QCOMPARE(onWhite.getProgressColor(), QColor::fromRgbF(0.5f, 0.5f, 0.5f));
        QCOMPARE(onGrey.getProgressColor(), QColor(Qt::white));

        // The resting ring is an oval of side height / 1.5 around the centre.
        QCOMPARE(onGrey.bezierPath().boundingRect(), QRectF(17.5 - 35 / 3.0, 17.5 - 35 / 3.0, 70 / 3.0, 70 / 3.0));
        const QPainterPath resting = onGrey.bezierPath();
        onGrey.setProgress(14);
        QCOMPARE(onGrey.bezierPath(), resting);
        onGrey.setProgress(76);
        QCOMPARE(onGrey.bezierPath(), resting);
        onGrey.setProgress(75);
        // 6 radians from the top, clockwise: the end lies just left of the top.
        const QPointF end = onGrey.bezierPath().currentPosition();
        QVERIFY2(end.x() < 17.5 && end.y() < 17.5, qPrintable(QStringLiteral("%1,%2").arg(end.x()).arg(end.y())));

        onGrey.startAnimationWithAnmationKey(QStringLiteral("k"));
        QCOMPARE(onGrey.progressLoaderAnimation(), QStringLiteral("k"));
        QCOMPARE(onGrey.animationKeys(), (QStringList{ProgressView::RotationAnimationKey, QStringLiteral("k")}));
        onGrey.stopProgressAnimation();
        QVERIFY(onGrey.animationKeys().isEmpty());
    }

    void loadMoreThreshold_data()
    {
        QTest::addColumn<qreal>("past");
        QTest::addColumn<bool>("loads");
        QTest::newRow("60 past the end") << 60.0 << false;
        QTest::newRow("61 past the end") << 61.0 << true;
    }
    void loadMoreThreshold()
    {
        QFETCH(qreal, past);
        QFETCH(bool, loads);
        auto list = makeList(30);
        refreshFinishWithIsLoadFinish(list->table, true, false);
        settle();

        pullPastEnd(list->table, past, false);
        QCOMPARE(footer(list->table)->notice(), loads ? TRKLoadMore::NoticeRelease : TRKLoadMore::NoticePullUp);
        QVERIFY(footer(list->table)->isVisible());
        list->table->endDrag();
        QCOMPARE(list->loads, loads ? QList<long>{2} : QList<long>{});
        QCOMPARE(footer(list->table)->isLoadMoreing(), loads);
        if (loads) {
            QCOMPARE(footer(list->table)->notice(), TRKLoadMore::NoticeLoading);
            // Still the rows' page: it moves on with the answer.
            QCOMPARE(pageNumber(list->table), QStringLiteral("1"));
            qh::test::saveScreen(list->host.get(), QStringLiteral("refresh_footer_loading"));
        }
    }

    void finishingALoad_data()
    {
        QTest::addColumn<bool>("isLoadFinish");
        QTest::addColumn<bool>("isAllLoadFinish");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("allLoaded");
        QTest::newRow("page loaded") << true << false << TRKLoadMore::NoticeFinished << false;
        QTest::newRow("failed") << false << false << TRKLoadMore::NoticeFailed << false;
        QTest::newRow("all loaded") << true << true << TRKLoadMore::NoticeAllLoaded << true;
        QTest::newRow("all loaded wins over not finished") << false << true << TRKLoadMore::NoticeAllLoaded << true;
    }
    void finishingALoad()
    {
        QFETCH(bool, isLoadFinish);
        QFETCH(bool, isAllLoadFinish);
        QFETCH(QString, notice);
        QFETCH(bool, allLoaded);
        auto list = makeList(30);
        refreshFinishWithIsLoadFinish(list->table, true, false);
        settle();
        pullPastEnd(list->table, 80);
        QCOMPARE(list->loads, QList<long>{2});

        refreshFinishWithIsLoadFinish(list->table, isLoadFinish, isAllLoadFinish);
        QCOMPARE(footer(list->table)->notice(), notice);
        QVERIFY(!loading(list->table));
        QCOMPARE(isAllDataLoadingCompleted(list->table), allLoaded);
        qh::test::saveScreen(list->host.get(), QStringLiteral("refresh_footer_%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))));
        settle();

        // The next pull past the end loads the following page (the same one
        // again after a failure), unless all is loaded: then the footer keeps
        // its text, however far one scrolls.
        pullPastEnd(list->table, 80);
        if (allLoaded) {
            QCOMPARE(list->loads, QList<long>{2});
            QCOMPARE(footer(list->table)->notice(), TRKLoadMore::NoticeAllLoaded);
            // A refresh that fails leaves it; one answered clears it, and the
            // next load asks for page 2 again.
            settle();
            pullRefresh(list->table)->autoRefresh();
            refreshFinishWithIsLoadFinish(list->table, false, false);
            QVERIFY(isAllDataLoadingCompleted(list->table));
            settle();
            pullPastEnd(list->table, 80);
            QCOMPARE(list->loads, QList<long>{2});
            settle();
            pullRefresh(list->table)->autoRefresh();
            refreshFinishWithIsLoadFinish(list->table, true, false);
            settle();
            pullPastEnd(list->table, 80);
            QCOMPARE(list->loads, (QList<long>{2, 2}));
        } else {
            QCOMPARE(list->loads, (QList<long>{2, isLoadFinish ? 3L : 2L}));
        }
    }

    void pageNumbersWithoutARefresh()
    {
        // No refresh ran and no answer came: the rows hold no page, so the
        // first load asks for page 1; a failed load leaves the number, so
        // the retry asks for 1 again, and a load that worked moves on ("1",
        // then asking for 2, "2", then asking for 3). The footer ends its
        // own load, page 1 too.
        auto list = makeList(30, false);
        addPullToRefreshWithActionHandler(list->table, [](long) { });
        auto *l = list.get();
        addLoadMoreWithActionHandler(list->table, [l](long page) { l->loads << page; });
        pullPastEnd(list->table, 80);
        QVERIFY(pageNumber(list->table).isEmpty());
        loadFailure(list->table);
        QVERIFY(pageNumber(list->table).isEmpty());
        settle();
        pullPastEnd(list->table, 80);
        loadFinish(list->table);
        QCOMPARE(pageNumber(list->table), QStringLiteral("1"));
        settle();
        pullPastEnd(list->table, 80);
        loadFinish(list->table);
        QCOMPARE(pageNumber(list->table), QStringLiteral("2"));
        settle();
        pullPastEnd(list->table, 80);
        QCOMPARE(list->loads, (QList<long>{1, 1, 2, 3}));
        // A refresh during the load overtakes it: the load's failure leaves
        // the paging to the refresh, which a failure of its own leaves as
        // it was, and an answer starts again from page 1.
        pullRefresh(list->table)->autoRefresh();
        loadFailure(list->table);
        QCOMPARE(pageNumber(list->table), QStringLiteral("2"));
        refreshFinishWithIsLoadFinish(list->table, false, false);
        QCOMPARE(pageNumber(list->table), QStringLiteral("2"));
        settle();
        pullRefresh(list->table)->autoRefresh();
        refreshFinishWithIsLoadFinish(list->table, true, false);
        QCOMPARE(pageNumber(list->table), QStringLiteral("1"));
    }

    // The road in small: two pages shown, a refresh that fails, and
    // the next load asks for page 3, not page 2 again.
    void failedRefreshLeavesThePaging()
    {
        auto list = makeList(30);
        refreshFinishWithIsLoadFinish(list->table, true, false);
        settle();
        pullPastEnd(list->table, 80);
        settle();
        refreshFinishWithIsLoadFinish(list->table, true, false);
        settle();
        QCOMPARE(list->loads, QList<long>{2});
        list->table->setContentOffset(QPointF(0, 0));
        pullRefresh(list->table)->autoRefresh();
        refreshFinishWithIsLoadFinish(list->table, false, false);
        settle();
        pullPastEnd(list->table, 80);
        QCOMPARE(list->loads, (QList<long>{2, 3}));
    }

    // End right after a refresh, while its band still goes back up, loads.
    void loadRightAfterARefresh()
    {
        auto list = makeList(30);
        refreshFinishWithIsLoadFinish(list->table, true, false);
        QVERIFY(loading(list->table)); // the band is on its way up
        pullPastEnd(list->table, 80);
        QCOMPARE(list->loads, QList<long>{2});
    }

    // Rows that do not fill the view ask for the next page by themselves,
    // until a page adds nothing.
    // Only once the refresh's band is back up: a load then would cut it off.
    void shortListLoadsByItself()
    {
        auto list = makeList(3);
        refreshFinishWithIsLoadFinish(list->table, true, false);
        QVERIFY(qh::test::nextTurn());
        QVERIFY(pullRefresh(list->table)->isPullToRefresh());
        QVERIFY(list->loads.isEmpty());
        settle();
        QVERIFY(!pullRefresh(list->table)->isPullToRefresh());
        QCOMPARE(list->table->contentInset(), qh::EdgeInsets(0, 0, 40, 0));
        QVERIFY(qh::test::nextTurn());
        QCOMPARE(list->loads, QList<long>{2});
        // Page 2 added nothing: not asked again.
        refreshFinishWithIsLoadFinish(list->table, true, false);
        QVERIFY(qh::test::nextTurn());
        settle();
        QVERIFY(qh::test::nextTurn());
        QCOMPARE(list->loads, QList<long>{2});
    }

    void refreshReplyHoldingEverythingEndsTheList()
    {
        auto list = makeList(30);
        refreshFinishWithIsLoadFinish(list->table, true, true);
        QVERIFY(isAllDataLoadingCompleted(list->table));
        QCOMPARE(footer(list->table)->notice(), TRKLoadMore::NoticeAllLoaded);
        settle();
        pullPastEnd(list->table, 80);
        QVERIFY(list->loads.isEmpty());
    }

    void replyBlocksTellWhichLoad()
    {
        auto list = makeList(30);
        int refreshRuns = 0;
        int loadRuns = 0;
        auto count = [&] { pullToRefreshOperationBlock(list->table, [&] { ++refreshRuns; }, [&] { ++loadRuns; }); };
        count();
        QCOMPARE(refreshRuns, 1);
        QCOMPARE(loadRuns, 0);
        refreshFinish(list->table);
        settle();
        count();
        QCOMPARE(refreshRuns, 1);

        pullPastEnd(list->table, 80);
        // An automatic refresh while a load runs: page 1 and both blocks.
        pullRefresh(list->table)->autoRefresh();
        QCOMPARE(list->refreshes, (QList<long>{1, 1}));
        count();
        QCOMPARE(refreshRuns, 2);
        QCOMPARE(loadRuns, 1);
    }

    void listWithoutControlsIgnoresEveryCall()
    {
        auto list = makeList(5, false);
        bool ran = false;
        refreshFinish(list->table);
        refreshFinishWithIsLoadFinish(list->table, true, true);
        pullToRefreshOperationBlock(list->table, [&] { ran = true; }, [&] { ran = true; });
        QVERIFY(!ran);
        QVERIFY(!loading(list->table));
        QVERIFY(pageNumber(list->table).isEmpty());
        QVERIFY(!pullRefresh(list->table));
    }

    void shortListHidesFooterAndNeverLoads()
    {
        auto list = makeList(5);
        refreshFinish(list->table);
        settle();
        dragBy(list->table, -150);
        settle();
        QCOMPARE(footer(list->table)->loadMoreState(), unsigned(TRKLoadMore::ContentShorterThanView));
        QVERIFY(footer(list->table)->isHidden());
        QVERIFY(list->loads.isEmpty());
    }

    void pullWhileLoadingMoreOnlyMovesHeader()
    {
        auto list = makeList(30);
        refreshFinish(list->table);
        settle();
        pullPastEnd(list->table, 80);
        settle();
        list->table->setContentOffset(QPointF(0, 0));
        ProgressView *ring = pullRefresh(list->table)->loadView()->progressView();
        const float before = ring->progress();
        dragBy(list->table, 90, false);
        QCOMPARE(list->table->contentFrame(pullRefresh(list->table)), QRectF(0, -90, 375, 90));
        QCOMPARE(ring->progress(), before);
        list->table->endDrag();
        QCOMPARE(list->refreshes, QList<long>{1});
    }

    void finishWithoutRunningRefreshStillResetsInsets()
    {
        auto list = makeList(30, true, qh::EdgeInsets(64, 0, 0, 0));
        refreshFinish(list->table);
        settle();
        setLoading(list->table, true);
        pullRefresh(list->table)->refreshFinish();
        settle();
        QCOMPARE(list->table->contentInset(), qh::EdgeInsets(0, 0, 40, 0));
        QVERIFY(!loading(list->table));
    }

    void refreshDuringReturnKeepsItsState()
    {
        auto list = makeList(30);
        refreshFinish(list->table);
        qh::Clock::instance()->advance(100); // the return is under way
        pullRefresh(list->table)->autoRefresh();
        settle();
        QVERIFY(pullRefresh(list->table)->isPullToRefresh());
        QVERIFY(loading(list->table));
        QCOMPARE(list->table->contentInset().top, 60.0);
        refreshFinish(list->table);
        settle();
        QVERIFY(!loading(list->table));
        QCOMPARE(list->table->contentInset().top, 0.0);
    }

    void handlerFinishingAtOnce()
    {
        // A reply from a cache finishes the refresh inside the handler.
        auto list = makeList(30, false);
        qh::TableView *table = list->table;
        configusePullToRefreshAndLoadMoreWithRefreshActionHandler(
            table, [table](long) { refreshFinishWithIsLoadFinish(table, true, false); }, [](long) { });
        settle();
        QVERIFY(!loading(table));
        QVERIFY(!pullRefresh(table)->isPullToRefresh());
        QCOMPARE(table->contentInset(), qh::EdgeInsets(0, 0, 40, 0));
    }

    void tableGoingFirstLeavesNothingBehind()
    {
        auto list = makeList(30);
        QPointer<TRKRefresh> header = pullRefresh(list->table);
        QPointer<TRKLoadMore> more = footer(list->table);
        refreshFinish(list->table); // the return animation outlives the table
        delete list->table;
        settle();
        QVERIFY(!header);
        QVERIFY(!more);
    }

    // --- The desktop's wheel and keys ---------------------------------------------

    void oneGestureAsksAPageOnce_data()
    {
        QTest::addColumn<Gesture>("gesture");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QList<long>>("pagesAfterTwo");
        QTest::newRow("End, page fails") << Gesture::End << Answer::Fail << QList<long>{2, 2};
        QTest::newRow("End, page empty") << Gesture::End << Answer::Empty << QList<long>{2, 3};
        QTest::newRow("notch, page fails") << Gesture::WheelNotch << Answer::Fail << QList<long>{2, 2};
        QTest::newRow("notch, page empty") << Gesture::WheelNotch << Answer::Empty << QList<long>{2, 3};
        QTest::newRow("flick, page fails") << Gesture::Flick << Answer::Fail << QList<long>{2, 2};
        QTest::newRow("flick, page empty") << Gesture::Flick << Answer::Empty << QList<long>{2, 3};
    }

    void oneGestureAsksAPageOnce()
    {
        QFETCH(Gesture, gesture);
        QFETCH(Answer, answer);
        QFETCH(QList<long>, pagesAfterTwo);
        auto list = makeList(30);
        refreshFinishWithIsLoadFinish(list->table, true, false);
        settle();
        list->table->setContentOffset(list->table->maximumOffset());

        // Every frame of the pull's return passes the end again: the page
        // is asked once, however soon its answer comes.
        perform(list->table, gesture);
        runAnswering(list.get(), answer);
        QCOMPARE(list->loads.size(), 1);
        QCOMPARE(list->table->contentOffset(), list->table->maximumOffset());

        // The next gesture asks again.
        perform(list->table, gesture);
        runAnswering(list.get(), answer);
        QCOMPARE(list->loads, pagesAfterTwo);
    }

    void aPageThatAddsRowsLetsTheGestureGoOn()
    {
        // One long glide over pages that each add rows loads each of them.
        auto list = makeList(30);
        refreshFinishWithIsLoadFinish(list->table, true, false);
        settle();
        list->table->setContentOffset(list->table->maximumOffset());
        pressKey(list->table, Qt::Key_End);
        QCOMPARE(list->loads, QList<long>{2});
        list->source.rows += 1;
        list->table->reloadData();
        refreshFinishWithIsLoadFinish(list->table, true, false);
        QVERIFY(TRKPaging::of(list->table)->canLoadMore());
        settle();
    }

    void aPullIsOneRefresh()
    {
        auto list = makeList(30);
        refreshFinishWithIsLoadFinish(list->table, true, false);
        settle();
        auto *clock = qh::Clock::instance();

        // Three notches of one turn of the wheel: one refresh.
        wheelNotches(list->table, 3);
        clock->advance(qh::ScrollView::kWheelRestMs);
        QCOMPARE(list->refreshes, (QList<long>{1, 1}));
        // Notches while it runs, while its band goes back up, and soon after
        // belong to the same turn.
        wheelNotches(list->table, 1);
        clock->advance(qh::ScrollView::kWheelRestMs);
        refreshFinishWithIsLoadFinish(list->table, true, false);
        wheelNotches(list->table, 1);
        for (int t = 0; t < 1000; t += 16)
            clock->advance(16);
        QCOMPARE(list->table->contentOffset().y(), 0.0);
        wheelNotches(list->table, 1);
        clock->advance(qh::ScrollView::kWheelRestMs);
        for (int t = 0; t < 1000; t += 16)
            clock->advance(16);
        QCOMPARE(list->refreshes, (QList<long>{1, 1}));
        QCOMPARE(list->table->contentOffset().y(), 0.0);

        // A later pull at rest at the top refreshes again, without the list
        // having left its top.
        clock->advance(TRKPaging::kWheelTurnMs);
        wheelNotches(list->table, 1);
        clock->advance(qh::ScrollView::kWheelRestMs);
        QCOMPARE(list->refreshes, (QList<long>{1, 1, 1}));
        refreshFinishWithIsLoadFinish(list->table, true, false);
        settle();
        // So does a finger's pull, at once.
        QCoreApplication::processEvents();
        dragBy(list->table, 80);
        QCOMPARE(list->refreshes, (QList<long>{1, 1, 1, 1}));
        refreshFinishWithIsLoadFinish(list->table, true, false);
        settle();
    }

    void wheelAndKeysRefreshAndLoadMore()
    {
        auto list = makeList(30);
        QCOMPARE(list->refreshes, QList<long>{1});
        refreshFinishWithIsLoadFinish(list->table, true, false);
        settle();

        // A burst at the top past the edge refreshes once, on the rest.
        wheelNotches(list->table, 3);
        QCOMPARE(list->refreshes, QList<long>{1});
        qh::Clock::instance()->advance(qh::ScrollView::kWheelRestMs);
        QCOMPARE(list->refreshes, (QList<long>{1, 1}));
        qh::test::saveScreen(list->host.get(), QStringLiteral("refresh_by_wheel"));
        refreshFinishWithIsLoadFinish(list->table, true, false);
        settle();

        // Scrolling down to the end and on: one load for the burst.
        wheelNotches(list->table, -60);
        qh::Clock::instance()->advance(qh::ScrollView::kWheelRestMs);
        QCOMPARE(list->loads, QList<long>{2});
        refreshFinishWithIsLoadFinish(list->table, true, false);
        settle();
        QCOMPARE(list->table->contentOffset(), list->table->maximumOffset());

        // End at the end of the list asks for the next page; Home goes back.
        pressKey(list->table, Qt::Key_End);
        QCOMPARE(list->loads, (QList<long>{2, 3}));
        refreshFinishWithIsLoadFinish(list->table, true, false);
        settle();
        pressKey(list->table, Qt::Key_Home);
        QCOMPARE(list->table->contentOffset().y(), 0.0);
        QCOMPARE(list->refreshes, (QList<long>{1, 1})); // keys never refresh
    }
};

QTEST_MAIN(TestRefresh)
#include "tst_refresh.moc"
