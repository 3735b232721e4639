#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace qh {
class ScrollView;
}

// The paging of one list, the one record both generations of refresh and
// load-more controls keep it in: the page its next load-more asks for,
// whether its rows hold the whole list, and the one request out for it.
//
// A refresh asks for page 1 but changes nothing until its answer lands: a
// refresh that fails leaves the rows, the next page and the end where they
// were, so the next load-more goes on from where the list really is. A
// load-more asks for the page after those held, never while a request is
// out or at the end; while no page is held (the first one failed) that is
// page 1, whose answer replaces the rows as a refresh's does. A refresh
// overtakes a load-more still out: that answer is stale when it comes, and
// so is the answer to a refresh that a later one overtook.
//
// One gesture asks a page at most once: a page that failed (and the rows
// it leaves, however a reload measures them) waits for the next gesture.
// Only an answer that added rows lets the gesture under way go on to the
// page after it. A key held down is one gesture, however often it repeats.
//
// The request cycle of a list page:
//   1. The controls begin every request (beginRefresh(), beginLoadMore())
//      and hand the page to the page's handler, which takes it with
//      asking(). A page that asks by itself (a new keyword) begins it
//      (beginPage()).
//   2. On the answer, land(list, request, refusal, rows): a stale answer
//      changes nothing; a refused one is a failure; otherwise a refresh's
//      answer empties the rows first, the answer's rows are added, and the
//      list is loaded (to its end when rows.add says so).
//   3. Without an answer, failed(list, request, why): the rows stay and the
//      user hears why.
class TRKPaging : public QObject
{
    Q_OBJECT
public:
    enum class Kind { None, Refresh, More };
    struct Request
    {
        quint64 id = 0;
        long page = 0;
        Kind kind = Kind::None;
        // Begun by a refresh control (the header ends it) or a load-more
        // control, not by the page itself.
        bool byControl = false;
        // Page 1 that a load-more asked for while no page was held: a
        // refresh of the rows that its footer ends, not a header.
        bool byLoadMore = false;
        [[nodiscard]] bool isValid() const { return id != 0; }
        [[nodiscard]] bool isRefresh() const { return kind == Kind::Refresh; }
        // The load-more's request, which its footer may end.
        [[nodiscard]] bool isLoadMore() const { return kind == Kind::More || byLoadMore; }
    };
    // How an answer lands: not at all (a later request overtook it, or it
    // was refused), replacing the rows (a refresh's) or adding to them.
    enum class Landing { Stale, Refused, Replace, Append };
    // What a page does with an answer's rows.
    struct Rows
    {
        // Empties the rows: a refresh's answer replaces them.
        std::function<void()> clear;
        // Adds the answer's rows (and shows them); true when the list ends
        // with them.
        std::function<bool()> add;
    };
    // Who asks for the next page: the user's gesture (a pull, a glide or
    // the End key past the end) or the list itself (rows that leave room).
    enum class Asker { Gesture, List };

    // The paging of `list`, made on first use (null for a null list).
    static TRKPaging *of(qh::ScrollView *list);
    // The paging if one exists, else null; reading never makes one.
    static TRKPaging *find(const qh::ScrollView *list);

    // Page 1; whatever was out before is stale from now on.
    Request beginRefresh(bool byControl = true);
    // The next page, or an invalid request while one is out, at the end,
    // or when the gesture under way has asked already and no answer has
    // added rows since: one gesture asks a page at most once, so a page
    // that failed or came back empty is asked again on the next gesture,
    // not on every frame of this one. With no page held it is page 1, a
    // refresh of the rows that its footer asked for, not a header.
    Request beginLoadMore(Asker asker = Asker::Gesture);
    // Whether beginLoadMore() would ask now.
    [[nodiscard]] bool canLoadMore(Asker asker = Asker::Gesture) const;
    // A new gesture begins: a drag or wheel pull (willBeginDragging), a key
    // pressed (not its auto-repeats) or a wheel turn the list receives.
    void beginGesture();

    // The wheel turned notch by notch at the top is one pull, however many
    // notches (each a pull of the scroll view's own) make it, and however
    // long its refresh takes: notches that come while it runs, or less than
    // kWheelTurnMs after its answer or after the notch before, act no more.
    // A pull begun later, or by a finger, acts again, at rest at the top too.
    static constexpr qint64 kWheelTurnMs = 1500;
    // Whether the pull under way may refresh (or, on a list that pulls its
    // older rows at the top, load them).
    [[nodiscard]] bool pullMayAct() const;
    // The pull under way refreshed (or loaded).
    void pullActed();
    // The list left its top: the next pull is a new one.
    void leftTheTop() { m_wheelTurnActed = false; }
    // A request for `page` that the list page makes by itself, not through
    // a control (page 1 is a refresh): whatever was out is stale from now on.
    Request beginPage(long page);
    // The request for `page` of `list` that a page's handler sends: the one
    // its controls have begun for that page, else one the page begins by
    // itself (beginPage()). Invalid for a null list.
    static Request asking(qh::ScrollView *list, long page);
    // The request out now (invalid when none is).
    [[nodiscard]] Request pending() const { return m_out; }
    [[nodiscard]] bool isCurrent(const Request &request) const { return request.isValid() && request.id == m_out.id; }
    [[nodiscard]] Landing landing(const Request &request) const;

