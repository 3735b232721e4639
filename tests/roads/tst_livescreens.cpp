// The full-screen live pages as a user reaches them: watching from the
// live list of "首页", starting a broadcast from "我的" (the form, then on
// air). They hide the status bar, and their floating buttons (close, camera,
// share, flip, the badge "正在直播") sit whole in the
// window, where the user taps them, and show whole on the screen, where the
// user sees them: the program draws on an X display of its own (Xvfb), a
// window manager frames the window with its title bar as on a desktop, and
// the screen's pixels are read.

#include "sweep.h"

#include "../live/tst_live_rtmp.h"

#include "support/xvfbdisplay.h"

#include "live/start/qsnstartliveview.h"
#include "platform/base/profile.h"
#include "platform/base/sessionbus.h"
#include "live/start/qsnstartliveviewcontroller.h"
#include "live/watch/qsliveviewcontroller.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <optional>

using qh::test::SweepFixture;

namespace {
// The program's own display, when Xvfb could be started.
std::optional<qh::test::XvfbDisplay> &xvfb()
{
    static std::optional<qh::test::XvfbDisplay> display;
    return display;
}

// One RTMP server for the run, gone before the application object.
qh::test::RtmpServer *rtmp()
{
    static qh::test::RtmpServer *server = [] {
        auto *made = new qh::test::RtmpServer;
        qAddPostRoutine([] { delete rtmp(); });
        return made;
    }();
    return server;
}
} // namespace

class TestLiveScreens : public SweepFixture
{
    Q_OBJECT

    // `button` lies whole in the window, at `top` points below its top
    // edge, and is what Qt finds at its middle.
    void sitsWhole(QWidget *button, int top, const char *what)
    {
        if (QTest::currentTestFailed())
            return; // one place told wrong is enough
        QVERIFY2(button && button->isVisible(), what);
        const QRect inWindow(button->mapTo(window(), QPoint(0, 0)), button->size());
        QVERIFY2(window()->rect().contains(inWindow),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                .arg(QLatin1String(what))
                                .arg(inWindow.x())
                                .arg(inWindow.y())
                                .arg(inWindow.width())
                                .arg(inWindow.height())));
        QCOMPARE(inWindow.top(), top);
        QWidget *hit = window()->childAt(inWindow.center());
        QVERIFY2(hit == button || button->isAncestorOf(hit), what);
        showsWhole(inWindow, what);
    }

    // What the window means to show at `inWindow` is what the screen shows
    // there, inside the screen: nothing of it drawn elsewhere or cut.
    void showsWhole(const QRect &inWindow, const char *what)
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            qInfo("%s: no X display here; its screen pixels go unchecked", what);
            return;
        }
        // Placed and framed by the window manager, title bar above it.
        QVERIFY2(xvfb() && xvfb()->hasWindowManager(),
                 "openbox is not running on the test's display (scripts/install-deps.sh installs it)");
        QTRY_VERIFY2_WITH_TIMEOUT(window()->windowHandle()->frameMargins().top() > 0, what, 15000);
        QScreen *screen = window()->screen();
        const QRect onScreen(window()->mapToGlobal(inWindow.topLeft()), inWindow.size());
        QVERIFY2(screen->geometry().contains(onScreen), what);
        // The screen follows the window's picture once the page has drawn
        // (the web page under the button may still be coming in).
        QImage seen;
        QImage meant;
        const auto same = [&] {
            meant = window()->grab(inWindow).toImage().convertToFormat(QImage::Format_RGB32);
            seen = screen->grabWindow(0, onScreen.x(), onScreen.y(), onScreen.width(), onScreen.height())
                       .toImage()
                       .convertToFormat(QImage::Format_RGB32);
            return seen.size() == meant.size() && differingPixels(seen, meant) == 0;
        };
        const bool shown = QTest::qWaitFor(same, 15000);
        // The window as the screen shows it, beside the window's own picture.
        const QString meantPath =
            qh::test::saveScreen(window(), QStringLiteral("roads_live_screen_%1_meant").arg(QLatin1String(what)));
        const QRect windowOnScreen(window()->mapToGlobal(QPoint(0, 0)), window()->size());
        screen->grabWindow(0, windowOnScreen.x(), windowOnScreen.y(), windowOnScreen.width(), windowOnScreen.height())
            .save(QString(meantPath).replace(QStringLiteral("_meant.png"), QStringLiteral("_seen.png")));
        QVERIFY2(shown, qPrintable(QStringLiteral("%1: %2 of its pixels on the screen differ from the window's")
                                       .arg(QLatin1String(what))
                                       .arg(seen.size() == meant.size() ? differingPixels(seen, meant) : -1)));
        // An icon, not an empty place: light and dark pixels both.
        int light = 0;
        int dark = 0;
        for (int y = 0; y < seen.height(); ++y) {
            for (int x = 0; x < seen.width(); ++x) {
                const int grey = qGray(seen.pixel(x, y));
                light += grey > 200;
                dark += grey < 120;
            }
        }
        QVERIFY2(light > 20 && dark > 20, what);
    }

    // Logged in, the start-live form from 我的's "直播"; null when the road
    // failed. Typed keys go to the window that has the keyboard.
    void openStartLive(QSNStartLiveViewController *&start)
    {
        start = nullptr;
        QVERIFY(activate());
        QVERIFY(logIn());
        qh::ProgressHud::dismissAll();
        QVERIFY(tapText(QStringLiteral("直播"), 15000, true));
        QVERIFY(waitForPage(QStringLiteral("QSNStartLiveViewController")));
        start = qobject_cast<QSNStartLiveViewController *>(topPage());
    }

    static int differingPixels(const QImage &a, const QImage &b)
    {
        int differing = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                // Rounding in the composition, not a picture moved.
                differing += qAbs(qRed(p) - qRed(q)) > 8 || qAbs(qGreen(p) - qGreen(q)) > 8
                    || qAbs(qBlue(p) - qBlue(q)) > 8;
            }
        }
        return differing;
    }

