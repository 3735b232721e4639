// The app's window when the first web page of a run arrives, on a real X
// display: the window must stay the one the user sees (no black gap, no
// window that is gone under a tap being delivered), the X server shows the
// page in it, and the page says that it loads meanwhile. Offscreen windows
// never change, so this test starts an Xvfb display of its own and skips
// where there is none.

#include "support/childprocess.h"
#include "support/testsupport.h"
#include "support/webwaits.h"
#include "support/xvfbdisplay.h"

#include "platform/base/sessionbus.h"
#include "platform/base/clock.h"
#include "platform/views/appwindow.h"
#include "platform/views/navigationstack.h"
#include "platform/views/page.h"
#include "platform/widgets/webenginestart.h"
#include "platform/widgets/webview.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <csignal>
#include <optional>
#include <cstdlib>
#include <unistd.h>

using namespace qh;

namespace {

using qh::test::XvfbDisplay;

// What the X server shows of `widget`, whose window is on screen.
QImage onScreen(QWidget *widget)
{
    const QPoint at = widget->mapTo(widget->window(), QPoint(0, 0));
    return widget->screen()
        ->grabWindow(widget->window()->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage();
}

// The page's words on its white, as the X server shows them.
bool pageOnScreen(QWidget *view)
{
    const QImage shown = onScreen(view);
    return !shown.isNull() && qGray(shown.pixel(0, 0)) > 200 && qh::test::showsWords(shown);
}

// Stands for the launch advert: a tap on it opens a web page, made inside
// the release of the tap, as a page pushed from a tap handler is.
class AdvertPicture : public QWidget
{
public:
    using QWidget::QWidget;
    QPointer<WebView> opened;
    QUrl url;

protected:
    void mouseReleaseEvent(QMouseEvent *) override
    {
        // The old advert page built its container without a parent and
        // moved it into the window afterwards.
        auto *container = new QWidget;
        opened = new WebView(container);
        container->setParent(window());
        container->setGeometry(window()->rect());
        container->show();
        opened->setGeometry(container->rect());
        if (url.isValid())
            opened->loadUrl(url);
        else
            opened->loadHtml(QStringLiteral("<h1>青禾广告</h1><p>广告页面</p>"));
    }
};

} // namespace

class TestWebWindow : public QObject
{
    Q_OBJECT

    // A web page has been shown in this run: the engine is up.
    static inline bool s_pageShown = false;

