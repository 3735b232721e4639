#include "listfixture.h"

#include "platform/base/clock.h"
#include "platform/base/notificationcenter.h"
#include "platform/views/screenmetrics.h"
#include "support/testsupport.h"
#include "ui/trknotifications.h"
#include "ui/trkpulltoloadmore.h"
#include "ui/trkpaging.h"
#include "ui/trkpulltorefresh.h"
#include "ui/trkrefreshnotdatasview.h"

#include <QPointer>
#include <QtTest>

#include <memory>

using namespace UIScrollViewTRKPullToRefresh;

class TestPullToRefresh : public QObject
{
    Q_OBJECT

private:
    struct List
    {
        std::unique_ptr<QWidget> host;
        qh::TableView *table = nullptr;
        RowsSource source;
        RowsDelegate delegate;
        TRKPullToRefresh *header = nullptr;
        TRKPullToLoadMore *footer = nullptr;
        QList<long> refreshes;
        QList<long> loads;
    };

    std::unique_ptr<List> makeList(int rows, qreal rowHeight = 44, qreal tableHeight = 500, qh::EdgeInsets inset = {},
                                   bool withHeader = true)
    {
        auto list = std::make_unique<List>();
        list->host = std::make_unique<QWidget>();
        list->host->resize(375, int(tableHeight));
        list->table = new qh::TableView(list->host.get());
        list->table->setGeometry(0, 0, 375, int(tableHeight));
        registerRows(list->table);
        list->delegate.height = rowHeight;
        list->table->setDataSource(&list->source);
        list->table->setDelegate(&list->delegate);
        list->table->setContentInset(inset);
        list->table->reloadData();
        list->host->show();
        List *l = list.get();
        if (withHeader)
            list->header = addPullToRefreshWithActionHandler_(list->table, [l](long page) { l->refreshes << page; });
        list->footer = addLoadMoreWithTableView(list->table, list->table, [l](long page) { l->loads << page; });
        // The rows arrive after set-up, as a page's first reply does: the
        // list holds page 1.
        TRKPaging *paging = TRKPaging::of(list->table);
        const TRKPaging::Request first = paging->beginPage(1);
        list->source.rows = rows;
        list->table->reloadData();
        paging->succeeded(first, false);
        return list;
    }

    // The answer to the load out: `count` more rows.
    static void landRows(List *list, int count)
    {
        list->source.rows += count;
        list->table->reloadData();
        list->footer->loadFinisWithisAllLoadFinish(false);
    }