private Q_SLOTS:
    void watchPageButtonsSitWhole()
    {
        qh::test::atLiveList(*this);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(tapText(QStringLiteral("地铁三号线首发直击"), 15000, true));
        QVERIFY(waitForPage(QStringLiteral("QSLiveViewController")));
        auto *watch = qobject_cast<QSLiveViewController *>(topPage());
        QVERIFY(watch);
        QTRY_VERIFY_WITH_TIMEOUT(watch->isAppeared(), 15000);
        // The broadcast's page under the buttons, drawn.
        QVERIFY(waitForWeb(60000));
        shot(QStringLiteral("live_watch_in_window"));
        sitsWhole(watch->backBtn(), 16, "close");
        sitsWhole(watch->shareBtn(), 16, "share");
    }

    void startPageButtonsSitWhole()
    {
        QSNStartLiveViewController *start = nullptr;
        openStartLive(start);
        QVERIFY(start);
        QTRY_VERIFY_WITH_TIMEOUT(start->isAppeared(), 15000);
        shot(QStringLiteral("live_start_in_window"));
        sitsWhole(start->startView()->backBtn, 16, "close");
        sitsWhole(start->startView()->cameraBtn, 16, "camera");
    }

    // On air: the badge "正在直播" and the close button at the top, flip and
    // share at the bottom right.
    void onAirButtonsSitWhole()
    {
        // nginx with its RTMP module comes with the project's packages.
        QVERIFY2(rtmp()->isReady(), qPrintable(rtmp()->problem()));
        server().setRtmpBase(rtmp()->pushBase());
        QSNStartLiveViewController *start = nullptr;
        openStartLive(start);
        QVERIFY(start);
        QVERIFY(tapText(QStringLiteral("给直播写个标题吧")));
        type(QStringLiteral("abc"));
        QVERIFY(tap(findButton(QStringLiteral("开始直播"))));
        QVERIFY(waitFor(QStringLiteral("正在直播"), 20000, true));
        // Closed with the test, as the user closes it: the push ends.
        auto close = qScopeGuard([this] {
            if (QWidget *button = findNamed(QStringLiteral("liveCloseButton")); button && tap(button)) {
                QTRY_VERIFY_WITH_TIMEOUT(findButton(QStringLiteral("确定")), 15000);
                QVERIFY(tap(findButton(QStringLiteral("确定"))));
                QVERIFY(waitForPage(QStringLiteral("QSNMyViewController")));
            }
        });
        shot(QStringLiteral("live_on_air_in_window"));
        sitsWhole(start->topView(), 16, "badge");
        sitsWhole(start->backBtn(), 16, "close_on_air");
        const int h = window()->height();
        sitsWhole(start->bottomShareBtn(), h - 115, "share_on_air");
        sitsWhole(start->bottomSwitchCameraBtn(), h - 60, "flip");
    }
};

int main(int argc, char **argv)
{
    // The test environment asks for offscreen windows; this test shows its
    // pages on a display of its own where there is one.
    xvfb().emplace();
    if (!xvfb()->display().isEmpty()) {
        qputenv("DISPLAY", xvfb()->display());
        qputenv("QT_QPA_PLATFORM", "xcb");
        xvfb()->startWindowManager();
    }
    // What the GL driver and Qt keep for the user (shader caches) goes with
    // this program, as the app keeps it in its profile. Static: QTest's
    // -functions and -help end the program with exit().
    // Its windows ask for the session bus as the app's do.
    qh::SessionBus::launchNone();
    static QTemporaryDir caches;
    if (caches.isValid())
        qh::Profile::keepLibraryCachesIn(caches.path());
    QApplication app(argc, argv);
    TestLiveScreens test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_livescreens.moc"
