/*
 * Drives the gallery page end to end: it opens the gallery by class name on the selected tab's
 * navigation stack, using pictures served by the development server, then checks paging and cell
 * reuse, picture layout, zoom, pull-to-close, the back button and saving by long press. A manual
 * clock moves only through advance(), which settle() calls, so pushes, pops and timed presses
 * complete without real waiting. initTestCase sets up run-wide state once: a temporary HOME whose
 * Pictures folder receives saves, the server fixture, and the main window. Before each test, init
 * clears the HUD history and the image loader; after it, cleanup pops to the root and waits until
 * the tracked gallery is destroyed.
 */
#include "reading/gallery/qsalbumcell.h"
#include "reading/gallery/qsalbumcontroller.h"
#include "reading/gallery/qsalbumview.h"
#include "reading/share/readingsharepages.h"

#include "platform/base/clock.h"
#include "platform/views/appwindow.h"
#include "platform/views/pageregistry.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/actionsheet.h"
#include "platform/widgets/imageloader.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/progresshud.h"
#include "shell/qsnavigationcontroller.h"
#include "shell/qsntabbarcontroller.h"
#include "support/devserverfixture.h"
#include "support/testsupport.h"
#include "ui/qszoomscrollview.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>
#include <optional>

using Hud = qh::ProgressHud;

// Qt Test runs the private slots in declaration order, with init before and cleanup after each
// test slot; a slot named X_data supplies the rows that X then runs once per row.
class TestGallery : public QObject
{
    Q_OBJECT

private:
    // Created in initTestCase once HOME points at the temporary folder, and reset only after the
    // window is deleted; picture() builds every image address from its base URL.
    std::unique_ptr<qh::test::DevServerFixture> m_server;
    qh::test::TempProfile m_profile;
    // Made when the run starts: a program that only lists its functions
    // leaves no folder behind.
    std::optional<QTemporaryDir> m_home;
    // Owned here: created in initTestCase with the shared tab bar as its root page, and deleted in
    // cleanupTestCase.
    qh::AppWindow *m_window = nullptr;
    // Guarded pointer to the gallery last opened by openGallery. It turns null once that
    // controller is destroyed; cleanup waits for this, and shownCell returns null in that state.
    QPointer<QSAlbumController> m_album;

    QSNTabBarController *tabs() { return QSNTabBarController::shareTabBar(); }
    // The navigation controller of the selected tab; every gallery is pushed onto it and popped
    // from it.
    QSNavigationController *stack() { return tabs()->selectedViewController(); }
    // Moves the manual clock 600 ms. Tests call it after each animated push, pop or double tap, so
    // that what the clock drives has run before they check the result; it relies on initTestCase
    // having made the clock manual.
    void settle() { qh::Clock::instance()->advance(600); }
    // Builds an address under the server's /static/images/ path; a name such as "../article.html"
    // reaches a page outside that folder, which layout uses as something that is not a picture.
    QString picture(const QString &name) { return m_server->baseUrl() + QStringLiteral("/static/images/") + name; }
    QStringList pictures()
    {
        // Three pictures: opening and paging rely on that count, with content three pages wide and
        // index 2 as the last page.
        return {picture(QStringLiteral("banner1.png")), picture(QStringLiteral("banner2.png")),
                picture(QStringLiteral("banner3.png"))};
    }

    // Opens the gallery the way the page command does: by class name.
    QSAlbumController *openGallery(const QStringList &list, int index)
    {
        // Created through the page registry by class name, so this works only after initTestCase
        // has registered the pages.
        qh::Page *page = qh::PageRegistry::instance().create(QStringLiteral("QSAlbumController"));
        auto *album = qobject_cast<QSAlbumController *>(page);
        // If the registry gives nothing, or a page of another class, the cast is null and the
        // caller's QVERIFY fails instead of crashing.
        if (!album)
            return nullptr;
        // The picture list travels in a map under "imglist", the form the page command hands over;
        // both properties are set before the push.
        album->setProperty("imagesDict", QVariantMap{{QStringLiteral("imglist"), list}});
        album->setProperty("index", index);
        // Pushed with animation, then settle() finishes the animation, so the gallery is on top
        // and laid out when this returns.
        stack()->pushViewController(album, true);
        settle();
        m_album = album;
        return album;
    }

