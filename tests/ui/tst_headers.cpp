/*
 * Qt Test cases for three scroll-driven views: a stretchy picture header that pins to a list and
 * grows with a pull, a collapsing header that turns the list's offset into a progress value, and a
 * zooming picture view. The collapsing header's progress drives its labels, its picture and the
 * navigation bar's alpha. The zooming view centres small content and zooms on double tap and
 * wheel. initTestCase fixes the screen at 320x568 and puts the shared clock in manual mode, so
 * each case calls Clock::advance before checking where an animation ended. Lists come from
 * makeList and pictures from picture().
 */
#include "platform/base/clock.h"
#include "platform/views/navigationbar.h"
#include "platform/views/navigationstack.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/imageeffects.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/imageloader.h"
#include "support/testsupport.h"
#include "platform/views/pictures.h"
#include "ui/qszoomscrollview.h"
#include "ui/tqheaderview.h"
#include "ui/trkstretchyheader.h"

#ifdef QH_HAVE_DEVSERVER
#include "support/devserverfixture.h"
#endif

#include <QGraphicsOpacityEffect>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Filled by collectMessages once it is installed as the message handler; a test clears it first
// and then filters it for the lines it expects.
QStringList g_messages;
// Ignores the message type and context and keeps only the text.
void collectMessages(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages << message;
}

// A list-like scroll view with a long content plane.
qh::ScrollView *makeList(QWidget *parent)
{
    auto *list = new qh::ScrollView(parent);
    list->setFrame(QRectF(0, 0, 320, 568));
    list->setContentSize(QSizeF(320, 1200));
    return list;
}

// A solid-colour premultiplied ARGB image, so single pixels and whole images can be compared
// exactly.
QImage picture(int w, int h, const QColor &color)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(color);
    return img;
}

} // namespace

