// Quitting with Ctrl+Q while an article's web page is open: the program
// ends cleanly and the web engine does not warn that the web profile went
// before a page still using it ("Release of profile requested but
// WebEnginePage still not deleted"). The app runs in a child process, so
// that everything it leaves at the end goes as the program's does: the
// window stays until the process ends, as the qinghe program leaves it.

#include "support/childprocess.h"
#include "roadfixture.h"

#include "platform/widgets/webview.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char *kChildArgument = "--quit-with-a-web-page";

void say(const char *text)
{
    std::fprintf(stderr, "tst_quit: %s\n", text);
    std::fflush(stderr);
}

// The test's own server and fixture are left running on purpose (see
// below): the program ends without tearing them down under their threads.
[[noreturn]] void end(int code, const char *text)
{
    say(text);
    std::_Exit(code);
}

// The user's road: "首页", a feed row, its article's web page; then Ctrl+Q.
int quitWithAWebPage(int argc, char **argv)
{
    int code = 0;
    {
        QApplication app(argc, argv);
        // Left to the end of the process with the window it shows; its
        // server's thread with it.
        auto *road = new qh::test::RoadFixture;
        if (!road->prepare() || !road->launch())
            end(3, "the app did not start");
        if (!road->tapTab(QStringLiteral("首页")) || !road->waitForPage(QStringLiteral("QSNFoundViewController")))
            end(3, "no \"首页\"");
        QWidget *row = road->scrollTo(QStringLiteral("本地科技企业发布新一代智能家居平台"));
        if (!row || !road->tap(row) || !road->waitForPage(QStringLiteral("QSNTextContentsViewController")))
            end(3, "the article did not open");
        if (!road->waitForWeb())
            end(3, "the article's web page did not load");
        road->shot(QStringLiteral("quit_with_a_web_page"));
        say("a web page is open; Ctrl+Q");
        QTimer::singleShot(0, &app, [road] { road->key(Qt::Key_Q, Qt::ControlModifier); });
        code = QApplication::exec();
        say("the event loop has ended");
    }
    end(code, "the application object is gone");
}

} // namespace

class TestQuit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ctrlQWithAWebPageOpen()
    {
        // Whatever the child leaves in its temporary folders goes with this one.
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), temp.path());
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        qh::test::endsWithTest(app);
        app.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildArgument)});
        // The child bounds each of its own steps; this bound ends the test at
        // its line, before the watchdog would.
        QVERIFY(app.waitForFinished(240000));
        const QString log = QString::fromLocal8Bit(app.readAll());
        QVERIFY2(app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0, qPrintable(log.right(6000)));
        QVERIFY2(log.contains(QStringLiteral("tst_quit: a web page is open")), qPrintable(log.right(6000)));
        QVERIFY2(log.contains(QStringLiteral("tst_quit: the application object is gone")), qPrintable(log.right(6000)));
        QVERIFY2(!log.contains(QStringLiteral("WebEnginePage still not deleted")), qPrintable(log.right(6000)));
        QVERIFY2(!log.contains(QStringLiteral("Sanitizer")), qPrintable(log.right(6000)));
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], kChildArgument) == 0)
        return quitWithAWebPage(argc, argv);
    QApplication app(argc, argv);
    TestQuit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quit.moc"
