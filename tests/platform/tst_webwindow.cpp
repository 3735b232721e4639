// The app's window when the first web page of a run arrives, on a real X
// display: the window must stay the one the user sees (no black gap, no
// window that is gone under a tap being delivered), and the page says that
// it loads meanwhile. Offscreen windows never change, so this test starts an
// Xvfb display of its own and skips where there is none.

#include "support/testsupport.h"
#include "support/webwaits.h"

#include "platform/views/appwindow.h"
#include "platform/views/page.h"
#include "platform/widgets/webview.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWindow>

#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace qh;

namespace {

// An X display of its own for the life of the test program.
class XvfbDisplay
{
public:
    XvfbDisplay()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The read end may be descriptor 3 itself: closed before 3 is made.
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char *args[] = {const_cast<char *>("Xvfb"), const_cast<char *>("-displayfd"), const_cast<char *>("3"),
                        const_cast<char *>("-screen"), const_cast<char *>("0"),
                        const_cast<char *>("1280x1024x24"), const_cast<char *>("-nolisten"),
                        const_cast<char *>("tcp"), nullptr};
        const int spawned = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, args, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (spawned != 0) {
            m_pid = -1;
            ::close(fds[0]);
            return;
        }
        // Xvfb writes its display number once it accepts clients.
        QByteArray number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number.append(c);
        ::close(fds[0]);
        if (!number.isEmpty())
            m_display = ":" + number;
    }
    ~XvfbDisplay()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    [[nodiscard]] QByteArray display() const { return m_display; }

private:
    pid_t m_pid = -1;
    QByteArray m_display;
};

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
private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X display (Xvfb) to show what a desktop window does");
    }

    void tapThatOpensTheFirstWebPageKeepsTheWindow()
    {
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
        QTRY_VERIFY_WITH_TIMEOUT(!web->isEngineStarting(), 120000);
        // The engine is there but its first page is not: the sign stays
        // over the white page until the page has come.
        QTRY_VERIFY_WITH_TIMEOUT(!held.isEmpty(), 120000);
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
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 120000);
        QTRY_VERIFY_WITH_TIMEOUT(!web->findChild<QWidget *>(QStringLiteral("qh_web_engine_starting")), 10000);
        QVERIFY(handle);
        QCOMPARE(window.winId(), id);
        // The picture shows the advert's words.
        QVERIFY(qh::test::pagePainted(web));
        qh::test::saveScreen(&window, QStringLiteral("webwindow_advert_page"));
    }

    // A later window: made ready for web pages from the start, too.
    void laterWindowKeepsItsHandleWhenAPageArrives()
    {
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
        web->loadHtml(QStringLiteral("<h1>第二页</h1>"));
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 60000);
        QVERIFY(handle);
        QCOMPARE(window.winId(), id);
    }
};

int main(int argc, char **argv)
{
    // The test environment asks for offscreen windows; this test needs real ones.
    XvfbDisplay xvfb;
    if (!xvfb.display().isEmpty()) {
        qputenv("DISPLAY", xvfb.display());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    WebView::setOffTheRecord(true);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestWebWindow tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_webwindow.moc"
