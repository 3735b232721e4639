// The toolkit's gesture layer and the desktop input of scroll views: which
// view takes a drag (the one arbitration rule), taps, long presses and
// pinches, and the wheel and keys on scroll views.

#include "platform/base/clock.h"
#include "platform/views/gestures.h"
#include "platform/views/navigationbar.h"
#include "platform/views/overhang.h"
#include "platform/views/scrollview.h"
#include "platform/views/tabbar.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

using namespace qh;

namespace {

// A phone screen holding, from the outside in: a view with a swipe-back
// pan along its left edge, a horizontal pager of three pages, and on the
// first page a vertical list whose first row carries a sideways pan (the
// swipe-to-delete shape).
struct Screen
{
    QWidget root;
    PanGesture *edge = nullptr;
    ScrollView *pager = nullptr;
    ScrollView *list = nullptr;
    QWidget *row = nullptr;
    PanGesture *rowPan = nullptr;
    // Every state change of each pan is appended in order, so a test can check both whether a pan
    // ran and the exact sequence it went through.
    QList<Gesture::State> edgeStates;
    QList<Gesture::State> rowStates;

    Screen()
    {
        // In root coordinates the pager, the list and the row all start at x 0, and the list
        // starts at y 0, so the row spans y 100..160 until something scrolls.
        root.resize(375, 667);
        edge = new PanGesture(&root);
        edge->setAxes(Qt::Horizontal);
        // The swipe-back pan only considers presses within 50 points of the root's left edge, so a
        // press at x 20 is inside the zone and one at x 200 is not.
        edge->setEdgeZone(Qt::LeftEdge, 50);
        QObject::connect(edge, &Gesture::stateChanged, &root, [this](Gesture::State s) { edgeStates << s; });

        pager = new ScrollView(&root);
        pager->setGeometry(0, 0, 375, 667);
        // Three pages of 375 points each, so the page offsets are 0, 375 and 750.
        pager->setContentSize(QSizeF(3 * 375, 667));
        pager->setPagingEnabled(true);

        list = new ScrollView;
        list->setContentSize(QSizeF(375, 2000));
        // The list fills the pager's first page; its 2000-point content can scroll vertically
        // while the pager moves horizontally.
        pager->addContentWidget(list, QRectF(0, 0, 375, 667));

        row = new QWidget;
        list->addContentWidget(row, QRectF(0, 100, 375, 60));
        rowPan = new PanGesture(row);
        rowPan->setAxes(Qt::Horizontal);
        // Only a leftward swipe opens the row's buttons.
        rowPan->setCanBegin([](const QPointF &, const QPointF &t) { return t.x() < 0; });
        QObject::connect(rowPan, &Gesture::stateChanged, &root, [this](Gesture::State s) { rowStates << s; });
        root.show();
    }
};

// Presses, moves in even steps 16 ms apart, and releases at exactly from + by. QPoint division
// rounds each coordinate, so the last step always lands on the full distance.
void drag(QWidget *target, QPoint from, QPoint by, int steps = 5)
{
    QTest::mousePress(target, Qt::LeftButton, {}, from);
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(target, from + by * i / steps, 16);
    QTest::mouseRelease(target, Qt::LeftButton, {}, from + by, 16);
}

void wheel(QWidget *target, QPoint delta, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    const QPointF at(100, 100);
    // The delta is passed as the angle delta with an empty pixel delta, so 120 is one standard
    // wheel notch; positive y is towards the top of the content. The event is always placed at
    // (100, 100) in the target's coordinates.
    QWheelEvent e(at, target->mapToGlobal(at), QPoint(), delta, Qt::NoButton, mods, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &e);
}

void key(QWidget *target, Qt::Key k)
{
    // Only a key press is sent, without a release, and straight to the target, so no focus is
    // needed.
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
}

} // namespace

