// Cold start: the app from process start to the first paint of its tab
// bar, against a bare QApplication + QMainWindow program to its first paint
// (coldstart_bare). Both run as fresh processes on the offscreen platform;
// the ratio of the two is printed at the end.
//
// The app runs as this same program started with --child-app (it links
// every library the app links and registers the app's pages), on a new
// profile whose welcome pages were already seen, so the launch
// advertisement is asked for. A small server in this process answers every
// request with an empty advertisement list, so the advertisement closes as
// soon as its reply is in (with no reply it would wait its 4 seconds).
//
// --child-bare-webengine runs the bare program with the web engine module
// loaded, which shows what the app pays when its first web page loads it.
#include "account/accountpages.h"
#include "community/communitypages.h"
#include "community/feedback/communityfeedbackpages.h"
#include "community/messages/communitymessagepages.h"
#include "feed/feedpages.h"
#include "feed/search/searchpages.h"
#include "live/livepages.h"
#include "platform/base/appconfig.h"
#include "platform/base/appstateevents.h"
#include "platform/base/profile.h"
#include "platform/base/userdefaults.h"
#include "platform/kits/phoneapplication.h"
#include "platform/views/tabbar.h"
#include "platform/widgets/keyboardevents.h"
#include "platform/widgets/webview.h"
#include "reading/readingpages.h"
#include "shell/qsappdelegate.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

class EndAtFirstPaint : public QObject
{
public:
    explicit EndAtFirstPaint(bool tabBarOnly)
        : m_tabBarOnly(tabBarOnly)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && (!m_tabBarOnly || qobject_cast<qh::TabBar *>(watched)))
            std::_Exit(0);
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_tabBarOnly;
};

int childApp(int argc, char **argv, const QString &profile, const QString &port)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    qh::KeyboardEvents::install();
    // The pages the app registers before it launches.
    registerAccountPages();
    qh::AppStateEvents::install();
    qh::Profile::setRoot(profile);
    registerReadingPages();
    registerSearchPages();
    registerCommunityPages();
    registerCommunityMessagePages();
    registerFeedPages();
    registerCommunityFeedbackPages();
    registerLivePages();
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    for (const char *key : {"service/content", "service/account", "service/appweb", "service/probe"})
        qh::AppConfig::instance().setValue(QString::fromLatin1(key), base);
    // Welcome pages already seen: this start asks for the advertisement.
    qh::UserDefaults::standard()->setValue(QStringLiteral("QSNWelcomeViewControllerFristStartKey"),
                                           QStringLiteral("QSNWelcomeViewControllerFristStartKey"));
    EndAtFirstPaint end(true);
    app.installEventFilter(&end);
    qh::PhoneApplication *phone = qh::PhoneApplication::sharedApplication();
    QSAppDelegate delegate;
    phone->setDelegate(&delegate);
    phone->launch({}, {});
    return app.exec();
}

int childBareWithWebEngine(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // What the app pays when its first web page loads the engine.
    if (!qh::WebView::engineAvailable())
        return 1;
    EndAtFirstPaint end(false);
    app.installEventFilter(&end);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("青禾")));
    window.resize(375, 667);
    window.show();
    return app.exec();
}

QString &selfPath()
{
    static QString path;
    return path;
}

