// The headline strip (recycling, the 4-second turn on the manual clock,
// the wrap back to the first page, what the delegate is told) and the
// page indicator (geometry by table, selection, the fraction operations).
#include "tst_discovery_slides.h"

#include "feed/discovery/qsnadslideview.h"
#include "feed/discovery/qsnpagecontrolview.h"

#include "platform/base/clock.h"
#include "platform/views/screenmetrics.h"
#include "platform/views/scrollview.h"
#include "support/testsupport.h"

#include <QMetaMethod>
#include <QTest>

#include <memory>

namespace {

// Fake delegate for the headline strip: it serves `count` pages and records how many cells it had
// to allocate, every index the strip asked for and every index the strip reported as shown, so
// tests can check reuse and reporting.
class Slides : public VQSlideViewDelegate
{
public:
    // Returned by columnNumber(); the strip reads it at reload, so changing it only takes effect
    // after reloadData().
    qint64 count = 3;
    int made = 0;
    QList<quint64> asked;
    QList<quint64> reported;
    qint64 columnNumber() override { return count; }
    // A cell comes from the strip's reuse set when one is free, and `made` only grows when none
    // is; the docid is 100 plus the index, so page 2's cell reads "102".
    QSNADSlideCell *slideViewCellForRowAtIndex(QSNADSlideView *view, quint64 index) override
    {
        asked << index;
        QSNADSlideCell *cell = view->dequeueReusableCell();
        if (!cell) {
            cell = new QSNADSlideCell;
            ++made;
        }
        cell->setDocid(QString::number(100 + index));
        return cell;
    }
    // Appends in call order, so a repeated report of the same page would show up as a duplicate
    // entry.
    void slideVisibleView(QSNADSlideCell *, quint64 index) override { reported << index; }
};

// Advances the manual clock in frame steps, so animations run.
void advance(int ms)
{
    // Steps are always 16 ms, so a length that is not a multiple rounds up: advance(9000) runs 563
    // steps, 9008 ms in all.
    for (int t = 0; t < ms; t += 16)
        qh::Clock::instance()->advance(16);
}

} // namespace

class TestDiscoverySlides : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void indicatorGeometry_data();
    void indicatorGeometry();
    void indicatorSelection();
    void fractions_data();
    void fractions();

    void turnsEveryFourSecondsAndWraps();
    void oneHeadlineDoesNotTurn();
    void recyclesCells();
    void swipeReportsTurnDoesNot();

private:
    QSNADSlideView *makeStrip(Slides *delegate);
    QWidget *m_host = nullptr;
    // The strip's pictures go through the picture cache: into a profile of
    // the test's own, never HOME's.
    std::unique_ptr<qh::test::TempProfile> m_profile;
};

// QTest runs this before each test function, so every test gets a fresh profile and a fresh 320 by
// 300 host.
void TestDiscoverySlides::init()
{
    m_profile = std::make_unique<qh::test::TempProfile>();
    m_host = new QWidget;
    m_host->resize(320, 300);
    m_host->show();
}

// Screen metrics set by indicatorGeometry are reset, and the clock returns to real time only if a
// test made it manual, so the next test starts from the defaults.
void TestDiscoverySlides::cleanup()
{
    delete m_host;
    m_host = nullptr;
    qh::ScreenMetrics::reset();
    if (qh::Clock::instance()->isManual())
        qh::Clock::instance()->setManual(false);
    m_profile.reset();
}

