// The baseline of bench_coldstart: a bare QApplication + QMainWindow that
// ends once its first frame is on screen.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include <cstdlib>

namespace {
// Ends the program once its first frame is on screen: after the paint, when
// the frame painted has been flushed to the window, which happens before
// the next turn.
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
    QApplication app(argc, argv);
    EndAtFirstPaint end;
    app.installEventFilter(&end);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("青禾")));
    window.resize(375, 667);
    window.show();
    return app.exec();
}
