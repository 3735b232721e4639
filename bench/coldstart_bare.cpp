// The baseline of bench_coldstart: a bare QApplication + QMainWindow that
// ends once its first frame is on screen.
//
// The parts of what the app pays on a window system that has OpenGL come on
// top one by one: --share-gl asks for the GL context the web engine shares
// (before the application exists, as the app does), --gl-composition MODULE
// also composes the window through OpenGL, with the app's own composition
// module loaded and called as the app window calls it.
#include <QApplication>
#include <QLabel>
#include <QLibrary>
#include <QMainWindow>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Ends the program once its first frame is on screen: after the paint, when
// the frame painted has been flushed to the window (composed through
// OpenGL where the window is), which happens before the next turn.
void endOnceOnScreen()
{
    static bool ending = false;
    if (!ending) {
        ending = true;
        QMetaObject::invokeMethod(qApp, [] { std::_Exit(0); }, Qt::QueuedConnection);
    }
}

class EndAtFirstPaint : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            endOnceOnScreen();
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

int main(int argc, char **argv)
{
    const char *composition = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--share-gl") == 0)
            QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        else if (std::strcmp(argv[i], "--gl-composition") == 0 && i + 1 < argc)
            composition = argv[++i];
    }
    QApplication app(argc, argv);
    EndAtFirstPaint end;
    app.installEventFilter(&end);
    QMainWindow window;
    if (composition) {
        using Entry = void (*)(QWidget *window);
        QLibrary module(QString::fromLocal8Bit(composition));
        const auto compose = reinterpret_cast<Entry>(module.resolve("qh_gl_composition"));
        if (!compose) {
            std::fprintf(stderr, "coldstart_bare: %s\n", qPrintable(module.errorString()));
            return 4;
        }
        compose(&window);
    }
    window.setCentralWidget(new QLabel(QStringLiteral("青禾")));
    window.resize(375, 667);
    window.show();
    return app.exec();
}