class TestGestures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every test runs on the manual clock, so long presses, wheel bursts and animations move only
    // when a test calls advance.
    void init() { Clock::instance()->setManual(true, QDateTime::fromSecsSinceEpoch(1'700'000'000)); }
    // Restores the real clock so no manual time leaks into the next test.
    void cleanup() { Clock::instance()->setManual(false); }

    // --- The one arbitration rule ----------------------------------------------

    void innermostViewThatCanMoveWins_data()
    {
        QTest::addColumn<qreal>("pagerOffset");
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("by");
        QTest::addColumn<QString>("winner");
        // Presses on the row (y 100..160) or below it on the list.
        QTest::newRow("vertical drag: the list") << 0.0 << QPoint(200, 300) << QPoint(0, -120) << "list";
        QTest::newRow("leftward on the row: the row's pan") << 0.0 << QPoint(200, 130) << QPoint(-120, 0) << "row";
        QTest::newRow("rightward on the row, pager at its first page, outside the edge: the pager")
            << 0.0 << QPoint(200, 130) << QPoint(120, 0) << "pager";
        QTest::newRow("leftward off the row: the pager") << 0.0 << QPoint(200, 300) << QPoint(-120, 0) << "pager";
        QTest::newRow("from the edge, pager at its first page: swipe-back")
            << 0.0 << QPoint(20, 300) << QPoint(150, 0) << "edge";
        QTest::newRow("from the edge, pager on a later page: the pager")
            << 375.0 << QPoint(20, 300) << QPoint(150, 0) << "pager";
        QTest::newRow("from the edge but vertical: the list") << 0.0 << QPoint(20, 300) << QPoint(0, -150) << "list";
    }
    void innermostViewThatCanMoveWins()
    {
        QFETCH(qreal, pagerOffset);
        QFETCH(QPoint, press);
        QFETCH(QPoint, by);
        QFETCH(QString, winner);
        Screen s;
        s.pager->setContentOffset(QPointF(pagerOffset, 0));
        QSignalSpy listDrags(s.list, &ScrollView::willBeginDragging);
        QSignalSpy pagerDrags(s.pager, &ScrollView::willBeginDragging);
        // childAt returns the deepest visible widget under the point, so the press reaches the
        // innermost view there, just as a real click would.
        QWidget *target = s.root.childAt(press);
        QVERIFY(target);
        // The press point is converted from root to target coordinates, since the QTest mouse
        // helpers take positions local to the widget they are given.
        drag(target, target->mapFrom(&s.root, press), by);

        // Exactly one of the four candidates must react: each non-winning scroll view must report
        // no drag at all and each losing pan must record no state whatsoever.
        QCOMPARE(listDrags.count(), winner == QLatin1String("list") ? 1 : 0);
        QCOMPARE(pagerDrags.count(), winner == QLatin1String("pager") ? 1 : 0);
        QCOMPARE(!s.rowStates.isEmpty(), winner == QLatin1String("row"));
        QCOMPARE(!s.edgeStates.isEmpty(), winner == QLatin1String("edge"));
        if (winner == QLatin1String("edge") || winner == QLatin1String("row")) {
            const QList<Gesture::State> &states = winner == QLatin1String("edge") ? s.edgeStates : s.rowStates;
            QCOMPARE(states.first(), Gesture::State::Began);
            QVERIFY(states.contains(Gesture::State::Changed));
            // The entry after Ended is the pan returning to rest, as the cancel test shows with
            // Possible after Cancelled; so Ended sits second to last.
            QCOMPARE(states.at(states.size() - 2), Gesture::State::Ended);
            PanGesture *pan = winner == QLatin1String("edge") ? s.edge : s.rowPan;
            // The translation is the full drag distance and the start location is the press point
            // in the pan's own view coordinates, so no movement is lost to the decision of who
            // takes the drag.
            QCOMPARE(pan->translation(), QPointF(by));
            QCOMPARE(pan->startLocation(), QPointF(pan->view()->mapFrom(&s.root, press)));
        }
        Clock::instance()->advance(1000);
    }

    // A drag ended any other way than by letting go is Cancelled at once,
    // and the rest of that press (its moves, its release) reaches nothing;
    // the next press drags again.
    void dragEndedAnyOtherWayIsCancelled_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("another button") << "right button";
        QTest::newRow("the window loses the keys") << "deactivate";
        QTest::newRow("the window hides") << "hide";
        QTest::newRow("its owner cancels it") << "cancel";
    }
    void dragEndedAnyOtherWayIsCancelled()
    {
        QFETCH(QString, end);
        Screen s;
        // An active window is needed for the deactivate case, where focus moving to another window
        // must end the drag.
        s.root.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s.root));
        int taps = 0;
        // A tap on the root catches any release that would wrongly count as a tap once the drag is
        // gone.
        TapGesture::attach(&s.root, [&taps] { ++taps; });
        QWidget *target = s.root.childAt(QPoint(20, 300));
        QVERIFY(target);
        const QPoint from = target->mapFrom(&s.root, QPoint(20, 300));
        QTest::mousePress(target, Qt::LeftButton, {}, from);
        // Five moves of 24 points carry the press 120 points rightward from x 20, inside the edge
        // zone, so the swipe-back pan is running by the check below.
        for (int i = 1; i <= 5; ++i)
            QTest::mouseMove(target, from + QPoint(24 * i, 0), 16);
        QCOMPARE(s.edgeStates.constLast(), Gesture::State::Changed);
        // Cleared so the following checks see only what the interruption caused.
        s.edgeStates.clear();

        QWidget other;
        if (end == QLatin1String("right button")) {
            // The second button arrives while the left one is still held, in the middle of the
            // drag.
            QTest::mousePress(target, Qt::RightButton, {}, from + QPoint(120, 0));
            QTest::mouseRelease(target, Qt::RightButton, {}, from + QPoint(120, 0));
        } else if (end == QLatin1String("deactivate")) {
            other.resize(100, 100);
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
        } else if (end == QLatin1String("hide")) {
            // Hiding and showing again at once must still cancel: the hide alone ends the drag.
            s.root.hide();
            s.root.show();
        } else {
            s.edge->cancel();
        }
        // Cancelled and the return to Possible are reported immediately, without waiting for the
        // left button to come up.
        QCOMPARE(s.edgeStates, (QList<Gesture::State>{Gesture::State::Cancelled, Gesture::State::Possible}));
        QCOMPARE(s.edge->state(), Gesture::State::Possible);

        // The rest of the press: nothing of the drag, no tap.
        QTest::mouseMove(target, from + QPoint(150, 0), 16);
        // The release ends 2 points from the press, close enough to count as a tap, so taps
        // staying at 0 proves the rest of the press is swallowed rather than treated as a fresh
        // touch.
        QTest::mouseMove(target, from + QPoint(2, 0), 16);
        QTest::mouseRelease(target, Qt::LeftButton, {}, from + QPoint(2, 0), 16);
        QCOMPARE(s.edgeStates.size(), 2);
        QCOMPARE(taps, 0);
        // The pager never moved, so the cancelled drag was not handed over to it either.
        QCOMPARE(s.pager->contentOffset(), QPointF());

        // A new press drags again, to its end.
        drag(target, from, QPoint(120, 0));
        // mid(2) skips the Cancelled and Possible pair from the interrupted drag, leaving only the
        // new press's states.
        QCOMPARE(s.edgeStates.mid(2).first(), Gesture::State::Began);
        QVERIFY(s.edgeStates.contains(Gesture::State::Ended));
        Clock::instance()->advance(1000);
    }

    void dragOverAButtonCancelsItsClick()
    {
        Screen s;
        auto *button = new QPushButton(QStringLiteral("删除"), s.row);
        // In root coordinates the button sits at (280, 110), on the row and therefore inside the
        // list.
        button->setGeometry(280, 10, 80, 40);
        button->show();
        QSignalSpy clicks(button, &QPushButton::clicked);
        // A vertical drag starting on the button is taken by the list, which must withdraw the
        // click the button would otherwise emit on release.
        drag(button, QPoint(40, 20), QPoint(0, -100));
        QCOMPARE(clicks.count(), 0);
        QVERIFY(s.list->contentOffset().y() > 50);
        // A plain click afterwards still works, so the button was not left in a pressed or
        // disabled state.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(40, 20));
        QCOMPARE(clicks.count(), 1);
    }

    // --- Taps, long presses, pinches -------------------------------------------

    void onlyTheInnermostTapFires()
    {
        QWidget outer;
        outer.resize(200, 200);
        auto *inner = new QWidget(&outer);
        inner->setGeometry(50, 50, 100, 100);
        int outerTaps = 0;
        QList<QPointF> innerTaps;
        TapGesture::attach(&outer, [&] { ++outerTaps; });
        // The inner view uses the signal form of TapGesture to get the tap position, which is
        // reported in inner's own coordinates.
        connect(new TapGesture(inner), &TapGesture::tapped, this, [&](QPointF at) { innerTaps << at; });
        outer.show();

        QTest::mouseClick(inner, Qt::LeftButton, {}, QPoint(10, 20));
        QCOMPARE(innerTaps, QList<QPointF>{QPointF(10, 20)});
        QCOMPARE(outerTaps, 0);
        // (10, 10) lies outside inner, which starts at (50, 50), so this click reaches only the
        // outer tap.
        QTest::mouseClick(&outer, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(outerTaps, 1);
        // Moving more than a few points between press and release is no tap.
        QTest::mousePress(inner, Qt::LeftButton, {}, QPoint(10, 10));
        // 20 points of movement, more than a tap allows, so release brings no second inner tap.
        QTest::mouseMove(inner, QPoint(30, 10));
        QTest::mouseRelease(inner, Qt::LeftButton, {}, QPoint(30, 10));
        QCOMPARE(innerTaps.size(), 1);
    }

    void onlyThePrimaryButtonTaps_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("right") << Qt::RightButton;
        QTest::newRow("middle") << Qt::MiddleButton;
        QTest::newRow("forward") << Qt::ForwardButton;
    }
    void onlyThePrimaryButtonTaps()
    {
        QFETCH(Qt::MouseButton, button);
        // Everything that taps: a tap gesture, a list's row, a tab, the bar.
        QWidget screen;
        screen.resize(375, 400);
        auto *tapped = new QWidget(&screen);
        tapped->setGeometry(0, 0, 375, 50);
        auto *list = new ScrollView(&screen);
        list->setGeometry(0, 50, 375, 200);
        list->setContentSize(QSizeF(375, 1000));
        auto *bar = new NavigationBar(&screen);
        bar->setGeometry(0, 250, 375, 44);
        auto *tabs = new TabBar(&screen);
        tabs->setGeometry(0, 300, 375, 49);
        tabs->setItems({new TabItem(tabs), new TabItem(tabs)});
        auto *field = new QLineEdit(&screen);
        field->setGeometry(0, 360, 375, 30);
        screen.show();
        int taps = 0;
        const auto count = [&taps] { ++taps; };
        // One counter is shared by all four tapping kinds, so a single stray non-primary tap
        // anywhere makes the count non-zero.
        TapGesture::attach(tapped, count);
        connect(list, &ScrollView::tapped, this, count);
        connect(bar, &NavigationBar::tapped, this, count);
        connect(tabs, &TabBar::itemTapped, this, count);
        const QList<std::pair<QWidget *, QPoint>> places{
            {tapped, {20, 20}}, {list, {20, 20}}, {bar, {20, 20}}, {tabs, {300, 20}}};

        for (const auto &[w, at] : places) {
            QTest::mousePress(w, button, {}, at);
            QTest::mouseRelease(w, button, {}, at);
            // Each place gets both a press-release pair and a double click with the non-primary
            // button, covering the separate double-click event path.
            QTest::mouseDClick(w, button, {}, at);
        }
        QCOMPARE(taps, 0);
        // The same places tap with the primary button.
        for (const auto &[w, at] : places)
            QTest::mouseClick(w, Qt::LeftButton, {}, at);
        // One primary click per place, four in all, showing the places really tap and the zero
        // above was not a miss.
        QCOMPARE(taps, places.size());

        // A text field keeps the button: it has a use there (pasting the
        // selection), so it is not taken from it.
        bool fieldHeard = false;
        // A local filter that only records whether a release reached the field; returning false
        // lets every event pass on to the field unchanged.
        struct Ear : QObject
        {
            bool *heard;
            explicit Ear(bool *h) : heard(h) {}
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::MouseButtonRelease)
                    *heard = true;
                return false;
            }
        } ear(&fieldHeard);
        field->installEventFilter(&ear);
        // The non-primary click must get through to the field itself, unlike on the four tapping
        // places above.
        QTest::mouseClick(field, button, {}, QPoint(10, 10));
        QVERIFY(fieldHeard);
    }

    void longPressBeginsAfterItsTimeAndTakesThePress()
    {
        QWidget view;
        view.resize(200, 200);
        auto *press = new LongPressGesture(&view);
        int taps = 0;
        TapGesture::attach(&view, [&] { ++taps; });
        QList<Gesture::State> states;
        connect(press, &Gesture::stateChanged, this, [&](Gesture::State s) { states << s; });
        view.show();

        QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(50, 50));
        // One millisecond short of the duration nothing has begun; the next millisecond must begin
        // it exactly on time.
        Clock::instance()->advance(LongPressGesture::kDefaultDurationMs - 1);
        QVERIFY(states.isEmpty());
        Clock::instance()->advance(1);
        QCOMPARE(states, QList<Gesture::State>{Gesture::State::Began});
        // The location is where the press was held, in the view's coordinates, and afterwards it
        // follows the moves.
        QCOMPARE(press->location(), QPointF(50, 50));
        QTest::mouseMove(&view, QPoint(120, 60));
        QCOMPARE(states.last(), Gesture::State::Changed);
        QCOMPARE(press->location(), QPointF(120, 60));
        QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(120, 60));
        QVERIFY(states.contains(Gesture::State::Ended));
        // Once the long press has begun it owns the press, so the release does not also tap.
        QCOMPARE(taps, 0);

        // A finger that wanders off before the time is up is no long press.
        states.clear();
        QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(50, 50));
        // A 30-point move before the duration elapses rules the long press out; advancing a full
        // second afterwards must not start it late.
        QTest::mouseMove(&view, QPoint(80, 50));
        Clock::instance()->advance(1000);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(80, 50));
        QVERIFY(states.isEmpty());
    }

    void ctrlWheelPinches()
    {
        QWidget view;
        view.resize(200, 200);
        auto *pinch = new PinchGesture(&view);
        QList<QPair<Gesture::State, qreal>> seen;
        connect(pinch, &Gesture::stateChanged, this, [&](Gesture::State s) { seen << qMakePair(s, pinch->scale()); });
        view.show();
        // Each notch with Ctrl held multiplies the scale by 1.1, so two notches give 1.1 and then
        // 1.1 × 1.1 = 1.21.
        wheel(&view, QPoint(0, 120), Qt::ControlModifier);
        wheel(&view, QPoint(0, 120), Qt::ControlModifier);
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.at(0).first, Gesture::State::Began);
        QVERIFY(qFuzzyCompare(seen.at(0).second, 1.1));
        QCOMPARE(seen.at(1).first, Gesture::State::Changed);
        QVERIFY(qFuzzyCompare(seen.at(1).second, 1.21));
        // The centre is the wheel event's position, which the wheel helper always sets to (100,
        // 100).
        QCOMPARE(pinch->centre(), QPointF(100, 100));
        // The pinch ends on its own once no Ctrl-wheel event has come for kWheelEndMs.
        Clock::instance()->advance(PinchGesture::kWheelEndMs);
        QCOMPARE(seen.at(2).first, Gesture::State::Ended);
        // A plain wheel is no pinch.
        wheel(&view, QPoint(0, 120));
        // The count of four includes what the pinch recorded on ending; the plain wheel must not
        // add a new pinch.
        QCOMPARE(seen.size(), 4);
    }

    // --- The wheel and the keys on scroll views --------------------------------

    void wheelScrollsAndPullsPastTheEdges()
    {
        ScrollView view;
        view.resize(375, 600);
        view.setContentSize(QSizeF(375, 2000));
        view.show();
        QList<qreal> releases; // where the content was when each pull was let go
        connect(&view, &ScrollView::didEndDragging, this, [&] { releases << view.contentOffset().y(); });
        QSignalSpy drags(&view, &ScrollView::willBeginDragging);
        // Waits out the wheel burst and then 600 ms more, enough for the view to settle or spring
        // back before the next check.
        auto rest = [] { Clock::instance()->advance(ScrollView::kWheelRestMs + 600); };

        // Two notches, -240, scroll 120 points, so each notch moves 60 points here.
        wheel(&view, QPoint(0, -240)); // two notches down
        QCOMPARE(view.contentOffset().y(), 120.0);
        // Back up in the same burst: it stops at the top, no pull.
        wheel(&view, QPoint(0, 600));
        QCOMPARE(view.contentOffset().y(), 0.0);
        rest();
        QCOMPARE(drags.count(), 0);

        // A burst that starts at rest at the top pulls down like a finger.
        wheel(&view, QPoint(0, 120));
        QVERIFY(view.isDragging());
        // From rest at the top one notch pulls to -80, and a second notch reaches only -120, the
        // most a wheel pull may go.
        QCOMPARE(view.contentOffset().y(), -80.0);
        wheel(&view, QPoint(0, 120));
        QCOMPARE(view.contentOffset().y(), -120.0); // held at most this far
        QVERIFY(releases.isEmpty());
        rest();
        // The release comes only after the burst is over, once for the whole burst, and records
        // the furthest pull of -120; then the content springs back to 0.
        QCOMPARE(releases, QList<qreal>{-120.0}); // one release for the whole burst
        QCOMPARE(view.contentOffset().y(), 0.0);

        // A burst running into the end pulls past it: one release however
        // many notches follow.
        releases.clear();
        // The end offset is 2000 - 600 = 1400. From 1300, two notches (120 points) reach 1420,
        // past the end, so the burst turns into a pull.
        view.setContentOffset(QPointF(0, 1300));
        wheel(&view, QPoint(0, -240));
        QVERIFY(view.isDragging());
        QVERIFY(view.contentOffset().y() > 1400);
        wheel(&view, QPoint(0, -120));
        wheel(&view, QPoint(0, -120));
        // The pull holds at 1520, 120 past the end, however many notches follow.
        QCOMPARE(view.contentOffset().y(), 1520.0);
        rest();
        QCOMPARE(releases, QList<qreal>{1520.0});
        QCOMPARE(view.contentOffset(), view.maximumOffset());
        // One drag for the pull at the top and one for the pull at the end; the first burst, which
        // stayed inside the content, started none.
        QCOMPARE(drags.count(), 2);
    }

    void wheelStopsOnAPage_data()
    {
        // A vertical wheel turns the pages of a horizontal pager; each notch here is a delta of
        // 120.
        QTest::addColumn<int>("notches"); // negative: towards the next page
        QTest::addColumn<qreal>("settles");
        QTest::newRow("one notch turns back") << -1 << 0.0;
        QTest::newRow("two notches turn the page") << -2 << 375.0;
        QTest::newRow("eight notches: the nearest page") << -8 << 375.0;
        QTest::newRow("ten notches: two pages") << -10 << 750.0;
        QTest::newRow("back from the first page: stays") << 3 << 0.0;
    }
    void wheelStopsOnAPage()
    {
        QFETCH(int, notches);
        QFETCH(qreal, settles);
        ScrollView pages;
        pages.resize(375, 667);
        pages.setContentSize(QSizeF(4 * 375, 667));
        pages.setPagingEnabled(true);
        // With bounces off, turning back from the first page cannot pull past 0, so it simply
        // stays there.
        pages.setBounces(false);
        pages.show();
        for (int i = 0; i < std::abs(notches); ++i)
            wheel(&pages, QPoint(0, notches < 0 ? -120 : 120));
        // First waits for the burst to count as over, then gives the page a second to settle.
        Clock::instance()->advance(ScrollView::kWheelRestMs);
        Clock::instance()->advance(1000);
        QCOMPARE(pages.contentOffset(), QPointF(settles, 0));
    }

    void keysScrollTheFocusedList()
    {
        ScrollView list;
        list.resize(375, 600);
        list.setContentSize(QSizeF(375, 2000));
        list.show();
        // Click focus lets a click give the list focus, after which the keys reach it.
        QVERIFY(list.focusPolicy() & Qt::ClickFocus);
        key(&list, Qt::Key_Down);
        // An arrow scrolls 40 points, and PageDown scrolls the view height less 40, so 600 - 40 =
        // 560.
        QCOMPARE(list.contentOffset().y(), 40.0);
        key(&list, Qt::Key_PageDown);
        QCOMPARE(list.contentOffset().y(), 40.0 + 560);
        key(&list, Qt::Key_Up);
        QCOMPARE(list.contentOffset().y(), 560.0);
        key(&list, Qt::Key_Home);
        QCOMPARE(list.contentOffset().y(), 0.0);
        key(&list, Qt::Key_End);
        // End goes to the last offset, 2000 - 600 = 1400.
        QCOMPARE(list.contentOffset().y(), 1400.0);

        // End at the end is a pull and release past it (load more).
        QList<qreal> releases;
        connect(&list, &ScrollView::didEndDragging, this, [&] { releases << list.contentOffset().y(); });
        key(&list, Qt::Key_End);
        // At the end already, End pulls 80 past it, releasing at 1480, then springs back to 1400
        // once the clock moves on.
        QCOMPARE(releases, QList<qreal>{1480.0});
        Clock::instance()->advance(1000);
        QCOMPARE(list.contentOffset().y(), 1400.0);

        // A paging view moves a page per arrow.
        ScrollView pages;
        pages.resize(375, 667);
        pages.setContentSize(QSizeF(4 * 375, 667));
        pages.setPagingEnabled(true);
        pages.show();
        key(&pages, Qt::Key_Right);
        Clock::instance()->advance(1000);
        QCOMPARE(pages.contentOffset(), QPointF(375, 0));
        key(&pages, Qt::Key_End);
        Clock::instance()->advance(1000);
        // On a paging view End goes to the last page, 3 × 375 = 1125.
        QCOMPARE(pages.contentOffset(), QPointF(1125, 0));
    }

    // Arrows pressed while the pages turn are not lost: each steps on from
    // the page the turn is going to.
    void arrowsDuringATurnStepOnFromItsEnd_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<qreal>("settles");
        // Three Rights from page 0 reach the last page, 1125; a fourth has nowhere further to go
        // and stays there.
        QTest::newRow("three Rights") << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right} << 1125.0;
        QTest::newRow("past the last page") << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right}
                                            << 1125.0;
        // Each key counts from where the running turn ends, not from where the content is at that
        // moment, so two Rights then one Left land on page 1 at 375.
        QTest::newRow("two Rights, one Left") << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Left} << 375.0;
        QTest::newRow("Right then End") << QList<int>{Qt::Key_Right, Qt::Key_End} << 1125.0;
        QTest::newRow("Right then Home") << QList<int>{Qt::Key_Right, Qt::Key_Home} << 0.0;
    }
    void arrowsDuringATurnStepOnFromItsEnd()
    {
        QFETCH(QList<int>, keys);
        QFETCH(qreal, settles);
        ScrollView pages;
        pages.resize(375, 667);
        pages.setContentSize(QSizeF(4 * 375, 667));
        pages.setPagingEnabled(true);
        pages.show();
        QSignalSpy ended(&pages, &ScrollView::didEndScrollingAnimation);
        for (int k : keys) {
            key(&pages, Qt::Key(k));
            // 30 ms apart: the turn is still under way at the next key.
            Clock::instance()->advance(30);
        }
        Clock::instance()->advance(1000);
        QCOMPARE(pages.contentOffset(), QPointF(settles, 0));
        // One turn, told once it has come to rest.
        QCOMPARE(ended.count(), 1);
    }

    // --- Overhanging decorations -------------------------------------------------

    void overhangIsDrawnBesideItsAnchor()
    {
        QWidget parent;
        parent.resize(200, 200);
        auto *anchor = new QWidget(&parent);
        anchor->setGeometry(50, 50, 40, 30);
        // QPointer lets the test see the badge's deletion, since the badge is owned by the
        // overhang machinery rather than by the test.
        QPointer<QWidget> badge = new QWidget;
        // The rectangle is in the anchor's coordinates and may stick out of it, as the negative y
        // does here.
        Overhang *o = Overhang::attach(anchor, badge, QRectF(30, -6, 16, 16));
        o->setShown(true);
        parent.show();
        // Not clipped by the anchor: a sibling above it at the anchor's spot.
        QCOMPARE(badge->parentWidget(), &parent);
        // Anchor at (50, 50) plus offset (30, -6) puts the badge at (80, 44) in the parent.
        QCOMPARE(badge->geometry(), QRect(80, 44, 16, 16));
        QVERIFY(badge->isVisible());
        anchor->move(10, 100);
        // The badge follows moves: (10, 100) plus (30, -6) is (40, 94).
        QCOMPARE(badge->geometry(), QRect(40, 94, 16, 16));
        anchor->hide();
        // The badge is visible only while the anchor is visible and setShown is true.
        QVERIFY(!badge->isVisible());
        anchor->show();
        QVERIFY(badge->isVisible());
        o->setShown(false);
        QVERIFY(!badge->isVisible());
        delete anchor;
        // The badge goes with its anchor through a deferred delete, so the posted deletes are run
        // here before the QPointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!badge);
    }
};

QTEST_MAIN(TestGestures)
#include "tst_gestures.moc"
