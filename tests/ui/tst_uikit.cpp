/*
 * Qt Test suite for the UI kit. It checks the reload overlay, the badge views, the view and image
 * helper functions, the image transforms and a few small factory-built views. Qt Test calls init
 * before every slot, so each test starts from a 320 x 568 screen unless it sets its own size.
 * Tests build widgets directly and drive them with QTest mouse events, direct handler calls or a
 * manual animation driver. They then compare geometry, text, visibility and sampled pixel colours,
 * and some also save a screenshot through saveScreen. The quadrants helper supplies a four-colour
 * picture, so turns, mirrors, crops and scales can be checked by sampling a few pixels.
 */
#include "core/qscommon.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/animationdriver.h"
#include "platform/widgets/imageview.h"
#include "support/testsupport.h"
#include "ui/badges.h"
#include "ui/imagetransforms.h"
#include "ui/qsresetview.h"
#include "ui/qsstandardcell.h"
#include "ui/rotatingimageview.h"
#include "ui/smallviews.h"
#include "platform/views/pictures.h"
#include "ui/viewcategories.h"
#include "ui/viewlayer.h"

#include <QPainter>
#include <QtTest>

namespace {

// A picture whose four quadrants have different colours, so turns and
// mirrors show.
QImage quadrants(int w, int h)
{
    // The right and bottom rectangles use w - w / 2 and h - h / 2, so odd sizes are still fully
    // painted. With w = 5 the left half is 2 px wide and the right half starts at 2 and is 3 px
    // wide, so no column is left as uninitialised image memory.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h / 2, Qt::red);
    p.fillRect(w / 2, 0, w - w / 2, h / 2, Qt::green);
    p.fillRect(0, h / 2, w / 2, h - h / 2, Qt::blue);
    p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, Qt::yellow);
    return image;
}

} // namespace