    QSAlbumCell *shownCell()
    {
        // The cell on screen is the one for the controller's current index; the result is null
        // when no gallery is open.
        return m_album ? m_album->albumView()->cellForIndex(m_album->currentIndex()) : nullptr;
    }

    bool waitLoaded(QSAlbumCell *cell)
    {
        // Picture loads go over the network and are not driven by the manual clock, so this polls
        // real time for up to 5 s; returning false on timeout lets callers QVERIFY it.
        return QTest::qWaitFor([&] { return !cell->loadedImage().isNull(); }, 5000);
    }

    // A finger drag through `path` (steps from the start), given in the
    // points of `fixed`, a widget that does not move with the content; the
    // press lands on what lies under the start.
    void drag(QWidget *fixed, QPoint from, const QList<QPoint> &path)
    {
        // The press goes to the child under the start point, in that child's coordinates, as a
        // real press would; moves and the release go to `fixed`, so the points stay valid while
        // the content scrolls. path must not be empty, because the release happens at its last
        // step. Example: starting at (127, 333) with steps {25,0} and {50,0}, the finger moves to
        // (152, 333) and (177, 333), then lifts at (177, 333).
        QWidget *under = fixed->childAt(from);
        QWidget *target = under ? under : fixed;
        QTest::mousePress(target, Qt::LeftButton, {}, target->mapFrom(fixed, from));
        for (const QPoint &step : path)
            QTest::mouseMove(fixed, from + step, 16);
        QTest::mouseRelease(fixed, Qt::LeftButton, {}, from + path.last(), 16);
    }

    static bool sheetShows()
    {
        // Null until some sheet has been shown; a last sheet that is hidden counts as not shown.
        const qh::ActionSheet *sheet = qh::ActionSheet::lastShown();
        return sheet && sheet->isVisible();
    }

    // HOME/Pictures inside the temporary home; initTestCase checks that the cell's save folder
    // resolves to this same path.
    QString picturesDir() { return QDir(m_home->path()).filePath(QStringLiteral("Pictures")); }

private Q_SLOTS:
    void initTestCase()
    {
        // The user's Pictures folder of this run.
        m_home.emplace();
        // Both variables point into the temporary folder before the server, the window or any page
        // exists, so everything that reads them during the run sees this home.
        QVERIFY(m_home->isValid());
        qputenv("HOME", m_home->path().toUtf8());
        qputenv("XDG_CONFIG_HOME", QDir(m_home->path()).filePath(QStringLiteral(".config")).toUtf8());
        QCOMPARE(QSAlbumCell::picturesFolder(), picturesDir());

        m_server = std::make_unique<qh::test::DevServerFixture>();
        QVERIFY(m_server->isReady());
        registerReadingSharePages();
        // From here on, time moves only through advance(); settle() and the one-second long press
        // depend on this.
        qh::Clock::instance()->setManual(true);
        // Reset before the window is made; opening compares the album view's size to
        // ScreenMetrics::size().
        qh::ScreenMetrics::reset();
        m_window = new qh::AppWindow;
        m_window->setRootPage(tabs());
        m_window->makeKeyAndVisible();
        // Waits until the window is exposed, so later clicks and screenshots reach a shown window.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void cleanupTestCase()
    {
        // The window goes first, while the clock is still manual and the server still runs; only
        // then does the clock return to real time.
        delete m_window;
        qh::Clock::instance()->setManual(false);
        m_server.reset();
    }

    void init()
    {
        // Lets lastKind and lastMessage reflect only this test's messages.
        Hud::clearHistory();
        // Clears the image loader, so each test's pictures load again and waitLoaded sees a fresh
        // load.
        qh::ImageLoader::shared()->clearAll();
    }

    void cleanup()
    {
        // A sheet left open by a test is dismissed here, so the next test starts with no visible
        // sheet, which sheetShows checks.
        if (auto *sheet = qh::ActionSheet::lastShown(); sheet && sheet->isVisible())
            sheet->dismiss();
        Hud::dismissAll();
        // Popped without animation; then settle() runs and a polled check confirms the gallery was
        // destroyed, so the next test's shownCell and m_album never see the old one.
        stack()->popToRoot(false);
        settle();
        QTRY_VERIFY(m_album.isNull());
    }

    void opening_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("shown");
        QTest::newRow("first") << 0 << 0;
        QTest::newRow("middle") << 1 << 1;
        QTest::newRow("last") << 2 << 2;
        // Indexes outside 0..2 are clamped: 7 shows the last page (2) and -3 shows the first (0).
        QTest::newRow("beyond the last") << 7 << 2;
        QTest::newRow("negative") << -3 << 0;
    }