// Each row gives a style number, whether a text label is shown, and the expected frames and
// alignment; the dot strip is 18 wide, three dots at a 6-point pitch. Right: 320 - 5 - 18 = 297,
// label from 5 to 297. Centred: (320 - 18) / 2 = 151. Left: label starts at 5 + 18 = 23, width 320
// - 23 - 5 = 292.
void TestDiscoverySlides::indicatorGeometry_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("label");
    QTest::addColumn<QRect>("dots");
    QTest::addColumn<QRect>("labelFrame");
    QTest::addColumn<Qt::Alignment>("alignment");
    // Three pages on a 320-point screen, a 30-point band; dots at the right
    // keep the left placement's 5-point margin (flush, the edge cut them).
    QTest::newRow("right, label") << 2 << true << QRect(297, 14, 18, 5) << QRect(5, 0, 292, 30)
                                  << Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Style 7 has no placement of its own and is expected to lay out exactly like style 2.
    QTest::newRow("other style as right") << 7 << true << QRect(297, 14, 18, 5) << QRect(5, 0, 292, 30)
                                          << Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
    QTest::newRow("centred, label") << 0 << true << QRect(151, 3, 18, 5) << QRect(0, 5, 320, 25)
                                    << Qt::Alignment(Qt::AlignCenter);
    // Without a label the frame and alignment are never compared, so they are left empty.
    QTest::newRow("centred, no label") << 0 << false << QRect(151, 14, 18, 5) << QRect() << Qt::Alignment();
    QTest::newRow("left") << 1 << true << QRect(5, 14, 18, 5) << QRect(23, 0, 292, 30)
                          << Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TestDiscoverySlides::indicatorGeometry()
{
    QFETCH(int, style);
    QFETCH(bool, label);
    QFETCH(QRect, dots);
    QFETCH(QRect, labelFrame);
    QFETCH(Qt::Alignment, alignment);
    // Fixes the screen width at 320 so the row geometry holds; cleanup resets it.
    QVERIFY(qh::ScreenMetrics::setSize(QSizeF(320, 568)));
    QSNPageControlView view(QRectF(0, 145, 320, 30), m_host);
    view.setIsTextLabel(label);
    view.setPageViewCount(3, {"一", "二", "三"}, style);
    QCOMPARE(view.pageView()->geometry(), dots);
    for (int i = 0; i < 3; ++i) {
        // Dot frames are relative to the dot strip: x at 0, 6 and 12, each 3 by 3 at y 1. The
        // first page starts selected at scale 1.5.
        QCOMPARE(view.dotFrame(QSNPageControlView::kDotTagBase + i), QRectF(6 * i, 1, 3, 3));
        QCOMPARE(view.dotScale(QSNPageControlView::kDotTagBase + i), i == 0 ? 1.5 : 1.0);
    }
    // A tag past the last dot gives scale 0, not a default of 1.
    QCOMPARE(view.dotScale(QSNPageControlView::kDotTagBase + 3), 0.0);
    if (label) {
        QVERIFY(view.pageTextLabel());
        QCOMPARE(view.pageTextLabel()->geometry(), labelFrame);
        QCOMPARE(view.pageTextLabel()->alignment(), alignment);
        QCOMPARE(view.pageTextLabel()->text(), QStringLiteral("一"));
    } else {
        QVERIFY(!view.pageTextLabel());
    }
}

void TestDiscoverySlides::indicatorSelection()
{
    QSNPageControlView view(QRectF(0, 0, 375, 30), m_host);
    view.setPageUnselectedColor(Qt::white);
    view.setPageSelectColor(Qt::gray);
    view.setPageViewCount(4, {"a", "b", "c", "d"}, 2);
    const int base = QSNPageControlView::kDotTagBase;
    // Five with four pages and minus one are both out of range; the check below shows page 0 stays
    // selected.
    view.currntPageCount(5);
    view.currntPageCount(-1);
    QCOMPARE(view.selectedPage(), 0);
    // Selecting page 2 moves the selected colour, the 1.5 scale and the label text together; the
    // checks after selecting 0 confirm page 2 returns to white at scale 1.
    view.currntPageCount(2);
    QCOMPARE(view.dotColor(base + 2), QColor(Qt::gray));
    QCOMPARE(view.dotScale(base + 2), 1.5);
    QCOMPARE(view.dotScale(base), 1.0);
    QCOMPARE(view.pageTextLabel()->text(), QStringLiteral("c"));
    view.currntPageCount(0);
    QCOMPARE(view.dotColor(base + 2), QColor(Qt::white));
    QCOMPARE(view.dotScale(base + 2), 1.0);
    QCOMPARE(view.dotColor(base), QColor(Qt::gray));
    QCOMPARE(view.dotScale(base), 1.5);
    QCOMPARE(view.pageTextLabel()->text(), QStringLiteral("a"));
    // Selecting the page already selected changes nothing.
    view.currntPageCount(0);
    QCOMPARE(view.selectedPage(), 0);
}

// In every row the scale is the fractional part of x, keeping its sign and cut to two decimals
// (1.999 gives 0.99, -0.25 gives -0.25), and the shift is that scale minus 0.5 (2.37 gives 0.37 -
// 0.5 = -0.13).
void TestDiscoverySlides::fractions_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("shift");
    QTest::newRow("2.37") << 2.37 << 0.37 << -0.13;
    QTest::newRow("1.999") << 1.999 << 0.99 << 0.49;
    QTest::newRow("1.25") << 1.25 << 0.25 << -0.25;
    QTest::newRow("-0.25") << -0.25 << -0.25 << -0.75;
}