    // The engine of this run is up: the first page of a run comes in a run
    // of its own, on this display, and the function passes when it does.
    static void inARunOfItsOwn()
    {
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QH_WEBWINDOW_DISPLAY"), qEnvironmentVariable("DISPLAY"));
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        qh::test::endsWithTest(run);
        run.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(QTest::currentTestFunction())});
        QVERIFY(run.waitForFinished(qh::test::kCertainMs));
        const QByteArray said = run.readAll();
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, said.right(6000).constData());
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X display (Xvfb) to show what a desktop window does");
    }

    void tapThatOpensTheFirstWebPageKeepsTheWindow()
    {
        if (s_pageShown) {
            inARunOfItsOwn();
            return;
        }
        s_pageShown = true;
        AppWindow window;
        auto *advert = new AdvertPicture(&window);
        advert->setGeometry(window.rect());
        advert->setAutoFillBackground(true);
        QPalette pal = advert->palette();
        pal.setColor(QPalette::Window, QColor(230, 120, 40));
        advert->setPalette(pal);
        window.makeKeyAndVisible();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const WId id = window.winId();
        QPointer<QWindow> handle = window.windowHandle();

        // The advert's page comes from a server that answers only when told.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QList<QPointer<QTcpSocket>> held;
        connect(&server, &QTcpServer::newConnection, &server, [&] {
            while (QTcpSocket *socket = server.nextPendingConnection())
                held.append(socket);
        });
        advert->url = QUrl(QStringLiteral("http://127.0.0.1:%1/advert.html").arg(server.serverPort()));

        QTest::mouseClick(advert, Qt::LeftButton, {}, advert->rect().center());
        QVERIFY(advert->opened);
        WebView *web = advert->opened;
        // The engine starts after the tap, with a sign that the page loads.
        QVERIFY(web->isEngineStarting());
        qh::test::saveScreen(&window, QStringLiteral("webwindow_engine_starting"));
        QSignalSpy finished(web, &WebView::didFinishLoad);
        QH_TRY_VERIFY(!web->isEngineStarting(), 120000);
        // The engine is there but its first page is not: the sign stays
        // over the white page until the page has come.
        QH_TRY_VERIFY(!held.isEmpty(), 120000);
        auto *sign = web->findChild<QWidget *>(QStringLiteral("qh_web_engine_starting"));
        QVERIFY(sign && sign->isVisible());
        QCOMPARE(sign->geometry(), web->rect());
        qh::test::saveScreen(&window, QStringLiteral("webwindow_first_page_loading"));
        const QByteArray page = QStringLiteral("<h1>青禾广告</h1><p>广告页面</p>").toUtf8();
        const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
                                  + QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
        auto answerAll = [&] {
            for (const QPointer<QTcpSocket> &socket : std::as_const(held)) {
                if (socket && socket->property("answered").isNull()) {
                    socket->setProperty("answered", true);
                    socket->write(answer);
                    socket->disconnectFromHost();
                }
            }
        };
        answerAll();
        connect(&server, &QTcpServer::newConnection, &server, answerAll);
        QH_TRY_VERIFY(!finished.isEmpty(), 120000);
        QTRY_VERIFY_WITH_TIMEOUT(!web->findChild<QWidget *>(QStringLiteral("qh_web_engine_starting")), 10000);
        QVERIFY(handle);
        QCOMPARE(window.winId(), id);
        // The picture shows the advert's words, and so does the screen.
        QVERIFY(qh::test::pagePainted(web));
        QTRY_VERIFY_WITH_TIMEOUT(pageOnScreen(web), 10000);
        const QString shot = qh::test::saveScreen(&window, QStringLiteral("webwindow_advert_page"));
        // Beside it, the window as the X server shows it.
        onScreen(&window).save(QFileInfo(shot).dir().filePath(QStringLiteral("webwindow_advert_page_on_screen.png")));
    }

    // The run's first web page on a page that slides in: the engine's
    // libraries load on a worker while it slides, and what the engine does
    // on the main thread (the GL context, the profile, the view) waits
    // until the slide has ended, so that the window never stands still
    // with a push half done. Qt says nothing of a GL context or attribute
    // set too late meanwhile (the app works without it).
    void firstPageWaitsForItsSlideToEnd()
    {
        if (s_pageShown) {
            inARunOfItsOwn();
            return;
        }
        s_pageShown = true;
        QTest::failOnWarning(QRegularExpression(QStringLiteral("AA_ShareOpenGLContexts|initialized from a plugin|"
                                                               "No suitable graphics backend|context creation failed")));
        // The slide stands still until the test moves the clock.
        Clock::instance()->setManual(true);
        const auto realClock = qScopeGuard([] { Clock::instance()->setManual(false); });
        AppWindow window;
        auto *stack = new NavigationStack(new Page);
        window.setRootPage(stack);
        window.makeKeyAndVisible();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *page = new Page;
        auto *web = new WebView(page);
        web->setGeometry(0, 0, 375, 559);
        web->loadHtml(QStringLiteral("<h1>青禾</h1><p>滑入的第一个网页。</p>"));
        QSignalSpy finished(web, &WebView::didFinishLoad);
        stack->pushPage(page, true);
        QVERIFY(stack->isTransitioning());
        QVERIFY(web->isEngineStarting());
        // The worker's end has been taken; then turns of the loop come, one
        // queued after the other, as many as the engine has parts: each
        // part had its turn, and waited.
        QH_TRY_VERIFY(!WebEngineStart::isLoading(), qh::test::kCertainMs);
        for (int part = 0; part < 4; ++part) {
            bool turned = false;
            QTimer::singleShot(0, this, [&turned] { turned = true; });
            QTRY_VERIFY(turned);
        }
        QVERIFY(stack->isTransitioning());
        QVERIFY(!WebEngineStart::isUp());
        QVERIFY(web->isEngineStarting());
        qh::test::saveScreen(&window, QStringLiteral("webwindow_first_page_sliding"));
        // The slide ends: the engine comes, and its page.
        Clock::instance()->advance(1000);
        QVERIFY(!stack->isTransitioning());
        QH_TRY_VERIFY(!web->isEngineStarting(), qh::test::kCertainMs);
        QH_TRY_VERIFY(!finished.isEmpty(), qh::test::kCertainMs);
        QVERIFY(qh::test::pagePainted(web));
        QTRY_VERIFY_WITH_TIMEOUT(pageOnScreen(web), 10000);
        qh::test::saveScreen(&window, QStringLiteral("webwindow_first_page_slid_in"));
    }

    // A later window: made ready for web pages from the start, too.
    void laterWindowKeepsItsHandleWhenAPageArrives()
    {
        s_pageShown = true;
        // An earlier window of the run has shown a web page (the engine is
        // up), whichever test showed one before.
        {
            AppWindow first;
            first.makeKeyAndVisible();
            QVERIFY(QTest::qWaitForWindowExposed(&first));
            auto *page = new WebView(&first);
            page->setGeometry(first.rect());
            page->show();
            QSignalSpy loaded(page, &WebView::didFinishLoad);
            page->loadHtml(QStringLiteral("<h1>第一页</h1>"));
            QH_TRY_VERIFY(!loaded.isEmpty(), qh::test::kCertainMs);
        }
        AppWindow window;
        window.makeKeyAndVisible();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const WId id = window.winId();
        QPointer<QWindow> handle = window.windowHandle();
        auto *web = new WebView(&window);
        QVERIFY(!web->isEngineStarting());
        web->setGeometry(window.rect());
        web->show();
        QSignalSpy finished(web, &WebView::didFinishLoad);
        web->loadHtml(QStringLiteral("<h1>第二页</h1><p>") + QStringLiteral("青禾自媒体的第二个网页。").repeated(12)
                      + QStringLiteral("</p>"));
        QH_TRY_VERIFY(!finished.isEmpty(), 60000);
        QVERIFY(handle);
        QCOMPARE(window.winId(), id);
        QVERIFY(qh::test::pagePainted(web));
        QTRY_VERIFY_WITH_TIMEOUT(pageOnScreen(web), 10000);
    }
};

int main(int argc, char **argv)
{
    // The test environment asks for offscreen windows; this test needs real ones.
    // A run started by this test uses the display it is given.
    const QByteArray given = qgetenv("QH_WEBWINDOW_DISPLAY");
    std::optional<XvfbDisplay> xvfb;
    if (given.isEmpty())
        xvfb.emplace();
    const QByteArray display = given.isEmpty() ? xvfb->display() : given;
    if (!display.isEmpty()) {
        qputenv("DISPLAY", display);
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    // What a real display makes Qt keep for the user (the shader cache)
    // goes with this program, not under HOME. Static: QTest's -functions
    // and -help end the program with exit().
    // Its windows ask for the session bus as the app's do.
    qh::SessionBus::launchNone();
    static QTemporaryDir caches;
    if (caches.isValid())
        qputenv("XDG_CACHE_HOME", QFile::encodeName(caches.path()));
    WebView::setOffTheRecord(true);
    QApplication app(argc, argv);
    TestWebWindow tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_webwindow.moc"
