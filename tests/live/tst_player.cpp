// Video playback: the live player and the 360-degree page on the sample
// videos of the development server, the projection of the 360-degree
// picture, the comment overlay and the photo preview.
#include "platform/kits/mediakit.h"
#include "live/overlay/photoviewcontroller.h"
#include "live/overlay/qsnlifeinputview.h"
#include "live/panorama/equirectprojector.h"
#include "live/panorama/panoramavideoview.h"
#include "live/panorama/qsnlifecommentview.h"
#include "live/panorama/qsnlifeviewcontroller.h"
#include "live/player/qsnplayerliveviewcontroller.h"

#include "core/trkcache.h"
#include "platform/views/appwindow.h"
#include "platform/views/navigationstack.h"
#include "platform/views/screenmetrics.h"
#include "platform/views/scrollview.h"
#include "support/devserverfixture.h"
#include "support/testsupport.h"
#include "support/waits.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QPainter>
#include <QtMath>

#include <cmath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

#include <memory>

namespace {

// An equirectangular test picture: the red channel is the longitude
// (0 at the left edge, 255 at the right), the green one the latitude
// (0 at the top, 255 at the bottom).
QImage lonLatPicture(int width = 720, int height = 360)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x * 256 / width, y * 256 / height, 0);
    }
    return image;
}

QColor centre(const QImage &view)
{
    return view.pixelColor(view.width() / 2, view.height() / 2);
}

} // namespace

class TestPlayer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void projectionLooksWhereTheViewTurns_data();
    void projectionLooksWhereTheViewTurns();
    void nonFiniteAnglesKeepTheView_data();
    void nonFiniteAnglesKeepTheView();
    void tableIsRebuiltOnlyWhenTheViewChanges();
    void everyPixelLooksAlongItsRay_data();
    void everyPixelLooksAlongItsRay();
    void dragWheelKeysTurnAndClickTaps();
    void fullscreenAndHeadsetButtons();
    void playerPlaysPausesAndEnds();
    void playerReportsAMissingFile();
    void playerPageStartsAndStopsOnBack();
    void lifePageStripAndPause();
    void lifeVideoShowsProjectedFrames();
    void lifeVideoStartsAgainOncePerEnd();
    void overlaySendAndCancel();
    void overlayPhotoAndPreview();

private:
    enum class Playback { Plays, Missing, Broken };
    // Whether the app's media module plays the sample here: Missing only
    // where a package is not installed (Qt Multimedia's backend, or the
    // ffmpeg tool the build makes the samples with).
    Playback playback(QString *why);
    qh::dev::DevServer &server() { return m_server->server(); }

    std::unique_ptr<qh::test::DevServerFixture> m_server;
    std::unique_ptr<qh::test::TempProfile> m_profile;
    qh::AppWindow *m_window = nullptr;
    qh::NavigationStack *m_stack = nullptr;
    int m_backend = -1; // unknown, else a Playback
    QString m_backendProblem;
};

// Skips a test that plays video where the packages for it are missing, and
// fails it where they are there and our own media module does not play.
#define QH_REQUIRE_PLAYBACK()                                                                                          \
    do {                                                                                                               \
        QString why;                                                                                                   \
        const Playback found = playback(&why);                                                                         \
        if (found == Playback::Missing)                                                                                \
            QSKIP(qPrintable(why));                                                                                    \
        QVERIFY2(found == Playback::Plays, qPrintable(why));                                                           \
    } while (false)

void TestPlayer::initTestCase()
{
    qh::ScreenMetrics::setSize(QSizeF(375, 667));
    m_server = std::make_unique<qh::test::DevServerFixture>();
    QVERIFY(m_server->isReady());
}

void TestPlayer::init()
{
    m_profile = std::make_unique<qh::test::TempProfile>();
    server().reset();
    m_window = new qh::AppWindow;
    m_window->resize(375, 667);
    m_stack = new qh::NavigationStack(new qh::Page);
    m_window->setRootPage(m_stack);
    m_window->makeKeyAndVisible();
}