void TestDiscoverySlides::fractions()
{
    QFETCH(double, x);
    QFETCH(double, scale);
    QFETCH(double, shift);
    // Compared within 1e-6 rather than exactly, since the results are floating-point.
    QVERIFY(qAbs(QSNPageControlView::pageScaleSx(x) - scale) < 1e-6);
    QVERIFY(qAbs(QSNPageControlView::pageSx(x) - shift) < 1e-6);
}

// The strip spans the screen width and is 200 tall, with the host resized to match; setting the
// delegate last makes the strip load its cells, which recyclesCells checks right after this
// returns.
QSNADSlideView *TestDiscoverySlides::makeStrip(Slides *delegate)
{
    const qreal w = qh::ScreenMetrics::width();
    auto *view = new QSNADSlideView(QRectF(0, 0, w, 200), m_host);
    m_host->resize(int(w), 300);
    view->show();
    view->setDelegate(delegate);
    return view;
}

void TestDiscoverySlides::turnsEveryFourSecondsAndWraps()
{
    // With the manual clock, time moves only through advance(), so every turn falls at an exact
    // moment.
    qh::Clock::instance()->setManual(true);
    Slides delegate;
    QSNADSlideView *view = makeStrip(&delegate);
    view->pageView()->setPageViewCount(3, {"一", "二", "三"}, 2);
    view->startScrollImages();
    // A second start must not add a timer: exactly one direct child timer is checked below.
    view->startScrollImages();
    QVERIFY(view->isTurning());
    QCOMPARE(view->findChildren<qh::Timer *>(Qt::FindDirectChildrenOnly).size(), 1);
    QCOMPARE(view->currentPage(), 0);

    QList<qint64> pages;
    QList<qreal> firstFrames;
    const qreal w = view->width();
    qint64 t = 0;
    // Moves the test's absolute time to `target` in steps of at most 16 ms, the last step shorter,
    // so t lands exactly on each target.
    auto to = [&t](qint64 target) {
        while (t < target) {
            const qint64 step = qMin<qint64>(16, target - t);
            qh::Clock::instance()->advance(step);
            t += step;
        }
    };
    // Ten milliseconds before the first turn at 4000 ms, the strip is still on page 0.
    to(3990);
    QCOMPARE(view->currentPage(), 0);
    for (int turn = 1; turn <= 4; ++turn) {
        const qreal before = view->mainScrollview()->contentOffset().x();
        // One frame after the turn, the offset change shows whether the move animates or jumps.
        to(4000 * turn + 16);
        // A turn forward glides; the way back to the first page jumps.
        firstFrames << view->mainScrollview()->contentOffset().x() - before;
        // A second after the turn, by which time the page is read as settled.
        to(4000 * turn + 1000);
        pages << view->currentPage();
        to(4000 * (turn + 1) - 10); // just short of the next turn
        QCOMPARE(view->currentPage(), pages.last());
    }
    // The third turn goes from the last page back to 0.
    QCOMPARE(pages, (QList<qint64>{1, 2, 0, 1}));
    QVERIFY(firstFrames.at(0) >= 0 && firstFrames.at(0) < w);
    // Going from page 2 at offset 2w to page 0 moves -2w within a single frame.
    QCOMPARE(firstFrames.at(2), -2 * w);
    QCOMPARE(view->pageView()->selectedPage(), 1);
    // Automatic turns tell the delegate nothing.
    QCOMPARE(delegate.reported, QList<quint64>{0});
}

// With one page the strip must not start turning; after 9008 ms it still shows one cell, asked for
// index 0 only, with its dot selected.
void TestDiscoverySlides::oneHeadlineDoesNotTurn()
{
    qh::Clock::instance()->setManual(true);
    Slides delegate;
    delegate.count = 1;
    QSNADSlideView *view = makeStrip(&delegate);
    view->pageView()->setPageViewCount(1, {"唯一"}, 2);
    view->startScrollImages();
    QVERIFY(!view->isTurning());
    advance(9000);
    QCOMPARE(view->currentPage(), 0);
    QCOMPARE(view->visibleCellCount(), 1);
    QCOMPARE(delegate.asked, QList<quint64>{0});
    QCOMPARE(view->pageView()->dotScale(QSNPageControlView::kDotTagBase), 1.5);
}

