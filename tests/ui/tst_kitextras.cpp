/*
 * Checks the styled-text builder, the two progress circle views and the sliding title strip.
 * initTestCase fixes the screen size and switches the shared clock to manual time from a fixed
 * start, so advance() moves animations by exact amounts. The drawing checks paint a view straight
 * into an image with render() and then sample single pixels at points chosen with onCircle().
 * circlesPicture and titleBarTaps also save screenshots through the test support helpers.
 */
#include "platform/base/clock.h"
#include "platform/views/screenmetrics.h"
#include "support/testsupport.h"
#include "ui/attributedstringvask.h"
#include "ui/circleviews.h"
#include "ui/vqorderlisttitleview.h"

#include <QPainter>
#include <QtMath>
#include <QtTest>

namespace {

// The point at `clockDegrees` (0 = twelve o'clock, clockwise) and `radius`
// around the centre of a w x h view.
QPoint onCircle(int w, int h, qreal clockDegrees, qreal radius)
{
    // Sine gives x and minus cosine gives y, which turns a clockwise angle from the top into Qt's
    // y-down coordinates. For example, w = h = 60, 90 degrees and radius 27 give (57, 30), and 0
    // degrees gives (30, 3).
    const qreal a = qDegreesToRadians(clockDegrees);
    return QPointF(w / 2.0 + radius * std::sin(a), h / 2.0 - radius * std::cos(a)).toPoint();
}

template<typename View>
QImage render(View &view)
{
    // The image starts fully transparent, so any pixel the view does not paint reads alpha 0. The
    // pie test depends on this for its punched-out middle.
    QImage img(view.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    // Calling drawRect directly paints the view without showing it as a widget.
    view.drawRect(&p, QRectF(view.rect()));
    return img;
}

} // namespace

class TestKitExtras : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Both settings hold for every case in this class. With the manual clock, advance(1000) in
        // titleBarFollowsContent moves time by exactly one second.
        qh::ScreenMetrics::setSize(QSizeF(320, 568));
        qh::Clock::instance()->setManual(true, QDateTime::fromSecsSinceEpoch(1700000000));
    }

    // --- Styled text from segments ------------------------------------------

    void greyPair()
    {
        // When both parts are empty, the result is empty.
        QVERIFY(NSMutableAttributedStringVask::attributeStringWithText1(QString(), QString()).isEmpty());

        const auto text = NSMutableAttributedStringVask::attributeStringWithText1(QStringLiteral("甲"),
                                                                                  QStringLiteral("乙丙"));
        QCOMPARE(text.plainText(), QStringLiteral("甲乙丙"));
        const auto runs = text.runs();
        QCOMPARE(runs.size(), 2);
        // The first part uses the darker grey and the second the lighter one, each as its own run.
        QCOMPARE(runs[0].color, QColor(123, 119, 116));
        QCOMPARE(runs[1].color, QColor(162, 157, 154));
        QCOMPARE(runs[0].font.pixelSize(), 18);
        QCOMPARE(runs[1].text, QStringLiteral("乙丙"));
    }

    // The style stops at the first missing value, font first.
    void missingValues()
    {
        QFont bold;
        bold.setBold(true);
        // The arguments form three font/colour/text groups. Group one has a bold font and an
        // invalid colour, so it keeps the font and falls back to black. Group two has no font, so
        // its red is dropped as well and the run has a default font and black. Group three is
        // complete and comes out blue.
        const auto text = NSMutableAttributedStringVask::attributeStringWithFont1(
            bold, QColor(), std::nullopt, Qt::red, bold, Qt::blue, QStringLiteral("一"), QStringLiteral("二"),
            QStringLiteral("三"));
        const auto runs = text.runs();
        QCOMPARE(runs.size(), 3);
        QVERIFY(runs[0].font.bold());
        QCOMPARE(runs[0].color, QColor(Qt::black)); // font only, default colour
        QCOMPARE(runs[1].font, QFont());            // no style at all
        QCOMPARE(runs[1].color, QColor(Qt::black));
        QCOMPARE(runs[2].color, QColor(Qt::blue));
    }

    // --- Progress circles ----------------------------------------------------

    void openArc_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<float>("progress");
        QTest::addColumn<qreal>("clock");
        QTest::addColumn<bool>("drawn");
        // At full progress the pixel at 10 degrees is empty but the one at 330 degrees is drawn.
        // At 0.25 the arc covers 40 degrees but not 150 degrees. At zero nothing is drawn.
        QTest::newRow("gap at twelve") << QSize(60, 60) << 1.0f << 10.0 << false;
        QTest::newRow("full reaches eleven") << QSize(60, 60) << 1.0f << 330.0 << true;
        QTest::newRow("starts at one") << QSize(60, 60) << 0.25f << 40.0 << true;
        QTest::newRow("quarter stops before six") << QSize(60, 60) << 0.25f << 150.0 << false;
        QTest::newRow("zero draws nothing at three") << QSize(60, 60) << 0.0f << 90.0 << false;
        // The radius comes from the width: past the top and bottom edges.
        QTest::newRow("wide view, three o'clock") << QSize(80, 40) << 1.0f << 90.0 << true;
    }
    void openArc()
    {
        QFETCH(QSize, size);
        QFETCH(float, progress);
        QFETCH(qreal, clock);
        QFETCH(bool, drawn);
        CircleView view(QRect(QPoint(0, 0), size));
        view.setProgress(progress);
        const QImage img = render(view);
        // The sample radius is half the width minus 3: 27 for a 60-wide view and 37 for the 80x40
        // one. That is past the 20-pixel half height, yet the three o'clock point (77, 20) still
        // falls inside the image.
        const QPoint p = onCircle(size.width(), size.height(), clock, size.width() / 2.0 - 3);
        const QColor c = img.pixelColor(p);
        // A pixel counts as drawn only when it is mostly opaque, strongly red and low in green.
        QCOMPARE(c.alpha() > 128 && c.red() > 200 && c.green() < 80, drawn);
    }

    void pieRing_data()
    {
        QTest::addColumn<float>("progress");
        QTest::addColumn<qreal>("clock");
        QTest::addColumn<bool>("filled");
        QTest::newRow("quarter: half past one filled") << 0.25f << 45.0 << true;
        QTest::newRow("quarter: half past four track") << 0.25f << 135.0 << false;
        QTest::newRow("full: eleven filled") << 1.0f << 350.0 << true;
        QTest::newRow("zero: track only") << 0.0f << 90.0 << false;
    }
    void pieRing()
    {
        QFETCH(float, progress);
        QFETCH(qreal, clock);
        QFETCH(bool, filled);
        CircleProgressView view(QRect(0, 0, 40, 40));
        // For a 40x40 view the ring runs from radius 16 to 18. Radius 17 is the middle of the
        // band, while radius 14 and the centre lie in the transparent hole.
        QCOMPARE(CircleProgressView::outerRadius(QRectF(view.rect())), 18.0);
        QCOMPARE(CircleProgressView::innerRadius(QRectF(view.rect())), 16.0);
        QCOMPARE(view.trackTintColor(), QColor::fromRgbF(0, 0, 0, 0.7f));
        QCOMPARE(view.progressTintColor(), QColor(Qt::white));
        view.setProgress(progress);
        const QImage img = render(view);
        const QColor ring = img.pixelColor(onCircle(40, 40, clock, 17));
        // A lightness above 200 tells the white progress fill apart from the 70% black track.
        QCOMPARE(ring.lightness() > 200, filled);
        // Both the track and the fill must be mostly opaque at the ring's middle.
        QVERIFY(ring.alpha() > 150);
        QCOMPARE(img.pixelColor(20, 20).alpha(), 0); // the punched-out middle
        QCOMPARE(img.pixelColor(onCircle(40, 40, clock, 14)).alpha(), 0);
    }

    void circlesPicture()
    {
        QWidget stage;
        stage.resize(320, 90);
        stage.setAutoFillBackground(true);
        QPalette pal = stage.palette();
        pal.setColor(QPalette::Window, QColor(90, 110, 130));
        stage.setPalette(pal);
        const float values[] = {0.0f, 0.25f, 0.6f, 1.0f};
        for (int i = 0; i < 4; ++i) {
            // The columns start 78 apart, at x = 10, 88, 166 and 244, with arcs on the top row and
            // pies below. All the views are children of stage and are deleted with it.
            auto *arc = new CircleView(QRect(10 + i * 78, 5, 36, 36), &stage);
            arc->setProgress(values[i]);
            auto *pie = new CircleProgressView(QRect(10 + i * 78, 48, 36, 36), &stage);
            pie->setProgress(values[i]);
        }
        qh::test::saveScreen(&stage, QStringLiteral("progress_circles"));
    }

    // --- Sliding title bar --------------------------------------------------

    void titleBarLayout()
    {
        VQOrderListTitleView strip(QRectF(0, 0, 320, 44), {QStringLiteral("推荐"), QStringLiteral("热点"),
                                                           QStringLiteral("本地")});
        // Three titles at 160 each make 480 of content. The third title therefore sits at x 320
        // and is 40 high.
        QCOMPARE(strip.contentSize(), QSizeF(480, 44));
        QCOMPARE(strip.titleColor(0), VQOrderListTitleView::selectedColor());
        QCOMPARE(strip.titleColor(1), VQOrderListTitleView::normalColor());
        QCOMPARE(strip.titleColor(2), VQOrderListTitleView::normalColor());
        // Each title is found by the tag base plus its index. With three titles, base + 3 returns
        // null.
        QCOMPARE(strip.contentFrame(strip.viewWithTag(28271 + 2)), QRectF(320, 0, 160, 40));
        // There is one separator per title, and the first starts at (160, 10).
        QCOMPARE(strip.separators().size(), 3);
        QCOMPARE(strip.contentFrame(strip.separators().at(0)).topLeft(), QPointF(160, 10));
        QVERIFY(!strip.viewWithTag(28271 + 3));
        QVERIFY(qAbs(VQOrderListTitleView::titleSizeSpacingWithOffsetx(12.345) - 1.02) < 1e-9);
    }

    void titleBarFollowsContent()
    {
        VQOrderListTitleView strip(QRectF(0, 0, 320, 44), {QStringLiteral("推荐"), QStringLiteral("热点"),
                                                           QStringLiteral("本地"), QStringLiteral("视频")});
        // An offset of 480 is one and a half pages of 320, and it selects page 1. The rubber band
        // at -40 selects page 0.
        strip.slideTitleViewScrollBlock(1.5 * 320);
        QCOMPARE(strip.previousPage(), 1u);
        QCOMPARE(strip.titleColor(0), VQOrderListTitleView::normalColor());
        QCOMPARE(strip.titleColor(1), VQOrderListTitleView::selectedColor());
        QCOMPARE(strip.titleColor(2), VQOrderListTitleView::normalColor());
        strip.slideTitleViewScrollBlock(-40); // a rubber band left of page 0
        QCOMPARE(strip.previousPage(), 0u);
        QCOMPARE(strip.titleColor(0), VQOrderListTitleView::selectedColor());

        // Ending a scroll at 640 moves the strip, and after one second on the manual clock its
        // offset is 60.
        strip.slideViewWillScrollEndBlock(640);
        qh::Clock::instance()->advance(1000);
        QCOMPARE(strip.contentOffset().x(), 60.0);
    }

    void titleBarTaps()
    {
        QWidget page;
        page.resize(320, 44);
        const QStringList titles = {QStringLiteral("推荐"), QStringLiteral("热点"), QStringLiteral("本地"),
                                    QStringLiteral("视频")};
        // The strip is a child of page, so it is freed with page. Showing page lets the buttons be
        // clicked.
        auto *strip = new VQOrderListTitleView(QRectF(0, 0, 320, 44), titles, &page);
        QList<int> clicked;
        strip->slideTitleViewClickButtonBlock = [&](int index) { clicked.append(index); };
        page.show();
        for (int i = 0; i < titles.size(); ++i) {
            // Clearing the flag first means the check after the click proves that this particular
            // click set it.
            strip->setIsClickTitleButton(false);
            // The title is scrolled into view so that the saved screenshot shows the tapped title.
            strip->scrollRectToVisible(strip->contentFrame(strip->viewWithTag(28271 + i)), false);
            strip->viewWithTag(28271 + i)->click();
            QCOMPARE(clicked.last(), i);
            QVERIFY(strip->isClickTitleButton());
            for (int k = 0; k < titles.size(); ++k)
                QCOMPARE(strip->titleColor(k), k == i ? VQOrderListTitleView::selectedColor()
                                                      : VQOrderListTitleView::normalColor());
            qh::test::saveScreen(&page, QStringLiteral("titlebar_item%1").arg(i));
        }
        // The callback got each index once, in the order the titles were clicked.
        QCOMPARE(clicked, QList<int>({0, 1, 2, 3}));
    }
};

QTEST_MAIN(TestKitExtras)
#include "tst_kitextras.moc"