void TestPlayer::cleanup()
{
    QSNLifeInputView::shareView()->dimss();
    QSNLifeInputView::setAssetPicker({});
    delete m_window;
    m_window = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_profile.reset();
}

void TestPlayer::cleanupTestCase()
{
    m_server.reset();
}

TestPlayer::Playback TestPlayer::playback(QString *why)
{
    if (m_backend < 0) {
        m_backend = int(Playback::Broken);
        // Loading the media module picks the backend the app plays with.
        if (!qh::MediaKit::instance()) {
            // This program links Qt Multimedia itself: the packages are here.
            m_backendProblem = QStringLiteral("the app's media module (libqh_media.so) did not load");
            *why = m_backendProblem;
            return Playback::Broken;
        }
        const QString backend = qEnvironmentVariable("QT_MEDIA_BACKEND");
        bool installed = false;
        for (const QString &folder : QCoreApplication::libraryPaths()) {
            const QDir plugins(folder + QStringLiteral("/multimedia"));
            installed = installed
                        || !plugins.entryList({QStringLiteral("*%1mediaplugin*").arg(backend)}, QDir::Files).isEmpty();
        }
        if (!installed)
            m_backendProblem = QStringLiteral("Qt Multimedia's %1 backend is not installed").arg(backend);
        // The build makes the sample videos with the ffmpeg tool.
        else if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            m_backendProblem = QStringLiteral("the ffmpeg tool that makes the sample videos is not installed");
        if (!m_backendProblem.isEmpty()) {
            m_backend = int(Playback::Missing);
            *why = m_backendProblem;
            return Playback::Missing;
        }
        QMediaPlayer player;
        QVideoSink sink;
        player.setVideoSink(&sink);
        int frames = 0;
        connect(&sink, &QVideoSink::videoFrameChanged, &sink, [&frames](const QVideoFrame &f) { frames += f.isValid(); });
        player.setSource(QSNPlayerLiveViewController::videoAddress());
        player.play();
        (void)QTest::qWaitFor([&] { return frames > 0 || player.error() != QMediaPlayer::NoError; }, 60000);
        if (frames > 0)
            m_backend = int(Playback::Plays);
        else if (player.error() != QMediaPlayer::NoError)
            m_backendProblem = QStringLiteral("the %1 backend does not play the sample: %2").arg(backend, player.errorString());
        else
            m_backendProblem = QStringLiteral("the %1 backend delivered no frame of the sample in a minute").arg(backend);
        player.stop();
    }
    *why = m_backendProblem;
    return Playback(m_backend);
}

void TestPlayer::projectionLooksWhereTheViewTurns_data()
{
    QTest::addColumn<double>("yaw");
    QTest::addColumn<double>("pitch");
    QTest::addColumn<int>("red");   // longitude seen in the middle
    QTest::addColumn<int>("green"); // latitude seen in the middle
    QTest::newRow("ahead") << 0.0 << 0.0 << 128 << 128;
    QTest::newRow("right") << 90.0 << 0.0 << 192 << 128;
    QTest::newRow("left") << -90.0 << 0.0 << 64 << 128;
    QTest::newRow("up") << 0.0 << 45.0 << 128 << 64;
    QTest::newRow("down") << 0.0 << -45.0 << 128 << 192;
}

void TestPlayer::projectionLooksWhereTheViewTurns()
{
    QFETCH(double, yaw);
    QFETCH(double, pitch);
    QFETCH(int, red);
    QFETCH(int, green);
    EquirectProjector projector;
    projector.setOutputSize(QSize(375, 200));
    projector.setView(yaw, pitch);
    const QImage view = projector.project(lonLatPicture());
    QCOMPARE(view.size(), QSize(375, 200));
    QVERIFY2(qAbs(centre(view).red() - red) <= 2, qPrintable(QString::number(centre(view).red())));
    QVERIFY2(qAbs(centre(view).green() - green) <= 2, qPrintable(QString::number(centre(view).green())));
    // Straight ahead, a wider field of view reaches further to the sides.
    if (yaw == 0 && pitch == 0) {
        const int edge = view.pixelColor(0, 100).red();
        QVERIFY(qAbs(edge - 96) <= 3); // 45 degrees to the left
    }
}

