// The baseline of bench_firstpage: a bare window that makes its first
// QWebEngineView as a plain Qt program does (the engine linked, its pages
// drawn by Qt Quick's software renderer as the app draws them), a while
// after the window is on screen, and loads the page it is given. Prints the
// main-thread CPU time from the view's making to the page's load end and
// the longest main-thread CPU stretch between two turns of the loop meanwhile;
// then the same for a later page in a view of its own (the engine up).
//
//   firstpage_bare URL SETTLE_MS
#include "heartbeat.h"

#include <QApplication>
#include <QEventLoop>
#include <QQuickWindow>
#include <QTimer>
#include <QWebEngineView>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    const QUrl url(QString::fromLocal8Bit(argv[1]));
    const int settleMs = QByteArray(argv[2]).toInt();
    QWidget window;
    window.resize(375, 667);
    window.show();
    QEventLoop loop;
    QTimer::singleShot(settleMs, &loop, &QEventLoop::quit);
    loop.exec();

    Heartbeat beat;
    beat.start();
    const qint64 cpuFrom = Heartbeat::threadCpuNs();
    auto *view = new QWebEngineView(&window);
    view->setGeometry(window.rect());
    view->show();
    bool ok = false;
    QObject::connect(view, &QWebEngineView::loadFinished, &loop, [&](bool success) {
        ok = success;
        loop.quit();
    });
    view->load(url);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    const double cpuMs = double(Heartbeat::threadCpuNs() - cpuFrom) / 1e6;
    beat.stopMs();
    if (!ok)
        return 1;
    // A later page in a view of its own, the engine up.
    delete view;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
    const qint64 laterFrom = Heartbeat::threadCpuNs();
    auto *later = new QWebEngineView(&window);
    later->setGeometry(window.rect());
    later->show();
    ok = false;
    QObject::connect(later, &QWebEngineView::loadFinished, &loop, [&](bool success) {
        ok = success;
        loop.quit();
    });
    later->load(url);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    const double laterMs = ok ? double(Heartbeat::threadCpuNs() - laterFrom) / 1e6 : -1;
    std::printf("cpu_ms=%.3f stretch_ms=%.3f later_cpu_ms=%.3f\n", cpuMs, beat.busyMs(), laterMs);
    std::fflush(stdout);
    // The engine's teardown is not measured.
    std::_Exit(0);
}
