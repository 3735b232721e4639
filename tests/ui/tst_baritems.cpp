/*
 * Drives the bar item factory of TRKNavigationButtonItem against ActionPage, a page that counts
 * taps, and then the demo list page made through the page registry. Image items land on the left
 * or right slot by a position number, title items run their own page's action, and a second item
 * on a side replaces the first. initTestCase fixes the screen size and puts the shared clock in
 * manual mode, so the demo test moves time only through advance() and can step over the 5-second
 * refresh and load spans exactly.
 */
#include "listfixture.h"

#include "platform/base/clock.h"
#include "platform/views/barbutton.h"
#include "platform/views/navigationstack.h"
#include "platform/views/pageregistry.h"
#include "platform/views/screenmetrics.h"
#include "support/testsupport.h"
#include "ui/qsnwebviewviewcontroller.h"
#include "ui/trkloadmore.h"
#include "ui/trknavigationbuttonitem.h"
#include "ui/trkrefresh.h"
#include "ui/uiscrollviewtrkrefresh.h"

#include <QPointer>
#include <QtTest>

namespace {

// Target for the factory calls: tapped() is the action handed over, and taps counts how often a
// bar button ran it.
class ActionPage : public qh::Page
{
public:
    int taps = 0;
    void tapped() { ++taps; }
};

// Bar items are plain widgets; this casts to BarButton and gives null for any other kind.
qh::BarButton *button(QWidget *item)
{
    return qobject_cast<qh::BarButton *>(item);
}

} // namespace

