/*
 * Tests snapshots, blur effects, widget animations, attributed text and the simulated keyboard.
 * Animations run on a ManualAnimationDriver made once in initTestCase, and tests move time with
 * advance() so positions can be checked at exact moments. Completions records each completion
 * value an animation reports, so tests can assert it ran once and whether it finished (true) or
 * was cut short (false). The keyboard test turns on a shared config setting and turns it off again
 * through a scope guard.
 */
#include "support/testsupport.h"

#include "platform/base/appconfig.h"
#include "platform/base/notificationcenter.h"
#include "platform/base/theme.h"
#include "platform/widgets/animationdriver.h"
#include "platform/widgets/animations.h"
#include "platform/widgets/attributedtext.h"
#include "platform/widgets/imageeffects.h"
#include "platform/widgets/keyboardevents.h"
#include "platform/widgets/snapshot.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTextEdit>

using namespace qh;

namespace {

QImage stripes(const QSize &size)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixelColor(x, y, (x / 4) % 2 ? QColor(238, 85, 88) : QColor(Qt::white));
    return img;
}

// Records completions of one animation, to see each runs exactly once.
struct Completions
{
    QList<bool> calls;
    // Every copy of the returned function appends to the same list, so a Completions must outlive
    // the animations that use it.
    Animate::Completion fn() { return [this](bool ok) { calls << ok; }; }
};

} // namespace

class TestWidgetsEffects : public QObject
{
    Q_OBJECT
    ManualAnimationDriver *m_driver = nullptr;

private Q_SLOTS:
    // Made once for the whole case and owned by the test object, so it stays in place for every
    // test.
    void initTestCase() { m_driver = new ManualAnimationDriver(this); }

    // ---- snapshot and blur ----