void TestPlayer::everyPixelLooksAlongItsRay_data()
{
    QTest::addColumn<double>("yaw");
    QTest::addColumn<double>("pitch");
    QTest::addColumn<bool>("stereo");
    QTest::addColumn<QSize>("size");
    QTest::newRow("ahead") << 0.0 << 0.0 << false << QSize(375, 200);
    QTest::newRow("tilted up, turned") << 130.0 << 35.0 << false << QSize(375, 200);
    QTest::newRow("near the pole") << -70.0 << -85.0 << false << QSize(200, 120);
    QTest::newRow("stereo, odd width") << 10.0 << 20.0 << true << QSize(375, 200);
}

// Each pixel of the view shows the source pixel its camera ray meets, as
// the exact spherical formulas place it (within a pixel: the table is
// built with a fast arc tangent and mirrored halves).
void TestPlayer::everyPixelLooksAlongItsRay()
{
    QFETCH(double, yaw);
    QFETCH(double, pitch);
    QFETCH(bool, stereo);
    QFETCH(QSize, size);
    // Each source pixel names its own place: red and blue the column, green the row.
    const int sw = 1024, sh = 256;
    QImage source(sw, sh, QImage::Format_RGB32);
    for (int v = 0; v < sh; ++v) {
        auto *line = reinterpret_cast<QRgb *>(source.scanLine(v));
        for (int u = 0; u < sw; ++u)
            line[u] = qRgb(u % 256, v, u / 256);
    }
    EquirectProjector projector;
    projector.setOutputSize(size);
    projector.setStereo(stereo);
    projector.setView(yaw, pitch);
    const QImage view = projector.project(source);
    QCOMPARE(view.size(), size);

    const int eyes = stereo ? 2 : 1;
    const int eyeWidth = size.width() / eyes;
    const double tanX = std::tan(qDegreesToRadians(projector.fieldOfView()) / 2);
    const double tanY = tanX * size.height() / eyeWidth;
    const double cp = std::cos(qDegreesToRadians(pitch)), sp = std::sin(qDegreesToRadians(pitch));
    int worst = 0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int ex = qMin(x % eyeWidth, eyeWidth - 1);
            const double nx = (2.0 * (ex + 0.5) / eyeWidth - 1.0) * tanX;
            const double ny = (1.0 - 2.0 * (y + 0.5) / size.height()) * tanY;
            const double y1 = ny * cp + sp, z1 = -ny * sp + cp;
            const double lon = std::atan2(nx, z1) + qDegreesToRadians(yaw);
            const double lat = std::atan2(y1, std::sqrt(nx * nx + z1 * z1));
            double turn = lon / (2 * M_PI) + 0.5;
            turn -= std::floor(turn);
            const int u = int(turn * sw) % sw;
            const int v = qBound(0, int((0.5 - lat / M_PI) * sh), sh - 1);
            const QRgb got = view.pixel(x, y);
            const int gotU = qRed(got) + 256 * qBlue(got), gotV = qGreen(got);
            const int du = qMin(qAbs(gotU - u), sw - qAbs(gotU - u)); // the seam is no distance
            worst = qMax(worst, qMax(du, qAbs(gotV - v)));
        }
    }
    QVERIFY2(worst <= 1, qPrintable(QStringLiteral("a pixel %1 source pixels off its ray").arg(worst)));
}

void TestPlayer::nonFiniteAnglesKeepTheView_data()
{
    QTest::addColumn<double>("yaw");
    QTest::addColumn<double>("pitch");
    QTest::addColumn<double>("fov");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("NaN yaw") << nan << 0.0 << 90.0;
    QTest::newRow("infinite yaw") << inf << 0.0 << 90.0;
    QTest::newRow("minus infinite yaw") << -inf << 0.0 << 90.0;
    QTest::newRow("NaN pitch") << 0.0 << nan << 90.0;
    QTest::newRow("infinite pitch") << 0.0 << inf << 90.0;
    QTest::newRow("NaN field of view") << 0.0 << 0.0 << nan;
}

