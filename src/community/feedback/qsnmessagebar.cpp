/*
 * Shows a short-lived coloured strip across the top of a window with a title and an optional
 * description, and keeps a process-wide list of every message asked for. showMessageWithTitle
 * records the message first, then finds a host window, deletes any strip still up, builds the new
 * one and schedules its deletion after 3000 ms. current() holds the strip on screen as a guarded
 * pointer, so currentBar returns null once the timer or the next show has deleted it. After
 * install, posting kShowNotification reaches the same path.
 */
#include "qsnmessagebar.h"

#include "platform/base/clock.h"
#include "platform/base/logging.h"
#include "platform/base/notificationcenter.h"
#include "platform/kits/kitjournal.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/label.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace QSNMessageBar {

namespace {

// A function-local static, created on first use and shared by showMessageWithTitle, history and
// clearHistory.
QList<Shown> &shownList()
{
    static QList<Shown> list;
    return list;
}

QPointer<QWidget> &current()
{
    static QPointer<QWidget> bar;
    return bar;
}

// Tries the given widget's top-level window, then the active window, then the first visible
// top-level widget; null when none qualifies.
QWidget *hostWindow(QWidget *window)
{
    if (window)
        return window->window();
    if (QWidget *active = QApplication::activeWindow())
        return active;
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget *top : tops) {
        if (top->isVisible())
            return top;
    }
    return nullptr;
}

} // namespace

void showMessageWithTitle(const QString &title, const QString &description, int type, QWidget *window)
{
    qh::KitJournal::noteStandIn("message bar");
    qh::KitJournal::record(QStringLiteral("messageBar.show %1").arg(type));
    // Recorded before the host check, so history also holds messages that found no window to
    // appear in.
    shownList().append({title, description, type});
    qCInfo(lcApp).noquote() << "message bar:" << title << description;
    QWidget *host = hostWindow(window);
    if (!host)
        return;
    // Keeps one strip on screen; current() is a QPointer, so it is null once the timer has removed
    // the old strip, and deleting null does nothing.
    delete current();
    auto *bar = new QWidget(host);
    bar->setObjectName(QStringLiteral("messageBar"));
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    // Type 1 and type 2 each get their own colour; every other value, 0 included, gets the third.
    const QColor colour = type == 1 ? QColor(76, 175, 80) : type == 2 ? QColor(66, 133, 244) : QColor(230, 74, 60);
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::WindowText, Qt::white);
    bar->setPalette(palette);
    auto *layout = new QVBoxLayout(bar);
    // The top margin clears the status bar height plus 6 points.
    layout->setContentsMargins(12, int(qh::ScreenMetrics::kStatusBarHeight) + 6, 12, 8);
    auto *titleLabel = new qh::Label(title, bar);
    QFont font = titleLabel->font();
    font.setPixelSize(15);
    font.setBold(true);
    titleLabel->setFont(font);
    titleLabel->setWordWrap(true);
    layout->addWidget(titleLabel);
    if (!description.isEmpty()) {
        auto *text = new qh::Label(description, bar);
        text->setWordWrap(true);
        layout->addWidget(text);
    }
    // Width follows the host at show time; height is what the layout asks for, so a description
    // adds rows.
    bar->setGeometry(0, 0, host->width(), bar->sizeHint().height());
    bar->show();
    bar->raise();
    current() = bar;
    QPointer<QWidget> weak(bar);
    // The weak pointer turns the callback into a no-op when a later show has already deleted this
    // strip.
    qh::Timer::singleShot(3000, bar, [weak] { delete weak.data(); });
}

void install()
{
    // The flag makes repeated calls add one observer; a call made before the application exists
    // does nothing and leaves the flag unset.
    static bool installed = false;
    QCoreApplication *app = QCoreApplication::instance();
    if (installed || !app)
        return;
    installed = true;
    // Missing keys give an empty title, an empty description and type 0; no window is passed, so
    // hostWindow picks one.
    qh::NotificationCenter::defaultCenter()->addObserver(app, kShowNotification, [](const qh::Notification &note) {
        showMessageWithTitle(note.userInfo.value(QStringLiteral("title")).toString(),
                             note.userInfo.value(QStringLiteral("description")).toString(),
                             note.userInfo.value(QStringLiteral("type")).toInt());
    });
}

QList<Shown> history()
{
    // Returns a copy, so a caller can keep it while later messages are appended.
    return shownList();
}

void clearHistory()
{
    shownList().clear();
}

QWidget *currentBar()
{
    return current();
}

} // namespace QSNMessageBar
