#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

#include <QWidget>

namespace qh {

class AlertView;

// Delegate-style receiver of an alert's answer. When the delegate is also a
// QObject, the alert holds it weakly and skips it once it is gone.
class AlertViewDelegate
{
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertView(AlertView *alert, int buttonIndex) = 0;
};

// A modal alert laid over a window: optional title and message, a cancel
// button (index 0 when given) and further buttons numbered after it. The
// answer goes once to the handler, the delegate and the clicked() signal,
// then the alert closes and deletes itself later.
//
// Tests read and answer alerts without a person: AlertView::lastShown(),
// visibleAlerts(), buttonTitles(), pressButton(index).
class AlertView : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(int buttonIndex)>;

    AlertView(const QString &title, const QString &message,
              const QString &cancelButtonTitle = {},
              const QStringList &otherButtonTitles = {},
              QObject *parent = nullptr);
    ~AlertView() override;

    // Adds a button at the end; returns its index.
    int addButton(const QString &title);
    [[nodiscard]] int cancelButtonIndex() const { return m_cancelIndex; } // -1: none
    // The button that destroys something, drawn in red (-1: none).
    void setDestructiveButtonIndex(int index) { m_destructiveIndex = index; }
    [[nodiscard]] int destructiveButtonIndex() const { return m_destructiveIndex; }
    [[nodiscard]] int numberOfButtons() const { return int(m_buttons.size()); }
    [[nodiscard]] QString buttonTitle(int index) const { return m_buttons.value(index); }
    [[nodiscard]] QStringList buttonTitles() const { return m_buttons; }
    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QString message() const { return m_message; }

    // An integer the owner uses to tell its alerts apart.
    void setTag(int tag) { m_tag = tag; }
    [[nodiscard]] int tag() const { return m_tag; }

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    void setDelegate(AlertViewDelegate *delegate);

    // Shows the alert over `window` (or the host window) and returns at once.
    // An alert shown this way deletes itself after it closes.
    void show(QWidget *window = nullptr);
    // Shows the alert and waits in a local event loop until it is answered;
    // returns the pressed index (-1 if the alert was dismissed unanswered).
    // The alert is not deleted; the caller owns it.
    int exec(QWidget *window = nullptr);
    // Closes without an answer; nobody is told.
    void dismiss();

    [[nodiscard]] bool isVisible() const { return m_visible; }
    // The widget laid over the window while the alert shows (for pictures).
    [[nodiscard]] QWidget *widget() const { return m_overlay; }

    // Answers the alert as if the button had been tapped. Out-of-range
    // indexes and alerts no longer showing are ignored; returns whether the
    // press was taken.
    bool pressButton(int index);
    bool pressButton(const QString &title);

    // Convenience: a one-shot alert with a handler, shown at once.
    static AlertView *show(const QString &title, const QString &message,
                           const QString &cancelButtonTitle,
                           const QStringList &otherButtonTitles,
                           Handler handler = {}, QWidget *window = nullptr);

    // The alert shown last (null once it is deleted) and all that show now.
    [[nodiscard]] static AlertView *lastShown();
    [[nodiscard]] static QList<AlertView *> visibleAlerts();

    // What the last shown alert said and how it was answered; stays readable
    // after the alert itself is gone.
    struct Record
    {
        QString title;
        QString message;
        QStringList buttons;
        int cancelIndex = -1;
        int answer = -1; // -1: not answered (yet)
        int tag = 0;
    };
    [[nodiscard]] static Record lastRecord();
    [[nodiscard]] static int shownCount(); // alerts shown since the start
    // Characters the alerts' texts have laid out since the start: a paint
    // or a height query costs none once its width has been laid out.
    [[nodiscard]] static qint64 laidOutCharacters();

Q_SIGNALS:
    void clicked(int buttonIndex);
    void dismissed();

private:
    void buildOverlay(QWidget *window);
    void finish(int index);

    QString m_title;
    QString m_message;
    QStringList m_buttons;
    int m_cancelIndex = -1;
    int m_destructiveIndex = -1;
    int m_tag = 0;
    Handler m_handler;
    AlertViewDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsObject = false;
    bool m_visible = false;
    bool m_answered = false;
    bool m_autoDelete = true;
    QPointer<QWidget> m_overlay;
};

// One alert of an owner at a time: a web page's panels, the notification
// alert. An owner that asks again while its alert shows either lets the
// new one wait its turn no longer (replace: the newest shows, the one
// before closes unanswered) or refuses it (shows(): a page that keeps
// asking is not heard). Either way at most one of its alerts, and one
// dimmed layer, lies over the window.
class AlertSlot
{
public:
    // Whether the alert held still shows.
    [[nodiscard]] bool shows() const { return m_alert && m_alert->isVisible(); }
    // The alert held while it shows, else null.
    [[nodiscard]] AlertView *alert() const { return shows() ? m_alert.data() : nullptr; }
    // Holds `alert`, which its maker shows.
    void hold(AlertView *alert) { m_alert = alert; }
    // Closes the alert held, unanswered, and shows `alert` in its place
    // (over `window`, or the host window).
    void replace(AlertView *alert, QWidget *window = nullptr);

private:
    QPointer<AlertView> m_alert;
};

} // namespace qh