// A turn by a NaN or infinite angle leaves the view where it was.
void TestPlayer::nonFiniteAnglesKeepTheView()
{
    QFETCH(double, yaw);
    QFETCH(double, pitch);
    QFETCH(double, fov);
    EquirectProjector projector;
    projector.setOutputSize(QSize(375, 200));
    projector.setView(90, 0);
    projector.setView(projector.yaw() + yaw, projector.pitch() + pitch);
    projector.setFieldOfView(fov);
    QCOMPARE(projector.yaw(), 90.0);
    QCOMPARE(projector.pitch(), 0.0);
    QCOMPARE(projector.fieldOfView(), 90.0);
    const QImage view = projector.project(lonLatPicture());
    QVERIFY(qAbs(centre(view).red() - 192) <= 2);
}

void TestPlayer::tableIsRebuiltOnlyWhenTheViewChanges()
{
    EquirectProjector projector;
    projector.setOutputSize(QSize(375, 200));
    const QImage frame = lonLatPicture();
    (void)projector.project(frame);
    (void)projector.project(frame);
    projector.setView(0, 0);
    (void)projector.project(lonLatPicture());
    QCOMPARE(projector.tableBuilds(), 1);
    // Turning left and right only shifts along the source rows: the view
    // still looks where it turned, without a new table.
    for (const auto &[yaw, red] : {std::pair{90.0, 192}, std::pair{-90.0, 64}, std::pair{179.0, 255}, std::pair{0.0, 128}}) {
        projector.setView(yaw, 0);
        const QImage turned = projector.project(frame);
        QVERIFY2(qAbs(centre(turned).red() - red) <= 2, qPrintable(QStringLiteral("%1: %2").arg(yaw).arg(centre(turned).red())));
        QVERIFY(qAbs(centre(turned).green() - 128) <= 2);
    }
    QCOMPARE(projector.tableBuilds(), 1);
    projector.setView(10, 20);
    (void)projector.project(frame);
    QCOMPARE(projector.tableBuilds(), 2);

    // Two eyes: the same view in each half.
    projector.setStereo(true);
    const QImage stereo = projector.project(frame);
    QCOMPARE(projector.tableBuilds(), 3);
    QCOMPARE(stereo.copy(0, 0, 187, 200), stereo.copy(187, 0, 187, 200));
    QVERIFY(projector.project(QImage()).isNull());
}

void TestPlayer::dragWheelKeysTurnAndClickTaps()
{
    auto *host = new QWidget(m_window);
    host->setGeometry(0, 0, 375, 200);
    auto *view = new PanoramaVideoView(QRect(0, 0, 375, 200), host);
    host->show();
    view->showFrame(lonLatPicture());
    QSignalSpy taps(view, &PanoramaVideoView::tapped);

    // Dragging to the left looks to the right.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(300, 100));
    QTest::mouseMove(view, QPoint(250, 100));
    QTest::mouseMove(view, QPoint(200, 100));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(200, 100));
    QVERIFY(view->projector().yaw() > 20);
    QCOMPARE(taps.size(), 0);
    QVERIFY(centre(view->currentView()).red() > 135);

    const double before = view->projector().yaw();
    QWheelEvent wheel(QPointF(100, 100), view->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    QCOMPARE(view->projector().yaw(), before + 10);
    QTest::keyClick(view, Qt::Key_Up);
    QCOMPARE(view->projector().pitch(), 10.0);

    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(100, 100));
    QCOMPARE(taps.size(), 1);
}