    static void settle()
    {
        qh::Clock::instance()->advance(2000);
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase()
    {
        qh::ScreenMetrics::setSize(QSizeF(375, 667));
        qh::Clock::instance()->setManual(true, QDateTime::fromSecsSinceEpoch(1700000000));
    }

    void headerNeedsDragPastFiftyAndReleaseAtForty_data()
    {
        QTest::addColumn<QList<qreal>>("dragPath");
        QTest::addColumn<bool>("refreshes");
        QTest::newRow("49 and let go") << QList<qreal>{49} << false;
        QTest::newRow("50 and let go") << QList<qreal>{50} << true;
        QTest::newRow("60 back to 45, let go") << QList<qreal>{60, 45} << false;
        QTest::newRow("80 back to 55, let go") << QList<qreal>{80, 55} << true;
    }
    void headerNeedsDragPastFiftyAndReleaseAtForty()
    {
        QFETCH(QList<qreal>, dragPath);
        QFETCH(bool, refreshes);
        auto list = makeList(20);
        const QPointF start(100, 100);
        list->table->beginDrag(start);
        for (qreal d : dragPath)
            list->table->dragTo(start + QPointF(0, d));
        list->table->endDrag();
        QCOMPARE(list->header->refreshing(), refreshes);
        QCOMPARE(list->refreshes, refreshes ? QList<long>{1} : QList<long>{});
        if (!refreshes)
            return;
        QCOMPARE(list->header->pullState(), long(TRKPullToRefresh::Refreshing));
        QCOMPARE(list->table->contentInset(), qh::EdgeInsets(70, 0, 0, 0));
        QVERIFY(list->header->progressView()->isAnimating());
        // A pull while refreshing is ignored.
        dragBy(list->table, 80);
        QCOMPARE(list->refreshes.size(), 1);
    }

    void insetsWhileRefreshing()
    {
        auto list = makeList(20, 44, 500, qh::EdgeInsets(64, 0, 0, 0));
        list->header->autoRefresh();
        QCOMPARE(list->table->contentInset(), qh::EdgeInsets(134, 0, 0, 0));
        settle();
        qh::test::saveScreen(list->host.get(), QStringLiteral("older_header_refreshing"));
        list->header->refreshFinish();
        settle();
        QCOMPARE(list->table->contentInset(), qh::EdgeInsets(0, 0, 0, 0));
        QCOMPARE(list->header->pullState(), long(TRKPullToRefresh::Idle));
        QVERIFY(!list->header->progressView()->isAnimating());
    }

    void refreshDuringReturnKeepsSpinning()
    {
        auto list = makeList(20);
        list->header->autoRefresh();
        list->header->refreshFinish();
        qh::Clock::instance()->advance(100);
        list->header->autoRefresh();
        settle();
        QVERIFY(list->header->refreshing());
        QVERIFY(list->header->progressView()->isAnimating());
        QCOMPARE(list->table->contentInset().top, 70.0);
    }

    void arcFollowsThePull()
    {
        auto list = makeList(20);
        TRKRefreshProgressView *band = list->header->progressView();
        list->header->autoRefresh();
        QVERIFY(qAbs(band->arcSweep() - 4.5) < 1e-5);
        list->header->refreshFinish();
        settle();

        dragBy(list->table, 65, false);
        QVERIFY(qAbs(band->arcSweep() - 5.0) < 1e-5);
        list->table->dragTo(QPointF(100, 200 + 70));
        QVERIFY(qAbs(band->arcSweep() - 5.0) < 1e-5);
        list->table->endDrag();
    }

    void finishWithoutRefreshDoesNothing()
    {
        auto list = makeList(20, 44, 500, qh::EdgeInsets(10, 0, 0, 0));
        list->header->refreshFinish();
        settle();
        QCOMPARE(list->table->contentInset(), qh::EdgeInsets(10, 0, 0, 0));
        QCOMPARE(list->header->pullState(), 0L);
    }

    void loadFailureTouchRefreshesItsOwnList()
    {
        auto first = makeList(20);
        auto second = makeList(20);
        // In a list: only that list reloads.
        auto *inFirst = new TRKRefreshNotDatasView(QRectF(0, 0, 375, 300));
        inFirst->setNotDataType(TRKRefreshNotDatasView::LoadFailure);
        first->table->addContentWidget(inFirst, QRectF(0, 0, 375, 300));
        QTest::mouseClick(inFirst, Qt::LeftButton, {}, QPoint(100, 100));
        QCOMPARE(first->refreshes, QList<long>{1});
        QVERIFY(second->refreshes.isEmpty());
        QVERIFY(first->header->isAutoRefresh());
        first->header->refreshFinish();
        settle();

        // Outside any list: every list reloads.
        TRKRefreshNotDatasView loose(QRectF(0, 0, 375, 500));
        loose.setNotDataType(TRKRefreshNotDatasView::LoadFailure);
        loose.show();
        QTest::mouseClick(&loose, Qt::LeftButton, {}, QPoint(100, 100));
        QCOMPARE(first->refreshes, (QList<long>{1, 1}));
        QCOMPARE(second->refreshes, QList<long>{1});
    }

    void footerLoadsNearTheEndWithoutRelease()
    {
        // 15 rows of 44 in a 500-point table: 660 + 40 of footer.
        auto list = makeList(15);
        QCOMPARE(list->table->contentSize().height(), 700.0);
        QVERIFY(list->footer->isVisible());
        list->table->setContentOffset(QPointF(0, 150));
        QVERIFY(list->loads.isEmpty());
        list->table->setContentOffset(QPointF(0, 180));
        QCOMPARE(list->loads, QList<long>{2});
        QCOMPARE(list->footer->notice(), QStringLiteral("加载中"));
        qh::test::saveScreen(list->host.get(), QStringLiteral("older_footer_loading"));
        list->table->setContentOffset(QPointF(0, 200));
        QCOMPARE(list->loads, QList<long>{2}); // one load at a time

        landRows(list.get(), 5);
        QCOMPARE(list->footer->notice(), QStringLiteral("上拉加载更多"));
        const qreal end = list->table->maximumOffset().y();
        list->table->setContentOffset(QPointF(0, end - 5));
        QCOMPARE(list->loads, (QList<long>{2, 3}));

        // Everything loaded: scrolling no longer loads.
        list->footer->loadFinisWithisAllLoadFinish(true);
        settle();
        QCOMPARE(list->footer->loadMoreState(), unsigned(TRKPullToLoadMore::AllLoaded));
        list->table->setContentOffset(QPointF(0, end - 50));
        dragBy(list->table, -50);
        QCOMPARE(list->loads.size(), 2);
    }

    // Rows that do not fill the table hide the footer, and as they can never
    // be scrolled to their end, the next page is asked for at once, one page
    // at a time, until the rows fill the table or everything is loaded.
    void rowsThatDoNotFillLoadTheNextPage()
    {
        auto list = makeList(1, 150);
        QVERIFY(list->footer->isHidden());
        QCoreApplication::processEvents();
        QVERIFY(list->loads.isEmpty()); // nothing before the first page is in
        list->footer->loadFinisWithisAllLoadFinish(false);
        QVERIFY(list->loads.isEmpty()); // decided once back in the event loop
        QCoreApplication::processEvents();
        QCOMPARE(list->loads, QList<long>{2});
        list->table->setContentOffset(QPointF(0, -160));
        list->table->setContentOffset(QPointF(0, 0));
        QCoreApplication::processEvents();
        QCOMPARE(list->loads, QList<long>{2});
        // Page 2 brings a row: still short, page 3 follows.
        list->source.rows = 2;
        list->table->reloadData();
        list->footer->loadFinisWithisAllLoadFinish(false);
        QCoreApplication::processEvents();
        QCOMPARE(list->loads, (QList<long>{2, 3}));
        // A failed load is not repeated on its own...
        list->footer->loadfFail();
        QCoreApplication::processEvents();
        QCOMPARE(list->loads, (QList<long>{2, 3}));
        // ...and an empty page ends the list.
        list->footer->loadFinisWithisAllLoadFinish(true);
        QCoreApplication::processEvents();
        QCOMPARE(list->loads, (QList<long>{2, 3}));

        // An empty list asks for nothing beyond its first page.
        auto empty = makeList(0);
        empty->footer->loadFinisWithisAllLoadFinish(false);
        QCoreApplication::processEvents();
        QVERIFY(empty->loads.isEmpty());
    }

    void allLoadedShowsOrHidesTheStrip_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<qreal>("rowHeight");
        QTest::addColumn<bool>("stripVisible");
        QTest::newRow("empty list") << 0 << 44.0 << true;
        QTest::newRow("520 points in 500") << 1 << 520.0 << false;
        QTest::newRow("15 rows of 44") << 15 << 44.0 << true;
    }
    void allLoadedShowsOrHidesTheStrip()
    {
        QFETCH(int, rows);
        QFETCH(qreal, rowHeight);
        QFETCH(bool, stripVisible);
        auto list = makeList(rows, rowHeight);
        list->footer->loadFinisWithisAllLoadFinish(true);
        QCoreApplication::processEvents(); // the all-loaded branch waits for the event loop
        QCOMPARE(list->footer->loadMoreState(), unsigned(TRKPullToLoadMore::AllLoaded));
        QCOMPARE(list->footer->notice(), QStringLiteral("已无更多内容"));
        QCOMPARE(!list->footer->isHiddenLoadView(), stripVisible);
        QCOMPARE(list->footer->isVisible(), stripVisible);
    }

