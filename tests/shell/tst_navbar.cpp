// The fading navigation bar of the picture-header pages.

#include "platform/base/clock.h"
#include "platform/base/theme.h"
#include "platform/views/appwindow.h"
#include "platform/views/barbutton.h"
#include "platform/views/screenmetrics.h"
#include "platform/views/scrollview.h"
#include "shell/qsbaseviewcontroller.h"
#include "shell/qsnavigationcontroller.h"
#include "shell/qsnnavigationbar.h"
#include "shell/qsntabbarcontroller.h"
#include "support/testsupport.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>

namespace {

// A picture header under the bar, so the pictures show what the fade does.
class HeaderPage : public QSBaseViewController
{
public:
    // Builds a 375 by 667 page whose bar is in theme mode, so at rest it starts fully opaque, as
    // the theme rows of fade and snap expect at offset 0.
    HeaderPage()
    {
        resize(375, 667);
        bar = QSNNavigationBar::customeNavigationBarWithViewController(this);
        bar->setIsTheme(true);
        bar->setTitle(QStringLiteral("青禾话题"));
    }
    // Tests reach the bar through this pointer to set offsets and click its buttons.
    QSNNavigationBar *bar;

protected:
    // Paints a vertical gradient over the top 220 points and white below. At y = 5 the gradient
    // gives about (62.0, 121.8, 181.1), which is the "under" colour that picturesAtOffsets blends
    // against.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, 220);
        g.setColorAt(0, QColor(60, 120, 180));
        g.setColorAt(1, QColor(150, 200, 230));
        p.fillRect(QRect(0, 0, width(), 220), g);
        p.fillRect(QRect(0, 220, width(), height() - 220), Qt::white);
        p.setPen(Qt::darkGray);
        p.drawText(QRect(0, 240, width(), 30), Qt::AlignCenter, QStringLiteral("话题内容"));
    }
};

// Uses an absolute tolerance, so computed alphas such as 0.5 or 0.0 can be checked without exact
// equality.
bool close(qreal a, qreal b) { return qAbs(a - b) < 1e-9; }

} // namespace

class TestNavBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // With a manual clock, only advance() moves time. The spinner and navigation tests count on
    // that to fire timers at exact milliseconds.
    void initTestCase() { qh::Clock::instance()->setManual(true); }
    // Resets the screen metrics here as well, because a failed check in backButtonInsets returns
    // before its own reset.
    void cleanupTestCase()
    {
        qh::ScreenMetrics::reset();
        qh::Clock::instance()->setManual(false);
    }

    // With default metrics, the factory places the bar at the page's top, 375 wide and 64 tall,
    // with both background and title fully transparent.
    void newBarIsTransparent()
    {
        QWidget page;
        QSNNavigationBar *bar = QSNNavigationBar::customeNavigationBarWithViewController(&page);
        QCOMPARE(bar->geometry(), QRect(0, 0, 375, 64));
        QCOMPARE(bar->barAlpha(), 0.0);
        QCOMPARE(bar->titleLabel()->palette().color(QPalette::WindowText).alphaF(), 0.0);
        QVERIFY(!bar->isTheme());
        QVERIFY(!bar->isSpinnerAnimating());
        QCOMPARE(bar->rightButton(), nullptr);
    }

    // Theme rows fit alpha = 1 + y/180 clamped to [0, 1], so -90 gives 0.5, -180 and below give 0,
    // and any upward scroll stays 1. Plain rows fit y/100 clamped, so 50 gives 0.5, 150 gives 1
    // and a pull-down gives 0.
    void fade_data()
    {
        QTest::addColumn<bool>("theme");
        QTest::addColumn<qreal>("y");
        QTest::addColumn<qreal>("alpha");
        QTest::newRow("theme at rest") << true << 0.0 << 1.0;
        QTest::newRow("theme -90") << true << -90.0 << 0.5;
        QTest::newRow("theme -180") << true << -180.0 << 0.0;
        QTest::newRow("theme -200") << true << -200.0 << 0.0;
        QTest::newRow("theme scrolled up") << true << 10.0 << 1.0;
        QTest::newRow("plain 50") << false << 50.0 << 0.5;
        QTest::newRow("plain 150") << false << 150.0 << 1.0;
        QTest::newRow("plain pulled down") << false << -20.0 << 0.0;
    }

    // Drives the fade through a real scroll view's offset, not a bare number. It then checks that
    // the title's text alpha follows the bar alpha.
    void fade()
    {
        QFETCH(bool, theme);
        QFETCH(qreal, y);
        QFETCH(qreal, alpha);
        QWidget page;
        QSNNavigationBar *bar = QSNNavigationBar::customeNavigationBarWithViewController(&page);
        bar->setIsTheme(theme);
        qh::ScrollView scroll(&page);
        scroll.setContentSize(QSizeF(375, 2000));
        scroll.setContentOffset(QPointF(0, y));
        bar->scrollViewDidScroll(&scroll);
        QVERIFY2(close(bar->barAlpha(), alpha), qPrintable(QString::number(bar->barAlpha())));
        // The title fades with the background.
        QVERIFY(qAbs(bar->titleLabel()->palette().color(QPalette::WindowText).alphaF() - alpha) < 0.01);
    }

    // Snapping splits each fade range at its midpoint, and a tie goes to transparent. For theme,
    // -89 snaps to 1 but -90 snaps to 0. For plain, 50 snaps to 0 and 51 snaps to 1.
    void snap_data()
    {
        QTest::addColumn<bool>("theme");
        QTest::addColumn<qreal>("y");
        QTest::addColumn<qreal>("alpha");
        QTest::newRow("theme -89") << true << -89.0 << 1.0;
        QTest::newRow("theme -90") << true << -90.0 << 0.0;
        QTest::newRow("theme -200") << true << -200.0 << 0.0;
        QTest::newRow("theme 5") << true << 5.0 << 1.0;
        QTest::newRow("plain 50") << false << 50.0 << 0.0;
        QTest::newRow("plain 51") << false << 51.0 << 1.0;
    }

    // Checks the static snapAlpha and the bar's scrollEndAtOffset against the same row, so both
    // apply one rule.
    void snap()
    {
        QFETCH(bool, theme);
        QFETCH(qreal, y);
        QFETCH(qreal, alpha);
        QCOMPARE(QSNNavigationBar::snapAlpha(y, theme), alpha);
        QWidget page;
        QSNNavigationBar *bar = QSNNavigationBar::customeNavigationBarWithViewController(&page);
        bar->setIsTheme(theme);
        bar->scrollEndAtOffset(y);
        QCOMPARE(bar->barAlpha(), alpha);
    }

    // The callback fires only when pulled to -250 or further, and it receives true only if no
    // refresh is already running. At -249 it isn't called at all.
    void pullTrigger_data()
    {
        QTest::addColumn<qreal>("y");
        QTest::addColumn<bool>("refreshing");
        QTest::addColumn<int>("calls");
        QTest::addColumn<bool>("value");
        QTest::newRow("-250 idle") << -250.0 << false << 1 << true;
        QTest::newRow("-300 already refreshing") << -300.0 << true << 1 << false;
        QTest::newRow("-249") << -249.0 << false << 0 << false;
    }

    void pullTrigger()
    {
        QFETCH(qreal, y);
        QFETCH(bool, refreshing);
        QFETCH(int, calls);
        QFETCH(bool, value);
        QWidget page;
        QSNNavigationBar *bar = QSNNavigationBar::customeNavigationBarWithViewController(&page);
        qh::ScrollView scroll(&page);
        scroll.setContentOffset(QPointF(0, y));
        int called = 0;
        // Starts false, so the row where no call happens expects false.
        bool got = false;
        bar->refreshWithScroll(&scroll, refreshing, [&](bool willRefresh) {
            ++called;
            got = willRefresh;
        });
        QCOMPARE(called, calls);
        QCOMPARE(got, value);
        bar->refreshWithScroll(&scroll, refreshing, {}); // an empty block is skipped
    }

    // Stopping is delayed by exactly 3000 ms after a false. At 2999 ms the spinner still animates,
    // and one more millisecond stops and hides it.
    void spinnerStopsThreeSecondsAfterNo()
    {
        QWidget page;
        QSNNavigationBar *bar = QSNNavigationBar::customeNavigationBarWithViewController(&page);
        bar->isShowActivityIndicatorView(true);
        QVERIFY(bar->isSpinnerAnimating());
        // Centred at (25, 65), half below the 64-point bar: drawn whole,
        // beside the bar rather than clipped inside it.
        QWidget *spinner = bar->spinnerView();
        QCOMPARE(spinner->parentWidget(), bar->parentWidget());
        QCOMPARE(spinner->geometry(), QRect(15, 55, 20, 20));
        QVERIFY(!spinner->isHidden());
        bar->isShowActivityIndicatorView(false);
        qh::Clock::instance()->advance(2999);
        QVERIFY(bar->isSpinnerAnimating());
        qh::Clock::instance()->advance(1);
        QVERIFY(!bar->isSpinnerAnimating());
        QVERIFY(spinner->isHidden());

        // A pending stop is not cancelled by a later YES.
        bar->isShowActivityIndicatorView(false);
        qh::Clock::instance()->advance(1000);
        bar->isShowActivityIndicatorView(true);
        qh::Clock::instance()->advance(2000);
        QVERIFY(!bar->isSpinnerAnimating());

        // The bar may go before its timer fires.
        bar->isShowActivityIndicatorView(false);
        delete bar;
        // This advance reaches the pending stop's deadline after the bar is deleted, and the test
        // passes only if that doesn't crash.
        qh::Clock::instance()->advance(3000);
    }

    // Both 320-wide screens give -10 and -20. At 375x667 the insets scale by 667/568, to about
    // -11.74 and -23.49.
    void backButtonInsets_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<qreal>("top");
        QTest::addColumn<qreal>("left");
        QTest::newRow("320x480") << QStringLiteral("320x480") << -10.0 << -20.0;
        QTest::newRow("320x568") << QStringLiteral("320x568") << -10.0 << -20.0;
        QTest::newRow("375x667") << QStringLiteral("375x667") << -10.0 * 667 / 568 << -20.0 * 667 / 568;
    }

    // Each button takes a fifth of the screen width and the 44 points below the 20-point top
    // strip. For 375 that puts the back button at x 0, width 75, and the right button at x 300.
    void backButtonInsets()
    {
        QFETCH(QString, screen);
        QFETCH(qreal, top);
        QFETCH(qreal, left);
        // setSize returns false on a size it can't parse, which fails the row before any bar is
        // built.
        QVERIFY(qh::ScreenMetrics::setSize(screen));
        QWidget page;
        QSNNavigationBar *bar = QSNNavigationBar::customeNavigationBarWithViewController(&page);
        const qreal w = qh::ScreenMetrics::width();
        QCOMPARE(bar->width(), qRound(w));
        QCOMPARE(bar->backButton()->geometry(), QRectF(0, 20, w / 5, 44).toRect());
        QVERIFY(close(bar->backButton()->pictureInsets().top, top));
        QVERIFY(close(bar->backButton()->pictureInsets().left, left));
        bar->setRightButtonWithTarget(&page, [] {}, QStringLiteral("icon50_back"));
        QCOMPARE(bar->rightButton()->geometry(), QRectF(w - w / 5, 20, w / 5, 44).toRect());
        // The right button's left inset is half the back button's, with its sign flipped, so it is
        // 10 on 320-wide screens.
        QVERIFY(close(bar->rightButton()->pictureInsets().left, -left / 2));
        qh::ScreenMetrics::reset();
    }

    // Each call adds a new button and rightButton() returns the newest. The earlier button stays
    // on the bar and keeps its own action, so each counter reaches exactly 1.
    void rightButtonsAccumulateAndRunTheirAction()
    {
        QWidget page;
        QSNNavigationBar *bar = QSNNavigationBar::customeNavigationBarWithViewController(&page);
        int first = 0, second = 0;
        bar->setRightButtonWithTarget(&page, [&] { ++first; }, QStringLiteral("icon50_back"));
        qh::BarButton *one = bar->rightButton();
        bar->setRightButtonWithTarget(&page, [&] { ++second; }, QStringLiteral("icon50_back"));
        QVERIFY(bar->rightButton() != one);
        QCOMPARE(one->parentWidget(), bar); // the earlier one stays
        one->click();
        bar->rightButton()->click();
        QCOMPARE(first, 1);
        QCOMPARE(second, 1);
    }

    // The first advance lets the push settle, and the second lets the pop settle.
    void backButtonPopsTheSelectedTabStack()
    {
        qh::AppWindow window;
        QSNTabBarController *tabs = QSNTabBarController::shareTabBar();
        window.setRootPage(tabs);
        window.makeKeyAndVisible();
        QSNavigationController *selected = tabs->selectedViewController();
        selected->pushViewController(new QSBaseViewController, false);
        qh::Clock::instance()->advance(500);
        QCOMPARE(selected->count(), 2);

        // The bar's own page lives somewhere else entirely.
        HeaderPage elsewhere;
        elsewhere.bar->backButton()->click();
        qh::Clock::instance()->advance(500);
        QCOMPARE(selected->count(), 1);
        // Clears the window's root before the window goes out of scope.
        window.setRootPage(nullptr);
    }

    // The spinner is turned on so the saved pictures include it.
    void picturesAtOffsets()
    {
        HeaderPage page;
        page.bar->isShowActivityIndicatorView(true);
        page.show();
        // The pictures show the bar's colour over the header's top (its
        // gradient at y = 5) as opaque as the fade says.
        const auto showsBarAt = [&page](qreal alpha) {
            const QImage shot = page.grab().toImage();
            // Scales y = 5 from page points to image pixels. A 1334-pixel grab of the 667-point
            // page samples row 10.
            const QColor seen = shot.pixelColor(shot.width() / 2, 5 * shot.height() / page.height());
            const QColor brand = qh::brandColor();
            const QColor under(62, 122, 181);
            // Each channel blends brand colour over the gradient by alpha, and the sample may
            // differ by up to 6. At alpha 0.5 the red expected is (brand.red() + 62) / 2, rounded.
            const auto mix = [alpha](int over, int below) { return qRound(over * alpha + below * (1 - alpha)); };
            const bool near = qAbs(seen.red() - mix(brand.red(), under.red())) <= 6
                              && qAbs(seen.green() - mix(brand.green(), under.green())) <= 6
                              && qAbs(seen.blue() - mix(brand.blue(), under.blue())) <= 6;
            if (!near)
                qWarning("at alpha %g the bar shows %s", alpha, qPrintable(seen.name()));
            return near;
        };
        for (const qreal y : {0.0, -90.0, -180.0}) {
            page.bar->scrollToOffset(y);
            // Offsets 0, -90 and -180 expect alphas 1, 0.5 and 0. The pictures are saved as
            // navbar_theme_0, _90 and _180.
            QVERIFY(showsBarAt(1 + y / 180));
            qh::test::saveScreen(&page, QStringLiteral("navbar_theme_%1").arg(int(-y)));
        }
        page.bar->setIsTheme(false);
        page.bar->scrollToOffset(60);
        // The plain fade at offset 60 gives 60/100, which is 0.6.
        QVERIFY(showsBarAt(0.6));
        qh::test::saveScreen(&page, QStringLiteral("navbar_plain_60"));
    }
};

// Q_OBJECT is declared in this .cpp, so the moc output is included after QTEST_MAIN.
QTEST_MAIN(TestNavBar)
#include "tst_navbar.moc"
