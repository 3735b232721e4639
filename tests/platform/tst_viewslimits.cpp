// Scroll and table views at their limits: numbers from outside that are not
// finite or lie far beyond any screen, and reloads of a list with estimated
// heights wherever the user has scrolled it to.

#include "support/testsupport.h"

#include "platform/base/clock.h"
#include "platform/views/scrollview.h"
#include "platform/views/tableview.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTest>

#include <cmath>
#include <limits>

using namespace qh;

namespace {

constexpr qreal kNaN = std::numeric_limits<qreal>::quiet_NaN();
constexpr qreal kInf = std::numeric_limits<qreal>::infinity();

class Rows : public TableViewDataSource, public TableViewDelegate
{
public:
    int rows = 100;
    std::function<qreal(int row)> height = [](int row) { return 40.0 + (row % 5) * 10; };

    int numberOfRows(TableView *, int) override { return rows; }
    TableViewCell *cellForRow(TableView *table, const IndexPath &ip) override
    {
        TableViewCell *cell = table->dequeueReusableCell(QStringLiteral("row"), ip);
        cell->textLabel()->setText(QStringLiteral("行 %1").arg(ip.row));
        return cell;
    }
    qreal heightForRow(TableView *, const IndexPath &ip) override { return height(ip.row); }
};

// A shown list 375 × 603 (a page under the bars) with a footer view.
struct ListFixture
{
    Rows source;
    TableView table;
    QLabel *footer = new QLabel(QStringLiteral("已经全部加载完毕"));
    explicit ListFixture(qreal estimate = 0)
    {
        table.registerCell(QStringLiteral("row"), [] { return new TableViewCell(QStringLiteral("row")); });
        table.setDataSource(&source);
        table.setDelegate(&source);
        table.setEstimatedRowHeight(estimate);
        table.resize(375, 603);
        footer->resize(375, 40);
        table.setTableFooterView(footer);
        table.show();
        table.reloadData();
    }
    // Where each row in view shows, from the view's top.
    [[nodiscard]] QList<std::pair<int, qreal>> onScreen() const
    {
        QList<std::pair<int, qreal>> shown;
        for (const IndexPath &ip : table.indexPathsForVisibleRows())
            shown.append({ip.row, table.rectForRow(ip).top() - table.contentOffset().y()});
        return shown;
    }
};

bool finite(QPointF p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

bool finite(QSizeF s)
{
    return std::isfinite(s.width()) && std::isfinite(s.height());
}

void press(QWidget *w, int key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

} // namespace

class TestViewsLimits : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { Clock::instance()->setManual(true, QDateTime::fromSecsSinceEpoch(1'700'000'000)); }
    void cleanup() { Clock::instance()->setManual(false); }

    // A list with estimated heights reloads with what is on screen staying
    // where it is: in the middle, and at the very end, where the estimated
    // content is shorter than the measured one (rows average 60 points, the
    // estimate is 44) and the end stays in view.
    void reloadKeepsTheScreen_data()
    {
        QTest::addColumn<int>("row"); // at the top of the screen; -1: the end
        QTest::newRow("top") << 0;
        QTest::newRow("middle") << 50;
        QTest::newRow("end") << -1;
        QTest::newRow("a screen above the end") << 85;
    }
    void reloadKeepsTheScreen()
    {
        QFETCH(int, row);
        ListFixture f(44);
        TableView &table = f.table;
        if (row < 0) {
            table.setFocus();
            press(&table, Qt::Key_End);
            // The rows measured on the way make the end lie further down.
            while (table.contentOffset().y() < table.maximumOffset().y())
                press(&table, Qt::Key_End);
        } else {
            table.scrollToRow(IndexPath(0, row), TableView::ScrollPosition::Top, false);
        }
        const bool atEnd = table.contentOffset().y() == table.maximumOffset().y();
        QCOMPARE(atEnd, row < 0);
        const auto before = f.onScreen();
        QVERIFY(!before.isEmpty());
        const QRect footerBefore = f.footer->geometry();

        for (int reload = 0; reload < 3; ++reload) {
            table.reloadData();
            QCOMPARE(f.onScreen(), before);
            QVERIFY(table.contentOffset().y() <= table.maximumOffset().y());
            if (atEnd) {
                QCOMPARE(table.contentOffset().y(), table.maximumOffset().y());
                QCOMPARE(f.footer->geometry(), footerBefore);
            }
        }
        qh::test::saveScreen(&table, QStringLiteral("views_reload_%1").arg(row < 0 ? QStringLiteral("end") : QString::number(row)));
    }

    // Numbers that are not finite, or lie far past the int range of widget
    // geometry, neither reach the widgets as such nor stick: the views keep
    // finite offsets and sizes, place what they hold and paint.
    void outlandishNumbers_data()
    {
        QTest::addColumn<qreal>("rowHeight");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<QSizeF>("contentSize");
        QTest::addColumn<qreal>("inset");
        QTest::addColumn<QRectF>("widgetFrame");
        const QRectF plain(0, 0, 100, 40);
        QTest::newRow("rows past the int range") << 1e300 << QPointF() << QSizeF(375, 800) << 0.0 << plain;
        QTest::newRow("rows of infinite height") << kInf << QPointF() << QSizeF(375, 800) << 0.0 << plain;
        QTest::newRow("offset not a number") << 60.0 << QPointF(kNaN, kNaN) << QSizeF(375, 800) << 0.0 << plain;
        QTest::newRow("offset infinite") << 60.0 << QPointF(kInf, -kInf) << QSizeF(375, 800) << 0.0 << plain;
        QTest::newRow("offset past the int range") << 60.0 << QPointF(1e300, -1e300) << QSizeF(375, 800) << 0.0
                                                   << plain;
        QTest::newRow("size not a number") << 60.0 << QPointF(0, 100) << QSizeF(kNaN, kNaN) << 0.0 << plain;
        QTest::newRow("size infinite") << 60.0 << QPointF(0, 100) << QSizeF(kInf, kInf) << 0.0 << plain;
        QTest::newRow("size past the int range") << 60.0 << QPointF(0, 100) << QSizeF(1e300, 1e12) << 0.0 << plain;
        QTest::newRow("inset not a number") << 60.0 << QPointF(0, 100) << QSizeF(375, 800) << kNaN << plain;
        QTest::newRow("inset infinite") << 60.0 << QPointF(0, 100) << QSizeF(375, 800) << kInf << plain;
        QTest::newRow("widget far away") << 60.0 << QPointF() << QSizeF(375, 800) << 0.0
                                         << QRectF(1e12, 3e9, 1e12, 1e300);
        QTest::newRow("widget not a number") << 60.0 << QPointF() << QSizeF(375, 800) << 0.0
                                             << QRectF(kNaN, kNaN, kInf, kNaN);
    }
    void outlandishNumbers()
    {
        QFETCH(qreal, rowHeight);
        QFETCH(QPointF, offset);
        QFETCH(QSizeF, contentSize);
        QFETCH(qreal, inset);
        QFETCH(QRectF, widgetFrame);

        // A list of 3000 rows, with and without estimates.
        for (const qreal estimate : {0.0, rowHeight}) {
            ListFixture f(estimate);
            f.source.rows = 3000;
            f.source.height = [rowHeight](int) { return rowHeight; };
            TableView &table = f.table;
            table.reloadData();
            table.addContentWidget(new QLabel(QStringLiteral("远处")), widgetFrame);
            table.setContentInset(EdgeInsets(inset, inset, inset, inset));
            table.setContentOffset(offset);
            QVERIFY(finite(table.contentOffset()));
            QVERIFY(finite(table.contentSize()));
            QVERIFY(finite(table.maximumOffset()));
            table.setFocus();
            press(&table, Qt::Key_End);
            press(&table, Qt::Key_PageUp);
            table.reloadData();
            table.scrollToRow(IndexPath(0, 2999), TableView::ScrollPosition::Bottom, false);
            QVERIFY(finite(table.contentOffset()));
            QVERIFY(!table.grab().isNull());
        }

        // A plain scroll view given the numbers directly.
        ScrollView view;
        view.resize(375, 603);
        view.show();
        auto *label = new QLabel(QStringLiteral("内容"));
        view.addContentWidget(label, widgetFrame);
        view.setContentSize(contentSize);
        view.setContentInset(EdgeInsets(inset, 0, inset, 0));
        view.setContentOffset(offset);
        view.setZoomLimits(1, 3);
        view.setZoomView(label);
        view.setZoomScale(kNaN);
        QVERIFY(finite(view.contentOffset()));
        QVERIFY(finite(view.contentSize()));
        QVERIFY(finite(view.maximumOffset()));
        view.setFocus();
        press(&view, Qt::Key_End);
        view.scrollRectToVisible(widgetFrame, false);
        QVERIFY(finite(view.contentOffset()));
        QVERIFY(!view.grab().isNull());
    }
};

QTEST_MAIN(TestViewsLimits)
#include "tst_viewslimits.moc"