    void refreshResetsOnlyItsOwnListsFooter()
    {
        auto back = makeList(15);  // a page further back
        auto front = makeList(15); // the page in front
        for (List *l : {back.get(), front.get()}) {
            l->table->setContentOffset(QPointF(0, 190));
            landRows(l, 5);
            l->table->setContentOffset(l->table->maximumOffset());
            QCOMPARE(l->loads, (QList<long>{2, 3}));
            // Page 3 is out: the count moves on with its answer.
            QCOMPARE(l->footer->pageNumber(), 3UL);
        }

        // The refresh moves the count back only with its answer: one that
        // fails leaves the paging where the rows are.
        front->header->autoRefresh();
        QCOMPARE(front->footer->pageNumber(), 3UL);
        UIScrollViewTRKPullToRefresh::loadFailed(front->table);
        QCOMPARE(front->footer->pageNumber(), 3UL);
        front->header->autoRefresh();
        front->footer->loadFinisWithisAllLoadFinish(false);
        QCOMPARE(front->footer->pageNumber(), 2UL);
        QCOMPARE(back->footer->pageNumber(), 3UL);
        front->header->resetPageNumber();
        QCOMPARE(front->footer->pageNumber(), 1UL);
        QCOMPARE(back->footer->pageNumber(), 3UL);
        // A notification posted for no list still reaches every list.
        qh::NotificationCenter::defaultCenter()->post(TRKNotification::ResetPageNumber);
        QCOMPARE(back->footer->pageNumber(), 1UL);
    }