void TestPlayer::fullscreenAndHeadsetButtons()
{
    auto *host = new QWidget(m_window);
    host->setGeometry(0, 0, 375, 200);
    auto *view = new PanoramaVideoView(QRect(0, 0, 375, 200), host);
    host->show();
    view->setEnableFullscreenButton(true);
    view->setEnableCardboardButton(true);
    view->showFrame(lonLatPicture());
    QVERIFY(view->fullscreenButton()->isVisible());

    QTest::mouseClick(view->cardboardButton(), Qt::LeftButton);
    QVERIFY(view->isStereo());
    QCOMPARE(view->currentView().copy(0, 0, 187, 200), view->currentView().copy(187, 0, 187, 200));
    qh::test::saveScreen(host, QStringLiteral("panorama_headset"));
    QTest::mouseClick(view->cardboardButton(), Qt::LeftButton);
    QVERIFY(!view->isStereo());

    QTest::mouseClick(view->fullscreenButton(), Qt::LeftButton);
    QVERIFY(view->isFullscreen());
    QVERIFY(view->window() != m_window);
    QVERIFY(view->window()->windowState() & Qt::WindowFullScreen);
    QTest::keyClick(view, Qt::Key_Escape);
    QVERIFY(!view->isFullscreen());
    QCOMPARE(view->parentWidget(), host);
    QCOMPARE(view->geometry(), QRect(0, 0, 375, 200));
}

void TestPlayer::playerPlaysPausesAndEnds()
{
    QH_REQUIRE_PLAYBACK();
    auto *page = new QSNPlayerLiveViewController;
    m_stack->topPage()->presentPage(page, false);
    QMediaPlayer *player = page->player();
    // Plays without any user action.
    QTRY_COMPARE_WITH_TIMEOUT(player->playbackState(), QMediaPlayer::PlayingState, 10000);
    auto latest = std::make_shared<QImage>();
    const auto connection = connect(qobject_cast<QVideoWidget *>(page->videoWidget())->videoSink(), &QVideoSink::videoFrameChanged, page,
                                    [latest](const QVideoFrame &f) { *latest = f.toImage(); });
    QTRY_VERIFY_WITH_TIMEOUT(!latest->isNull(), 10000);
    disconnect(connection);
    const QImage frame = *latest;
    QVERIFY(player->duration() > 3000);
    // The picture: the page as the window shows it, the decoded frame in its
    // video area (an offscreen window cannot read back the video surface).
    QImage shot = m_window->grab().toImage();
    {
        QPainter painter(&shot);
        const QRect area(page->videoWidget()->mapTo(m_window, QPoint(0, 0)), page->videoWidget()->size());
        const QSize fitted = frame.size().scaled(area.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(area.center() - QPoint(fitted.width() / 2, fitted.height() / 2), fitted), frame);
        for (QWidget *button : {static_cast<QWidget *>(page->backBtn()), static_cast<QWidget *>(page->orientationButton())})
            painter.drawPixmap(button->mapTo(m_window, QPoint(0, 0)), button->grab());
    }
    const QDir screens = QFileInfo(qh::test::saveScreen(page, QStringLiteral("player_page"))).dir();
    QVERIFY(shot.save(screens.filePath(QStringLiteral("player_frame.png"))));
    QVERIFY(frame.save(screens.filePath(QStringLiteral("player_decoded_frame.png"))));

    player->pause();
    QTRY_COMPARE_WITH_TIMEOUT(player->playbackState(), QMediaPlayer::PausedState, 5000);
    player->setPosition(player->duration() - 300);
    player->play();
    QTRY_COMPARE_WITH_TIMEOUT(player->mediaStatus(), QMediaPlayer::EndOfMedia, 10000);

    // The orientation button: "横屏" after the first tap, then alternating.
    QStringList titles;
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(page->orientationButton(), Qt::LeftButton);
        titles << page->orientationButton()->text();
    }
    QCOMPARE(titles, (QStringList{QStringLiteral("横屏"), QStringLiteral("竖屏"), QStringLiteral("横屏")}));
}

