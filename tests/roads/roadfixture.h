#pragma once

// The whole app as a user meets it: the application delegate with every
// page registered as the `qinghe` program registers them, against the
// development server on loopback, in one window for the life of a test
// program. Roads are walked through that window only: taps at a point of
// the window (Qt finds the widget there, so a covered control cannot be
// tapped), wheel notches at a point, keys to the focused widget, and
// drags. Each stop is saved as a picture under <build>/screens/.

#include "support/devserverfixture.h"
#include "support/lastwords.h"
#include "support/testsupport.h"
#include "support/waits.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTemporaryDir>

#include <memory>

class AppStart;
class QSAppDelegate;
class QSNTabBarController;
class QWidget;

namespace qh {
class AppWindow;
class Page;
class ScrollView;
class TableView;
class WebView;
} // namespace qh

namespace qh::test {

class RoadFixture
{
public:
    // How long the app waits for a service request: far above what an
    // answer takes on a loaded machine.
    static constexpr int kRequestDeadlineMs = 60000;
    // ... and in a sweep's past-the-deadline case, short, so that the route
    // that never answers ends soon.
    static constexpr int kShortDeadlineMs = 2000;

    RoadFixture();
    ~RoadFixture();

public:
    // From initTestCase: the server, then the start the qinghe program
    // makes (AppStart: a fresh profile, the server's settings, the
    // profile's lock, the wiring), then the mark that the welcome pages
    // were seen. False when the server or the start failed.
    [[nodiscard]] bool prepare();
    // The same start as one run of a longer story, against the server
    // another process holds (its settings file) and on `profileDir`, which
    // outlives the run: what a later start of the program finds there. The
    // server is not this fixture's (server() is not to be called).
    [[nodiscard]] bool prepareOn(const QString &settingsFile, const QString &profileDir);
    // Starts the app (AppStart's launch), a function's bound begun as in
    // home(). Without `advert` the service has
    // no advertisement, so the tab bar shows at once.
    [[nodiscard]] bool launch(bool advert = false);
    // Starts the app and waits for its window only, whatever its first
    // page (the welcome pages of a first start).
    [[nodiscard]] bool launchToWindow();
    // Ends the app's run: the window and the one-per-run pages go. The
    // next launch() starts again as a later start does.
    void endRun();
    // From cleanupTestCase.
    void shutDown();
    // From init: the function (or row) begun now is bounded on its own
    // (see RoadTest); what the function before left has gone, whatever line it
    // failed at (its held routes answered and what they did done, every
    // modal wait, sheet, panel, alert and wait closed, the clock running),
    // logged out, server emptied, every stack back at its root, the first
    // tab selected, the record of messages empty.
    void home();
    // Every layer over the window closes: waits and messages, alerts, the
    // share panel, sheets and menus (by Esc, as a user closes them).
    void closeLayers();

    [[nodiscard]] dev::DevServer &server() { return m_server->server(); }
    [[nodiscard]] AppWindow *window() const;
    [[nodiscard]] static QSNTabBarController *tabs();
    [[nodiscard]] Page *topPage() const;
    [[nodiscard]] QString topClass() const;
    [[nodiscard]] int depth() const; // pages on the selected tab's stack

    // Widgets that show `text` (label, button or bar button text, exactly
    // or containing it, or the placeholder of an empty field) and can be
    // seen in the window: inside it, on the page in front (or the window's
    // own overlays), not hidden. What a field holds is not shown text.
    [[nodiscard]] QWidget *find(const QString &text, bool exact = false) const;
    [[nodiscard]] QList<QWidget *> findAll(const QString &text, bool exact = false) const;
    // A text field that can be seen and holds `text`.
    [[nodiscard]] QWidget *findField(const QString &text) const;
    // The text find() reads from `widget`.
    [[nodiscard]] static QString textOf(const QWidget *widget);
    // A button that shows exactly `text`, on top where it is.
    [[nodiscard]] QWidget *findButton(const QString &text) const;
    // A visible widget by its object name (bar buttons are named after
    // their picture).
    [[nodiscard]] QWidget *findNamed(const QString &objectName) const;
    // Turns the wheel over the list in front, a notch at a time towards its
    // end (or its top), until `text` shows whole; nullptr when it never does.
    QWidget *scrollTo(const QString &text, int maxNotches = 40, bool towardsTop = false, bool exact = false);
    // Some part of a widget showing `text` is what Qt finds at its place: it
    // is not hidden under another view (a page pushed over it). A message
    // lies over the whole window while it shows, so it is waited out first.
    [[nodiscard]] bool inSight(const QString &text) const;
    // Waits until `text` shows; nullptr after `timeout`.
    QWidget *waitFor(const QString &text, int timeout = 15000, bool exact = false);
    bool waitForPage(const QString &className, int timeout = 20000);
    // The picture the window shows now, under screens/roads_<name>.png.
    void shot(const QString &name);

