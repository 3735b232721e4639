// The baseline of bench_coldstart: a bare QApplication + QMainWindow that
// ends the moment its window is first painted.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include <cstdlib>

namespace {
class EndAtFirstPaint : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            std::_Exit(0);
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
