#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>

#include "qsnhttp.h"

#include <functional>
#include <optional>

// The one way a request that changes data at a service goes out: a follow,
// a favourite, a like, a comment, a block, a chat message, a form, a
// registration, a broadcast made or stopped. Its rules hold for every
// page alike:
// - It outlives the page and its wait. The wait it shows can be left
//   (Esc, back): the page is as before the tap, but the request is not
//   ended, since the service may act on it all the same.
// - Its answer is always read, and acted on only for the session that sent
//   it (a late password change does not log out the next user).
// - Sent, and no answer came (the outcome cannot be known): what it
//   changes is read back from the service where the page says how, and
//   the request ends as taken or not taken by that reading.
// - Its outcome is told once, on what the user sees next: over its own wait
//   while that shows, never over another wait the user is in (it waits for
//   that one to end), never to another user logged in since (the user who
//   only logged out since still hears it); a refusal of a form only while
//   the form is still open, which keeps what was typed.
// - What it changed (a follow, a favourite, a block) changes on every page
//   that shows it (QSNChangeState).
// - One request out per key and session: the same values confirmed again
//   while it is out wait for its answer; other values are refused with a
//   reason, so success is never told for values the user did not last
//   confirm. A form whose fields show other values than those set by the
//   time its success comes says so.
// - A follow, favourite or comment refused because the service no longer
//   knows the session goes out again after the login it leads to, and
//   only then: while the user is still with it, for the session that sent
//   it, and after a login of the same account (a session token changes
//   with every login; the account is the user). Otherwise it ends without
//   a word, as answered for another session.
// Main thread only.
class QSNChange : public QObject
{
    Q_OBJECT
public:
    // How the service says it took a request: "errcode" 0 (content and
    // message services, feedback) or "code" 0 (account service).
    enum class Envelope { Content, Account };
    // Through the request layer with its default parameters, or with the
    // caller's parameters alone (the older request helper); a form with a
    // file goes with the caller's parameters alone too.
    enum class Transport { Gateway, Plain };
    enum class Result { Taken, Refused, Failed };

    // What came back.
    struct Outcome
    {
        Result result = Result::Failed;
        // The reply as the reply reader reads it (invalid when the body is
        // not JSON, or after a transport failure).
        QVariant reply;
        // The reply's "errmsg" (or "message"); after a transport failure the
        // request layer's text for it.
        QString message;
        // After a transport failure, the failure as the request layer saw it.
        QSNNetworkError error;
        // The user left the request's wait and did not come back to it.
        bool left = false;
        // No answer came, and the result was read back from what the
        // service holds (Order::readBack): taken, or not taken (a failure
        // no longer of unknown outcome).
        bool readBack = false;
        // The request answered, for a next step (sendNext()).
        QSNChange *change = nullptr;

        [[nodiscard]] bool taken() const { return result == Result::Taken; }
    };

    // What the user hears of an outcome.
    struct Told
    {
        enum class Kind { Nothing, Success, Error, Info };
        Kind kind = Kind::Nothing;
        QString text;

        [[nodiscard]] static Told nothing() { return {}; }
        [[nodiscard]] static Told success(const QString &text) { return {Kind::Success, text}; }
        [[nodiscard]] static Told error(const QString &text) { return {Kind::Error, text}; }
    };

    // What a taken request changed, for every page that shows it.
    struct State
    {
        enum class Kind { None, Follow, Favour, Block };
        Kind kind = Kind::None;
        QString id; // the author's uid, the document's docid, the blocked user's uid
        bool on = false;
    };

    // How to read back whether the service took a request whose answer
    // never came: a read of what it holds now (through the request layer,
    // with the session), and the judgement of its reply (nothing when the
    // reply cannot say).
    struct ReadBack
    {
        QString url;
        QVariantMap parameters;
        std::function<std::optional<bool>(const QVariant &reply)> took;
    };

    struct Order
    {
        QString url;
        QVariantMap parameters;
        Envelope envelope = Envelope::Content;
        Transport transport = Transport::Gateway;
        // Sent with the parameters as a multipart form, once.
        std::optional<QSNHttp::FilePart> file;
        // What the request is (one out per key and session) and the values
        // the user confirmed for it (the parameters when not given).
        QString key;
        QVariant values;
        // The page that asks: the wait shows over its window, and a form's
        // refusal is told only while it is open.
        QPointer<QWidget> page;
        bool form = false;
        // What the form shows now, read as `values` are: a success for
        // other values than those still on screen says what was set.
        std::function<QVariant()> shown;
        // The wait's status text; no wait when not given.
        std::optional<QString> wait;
        // Runs when the user leaves the wait.
        std::function<void()> left;
        State state;
        // Refused for a session the service no longer knows ("errcode"
        // 1010), while the user is still with it and that session still
        // in: the dead session is dropped, and the request goes again
        // after a login of the same account.
        bool loginAgain = false;
        // After an outcome that cannot be known.
        std::optional<ReadBack> readBack;
        // The answer's effects, for the session that sent it.
        std::function<void(const Outcome &)> acted;
        // Instead, when another session is in by the time it comes.
        std::function<void(const Outcome &)> orphaned;
        // What the user hears; by default the reply's word: its message as a
        // success, its refusal or the failure as an error.
        std::function<Told(const Outcome &)> told;
        // Runs once the request is out no more (just before it is acted on).
        std::function<void()> ended;
    };