// Answers every request with an empty advertisement list, on a thread of
// its own (the benchmark's thread waits for the child).
class EmptyAdvertServer : public QThread
{
public:
    quint16 start()
    {
        m_server.listen(QHostAddress::LocalHost);
        const quint16 port = m_server.serverPort();
        m_server.moveToThread(this);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
        QThread::start();
        return port;
    }
    ~EmptyAdvertServer() override
    {
        quit();
        wait();
    }

private:
    static void serve(QTcpSocket *socket)
    {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto seen = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, seen] {
            *seen += socket->readAll();
            const qsizetype end = seen->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            qsizetype length = 0;
            for (const QByteArray &line : seen->left(end).split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            if (seen->size() < end + 4 + length)
                return;
            const QByteArray body = R"({"errcode":0,"errmsg":"成功","ads":[]})";
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
};

quint16 &servicePort()
{
    static quint16 port = 0;
    return port;
}

// Failed runs by benchmark, named in the ratio lines.
std::map<std::string, QStringList> &failedRuns()
{
    static std::map<std::string, QStringList> runs;
    return runs;
}

// A run that fails (no clean end within 60 s) is named and its time still
// counts, so the ratio is printed whatever happened; the ratio line says
// how many runs failed.
void runChild(benchmark::State &state, const std::string &name, const QString &program, const QStringList &arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false;*.info=false;*.warning=false"));
    int run = 0;
    for (auto _ : state) {
        QTemporaryDir profile;
        QStringList args = arguments;
        args.replaceInStrings(QStringLiteral("@PROFILE@"), profile.path());
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        child.start(program, args);
        ++run;
        QString failure;
        if (!child.waitForFinished(60000)) {
            failure = child.error() == QProcess::FailedToStart ? QStringLiteral("could not start")
                                                               : QStringLiteral("did not end within 60 s");
            child.kill();
            child.waitForFinished();
        } else if (child.exitStatus() != QProcess::NormalExit) {
            failure = QStringLiteral("crashed");
        } else if (child.exitCode() != 0) {
            failure = QStringLiteral("exit code %1").arg(child.exitCode());
        }
        if (!failure.isEmpty()) {
            failedRuns()[name] << QStringLiteral("run %1: %2").arg(run).arg(failure);
            std::fprintf(stderr, "%s run %d failed: %s\n", name.c_str(), run, qPrintable(failure));
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
}

void BM_ColdStartBare(benchmark::State &state)
{
    runChild(state, "BM_ColdStartBare", QCoreApplication::applicationDirPath() + QStringLiteral("/coldstart_bare"), {});
}
BENCHMARK(BM_ColdStartBare)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_ColdStartBareWithWebEngine(benchmark::State &state)
{
    runChild(state, "BM_ColdStartBareWithWebEngine", selfPath(), {QStringLiteral("--child-bare-webengine")});
}
BENCHMARK(BM_ColdStartBareWithWebEngine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_ColdStartApp(benchmark::State &state)
{
    runChild(state, "BM_ColdStartApp", selfPath(),
             {QStringLiteral("--child-app"), QStringLiteral("@PROFILE@"), QString::number(servicePort())});
}
BENCHMARK(BM_ColdStartApp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--child-app") == 0)
        return childApp(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc >= 2 && std::strcmp(argv[1], "--child-bare-webengine") == 0)
        return childBareWithWebEngine(argc, argv);

    QCoreApplication app(argc, argv);
    selfPath() = QCoreApplication::applicationFilePath();
    EmptyAdvertServer server;
    servicePort() = server.start();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto ratio = [&](const char *subject, const char *baseline) {
        const auto s = reporter.times.find(subject);
        const auto b = reporter.times.find(baseline);
        if (s == reporter.times.end() || b == reporter.times.end() || b->second <= 0)
            return;
        QStringList failed;
        for (const char *name : {subject, baseline}) {
            const std::string key = std::string(name).substr(0, std::string(name).find('/'));
            for (const auto &[benchmark, runs] : failedRuns()) {
                if (benchmark.rfind(key + '/', 0) == 0 || benchmark == key)
                    for (const QString &r : runs)
                        failed << QString::fromStdString(key) + QLatin1Char(' ') + r;
            }
        }
        std::printf("ratio %-48s / %-22s = %.2f%s%s\n", subject, baseline, s->second / b->second,
                    failed.isEmpty() ? "" : "; failed runs (their times count): ",
                    qPrintable(failed.join(QStringLiteral(", "))));
    };
    ratio("BM_ColdStartApp/iterations:15/manual_time", "BM_ColdStartBare/iterations:15/manual_time");
    ratio("BM_ColdStartBareWithWebEngine/iterations:15/manual_time", "BM_ColdStartBare/iterations:15/manual_time");
    return 0;
}