    void failureOnlyWhileLoading()
    {
        auto list = makeList(15);
        const unsigned before = list->footer->loadMoreState();
        list->footer->loadfFail();
        QCOMPARE(list->footer->loadMoreState(), before);
        list->table->setContentOffset(QPointF(0, 190));
        QCOMPARE(list->loads, QList<long>{2});
        list->footer->loadfFail();
        QCOMPARE(list->footer->notice(), QStringLiteral("加载失败请重试"));
        QVERIFY(!list->footer->isLoading());
        // The failed page is asked for again.
        QCOMPARE(list->footer->pageNumber(), 2UL);
        // Back onto the end within the same motion asks nothing; the next
        // drag onto it asks once.
        list->table->setContentOffset(QPointF(0, 150));
        list->table->setContentOffset(QPointF(0, 190));
        QCOMPARE(list->loads, QList<long>{2});
        list->table->setContentOffset(QPointF(0, 150));
        dragBy(list->table, -40);
        QCOMPARE(list->loads, (QList<long>{2, 2}));
    }

    void oneGestureAsksAPageOnce_data()
    {
        QTest::addColumn<int>("gesture");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QList<long>>("pagesAfterTwo");
        // 0: End at the end, 1: a notch of the wheel past it, 2: a flick past it.
        for (int g = 0; g < 3; ++g) {
            const char *name[] = {"End", "notch", "flick"};
            QTest::addRow("%s, page fails", name[g]) << g << true << QList<long>{2, 2, 2};
            QTest::addRow("%s, page empty", name[g]) << g << false << QList<long>{2, 3, 4};
        }
    }

    void oneGestureAsksAPageOnce()
    {
        QFETCH(int, gesture);
        QFETCH(bool, fails);
        QFETCH(QList<long>, pagesAfterTwo);
        auto list = makeList(30);
        // Scrolling onto the end asks by itself; that page fails or is empty.
        list->table->setContentOffset(list->table->maximumOffset());
        QCOMPARE(list->loads, QList<long>{2});
        if (fails)
            loadFailed(list->table);
        else
            loadFinished(list->table, false);
        settle();
        const auto perform = [&] {
            qh::TableView *table = list->table;
            if (gesture == 0) {
                table->setContentOffset(table->maximumOffset());
                pressKey(table, Qt::Key_End);
            } else if (gesture == 1) {
                table->setContentOffset(table->maximumOffset());
                wheelNotches(table, -1);
            } else {
                table->setContentOffset(table->maximumOffset() - QPointF(0, 100));
                const QPointF start(100, 400);
                table->beginDrag(start);
                table->dragTo(start - QPointF(0, 20));
                table->endDrag(QPointF(0, -2500));
            }
            // The frames of the pull's return, each answered at once.
            for (int t = 0; t < 2000; t += 16) {
                qh::Clock::instance()->advance(16);
                if (list->footer->isLoading()) {
                    if (fails)
                        loadFailed(table);
                    else
                        loadFinished(table, false);
                }
            }
        };
        perform();
        QCOMPARE(list->loads.size(), 2);
        perform();
        QCOMPARE(list->loads, pagesAfterTwo);
    }

