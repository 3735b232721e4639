// The baseline of bench_startup: a bare QApplication + QMainWindow showing a
// 1,000-row QListWidget, which ends once its rows are first painted.
#include <QApplication>
#include <QListWidget>
#include <QMainWindow>

#include <cstdlib>

namespace {
class EndAtFirstRowPaint : public QObject
{
public:
    explicit EndAtFirstRowPaint(QWidget *viewport)
        : m_viewport(viewport)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched == m_viewport)
            std::_Exit(0);
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_viewport;
};
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    auto *list = new QListWidget;
    for (int i = 0; i < 1000; ++i)
        list->addItem(QStringLiteral("第 %1 行 青禾自媒体").arg(i + 1));
    window.setCentralWidget(list);
    EndAtFirstRowPaint end(list->viewport());
    app.installEventFilter(&end);
    window.resize(375, 667);
    window.show();
    return app.exec();
}
