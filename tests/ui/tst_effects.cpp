#include "platform/views/screenmetrics.h"
#include "platform/widgets/animationdriver.h"
#include "platform/widgets/animations.h"
#include "support/testsupport.h"
#include "ui/progressview.h"
#include "ui/viewlayer.h"
#include "ui/yanimation.h"

#include <QPushButton>
#include <QtTest>

using namespace UIViewYAnimation;

namespace {

// A stage with one 100 x 40 view centred at (100, 120).
struct Stage
{
    QWidget root;
    QWidget *view = nullptr;

    explicit Stage(QWidget *target = nullptr)
    {
        root.resize(320, 568);
        view = target ? target : new QWidget;
        view->setParent(&root);
        view->setGeometry(50, 100, 100, 40);
        view->setAutoFillBackground(true);
        QPalette pal = view->palette();
        pal.setColor(QPalette::Window, QColor(238, 85, 88));
        view->setPalette(pal);
    }
    [[nodiscard]] QPointF centre() const { return QRectF(view->geometry()).center(); }
};

} // namespace

class TestEffects : public QObject
{
    Q_OBJECT

private:
    qh::ManualAnimationDriver *m_driver = nullptr;
    // The animation timer starts through a queued call; let it start first
    // so no step of `ms` is lost to it.
    void advance(int ms)
    {
        m_driver->advance(0);
        m_driver->advance(ms);
    }

private Q_SLOTS:
    void initTestCase()
    {
        qh::ScreenMetrics::setSize(QSizeF(320, 568));
        m_driver = new qh::ManualAnimationDriver(this);
    }

    // The loader grows in two steps, then shows the disc and its ring; the
    // stop brings the view back through 1.1x, /1.4 and its own size.
    void loginLoader_data()
    {
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<qreal>("firstDrawn");
        QTest::addColumn<qreal>("grown");
        QTest::newRow("square corners") << 0.0 << 0.0 << 0.0;
        QTest::newRow("radius 2.5") << 2.5 << 2.0 << 15.0;
    }
    void loginLoader()
    {
        QFETCH(qreal, radius);
        QFETCH(qreal, firstDrawn);
        QFETCH(qreal, grown);
        Stage stage;
        QWidget *v = stage.view;
        ViewLayer::of(v)->setCornerRadius(radius);
        const QPointF centre = stage.centre();

        YAnimationShowLoginLoaderAnimationWithBackgroundColor(v, QColor(238, 85, 88));
        YAnimation *effect = animation(v);
        QVERIFY(effect);
        QVERIFY(isShowAnimation(v));
        QVERIFY(effect->isLoadAnimation());
        QCOMPARE(YAnimation::cornerRadiusOf(v), grown);
        advance(1);
        QVERIFY(qAbs(ViewLayer::of(v)->cornerRadius() - firstDrawn) < 0.2);

        advance(300);
        QCOMPARE(v->size(), QSize(120, 48));
        QVERIFY(!effect->currentProgressView()); // no ring while growing
        advance(320);
        QCOMPARE(v->size(), QSize(130, 52));
        QVERIFY((stage.centre() - centre).manhattanLength() <= 1);
        // A disc as wide as the view is high, centred across it, with the ring.
        QCOMPARE(ViewLayer::of(v)->maskPath().boundingRect(), QRectF(39, 0, 52, 52));
        ProgressView *ring = effect->currentProgressView();
        QVERIFY(ring);
        QCOMPARE(ring->geometry(), QRect(39, 0, 52, 52));
        QCOMPARE(ring->backgroundColor(), QColor(238, 85, 88));
        QVERIFY(ring->animationKeys().contains(YAnimation::LoginLoaderKey));
        advance(500);
        QCOMPARE(ViewLayer::of(v)->cornerRadius(), grown);
        QVERIFY(isShowAnimation(v)); // only the stop clears it
        if (radius > 0)
            qh::test::saveScreen(&stage.root, QStringLiteral("effects_loginloader"));

        YAnimationStopLoginLoaderAnimation(v);
        QVERIFY(!isShowAnimation(v));
        QVERIFY(!effect->isLoadAnimation());
        QVERIFY(!effect->currentProgressView());
        QVERIFY(ViewLayer::of(v)->maskPath().isEmpty());
        advance(210);
        QVERIFY(qAbs(v->width() - 143) <= 1);
        advance(210);
        QVERIFY(qAbs(v->width() - 102) <= 1);
        advance(210);
        QCOMPARE(v->size(), QSize(100, 40));
        advance(500);
        QCOMPARE(ViewLayer::of(v)->cornerRadius(), radius);
        QVERIFY((stage.centre() - centre).manhattanLength() <= 1);
    }

    // A stop while the view still grows must not leave a ring and a mask
    // behind a loader that no longer runs.
    void stopWhileGrowingLeavesNoRing()
    {
        Stage stage;
        QWidget *v = stage.view;
        YAnimationShowLoginLoaderAnimationWithBackgroundColor(v, Qt::blue);
        advance(450); // inside the second growth step
        YAnimationStopLoginLoaderAnimation(v);
        advance(1500);
        YAnimation *effect = animation(v);
        QVERIFY(!effect->currentProgressView());
        QVERIFY(v->findChildren<ProgressView *>().isEmpty());
        QVERIFY(ViewLayer::of(v)->maskPath().isEmpty());
        // A new start is accepted and records the size of that moment.
        const QSize now = v->size();
        YAnimationShowLoginLoaderAnimationWithBackgroundColor(v, Qt::blue);
        QCOMPARE(effect->originalW(), double(now.width()));
        YAnimationStopLoginLoaderAnimation(v);
        advance(1500);
    }