    void snapshotHasWidgetSizeAtScale_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("screen scale") << 0.0 << QSize(200, 120); // offscreen screens are 1x
        QTest::newRow("one pixel per point") << 1.0 << QSize(200, 120);
        QTest::newRow("retina") << 2.0 << QSize(400, 240);
        // 1.5 x 200 = 300 and 1.5 x 120 = 180.
        QTest::newRow("fractional") << 1.5 << QSize(300, 180);
    }
    void snapshotHasWidgetSizeAtScale()
    {
        QFETCH(qreal, scale);
        QFETCH(QSize, pixels);
        QWidget window;
        window.resize(200, 120);
        window.setStyleSheet("background: rgb(238,85,88);");
        auto *label = new QLabel(QStringLiteral("截图"), &window);
        label->setGeometry(10, 10, 100, 30);
        const QImage shot = Snapshot::of(&window, scale);
        QCOMPARE(shot.size(), pixels);
        // The device pixel ratio maps the pixels back to the widget's 200 x 120 points at any
        // scale.
        QCOMPARE(shot.deviceIndependentSize().toSize(), QSize(200, 120));
        // Sampling near the bottom-right corner avoids the label, so the stylesheet background is
        // what shows.
        QCOMPARE(shot.pixelColor(shot.width() - 2, shot.height() - 2), QColor(238, 85, 88));
        // Given the label, ofWindow still returns the whole window's size, not the label's 100 x
        // 30.
        QCOMPARE(Snapshot::ofWindow(label, scale).size(), pixels);
        QVERIFY(Snapshot::of(nullptr).isNull());
    }

    void blurKeepsSizeAndSoftensEdges()
    {
        const QImage src = stripes({64, 48});
        // Radius 5, a fully transparent tint and factor 1.0, so only the blur changes the pixels.
        const QImage out = ImageEffects::blur(src, 5, QColor(0, 0, 0, 0), 1.0);
        QCOMPARE(out.size(), src.size());
        // Stripes 4 pixels wide blur into one even tone.
        const QColor mid = out.pixelColor(30, 24);
        // The red channel should settle near (238 + 255) / 2 = 246.
        QVERIFY(qAbs(mid.red() - (238 + 255) / 2) < 20);
        // Green must sit well between the bands' 85 and 255, which an edge only partly blurred
        // would not.
        QVERIFY(mid.green() > 85 + 40 && mid.green() < 255 - 40);
        // Radius 0 leaves pixels unchanged, and a null input gives a null result.
        QCOMPARE(ImageEffects::blur(src, 0, {}, 1.0).pixelColor(5, 5), src.pixelColor(5, 5));
        QVERIFY(ImageEffects::blur(QImage(), 5).isNull());
    }

    void blurTintSaturationAndMask()
    {
        QImage src(40, 40, QImage::Format_ARGB32_Premultiplied);
        src.fill(QColor(200, 40, 40));
        src.setDevicePixelRatio(2);
        // The input sheet's look: black at 0.6 over the picture.
        const QImage tinted = ImageEffects::blur(src, 5, QColor(0, 0, 0, 153), 1.0);
        // The input's device pixel ratio of 2 carries over to the output.
        QCOMPARE(tinted.devicePixelRatio(), 2.0);
        QCOMPARE(tinted.size(), QSize(40, 40));
        // A black tint at alpha 153 (0.6) over red 200 gives 200 x (1 - 0.6) = 80.
        QVERIFY(qAbs(tinted.pixelColor(20, 20).red() - 80) <= 2);

        // Radius 0 and no tint isolate the last factor: 0.0 takes out all colour, so the channels
        // come out equal.
        const QImage grey = ImageEffects::blur(src, 0, {}, 0.0);
        const QColor g = grey.pixelColor(20, 20);
        QVERIFY(qAbs(g.red() - g.green()) <= 1 && qAbs(g.green() - g.blue()) <= 1);

        // Blur shows only where the mask is opaque.
        QImage mask(40, 40, QImage::Format_ARGB32);
        mask.fill(Qt::transparent);
        for (int y = 0; y < 40; ++y)
            for (int x = 20; x < 40; ++x)
                mask.setPixelColor(x, y, Qt::black);
        // Radius 2 over a flat colour changes nothing, so the inside reads pure black only because
        // of the opaque black tint.
        const QImage masked = ImageEffects::blur(src, 2, QColor(0, 0, 0, 255), 1.0, mask);
        QCOMPARE(masked.pixelColor(5, 20), QColor(200, 40, 40)); // outside: the original
        QCOMPARE(masked.pixelColor(35, 20), QColor(0, 0, 0));     // inside: blurred and tinted
    }

    // ---- animations ----

    void animationCompletesOnceAtEnd()
    {
        Completions done;
        QWidget box;
        box.setGeometry(0, 0, 100, 50);
        // {300} is an Options with a duration of 300 ms.
        Animate::geometry(&box, QRect(50, 100, 200, 100), {300}, done.fn());
        m_driver->advance(150);
        // At 150 ms the box is between start and end; the exact value depends on the easing.
        QVERIFY(box.x() > 0 && box.x() < 50);
        QVERIFY(done.calls.isEmpty());
        m_driver->advance(200);
        QCOMPARE(box.geometry(), QRect(50, 100, 200, 100));
        QCOMPARE(done.calls, QList<bool>{true});
        // More time must not fire the completion a second time.
        m_driver->advance(500);
        QCOMPARE(done.calls, QList<bool>{true});
    }

    void newerAnimationUnderSameKeyEndsTheOlder()
    {
        Completions first, second, other;
        QWidget box;
        box.setGeometry(0, 0, 10, 10);
        Animate::geometry(&box, QRect(100, 0, 10, 10), {300}, first.fn());
        Animate::opacity(&box, 0.2, {100}, other.fn()); // a different key runs on
        m_driver->advance(50);
        // The same geometry key at 50 ms ends the first animation at once with false, before any
        // further advance.
        Animate::geometry(&box, QRect(0, 100, 10, 10), {100}, second.fn());
        QCOMPARE(first.calls, QList<bool>{false});
        m_driver->advance(200);
        QCOMPARE(second.calls, QList<bool>{true});
        QCOMPARE(other.calls, QList<bool>{true});
        QCOMPARE(first.calls.size(), 1);
        QCOMPARE(box.y(), 100);
        // Opacity is applied through a QGraphicsOpacityEffect put on the widget.
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(box.graphicsEffect());
        QVERIFY(effect);
        QCOMPARE(effect->opacity(), 0.2);
    }

    void targetGoneOrStoppedEndsUnfinished()
    {
        Completions gone, stopped, endless;
        auto *box = new QWidget;
        Animate::geometry(box, QRect(0, 0, 50, 50), {200}, gone.fn());
        m_driver->advance(50);
        // Deleting the target ends its animation with false during the delete itself, with no
        // advance needed.
        delete box;
        QCOMPARE(gone.calls, QList<bool>{false});
        m_driver->advance(500);
        QCOMPARE(gone.calls.size(), 1);

        QWidget spinner;
        Animate::Options forever;
        forever.durationMs = 2000;
        forever.loopCount = -1;
        forever.easing = QEasingCurve::Linear;
        Animate::rotation(&spinner, 360, forever, endless.fn(), 0);
        m_driver->advance(500);
        // Linear over 2000 ms: 500 ms is a quarter turn, 360 x 0.25 = 90 degrees.
        QVERIFY(qAbs(ViewTransform::rotationOf(&spinner) - 90) < 10);
        QVERIFY(Animate::running(&spinner, "rotation"));
        // stop returns true only if something under that key was running, as the second call
        // shows.
        QVERIFY(Animate::stop(&spinner, "rotation"));
        QCOMPARE(endless.calls, QList<bool>{false}); // an endless one never "finishes"
        QVERIFY(!Animate::stop(&spinner, "rotation"));

        QWidget other;
        Animate::geometry(&other, QRect(0, 0, 9, 9), {200}, stopped.fn());
        // stopAll ends every key on the widget, also with false.
        Animate::stopAll(&other);
        QCOMPARE(stopped.calls, QList<bool>{false});
    }

    void scaleResizesAboutTheCentre()
    {
        Completions done; // outlives the widgets it hears about
        QWidget parent;
        auto *button = new QPushButton("放大", &parent);
        button->setGeometry(100, 100, 100, 40);
        // 0.9 about the centre turns 100 x 40 into 90 x 36 and moves the top-left by half the
        // shrink, to (105, 102).
        Animate::scale(button, 0.9, {50}, done.fn());
        m_driver->advance(80);
        QCOMPARE(button->geometry(), QRect(105, 102, 90, 36));
        Animate::scale(button, 1.0, {50}, done.fn());
        m_driver->advance(80);
        QCOMPARE(button->geometry(), QRect(100, 100, 100, 40));
        // Both scales finished, each reporting true to the shared list.
        QCOMPARE(done.calls, (QList<bool>{true, true}));
        QCOMPARE(ViewTransform::scaleOf(button), 1.0);
    }

    void keyframesDelayAndSequence()
    {
        QWidget box;
        box.move(100, 0);
        Animate::Options o;
        o.durationMs = 300;
        o.easing = QEasingCurve::Linear;
        Completions shake;
        // Sideways entry: in from the right, overshoot, settle.
        // (Held at the overshoot around the middle, so a frame either side
        // reads the same.)
        Animate::keyframes(&box, "pos", {QPoint(375, 0), QPoint(90, 0), QPoint(90, 0), QPoint(100, 0)},
                           {0.0, 0.4, 0.6, 1.0}, o, shake.fn());
        // Linear at 150 ms is progress 0.5, between the keyframes at 0.4 and 0.6, both 90, so x is
        // exactly 90.
        m_driver->advance(150);
        QCOMPARE(box.x(), 90);
        m_driver->advance(170);
        QCOMPARE(box.x(), 100);
        QCOMPARE(shake.calls, QList<bool>{true});

        Completions delayed;
        Animate::Options late;
        late.durationMs = 100;
        // The 200 ms delay comes before the 100 ms run, so the move ends at 300 ms.
        late.delayMs = 200;
        Animate::geometry(&box, QRect(0, 0, 20, 20), late, delayed.fn());
        m_driver->advance(150);
        QCOMPARE(box.pos(), QPoint(100, 0)); // still waiting
        // 150 + 200 = 350 ms, past the 300 ms end.
        m_driver->advance(200);
        QCOMPARE(box.geometry(), QRect(0, 0, 20, 20));
        QCOMPARE(delayed.calls, QList<bool>{true});

        QStringList order;
        QList<bool> all;
        // Each factory runs only when the step before ends, so the third reads the width the first
        // produced; a step returning nullptr is skipped.
        Animate::sequence(&box,
                          {[&] {
                               order << "grow";
                               return Animate::geometry(&box, QRect(0, 0, 40, 40), {100});
                           },
                           [&]() -> QAbstractAnimation * {
                               order << "skip";
                               return nullptr;
                           },
                           [&] {
                               order << QStringLiteral("shrink from %1").arg(box.width());
                               return Animate::geometry(&box, QRect(0, 0, 30, 30), {100});
                           }},
                          [&](bool ok) { all << ok; });
        m_driver->advance(400);
        QCOMPARE(order, (QStringList{"grow", "skip", "shrink from 40"}));
        // The whole sequence reports one completion.
        QCOMPARE(all, QList<bool>{true});
    }

    // ---- attributed text ----

    void attributedTextMeasuresAndStyles()
    {
        QFont f;
        f.setPixelSize(15);
        AttributedText text(QStringLiteral("青禾号的作者发布了一篇新的文章，欢迎阅读。"), f, QColor(51, 51, 51));
        // Width -1 measures without wrapping, giving the single-line size.
        const QSizeF oneLine = text.sizeForWidth(-1);
        const QSizeF narrow = text.sizeForWidth(100);
        QVERIFY(narrow.width() <= 100);
        // At 100 wide the text wraps onto more than two lines.
        QVERIFY(narrow.height() > oneLine.height() * 2);

        AttributedText spaced = text;
        spaced.setLineSpacing(10);
        QVERIFY(spaced.sizeForWidth(100).height() > narrow.height());
        // Capping at two lines makes it shorter than the uncapped wrap, even with the added
        // spacing.
        spaced.setMaximumLines(2);
        QVERIFY(spaced.sizeForWidth(100).height() < narrow.height());

        AttributedText kerned;
        kerned.append(text.plainText(), f, Qt::black, 2);
        // The extra argument 2 makes the same text measure wider on one line.
        QVERIFY(kerned.sizeForWidth(-1).width() > oneLine.width());

        // Recolours the 2 characters from index 4, splitting one run into three: before, the
        // coloured pair, and after.
        text.setColor(4, 2, qh::rgb(238, 85, 88));
        QCOMPARE(text.runs().size(), 3);
        QCOMPARE(text.runs().at(1).text, QStringLiteral("作者"));
        QCOMPARE(text.runs().at(1).color, QColor(238, 85, 88));
        QCOMPARE(text.plainText(), QStringLiteral("青禾号的作者发布了一篇新的文章，欢迎阅读。"));
        // Empty text measures 0 x 0.
        QCOMPARE(AttributedText().sizeForWidth(100), QSizeF(0, 0));

        AttributedLabel label;
        label.resize(160, 10);
        label.setText(spaced);
        label.sizeToFit();
        // sizeToFit keeps the width of 160 and sets the height to the text's measured height.
        QCOMPARE(label.height(), int(spaced.sizeForWidth(160).height()));
        label.setStyleSheet("background: white;");
        test::saveScreen(&label, QStringLiteral("widgets_attributed_label"));
    }

    // ---- keyboard ----

    void keyboardFollowsTextInputFocus()
    {
        // The phone keyboard of the setting; a desktop's takes no room.
        QCOMPARE(KeyboardEvents::keyboardHeight(), 0);
        // A shared app setting; the guard sets it back to false when the test returns, even after
        // a failing check.
        AppConfig::instance().setValue(QStringLiteral("screen/phoneKeyboard"), QStringLiteral("true"));
        auto restore = qScopeGuard(
            [] { AppConfig::instance().setValue(QStringLiteral("screen/phoneKeyboard"), QStringLiteral("false")); });
        KeyboardEvents::install();
        QWidget window;
        window.resize(320, 568);
        auto *field = new QLineEdit(&window);
        auto *area = new QTextEdit(&window);
        auto *button = new QPushButton("发送", &window);
        area->move(0, 50);
        button->move(0, 200);

        QObject owner;
        QList<Notification> seen;
        // Both notifications feed one list, so their order can be checked.
        for (const QString &name : {KeyboardEvent::WillShow, KeyboardEvent::WillHide})
            NotificationCenter::defaultCenter()->addObserver(&owner, name, [&](const Notification &n) { seen << n; });

        // The first input takes the focus as the window comes up.
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        QTRY_COMPARE(seen.size(), 1);
        QCOMPARE(seen.at(0).name, KeyboardEvent::WillShow);
        // The input sheet's sum: 568 - 150 - 216 = 202 for a 150-point panel.
        const QRect end = seen.at(0).userInfo.value(KeyboardEvent::KeyFrameEnd).toRect();
        // Full width and 216 tall, ending at the window's bottom: 568 - 216 = 352.
        QCOMPARE(end, QRect(0, 352, 320, 216));
        QCOMPARE(end.top() - 150, 202);
        QCOMPARE(seen.at(0).userInfo.value(KeyboardEvent::KeyDuration).toDouble(), 0.25);
        QVERIFY(KeyboardEvents::isShown());

        area->setFocus(); // input to input: the keyboard stays up
        // Moving focus from one input to another posts nothing new.
        QCOMPARE(seen.size(), 1);

        // The next change of focus is told next: nothing came in between.
        button->setFocus();
        QTRY_COMPARE(seen.size(), 2);
        QCOMPARE(seen.at(1).name, KeyboardEvent::WillHide);
        // On hide the frame moves below the window, so its top is 568.
        QCOMPARE(seen.at(1).userInfo.value(KeyboardEvent::KeyFrameEnd).toRect().top(), 568);
        QVERIFY(!KeyboardEvents::isShown());

        KeyboardEvents::post(true, &window); // tests may post directly
        QCOMPARE(seen.size(), 3);
        // Posted to pair with the direct show above.
        KeyboardEvents::post(false, &window);
    }
};

// Creates the application and runs each private slot, with initTestCase running before the rest.
QTEST_MAIN(TestWidgetsEffects)
#include "tst_widgetseffects.moc"