class TestBarItems : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        qh::ScreenMetrics::setSize(QSizeF(375, 667));
        qh::Clock::instance()->setManual(true, QDateTime::fromSecsSinceEpoch(1700000000));
    }

    // Position picks the side and the picture inset: 1 goes right unshifted, 0 goes left with its
    // picture moved 10 points left, 2 goes left unshifted.
    void imageItemPositions_data()
    {
        QTest::addColumn<long>("position");
        QTest::addColumn<bool>("right");
        QTest::addColumn<qreal>("shift");
        QTest::newRow("1: right, no shift") << 1L << true << 0.0;
        QTest::newRow("0: left, shifted") << 0L << false << -10.0;
        QTest::newRow("2: left, no shift") << 2L << false << 0.0;
    }
    void imageItemPositions()
    {
        QFETCH(long, position);
        QFETCH(bool, right);
        QFETCH(qreal, shift);
        ActionPage page;
        TRKNavigationButtonItem::buttonItemCustomWithImageName(QStringLiteral("icon50_back"), &page, &ActionPage::tapped, position);
        QWidget *item = right ? page.rightBarItem() : page.leftBarItem();
        QVERIFY(item);
        QVERIFY(!(right ? page.leftBarItem() : page.rightBarItem()));
        QCOMPARE(item->size(), QSize(25, 40));
        QCOMPARE(button(item)->pictureInsets().left, shift);
        button(item)->click();
        QCOMPARE(page.taps, 1);
    }

    void textItemRunsItsOwnPagesAction()
    {
        ActionPage a;
        TRKNavigationButtonItem::buttonItemTitle(QStringLiteral("屏蔽列表"), &a, &ActionPage::tapped, 1);
        QCOMPARE(button(a.rightBarItem())->text(), QStringLiteral("屏蔽列表"));
        {
            ActionPage b;
            TRKNavigationButtonItem::buttonItemCustomWithImageName(QStringLiteral("icon50_back"), &b, &ActionPage::tapped, 0);
            button(a.rightBarItem())->click();
            QCOMPARE(a.taps, 1);
            QCOMPARE(b.taps, 0);
            // lastTarget() follows the newest page handed to the factory, here B, yet A's button
            // still ran only A's action.
            QCOMPARE(TRKNavigationButtonItem::lastTarget(), &b);
        }
        // The factory does not keep B alive, nor run anything for it.
        QVERIFY(!TRKNavigationButtonItem::lastTarget());
        // With B gone, forwarding has no target; the next click still reaches A alone, so A counts
        // its second tap.
        TRKNavigationButtonItem::messageForwarding();
        button(a.rightBarItem())->click();
        QCOMPARE(a.taps, 2);
    }

    void secondItemReplacesFirstOnThatSide()
    {
        ActionPage page;
        TRKNavigationButtonItem::buttonItemTitle(QStringLiteral("一"), &page, &ActionPage::tapped, 1);
        QPointer<QWidget> first = page.rightBarItem();
        TRKNavigationButtonItem::buttonItemTitle(QStringLiteral("二"), &page, &ActionPage::tapped, 1);
        QCOMPARE(button(page.rightBarItem())->text(), QStringLiteral("二"));
        // The replaced button is freed by deferred deletion, so posted deletions must be delivered
        // before the QPointer reads null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
        // A back button takes the left slot with no picture shift, unlike a position-0 image item.
        TRKNavigationButtonItem::backButtonWithTarget(&page, &ActionPage::tapped);
        QCOMPARE(button(page.leftBarItem())->pictureInsets().left, 0.0);
    }

    // --- The demo list page ----------------------------------------------------

    void demoPageRunsBothGenerations()
    {
        QSNWebViewViewController::registerPage();
        QVERIFY(qh::PageRegistry::instance().has(QStringLiteral("QSNWebViewViewController")));
        std::unique_ptr<qh::Page> created(qh::PageRegistry::instance().create(QStringLiteral("QSNWebViewViewController")));
        auto *page = qobject_cast<QSNWebViewViewController *>(created.get());
        QVERIFY(page);
        page->resize(375, 603);
        page->show();
        page->loadViewIfNeeded();
        qh::TableView *table = page->tableView();
        QCOMPARE(table->geometry(), QRect(0, 0, 375, 603));
        QCOMPARE(table->numberOfRows(0), 15);
        QVERIFY(!UIScrollViewTRKRefresh::pullRefresh(table)->isPullToRefresh()); // no automatic refresh

        // A pull shows the spinning header for 5 seconds.
        dragBy(table, 80);
        QVERIFY(UIScrollViewTRKRefresh::pullRefresh(table)->isPullToRefresh());
        dragBy(table, 80); // a second pull while refreshing does nothing
        // 4900 ms in, still within the 5 s refresh; another 1000 ms (5900 in total) ends it.
        qh::Clock::instance()->advance(4900);
        QVERIFY(UIScrollViewTRKRefresh::pullRefresh(table)->isPullToRefresh());
        qh::Clock::instance()->advance(1000);
        QVERIFY(!UIScrollViewTRKRefresh::pullRefresh(table)->isPullToRefresh());
        // The refresh adds no rows: the count stays 15.
        qh::Clock::instance()->advance(2000);
        QCOMPARE(table->numberOfRows(0), 15);

        // Scrolling past the end: "加载中" for 5 seconds, then 10 more rows and all loaded.
        auto pastEnd = [table] {
            // The offset lies 40 points past the last regular top (content height minus view
            // height), and the 60-point upward drag pulls further past the end.
            table->setContentOffset(QPointF(0, table->contentSize().height() - table->height() + 40));
            dragBy(table, -60);
        };
        pastEnd();
        TRKLoadMore *footer = UIScrollViewTRKRefresh::loadMore(table);
        QCOMPARE(footer->notice(), TRKLoadMore::NoticeLoading);
        qh::test::saveScreen(page, QStringLiteral("demo_list_loading"));
        // 5100 ms passes the 5 s load, so 10 rows arrive (15 to 25) and the footer reports that
        // all is loaded.
        qh::Clock::instance()->advance(5100);
        QCOMPARE(table->numberOfRows(0), 25);
        QCOMPARE(footer->notice(), TRKLoadMore::NoticeAllLoaded);
        qh::Clock::instance()->advance(2000);
        // Once all is loaded, another scroll past the end loads nothing, even after 6000 ms.
        pastEnd();
        qh::Clock::instance()->advance(6000);
        QCOMPARE(table->numberOfRows(0), 25);
        QCOMPARE(footer->notice(), TRKLoadMore::NoticeAllLoaded);
        qh::test::saveScreen(page, QStringLiteral("demo_list_all_loaded"));

        // After a refresh the next scroll past the end adds another 10 rows.
        table->setContentOffset(QPointF(0, 0));
        // A pull at the top refreshes and 8000 ms lets it finish; after it the all-loaded state no
        // longer blocks loading, so 25 rows become 35.
        dragBy(table, 80);
        qh::Clock::instance()->advance(8000);
        pastEnd();
        qh::Clock::instance()->advance(6000);
        QCOMPARE(table->numberOfRows(0), 35);
    }
};

QTEST_MAIN(TestBarItems)
#include "tst_baritems.moc"