// Every private slot is a test case, except init, which Qt Test runs before each one.
class TestUiKit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Resets the screen size that layout code reads, so resetViewLayout's change to 320 x 480
    // cannot leak into later tests.
    void init() { qh::ScreenMetrics::setSize(QSizeF(320, 568)); }

    // --- Reload overlay --------------------------------------------------

    void resetViewLayout_data()
    {
        // In both rows the overlay is 64 px shorter than the screen. The logo moves up 44 px when
        // the screen loses 88 px, half the difference. The spinner sits 10 px below the logo's top
        // and 35 px left of the logo's x.
        QTest::addColumn<QSizeF>("screen");
        QTest::addColumn<QRect>("overlay");
        QTest::addColumn<QRect>("logo");
        QTest::addColumn<QRect>("spinner");
        QTest::newRow("320x568") << QSizeF(320, 568) << QRect(0, 0, 320, 504) << QRect(115, 177, 120, 50) << QRect(80, 187, 24, 24);
        QTest::newRow("320x480") << QSizeF(320, 480) << QRect(0, 0, 320, 416) << QRect(115, 133, 120, 50) << QRect(80, 143, 24, 24);
    }
    void resetViewLayout()
    {
        QFETCH(QSizeF, screen);
        QFETCH(QRect, overlay);
        QFETCH(QRect, logo);
        QFETCH(QRect, spinner);
        // The view is built after the size is set, and its geometry is compared with no later
        // layout call, so these rows expect the layout to come from the size in force at
        // construction.
        QVERIFY(qh::ScreenMetrics::setSize(screen));
        // An empty callback is enough here, because no tap is made.
        QSResetView view(QStringLiteral("http://127.0.0.1/doc/1"), {});
        QCOMPARE(view.geometry(), overlay);
        QCOMPARE(view.logoImg()->geometry(), logo);
        QCOMPARE(view.loadingImg()->geometry(), spinner);
        QCOMPARE(view.logoName(), QStringLiteral("logoloading.png"));
        QVERIFY(!view.isLoading());
    }

    void resetViewTaps()
    {
        QStringList calls;
        // The callback records each address it is given, so the test can count reload requests and
        // see which address was passed.
        QSResetView view(QStringLiteral("doc/42"), [&](const QString &url) { calls << url; });
        view.show();
        view.showLoading();
        QVERIFY(view.loadingImg()->isRotating(QSResetView::RotationAnimationKey));
        // While the spinner runs, a tap must not ask for a reload.
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(calls.isEmpty());

        // The failed state swaps in the failed logo and hides the spinner. Only in this state does
        // a tap call back, once, with the address given at construction.
        view.showReloadView();
        QCOMPARE(view.logoName(), QStringLiteral("logoload_failed.png"));
        QVERIFY(view.loadingImg()->isHidden());
        qh::test::saveScreen(&view, QStringLiteral("reset_view_failed"));
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(calls, QStringList{QStringLiteral("doc/42")});
        QVERIFY(view.isLoading());
        QVERIFY(view.loadingImg()->isVisible());
        // Entering loading from a tap shows the spinner again but leaves the failed logo in place.
        QCOMPARE(view.logoName(), QStringLiteral("logoload_failed.png")); // the failed logo stays
        // A second tap while loading is ignored, so the call count stays at 1.
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(calls.size(), 1);

        // Dismissing hides the view, leaves loading, stops the rotation animation and puts the
        // spinner's angle back to 0.
        view.dimss();
        QVERIFY(view.isHidden());
        QVERIFY(!view.isLoading());
        QVERIFY(!view.loadingImg()->isRotating(QSResetView::RotationAnimationKey));
        QCOMPARE(view.loadingImg()->rotation(), 0.0);
        // Calling it again on a hidden view must be harmless.
        view.dimss(); // already hidden: nothing changes
        QVERIFY(view.isHidden());
    }

    void resetViewTakesAnyAddress()
    {
        QStringList calls;
        // The address may arrive as any QVariant. An int 12345 is kept as the string "12345", and
        // a QUrl as its full text.
        QSResetView view(QVariant(12345), [&](const QString &url) { calls << url; });
        QCOMPARE(view.reloadURL(), QStringLiteral("12345"));
        QSResetView fromUrl(QUrl(QStringLiteral("http://127.0.0.1/x")), {});
        QCOMPARE(fromUrl.reloadURL(), QStringLiteral("http://127.0.0.1/x"));
        // No block: a tap only enters the loading state.
        fromUrl.reloadDataTapGestureRecognizer();
        QVERIFY(fromUrl.isLoading());
    }

    // --- Badges --------------------------------------------------------------

    void commentCountBadge()
    {
        // The rectangle fixes the badge's origin and height; setCommentCount then recomputes the
        // width from the text.
        QSNBadgeView badge(QRectF(10, 5, 20, 12));
        badge.setCommentCount(0);
        QCOMPARE(badge.text(), QStringLiteral("0"));
        badge.setCommentCount(1234);
        QCOMPARE(badge.text(), QStringLiteral("1234"));
        // Expected width is the text measured at size 8 inside a 320 x 10 box, plus 10 px of
        // padding. Origin (10, 5) and height 12 stay as constructed.
        const QSizeF measured = QSCommon::boudingRectWithSize(QSizeF(320, 10), QStringLiteral("1234"), 8);
        QCOMPARE(badge.geometry(), QRectF(10, 5, measured.width() + 10, 12).toRect());
        // Negative counts are shown as given, not clamped to zero.
        badge.setCommentCount(-3);
        QCOMPARE(badge.text(), QStringLiteral("-3"));
        qh::test::saveScreen(&badge, QStringLiteral("badge_comment_count"));
    }

    void badgeButtonShowsNumberOrDot()
    {
        // On a bar: the badge's top and the dot's right half stick out over
        // the button, so they are drawn beside it, whole, not clipped by it.
        QWidget bar;
        bar.resize(200, 64);
        // The button is parented to the bar, so its extra views can be placed on the bar instead
        // of inside the button.
        auto *onBar = new ZRBadgeButton(QRectF(100, 20, 40, 30), &bar);
        onBar->setBadge(7);
        onBar->setShowDotBadge(true);
        bar.show();
        QCOMPARE(onBar->dotView()->parentWidget(), &bar);
        // The dot is on the bar at (136, 20), which is the button's right edge (100 + 40) minus 4,
        // level with its top.
        QCOMPARE(onBar->dotView()->pos(), QPoint(136, 20));
        QVERIFY(onBar->dotView()->isVisible());
        onBar->setBadge(7);
        QCOMPARE(onBar->badgeView()->parentWidget(), &bar);
        // The number badge spans the button's 40 px width, is 16 px tall and starts 4 px above the
        // button's top (20 - 4 = 16).
        QCOMPARE(onBar->badgeView()->geometry(), QRect(100, 16, 40, 16));
        qh::test::saveScreen(&bar, QStringLiteral("uikit_badge_on_bar"));

        // Alone (a window of its own) the button keeps them inside.
        ZRBadgeButton button(QRectF(0, 0, 40, 30));
        // A fresh button has badge 0, no dot, and neither view built yet.
        QCOMPARE(button.badge(), 0);
        QVERIFY(!button.showDotBadge());
        QVERIFY(!button.badgeView());
        QVERIFY(!button.dotView());

        // Turning the dot off still creates the dot view, hidden, at (36, 0), which is 40 - 4 from
        // the right edge.
        button.setShowDotBadge(false); // builds the dot, hidden
        QVERIFY(button.dotView());
        QVERIFY(button.dotView()->isHidden());
        QCOMPARE(button.dotView()->pos(), QPoint(36, 0));

        button.setShowDotBadge(true);
        QVERIFY(!button.dotView()->isHidden());
        // A positive number hides the dot. The number badge shows "5" at (0, -4), the same offsets
        // as on the bar but relative to the button itself.
        button.setBadge(5);
        QVERIFY(button.dotView()->isHidden());
        QVERIFY(!button.badgeView()->isHidden());
        QCOMPARE(button.badgeView()->text(), QStringLiteral("5"));
        QCOMPARE(button.badgeView()->geometry(), QRect(0, -4, 40, 16));

        // Switching the dot on hides the number and resets its text to "0", so the two are never
        // shown together.
        button.setShowDotBadge(true);
        QVERIFY(button.badgeView()->isHidden());
        QCOMPARE(button.badgeView()->text(), QStringLiteral("0"));
        QVERIFY(!button.dotView()->isHidden());

        // A negative value is stored and returned by badge(), but it keeps the number badge
        // hidden.
        button.setBadge(-2);
        QVERIFY(button.badgeView()->isHidden());
        QCOMPARE(button.badge(), -2);
    }

    // --- View categories -------------------------------------------------------

    void frameSetters()
    {
        QWidget parent;
        // The siblings a and c only take positions in the child list, so the test can see whether
        // b's place in stacking order changes.
        auto *a = new QWidget(&parent);
        auto *b = new QWidget(&parent);
        auto *c = new QWidget(&parent);
        b->setGeometry(10, 20, 50, 60);
        // Each setter changes one field of the geometry and keeps the other three.
        UIViewAddition::setWidth(b, 100);
        QCOMPARE(b->geometry(), QRect(10, 20, 100, 60));
        UIViewAddition::setHeight(b, 30);
        UIViewAddition::setY(b, 7);
        QCOMPARE(b->geometry(), QRect(10, 7, 100, 30));

        // setXf moves b without changing its child order, since it stays at index 1.
        UIViewAddition::setXf(b, 5);
        QCOMPARE(b->x(), 5);
        QCOMPARE(parent.children().indexOf(b), 1);
        // setX moves b to the end of the child list, which puts it on top of its siblings.
        UIViewAddition::setX(b, 6);
        QCOMPARE(b->x(), 6);
        QCOMPARE(parent.children().last(), b);
        Q_UNUSED(a) Q_UNUSED(c)
    }

    void roundStyles()
    {
        qh::ImageView avatar;
        avatar.resize(40, 40);
        // The radius is half of the 40 px side. Both the layer found for the view and the image
        // view report 20.
        UIImageViewPFRoundImageView::setRoundLayer(&avatar);
        QCOMPARE(ViewLayer::find(&avatar)->cornerRadius(), 20.0);
        QCOMPARE(avatar.cornerRadius(), 20.0);

        QPushButton follow;
        follow.resize(60, 30);
        UIButtonQSNRoundButton::setRoundLayer(&follow);
        ViewLayer *layer = ViewLayer::find(&follow);
        // The radius is 15, half the 30 px height, with a 0.5 px white border and masking on.
        QCOMPARE(layer->cornerRadius(), 15.0);
        QCOMPARE(layer->borderWidth(), 0.5);
        QCOMPARE(layer->borderColor(), QColor(Qt::white));
        QVERIFY(layer->masksToBounds());
        // Taken at the call; a later resize keeps it.
        follow.resize(60, 50);
        QCOMPARE(layer->cornerRadius(), 15.0);

        // Removing the radius changes the same layer object, so the earlier pointer can still be
        // read.
        UIViewAddition::removeCornerRadius(&follow);
        QVERIFY(!layer->masksToBounds());
        QCOMPARE(layer->cornerRadius(), 0.0);
    }

    void roundedCornersCutOwnCorners()
    {
        QWidget parent;
        parent.resize(200, 200);
        auto *v = new QWidget(&parent);
        v->setGeometry(30, 40, 100, 60);
        // The mask is in the view's own coordinates. The sample points sit 1 px in from each
        // corner of the 100 x 60 view, well inside the 20 px radii.
        UIViewAddition::addRoundedCorners(v, UIViewAddition::TopLeft | UIViewAddition::BottomRight, QSizeF(20, 20));
        const QRegion mask = v->mask();
        QVERIFY(!mask.contains(QPoint(1, 1)));      // top-left cut
        QVERIFY(mask.contains(QPoint(98, 1)));      // top-right kept
        QVERIFY(mask.contains(QPoint(1, 58)));      // bottom-left kept
        QVERIFY(!mask.contains(QPoint(98, 58)));    // bottom-right cut

        // The cut edge is smooth: round the corner the colour goes from the
        // page's white to the view's black through greys.
        parent.setAutoFillBackground(true);
        QPalette white = parent.palette();
        white.setColor(QPalette::Window, Qt::white);
        parent.setPalette(white);
        v->setAutoFillBackground(true);
        QPalette black = v->palette();
        black.setColor(QPalette::Window, Qt::black);
        v->setPalette(black);
        parent.show();
        // The view starts at (30, 40) in the parent, so the 12 x 12 block scanned from there
        // covers the cut top-left corner.
        const QImage shot = parent.grab().toImage();
        int greys = 0;
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 12; ++x) {
                const int g = qGray(shot.pixel(30 + x, 40 + y));
                // A grey value strictly between 20 and 235 counts as a blended edge pixel. At
                // least 6 such pixels must appear, and the failure message gives the count.
                if (g > 20 && g < 235)
                    ++greys;
            }
        }
        qh::test::saveScreen(&parent, QStringLiteral("uikit_rounded_corners"));
        QVERIFY2(greys >= 6, qPrintable(QString::number(greys)));
    }

    void snapshotStartsAtViewOrigin()
    {
        QWidget parent;
        parent.resize(200, 200);
        auto *v = new QWidget(&parent);
        v->setGeometry(30, 40, 50, 20);
        v->setAutoFillBackground(true);
        QPalette pal = v->palette();
        pal.setColor(QPalette::Window, Qt::blue);
        v->setPalette(pal);
        parent.show();
        const QImage shot = UIViewAddition::snapshot(v);
        // The size is divided by the device pixel ratio, so the check is in logical pixels on any
        // screen scale.
        QCOMPARE(shot.size() / shot.devicePixelRatio(), QSize(50, 20));
        // A blue first pixel shows the capture starts at the view's own origin, not the parent's
        // white or unfilled area.
        QCOMPARE(QColor(shot.pixel(0, 0)), QColor(Qt::blue));
    }

    void fadeImageCrossFades()
    {
        // The manual driver makes animations move only when advance is called, so the fade's end
        // can be reached without waiting.
        qh::ManualAnimationDriver driver;
        driver.install();
        qh::ImageView view;
        view.resize(40, 40);
        view.setImage(quadrants(40, 40));
        view.show();
        const QImage next = quadrants(20, 20);
        UIImageViewAddition::setFadeImage(&view, next);
        // The new image is set at once. A child named "fade" shows the old 40 x 40 picture on top,
        // not the new 20 x 20 one.
        QCOMPARE(view.image(), next);
        auto *fade = view.findChild<qh::ImageView *>(QStringLiteral("fade"));
        QVERIFY(fade);
        QCOMPARE(fade->image().size(), QSize(40, 40));
        driver.advance(600);
        // The fade removes itself with deferred deletion, which needs DeferredDelete passed
        // explicitly before findChild can see it is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!view.findChild<qh::ImageView *>(QStringLiteral("fade")));
    }

    // --- Image transforms -------------------------------------------------------

    void rotateUprightKeepsPixels()
    {
        const QImage source = quadrants(40, 30);
        const QImage out = UIImageAddition::rotate(source, UIImageAddition::Up);
        QCOMPARE(out.size(), source.size());
        // Both sides are converted to one format, so only the pixels are compared.
        QCOMPARE(out.convertToFormat(QImage::Format_ARGB32), source.convertToFormat(QImage::Format_ARGB32));
    }

    void rotateOrientations_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("topLeft");
        QTest::addColumn<QColor>("topRight");
        // A 40 x 30 source: red top-left, green top-right, blue bottom-left, yellow bottom-right.
        QTest::newRow("down") << 1 << QSize(40, 30) << QColor(Qt::yellow) << QColor(Qt::blue);
        // Example for "right": the source's bottom-left blue ends up top-left and its top-left red
        // ends up top-right, which is a quarter turn clockwise. Width and height swap to 30 x 40.
        QTest::newRow("right") << 3 << QSize(30, 40) << QColor(Qt::blue) << QColor(Qt::red);
        QTest::newRow("left") << 2 << QSize(30, 40) << QColor(Qt::green) << QColor(Qt::yellow);
        QTest::newRow("up mirrored") << 4 << QSize(40, 30) << QColor(Qt::green) << QColor(Qt::red);
        QTest::newRow("down mirrored") << 5 << QSize(40, 30) << QColor(Qt::blue) << QColor(Qt::yellow);
        // Sideways and mirrored: across the main diagonal, and across the other one.
        QTest::newRow("left mirrored") << 6 << QSize(30, 40) << QColor(Qt::red) << QColor(Qt::blue);
        QTest::newRow("right mirrored") << 7 << QSize(30, 40) << QColor(Qt::yellow) << QColor(Qt::green);
    }
    void rotateOrientations()
    {
        QFETCH(int, orientation);
        QFETCH(QSize, size);
        QFETCH(QColor, topLeft);
        QFETCH(QColor, topRight);
        const QImage out = UIImageAddition::rotate(quadrants(40, 30), orientation);
        QCOMPARE(out.size(), size);
        // Samples are taken 2 px in from the top corners, which keeps them clear of the image edge
        // and far from the quadrant borders.
        QCOMPARE(QColor(out.pixel(2, 2)), topLeft);
        QCOMPARE(QColor(out.pixel(out.width() - 3, 2)), topRight);
    }

    void rotateRefusesUnknownOrientation()
    {
        // The expected warning must be registered before the call that prints it. Orientation 8
        // lies outside the table's 0 to 7 and gives a null image.
        QTest::ignoreMessage(QtWarningMsg, "Invalid image orientation");
        QVERIFY(UIImageAddition::rotate(quadrants(4, 4), 8).isNull());
    }

    void cropScaleAndRedraw()
    {
        QImage hiDpi = quadrants(40, 40);
        hiDpi.setDevicePixelRatio(2);
        // The crop rectangle is in device pixels. A 10 x 10 cut of the 2x image stays inside the
        // 20 x 20 red quadrant, so pixel (9, 9) is still red and the ratio is reset to 1.
        const QImage cut = UIImageAddition::cutImage(hiDpi, QRect(0, 0, 10, 10));
        QCOMPARE(cut.size(), QSize(10, 10));
        QCOMPARE(cut.devicePixelRatio(), 1.0);
        QCOMPARE(QColor(cut.pixel(9, 9)), QColor(Qt::red));

        // Scaling stretches without keeping the aspect ratio. Pixel (90, 5) falls in the top-right
        // quadrant of the 100 x 50 result, which is green.
        const QImage stretched = UIImageAddition::scaleToSize(quadrants(20, 20), QSizeF(100, 50));
        QCOMPARE(stretched.size(), QSize(100, 50));
        QCOMPARE(QColor(stretched.pixel(90, 5)), QColor(Qt::green));

        // Fractional sizes are cut down, 10.7 to 10 and 20.2 to 20, and the result is always
        // premultiplied ARGB32.
        const QImage redrawn = UIImageCategory::transformWidth(quadrants(20, 20), 10.7, 20.2);
        QCOMPARE(redrawn.size(), QSize(10, 20));
        QCOMPARE(redrawn.format(), QImage::Format_ARGB32_Premultiplied);
        // A grayscale source gives a null image, and so does a width of 0.5, which truncates to 0.
        QVERIFY(UIImageCategory::transformWidth(QImage(4, 4, QImage::Format_Grayscale8), 2, 2).isNull());
        QVERIFY(UIImageCategory::transformWidth(quadrants(4, 4), 0.5, 2).isNull());
    }

    // --- Small views ------------------------------------------------------------

    void tileFactory()
    {
        // These factories take no parent, so unique_ptr owns the labels. Both labels carry the
        // same tag whatever their text or colour.
        std::unique_ptr<QLabel> title(QSTile::title(QStringLiteral("标题"), Qt::red));
        std::unique_ptr<QLabel> other(QSTile::title(QString(), Qt::blue));
        QCOMPARE(title->property("tag").toInt(), 102921);
        QCOMPARE(other->property("tag").toInt(), 102921);
        QCOMPARE(title->geometry(), QRect(0, 0, 100, 44));
        std::unique_ptr<QPushButton> button(QSTile::button(QStringLiteral("更多")));
        // The button's right edge is at 310, 10 px inside the 320 px screen.
        QCOMPARE(button->geometry(), QRect(270, 3, 40, 40));
    }

    void standardCellHomeIcon()
    {
        QSStandardCell home;
        home.resize(320, 44);
        home.show();
        home.imageView()->setPixmap(qh::Pictures::pixmap(QStringLiteral("icon50_home")));
        // Resizing after setting the pixmap forces a new layout. The home icon then gets 25 x 26
        // at x 71, and the text starts at 115.
        home.resize(320, 45);
        QCOMPARE(home.imageView()->size(), QSize(25, 26));
        QCOMPARE(home.imageView()->x(), 71);
        QCOMPARE(home.textLabel()->x(), 115);

        QSStandardCell other;
        other.show();
        other.imageView()->setPixmap(qh::Pictures::pixmap(QStringLiteral("icon50_back")));
        other.resize(320, 45);
        // The same layout with a different icon gives 25 x 25.
        QCOMPARE(other.imageView()->size(), QSize(25, 25));
    }

    void imageControlEvents()
    {
        TRKImageControl control(QRectF(0, 0, 40, 40));
        control.show();
        QObject target;
        int plainTaps = 0;
        int appTaps = 0;
        // One click must reach both the touch-up-inside target and the one registered for the
        // application-reserved events.
        control.addTarget(&target, [&] { ++plainTaps; }, TRKImageControl::TouchUpInside);
        control.addTargetForEvents(&target, [&] { ++appTaps; }, TRKImageControl::ApplicationReserved);
        QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(plainTaps, 1);
        QCOMPARE(appTaps, 1);
        // A release outside is no tap.
        QTest::mousePress(&control, Qt::LeftButton, {}, QPoint(20, 20));
        // Pressing inside and releasing at (80, 80), outside the 40 x 40 control, must not count
        // as touch-up-inside.
        QTest::mouseRelease(&control, Qt::LeftButton, {}, QPoint(80, 80));
        QCOMPARE(plainTaps, 1);
    }

    void cardTextViewLabels()
    {
        QSNCardTextView card(QRectF(0, 0, 300, 100));
        QVERIFY(card.titleLabel() && card.descLabel());
        // The title label uses colour (51, 51, 51) and the description label uses (153, 153, 153).
        QCOMPARE(card.titleLabel()->palette().color(QPalette::WindowText), QColor(51, 51, 51));
        QCOMPARE(card.descLabel()->palette().color(QPalette::WindowText), QColor(153, 153, 153));
        // The title label has an empty size right after construction.
        QVERIFY(card.titleLabel()->size().isEmpty());
    }
};

// This macro makes the application object and runs each slot. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestUiKit)
#include "tst_uikit.moc"
