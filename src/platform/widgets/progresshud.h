#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace qh {

class Timer;

// The modal progress overlay: a dark rounded panel in the middle of a
// window with a spinner and a status text, or a check mark / cross / info
// mark with a message that hides itself after a while. One overlay per
// window; the static calls act on the host window's overlay. While it shows
// it covers the window, stays above whatever is added to it, and takes
// every touch; the last shown of it and the alerts and sheets is the one
// in front, for the keys as for the touch.
//
// The spinner and the ring are a modal wait: they have the keyboard, and
// the user may always leave them with Esc or back. Leaving ends the
// requests the wait stands for without an answer (the request layer hands
// each new request to adoptRequest(); one begun in the turn of the event
// loop that showed the wait, the tap that sent it, is the wait's own),
// unless they change data (keepRequestsWhenLeft()), and runs what the page
// asked to run then (whenLeft()), so that the page is as it was before the
// tap.
//
// Everything shown is recorded, so tests read lastMessage(), lastKind() and
// history(), and drive the self-hiding with qh::Clock.
class ProgressHud : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { None, Spinner, Success, Error, Info, Progress };
    Q_ENUM(Kind)

    struct Entry
    {
        Kind kind = Kind::None;
        QString text;
    };

    // Spinner with a status text (may be empty); stays until dismiss().
    static void show(const QString &status = {}, QWidget *window = nullptr);
    // Ring filling with `progress` (0..1) and a status text; stays.
    static void showProgress(double progress, const QString &status = {}, QWidget *window = nullptr);
    // Self-hiding messages.
    static void showSuccess(const QString &message, QWidget *window = nullptr);
    static void showError(const QString &message, QWidget *window = nullptr);
    static void showInfo(const QString &message, QWidget *window = nullptr);
    // Hides the overlay of `window` (or the host window); nothing if absent.
    static void dismiss(QWidget *window = nullptr);
    // Hides every overlay.
    static void dismissAll();

    // A request just begun: when a wait began in this same turn, it is
    // that wait's, and `end` ends it quietly if the user leaves the wait.
    static void adoptRequest(QObject *request, std::function<void()> end);
    // The wait `window` shows now stands for a request that changes data (a
    // post, an account made, a channel opened): leaving it hides the wait
    // but ends none of its requests, whose answers still come to the page,
    // and the page acts on them as the user who left would want. Ended
    // unanswered, a request the server had already taken would have
    // changed the data without the app ever knowing.
    static void keepRequestsWhenLeft(QWidget *window = nullptr);
    // Runs `left` (while `context` lives) when the user leaves the wait the
    // window shows now; never once that wait has ended another way.
    static void whenLeft(QObject *context, std::function<void()> left, QWidget *window = nullptr);
    // A request that changes data, adopted or not: no wait ends it when
    // the user leaves that wait.
    static void keepRequest(QObject *request);
    // Leaves the wait `window` shows now as Esc does; false when none shows.
    static bool leaveWait(QWidget *window = nullptr);
    // Whether `window` shows a wait (the spinner or the ring) now: the user
    // is in it, and a message shown now would end it.
    [[nodiscard]] static bool waitShows(QWidget *window = nullptr);
    // Runs `then` (while `context` lives) once no wait shows over `window`:
    // at once when none does, else when that overlay has gone, after the
    // message that may end the wait; what comes next for the user.
    static void afterWait(QObject *context, std::function<void()> then, QWidget *window = nullptr);
    [[nodiscard]] bool isWaiting() const { return m_kind == Kind::Spinner || m_kind == Kind::Progress; }

    // How long a self-hiding message stays, in milliseconds: longer texts
    // stay longer, within 1.5 to 5 seconds.
    [[nodiscard]] static int displayDuration(const QString &message);

    // The overlay of a window, made on first use; with no window at all, one
    // small top-level overlay of its own.
    [[nodiscard]] static ProgressHud *forWindow(QWidget *window);
    // What the host window shows now.
    [[nodiscard]] static bool isVisibleNow(QWidget *window = nullptr);
    [[nodiscard]] static Kind currentKind(QWidget *window = nullptr);

    // The record of everything shown, across windows.
    [[nodiscard]] static Entry lastEntry();
    [[nodiscard]] static QString lastMessage() { return lastEntry().text; }
    [[nodiscard]] static Kind lastKind() { return lastEntry().kind; }
    [[nodiscard]] static QList<Entry> history();
    static void clearHistory();

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] double progress() const { return m_progress; }

Q_SIGNALS:
    void shown(qh::ProgressHud::Kind kind, const QString &text);
    void hidden();
    // The user left a wait (Esc or back).
    void left();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    explicit ProgressHud(QWidget *window);
    void present(Kind kind, const QString &text, double progress);
    void hideNow();
    bool leave();
    void endWait();
    [[nodiscard]] QRectF panelRect() const;

    struct Adopted
    {
        QPointer<QObject> request;
        std::function<void()> end;
    };
    struct LeftAction
    {
        QPointer<QObject> context;
        std::function<void()> run;
    };
    QList<Adopted> m_requests;
    QList<LeftAction> m_leftActions;
    bool m_adopting = false;
    bool m_keepRequests = false;

    Kind m_kind = Kind::None;
    QString m_text;
    double m_progress = 0;
    int m_spinnerStep = 0;
    Timer *m_hideTimer = nullptr;
    Timer *m_spinTimer = nullptr;
};

} // namespace qh