void TestPlayer::playerReportsAMissingFile()
{
    QH_REQUIRE_PLAYBACK();
    QMediaPlayer player;
    QVideoSink sink;
    player.setVideoSink(&sink);
    player.setSource(QUrl(m_server->baseUrl() + QStringLiteral("media/missing.mp4")));
    int frames = 0;
    connect(&sink, &QVideoSink::videoFrameChanged, &sink, [&frames](const QVideoFrame &f) { frames += f.isValid(); });
    player.play();
    // A file the server does not have never shows a picture: once the
    // player has looked at it, it holds no video to show. (Qt's FFmpeg
    // backend calls such a source loaded, or even buffered, without an
    // error.)
    QH_TRY_VERIFY(player.error() != QMediaPlayer::NoError
                                 || (player.mediaStatus() != QMediaPlayer::NoMedia
                                     && player.mediaStatus() != QMediaPlayer::LoadingMedia),
                             qh::test::kCertainMs);
    QVERIFY(!player.hasVideo());
    QCOMPARE(player.duration(), 0);
    QCOMPARE(frames, 0);
    QCOMPARE(server().requests(QStringLiteral("/media/missing.mp4")).isEmpty(), false);
}

void TestPlayer::playerPageStartsAndStopsOnBack()
{
    auto *page = new QSNPlayerLiveViewController;
    m_stack->topPage()->presentPage(page, false);
    QVERIFY2(page->player(), "the media module loads with the player page");
    QCOMPARE(page->player()->source(), QSNPlayerLiveViewController::videoAddress());
    QVERIFY(page->videoWidget()->geometry() == page->rect());
    QMediaPlayer *player = page->player();
    QSignalSpy states(player, &QMediaPlayer::playbackStateChanged);
    QTest::mouseClick(page->backBtn(), Qt::LeftButton);
    QCOMPARE(player->playbackState(), QMediaPlayer::StoppedState);
    QTRY_VERIFY_WITH_TIMEOUT(!m_stack->topPage()->presentedPage(), 5000);
}

void TestPlayer::lifePageStripAndPause()
{
    auto *page = new QSNLifeViewController;
    m_stack->pushPage(page, false);
    // Setting the delegate told the page the first page at once.
    QCOMPARE(page->lastReportedPage(), 0);
    QSNLifeCommentView *strip = page->lifeCommentView();
    qh::ScrollView *pages = strip->collectionView();
    QCOMPARE(strip->item(0)->tableView()->numberOfRows(0), 20);
    const qreal w = pages->width();
    pages->setContentOffset(QPointF(w * 0.4, 0));
    QCOMPARE(page->lastReportedPage(), 0);
    pages->setContentOffset(QPointF(w * 0.6, 0));
    QCOMPARE(page->lastReportedPage(), 1);
    pages->setContentOffset(QPointF(0, 0));
    QCOMPARE(page->lastReportedPage(), 0);
    QCOMPARE(QSNLifeCommentView::pageForOffset(375, 375), 1);

    // A tap pauses, a second one resumes.
    page->videoTapped();
    QVERIFY(page->isPaused());
    QVERIFY(page->videoView()->isPaused());
    page->videoTapped();
    QVERIFY(!page->isPaused());
}

void TestPlayer::lifeVideoShowsProjectedFrames()
{
    QH_REQUIRE_PLAYBACK();
    auto *page = new QSNLifeViewController;
    m_stack->pushPage(page, false);
    PanoramaVideoView *video = page->videoView();
    QCOMPARE(video->geometry(), QRect(0, 0, 375, 200));
    QH_TRY_VERIFY(video->framesShown() > 3, qh::test::kCertainMs);
    QCOMPARE(video->currentView().size(), QSize(375, 200));
    // The sample's red mark sits in the middle of the picture: ahead. Its
    // background drifts through the colours with time and passes red with
    // little green, but never with little blue as well: the mark's own red.
    const auto ahead = [video] {
        const QColor seen = centre(video->currentView());
        return seen.red() > 200 && seen.green() < 60 && seen.blue() < 60;
    };
    QTRY_VERIFY_WITH_TIMEOUT(ahead(), 5000);
    qh::test::saveScreen(m_window, QStringLiteral("life_page"));
    // Turned away, the mark leaves the middle, frame after frame.
    video->turn(120, 10);
    QVERIFY(!ahead());
    const int shown = video->framesShown();
    QH_TRY_VERIFY(video->framesShown() > shown, qh::test::kCertainMs);
    QVERIFY(!ahead());
    qh::test::saveScreen(m_window, QStringLiteral("life_page_turned"));

}