    void aPullIsOneRefresh()
    {
        auto list = makeList(15);
        auto *clock = qh::Clock::instance();
        // Three notches of one turn of the wheel: one refresh.
        wheelNotches(list->table, 3);
        clock->advance(qh::ScrollView::kWheelRestMs);
        QCOMPARE(list->refreshes, QList<long>{1});
        list->header->refreshFinish();
        for (int t = 0; t < 1000; t += 16)
            clock->advance(16);
        QCOMPARE(list->table->contentOffset().y(), 0.0);
        // A notch soon after, at rest at the top, is the same turn.
        wheelNotches(list->table, 1);
        clock->advance(qh::ScrollView::kWheelRestMs);
        for (int t = 0; t < 1000; t += 16)
            clock->advance(16);
        QCOMPARE(list->refreshes, QList<long>{1});
        // A later pull at rest at the top refreshes again.
        clock->advance(TRKPaging::kWheelTurnMs);
        wheelNotches(list->table, 2);
        clock->advance(qh::ScrollView::kWheelRestMs);
        QCOMPARE(list->refreshes, (QList<long>{1, 1}));
        list->header->refreshFinish();
        settle();
    }

    void emptyViewReplacesAndReturnsTheFooter()
    {
        auto list = makeList(0);
        list->header->notDatasWithTableView(list->table);
        list->footer->notDatasWithTableView(list->table);
        QCoreApplication::processEvents();
        TRKRefreshNotDatasView *empty = list->footer->notDatasView();
        QCOMPARE(list->table->tableFooterView(), empty);
        QCOMPARE(empty->type(), long(TRKRefreshNotDatasView::NoData));
        QVERIFY(empty->isVisible());
        qh::test::saveScreen(list->host.get(), QStringLiteral("older_list_empty"));

        qh::NotificationCenter::defaultCenter()->post(TRKNotification::ReLoading);
        QCoreApplication::processEvents();
        QVERIFY(empty->isHidden());
        list->footer->cancelNotDatasView();
        QCoreApplication::processEvents();
        QCOMPARE(list->table->tableFooterView(), list->footer);
    }

    void tableGoingFirstLeavesNothingBehind()
    {
        auto list = makeList(15);
        QPointer<TRKPullToRefresh> header = list->header;
        QPointer<TRKPullToLoadMore> footer = list->footer;
        list->header->autoRefresh();
        list->header->refreshFinish();
        delete list->table;
        settle();
        QVERIFY(!header);
        QVERIFY(!footer);
        // Nobody is left to answer the notifications.
        qh::NotificationCenter::defaultCenter()->post(TRKNotification::ReLoading);
        qh::NotificationCenter::defaultCenter()->post(TRKNotification::PullToRefresh);
        QCoreApplication::processEvents();
    }

    // The rows get fewer under a bounce at the end (a refresh's answer
    // lands): the bounce coming to rest at the new end loads nothing. The
    // next pull there does.
    void bounceTheRowsShrankUnderLoadsNothing()
    {
        auto list = makeList(30);
        list->table->pullAndRelease(Qt::BottomEdge);
        QVERIFY(list->table->isDecelerating());
        QVERIFY(list->loads.isEmpty());
        list->source.rows = 15;
        list->table->reloadData();
        settle();
        QVERIFY(!list->table->isDecelerating());
        QCOMPARE(list->table->contentOffset().y(), list->table->maximumOffset().y());
        QVERIFY(list->loads.isEmpty());

        list->table->pullAndRelease(Qt::BottomEdge);
        settle();
        QCOMPARE(list->loads, QList<long>{2});
    }

    void wheelRefreshesAndLoadsMore()
    {
        auto list = makeList(15);
        // A burst at rest at the top, past the edge: a pull past 50 let go.
        wheelNotches(list->table, 2);
        QVERIFY(list->refreshes.isEmpty());
        qh::Clock::instance()->advance(qh::ScrollView::kWheelRestMs);
        QCOMPARE(list->refreshes, QList<long>{1});
        qh::test::saveScreen(list->host.get(), QStringLiteral("older_refresh_by_wheel"));
        list->header->refreshFinish();
        settle();
        // Down to the end: the footer loads the next page.
        wheelNotches(list->table, -10);
        qh::Clock::instance()->advance(qh::ScrollView::kWheelRestMs);
        settle();
        QCOMPARE(list->loads, QList<long>{2});
    }
};

QTEST_MAIN(TestPullToRefresh)
#include "tst_pulltorefresh.moc"