class TestHeaders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        qh::ScreenMetrics::setSize(QSizeF(320, 568));
        // With a manual clock starting at a fixed epoch second, time moves only on advance(),
        // which makes animation end states deterministic.
        qh::Clock::instance()->setManual(true, QDateTime::fromSecsSinceEpoch(1700000000));
    }

    // --- Stretchy picture header ------------------------------------------

    void stretchyRestAndPull()
    {
        QWidget page;
        page.resize(320, 568);
        qh::ScrollView *list = makeList(&page);
        // A 200-point header gives the list a top inset of 200 and a start offset of -200, so the
        // picture covers content y -200 to 0 above the first row.
        auto *header = TRKStretchyHeader::expandWithScrollView(list, &page);
        QCOMPARE(list->contentInset(), qh::EdgeInsets(200, 0, 0, 0));
        QCOMPARE(list->contentOffset(), QPointF(0, -200));
        QCOMPARE(list->contentWidgets().first(), header->expandView());
        QCOMPARE(list->contentFrame(header->expandView()), QRectF(0, -200, 320, 200));
        QCOMPARE(list->contentFrame(header->titleLabel()), QRectF(0, -125, 320, 22));
        QCOMPARE(list->contentFrame(header->subtitleLabel()), QRectF(40, -93, 240, 50));

        // Scrolled up: the picture scrolls away untouched.
        list->setContentOffset(QPointF(0, -150));
        // At -150 the offset is inside the inset, so the frame keeps its rest geometry and simply
        // scrolls.
        QCOMPARE(list->contentFrame(header->expandView()), QRectF(0, -200, 320, 200));
        // Pulled down: the picture stays at the top and grows by the pull.
        list->setContentOffset(QPointF(0, -260));
        // At -260 the pull is 60 points past rest, so the frame becomes y -260 and height 200 + 60
        // = 260, with its top held at the visible top edge; the title does not move.
        QCOMPARE(list->contentFrame(header->expandView()), QRectF(0, -260, 320, 260));
        QCOMPARE(list->contentFrame(header->titleLabel()), QRectF(0, -125, 320, 22));
        header->titleLabel()->setText(QStringLiteral("城市观察"));
        header->subtitleLabel()->setText(QStringLiteral("记录身边的变化，发现城市的温度"));
        page.show();
        qh::test::saveScreen(&page, QStringLiteral("stretchyheader_pulled"));

        // reSizeView restores the rest frame even though the list is still at -260.
        header->reSizeView();
        QCOMPARE(list->contentFrame(header->expandView()), QRectF(0, -200, 320, 200));
    }

    // Whichever goes first, the other lives on safely.
    void stretchyLifetimes()
    {
        {
            QWidget page;
            qh::ScrollView *list = makeList(&page);
            // With no parent the test must delete the header; the QPointer reveals whether
            // anything else deleted it first.
            QPointer<TRKStretchyHeader> header = TRKStretchyHeader::expandWithScrollView(list, nullptr);
            // With the list deleted first, the header must take a scroll callback with null and a
            // new title without touching the dead list.
            delete list;
            list = nullptr;
            header->scrollViewDidScroll(nullptr);
            header->setTitle(QStringLiteral("t"), QStringLiteral("s"), QUrl());
            delete header.data();
        }
        {
            QWidget page;
            qh::ScrollView *list = makeList(&page);
            auto *header = TRKStretchyHeader::expandWithScrollView(list, nullptr);
            // With the header deleted first, the list must still scroll on its own.
            delete header;
            list->setContentOffset(QPointF(0, -300));
            QVERIFY(list->contentOffset().y() == -300);
        }
    }

    // Texts come on the next turn of the event loop; the picture is shown
    // blurred, the placeholder when the load fails.
    void stretchyFill()
    {
        qh::test::TempProfile profile;
        QWidget page;
        qh::ScrollView *list = makeList(&page);
        auto *header = TRKStretchyHeader::expandWithScrollView(list, &page);
        // Each setTitle ends with one imageBlurred emission, whether the picture loaded or not, so
        // waiting on it marks the end of the fill.
        QSignalSpy blurred(header, &TRKStretchyHeader::imageBlurred);

#ifdef QH_HAVE_DEVSERVER
        qh::test::DevServerFixture server;
        QVERIFY(server.isReady());
        const QUrl missing(server.baseUrl() + QStringLiteral("static/no-such-topic.png"));
#else
        const QUrl missing(QStringLiteral("file:///nonexistent/no-such-topic.png"));
#endif
        header->setTitle(QStringLiteral("城市观察"), QStringLiteral("记录身边的变化"), missing);
        // The texts are applied on a later event-loop turn, so they are still empty right after
        // setTitle.
        QCOMPARE(header->titleLabel()->text(), QString());
        QVERIFY(blurred.wait(5000));
        QCOMPARE(header->titleLabel()->text(), QStringLiteral("城市观察"));
        QCOMPARE(header->subtitleLabel()->text(), QStringLiteral("记录身边的变化"));
        // A failed load shows pic_default through the same blur call with a half-transparent
        // near-black tint; comparing whole images pins down the exact effect parameters.
        const QImage expected = qh::ImageEffects::blur(qh::Pictures::image(QStringLiteral("pic_default")), 1,
                                                       QColor::fromRgbF(10 / 255.0f, 10 / 255.0f, 10 / 255.0f, 0.5f),
                                                       1.0);
        QCOMPARE(header->expandView()->image(), expected);

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("topic.png"));
        QVERIFY(picture(64, 40, QColor(40, 200, 60)).save(file));
        // Pictures on disk load only from the app's own folders.
        qh::ImageLoader::shared()->addLocalRoot(dir.path());
        header->setTitle(QStringLiteral("绿色出行"), QStringLiteral("第二期"), QUrl::fromLocalFile(file));
        QVERIFY(blurred.wait(5000));
        QCOMPARE(header->titleLabel()->text(), QStringLiteral("绿色出行"));
        // The centre of the 64x40 picture, where blur edges have no effect.
        const QColor c = header->expandView()->image().pixelColor(32, 20);
        // The source is green 200 over red 40: green still leads after tinting, but the tint pulls
        // it below 200.
        QVERIFY(c.green() > c.red() + 40); // the new picture, darkened by the tint
        QVERIFY(c.green() < 200);
    }

    // --- Collapsing header ---------------------------------------------------

    void collapse_data()
    {
        // Progress runs from 0 at offset -200 to 1 at -60 over a 140-point range, so -130 gives
        // (-130 + 200) / 140 = 0.5. Offsets beyond either end are clamped.
        QTest::addColumn<qreal>("offset");
        QTest::addColumn<qreal>("progress");
        QTest::newRow("rest") << -200.0 << 0.0;
        QTest::newRow("pulled past rest") << -320.0 << 0.0;
        QTest::newRow("halfway") << -130.0 << 0.5;
        QTest::newRow("collapsed") << -60.0 << 1.0;
        QTest::newRow("scrolled further") << 150.0 << 1.0;
    }
    void collapse()
    {
        QFETCH(qreal, offset);
        QFETCH(qreal, progress);
        auto *root = new qh::Page;
        qh::NavigationStack stack(root);
        stack.resize(320, 568);
        QWidget *view = root->view();
        qh::ScrollView *list = makeList(view);

        auto *header = new TQHeaderView(QRect(0, 0, 320, 200));
        header->setScrollView(list);
        header->setViewController(root);
        // An empty image URL leaves only the title and subtitle to lay out.
        header->setBackGroudImageURL(QString(), QStringLiteral("青禾圈子"), QStringLiteral("兴趣相投的人在这里"));
        header->setParent(view);
        // setScrollView insets the list's top by the header's height.
        QCOMPARE(list->contentInset().top, 200.0);
        QCOMPARE(header->titleY(), 80);
        QCOMPARE(header->titleLabel()->geometry(), QRect(0, 80, 320, 40));
        QCOMPARE(header->subTitleLabel()->geometry(), QRect(0, 120, 320, 20));
        // Reparenting out and back must not register a second offset observer.
        header->setParent(nullptr); // moved twice: still one observation
        header->setParent(view);

        list->setContentOffset(QPointF(0, offset));
        // At -130, y is -130 and the header's top is -(-130) - 200 = -70, so it has moved up 70
        // points.
        const qreal y = qBound(-200.0, offset, -60.0);
        QCOMPARE(header->geometry(), QRect(0, int(-y - 200), 320, 200));
        QVERIFY(qAbs(header->subTitleAlpha() - (1 - progress)) < 1e-6);
        // The font goes from 20 at rest to 16 when collapsed; halfway gives 18.
        QCOMPARE(header->titleLabel()->font().pixelSize(), qRound(16 + 4 * (1 - progress)));
        // The title moves from y 80 to 160; halfway gives 120.
        QCOMPARE(header->titleLabel()->y(), qRound(80 + (160 - 80) * progress));
        // The back image moves from -100 to 140; halfway gives 20.
        QCOMPARE(header->backImageView()->y(), qRound(-100 + 240 * progress));
        QVERIFY(qAbs(stack.navigationBar()->backgroundAlpha() - progress) < 1e-6);
        delete header;
        // After deletion, an offset change must not reach the deleted header.
        list->setContentOffset(QPointF(0, -100)); // nothing follows any more
    }

    void scrollNavViewFollowsOnlyWhenConfigured()
    {
        QWidget page;
        qh::ScrollView *table = makeList(&page);
        QSNScrollNavView nav(QRectF(0, 0, 320, 100));
        QVERIFY(nav.backgroundView());
        QCOMPARE(nav.contentFrame(nav.backgroundView()), QRectF(0, 0, 320, 100));
        nav.setTableView(table);

        g_messages.clear();
        // Enables the debug category so any "newOffset" logging is printed and reaches
        // collectMessages.
        QLoggingCategory::setFilterRules(QStringLiteral("qinghe.ui.debug=true"));
        const auto previous = qInstallMessageHandler(collectMessages);
        table->setContentOffset(QPointF(0, 40));
        const QStringList before = g_messages.filter(QStringLiteral("newOffset"));
        // The observer starts only here, so the offset change to 40 made before it logs nothing.
        nav.__configuseObserver();
        table->setContentOffset(QPointF(0, 80));
        // The old handler is restored before the checks, so their failure messages are printed
        // normally.
        qInstallMessageHandler(previous);
        QVERIFY(before.isEmpty());
        // Exactly one line is logged, for 80, formatted with six decimals.
        QCOMPARE(g_messages.filter(QStringLiteral("newOffset")), QStringList{QStringLiteral("newOffset 80.000000")});
    }

    // --- Zooming view ---------------------------------------------------------

    void zoomCentring_data()
    {
        // In a 320x480 frame, content narrower or shorter than the frame is centred with a
        // negative offset. For 200x100: x = -(320 - 200) / 2 = -60 and y = -(480 - 100) / 2 =
        // -190. A dimension larger than the frame keeps the asked offset.
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QPointF>("asked");
        QTest::addColumn<QPointF>("expected");
        QTest::newRow("small picture centred") << QSize(200, 100) << QPointF(0, 0) << QPointF(-60, -190);
        QTest::newRow("wide picture keeps x") << QSize(400, 100) << QPointF(30, 5) << QPointF(30, -190);
        QTest::newRow("large picture keeps both") << QSize(400, 900) << QPointF(30, 50) << QPointF(30, 50);
    }
    void zoomCentring()
    {
        QFETCH(QSize, image);
        QFETCH(QPointF, asked);
        QFETCH(QPointF, expected);
        auto *child = new qh::ImageView;
        child->setImage(picture(image.width(), image.height(), Qt::darkCyan));
        child->resize(image);
        QSZoomScrollview zoom(QRectF(0, 0, 320, 480), child);
        zoom.setContentOffset(asked);
        QCOMPARE(zoom.contentOffset(), expected);

        // A given picture size wins over the child's frame.
        zoom.setImagesize(QSizeF(100, 100));
        zoom.setContentOffset(asked);
        QCOMPARE(zoom.contentOffset(), QPointF(-110, -190));
    }

    void zoomDoubleTap()
    {
        auto *child = new qh::ImageView;
        child->setImage(picture(200, 100, Qt::darkCyan));
        child->resize(200, 100);
        QSZoomScrollview zoom(QRectF(0, 0, 320, 480), child);
        zoom.show();

        zoom.doubleClickOnImage(); // scale 0: off
        // Advancing 500 ms lets any zoom animation finish before the scale is read.
        qh::Clock::instance()->advance(500);
        QCOMPARE(zoom.zoomScale(), 1.0);

        zoom.setDoubleClickZoomScale(2);
        // A real double click at the child's centre, at the scale of 2 set just above.
        QTest::mouseDClick(child, Qt::LeftButton, {}, QPoint(100, 50));
        qh::Clock::instance()->advance(500);
        QCOMPARE(zoom.zoomScale(), 2.0);
        QVERIFY(zoom.doubleClickHasZoomed());
        // At scale 2 the 200x100 picture becomes 400x200. Its height is still below 480, so y =
        // -(480 - 200) / 2 = -140.
        QCOMPARE(zoom.contentSize(), QSizeF(400, 200));
        QCOMPARE(zoom.contentOffset().y(), -140.0); // still centred vertically
        qh::test::saveScreen(&zoom, QStringLiteral("zoomview_zoomed"));

        // A second double tap while zoomed goes back to scale 1.
        zoom.doubleClickOnImage();
        qh::Clock::instance()->advance(500);
        QCOMPARE(zoom.zoomScale(), 1.0);
        QVERIFY(!zoom.doubleClickHasZoomed());

        // The wheel zooms within the limits.
        for (int i = 0; i < 30; ++i) {
            // Thirty wheel steps of 120 each ask for far more zoom than allowed, so the result
            // shows the clamp at DefaultMaximumZoom.
            QWheelEvent wheel(QPointF(160, 240), zoom.mapToGlobal(QPointF(160, 240)), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&zoom, &wheel);
        }
        QCOMPARE(zoom.zoomScale(), QSZoomScrollview::DefaultMaximumZoom);
    }

    void zoomNeedsAPicture()
    {
        // Without an image the double tap below is ignored even though a scale of 2 is set.
        auto *child = new qh::ImageView; // shows nothing
        child->resize(200, 100);
        QSZoomScrollview zoom(QRectF(0, 0, 320, 480), child);
        zoom.setDoubleClickZoomScale(2);
        zoom.doubleClickOnImage();
        qh::Clock::instance()->advance(500);
        QCOMPARE(zoom.zoomScale(), 1.0);
        QVERIFY(!zoom.doubleClickHasZoomed());

        // A new child replaces the old one.
        QPointer<qh::ImageView> old = child;
        auto *next = new qh::ImageView;
        next->resize(100, 100);
        zoom.setChildView(next);
        QCOMPARE(zoom.childView(), next);
        // The old child is removed with a deferred delete; flushing those events lets the QPointer
        // show that it is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(old.isNull());
        // The new 100x100 child is centred straight away: (-110, -190).
        QCOMPARE(zoom.contentOffset(), QPointF(-110, -190));
    }
};

QTEST_MAIN(TestHeaders)
#include "tst_headers.moc"