    void opening()
    {
        QFETCH(int, index);
        QFETCH(int, shown);
        QSAlbumController *album = openGallery(pictures(), index);
        QVERIFY(album);
        QCOMPARE(stack()->topPage(), album);
        // The gallery hides the navigation bar while it is on top; pullToClose checks that closing
        // brings the bar back.
        QVERIFY(stack()->isNavigationBarHidden());
        QCOMPARE(album->texts(), pictures());
        const qreal W = album->albumView()->width();
        QCOMPARE(album->albumView()->size(), qh::ScreenMetrics::size().toSize());
        // The pager's offset is the page number times the width: with a width W, shown 2 puts the
        // offset at (2W, 0).
        QCOMPARE(album->albumView()->contentOffset(), QPointF(shown * W, 0));
        QCOMPARE(album->albumView()->contentSize(), QSizeF(3 * W, album->albumView()->height()));
        QSAlbumCell *cell = shownCell();
        QVERIFY(cell);
        QCOMPARE(cell->index(), shown);
        QCOMPARE(cell->imageUrl(), pictures().at(shown));
        // The pages in view: the page on screen, and the next one when the
        // right edge lies exactly on it.
        QVERIFY(album->albumView()->visibleCells().size() <= 2);
        for (QSAlbumCell *c : album->albumView()->visibleCells())
            QVERIFY(c->index() == shown || c->index() == shown + 1);
        QVERIFY(album->backButton()->isVisible());
        // The back button keeps a fixed frame, 30 by 25 at (5, 30), whatever the screen size.
        QCOMPARE(album->backButton()->geometry(), QRect(5, 30, 30, 25));
    }

    // Cells are reused as pages scroll, and a cell asked for a page beyond
    // the last shows the last picture.
    void pagingAndReuse()
    {
        QSAlbumController *album = openGallery(pictures(), 0);
        QSAlbumView *pager = album->albumView();
        const qreal W = pager->width();
        // Half a page scrolled: pages 0 and 1 both show, so two cells are in use.
        pager->setContentOffset(QPointF(W * 0.5, 0));
        QCOMPARE(pager->visibleCells().size(), 2);
        // At 2W only the last page shows, and the cell that left view goes to the recycled pool,
        // leaving one cell there.
        pager->setContentOffset(QPointF(W * 2, 0));
        QCOMPARE(pager->visibleCells().size(), 1);
        QCOMPARE(pager->currPage(), 2);
        QCOMPARE(pager->recycledCells().size(), 1);
        // Back on page 1, the pool may hand its cell out again, so at most one remains, and the
        // cell on screen shows the second picture.
        pager->setContentOffset(QPointF(W, 0));
        QVERIFY(pager->recycledCells().size() <= 1);
        QCOMPARE(shownCell()->imageUrl(), pictures().at(1));

        // The controller's data-source method is called directly for page 9, beyond the last. The
        // test owns and deletes the cell it returns, and asking does not move the pager off page
        // 1.
        QSAlbumCell *extra = album->QSAlbumView_cellForIndex(pager, 9);
        QCOMPARE(extra->imageUrl(), pictures().last());
        delete extra;
        QCOMPARE(pager->currPage(), 1);
    }