// Runs on the real clock; setContentOffset positions the strip directly, without animation.
void TestDiscoverySlides::recyclesCells()
{
    Slides delegate;
    QSNADSlideView *view = makeStrip(&delegate);
    QCOMPARE(view->visibleCellCount(), 2); // pages 0 and 1
    QCOMPARE(delegate.made, 2);
    const qreal w = view->width();
    // At rest on page 1: pages 1 and 2 in use; page 0's cell went to the
    // reuse set and came straight back for page 2.
    view->mainScrollview()->setContentOffset(QPointF(w, 0));
    QCOMPARE(view->visibleCellCount(), 2);
    QVERIFY(view->isVisibleCellForIndex(1) && view->isVisibleCellForIndex(2) && !view->isVisibleCellForIndex(0));
    QCOMPARE(delegate.made, 2);
    QCOMPARE(view->visibleCellForIndex(2)->docid(), QStringLiteral("102"));
    // On the last page only its cell is in use; page 1's waits for reuse.
    view->mainScrollview()->setContentOffset(QPointF(2 * w, 0));
    QCOMPARE(view->visibleCellCount(), 1);
    QCOMPARE(view->recycledCellCount(), 1);
    view->mainScrollview()->setContentOffset(QPointF(0, 0));
    QCOMPARE(delegate.made, 2); // both pages took cells from the reuse set
    QCOMPARE(view->recycledCellCount(), 0);
    QCOMPARE(view->visibleCellForIndex(0)->docid(), QStringLiteral("100"));
    // The count is read at reload: a shorter list asks for no page beyond it.
    delegate.count = 1;
    delegate.asked.clear();
    // Reload reads count 1; scrolling to 2w afterwards must ask for no index of 1 or more.
    view->reloadData();
    QCOMPARE(view->totaiPageNumber(), 1);
    view->mainScrollview()->setContentOffset(QPointF(w * 2, 0));
    for (quint64 index : std::as_const(delegate.asked))
        QVERIFY(index < 1);
}

// Pages reached by dragging are reported to the delegate; the automatic advance through
// loopTheImages() is not.
void TestDiscoverySlides::swipeReportsTurnDoesNot()
{
    Slides delegate;
    QSNADSlideView *view = makeStrip(&delegate);
    QCOMPARE(delegate.reported, QList<quint64>{0});
    // Setting the same delegate again must not report page 0 a second time.
    view->setDelegate(&delegate); // the same delegate again reloads: page 0 is not new
    QCOMPARE(delegate.reported, QList<quint64>{0});
    qh::ScrollView *scroll = view->mainScrollview();
    const qreal w = view->width();
    for (int i = 0; i < 2; ++i) {
        scroll->beginDrag(QPointF(w - 20, 100));
        scroll->dragTo(QPointF(w / 2, 100));
        scroll->dragTo(QPointF(20, 100));
        // A drag from near the right edge to the left, released with a leftward velocity, moves
        // one page; QTRY waits until deceleration ends before the next drag.
        scroll->endDrag(QPointF(-800, 0));
        QTRY_VERIFY(!scroll->isDecelerating());
    }
    QCOMPARE(view->currentPage(), 2);
    QCOMPARE(delegate.reported, (QList<quint64>{0, 1, 2}));
    // From page 2 this wraps to page 0, and the reported list stays unchanged.
    view->loopTheImages();
    QTRY_COMPARE(view->currentPage(), 0);
    QCOMPARE(delegate.reported, (QList<quint64>{0, 1, 2}));
}

// The functions QTest runs of `object`: its private slots without
// arguments, less the set-up ones and the data tables.
QStringList testFunctionsOf(const QMetaObject *object)
{
    // QTest treats these names as set-up, not tests, so they are left out.
    static const QStringList setUp{"initTestCase", "initTestCase_data", "cleanupTestCase", "init", "cleanup"};
    QStringList names;
    // Starting at methodOffset skips slots inherited from QObject.
    for (int i = object->methodOffset(); i < object->methodCount(); ++i) {
        const QMetaMethod method = object->method(i);
        const QString name = QString::fromLatin1(method.name());
        if (method.methodType() == QMetaMethod::Slot && method.access() == QMetaMethod::Private
            && method.parameterCount() == 0 && !setUp.contains(name) && !name.endsWith(QLatin1String("_data")))
            names << name;
    }
    return names;
}

// Runs every test function with the given command-line arguments; the result is QTest's exit code,
// zero when all passed.
int runDiscoverySlideTests(const QStringList &arguments)
{
    TestDiscoverySlides tests;
    return QTest::qExec(&tests, arguments);
}

// Names of this class's test functions, in declaration order, as QTest would run them.
QStringList discoverySlideTestFunctions()
{
    return testFunctionsOf(&TestDiscoverySlides::staticMetaObject);
}

#include "tst_discovery_slides.moc"