void TestPlayer::lifeVideoStartsAgainOncePerEnd()
{
    QH_REQUIRE_PLAYBACK();
    auto *page = new QSNLifeViewController;
    m_stack->pushPage(page, false);
    QMediaPlayer *player = page->videoView()->player();
    int ends = 0;
    int backToStart = 0;
    qint64 last = 0;
    // The counting ends with this function: the page (and its player) may
    // still report while it goes.
    QObject counting;
    connect(player, &QMediaPlayer::mediaStatusChanged, &counting, [&](QMediaPlayer::MediaStatus status) {
        ends += status == QMediaPlayer::EndOfMedia;
    });
    connect(player, &QMediaPlayer::positionChanged, &counting, [&](qint64 ms) {
        backToStart += ms < 500 && last > player->duration() / 2;
        last = ms;
    });
    // Through the end once and well into the next round: playback runs on
    // the wall clock, and a loaded machine decodes a few seconds of it in a
    // minute or more.
    QVERIFY2(QTest::qWaitFor([&] { return ends >= 1 && backToStart >= 1 && player->position() > 1500; },
                             qh::test::kCertainMs),
             qPrintable(QStringLiteral("ends %1, back to the start %2, at %3 ms")
                            .arg(ends).arg(backToStart).arg(player->position())));
    // The end handling does not chase itself: the video got well into its
    // next round above, which a chase of seeks never lets it do, and each
    // seek back follows an end of its own. A starved main thread may have
    // let the video reach its end once more meanwhile: then its restart
    // may still be on its way.
    QVERIFY2(backToStart <= ends, qPrintable(QStringLiteral("ends %1, back to the start %2").arg(ends).arg(backToStart)));
    QTRY_COMPARE_WITH_TIMEOUT(player->playbackState(), QMediaPlayer::PlayingState, 10000);
}

void TestPlayer::overlaySendAndCancel()
{
    auto *page = new QSNLifeViewController;
    m_stack->pushPage(page, false);
    QTRY_VERIFY(page->isAppeared());
    QSNLifeInputView *overlay = QSNLifeInputView::shareView();

    QTest::mouseClick(page->inputCommentView()->inputTextButton(), Qt::LeftButton);
    QVERIFY(overlay->isVisible());
    QVERIFY(overlay->backgroundView());
    QVERIFY(!overlay->backgroundView()->image().isNull());
    QCOMPARE(overlay->inputBackgroundView()->height(), QSNLifeInputView::kPanelHeight);
    QVERIFY(!overlay->compeleteButton()->isEnabled());
    overlay->inputTextView()->insertPlainText(QStringLiteral("好看"));
    QVERIFY(overlay->compeleteButton()->isEnabled());
    qh::test::saveScreen(m_window, QStringLiteral("life_overlay"));
    overlay->inputTextView()->clear();
    QVERIFY(!overlay->compeleteButton()->isEnabled());

    int calls = 0;
    QString sent;
    auto block = [&](const QString &text) {
        ++calls;
        sent = text;
    };
    overlay->dimss();
    overlay->showInputViewInputCompelete(block);
    overlay->inputTextView()->insertPlainText(QStringLiteral("不发"));
    QTest::mouseClick(overlay->cancleButton(), Qt::LeftButton);
    QCOMPARE(calls, 0);
    QVERIFY(!overlay->isVisible());

    // A second showing starts empty with a fresh picture of the screen.
    overlay->showInputViewInputCompelete(block);
    QVERIFY(overlay->inputTextView()->toPlainText().isEmpty());
    overlay->inputTextView()->insertPlainText(QStringLiteral("发送这句"));
    QTest::mouseClick(overlay->compeleteButton(), Qt::LeftButton);
    QCOMPARE(calls, 1);
    QCOMPARE(sent, QStringLiteral("发送这句"));
    QVERIFY(overlay->inputTextView()->toPlainText().isEmpty());

    // A touch on the blurred backdrop closes without sending.
    overlay->showInputViewInputCompelete(block);
    QTest::mouseClick(overlay->backgroundView(), Qt::LeftButton, {}, QPoint(100, 50));
    QVERIFY(!overlay->isVisible());
    QCOMPARE(calls, 1);
}

