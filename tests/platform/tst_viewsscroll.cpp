/*
 * Exercises the scroll, table and grid views under a manual clock, so a bounce, deceleration or
 * inset animation moves on only when a test calls Clock::advance. Most tests build a TableFixture,
 * whose RowSource both feeds rows and records selections. They drive the table with synthetic
 * mouse, touch, wheel and key events or direct offset calls, then compare offsets, row rectangles
 * and cell counts with numbers worked from the 375 by 603 page and 44-point rows. init switches
 * the clock to manual before each test and cleanup releases it, and every test that advances time
 * relies on that order. The rest build bare ScrollView or GridView objects to check observation,
 * insets, content widgets, zoom, paging and how wheel and key events are routed between nested
 * views.
 */
#include "support/testsupport.h"

#include "platform/base/clock.h"
#include "platform/views/gridview.h"
#include "platform/views/scrollview.h"
#include "platform/views/tableview.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <cmath>

using namespace qh;

namespace {

// A table cell with one push button of its own, so a test can press inside a row and see whether
// the press scrolls the table or clicks the button.
class TextCell : public TableViewCell
{
    Q_OBJECT
public:
    // The factory in registerCell passes the same identifier it was registered under, so dequeued
    // cells match the name the source asks for.
    explicit TextCell(const QString &id)
        : TableViewCell(id)
    {
        // The button is a child of the cell and goes away with it; 300..360 by 7..37 keeps it
        // inside a 44-point row of a 375-wide table.
        button = new QPushButton(QStringLiteral("关注"), this);
        button->setGeometry(300, 7, 60, 30);
    }
    // Public so tests can spy on clicked and send mouse events straight to it.
    QPushButton *button = nullptr;
};

// Rows "行 N" in sections; heights, section views and selection recorded.
class RowSource : public TableViewDataSource, public TableViewDelegate
{
public:
    // Braced init gives one section of 30 rows, not 30 sections; tests replace the list to set
    // both section count and sizes, e.g. {3, 0, 2} for three sections with an empty middle one.
    QList<int> rows{30};
    // When unset, heightForRow falls back to the table's own rowHeight, which the tests take as
    // 44.
    std::function<qreal(const IndexPath &)> rowHeight;
    // One height for every section header; at 0 the section headers take no space.
    qreal headerHeight = 0;
    // Appended to by didSelectRow, so a test can tell whether a tap selected a row and which one.
    QList<IndexPath> selected;
    // When set, cellForRow returns null without dequeuing, to see how the table copes with a
    // source that yields no cell.
    bool nullCells = false;

    int numberOfSections(TableView *) override { return int(rows.size()); }
    // QList::value returns 0 for a section past the end, so asking about a missing section yields
    // no rows instead of an assertion.
    int numberOfRows(TableView *, int section) override { return rows.value(section); }
    TableViewCell *cellForRow(TableView *table, const IndexPath &ip) override
    {
        if (nullCells)
            return nullptr;
        // The static_cast holds because every table that uses this source registers "text" with a
        // TextCell factory first.
        auto *cell = static_cast<TextCell *>(table->dequeueReusableCell(QStringLiteral("text"), ip));
        cell->textLabel()->setText(QStringLiteral("行 %1").arg(ip.row));
        return cell;
    }
    qreal heightForRow(TableView *table, const IndexPath &ip) override
    {
        return rowHeight ? rowHeight(ip) : table->rowHeight();
    }
    qreal heightForHeader(TableView *, int) override { return headerHeight; }
    QWidget *viewForHeader(TableView *, int section) override
    {
        // A new label on every call, with no parent; filling its background keeps rows that scroll
        // under a pinned header from showing through it.
        auto *label = new QLabel(QStringLiteral("   第%1组").arg(section));
        label->setAutoFillBackground(true);
        return label;
    }
    void didSelectRow(TableView *, const IndexPath &ip) override { selected.append(ip); }
};

// A shown table 375 wide and 603 high (a page under the bars).
struct TableFixture
{
    // Declared before table so it is destroyed after it; the table keeps plain pointers to it as
    // data source and delegate, and members die in reverse order.
    RowSource source;
    TableView table;
    // Cell registration and both sources are in place before reloadData, and the table is sized
    // and shown before it, so the first layout already works with the 603-point height.
    TableFixture()
    {
        table.registerCell(QStringLiteral("text"), [] { return new TextCell(QStringLiteral("text")); });
        table.setDataSource(&source);
        table.setDelegate(&source);
        table.resize(375, 603);
        table.show();
        table.reloadData();
    }
};

// A finger pulling from `from` by `dy` points in steps a frame apart, then
// lifting after `holdMs` without moving.
void drag(QWidget *target, QPoint from, int dx, int dy, int steps = 4, int holdMs = 16)
{
    // Each move lands at dx*i/steps with integer division, e.g. dy -61 over 4 steps gives -15,
    // -30, -45, -61; moves are 16 ms apart and the release comes holdMs later at the final point,
    // so a hold of 1 reads as a quick release and 300 as a finger that stopped.
    QTest::mousePress(target, Qt::LeftButton, {}, from);
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(target, from + QPoint(dx * i / steps, dy * i / steps), 16);
    QTest::mouseRelease(target, Qt::LeftButton, {}, from + QPoint(dx, dy), holdMs);
}

// One report from an offset observer: the offset plus the dragging and decelerating flags read at
// that moment, so a test can tell which phase each report came from.
struct Notice
{
    QPointF offset;
    bool dragging;
    bool decelerating;
};

} // namespace