    // The answer to `request` is in the rows: the next page follows it.
    void succeeded(const Request &request, bool atEnd);
    // The answer to `request` brought nothing: everything stays.
    void failedRequest(const Request &request);
    // A new query (another keyword): nothing held, nothing out.
    void reset();
    // A list put back over rows whose request is still out (rows kept while
    // no list showed them) takes that request on: its answer lands here,
    // and no other page is asked for before it. Requests are numbered
    // across all lists, so one begun elsewhere is never taken for one of
    // this list's own.
    void resume(const Request &request);

    // The page after those the rows hold: 1 while they hold none.
    [[nodiscard]] long nextPage() const { return m_next; }
    // Older controls set it by hand (a column put back from its saved state).
    void setNextPage(long page);
    // The rows show a first page that no answer brought (one stored by an
    // earlier run): a load-more goes on after it, until an answer says more.
    void showsStoredFirstPage();
    // Whether the next page was ever set (the newer controls read "" before).
    [[nodiscard]] bool hasNextPage() const { return m_nextSet; }
    [[nodiscard]] bool atEnd() const { return m_atEnd; }
    void setAtEnd(bool atEnd) { m_atEnd = atEnd; }
    [[nodiscard]] bool isBusy() const { return m_out.isValid(); }
    // A refresh its control has ended without an answer for the rows (an
    // older page that finishes the header alone) holds nothing back: it
    // ends here, as a failure, so the next load can go.
    void dropRefreshEndedBy(bool controlStillRefreshing);

    // What a page calls once an answer to `request` has landed in its rows
    // (or was an end): the request ends, and the controls of either
    // generation on `list` finish their refresh or load-more and show
    // whether more can come. Nothing for a stale request.
    static void loaded(qh::ScrollView *list, const Request &request, bool atEnd);
    // ... and once the request failed or was refused: the rows stay, the
    // controls are set free, the same page is asked for again next time,
    // and the user hears `why` (nothing when it is empty). Nothing for a
    // stale request (or a list that is gone): false then, so a failure
    // handler does the rest of its work only when this was the list's
    // request.
    static bool failed(qh::ScrollView *list, const Request &request, const QString &why);
    // The answer to `request` came. Stale: nothing changes. Refused (a
    // `refusal`, the text the user hears, maybe empty): failed(). Else the
    // rows are replaced or added to, and loaded(). Returns how it landed,
    // so the page can show the rest of what the answer says.
    static Landing land(qh::ScrollView *list, const Request &request, const std::optional<QString> &refusal,
                        const Rows &rows);

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TRKPaging(qh::ScrollView *list);
    [[nodiscard]] qreal contentHeight() const;
    void noteAnswer(const Request &request);

    long m_next = 1;
    bool m_nextSet = false;
    bool m_atEnd = false;
    Request m_out;
    qh::ScrollView *m_list = nullptr;
    quint64 m_gesture = 1;
    // The gesture that last asked; how tall the rows were then and how many
    // answers had landed.
    quint64 m_askedInGesture = 0;
    qreal m_heightWhenAsked = 0;
    quint64 m_landed = 0;
    quint64 m_landedWhenAsked = 0;
    // A key's delivery is under way: a pull it makes (End at the end) goes
    // on with the key's gesture.
    bool m_keyDelivering = false;
    // A turn of the wheel is under way, its last notch then.
    bool m_wheelTurnOpen = false;
    qint64 m_lastWheelAt = 0;
    // The gesture under way began inside a wheel event's delivery.
    bool m_wheelDelivering = false;
    bool m_gestureByWheel = false;
    // A pull of the present turn of the wheel has acted; when the turn was
    // last seen going on (a notch, the answer to its refresh).
    bool m_wheelTurnActed = false;
    qint64 m_wheelTurnAt = 0;
};

// Every list's requests as they begin and as their answers land in its
// rows: what keeps the rows of all lists of a page in step (the follows
// and favourites they show) hears of each here. Main thread only.
class TRKPagingEvents : public QObject
{
    Q_OBJECT
public:
    static TRKPagingEvents *instance();

Q_SIGNALS:
    // A request for `list` began: it is out from now on.
    void began(qh::ScrollView *list, quint64 request);
    // The answer to `request` is in the rows of `list` (replacing or
    // adding to them), and the request has ended.
    void landed(qh::ScrollView *list, quint64 request);
};