void TestPlayer::overlayPhotoAndPreview()
{
    auto *page = new QSNLifeViewController;
    m_stack->pushPage(page, false);
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.png"));
    const QString second = dir.filePath(QStringLiteral("second.png"));
    QImage a(300, 200, QImage::Format_RGB32);
    a.fill(QColor(30, 160, 90));
    a.save(first);
    QImage b(200, 300, QImage::Format_RGB32);
    b.fill(QColor(40, 70, 200));
    b.save(second);
    TRKCache::sharedCache()->removeMemoryCacheDataForKey(QSNLifeImageView::kCacheKey);
    QVERIFY(!TRKCache::sharedCache()->containsMemoryObjectForKey(QSNLifeImageView::kCacheKey));

    QStringList picks{first, second};
    QSNLifeInputView::setAssetPicker([&picks](QWidget *) { return picks.isEmpty() ? QString() : picks.takeFirst(); });
    QSNLifeInputView *overlay = QSNLifeInputView::shareView();
    overlay->showInputViewInputCompelete([](const QString &) {});
    QTest::mouseClick(overlay->showPhotoButton(), Qt::LeftButton);
    QSNLifeImageView *thumb = overlay->lifeImageView();
    QVERIFY(thumb->isVisible());
    QCOMPARE(overlay->inputBackgroundView()->y(), 667 - 255);
    QCOMPARE(thumb->image().pixelColor(0, 0), QColor(30, 160, 90));
    QTRY_VERIFY_WITH_TIMEOUT(TRKCache::sharedCache()->containsMemoryObjectForKey(QSNLifeImageView::kCacheKey), 10000);
    qh::test::saveScreen(m_window, QStringLiteral("life_overlay_photo"));

    // A second photo shows in the thumbnail; the cached entry stays the first.
    QTest::mouseClick(overlay->showPhotoButton(), Qt::LeftButton);
    QCOMPARE(thumb->image().pixelColor(0, 0), QColor(40, 70, 200));
    QByteArray cached;
    TRKCache::sharedCache()->objectFormMemoryForKey(QSNLifeImageView::kCacheKey,
                                                    [&cached](const QVariant &o, const QString &) { cached = o.toByteArray(); });
    const QImage kept = QImage::fromData(cached, "JPEG");
    QVERIFY(!kept.isNull());
    QCOMPARE(kept.size(), QSize(300, 200));

    // The thumbnail opens the preview; "返回", "删除" and a tap close it.
    for (int way = 0; way < 3; ++way) {
        QTest::mouseClick(thumb->selectedImageButton(), Qt::LeftButton);
        QPointer<qh::NavigationStack> stack = qobject_cast<qh::NavigationStack *>(page->presentedPage());
        QVERIFY(stack);
        auto *preview = qobject_cast<PhotoViewController *>(stack->topPage());
        QVERIFY(preview);
        QCOMPARE(preview->avaratImage().pixelColor(0, 0), QColor(40, 70, 200));
        if (way == 0) {
            QTRY_VERIFY_WITH_TIMEOUT(stack->isAppeared(), 5000);
            QCOMPARE(stack->geometry().topLeft(), QPoint(0, 0));
            qh::test::saveScreen(m_window, QStringLiteral("life_photo_preview"));
            QTest::mouseClick(qobject_cast<QAbstractButton *>(preview->leftBarItem()), Qt::LeftButton);
        } else if (way == 1) {
            QTest::mouseClick(qobject_cast<QAbstractButton *>(preview->rightBarItem()), Qt::LeftButton);
        } else {
            QTest::mouseClick(preview, Qt::LeftButton, {}, QPoint(100, 300));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!page->presentedPage(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!stack, 5000);
    }
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestPlayer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_player.moc"