class TestViewsScroll : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // With a manual clock no animation moves on its own, and the fixed start instant makes every
    // run see the same times.
    void init() { Clock::instance()->setManual(true, QDateTime::fromSecsSinceEpoch(1'700'000'000)); }
    // Returns the clock to real time after each test function.
    void cleanup() { Clock::instance()->setManual(false); }

    // What a pull-to-refresh header needs: negative offsets while dragging,
    // one notice at the release point with the finger up, then the spring
    // back to wherever the insets say the content rests.
    void pullPastTopAndRelease_data()
    {
        // 59 leaves the offset above -60 at release, so no refresh and the content rests at 0; 60
        // and 80 reach the threshold and the new 60-point top inset makes -60 the resting offset.
        QTest::addColumn<int>("pull");
        QTest::addColumn<bool>("refreshes");
        QTest::addColumn<qreal>("rest");
        QTest::newRow("59 springs back") << 59 << false << 0.0;
        QTest::newRow("60 holds the header") << 60 << true << -60.0;
        QTest::newRow("80 holds the header") << 80 << true << -60.0;
    }
    void pullPastTopAndRelease()
    {
        QFETCH(int, pull);
        QFETCH(bool, refreshes);
        QFETCH(qreal, rest);
        TableFixture f;
        TableView &table = f.table;
        QList<Notice> notices;
        bool refreshed = false;
        QObject owner;
        // The lambda captures table and the locals by reference; owner is a local object, so
        // observation ends when it is destroyed at the end of the test.
        table.observeContentOffset(&owner, [&](QPointF o) {
            notices.append({o, table.isDragging(), table.isDecelerating()});
            // The refresh header's rule: let go 60 points down or more.
            if (!refreshed && !table.isDragging() && o.y() <= -60) {
                refreshed = true;
                // This runs inside the offset notice of the release, so the new top inset changes
                // where the spring back settles.
                table.setContentInset(EdgeInsets(60, 0, 40, 0));
            }
        });
        QSignalSpy endDrag(&table, &ScrollView::didEndDragging);
        QSignalSpy endDecel(&table, &ScrollView::didEndDecelerating);

        // Two moves of pull/2 each (for 59 the midpoint is 29 down); the content follows the
        // finger one to one, so the offset is exactly -pull.
        QTest::mousePress(&table, Qt::LeftButton, {}, QPoint(150, 100));
        QTest::mouseMove(&table, QPoint(150, 100 + pull / 2), 16);
        QTest::mouseMove(&table, QPoint(150, 100 + pull), 16);
        QVERIFY(table.isDragging());
        QCOMPARE(table.contentOffset().y(), qreal(-pull));
        // Rows sit at their content position minus the offset, so row 0 at content y 0 appears at
        // y = pull.
        QCOMPARE(table.cellForRow(IndexPath(0, 0))->geometry().top(), pull); // content moved down
        if (pull == 80)
            qh::test::saveScreen(&table, QStringLiteral("views_table_pulled"));
        QTest::mouseRelease(&table, Qt::LeftButton, {}, QPoint(150, 100 + pull), 16);

        // The single didEndDragging carries whether deceleration follows; it is true because the
        // release leaves the content out of bounds.
        QCOMPARE(endDrag.size(), 1);
        QCOMPARE(endDrag.first().first().toBool(), true);
        // Remembers where the release notice sits so the loop below checks only the reports from
        // the release onward.
        const qsizetype releaseIndex = notices.size() - 1;
        const Notice release = notices.last();
        // The release is reported with the finger already up and the spring back already running.
        QCOMPARE(release.offset.y(), qreal(-pull));
        QVERIFY(!release.dragging);
        QVERIFY(release.decelerating);
        QCOMPARE(refreshed, refreshes);

        // 2000 ms is well past the spring back, so the offset must have settled.
        Clock::instance()->advance(2000);
        QCOMPARE(table.contentOffset().y(), rest);
        QVERIFY(!table.isDecelerating());
        QCOMPARE(endDecel.size(), 1);
        // Every notice on the way back lies between the release and the rest.
        for (qsizetype i = releaseIndex; i < notices.size(); ++i) {
            const QPointF o = notices.at(i).offset;
            QVERIFY2(o.y() >= -pull && o.y() <= qMax(rest, -qreal(pull)) + 60, qPrintable(QString::number(o.y())));
            QVERIFY(!notices.at(i).dragging);
        }
    }

    void touchDragPullsToo()
    {
        TableFixture f;
        // createTouchDevice registers a touch screen; each touchEvent sequence is committed when
        // the temporary goes out of scope.
        QPointingDevice *screen = QTest::createTouchDevice();
        QTest::touchEvent(&f.table, screen).press(0, QPoint(150, 100));
        // Two moves of 40 points pull the content down 80, and with no observer adding an inset
        // the content springs back to 0.
        QTest::touchEvent(&f.table, screen).move(0, QPoint(150, 140));
        QTest::touchEvent(&f.table, screen).move(0, QPoint(150, 180));
        QVERIFY(f.table.isDragging());
        QCOMPARE(f.table.contentOffset().y(), -80.0);
        QTest::touchEvent(&f.table, screen).release(0, QPoint(150, 180));
        QVERIFY(!f.table.isDragging());
        Clock::instance()->advance(2000);
        QCOMPARE(f.table.contentOffset().y(), 0.0);
    }

    void pullPastEndAndRelease()
    {
        TableFixture f;
        TableView &table = f.table;
        // The bottom inset extends the scroll range: 30 rows * 44 = 1320, plus 40, minus the 603
        // page gives 757.
        table.setContentInset(EdgeInsets(0, 0, 40, 0));
        const qreal maxY = 30 * 44 + 40 - 603;
        QCOMPARE(table.maximumOffset().y(), maxY);
        table.setContentOffset(QPointF(0, maxY));

        QList<Notice> notices;
        QObject owner;
        table.observeContentOffset(&owner, [&](QPointF o) {
            notices.append({o, table.isDragging(), table.isDecelerating()});
        }, false);
        // Pulling 61 points up past the end gives 757 + 61 = 818, still out of bounds at release,
        // so the last notice shows deceleration on.
        drag(&table, QPoint(150, 400), 0, -61);
        QCOMPARE(notices.last().offset.y(), maxY + 61);
        QVERIFY(notices.last().decelerating);
        QVERIFY(table.isOutOfBounds());
        Clock::instance()->advance(2000);
        QCOMPARE(table.contentOffset().y(), maxY);

        // Without bouncing the edge is a wall.
        table.setBounces(false);
        // Even a 100-point pull leaves the offset at 757, and nothing decelerates since nothing
        // was out of bounds.
        drag(&table, QPoint(150, 400), 0, -100);
        QCOMPARE(table.contentOffset().y(), maxY);
        QVERIFY(!table.isDecelerating());
    }

    void flingDeceleratesAndATouchStopsIt()
    {
        TableFixture f;
        TableView &table = f.table;
        QSignalSpy endDrag(&table, &ScrollView::didEndDragging);
        // A 1 ms hold makes the release quick, so didEndDragging reports that deceleration
        // follows.
        drag(&table, QPoint(150, 500), 0, -100, 4, 1);
        QCOMPARE(endDrag.last().first().toBool(), true);
        QVERIFY(table.isDecelerating());
        Clock::instance()->advance(100);
        const qreal moving = table.contentOffset().y();
        // After 100 ms of flinging the content has run past the 100 points the finger covered.
        QVERIFY2(moving > 100, qPrintable(QString::number(moving)));

        // A finger on moving content stops it, and that touch selects nothing.
        QTest::mouseClick(&table, Qt::LeftButton, {}, QPoint(150, 200));
        QVERIFY(!table.isDecelerating());
        QVERIFY(f.source.selected.isEmpty());
        // Once stopped, a further 1000 ms leaves the offset unchanged, so no deceleration resumed
        // after the click.
        const qreal stopped = table.contentOffset().y();
        Clock::instance()->advance(1000);
        QCOMPARE(table.contentOffset().y(), stopped);

        // A slow release inside the range does not move on.
        drag(&table, QPoint(150, 300), 0, -30, 3, 300);
        // The finger rests 300 ms before lifting, so no deceleration follows the drag.
        QCOMPARE(endDrag.last().first().toBool(), false);
        QVERIFY(!table.isDecelerating());
    }

    void observationAndInsets()
    {
        // A bare ScrollView that is never shown; offsets and insets still apply.
        ScrollView view;
        view.resize(320, 480);
        // 1000 points of content in 480 give a range of 0..520 with no insets.
        view.setContentSize(QSizeF(320, 1000));
        QList<QPointF> seen;
        auto *owner = new QObject;
        // owner is allocated with new so it can be deleted mid-test; the first report arrives
        // during registration.
        view.observeContentOffset(owner, [&](QPointF o) { seen.append(o); });
        QCOMPARE(seen, QList<QPointF>{QPointF(0, 0)}); // at once
        view.setContentOffset(QPointF(0, 50));
        QCOMPARE(seen.size(), 2);
        delete owner;
        view.setContentOffset(QPointF(0, 60));
        QCOMPARE(seen.size(), 2); // ended with its owner

        // A refresh ends: the inset animates back and the content follows.
        view.setContentInset(EdgeInsets(60, 0, 40, 0));
        // Content resting under a 60-point top inset, as after a refresh began.
        view.setContentOffset(QPointF(0, -60));
        bool finished = false;
        // Animates the inset back over 300 ms; the completion gets true when the animation runs to
        // its end.
        view.setContentInset(EdgeInsets(0, 0, 40, 0), 300, [&](bool done) { finished = done; });
        // Halfway through, the offset lies strictly between -60 and 0, so the content follows the
        // inset as it shrinks.
        Clock::instance()->advance(150);
        QVERIFY(view.contentOffset().y() > -60 && view.contentOffset().y() < 0);
        // 350 ms in total is past the 300 ms duration.
        Clock::instance()->advance(200);
        QVERIFY(finished);
        QCOMPARE(view.contentOffset(), QPointF(0, 0));

        // A direct change cuts a running inset animation short.
        int cut = -1;
        // cut starts at -1 so a completion called with false can be told apart from no call at
        // all.
        view.setContentInset(EdgeInsets(60, 0, 40, 0), 300, [&](bool done) { cut = done ? 1 : 0; });
        Clock::instance()->advance(100);
        // The direct set cancels the running animation and its completion is called with false
        // before this call returns, since no time passes before the check.
        view.setContentInset(EdgeInsets(0, 0, 40, 0));
        QCOMPARE(cut, 0);
        // The cancelled animation does not come back to change the inset later.
        Clock::instance()->advance(400);
        QCOMPARE(view.contentInset(), EdgeInsets(0, 0, 40, 0));

        // Growing the inset at rest does not move the content.
        view.setContentInset(EdgeInsets(60, 0, 40, 0));
        QCOMPARE(view.contentOffset(), QPointF(0, 0));

        // A shrinking content pulls an offset past the new end back.
        view.setContentOffset(QPointF(0, 560));
        view.setContentSize(QSizeF(320, 500));
        QCOMPARE(view.contentOffset(), QPointF(0, 60));
    }

    void contentWidgetsMoveWithTheOffset()
    {
        ScrollView view;
        view.resize(320, 480);
        view.setContentSize(QSizeF(320, 2000));
        auto *above = new QLabel(QStringLiteral("头部"));
        // The widget's frame is in content coordinates, starting 200 points above the content's
        // origin.
        view.insertContentWidgetAtBack(above, QRectF(0, -200, 320, 200));
        // A plain child of the view with no content frame, so scrolling leaves it alone.
        auto *fixed = new QLabel(QStringLiteral("固定"), &view);
        fixed->setGeometry(0, 0, 100, 20);
        view.show();
        QCOMPARE(above->geometry(), QRect(0, -200, 320, 200));
        view.setContentOffset(QPointF(0, -150));
        // On screen a content widget sits at its content y minus the offset: -200 - (-150) = -50.
        QCOMPARE(above->geometry(), QRect(0, -50, 320, 200));
        QCOMPARE(fixed->geometry(), QRect(0, 0, 100, 20));
        // Resizing from outside keeps the new size in content terms.
        above->resize(320, 260);
        QCOMPARE(view.contentFrame(above), QRectF(0, -200, 320, 260));
        view.setContentOffset(QPointF(0, 0));
        QCOMPARE(above->geometry(), QRect(0, -200, 320, 260));
    }

    void longTableCreatesOnlyVisibleCells()
    {
        TableFixture f;
        f.source.rows = {10000};
        // A table header of 100 and a footer of 50 are added to the rows' 10000 * 44 points.
        auto *header = new QLabel(QStringLiteral("表头"));
        header->resize(375, 100);
        auto *footer = new QLabel(QStringLiteral("表尾"));
        footer->resize(375, 50);
        f.table.setTableHeaderView(header);
        f.table.setTableFooterView(footer);
        f.table.reloadData();
        TableView &table = f.table;

        // 100 + 440000 + 50 = 440150.
        QCOMPARE(table.contentSize(), QSizeF(375, 100 + 10000 * 44 + 50));
        // 503 points below the header at 44 each: ceil(11.43) = 12 rows.
        const int onScreen = int(std::ceil((603 - 100) / 44.0));
        QCOMPARE(table.visibleCells().size(), onScreen);
        QVERIFY2(table.createdCellCount() <= 15, qPrintable(QString::number(table.createdCellCount())));

        // Fling-like walk through the list in screen-sized steps.
        for (qreal y = 0; y < 100 + 10000 * 44 - 603; y += 601)
            table.setContentOffset(QPointF(0, y));
        QVERIFY2(table.createdCellCount() <= 2 * 15, qPrintable(QString::number(table.createdCellCount())));

        // 100 + 5000 * 44 = 220100 puts row 5000 exactly at the top.
        table.setContentOffset(QPointF(0, 100 + 5000 * 44));
        const QList<IndexPath> visible = table.indexPathsForVisibleRows();
        QCOMPARE(visible.first(), IndexPath(0, 5000));
        // 603 / 44 is about 13.7, so 14 rows are at least partly shown.
        QCOMPARE(visible.size(), 14);
        auto *cell = static_cast<TextCell *>(table.cellForRow(IndexPath(0, 5003)));
        QVERIFY(cell);
        QCOMPARE(cell->textLabel()->text(), QStringLiteral("行 5003"));
        // Cell geometry is in table coordinates, three rows below the top: 3 * 44 = 132.
        QCOMPARE(cell->geometry().top(), 3 * 44);

        table.setContentOffset(table.maximumOffset());
        QCOMPARE(table.indexPathsForVisibleRows().last(), IndexPath(0, 9999));
        // QRect::bottom is top + height - 1, so adding 1 gives the footer's lower edge, which lies
        // on the table's bottom edge at 603.
        QCOMPARE(footer->geometry().bottom() + 1, 603);
        qh::test::saveScreen(&table, QStringLiteral("views_table_end"));
    }

    void headerFooterAndSections()
    {
        TableFixture f;
        f.source.rows = {3, 0, 2};
        f.source.headerHeight = 30;
        // Row 1 of every section is 80 high, every other row 44.
        f.source.rowHeight = [](const IndexPath &ip) { return ip.row == 1 ? 80.0 : 44.0; };
        f.table.reloadData();
        TableView &table = f.table;

        QCOMPARE(table.numberOfSections(), 3);
        // Section 0's header takes 0..30, row 0 takes 30..74 and row 1 starts at 74.
        QCOMPARE(table.rectForRow(IndexPath(0, 1)), QRectF(0, 30 + 44, 375, 80));
        // Section 0's rows sum to 44 + 80 + 44 = 168; section 1 is only its 30-point header;
        // section 2's header follows, then its row 0 at 258.
        QCOMPARE(table.rectForRow(IndexPath(2, 0)), QRectF(0, 30 + 168 + 30 + 30, 375, 44));
        // A row in the empty section and one in a section that does not exist both give a null
        // rectangle.
        QVERIFY(table.rectForRow(IndexPath(1, 0)).isNull());
        QVERIFY(table.rectForRow(IndexPath(5, 0)).isNull());
        // y 153 is the last point inside row 1 (74..154).
        QCOMPARE(table.indexPathForRowAt(QPointF(10, 30 + 44 + 79)), IndexPath(0, 1));
        // y 5 lies inside section 0's header, which is no row.
        QCOMPARE(table.indexPathForRowAt(QPointF(10, 5)), kNoIndexPath); // a header
        QVERIFY(table.headerViewForSection(2));
        // 90 of headers, 168 for section 0 and 44 + 80 = 124 for section 2: 382.
        QCOMPARE(table.contentSize().height(), 3 * 30.0 + 168 + 44 + 80);

        // The empty-data view goes in as the footer; a replaced footer lives on.
        QPointer<QLabel> first = new QLabel(QStringLiteral("加载失败，点击重新加载"));
        first->resize(375, 200);
        table.setTableFooterView(first);
        // The footer starts where the last row ends, at 382.
        QCOMPARE(table.contentFrame(first).top(), 3 * 30.0 + 168 + 44 + 80);
        QCOMPARE(table.contentSize().height(), 3 * 30.0 + 168 + 44 + 80 + 200);
        // Clearing the footer hides the old widget rather than deleting it, so the QPointer stays
        // set and the caller keeps a live, hidden label.
        table.setTableFooterView(nullptr);
        QVERIFY(first);
        QVERIFY(first->isHidden());
        QCOMPARE(table.contentSize().height(), 3 * 30.0 + 168 + 44 + 80);

        // A header view that grows pushes the rows down.
        auto *header = new QLabel(QStringLiteral("头"));
        header->resize(375, 40);
        table.setTableHeaderView(header);
        // Resized after it was set, and the view follows without another call: row 0 now starts
        // under the 100-point header and section 0's 30-point header.
        header->resize(375, 100);
        QCOMPARE(table.rectForRow(IndexPath(0, 0)).top(), 100 + 30.0);
        QCOMPARE(table.contentSize().height(), 100 + 3 * 30.0 + 168 + 44 + 80);
    }

    // A page covered by another is hidden and resized; a picture of the
    // window delivers that resize late, and what the list adds then (its
    // section headers) paints once the page is in front again.
    void contentAddedWhileTheWindowIsPaintedStillPaints()
    {
        QWidget window;
        window.resize(375, 603);
        RowSource source;
        source.rows = {2, 2};
        source.headerHeight = 30;
        auto *table = new TableView(&window);
        table->registerCell(QStringLiteral("text"), [] { return new TextCell(QStringLiteral("text")); });
        table->setDataSource(&source);
        table->setDelegate(&source);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Hidden and zero high, the table lays out no rows on screen, so reloadData creates no
        // section header view yet.
        table->hide();
        table->resize(375, 0);
        table->reloadData();
        QVERIFY(!table->headerViewForSection(0));
        // Qt defers resize events for hidden widgets and marks them with WA_PendingResizeEvent.
        table->resize(375, 603); // owed until something delivers it
        QVERIFY(table->testAttribute(Qt::WA_PendingResizeEvent));

        (void)window.grab();
        // Grabbing the window delivered the owed resize, and the table laid out the new height
        // while still hidden.
        QWidget *header = table->headerViewForSection(0);
        QVERIFY(header);
        table->show();
        // QTRY_VERIFY processes events and retries until the header's updates are enabled or the
        // timeout passes.
        QTRY_VERIFY(header->updatesEnabled());
        QVERIFY(table->headerViewForSection(1) && table->headerViewForSection(1)->updatesEnabled());
        // The header's children and every visible cell must also end with updates enabled, not
        // just the header itself.
        const auto labels = header->findChildren<QWidget *>();
        for (QWidget *child : labels)
            QVERIFY(child->updatesEnabled());
        for (TableViewCell *cell : table->visibleCells())
            QVERIFY(cell->updatesEnabled());
    }

    void zoomStaysWithinItsLimits()
    {
        ScrollView view;
        view.resize(320, 480);
        auto *picture = new QLabel;
        // The picture's frame is 200 by 100 in content coordinates.
        view.addContentWidget(picture, QRectF(0, 0, 200, 100));
        view.setZoomView(picture);
        view.setZoomScale(3); // no limits set: stays at 1
        QCOMPARE(view.zoomScale(), 1.0);
        view.setZoomLimits(0.5, 2);
        // Animated, so the 400 ms advance lets it finish.
        view.setZoomScale(2, true);
        Clock::instance()->advance(400);
        QCOMPARE(view.zoomScale(), 2.0);
        // The zoomed view's frame and the content size both scale with it: 200 * 2 by 100 * 2.
        QCOMPARE(view.contentFrame(picture), QRectF(0, 0, 400, 200));
        QCOMPARE(view.contentSize(), QSizeF(400, 200));
        view.setZoomScale(-0.7); // below every minimum: the minimum
        QCOMPARE(view.zoomScale(), 0.5);
        // 200 * 0.5 by 100 * 0.5.
        QCOMPARE(view.contentSize(), QSizeF(100, 50));
    }

    void scrollToRow_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<qreal>("offset");
        // Row 20 spans 880..924; Top puts its top at the screen's top.
        QTest::newRow("top") << int(TableView::ScrollPosition::Top) << 20 * 44.0;
        // Middle puts the row's center, 902, at half the screen, 301.5: 600.5.
        QTest::newRow("middle") << int(TableView::ScrollPosition::Middle) << 20 * 44.0 + 22 - 603 / 2.0;
        // Bottom puts the row's bottom at the screen's bottom: 924 - 603 = 321.
        QTest::newRow("bottom") << int(TableView::ScrollPosition::Bottom) << 21 * 44.0 - 603;
        // From offset 0 the row lies below the screen, so the smallest move needed is the same as
        // Bottom.
        QTest::newRow("none scrolls just enough") << int(TableView::ScrollPosition::None) << 21 * 44.0 - 603;
    }
    void scrollToRow()
    {
        QFETCH(int, position);
        QFETCH(qreal, offset);
        TableFixture f;
        f.source.rows = {100};
        f.table.reloadData();
        // With the last argument false the offset is set at once; no clock advance follows.
        f.table.scrollToRow(IndexPath(0, 20), TableView::ScrollPosition(position), false);
        QCOMPARE(f.table.contentOffset().y(), offset);
        // Near the end the offset stays inside the range.
        f.table.scrollToRow(IndexPath(0, 99), TableView::ScrollPosition::Top, false);
        // Row 99's top, 4356, is past the end of the range, 4400 - 603 = 3797, so the offset is
        // clamped to it.
        QCOMPARE(f.table.contentOffset().y(), 100 * 44.0 - 603);
        f.table.scrollToRow(IndexPath(3, 0), TableView::ScrollPosition::Top, false); // no such row
        // A row in a section that does not exist leaves the offset where it was.
        QCOMPARE(f.table.contentOffset().y(), 100 * 44.0 - 603);
    }

    // A long list with an estimate: a reload measures about a screenful,
    // scrolling down measures as it goes, and at the end the content size is
    // the sum of the real heights. On screen, rows always lie edge to edge.
    void estimatedHeightsMeasureWhatIsShown()
    {
        TableFixture f;
        TableView &table = f.table;
        f.source.rows = {10000};
        // Heights cycle 40, 50, 60, 70, 80, so the real total differs from what the 44 estimate
        // predicts.
        f.source.rowHeight = [](const IndexPath &ip) { return 40.0 + (ip.row % 5) * 10; }; // 60 on average
        table.setEstimatedRowHeight(44);
        table.reloadData();
        // After a reload only about a screenful is measured: 603 / 40 is about 15 rows.
        QVERIFY2(table.measuredRowCount() <= 20, qPrintable(QString::number(table.measuredRowCount())));
        // Rows 0..2 are 40, 50 and 60 high, so row 3 starts at 150 and is 70 high, measured and
        // not estimated.
        QCOMPARE(table.rectForRow(IndexPath(0, 3)), QRectF(0, 40 + 50 + 60, 375, 70));
        qreal exact = 0;
        // 2000 cycles of 300 points: 600000.
        for (int r = 0; r < 10000; ++r)
            exact += 40.0 + (r % 5) * 10;
        int steps = 0;
        // The loop rereads contentSize each pass because it grows as estimates of 44 are replaced
        // by real heights averaging 60; the step cap ends the loop if the end is never reached.
        while (table.contentOffset().y() < table.contentSize().height() - table.height() && ++steps < 20000) {
            table.setContentOffset(QPointF(0, table.contentOffset().y() + 500));
            // The 500-point step can overshoot the end, so the offset is clamped back into range.
            table.setContentOffset(table.clampedOffset(table.contentOffset()));
            const QList<IndexPath> shown = table.indexPathsForVisibleRows();
            // QRect::bottom is top + height - 1, so each row starting at the previous bottom + 1
            // means no gap and no overlap.
            for (int i = 1; i < shown.size(); ++i)
                QCOMPARE(table.cellForRow(shown.at(i))->geometry().top(),
                         table.cellForRow(shown.at(i - 1))->geometry().bottom() + 1);
        }
        QCOMPARE(table.measuredRowCount(), 10000);
        QCOMPARE(table.contentSize().height(), exact);
        QCOMPARE(table.indexPathsForVisibleRows().last(), IndexPath(0, 9999));
    }

    // A header view arriving over a list at rest on top shows: the offset
    // stays, the rows move down under it.
    void estimatedHeightsUnderANewHeaderView()
    {
        TableFixture f;
        TableView &table = f.table;
        f.source.rows = {1000};
        f.source.rowHeight = [](const IndexPath &ip) { return 40.0 + (ip.row % 5) * 10; };
        table.setEstimatedRowHeight(44);
        table.reloadData();
        auto *header = new QWidget;
        header->resize(375, 175);
        // The header is set after a reload and followed by another, so rows measured before now
        // sit 175 points lower.
        table.setTableHeaderView(header);
        table.reloadData();
        QCOMPARE(table.contentOffset().y(), 0.0);
        // Row 0 is 40 high and starts right under the 175-point header.
        QCOMPARE(table.rectForRow(IndexPath(0, 0)), QRectF(0, 175, 375, 40));
        QCOMPARE(table.indexPathsForVisibleRows().first(), IndexPath(0, 0));
    }

    // Jumping far down leaves the rows above estimated; coming back up, or
    // reloading, measures them without moving what is on screen, and a
    // scroll to a row lands on the row's real place.
    void estimatedHeightsKeepTheScreenInPlace_data()
    {
        QTest::addColumn<int>("position");
        QTest::newRow("top") << int(TableView::ScrollPosition::Top);
        QTest::newRow("middle") << int(TableView::ScrollPosition::Middle);
        QTest::newRow("bottom") << int(TableView::ScrollPosition::Bottom);
    }
    void estimatedHeightsKeepTheScreenInPlace()
    {
        QFETCH(int, position);
        TableFixture f;
        TableView &table = f.table;
        f.source.rows = {10000};
        f.source.rowHeight = [](const IndexPath &ip) { return 40.0 + (ip.row % 5) * 10; };
        table.setEstimatedRowHeight(44);
        table.reloadData();
        // 5000 % 5 is 0, so the target row is 40 high.
        const IndexPath target(0, 5000);
        table.scrollToRow(target, TableView::ScrollPosition(position), false);
        const QRectF row = table.rectForRow(target);
        QCOMPARE(row.height(), 40.0);
        const qreal onScreen = row.top() - table.contentOffset().y();
        // Top gives 0, Middle gives 301.5 - 20 = 281.5, Bottom gives 603 - 40 = 563.
        const qreal expected = position == int(TableView::ScrollPosition::Top)      ? 0
                               : position == int(TableView::ScrollPosition::Middle) ? 603 / 2.0 - 20
                                                                                     : 603 - 40.0;
        QCOMPARE(onScreen, expected);
        // The jump measured only rows near the target; everything above is still estimated.
        QVERIFY(table.measuredRowCount() < 100);
        QVERIFY(table.cellForRow(target));

        // Up, a bit at a time: the row stays where the scroll put it.
        for (int step = 1; step <= 30; ++step) {
            // Each step reveals rows whose real heights differ from the estimate; the row stays 37
            // points further down per step only if the view absorbs that difference in the offset.
            table.setContentOffset(QPointF(0, table.contentOffset().y() - 37));
            QCOMPARE(table.rectForRow(target).top() - table.contentOffset().y(), onScreen + 37 * step);
            const QList<IndexPath> shown = table.indexPathsForVisibleRows();
            for (int i = 1; i < shown.size(); ++i)
                QCOMPARE(table.rectForRow(shown.at(i)).top(), table.rectForRow(shown.at(i - 1)).bottom());
        }
        // A finger pulling down does the same: the rows measured above the
        // screen move the drag's own start along.
        const qreal held = table.rectForRow(target).top() - table.contentOffset().y();
        // beginDrag, dragTo and endDrag drive a drag directly, with no events or timestamps.
        table.beginDrag(QPointF(100, 100));
        for (int step = 1; step <= 20; ++step) {
            // The finger moves 23 points down per step and the target row must move with it
            // exactly.
            table.dragTo(QPointF(100, 100 + 23 * step));
            QCOMPARE(table.rectForRow(target).top() - table.contentOffset().y(), held + 23 * step);
        }
        table.endDrag();

        // The row under screen y 300, found in content coordinates by adding the offset.
        const IndexPath shown = table.indexPathForRowAt(table.contentOffset() + QPointF(10, 300));
        const qreal before = table.rectForRow(shown).top() - table.contentOffset().y();
        table.reloadData();
        QCOMPARE(table.rectForRow(shown).top() - table.contentOffset().y(), before);
        // The reload keeps that row in place while re-measuring only rows near the screen.
        QVERIFY(table.measuredRowCount() < 40);
    }

    void tapSelectsAndADragOnAButtonScrolls()
    {
        TableFixture f;
        TableView &table = f.table;
        QSignalSpy selected(&table, &TableView::rowSelected);
        // y 108 lies in row 2 (88..132).
        QTest::mouseClick(&table, Qt::LeftButton, {}, QPoint(100, 2 * 44 + 20));
        QCOMPARE(f.source.selected, QList<IndexPath>{IndexPath(0, 2)});
        QCOMPARE(selected.size(), 1);
        QCOMPARE(table.indexPathForSelectedRow(), IndexPath(0, 2));
        QVERIFY(table.cellForRow(IndexPath(0, 2))->isSelected());

        // A press on a button in a cell that turns into a drag scrolls the
        // table and does not click the button.
        auto *cell = static_cast<TextCell *>(table.cellForRow(IndexPath(0, 5)));
        QSignalSpy clicked(cell->button, &QPushButton::clicked);
        // The finger moves on the screen, not with the content under it.
        const QPoint start = cell->button->mapToGlobal(QPoint(10, 10));
        QTest::mousePress(cell->button, Qt::LeftButton, {}, QPoint(10, 10));
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(cell->button, cell->button->mapFromGlobal(start + QPoint(0, -50 * i / 4)), 16);
        // A 300 ms hold before release means no fling, so the offset ends at exactly the 50 points
        // dragged.
        QTest::mouseRelease(cell->button, Qt::LeftButton, {}, cell->button->mapFromGlobal(start + QPoint(0, -50)), 300);
        QCOMPARE(clicked.size(), 0);
        QCOMPARE(table.contentOffset().y(), 50.0);
        QVERIFY(!cell->button->isDown());
        // A plain click on it still clicks.
        QTest::mouseClick(cell->button, Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);
        // Still one selection: clicking the button does not select row 5.
        QCOMPARE(f.source.selected.size(), 1);

        table.setAllowsSelection(false);
        QTest::mouseClick(&table, Qt::LeftButton, {}, QPoint(100, 200));
        // With selection off a tap on a row adds nothing to the recorded selections.
        QCOMPARE(f.source.selected.size(), 1);
    }

    void badDataSourceValues()
    {
        TableFixture f;
        // A negative row count is taken as 0.
        f.source.rows = {-5, 3};
        f.source.rowHeight = [](const IndexPath &ip) {
            // Row 0 is NaN, row 1 is negative and row 2 is 1e300.
            return ip.row == 0 ? qQNaN() : ip.row == 1 ? -20.0 : 1e300;
        };
        f.source.nullCells = true;
        f.table.reloadData();
        QCOMPARE(f.table.numberOfRows(0), 0);
        QCOMPARE(f.table.numberOfRows(1), 3);
        // Even with a 1e300 row the content height must stay finite.
        QVERIFY(std::isfinite(f.table.contentSize().height()));
        // NaN and negative heights both come out as 0.
        QCOMPARE(f.table.rectForRow(IndexPath(1, 0)).height(), 0.0);
        QCOMPARE(f.table.rectForRow(IndexPath(1, 1)).height(), 0.0);
        QCOMPARE(f.table.visibleCells().size(), 1); // a stand-in for the missing cell
    }

    void pagingSettlesOnPages()
    {
        ScrollView view;
        view.resize(375, 200);
        // Four pages of 375 side by side, with no vertical range.
        view.setContentSize(QSizeF(4 * 375, 200));
        view.setPagingEnabled(true);
        view.setBounces(false);
        view.show();

        // 200 points is past half a page, 187.5, so a slow release settles on page 1.
        drag(&view, QPoint(300, 100), -200, 0, 4, 300); // past half a page, slowly
        Clock::instance()->advance(1000);
        QCOMPARE(view.contentOffset(), QPointF(375, 0));
        // From 375, 100 points is under half a page, so it settles back on page 1.
        drag(&view, QPoint(300, 100), -100, 0, 4, 300); // less than half: back
        Clock::instance()->advance(1000);
        QCOMPARE(view.contentOffset(), QPointF(375, 0));
        // 60 points in 3 steps with a 1 ms hold: too short for half a page, but quick enough to
        // turn one.
        drag(&view, QPoint(300, 100), -60, 0, 3, 1); // a quick flick turns the page
        Clock::instance()->advance(1000);
        QCOMPARE(view.contentOffset(), QPointF(750, 0));
        // From 750, 400 points right reaches 350, nearer to page 1 at 375 than to 0.
        drag(&view, QPoint(10, 100), 400, 0, 4, 300); // no bounce past the first page
        Clock::instance()->advance(1000);
        QCOMPARE(view.contentOffset(), QPointF(375, 0));
        view.setContentOffset(QPointF(0, 0));
        // At 0 with bounces off the drag moves nothing, checked without any clock advance.
        drag(&view, QPoint(10, 100), 100, 0, 4, 300);
        QCOMPARE(view.contentOffset(), QPointF(0, 0));
    }

    void wheelStaysInRange()
    {
        TableFixture f;
        // angleDelta is 120 per notch; negative y scrolls down.
        auto wheel = [&](int notches) {
            QWheelEvent e(QPointF(100, 100), f.table.mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&f.table, &e);
        };
        wheel(-2);
        // Two notches down move 120 points, 60 per notch.
        QCOMPARE(f.table.contentOffset().y(), 120.0);
        wheel(5);
        // Five notches up from 120 would pass the top, but the offset stops at 0.
        QCOMPARE(f.table.contentOffset().y(), 0.0);
        wheel(-100);
        // Past the end the wheel pulls like a finger; at rest the content
        // springs back to the end.
        QVERIFY(f.table.contentOffset().y() > f.table.maximumOffset().y());
        // kWheelRestMs plus 600 ms leaves time for the spring back to the end of the range.
        Clock::instance()->advance(ScrollView::kWheelRestMs + 600);
        QCOMPARE(f.table.contentOffset(), f.table.maximumOffset());
    }

    // A row that scrolls only sideways, inside a page that scrolls down
    // (the author and topic rows of the first tab), or on its own (a pager).
    void wheelOverASidewaysRow_data()
    {
        QTest::addColumn<bool>("inPage");
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("pageMoves");
        QTest::addColumn<bool>("rowMoves");
        QTest::newRow("vertical wheel: the page") << true << QPoint(0, -120) << false << true << false;
        QTest::newRow("shift + wheel: the row") << true << QPoint(0, -120) << true << false << true;
        QTest::newRow("sideways wheel: the row") << true << QPoint(-120, 0) << false << false << true;
        QTest::newRow("alone, vertical wheel: the row") << false << QPoint(0, -120) << false << false << true;
    }
    void wheelOverASidewaysRow()
    {
        QFETCH(bool, inPage);
        QFETCH(QPoint, angle);
        QFETCH(bool, shift);
        QFETCH(bool, pageMoves);
        QFETCH(bool, rowMoves);
        QWidget host;
        host.resize(375, 600);
        auto *page = new ScrollView(&host);
        page->setGeometry(0, 0, 375, 600);
        page->setContentSize(QSizeF(375, 2000));
        // The row's parent is the page when nested, so unhandled events can go up to the page.
        auto *row = new ScrollView(inPage ? static_cast<QWidget *>(page) : &host);
        // 1500 wide but 120 high in a 120-high frame, so the row has range only sideways.
        row->setContentSize(QSizeF(1500, 120));
        if (inPage)
            page->addContentWidget(row, QRectF(0, 100, 375, 120));
        else
            row->setGeometry(0, 100, 375, 120);
        host.show();
        // at is in the row's coordinates.
        const QPointF at(100, 60);
        QWheelEvent e(at, row->mapToGlobal(at), QPoint(), angle, Qt::NoButton,
                      shift ? Qt::ShiftModifier : Qt::NoModifier, Qt::NoScrollPhase, false);
        // As from the window system (QTest's way for the mouse): ignored, it goes to the parent.
        QSpontaneKeyEvent::setSpontaneous(&e);
        // Sent through notify, which for a spontaneous wheel event offers it to each parent in
        // turn until one accepts it.
        qApp->notify(row, &e);
        QCOMPARE(page->contentOffset().y() > 0, pageMoves);
        QCOMPARE(row->contentOffset().x() > 0, rowMoves);
        // The row never moves vertically in any case.
        QCOMPARE(row->contentOffset().y(), 0.0);
    }

    // Keys in a row that scrolls only sideways inside a page (a click on a
    // topic tile focused it): the keys that page through go to the page,
    // Left and Right turn the row; alone (a pager) every key is the row's.
    void keysInASidewaysRow_data()
    {
        QTest::addColumn<bool>("inPage");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("pageMoves");
        QTest::addColumn<bool>("rowMoves");
        QTest::newRow("Page Down: the page") << true << int(Qt::Key_PageDown) << true << false;
        QTest::newRow("Space: the page") << true << int(Qt::Key_Space) << true << false;
        QTest::newRow("End: the page") << true << int(Qt::Key_End) << true << false;
        QTest::newRow("Down: the page") << true << int(Qt::Key_Down) << true << false;
        QTest::newRow("Right: the row") << true << int(Qt::Key_Right) << false << true;
        QTest::newRow("alone, Page Down: the row") << false << int(Qt::Key_PageDown) << false << true;
    }
    void keysInASidewaysRow()
    {
        QFETCH(bool, inPage);
        QFETCH(int, key);
        QFETCH(bool, pageMoves);
        QFETCH(bool, rowMoves);
        QWidget host;
        host.resize(375, 600);
        auto *page = new ScrollView(&host);
        page->setGeometry(0, 0, 375, 600);
        page->setContentSize(QSizeF(375, 2000));
        auto *row = new ScrollView(inPage ? static_cast<QWidget *>(page) : &host);
        row->setContentSize(QSizeF(1500, 120));
        if (inPage)
            page->addContentWidget(row, QRectF(0, 100, 375, 120));
        else
            row->setGeometry(0, 100, 375, 120);
        host.show();
        // As from the keyboard: what the row does not take goes to its parents.
        QTest::keyClick(row, Qt::Key(key));
        // Lets any animated page or row scroll finish before the offsets are read.
        Clock::instance()->advance(1000);
        QCOMPARE(page->contentOffset().y() > 0, pageMoves);
        QCOMPARE(row->contentOffset().x() > 0, rowMoves);
        QCOMPARE(row->contentOffset().y(), 0.0);
    }

    // A refresh's top inset comes and goes while the list rests scrolled:
    // the pinned section header follows it at once.
    void pinnedHeaderFollowsTheInset()
    {
        TableFixture f;
        f.source.rows = {30, 30};
        f.source.headerHeight = 30;
        f.table.reloadData();
        // 300 lies inside section 0 (30 + 30 * 44 = 1350), so its header is pinned at the visible
        // top, content y 300.
        f.table.setContentOffset(QPointF(0, 300));
        QWidget *header = f.table.headerViewForSection(0);
        QVERIFY(header);
        QCOMPARE(f.table.contentFrame(header).top(), 300.0);
        // Set without animation: the offset stays, and the pinned header moves down by the inset
        // to 360.
        f.table.setContentInset(EdgeInsets(60, 0, 0, 0));
        QCOMPARE(f.table.contentOffset().y(), 300.0);
        QCOMPARE(f.table.contentFrame(header).top(), 360.0);
        // Animated back over 300 ms; the header must follow and return to 300.
        f.table.setContentInset(EdgeInsets(0, 0, 0, 0), 300);
        Clock::instance()->advance(1000);
        // Also runs posted events before the final checks.
        QCoreApplication::processEvents();
        QCOMPARE(f.table.contentInset().top, 0.0);
        QCOMPARE(f.table.contentFrame(header).top(), 300.0);
    }

    void gridFlowsReusesAndSelects()
    {
        class Items : public GridViewDataSource, public GridViewDelegate
        {
        public:
            // 60 items, so 20 lines of three in the vertical layout.
            int count = 60;
            QList<IndexPath> chosen;
            int numberOfItems(GridView *, int) override { return count; }
            GridViewCell *cellForItem(GridView *grid, const IndexPath &ip) override
            {
                return grid->dequeueReusableCell(QStringLiteral("tile"), ip);
            }
            void didSelectItem(GridView *, const IndexPath &ip) override { chosen.append(ip); }
        } items;

        GridView grid;
        // Plain GridViewCell tiles, created only when no reusable one is free.
        grid.registerCell(QStringLiteral("tile"), [] { return new GridViewCell; });
        grid.setItemSize(QSizeF(100, 100));
        grid.setInteritemSpacing(10);
        grid.setLineSpacing(10);
        grid.setSectionInset(EdgeInsets(10, 10, 10, 10));
        grid.setDataSource(&items);
        grid.setDelegate(&items);
        grid.resize(375, 300);
        grid.show();
        grid.reloadData();

        // 375 - 20 of insets leaves 345: three 100-point items with 10 between fit at x 10, 120,
        // 230, and a fourth would end at 440.
        QCOMPARE(grid.rectForItem(IndexPath(0, 2)), QRectF(230, 10, 100, 100));
        QCOMPARE(grid.rectForItem(IndexPath(0, 3)), QRectF(10, 120, 100, 100));
        // 20 lines: 10 + 2000 + 190 + 10 = 2210.
        QCOMPARE(grid.contentSize().height(), 10 + 20 * 100 + 19 * 10 + 10.0);
        // 300 high shows lines at y 10, 120 and 230, three items each.
        QCOMPARE(grid.visibleCells().size(), 9);
        for (int y = 0; y < 2000; y += 150)
            grid.setContentOffset(QPointF(0, y));
        // Reuse keeps creation within two screens' worth of tiles after walking the whole grid in
        // 150-point steps.
        QVERIFY(grid.createdCellCount() <= 18);

        grid.setContentOffset(QPointF(0, 0));
        QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(130 + 50, 120 + 50));
        QCOMPARE(items.chosen, QList<IndexPath>{IndexPath(0, 4)});
        // x 115 falls in the 10-point gap between columns 0 and 1.
        QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(115, 50)); // the gap between items
        QCOMPARE(items.chosen.size(), 1);

        grid.setDirection(GridView::Direction::Horizontal);
        grid.reloadData();
        // 300 - 20 of insets leaves 280, enough for two items per column at y 10 and 120, so item
        // 1 goes below item 0 and item 2 starts the next column at x 120.
        QCOMPARE(grid.rectForItem(IndexPath(0, 1)), QRectF(10, 120, 100, 100));
        QCOMPARE(grid.rectForItem(IndexPath(0, 2)), QRectF(120, 10, 100, 100));
        // Sideways the content is exactly as high as the view.
        QCOMPARE(grid.contentSize().height(), 300.0);
    }
};

// The moc file included next supplies the meta-object code for TextCell and this test class, both
// declared with Q_OBJECT in this source file.
QTEST_MAIN(TestViewsScroll)
#include "tst_viewsscroll.moc"