    // A tap at a point of the window; the widget Qt finds there gets it.
    void tapAt(QPoint windowPos);
    // A tap on the middle of what `widget` shows. False (with a warning
    // naming what is there instead) when another widget covers that point.
    bool tap(QWidget *widget);
    bool tapText(const QString &text, int timeout = 15000, bool exact = false);
    bool tapTab(const QString &title);
    // The back button of the page in front: its bar's left item, or the
    // button at the top left of a page with a bar of its own.
    [[nodiscard]] QWidget *backButton() const;
    bool tapBack();
    // Wheel notches over a point of the window (positive: towards the top).
    void wheelAt(QPoint windowPos, int notches, Qt::Orientation orientation = Qt::Vertical);
    void wheelOver(QWidget *widget, int notches, Qt::Orientation orientation = Qt::Vertical);
    // A point over `list` itself (not over a row that scrolls on its own).
    [[nodiscard]] QPoint listPoint(ScrollView *list) const;
    // Wheel notches over the first list of the page in front, where the
    // pointer is over the list itself.
    void wheelList(int notches);
    // The wheel over that list comes to rest: the turn under way ends (a
    // pull past an edge is let go), so the next notch is a turn of its own,
    // as it is for a user whose hand has been elsewhere meanwhile. Without
    // it the list waits a moment of no notches to tell, and a test is faster.
    void restWheel();
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The window as a window manager hands it over, active, so that keys
    // sent through the window system go where the focus is; false when it
    // never becomes active.
    bool activate();
    // A key as the keyboard sends it: to the window, for whatever has the
    // focus (the test chooses no widget).
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // End pressed until `list` rests at its end (rows measured on the way
    // may lengthen it); false when it never gets there.
    bool toTheEnd(TableView *list);
    // Types into the focused field: ASCII as key clicks, other text as the
    // input method commits it.
    void type(const QString &text);
    // A finger drag through the window.
    void drag(QPoint from, QPoint to, int steps = 8);
    // Drag the page in front from the left edge: swipe back.
    void swipeBack();
    // Centre of a widget in window coordinates.
    [[nodiscard]] QPoint centreOf(QWidget *widget) const;

    // The web view of the page in front once its page has loaded (nullptr
    // after `timeout`).
    WebView *waitForWeb(int timeout = 60000);
    // Taps the link whose address contains `hrefPart` in the web view of
    // the page in front, where the page shows it (scrolled into view).
    bool tapLink(const QString &hrefPart);

    // Answers the next file dialog as a user does: the file's path pasted
    // into its name field, then Return. Arm it before the tap that opens
    // the dialog (the dialog holds that tap until it closes).
    void answerNextFileDialog(const QString &path);
    // A QR code picture of `text` in a temporary file; its path.
    QString qrPicture(const QString &text);

    // Logs in as the first sample user the way a user does: "我的",
    // "立即登录", number, password, "登录"; ends back on "我的".
    bool logIn(const QString &mobile = QStringLiteral("13800000000"),
               const QString &password = QStringLiteral("123456"));
    // From "我的" of a logged-in user: taps the private-message entry once
    // it shows (it comes with the badge configuration) and waits for the
    // message list to settle.
    bool openMessages();
    // From the tab bar: "我的", its settings button, the settings page
    // settled.
    bool openSettings();
    // From the tab bar: "首页", the row titled `title`, its article with the
    // page loaded; nothing when a step fails.
    WebView *openArticle(const QString &title);

    // What on screen says "wait": a spinner overlay, an animating activity
    // indicator, a refresh control that is loading, a busy text. Empty
    // when nothing does.
    [[nodiscard]] QStringList busy() const;
    // Waits until nothing says "wait" (generous: the machine may be loaded).
    bool waitIdle(int timeout = 30000);
    // Messages shown to the user so far: overlay messages and alerts.
    [[nodiscard]] int messagesShown() const;
    [[nodiscard]] QStringList messageTexts() const;
    // Visible table views of the page in front.
    [[nodiscard]] QList<TableView *> tables() const;
    // The rows `table` lists, in every section.
    [[nodiscard]] static int rowCount(TableView *table);

private:
    bool start(const QString &settingsFile, const QString &profileDir);
    // The function in progress may run for the function timeout from now,
    // where the run's watchdog is taken over (see RoadTest).
    void beginBound();
    void waitForMessageToGo();
    [[nodiscard]] bool visibleInWindow(QWidget *widget) const;

    std::unique_ptr<QTemporaryDir> m_profile;
    std::unique_ptr<DevServerFixture> m_server;
    std::unique_ptr<AppStart> m_start;
    std::unique_ptr<QTemporaryDir> m_files;
};

// A road test program: the app starts once for the whole program, and
// every test function sets out from home().
class RoadTest : public QObject, public RoadFixture
{
    Q_OBJECT

public:
    // Each function, and each row of a data-driven one, is bounded on its
    // own, from where it sets out (home(), or a launch()): QTest's watchdog
    // in Qt 6.4 keeps one deadline over rows that follow one another at
    // once, and a sweep's rows, each short, pass its 300 s together.
    RoadTest()
    {
        lastwords::takeOverWatchdog();
        lastwords::armWatchdog();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(prepare());
        QVERIFY(launch());
    }
    void init() { home(); }
    void cleanupTestCase() { shutDown(); }
};

} // namespace qh::test