    // What a second confirmation with other values hears while the first is
    // out.
    static const QString kBusy;
    // Said after a form's success when the form shows other values than
    // those the service set.
    static const QString kSetEarlier;
    // A request read back as not taken after its answer never came.
    static const QString kNotTaken;

    // Sends `order`, or joins the request out under its key: the same values
    // take its wait again (and its page, effects and words, as the page now
    // asking); other values are refused with kBusy told and nothing sent.
    // The request out for it; null when refused.
    static QSNChange *send(Order order);
    // The request out under `key` for the session now, or null.
    [[nodiscard]] static QSNChange *out(const QString &key);
    // Requests out now, of every key.
    [[nodiscard]] static int outCount();

    // From `acted`: the next step of the same confirmation (a registration
    // made after its code was checked) goes out under this request's wait,
    // left or not, as if the user had waited for both.
    QSNChange *sendNext(Order next);

    // Tells `told` over `window` on what the user sees next: at once, or once
    // the wait shown over it now has gone.
    static void tell(const Told &told, QWidget *window);

    [[nodiscard]] bool isLeft() const { return m_left; }
    [[nodiscard]] const Order &order() const { return m_order; }

    // The requests several pages send alike: a follow (`follow`) or unfollow
    // of the author `uid`, a favourite added (`add`) or removed, a user
    // blocked (`block`) or unblocked; with their keys, states and the login
    // again that a forgotten session leads to.
    [[nodiscard]] static Order followOrder(bool follow, const QString &uid);
    [[nodiscard]] static Order favourOrder(bool add, const QString &docid);
    [[nodiscard]] static Order blockOrder(bool block, const QString &touid);

    // The default words of an outcome.
    [[nodiscard]] static Told defaultTold(const Outcome &outcome);
    // What the user hears of a failed request, whatever the page's words
    // for it: every failure told goes through here. The page's text
    // (`pageText`, the request layer's by default), unless the request went
    // out and no answer came: then the outcome is said to be unknown.
    [[nodiscard]] static QString failureText(const Outcome &outcome, const QString &pageText);

Q_SIGNALS:
    // The answer has been read, acted on and told (tests).
    void finished(const QSNChange::Outcome &outcome);

private:
    explicit QSNChange(Order order);
    void go();
    static void show(const Told &told, QWidget *window);
    void showWait();
    void watchWait();
    void join(Order order);
    void answer(Outcome outcome);
    void readBack(Outcome outcome);
    void sendAfterLogin(const Outcome &refusal);
    void orphan(const Outcome &outcome);
    void end();
    [[nodiscard]] bool ownWaitShows() const;
    [[nodiscard]] bool pageOpen() const;
    [[nodiscard]] QString tableKey() const;

    Order m_order;
    // The session the request went with (empty: none), and its account.
    QString m_session;
    QString m_uid;
    bool m_readingBack = false;
    QPointer<QWidget> m_window;
    bool m_waited = false;
    bool m_left = false;
    // Something else showed over the window since the wait.
    bool m_waitGone = false;
    QList<QMetaObject::Connection> m_waitWatch;
    // The wait was handed on to a next step.
    bool m_handedOn = false;
};

Q_DECLARE_METATYPE(QSNChange::Outcome)

// What requests that changed data have changed, told to every page that
// shows it: a follow, a favourite, a block taken by the service for the
// session now. Pages set their own records from these and redraw. The
// states taken in this session are kept, so a page whose reply was asked
// before one was taken can still show it.
class QSNChangeState : public QObject
{
    Q_OBJECT
public:
    static QSNChangeState *instance();

    // The state a request taken for the session now has set (nothing when
    // none did).
    [[nodiscard]] std::optional<bool> followed(const QString &uid) const;
    [[nodiscard]] std::optional<bool> favoured(const QString &docid) const;
    [[nodiscard]] std::optional<bool> blocked(const QString &uid) const;

    // Where the states taken stand now: a state taken later has a higher
    // mark. A list's answer may have been made before a state taken after
    // its request left; the ...After() readings give only such states.
    [[nodiscard]] quint64 mark() const { return m_mark; }
    [[nodiscard]] std::optional<bool> followedAfter(const QString &uid, quint64 mark) const;
    [[nodiscard]] std::optional<bool> favouredAfter(const QString &docid, quint64 mark) const;
    [[nodiscard]] std::optional<bool> blockedAfter(const QString &uid, quint64 mark) const;

    void publish(const QSNChange::State &state);

Q_SIGNALS:
    void followChanged(const QString &uid, bool following);
    void favourChanged(const QString &docid, bool favoured);
    void blockChanged(const QString &uid, bool blocked);

private:
    QSNChangeState() = default;
    [[nodiscard]] std::optional<bool> known(QSNChange::State::Kind kind, const QString &id,
                                            quint64 after = 0) const;

    struct Taken
    {
        bool on = false;
        quint64 mark = 0;
    };
    QString m_session;
    QHash<QString, Taken> m_states;
    quint64 m_mark = 0;
};