    // The picture fills the width less 5 points each side, centred; a
    // picture that failed keeps the placeholder in a sound frame.
    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("loads");
        QTest::newRow("picture") << QStringLiteral("banner1.png") << true;
        // A name with no file on the server and an HTML page both fail to decode, and each must
        // leave the placeholder in place.
        QTest::newRow("missing") << QStringLiteral("nothing_here.png") << false;
        QTest::newRow("not a picture") << QStringLiteral("../article.html") << false;
    }

    void layout()
    {
        QFETCH(QString, name);
        QFETCH(bool, loads);
        QSAlbumController *album = openGallery({picture(name)}, 0);
        QSAlbumCell *cell = shownCell();
        QVERIFY(cell);
        const qreal W = cell->width();
        const qreal H = cell->height();
        if (loads) {
            QVERIFY(waitLoaded(cell));
            const QSizeF s = cell->loadedImage().deviceIndependentSize();
            // The height when the picture is scaled to the cell width less 5 points on each side.
            // Example: a 750×300 picture in a 375-wide cell scales by 750/365, giving h = 146 and
            // a frame of (5, H/2 - 73, 365, 146).
            const qreal h = s.height() / (s.width() / (W - 10));
            QCOMPARE(cell->imageFrame(), QRectF(5, H / 2 - h / 2, W - 10, h));
        } else {
            // A failed load has no image size to scale, so instead of the formula the frame must
            // be finite, at least 1×1, and inside the cell.
            QTRY_VERIFY(cell->isLoadEnded());
            QVERIFY(cell->imageView()->showsPlaceholder());
            QVERIFY(cell->loadedImage().isNull());
            const QRectF f = cell->imageFrame();
            QVERIFY(std::isfinite(f.x()) && std::isfinite(f.y()) && f.width() >= 1 && f.height() >= 1);
            QVERIFY(QRectF(cell->rect()).contains(f));
        }
        // Placed where the frame says: the picture's centre is the cell's.
        const QRect onScreen(cell->imageView()->mapTo(cell, QPoint(0, 0)), cell->imageView()->size());
        // Allowed to be off by 1 point, since widget geometry uses whole points while the frame is
        // fractional.
        QVERIFY(std::abs(onScreen.center().y() - H / 2) <= 1);
        // Spaces in the data tag become underscores: the "not a picture" row saves as
        // gallery_failed_not_a_picture.
        qh::test::saveScreen(m_window, QStringLiteral("gallery_") + (loads ? QStringLiteral("picture") : QStringLiteral("failed_") + QString(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))));
        Q_UNUSED(album)
    }

    // Double taps go 1.5 and back to 1.0, following the flag even after a
    // pinch; wheel zooming stays within 1.0..2.0.
    void zoom()
    {
        openGallery(pictures(), 1);
        QSAlbumCell *cell = shownCell();
        QVERIFY(waitLoaded(cell));
        QSZoomScrollview *zoom = cell->zommScrollView();
        // A loaded picture starts unzoomed, with pinch and wheel limits of 1.0 and 2.0.
        QCOMPARE(zoom->zoomScale(), 1.0);
        QCOMPARE(zoom->minimumZoomScale(), 1.0);
        QCOMPARE(zoom->maximumZoomScale(), 2.0);
        qh::test::saveScreen(m_window, QStringLiteral("gallery_zoom_1_0"));

        qh::ImageView *image = cell->imageView();
        // A double tap on the picture zooms to 1.5 and raises doubleClickHasZoomed.
        QTest::mouseDClick(image, Qt::LeftButton, {}, image->rect().center());
        settle();
        QCOMPARE(zoom->zoomScale(), 1.5);
        QVERIFY(cell->doubleClickHasZoomed());
        // Beside the picture, on the black area, too.
        QTest::mouseDClick(zoom, Qt::LeftButton, {}, QPoint(zoom->width() / 2, 5));
        settle();
        QCOMPARE(zoom->zoomScale(), 1.0);
        QVERIFY(!cell->doubleClickHasZoomed());

        // A pinch to 1.8, then the double tap follows the flag (NO -> 1.5).
        zoom->setZoomScale(1.8);
        // The flag is still false after the programmatic zoom to 1.8, so this tap goes to 1.5
        // rather than back to 1.0.
        QTest::mouseDClick(image, Qt::LeftButton, {}, image->rect().center());
        settle();
        QCOMPARE(zoom->zoomScale(), 1.5);

        // Each event is one standard wheel notch of 120 upward; twelve notches are more than
        // enough, and the scale stops at the 2.0 limit.
        for (int i = 0; i < 12; ++i) {
            QWheelEvent up(QPointF(100, 300), zoom->mapToGlobal(QPointF(100, 300)), QPoint(), QPoint(0, 120),
                           Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(zoom, &up);
        }
        QCOMPARE(zoom->zoomScale(), 2.0);
        // At 2.0 the picture is twice as wide and stays inside the content.
        QCOMPARE(zoom->contentSize().width(), 2 * (cell->width() - 10));
        qh::test::saveScreen(m_window, QStringLiteral("gallery_zoom_2_0"));
        // Twelve notches downward stop at the 1.0 minimum.
        for (int i = 0; i < 12; ++i) {
            QWheelEvent down(QPointF(100, 300), zoom->mapToGlobal(QPointF(100, 300)), QPoint(), QPoint(0, -120),
                             Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(zoom, &down);
        }
        QCOMPARE(zoom->zoomScale(), 1.0);
    }

    // Pulling the first picture to the right closes the gallery when the
    // finger went 50 points right and at most 50 up or down.
    void pullToClose_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QList<QPoint>>("path");
        QTest::addColumn<bool>("closes");
        using P = QList<QPoint>;
        // 49 points right keeps the gallery open and 50 closes it. 50 down still closes but 51 up
        // does not, and a drag that peaks at 45 and returns to 20 stays open.
        QTest::newRow("49 right") << 0 << P{{25, 0}, {49, 0}} << false;
        QTest::newRow("50 right") << 0 << P{{25, 0}, {50, 0}} << true;
        QTest::newRow("50 right 50 down") << 0 << P{{25, 0}, {40, 20}, {50, 50}} << true;
        QTest::newRow("50 right 51 up") << 0 << P{{25, 0}, {40, -20}, {50, -51}} << false;
        QTest::newRow("back under 50") << 0 << P{{25, 0}, {45, 0}, {20, 0}} << false;
        QTest::newRow("second picture") << 1 << P{{60, 0}, {120, 0}} << false;
        QTest::newRow("to the left") << 0 << P{{-60, 0}, {-120, 0}} << false;
    }

    void pullToClose()
    {
        QFETCH(int, index);
        QFETCH(QList<QPoint>, path);
        QFETCH(bool, closes);
        QSAlbumController *album = openGallery(pictures(), index);
        QVERIFY(waitLoaded(shownCell()));
        // Starts 60 points left of the centre, with the album as the fixed widget, so the press
        // lands on whatever child lies under that point.
        drag(album, QPoint(album->width() / 2 - 60, album->height() / 2), path);
        settle();
        if (closes) {
            // Closing pops the gallery and shows the navigation bar again.
            QVERIFY(stack()->topPage() != album);
            QVERIFY(!stack()->isNavigationBarHidden());
        } else {
            QCOMPARE(stack()->topPage(), album);
        }
    }

    void backButton()
    {
        QSAlbumController *album = openGallery(pictures(), 0);
        QTest::mouseClick(album->backButton(), Qt::LeftButton);
        settle();
        QVERIFY(stack()->topPage() != album);
    }

    // A one-second press offers saving; each save is a new file.
    void longPressSaves()
    {
        openGallery(pictures(), 0);
        QSAlbumCell *cell = shownCell();
        QVERIFY(waitLoaded(cell));
        // Removed after the picture loads, so the file count below starts at zero; the first save
        // makes the folder again.
        QDir(picturesDir()).removeRecursively();
        qh::ImageView *image = cell->imageView();
        for (int round = 1; round <= 2; ++round) {
            QTest::mousePress(image, Qt::LeftButton, {}, image->rect().center());
            // 999 ms is one short of the long press, so no sheet yet; the next millisecond reaches
            // 1000 ms, and the sheet is checked after the release.
            qh::Clock::instance()->advance(999);
            QVERIFY(!sheetShows());
            qh::Clock::instance()->advance(1);
            QTest::mouseRelease(image, Qt::LeftButton, {}, image->rect().center());
            QVERIFY(sheetShows());
            qh::ActionSheet *sheet = qh::ActionSheet::lastShown();
            QCOMPARE(sheet->buttonTitles(), (QStringList{QStringLiteral("保存到相册"), QStringLiteral("取消")}));
            if (round == 1)
                qh::test::saveScreen(m_window, QStringLiteral("gallery_save_sheet"));
            // Button 0 saves, and the HUD then reports success.
            QVERIFY(sheet->pressButton(0));
            QCOMPARE(Hud::lastKind(), Hud::Kind::Success);
            QCOMPARE(Hud::lastMessage(), QStringLiteral("保存成功"));
            // Same moment on the clock, still a new file: nothing overwritten.
            QCOMPARE(QDir(picturesDir()).entryList(QDir::Files).size(), round);
            Hud::dismissAll();
        }
        const QStringList files = QDir(picturesDir()).entryList(QDir::Files);
        for (const QString &f : files) {
            // Each saved file decodes to the loaded picture's size.
            QImage saved(QDir(picturesDir()).filePath(f));
            QCOMPARE(saved.size(), cell->loadedImage().size());
        }

        // Cancel saves nothing; a press that moves is no long press.
        QTest::mousePress(image, Qt::LeftButton, {}, image->rect().center());
        qh::Clock::instance()->advance(1000);
        QTest::mouseRelease(image, Qt::LeftButton, {}, image->rect().center());
        // Pressed by title: cancel leaves only the two files from the rounds above.
        QVERIFY(qh::ActionSheet::lastShown()->pressButton(QStringLiteral("取消")));
        QCOMPARE(QDir(picturesDir()).entryList(QDir::Files).size(), 2);

        QTest::mousePress(image, Qt::LeftButton, {}, image->rect().center());
        // Moving 30 points before the time passes cancels the long press, even after 1500 ms.
        QTest::mouseMove(image, image->rect().center() + QPoint(0, 30), 16);
        qh::Clock::instance()->advance(1500);
        QTest::mouseRelease(image, Qt::LeftButton, {}, image->rect().center() + QPoint(0, 30));
        QVERIFY(!sheetShows());
    }

    void saveFails()
    {
        // The Pictures folder cannot be made: a file stands in its place.
        QDir(picturesDir()).removeRecursively();
        {
            // Scoped so the empty file is closed before the gallery opens; a file at that path
            // keeps the Pictures folder from being created.
            QFile blocker(picturesDir());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        openGallery(pictures(), 0);
        QSAlbumCell *cell = shownCell();
        QVERIFY(waitLoaded(cell));
        // Shows the save sheet directly, without a timed press.
        cell->longPressToDo();
        QVERIFY(qh::ActionSheet::lastShown()->pressButton(0));
        QCOMPARE(Hud::lastKind(), Hud::Kind::Error);
        // Said with its cause.
        QVERIFY2(Hud::lastMessage().startsWith(QStringLiteral("保存失败\n")), qPrintable(Hud::lastMessage()));
        // Removes the blocking file, so later saves can create the folder.
        QFile::remove(picturesDir());

        // A picture that never loaded is not saved (the placeholder is none).
        Hud::clearHistory();
        // The first gallery is popped here rather than in cleanup, because this test opens a
        // second one.
        stack()->popToRoot(false);
        settle();
        openGallery({picture(QStringLiteral("nothing_here.png"))}, 0);
        cell = shownCell();
        QTRY_VERIFY(cell->isLoadEnded());
        QVERIFY(cell->imageView()->showsPlaceholder());
        // Called directly on a cell that shows only the placeholder: the message is the bare
        // failure text with no cause line, and no file appears.
        cell->downImage();
        QCOMPARE(Hud::lastMessage(), QStringLiteral("保存失败"));
        QVERIFY(!QFileInfo::exists(picturesDir()) || QDir(picturesDir()).isEmpty());
    }
};

// QTEST_MAIN makes the application and runs every slot; the moc include is needed because a
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestGallery)
#include "tst_gallery.moc"