    void loaderIgnoresRepeatsAndStrayStops()
    {
        Stage stage;
        YAnimation effect;
        effect.stopYAnimationLoginLoaderAnimaiton(); // nothing runs: ignored
        QCOMPARE(stage.view->size(), QSize(100, 40));
        effect.showLoginLoaderAnimationWithView(stage.view, Qt::red);
        effect.showLoginLoaderAnimationWithView(stage.view, Qt::green);
        QCOMPARE(effect.backgroundColor(), QColor(Qt::red));
        QCOMPARE(effect.originalW(), 100.0);
        advance(700);
        QCOMPARE(stage.view->size(), QSize(130, 52));
        effect.stopYAnimationLoginLoaderAnimaiton();
        advance(700);
        QCOMPARE(stage.view->size(), QSize(100, 40));
    }

    // The shake moves the view 4 points each way, three rounds of 0.1 s,
    // puts it back and frees the view for the next effect.
    void shakeGatesOtherEffects()
    {
        Stage stage;
        QWidget *v = stage.view;
        const QPoint rest = v->pos();
        YAnimationShowWarningAnimation(v);
        QVERIFY(isShowAnimation(v));
        QCOMPARE(animation(v)->scale(), 4.0);
        advance(16);
        QVERIFY(v->pos() != rest);
        QVERIFY(qAbs(v->x() - rest.x()) <= 4);

        // Refused while the shake shows, whatever its kind.
        YAnimationShowTranslationAnimationWithDirection(v, 2);
        advance(16);
        QVERIFY(qAbs(v->x() - rest.x()) <= 4);

        advance(300);
        QCOMPARE(v->pos(), rest);
        QVERIFY(!isShowAnimation(v));
        YAnimationShowTranslationAnimationWithDirection(v, 2);
        QVERIFY(isShowAnimation(v));
        advance(400);
        QVERIFY(!isShowAnimation(v));
    }

    // A shake replaced by a newer one reports through the newer block: once
    // when it is replaced, once when the newer one stops.
    void replacedShakeRunsNewerBlock()
    {
        Stage stage;
        YAnimation effect;
        int first = 0;
        int second = 0;
        effect.showWarningAnimationWithView(stage.view, [&] { ++first; });
        advance(50);
        effect.showWarningAnimationWithView(stage.view, [&] { ++second; });
        QCOMPARE(first, 0);
        QCOMPARE(second, 1);
        advance(400);
        QCOMPARE(second, 2);
        QCOMPARE(first, 0);
        QCOMPARE(stage.view->pos(), QPoint(50, 100));
    }

    void stopLoaderClearsAnyFlag()
    {
        Stage stage;
        QWidget *v = stage.view;
        YAnimationShowWarningAnimation(v);
        YAnimationStopLoginLoaderAnimation(v); // no loader runs, flag still cleared
        QVERIFY(!isShowAnimation(v));
        YAnimationShowClickZoomAnimation(v);
        QVERIFY(isShowAnimation(v));
        advance(400);

        // An unknown kind starts nothing, and only the stop clears its flag.
        QWidget other(&stage.root);
        initYAnimationWithColor(&other, QColor(), 7, 0);
        QVERIFY(isShowAnimation(&other));
        advance(2000);
        QVERIFY(isShowAnimation(&other));
        YAnimationStopLoginLoaderAnimation(&other);
        QVERIFY(!isShowAnimation(&other));
    }

    // Each click shrinks the view to 90 % and back; the first complete zoom
    // frees the view, and arming again works.
    void clickZoom_data()
    {
        QTest::addColumn<bool>("button");
        QTest::newRow("button") << true;
        QTest::newRow("plain view") << false;
    }
    void clickZoom()
    {
        QFETCH(bool, button);
        Stage stage(button ? new QPushButton(QStringLiteral("登录")) : new QWidget);
        QWidget *v = stage.view;
        stage.root.show();
        YAnimationShowClickZoomAnimation(v);
        QVERIFY(isShowAnimation(v));
        YAnimationShowWarningAnimation(v); // refused until the first zoom
        QVERIFY(!qh::Animate::running(v, YAnimation::WarningKey));

        QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(50, 20));
        advance(50);
        QVERIFY(qAbs(qh::ViewTransform::scaleOf(v) - 0.9) < 0.02);
        QVERIFY(v->width() < 100);
        advance(60);
        QCOMPARE(qh::ViewTransform::scaleOf(v), 1.0);
        QCOMPARE(v->geometry(), QRect(50, 100, 100, 40));
        QVERIFY(!isShowAnimation(v));

        YAnimationShowClickZoomAnimation(v);
        QVERIFY(isShowAnimation(v));
        QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(50, 20));
        advance(120);
        QVERIFY(!isShowAnimation(v));
    }

    // The entry's first value by direction; it always ends at rest.
    void entry_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<qreal>("firstCentre");
        // Frame (50, 100, 100, 40): width 100 - mid x 100 = 0.
        QTest::newRow("from the left") << 1 << 0.0;
        QTest::newRow("from the right") << 2 << 320.0;
        QTest::newRow("unknown direction") << 9 << 100.0;
    }
    void entry()
    {
        QFETCH(int, direction);
        QFETCH(qreal, firstCentre);
        Stage stage;
        YAnimation effect;
        int stops = 0;
        effect.YAnimationShowTranslationAnimationWithView(stage.view, direction, [&] { ++stops; });
        advance(1);
        QVERIFY2(qAbs(stage.centre().x() - firstCentre) <= 3, qPrintable(QString::number(stage.centre().x())));
        advance(150);
        QCOMPARE(stops, 0);
        advance(200);
        QCOMPARE(stops, 1);
        QCOMPARE(stage.view->geometry(), QRect(50, 100, 100, 40));
    }
};

QTEST_MAIN(TestEffects)
#include "tst_effects.moc"
