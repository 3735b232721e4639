// The base page's list operations over the refresh controls.

#include "platform/base/clock.h"
#include "platform/base/theme.h"
#include "platform/views/tableview.h"
#include "shell/qsbaseviewcontroller.h"
#include "support/testsupport.h"
#include "ui/trkloadmore.h"
#include "ui/trkpulltoloadmore.h"
#include "ui/trkpulltorefresh.h"
#include "ui/trkrefresh.h"
#include "ui/trkrefreshnotdatasview.h"
#include "ui/uiscrollviewtrkrefresh.h"

#include <QTest>

namespace {

// A 375 by 667 page with a table 64 points shorter than the page at its top; the page's view is
// loaded first so the table can be placed on it.
struct ListPage
{
    QSBaseViewController page;
    qh::TableView *table = nullptr;

    ListPage()
    {
        page.resize(375, 667);
        page.loadViewIfNeeded();
        table = new qh::TableView(&page);
        table->setGeometry(0, 0, 375, 603);
    }
};

} // namespace

class TestBasePage : public QObject
{
    Q_OBJECT

private:
    qh::test::TempProfile m_profile;

private Q_SLOTS:
    // The manual clock stays on for the whole case; each advance runs the refresh controls'
    // pending timers.
    void initTestCase() { qh::Clock::instance()->setManual(true); }
    void cleanupTestCase() { qh::Clock::instance()->setManual(false); }

    // Setting up controls on a table starts a refresh of page 1 by itself once the clock moves;
    // the load-more action is not called.
    void olderControlsStartARefreshAtOnce()
    {
        ListPage list;
        QList<qint64> refreshed, loaded;
        list.page.configusePullRefreshWithTableView(
            list.table, [&](qint64 page) { refreshed << page; }, [&](qint64 page) { loaded << page; });
        qh::Clock::instance()->advance(1000);
        QCOMPARE(refreshed, QList<qint64>{1});
        QVERIFY(loaded.isEmpty());
        QCOMPARE(list.table->backgroundColor(), qh::grey(245));
        TRKPullToRefresh *header = UIScrollViewTRKPullToRefresh::pullToRefreshView(list.table);
        QVERIFY(header);
        QVERIFY(header->refreshing());

        // A reply ends the refresh and hands the flag to the footer.
        list.page.loadFinish(list.table, true);
        // The clock step lets the header's end-of-refresh run before it is checked.
        qh::Clock::instance()->advance(1000);
        QVERIFY(!header->refreshing());
        TRKPullToLoadMore *footer = UIScrollViewTRKPullToRefresh::loadMoreView(list.table);
        QVERIFY(footer->isDatasAllLoadFinish());
        // Without a running refresh the footer is still told.
        list.page.loadFinish(list.table, false);
        QVERIFY(!footer->isDatasAllLoadFinish());
    }

    // Once loadFinish has ended the refresh, asking for the empty view changes nothing: the footer
    // stays the one already there.
    void emptyListOnlyDuringARefresh()
    {
        ListPage list;
        list.page.configusePullRefreshWithTableView(list.table, [](qint64) {}, [](qint64) {});
        qh::Clock::instance()->advance(1000);
        list.page.loadFinish(list.table, false);
        qh::Clock::instance()->advance(1000);
        QWidget *footerBefore = list.table->tableFooterView();
        list.page.pullToRefreshNotDatasWithTableView(list.table);
        QCOMPARE(list.table->tableFooterView(), footerBefore);

        list.page.loadFail(list.table);
        // The test expects loadFail to leave the footer marked as all loaded.
        QVERIFY(UIScrollViewTRKPullToRefresh::loadMoreView(list.table)->isDatasAllLoadFinish());
    }

    // Rows: the empty view replaces the footer only during a pull-down and only for a count of 0;
    // otherwise the footer is removed.
    void newerHeaderEmptyView_data()
    {
        QTest::addColumn<bool>("refreshing");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<bool>("shown");
        QTest::newRow("empty pull-down") << true << qint64(0) << true;
        QTest::newRow("one row") << true << qint64(1) << false;
        QTest::newRow("outside a pull-down") << false << qint64(0) << false;
    }

    void newerHeaderEmptyView()
    {
        QFETCH(bool, refreshing);
        QFETCH(qint64, count);
        QFETCH(bool, shown);
        ListPage list;
        TRKRefresh *header = UIScrollViewTRKRefresh::addPullToRefreshWithActionHandler(list.table, [](long) {});
        header->setIsPullToRefresh(refreshing);
        // A footer set beforehand shows whether the call replaced it or removed it.
        list.table->setTableFooterView(new QWidget);
        list.page.pullToRefreshNotDatasWithTableView(list.table, count, TRKRefreshNotDatasView::NoFavourites);
        if (shown) {
            QCOMPARE(list.table->tableFooterView(), list.page.notDatasView());
            QCOMPARE(list.page.notDatasView()->type(), long(TRKRefreshNotDatasView::NoFavourites));
            qh::test::saveScreen(&list.page, QStringLiteral("basepage_empty_favourites"));
        } else {
            QCOMPARE(list.table->tableFooterView(), nullptr);
        }
    }

    // These calls are made only to see that they return: with no table at all, and with a table
    // that has no refresh controls.
    void listOperationsWithoutATable()
    {
        QSBaseViewController page;
        page.configusePullRefreshWithTableView(nullptr, {}, {});
        page.loadFinish(nullptr, true);
        page.loadFail(nullptr);
        page.pullToRefreshNotDatasWithTableView(nullptr);
        page.pullToRefreshNotDatasWithTableView(nullptr, 0, 1);
        // And a table without controls.
        ListPage list;
        list.page.loadFinish(list.table, true);
        list.page.loadFail(list.table);
        list.page.pullToRefreshNotDatasWithTableView(list.table);
    }
};

QTEST_MAIN(TestBasePage)
#include "tst_basepage.moc"
