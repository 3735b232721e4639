// A seeded random walk over the whole app, as a user who never waits:
// taps on what shows, keys, the wheel, back, tabs, logging in and out,
// while the development server holds, delays or fails routes and the
// clock moves on only when the walk says so. After every step it checks
// what must always hold. A failure prints the seed and the last steps;
// `QH_WALK_SEEDS=<seed> QH_WALK_STEPS=<steps>` walks the same way again,
// pasted as it stands: the program sets up what it runs in itself
// (scripts/walk.sh runs many seeds).

#include "roadfixture.h"

#include "community/messages/qsnmymessageviewcotroller.h"
#include "community/messages/qsnshieldindlistviewcontroller.h"
#include "community/space/qsnexpandheader.h"
#include "community/space/qsnspacemodel.h"
#include "core/qsnchange.h"
#include "reading/article/qsntextcontentsviewcontroller.h"
#include "reading/userlists/qshistoryandcollectionviewcontroller.h"
#include "reading/userlists/qsnhistoryandcollectioncell.h"
#include "core/appuserinformation.h"
#include "core/qsndefaultresult.h"
#include "core/qsnhttp.h"
#include "core/trkmodel.h"
#include "pageparts/rows/qsnauthorcell.h"
#include "pageparts/rows/qsntableviewcell.h"
#include "ui/rowkit.h"
#include "pageparts/web/qsnwebcommandgate.h"
#include "pageparts/web/qsnwebviewclick.h"
#include "platform/base/clock.h"
#include "platform/views/appwindow.h"
#include "platform/views/desktopkeys.h"
#include "platform/views/gridview.h"
#include "platform/views/navigationstack.h"
#include "platform/views/page.h"
#include "platform/views/tabbar.h"
#include "platform/views/tabcontainer.h"
#include "platform/views/tableview.h"
#include "platform/views/tableviewcell.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/dimmedoverlay.h"
#include "platform/widgets/progresshud.h"
#include "platform/widgets/webview.h"
#include "shell/qsntabbarcontroller.h"
#include "support/lastwords.h"
#include "support/replywaits.h"
#include "support/waits.h"
#include "support/webwaits.h"

#include <QAbstractButton>
#include <QAnimationDriver>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QKeySequence>
#include <QDeadlineTimer>
#include <QHashSeed>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QMap>
#include <QSet>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <QSettings>
#include <QTimer>
#include <QUrlQuery>
#include <QWindow>

#include <cstdio>
#include <deque>
#include <functional>
#include <optional>

namespace {

using qh::test::RoadFixture;

// The walk's own HOME, fresh and empty: set before the application is
// made, so whatever reads HOME (Qt's standard folders, the web engine)
// reads it. Nothing may be written there; the profile holds everything.
QString g_home;

// How long a confirmed action's request may take to reach the server once
// it is due: far more than loopback needs on a loaded machine, well inside
// the watchdog.
constexpr int kDueMs = 20000;

// Every step as it is taken, with QT_LOGGING_RULES="qinghe.walk.info=true":
// two walks of the same seeds print the same lines while they walk the same
// walk.
Q_LOGGING_CATEGORY(lcWalk, "qinghe.walk", QtWarningMsg)

// Qt's own animations (a panel that slides in, a message that fades) follow
// the walk's clock as the app's timers do: installed for a walk, they move
// only when a step moves the clock, so a replay finds each where the first
// walk found it.
class ClockAnimationDriver : public QAnimationDriver
{
public:
    [[nodiscard]] qint64 elapsed() const override { return m_elapsed; }
    void moveOn(qint64 ms)
    {
        m_elapsed += ms;
        advance();
    }

protected:
    // Counted from each start, as Qt's animation timer reads it.
    void start() override
    {
        m_elapsed = 0;
        QAnimationDriver::start();
    }

private:
    qint64 m_elapsed = 0;
};

// The steps behind the walk in progress, for a report at any end (a
// failed check, the watchdog, a crash, a sanitizer's report). Each step
// shows when it began, counted from the start of the walk: the gaps say
// how long each step took.
struct Trail
{
    quint32 seed = 0;
    // The seeds walked before in this run: the app as they left it is where
    // this walk began, so a replay walks them first.
    QList<quint32> before;
    int total = 0;
    std::deque<QString> steps;
    int count = 0;
    QElapsedTimer clock;
    qint64 stepBegan = 0;
    // The slowest step so far and how long it took.
    int slowest = 0;
    qint64 slowestMs = -1;

    void begin(quint32 walkSeed, const QList<quint32> &walkedBefore, int stepCount)
    {
        *this = Trail{};
        seed = walkSeed;
        before = walkedBefore;
        total = stepCount;
        clock.start();
        keep();
    }
    void beginStep(int step)
    {
        count = step;
        stepBegan = clock.elapsed();
        keep();
    }
    void endStep()
    {
        const qint64 took = clock.elapsed() - stepBegan;
        if (took > slowestMs) {
            slowestMs = took;
            slowest = count;
        }
    }
    void add(const QString &step)
    {
        qCInfo(lcWalk).noquote() << QStringLiteral("seed %1 step %2: %3").arg(seed).arg(count).arg(step);
        steps.push_back(QStringLiteral("%1 [%2 s]: %3").arg(count, 4).arg(clock.elapsed() / 1000.0, 6, 'f', 1).arg(step));
        if (steps.size() > 24)
            steps.pop_front();
        keep();
    }
    QString text() const
    {
        QStringList seeds;
        for (quint32 walked : before)
            seeds << QString::number(walked);
        seeds << QString::number(seed);
        QString out = QStringLiteral("walk seed %1, step %2 of %3; replay with QH_WALK_SEEDS=%4 QH_WALK_STEPS=%3\n")
                          .arg(seed)
                          .arg(count)
                          .arg(total)
                          .arg(seeds.join(QLatin1Char(',')));
        out += QStringLiteral("  step %1 began at %2 s of the walk\n").arg(count).arg(stepBegan / 1000.0, 0, 'f', 1);
        for (const QString &step : steps)
            out += QStringLiteral("  ") + step + QLatin1Char('\n');
        return out;
    }
    // What the walk says if it ends before it can report (the watchdog,
    // a crash, a sanitizer).
    void keep() const { qh::test::lastwords::setText(text().toUtf8()); }
};
Trail g_trail;

// Routes the app asks as the walk goes, and a few it asks only on a tap;
// a fault falls on one of them.
const QStringList kKnownRoutes{
    QStringLiteral("Discover&a=index"),  QStringLiteral("Subscribe&a=index"), QStringLiteral("Tag&a=index"),
    QStringLiteral("Tag&a=detail"),      QStringLiteral("Doc&a=info"),        QStringLiteral("Zone&a=follow"),
    QStringLiteral("Zone&a=unfollow"),   QStringLiteral("Zone&a=index"),      QStringLiteral("Zone&a=group"),
    QStringLiteral("Zone&a=space"),      QStringLiteral("Comment&a=post"),    QStringLiteral("Comment&a=latest"),
    QStringLiteral("Favor&a=post"),      QStringLiteral("Favor&a=cancel"),    QStringLiteral("SingleChat&a=send"),
    QStringLiteral("SingleChat&a=msgList"), QStringLiteral("SingleChat&a=chatList"), QStringLiteral("SingleChat&a=block"),
    QStringLiteral("/api/home/login"),   QStringLiteral("Myspace&a=lists"),   QStringLiteral("App&a=init"),
    QStringLiteral("Doc&a=search"),      QStringLiteral("Zone&a=search"),     QStringLiteral("/api/favorites/set"),
    QStringLiteral("/api/favorites/del"),
};

// What the user confirmed and where it must show: a request on its own
// route about its own record, or a word to the user about it (a message
// naming it, the login page), or the user left the wait it showed.
struct Expectation
{
    QString what;
    QStringList routes;
    // The field naming the record (in the form or the query) and the
    // record; an empty key: any request on the routes.
    QString key;
    QString id;
    // A message with one of these words is about it.
    QStringList words;
    int step = 0;
    qsizetype requestsBefore = 0;
    qsizetype messagesBefore = 0;
    int waitsLeftBefore = 0;
    bool loggedIn = false;
    // The alert the action asked its question in: until it is answered
    // nothing is due, and a "no" asks for nothing.
    QString alertText;
};

// Requests in `log` from `from` on, on one of `routes` and carrying
// `key` = `id` in the form or the query (any, with no key).
qsizetype requestsAbout(const QList<qh::dev::RecordedRequest> &log, qsizetype from, const QStringList &routes,
                        const QString &key, const QString &id)
{
    qsizetype n = 0;
    for (qsizetype i = qMax<qsizetype>(0, from); i < log.size(); ++i) {
        const qh::dev::RecordedRequest &request = log.at(i);
        if (!routes.contains(request.route))
            continue;
        if (key.isEmpty() || request.form.value(key, request.query.value(key)) == id)
            ++n;
    }
    return n;
}

const QStringList kFollowRoutes{QStringLiteral("Zone&a=follow"), QStringLiteral("Zone&a=unfollow")};
const QStringList kFavourRoutes{QStringLiteral("Favor&a=post"), QStringLiteral("Favor&a=cancel")};

bool isTextField(const QWidget *widget)
{
    if (auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
    if (auto *text = qobject_cast<const QTextEdit *>(widget))
        return !text->isReadOnly();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    return false;
}

QString fieldText(const QWidget *widget)
{
    if (auto *line = qobject_cast<const QLineEdit *>(widget))
        return line->text();
    if (auto *text = qobject_cast<const QTextEdit *>(widget))
        return text->toPlainText();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return plain->toPlainText();
    return {};
}

// Whether a field may turn a typed character away: a number field, a
// field at its length, one with a mask or validator.
bool mayRefuse(const QWidget *widget)
{
    if (auto *line = qobject_cast<const QLineEdit *>(widget))
        return line->validator() || !line->inputMask().isEmpty() || line->text().size() >= line->maxLength()
            || line->echoMode() == QLineEdit::NoEcho;
    return false;
}

// A field the page has closed to typing: read-only, off, or taking no keys
// (the chat, when a reply says the other side blocks the user).
bool closedToTyping(const QWidget *widget)
{
    if (!widget->isEnabled() || widget->focusPolicy() == Qt::NoFocus)
        return true;
    if (auto *line = qobject_cast<const QLineEdit *>(widget))
        return line->isReadOnly();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return plain->isReadOnly();
    if (auto *rich = qobject_cast<const QTextEdit *>(widget))
        return rich->isReadOnly();
    return false;
}

QString describe(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        text += QLatin1Char('#') + widget->objectName();
    const QString shown = RoadFixture::textOf(widget).left(16);
    if (!shown.isEmpty())
        text += QStringLiteral(" \"%1\"").arg(shown);
    return text;
}

QString keyName(int key)
{
    return QKeySequence(key).toString();
}

// `widget` is the progress overlay, showing and lying above `layer` in
// its window's stacking order: in front of it for every input.
bool hudOver(const QWidget *widget, const QWidget *layer)
{
    auto *hud = qobject_cast<const qh::ProgressHud *>(widget);
    if (!hud || !hud->isVisible() || !layer || hud->parentWidget() != layer->parentWidget() || !hud->parentWidget())
        return false;
    const QObjectList order = hud->parentWidget()->children();
    return order.indexOf(const_cast<qh::ProgressHud *>(hud)) > order.indexOf(const_cast<QWidget *>(layer));
}

class InputWatch;

} // namespace

class TestWalker : public QObject, public qh::test::RoadFixture
{
    Q_OBJECT

public:
    // Input that reached a widget behind an open alert, while a step ran.
    QStringList m_behindAlert;
    bool m_stepRunning = false;
    // Where a typed key went, widget by widget, while a step types.
    QStringList m_keyPath;
    QPointer<QWidget> m_keyLast;
    bool m_tracingKeys = false;

private:
    QRandomGenerator m_rng;
    QRandomGenerator m_aim;
    // The answers a rescue of a modal wait gives: a rescue comes on a timer,
    // and takes nothing from the walk's own choices.
    QRandomGenerator m_rescueRng;
    int m_step = 0;
    int m_baseLoopLevel = 0;
    // Waits the user left (Esc or back on a progress overlay's spinner).
    int m_waitsLeft = 0;
    QStringList m_failures;
    std::optional<Expectation> m_expect;
    qsizetype m_alertRequestsBefore = 0;
    qsizetype m_alertMessagesBefore = 0;
    QSet<QString> m_pagesSeen;
    QSet<QString> m_held;
    // Routes that answer each request a number of steps after it came, and
    // the step each request still held came in.
    struct Slowed
    {
        int steps = 1;
        qsizetype seen = 0; // requests of the route the walk has counted
        std::deque<int> arrived;
    };
    QMap<QString, Slowed> m_slowed;
    // The messages and alerts shown so far, in order.
    QStringList m_said;
    // Confirmed actions judged in this walk, and those judged logged in.
    int m_judged = 0;
    int m_judgedLoggedIn = 0;
    // How many of each kind were judged (a follow from a row, a favourite
    // from a row, a follow from an article page...).
    QMap<QString, int> m_judgedKinds;
    QStringList m_plan; // sub-steps of a longer road (log in, log out)
    QObject *m_watch = nullptr;
    QTimer *m_rescue = nullptr;
    // Installed while a walk runs.
    ClockAnimationDriver *m_animations = nullptr;

    int pick(int n) { return n <= 0 ? 0 : int(m_rng.bounded(quint32(n))); }
    bool chance(int percent) { return pick(100) < percent; }

    void fail(const QString &what)
    {
        m_failures << QStringLiteral("step %1: %2").arg(m_step).arg(what);
    }

    // --- Where things are ------------------------------------------------

    // The page in front, and the layer over it (a panel, a sheet, a
    // message) when one shows: what a step in the trail acted on.
    QString where() const
    {
        QString at = topClass();
        if (QWidget *layer = qh::DesktopKeys::frontLayerOf(window()))
            at += QStringLiteral(" under %1").arg(QString::fromLatin1(layer->metaObject()->className()));
        return at;
    }

    bool shownInWindow(QWidget *widget) const
    {
        qh::AppWindow *w = window();
        if (!w || !widget || !widget->isVisible() || widget->window() != static_cast<QWidget *>(w) || !widget->isEnabled())
            return false;
        QRect shown(widget->mapTo(w, QPoint(0, 0)), widget->size());
        for (QWidget *p = widget->parentWidget(); p; p = p->parentWidget())
            shown &= QRect(p->mapTo(w, QPoint(0, 0)), p->size());
        return !shown.isEmpty();
    }
    // The overlays laid over the window (alerts, sheets, panels, messages),
    // front-most last.
    QList<qh::DimmedOverlay *> overlays() const
    {
        QList<qh::DimmedOverlay *> found;
        if (!window())
            return found;
        for (QObject *child : window()->children()) {
            if (auto *overlay = qobject_cast<qh::DimmedOverlay *>(child); overlay && overlay->isVisible())
                found << overlay;
        }
        return found;
    }
    qh::AlertView *frontAlert() const
    {
        qh::AlertView *front = nullptr;
        for (qh::AlertView *alert : qh::AlertView::visibleAlerts()) {
            if (alert->widget() && alert->widget()->window() == static_cast<QWidget *>(window()))
                front = alert;
        }
        return front;
    }
    bool insideAlert(const QWidget *widget) const
    {
        for (qh::AlertView *alert : qh::AlertView::visibleAlerts()) {
            if (alert->widget() && (alert->widget() == widget || alert->widget()->isAncestorOf(widget)))
                return true;
        }
        return false;
    }
    // Inside one of the layers laid over the window (alert, sheet, message).
    static bool inOverlay(const QWidget *widget)
    {
        for (const QWidget *p = widget; p; p = p->parentWidget()) {
            if (qobject_cast<const qh::DimmedOverlay *>(p))
                return true;
        }
        return false;
    }
    // The page in front holds `widget`: inside it, or in a bar item it lent.
    static bool pageHolds(qh::Page *page, const QWidget *widget)
    {
        if (!page || !widget)
            return false;
        if (page == widget || page->isAncestorOf(widget))
            return true;
        for (QWidget *item : {page->leftBarItem(), page->rightBarItem(), page->titleView()}) {
            if (item && (item == widget || item->isAncestorOf(widget)))
                return true;
        }
        return false;
    }

    // Inside a layer of the window shown over all its pages (a sheet with
    // a message over it): not a page, and above every page in the
    // window's stacking order.
    bool overPages(const QWidget *focus) const
    {
        qh::AppWindow *w = window();
        if (!focus || !focus->isVisible())
            return false;
        const QWidget *layer = focus;
        while (layer->parentWidget() && layer->parentWidget() != static_cast<QWidget *>(w))
            layer = layer->parentWidget();
        if (layer->parentWidget() != static_cast<QWidget *>(w) || qobject_cast<const qh::Page *>(layer)
            || !layer->findChildren<qh::Page *>().isEmpty())
            return false;
        const QObjectList order = w->children();
        const qsizetype at = order.indexOf(const_cast<QWidget *>(layer));
        for (qsizetype i = at + 1; i < order.size(); ++i) {
            auto *page = qobject_cast<qh::Page *>(order.at(i));
            if (page && page->isVisible())
                return false;
        }
        return true;
    }

    // What shows in front of a stack: its top page, unless a page lower in
    // it presents one (a page pushed under an open login by a link or a
    // reply goes in beneath the login, which a user still sees).
    static qh::Page *modalOver(qh::NavigationStack *stack)
    {
        const QList<qh::Page *> held = stack->pages();
        for (auto it = held.crbegin(); it != held.crend(); ++it) {
            qh::Page *shown = (*it)->presentedPage();
            if (shown && (shown->isAppearing() || shown->presentedPage()))
                return shown;
        }
        return stack->topPage();
    }

    // The page the keys belong to: the page in front, or, while that one
    // is being dismissed, the page coming in from under it.
    qh::Page *keysPage() const
    {
        qh::Page *front = window() ? window()->rootPage() : nullptr;
        for (int guard = 0; front && guard < 64; ++guard) {
            // A presented page on its way out has no page of its own over it.
            if (qh::Page *shown = front->presentedPage(); shown && (shown->isAppearing() || shown->presentedPage()))
                front = shown;
            else if (auto *tabs = qobject_cast<qh::TabContainer *>(front); tabs && tabs->selectedPage())
                front = tabs->selectedPage();
            else if (auto *stack = qobject_cast<qh::NavigationStack *>(front); stack && stack->topPage())
                front = modalOver(stack);
            else
                break;
        }
        return front;
    }

    // What a user can tap now: controls in sight whose middle is theirs.
    QList<QWidget *> controls() const
    {
        QList<QWidget *> found;
        qh::AppWindow *w = window();
        if (!w)
            return found;
        for (QWidget *widget : w->findChildren<QWidget *>()) {
            const bool control = qobject_cast<QAbstractButton *>(widget) || qobject_cast<qh::TableViewCell *>(widget)
                || qobject_cast<qh::GridViewCell *>(widget) || isTextField(widget) || qobject_cast<qh::WebView *>(widget);
            if (!control || !shownInWindow(widget))
                continue;
            QWidget *hit = w->childAt(centreOf(widget));
            if (hit && (hit == widget || widget->isAncestorOf(hit)))
                found << widget;
        }
        return found;
    }

    // Record ids of the rows a list shows (feed rows by article, author
    // rows by author).
    static QString recordId(qh::TableViewCell *cell)
    {
        QSNDefaultResultPtr record;
        QString kind;
        if (auto *row = qobject_cast<QSNTableViewCell *>(cell)) {
            record = row->result();
            kind = QStringLiteral("article ");
        } else if (auto *author = qobject_cast<QSNAuthorCell *>(cell)) {
            record = author->result();
            kind = QStringLiteral("author ");
        }
        if (!record)
            return {};
        for (const char *key : {"docid", "uid", "id"}) {
            const QVariant value = record->property(key);
            if (value.isValid() && !value.toString().isEmpty() && value.toString() != QLatin1String("0"))
                return kind + QString::fromLatin1(key) + QLatin1Char(' ') + value.toString();
        }
        return {};
    }

    // --- Steps -----------------------------------------------------------

    void clickAt(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(window()->windowHandle(), button, Qt::NoModifier, at);
        QCoreApplication::processEvents();
    }

    // Expects a request on `routes` carrying `key` = `id` (or a word about
    // it, see Expectation) for what the user confirmed.
    void expect(const QString &what, const QStringList &routes, const QString &key = {}, const QString &id = {},
                const QStringList &words = {})
    {
        if (m_expect)
            return;
        m_expect = Expectation{what,          routes,      key, id, words, m_step, requestCount(),
                               m_said.size(), m_waitsLeft, AppUserInformation::isLogin(), {}};
        // The same follow or favourite confirmed again while its request is
        // still out sends nothing more: it waits for that request's answer,
        // which is told once. The request sent before counts for it too.
        if (const qsizetype sent = requestStillOut(routes, key, id); sent >= 0)
            m_expect->requestsBefore = qMin(m_expect->requestsBefore, sent);
    }
    // Where the request out for the follow or favourite of `id` on one of
    // `routes` was logged, or -1 when none of them is out.
    qsizetype requestStillOut(const QStringList &routes, const QString &key, const QString &id)
    {
        if (key.isEmpty() || id.isEmpty())
            return -1;
        bool out = false;
        for (const QString &route : routes) {
            const int follow = kFollowRoutes.indexOf(route);
            const int favour = kFavourRoutes.indexOf(route);
            if (follow >= 0 && key == QLatin1String("uid"))
                out = out || QSNChange::out(QSNChange::followOrder(follow == 0, id).key);
            if (favour >= 0 && key == QLatin1String("docid"))
                out = out || QSNChange::out(QSNChange::favourOrder(favour == 0, id).key);
        }
        if (!out)
            return -1;
        const QList<qh::dev::RecordedRequest> log = server().requests();
        for (qsizetype i = log.size() - 1; i >= 0; --i) {
            const qh::dev::RecordedRequest &request = log.at(i);
            if (routes.contains(request.route) && request.form.value(key, request.query.value(key)) == id)
                return i;
        }
        return -1;
    }
    qsizetype requestCount() const { return const_cast<TestWalker *>(this)->server().requests().size(); }
    bool toldAbout(const Expectation &expectation) const
    {
        for (qsizetype i = expectation.messagesBefore; i < m_said.size(); ++i) {
            for (const QString &word : expectation.words) {
                if (m_said.at(i).contains(word))
                    return true;
            }
        }
        return false;
    }
    bool expectationMet() const
    {
        if (!m_expect)
            return true;
        if (!m_expect->alertText.isEmpty())
            return false;
        // The user may also leave the wait the action showed (Esc, back)
        // before its request went out: then nothing is sent, as asked.
        return requestsAbout(const_cast<TestWalker *>(this)->server().requests(), m_expect->requestsBefore,
                             m_expect->routes, m_expect->key, m_expect->id) > 0
            || toldAbout(*m_expect) || m_waitsLeft > m_expect->waitsLeftBefore
            || topClass() == QLatin1String("QSLoginaViewController");
    }

    static QWidget *cellHolding(QWidget *widget)
    {
        while (widget && !qobject_cast<qh::TableViewCell *>(widget))
            widget = widget->parentWidget();
        return widget;
    }
    // A row's favourite button: its star (filled or not), or the area over
    // it that takes the tap.
    static bool isRowFavourite(QWidget *widget)
    {
        auto *button = qobject_cast<RowImageButton *>(widget);
        QWidget *cell = cellHolding(widget);
        if (!button || !cell)
            return false;
        const auto isStar = [](const RowImageButton *b) {
            return b->imageName().startsWith(QLatin1String("icon40_collection"));
        };
        if (isStar(button))
            return true;
        const QRect area(button->mapTo(cell, QPoint(0, 0)), button->size());
        for (RowImageButton *star : cell->findChildren<RowImageButton *>()) {
            if (star != button && isStar(star) && star->isVisible()
                && area.contains(star->mapTo(cell, star->rect().center())))
                return true;
        }
        return false;
    }
    static const QStringList &followTexts()
    {
        static const QStringList texts{QStringLiteral("关注"), QStringLiteral("+ 关注"), QStringLiteral("+关注"),
                                       QStringLiteral("已关注"), QStringLiteral("取消关注")};
        return texts;
    }
    // Whether a tap on `widget` confirms an action that must reach the
    // service (see expectFromTap).
    bool confirms(QWidget *widget) const
    {
        QWidget *cellOf = cellHolding(widget);
        if (auto *row = qobject_cast<QSNTableViewCell *>(cellOf);
            row && (row->followButton() == widget || isRowFavourite(widget)))
            return true;
        if (auto *author = qobject_cast<QSNAuthorCell *>(cellOf); author && author->followButton == widget)
            return true;
        const QString text = textOf(widget).trimmed();
        if (followTexts().contains(text) && qobject_cast<QAbstractButton *>(widget) && !insideAlert(widget))
            return true;
        return widget->objectName().startsWith(QLatin1String("icon60_star")) || text == QLatin1String("发送")
            || text == QLatin1String("发表");
    }

    // A follow an article page sent by its command (its "+ 关注" tapped
    // somewhere in the page): the app decided on it as the page asked, and
    // it must reach its route with the page's author or the user be told.
    // The same follow asked again while the first is still out sends
    // nothing more: the request sent for the first counts for it too.
    struct WebFollow
    {
        QString route;
        QString uid;
        qsizetype from = 0;
        qsizetype request = -1;
    };
    WebFollow m_lastWebFollow;
    bool m_walking = false;
    void watchWebFollows()
    {
        for (qh::WebView *web : window()->findChildren<qh::WebView *>()) {
            if (web->property("qhWalkerWatched").toBool())
                continue;
            web->setProperty("qhWalkerWatched", true);
            QPointer<qh::WebView> view(web);
            connect(web, &qh::WebView::requestSeen, this, [this, view](const qh::NavigationRequest &request, bool accepted) {
                if (view && !accepted && m_walking)
                    webRequestDecided(view, request);
            });
        }
    }
    static bool inArticlePage(const qh::WebView *web)
    {
        const qh::Page *page = nullptr;
        for (const QWidget *p = web->parentWidget(); p && !page; p = p->parentWidget())
            page = qobject_cast<const qh::Page *>(p);
        return page && page->className() == QLatin1String("QSNTextContentsViewController");
    }
    void webRequestDecided(qh::WebView *web, const qh::NavigationRequest &request)
    {
        // Only the article page acts on every request it is asked about.
        if (!inArticlePage(web))
            return;
        const QSNWebCommand command = QSNWebViewClick::commandForURL(request.url.toString(), request.type, {});
        if (command.kind != QSNWebCommand::Kind::Follow && command.kind != QSNWebCommand::Kind::Unfollow)
            return;
        if (!QSNWebCommandGate::admits(web->url(), request))
            return;
        const QString route = command.kind == QSNWebCommand::Kind::Follow ? kFollowRoutes.at(0) : kFollowRoutes.at(1);
        g_trail.add(QStringLiteral("(walker) the article page sent its command %1 for author %2").arg(route, command.value));
        if (m_expect)
            return;
        expect(QStringLiteral("follow from an article page (author %1)").arg(command.value), {route},
               QStringLiteral("uid"), command.value, {QStringLiteral("关注")});
        if (m_lastWebFollow.route == route && m_lastWebFollow.uid == command.value && m_lastWebFollow.request >= 0)
            m_expect->requestsBefore = qMin(m_expect->requestsBefore, m_lastWebFollow.request);
        m_lastWebFollow = {route, command.value, requestCount(), -1};
    }
    // Where the article page's follow went, for a second one asked while
    // it may still be out.
    void noteWebFollowSent()
    {
        if (m_lastWebFollow.route.isEmpty() || m_lastWebFollow.request >= 0)
            return;
        const QList<qh::dev::RecordedRequest> log = server().requests();
        for (qsizetype i = m_lastWebFollow.from; i < log.size(); ++i) {
            const qh::dev::RecordedRequest &r = log.at(i);
            if (r.route == m_lastWebFollow.route
                && r.form.value(QStringLiteral("uid"), r.query.value(QStringLiteral("uid"))) == m_lastWebFollow.uid) {
                m_lastWebFollow.request = i;
                return;
            }
        }
    }

    // What a tap on `widget` asks of the service, when it confirms an action.
    void expectFromTap(QWidget *widget)
    {
        const QString text = textOf(widget).trimmed();
        QWidget *cellOf = widget;
        while (cellOf && !qobject_cast<qh::TableViewCell *>(cellOf))
            cellOf = cellOf->parentWidget();
        const QString uid = QStringLiteral("uid");
        const QString docid = QStringLiteral("docid");
        const QStringList followWords{QStringLiteral("关注")};
        const QStringList favourWords{QStringLiteral("收藏")};
        if (auto *row = qobject_cast<QSNTableViewCell *>(cellOf); row && row->result()) {
            const QSNDefaultResultPtr record = row->result();
            if (row->followButton() == widget)
                return expect(QStringLiteral("follow from a row (author %1)").arg(record->uid()),
                              {record->followed() ? kFollowRoutes.at(1) : kFollowRoutes.at(0)}, uid, record->uid(),
                              followWords);
            if (isRowFavourite(widget))
                return expect(QStringLiteral("favourite from a row (article %1)").arg(record->docid()),
                              {record->favored() ? kFavourRoutes.at(1) : kFavourRoutes.at(0)}, docid, record->docid(),
                              favourWords);
        }
        if (auto *author = qobject_cast<QSNAuthorCell *>(cellOf); author && author->followButton == widget && author->result()) {
            const QSNDefaultResultPtr record = author->result();
            expect(QStringLiteral("follow from an author row (author %1)").arg(record->uid()),
                   {record->followed() ? kFollowRoutes.at(1) : kFollowRoutes.at(0)}, uid, record->uid(), followWords);
            return;
        }
        if (followTexts().contains(text) && qobject_cast<QAbstractButton *>(widget) && !insideAlert(widget))
            return expect(QStringLiteral("tap on \"%1\"").arg(text), kFollowRoutes, {}, {}, followWords);
        if (widget->objectName().startsWith(QLatin1String("icon60_star"))) {
            const QString article = topPage() ? topPage()->property("docid").toString() : QString();
            return expect(QStringLiteral("favourite (article %1)").arg(article), kFavourRoutes,
                          article.isEmpty() ? QString() : docid, article, favourWords);
        }
        if (text == QLatin1String("发送") || text == QLatin1String("发表")) {
            // Only what has something to send.
            bool written = false;
            if (QWidget *panel = widget->parentWidget()) {
                for (QWidget *field : panel->findChildren<QWidget *>()) {
                    if (isTextField(field) && !fieldText(field).trimmed().isEmpty())
                        written = true;
                }
            }
            if (written) {
                const bool chat = qobject_cast<QSNMyMessageViewCotroller *>(topPage());
                expect(QStringLiteral("send"),
                       {chat ? QStringLiteral("SingleChat&a=send") : QStringLiteral("Comment&a=post")}, {}, {},
                       {QStringLiteral("发送"), QStringLiteral("评论"), QStringLiteral("内容")});
            }
        }
    }

    void stepClick()
    {
        const QList<QWidget *> all = controls();
        if (all.isEmpty())
            return stepTapAnywhere();
        // Controls that confirm an action are few among the rows: they are
        // tapped more often than their share, so that walks judge them.
        QList<QWidget *> acting;
        for (QWidget *control : all) {
            if (confirms(control))
                acting << control;
        }
        QWidget *widget = !acting.isEmpty() && chance(30) ? acting.at(pick(int(acting.size())))
                                                          : all.at(pick(int(all.size())));
        QPoint at = centreOf(widget);
        if (auto *web = qobject_cast<qh::WebView *>(widget)) {
            // Somewhere on the page: its links are where they are.
            const QRect r(widget->mapTo(window(), QPoint(0, 0)), widget->size());
            at = QPoint(r.left() + pick(r.width()), r.top() + pick(r.height()));
            // An article's own "+ 关注" is small among its text: it is aimed
            // at now and then (chosen apart from the walk's other choices),
            // so that walks judge follows the page sends.
            if (inArticlePage(web) && m_aim.bounded(100) < 25) {
                const QPoint follow = qh::test::elementCentre(web, QStringLiteral("#follow"));
                if (web->rect().contains(follow))
                    at = web->mapTo(window(), follow);
            }
        }
        g_trail.add(QStringLiteral("tap %1 at (%2, %3) on %4").arg(describe(widget)).arg(at.x()).arg(at.y()).arg(where()));
        rememberAlertAnswer();
        const bool expecting = m_expect.has_value();
        expectFromTap(widget);
        // A button confirms only when the tap clicks it: one that is off,
        // or that the page moved from under the finger between press and
        // release (a reply laying the page out anew), did nothing, as it
        // shows.
        bool clicked = false;
        QMetaObject::Connection clicking;
        auto *button = qobject_cast<QAbstractButton *>(widget);
        if (button && !expecting && m_expect)
            clicking = connect(button, &QAbstractButton::clicked, this, [&clicked] { clicked = true; });
        const QString tapped = describe(widget);
        qh::AlertView *alertBefore = frontAlert();
        clickAt(at);
        if (clicking) {
            disconnect(clicking);
            if (!clicked) {
                g_trail.add(QStringLiteral("(walker) the tap did not click %1: nothing is due").arg(tapped));
                m_expect.reset();
            }
        }
        checkAlertAnswer();
        // The action asks first: its question is answered before anything
        // is due.
        if (!expecting && m_expect && frontAlert() && frontAlert() != alertBefore)
            m_expect->alertText = frontAlert()->title() + frontAlert()->message();
    }
    void stepTapAnywhere()
    {
        const QPoint at(pick(window()->width()), pick(window()->height()));
        g_trail.add(QStringLiteral("tap at (%1, %2) on %3").arg(at.x()).arg(at.y()).arg(where()));
        rememberAlertAnswer();
        clickAt(at);
        checkAlertAnswer();
    }

    // An alert the user is about to answer: whether its answer confirms an
    // action that must reach the service.
    std::optional<qh::AlertView::Record> m_alertBefore;
    QPointer<qh::AlertView> m_alertObject;
    void rememberAlertAnswer()
    {
        m_alertBefore.reset();
        m_alertObject = frontAlert();
        if (m_alertObject) {
            m_alertBefore = qh::AlertView::Record{m_alertObject->title(), m_alertObject->message(),
                                                  m_alertObject->buttonTitles(), m_alertObject->cancelButtonIndex()};
            // Counted before the answer: the request it sends may be out
            // before the step that answered it returns.
            m_alertRequestsBefore = requestCount();
            m_alertMessagesBefore = m_said.size();
        }
    }
    void checkAlertAnswer()
    {
        if (!m_alertBefore || (m_alertObject && m_alertObject->isVisible()))
            return;
        const qh::AlertView::Record last = qh::AlertView::lastRecord();
        if (last.title != m_alertBefore->title || last.message != m_alertBefore->message || last.answer < 0
            || last.answer == last.cancelIndex)
            return;
        const QString said = last.title + last.message;
        // Where each kind of question's "yes" goes.
        const QList<std::pair<QString, QStringList>> asks{
            {QStringLiteral("关注"), kFollowRoutes},
            {QStringLiteral("删除"), {QStringLiteral("Favor&a=cancel"), QStringLiteral("/api/favorites/del")}},
            {QStringLiteral("屏蔽"), {QStringLiteral("SingleChat&a=block")}},
            {QStringLiteral("拉黑"), {QStringLiteral("SingleChat&a=block")}},
        };
        for (const auto &[word, routes] : asks) {
            if (said.contains(word)) {
                if (m_expect)
                    return;
                m_expect = Expectation{QStringLiteral("\"%1\" answered \"%2\"").arg(said, last.buttons.value(last.answer)),
                                       routes, {}, {}, {word}, m_step, m_alertRequestsBefore, m_alertMessagesBefore,
                                       m_waitsLeft, AppUserInformation::isLogin(), {}};
                return;
            }
        }
    }

    void stepKey()
    {
        static const int keys[] = {Qt::Key_Escape,   Qt::Key_Return, Qt::Key_Space,    Qt::Key_Tab,  Qt::Key_Left,
                                   Qt::Key_Right,    Qt::Key_Up,     Qt::Key_Down,     Qt::Key_PageUp, Qt::Key_PageDown,
                                   Qt::Key_Home,     Qt::Key_End,    Qt::Key_Backspace, Qt::Key_Escape, Qt::Key_Down,
                                   Qt::Key_PageDown};
        const int key = keys[pick(int(std::size(keys)))];
        QWidget *focus = window()->focusWidget();
        g_trail.add(QStringLiteral("key %1 to %2 on %3").arg(keyName(key), describe(focus), where()));
        // Return in a filled field beside a send button sends, unless the
        // button is off (a message still out, a chat closed by a block).
        auto *chat = qobject_cast<QSNMyMessageViewCotroller *>(topPage());
        if ((key == Qt::Key_Return) && isTextField(focus) && !fieldText(focus).trimmed().isEmpty() && chat
            && chat->sendButton()->isEnabled())
            expect(QStringLiteral("send by Return"), {QStringLiteral("SingleChat&a=send")});
        rememberAlertAnswer();
        press(key);
        checkAlertAnswer();
    }

    // Letters and digits as the keyboard sends them; each lands in the
    // focused field and in no other.
    void stepType()
    {
        static const char *words[] = {"a", "qx", "13800", "zoe", "7", "hello", "00"};
        const QByteArray word = words[pick(int(std::size(words)))];
        QWidget *focus = window()->focusWidget();
        g_trail.add(QStringLiteral("type \"%1\" into %2 on %3").arg(QString::fromLatin1(word), describe(focus), where()));
        QList<qh::AlertView *> alertsBeforeLastKey = qh::AlertView::visibleAlerts();
        for (char c : word) {
            // Keys sent to the window go to its focus widget.
            QPointer<QWidget> target = window()->focusWidget();
            QList<std::pair<QPointer<QWidget>, QString>> before;
            for (QWidget *field : window()->findChildren<QWidget *>()) {
                if (isTextField(field))
                    before.append({field, fieldText(field)});
            }
            const bool refuses = !target || mayRefuse(target);
            // Alerts shown since the key before this one was sent: one that
            // came as the app answered it takes this key.
            const QList<qh::AlertView *> alertsBefore = std::exchange(alertsBeforeLastKey, qh::AlertView::visibleAlerts());
            m_keyPath.clear();
            m_keyLast = nullptr;
            m_tracingKeys = true;
            QTest::keyClick(window()->windowHandle(), c);
            m_tracingKeys = false;
            const QString went = m_keyPath.join(QLatin1String(" -> "));
            // Such an alert has the keys from then on, as it should.
            bool toNewAlert = false;
            for (qh::AlertView *alert : qh::AlertView::visibleAlerts()) {
                QWidget *shown = alert->widget();
                if (!alertsBefore.contains(alert) && shown && m_keyLast
                    && (shown == m_keyLast || shown->isAncestorOf(m_keyLast)))
                    toNewAlert = true;
            }
            QCoreApplication::processEvents();
            for (const auto &[field, was] : std::as_const(before)) {
                if (!field)
                    continue; // gone with its page
                const QString now = fieldText(field);
                // The letter landed there (a reply that rewrites a field
                // meanwhile types nothing).
                if (field != target && now.count(QLatin1Char(c)) > was.count(QLatin1Char(c)))
                    fail(QStringLiteral("\"%1\" typed into %2 changed %3 (\"%4\" -> \"%5\")")
                             .arg(QString(QLatin1Char(c)), describe(target), describe(field), was, now));
                // A reply may close the field meanwhile and say so in it.
                if (field == target && target->isVisible() && !refuses && !closedToTyping(target) && !toNewAlert
                    && !now.contains(QLatin1Char(c)))
                    fail(QStringLiteral("\"%1\" typed into %2 is not in it (\"%3\" -> \"%4\"); the key went to %5")
                             .arg(QString(QLatin1Char(c)), describe(target), was, now, went));
            }
        }
    }

    void stepWheel()
    {
        const QPoint at(pick(window()->width()), 70 + pick(qMax(1, window()->height() - 120)));
        const int notches = (1 + pick(3)) * (chance(70) ? -1 : 1);
        const bool sideways = chance(15);
        g_trail.add(QStringLiteral("wheel %1 %2 at (%3, %4) on %5")
                        .arg(notches)
                        .arg(sideways ? QStringLiteral("sideways") : QStringLiteral("down/up"))
                        .arg(at.x())
                        .arg(at.y())
                        .arg(where()));
        wheelAt(at, notches, sideways ? Qt::Horizontal : Qt::Vertical);
    }

    void stepBack()
    {
        const int how = pick(4);
        if (how == 0) {
            g_trail.add(QStringLiteral("swipe back on %1").arg(where()));
            swipeBack();
        } else if (how == 1) {
            g_trail.add(QStringLiteral("mouse back button on %1").arg(where()));
            clickAt(QPoint(window()->width() / 2, window()->height() / 2), Qt::BackButton);
        } else if (QWidget *back = backButton()) {
            g_trail.add(QStringLiteral("back button %1 on %2").arg(describe(back), where()));
            rememberAlertAnswer();
            clickAt(centreOf(back));
            checkAlertAnswer();
        } else {
            g_trail.add(QStringLiteral("Alt+Left on %1").arg(where()));
            press(Qt::Key_Left, Qt::AltModifier);
        }
    }

    void stepTab()
    {
        qh::TabBar *bar = tabs()->tabBar();
        const QStringList titles = QSNTabBarController::titles();
        if (!bar || !shownInWindow(bar) || titles.isEmpty())
            return stepKey();
        const int index = pick(int(titles.size()));
        g_trail.add(QStringLiteral("tab \"%1\" on %2").arg(titles.at(index), where()));
        rememberAlertAnswer();
        clickAt(bar->mapTo(window(), bar->itemRect(index).center()));
        checkAlertAnswer();
    }

    void stepFault()
    {
        // The routes asked so far besides, in the order of their names: web
        // pages ask on the engine's own time.
        QStringList asked;
        for (const qh::dev::RecordedRequest &request : server().requests()) {
            if (!kKnownRoutes.contains(request.route) && !asked.contains(request.route)
                && !request.route.startsWith(QLatin1String("/static"))
                && !request.route.startsWith(QLatin1String("/uploads")))
                asked << request.route;
        }
        asked.sort();
        const QStringList routes = kKnownRoutes + asked;
        const QString route = routes.at(pick(int(routes.size())));
        qh::dev::Fault fault;
        QString name;
        int slowSteps = 0;
        switch (pick(6)) {
        case 0:
            fault = qh::dev::Fault::hold();
            name = QStringLiteral("hold");
            break;
        case 1:
            // A slow route, counted in steps rather than in time, so that a
            // replay gets its answers at the same steps.
            slowSteps = 1 + pick(6);
            fault = qh::dev::Fault::hold();
            name = QStringLiteral("answers %1 steps late").arg(slowSteps);
            break;
        case 2:
            fault = qh::dev::Fault::http500();
            name = QStringLiteral("HTTP 500");
            break;
        case 3:
            fault = qh::dev::Fault::notJson();
            name = QStringLiteral("not JSON");
            break;
        case 4:
            fault = qh::dev::Fault::errorCode(1, QStringLiteral("服务暂时不可用"));
            name = QStringLiteral("errcode 1");
            break;
        default:
            name = QStringLiteral("no fault");
            break;
        }
        g_trail.add(QStringLiteral("server: %1 on %2").arg(name, route));
        // Another fault sends what the route held; a hold keeps it, held
        // until released; a slow route is late from now on, and what it
        // held goes first.
        if (slowSteps > 0 || fault.kind != qh::dev::FaultKind::Hold) {
            if (m_held.remove(route) || m_slowed.contains(route))
                server().releaseHeld(route);
        }
        m_slowed.remove(route);
        if (slowSteps > 0) {
            Slowed slowed;
            slowed.steps = slowSteps;
            slowed.seen = server().requests(route).size();
            m_slowed.insert(route, slowed);
        } else if (fault.kind == qh::dev::FaultKind::Hold) {
            m_held.insert(route);
        }
        server().setFault(route, fault);
    }

    // The answers of slow routes that are due at this step go, oldest
    // first.
    void answerSlowRoutes()
    {
        for (auto it = m_slowed.begin(); it != m_slowed.end(); ++it) {
            const qsizetype count = server().requests(it.key()).size();
            for (; it->seen < count; ++it->seen)
                it->arrived.push_back(m_step);
            while (!it->arrived.empty() && it->arrived.front() + it->steps <= m_step) {
                it->arrived.pop_front();
                g_trail.add(QStringLiteral("server: a late answer of %1 goes").arg(it.key()));
                server().releaseOldestHeld(it.key());
            }
        }
    }

    // The request layer's route of `url`, as the server names it.
    static QString routeOf(const QUrl &url)
    {
        const QUrlQuery query(url);
        const QString path = url.path();
        const QString module = query.queryItemValue(QStringLiteral("m"));
        if ((path == QLatin1String("/friends.php") || path == QLatin1String("/msg.php")
             || path == QLatin1String("/app.php"))
            && !module.isEmpty())
            return module + QStringLiteral("&a=") + query.queryItemValue(QStringLiteral("a"));
        return path;
    }

    // Every answer the server gives at once has been read and handled:
    // what a step asked lands before the next step, so a replay finds the
    // app as the first walk did. The answers of held and slow routes stay
    // out until the walk sends them.
    void settleReplies()
    {
        QNetworkAccessManager *manager = QSNHttp::manager();
        const auto waiting = [this, manager] {
            for (QNetworkReply *reply : manager->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly)) {
                const QString route = routeOf(reply->url());
                if (!m_held.contains(route) && !m_slowed.contains(route))
                    return true;
            }
            return false;
        };
        const QDeadlineTimer deadline(kDueMs);
        const auto left = [&deadline] { return int(qMax<qint64>(1, deadline.remainingTime())); };
        do {
            if (!QTest::qWaitFor([&] { return !waiting(); }, left()))
                return;
            auto drained = std::make_shared<bool>(false);
            TRKModel::afterPendingReplies(nullptr, [drained] { *drained = true; });
            if (!QTest::qWaitFor([drained] { return *drained; }, left()))
                return;
            if (!qh::test::nextTurn(left()))
                return;
        } while (waiting() && !deadline.hasExpired());
    }

    void stepRelease()
    {
        if (m_held.isEmpty())
            return stepClock();
        QStringList held = m_held.values();
        held.sort();
        const QString route = held.at(pick(int(held.size())));
        if (chance(30)) {
            g_trail.add(QStringLiteral("server: newest held reply of %1 goes").arg(route));
            server().releaseNewestHeld(route);
        } else if (chance(50)) {
            g_trail.add(QStringLiteral("server: held replies of %1 go").arg(route));
            server().releaseHeld(route);
        } else {
            g_trail.add(QStringLiteral("server: %1 no longer held").arg(route));
            server().setFault(route, qh::dev::Fault());
            m_held.remove(route);
        }
        QCoreApplication::processEvents();
    }

    void stepClock()
    {
        static const int amounts[] = {16, 50, 100, 150, 300, 300, 500, 1000, 2500, 5000};
        const int ms = amounts[pick(int(std::size(amounts)))];
        g_trail.add(QStringLiteral("clock +%1 ms on %2").arg(ms).arg(where()));
        moveClock(ms);
        QCoreApplication::processEvents();
    }

    // Longer roads: their sub-steps come one a step, as a user takes them.
    void planLogIn()
    {
        if (AppUserInformation::isLogin())
            return planLogOut();
        g_trail.add(QStringLiteral("(road) log in through the pages"));
        m_plan = {QStringLiteral("tab 我的"), QStringLiteral("clock"), QStringLiteral("tap 立即登录"), QStringLiteral("clock"),
                  QStringLiteral("field 请输入手机号码"), QStringLiteral("type 13800000000"), QStringLiteral("field 请输入密码"),
                  QStringLiteral("type 123456"), QStringLiteral("tap 登录"), QStringLiteral("clock")};
    }
    void planLogOut()
    {
        if (!AppUserInformation::isLogin())
            return planLogIn();
        g_trail.add(QStringLiteral("(road) log out through the pages"));
        m_plan = {QStringLiteral("tab 我的"), QStringLiteral("clock"), QStringLiteral("named arrow"), QStringLiteral("clock"),
                  QStringLiteral("tap 退出登录"), QStringLiteral("clock")};
    }
    void stepPlan()
    {
        const QString next = m_plan.takeFirst();
        const QString arg = next.section(QLatin1Char(' '), 1);
        if (next == QLatin1String("clock")) {
            g_trail.add(QStringLiteral("(road) clock +400 ms on %1").arg(where()));
            moveClock(400);
            QCoreApplication::processEvents();
            return;
        }
        if (next.startsWith(QLatin1String("tab "))) {
            qh::TabBar *bar = tabs()->tabBar();
            const int index = int(QSNTabBarController::titles().indexOf(arg));
            if (!bar || !shownInWindow(bar) || index < 0) {
                g_trail.add(QStringLiteral("(road) no tab bar for \"%1\": road given up").arg(arg));
                m_plan.clear();
                return;
            }
            g_trail.add(QStringLiteral("(road) tab \"%1\" on %2").arg(arg, where()));
            clickAt(bar->mapTo(window(), bar->itemRect(index).center()));
            return;
        }
        if (next.startsWith(QLatin1String("type "))) {
            g_trail.add(QStringLiteral("(road) type \"%1\" into %2").arg(arg, describe(QApplication::focusWidget())));
            for (QChar c : arg)
                QTest::keyClick(window()->windowHandle(), c.toLatin1());
            QCoreApplication::processEvents();
            return;
        }
        QWidget *target = nullptr;
        if (next.startsWith(QLatin1String("named ")))
            target = findNamed(arg);
        else if (next.startsWith(QLatin1String("field ")))
            target = find(arg);
        else
            target = findButton(arg) ? findButton(arg) : find(arg, true);
        if (!target) {
            g_trail.add(QStringLiteral("(road) \"%1\" does not show on %2: road given up").arg(arg, where()));
            m_plan.clear();
            return;
        }
        g_trail.add(QStringLiteral("(road) tap %1 on %2").arg(describe(target), where()));
        rememberAlertAnswer();
        clickAt(centreOf(target));
        checkAlertAnswer();
    }

    void step()
    {
        if (!m_plan.isEmpty() && !chance(10))
            return stepPlan();
        const int roll = pick(100);
        if (roll < 28)
            stepClick();
        else if (roll < 46)
            stepKey();
        else if (roll < 52)
            stepType();
        else if (roll < 60)
            stepWheel();
        else if (roll < 65)
            stepBack();
        else if (roll < 71)
            stepTab();
        else if (roll < 77)
            stepFault();
        else if (roll < 81)
            stepRelease();
        else if (roll < 95)
            stepClock();
        else if (roll < 97)
            planLogIn();
        else if (roll < 98)
            planLogOut();
        else
            stepTapAnywhere();
    }

    // --- What must always hold --------------------------------------------

    // The event loop turns: an event posted now is delivered within a
    // bound of turns, however slow each turn is.
    void checkAnswers()
    {
        static constexpr int kMaxTurns = 200;
        auto delivered = std::make_shared<bool>(false);
        QMetaObject::invokeMethod(qApp, [delivered] { *delivered = true; }, Qt::QueuedConnection);
        int turns = 0;
        while (!*delivered && turns < kMaxTurns) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            ++turns;
        }
        if (!*delivered)
            fail(QStringLiteral("the window does not answer: an event posted %1 turns ago is not delivered").arg(turns));
    }

    // The app puts keys that went astray back on its next turn (the focus
    // watcher runs queued; a key pressed before it runs goes where it puts
    // them): a keyboard still wrong once that turn is taken is a fault.
    // The turn taken here may itself deliver a reply or a web engine task
    // that moves the keys again; the app then has the turn after that one.
    // A turn in which the keys did not move settles it.
    void checkFocus()
    {
        static constexpr int kMaxTurns = 8;
        QString fault = focusFault();
        for (int turn = 0; !fault.isEmpty() && turn < kMaxTurns; ++turn) {
            int moves = 0;
            const QMetaObject::Connection counting =
                connect(qApp, &QApplication::focusChanged, this, [&moves] { ++moves; });
            QCoreApplication::sendPostedEvents();
            disconnect(counting);
            fault = focusFault();
            if (moves == 0)
                break;
        }
        if (!fault.isEmpty())
            fail(fault);
    }

    QString focusFault()
    {
        qh::AppWindow *w = window();
        if (QApplication::activeWindow() != w) {
            // A dialog of its own took the window system's focus for a while.
            w->activateWindow();
            QCoreApplication::processEvents();
            if (QApplication::activeWindow() != w)
                return {};
        }
        QWidget *focus = QApplication::focusWidget();
        if (qh::AlertView *alert = frontAlert()) {
            // A message shown over it is in front of it until it goes.
            for (QWidget *p = focus; p; p = p->parentWidget()) {
                if (hudOver(p, alert->widget()))
                    return {};
            }
            if (!focus || !alert->widget()->isAncestorOf(focus))
                return QStringLiteral("an alert (\"%1\") is open but the keyboard is with %2")
                    .arg(alert->title() + alert->message(), describe(focus));
            return {};
        }
        qh::Page *page = keysPage();
        if (!page)
            return {};
        // A sheet or panel in front (the share panel, the comment sheet, a
        // menu the page in front opened) has them, however still the page
        // behind it keeps: keys there would move what the layer covers.
        if (QWidget *layer = layerInFront(page)) {
            if (focus && (focus == layer || layer->isAncestorOf(focus)))
                return {};
            return QStringLiteral("%1 is in front of %2 but the keyboard is with %3")
                .arg(describe(layer), page->className(), describe(focus));
        }
        if (pageHolds(page, focus))
            return {};
        if (overPages(focus))
            return {};
        for (qh::DimmedOverlay *overlay : overlays()) {
            if (focus && (overlay == focus || overlay->isAncestorOf(focus)))
                return {};
        }
        // A waiting overlay takes the keys by design, so that Esc leaves it.
        for (QWidget *p = focus; p; p = p->parentWidget()) {
            if (qobject_cast<qh::ProgressHud *>(p) && p->isVisible())
                return {};
        }
        if (!focus)
            return QStringLiteral("nothing has the keyboard while %1 is in front").arg(page->className());
        QString owner = QStringLiteral("no page");
        for (QWidget *p = focus; p; p = p->parentWidget()) {
            if (auto *holder = qobject_cast<qh::Page *>(p)) {
                owner = holder->className();
                break;
            }
        }
        return QStringLiteral("the keyboard is with %1 (in %2) while %3 is in front (front layer: %4)")
            .arg(describe(focus), owner, page->className(), describe(qh::DesktopKeys::frontLayerOf(w)));
    }

    // The layer shown last over the window (see DesktopKeys), where it is in
    // front of the page that has the keys: not a message, which only waits
    // out its time and leaves the keys where they are (with the layer it
    // came over, if one holds them), and not a menu of a page that another
    // page now covers.
    QWidget *layerInFront(qh::Page *page) const
    {
        QWidget *layer = qh::DesktopKeys::frontLayerOf(window());
        if (!layer || !layer->isVisible())
            return nullptr;
        if (auto *hud = qobject_cast<qh::ProgressHud *>(layer); hud && !hud->isWaiting())
            layer = qh::DesktopKeys::keyLayerOf(window());
        if (!layer)
            return nullptr;
        for (QWidget *p = layer->parentWidget(); p; p = p->parentWidget()) {
            if (auto *holder = qobject_cast<qh::Page *>(p))
                return holder == page || holder->isAncestorOf(page) ? layer : nullptr;
        }
        return layer;
    }

    void checkAlerts()
    {
        qh::AppWindow *w = window();
        const QObjectList order = w->children();
        for (qh::AlertView *alert : qh::AlertView::visibleAlerts()) {
            QWidget *overlay = alert->widget();
            if (!overlay || overlay->window() != static_cast<QWidget *>(w))
                continue;
            const QString name = alert->title() + QLatin1Char(' ') + alert->message();
            if (!overlay->isVisible()) {
                fail(QStringLiteral("the alert \"%1\" is open but hidden").arg(name));
                continue;
            }
            // Nothing after it in the window's stacking order but overlays.
            for (qsizetype i = order.indexOf(overlay) + 1; i < order.size(); ++i) {
                auto *above = qobject_cast<QWidget *>(order.at(i));
                if (above && above->isVisible() && !qobject_cast<qh::DimmedOverlay *>(above)
                    && (qobject_cast<qh::Page *>(above) || !above->findChildren<qh::Page *>().isEmpty()))
                    fail(QStringLiteral("%1 lies above the alert \"%2\"").arg(describe(above), name));
            }
            if (QWidget *panel = overlay->findChild<QWidget *>(QStringLiteral("qhAlertPanel"))) {
                QWidget *hit = w->childAt(centreOf(panel));
                // A progress message shown after the alert lies on top of it
                // until it goes, as the last shown layer does.
                bool message = false;
                for (QWidget *p = hit; p && !message; p = p->parentWidget())
                    message = qobject_cast<qh::ProgressHud *>(p) != nullptr;
                if (hit && !inOverlay(hit) && !message)
                    fail(QStringLiteral("%1 covers the alert \"%2\"").arg(describe(hit), name));
            }
        }
        for (const QString &reached : std::as_const(m_behindAlert))
            fail(reached);
        m_behindAlert.clear();
    }

    // Every page the window shows is the root or presented by a page that
    // is still there: one whose presenter went covers the app for good,
    // out of reach of back and Esc.
    void checkPagesHeld()
    {
        qh::AppWindow *w = window();
        for (QObject *child : w->children()) {
            auto *page = qobject_cast<qh::Page *>(child);
            if (page && page->isVisible() && page != w->rootPage() && !page->presentingPage())
                fail(QStringLiteral("%1 shows over the window, but the page that presented it is gone")
                         .arg(page->className()));
        }
    }

    // What each list showed at each row so far: a list shows only the rows
    // in sight, so a record repeated further down shows as the walk
    // scrolls. A row that now shows another record means the list was
    // filled anew, and what it showed before is forgotten.
    struct RowMemory
    {
        QPointer<qh::TableView> table;
        QHash<qint64, QString> idAt;
        QHash<QString, qint64> rowOf;
        int rows = 0;
        void forget()
        {
            idAt.clear();
            rowOf.clear();
        }
    };
    QHash<const qh::TableView *, RowMemory> m_rowMemory;

    void checkRows()
    {
        for (qh::TableView *table : window()->findChildren<qh::TableView *>()) {
            if (!shownInWindow(table))
                continue;
            RowMemory &memory = m_rowMemory[table];
            if (memory.table != table) {
                memory = RowMemory{};
                memory.table = table;
            }
            const int rows = rowCount(table);
            if (rows < memory.rows)
                memory.forget();
            memory.rows = rows;
            for (qh::TableViewCell *cell : table->visibleCells()) {
                if (!cell)
                    continue;
                const QString id = recordId(cell);
                if (id.isEmpty())
                    continue;
                const qh::IndexPath path = table->indexPathForCell(cell);
                const qint64 row = qint64(path.section) * 1000000 + path.row;
                if (memory.idAt.contains(row) && memory.idAt.value(row) != id)
                    memory.forget();
                const qint64 other = memory.rowOf.value(id, -1);
                if (other >= 0 && other != row && memory.idAt.value(other) == id) {
                    fail(QStringLiteral("%1 shows %2 twice (rows %3 and %4)")
                             .arg(describe(table->parentWidget() ? table->parentWidget() : table), id)
                             .arg(other % 1000000)
                             .arg(path.row));
                }
                memory.idAt.insert(row, id);
                memory.rowOf.insert(id, row);
            }
        }
    }

    // The question an action asked first (an alert): a "yes" makes the
    // action due from now on, a "no" (or Esc) ends it.
    void followQuestion()
    {
        if (!m_expect || m_expect->alertText.isEmpty())
            return;
        for (qh::AlertView *alert : qh::AlertView::visibleAlerts()) {
            if (alert->title() + alert->message() == m_expect->alertText)
                return;
        }
        const qh::AlertView::Record last = qh::AlertView::lastRecord();
        if (last.title + last.message != m_expect->alertText || last.answer < 0 || last.answer == last.cancelIndex) {
            g_trail.add(QStringLiteral("(walker) \"%1\" was not confirmed: nothing is due").arg(m_expect->alertText));
            m_expect.reset();
            return;
        }
        m_expect->alertText.clear();
        m_expect->step = m_step;
    }

    void judged()
    {
        ++m_judged;
        ++m_judgedKinds[m_expect->what.section(QStringLiteral(" ("), 0, 0)];
        if (m_expect->loggedIn)
            ++m_judgedLoggedIn;
        m_expect.reset();
    }

    void checkExpectation(bool finalCheck)
    {
        followQuestion();
        if (!m_expect)
            return;
        if (expectationMet())
            return judged();
        // The request leaves at once, or after the login the user was sent
        // to: a few steps later it has been sent or the user was told.
        if (!finalCheck && m_step - m_expect->step < 3)
            return;
        if (!m_expect->alertText.isEmpty()) {
            // Still asked: nothing is due until it is answered.
            if (!finalCheck)
                return;
            m_expect.reset();
            return;
        }
        if (QTest::qWaitFor([this] { return expectationMet(); }, kDueMs))
            return judged();
        fail(QStringLiteral("%1 (step %2%3) reached none of %4%5 and the user was told nothing about it")
                 .arg(m_expect->what)
                 .arg(m_expect->step)
                 .arg(m_expect->loggedIn ? QStringLiteral(", logged in") : QString())
                 .arg(m_expect->routes.join(QStringLiteral(", ")))
                 .arg(m_expect->key.isEmpty() ? QString() : QStringLiteral(" with %1 %2").arg(m_expect->key, m_expect->id)));
        judged();
    }

    void checkHome()
    {
        QDirIterator it(g_home, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        QStringList written;
        while (it.hasNext() && written.size() < 12) {
            const QString path = it.next().mid(g_home.size());
            // The sound server's client keeps its cookie there on its own
            // when a page plays or reads aloud, as the README says; what
            // else lands in .config is still seen.
            if (path == QLatin1String("/.config") || path == QLatin1String("/.config/pulse")
                || path.startsWith(QLatin1String("/.config/pulse/")))
                continue;
            written << path;
        }
        if (!written.isEmpty()) {
            fail(QStringLiteral("written under HOME: %1").arg(written.join(QStringLiteral(", "))));
            // Reported once.
            QDir(g_home).removeRecursively();
            QDir().mkpath(g_home);
        }
    }

    // --- Follows, favourites and blocks as the server keeps them ---------

    // What the logged-in user follows, favours and blocks at the server,
    // read through its development route; nullopt when it cannot be read.
    struct KeptState
    {
        QSet<QString> follows;
        QSet<QString> favourites;
        QSet<QString> blocks;
    };
    QNetworkAccessManager *m_stateReader = nullptr;
    std::optional<KeptState> keptState(const QString &token)
    {
        if (!m_stateReader)
            m_stateReader = new QNetworkAccessManager(this);
        QUrl url(server().baseUrl() + QStringLiteral("__dev/state"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("user"), QString::fromLatin1(QUrl::toPercentEncoding(token)));
        url.setQuery(query);
        QNetworkReply *reply = m_stateReader->get(QNetworkRequest(url));
        const auto gone = qScopeGuard([reply] { reply->deleteLater(); });
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, kDueMs))
            return std::nullopt;
        const QJsonObject data = QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("data")).toObject();
        if (data.isEmpty())
            return std::nullopt;
        const auto set = [&data](const QString &key) {
            QSet<QString> out;
            for (const QJsonValue &value : data.value(key).toArray())
                out.insert(value.toString());
            return out;
        };
        return KeptState{set(QStringLiteral("follows")), set(QStringLiteral("favourites")),
                         set(QStringLiteral("blocks"))};
    }

    int m_statesJudged = 0;

    // While no request that changes data is out, what the pages in sight
    // show of follows, favourites and blocks is what the server keeps for
    // the user: a state taken on one page shows on every other.
    void checkShownStates()
    {
        if (!AppUserInformation::isLogin() || QSNChange::outCount() > 0)
            return;
        const QString token = AppUserInformation::shareUserInformation()->GetToken();
        if (token.trimmed().isEmpty())
            return;
        const std::optional<KeptState> kept = keptState(token);
        if (!kept)
            return fail(QStringLiteral("the server's state of the user could not be read"));
        // A request that went out while the state was read is judged later.
        if (QSNChange::outCount() > 0)
            return;
        ++m_statesJudged;
        QStringList wrong;
        const auto judge = [&wrong](const QString &where, const QString &what, const QString &id, bool shown,
                                    bool keptOn) {
            if (!id.isEmpty() && id != QLatin1String("0") && shown != keptOn)
                wrong << QStringLiteral("%1 shows %2 %3 %4, the server %5").arg(where, what, id,
                                                                                shown ? QStringLiteral("on")
                                                                                      : QStringLiteral("off"),
                                                                                keptOn ? QStringLiteral("on")
                                                                                       : QStringLiteral("off"));
        };
        const auto pageOf = [](QWidget *widget) -> QString {
            for (QWidget *up = widget; up; up = up->parentWidget()) {
                if (qobject_cast<qh::Page *>(up))
                    return QString::fromLatin1(up->metaObject()->className());
            }
            return QStringLiteral("?");
        };
        for (auto *row : window()->findChildren<QSNTableViewCell *>()) {
            const QSNDefaultResultPtr record = row->result();
            if (!record || !shownInWindow(row))
                continue;
            const QString where = pageOf(row) + QStringLiteral(" row");
            // A followed author's button is put away with its "on" picture;
            // a page that shows no follow on its rows hides it as it is.
            if (RowImageButton *follow = row->followButton(); follow && !row->isHiddenFollowButton()) {
                const bool on = follow->imageName() == QLatin1String("btn100_add_on");
                if (on || !follow->isHidden())
                    judge(where, QStringLiteral("the follow of"), record->uid(), on,
                          kept->follows.contains(record->uid()));
            }
            // The row's star, where it has one.
            for (auto *star : row->findChildren<RowImageButton *>()) {
                if (star->imageName().startsWith(QLatin1String("icon40_collection")) && star->isVisible())
                    judge(where, QStringLiteral("the favourite of"), record->docid(),
                          star->imageName() == QLatin1String("icon40_collection_on"),
                          kept->favourites.contains(record->docid()));
            }
        }
        for (auto *row : window()->findChildren<QSNAuthorCell *>()) {
            const QSNDefaultResultPtr record = row->result();
            if (record && shownInWindow(row) && row->followButton && row->followButton->isVisible())
                judge(pageOf(row) + QStringLiteral(" author row"), QStringLiteral("the follow of"), record->uid(),
                      row->followButton->imageName() == QLatin1String("btn130_add_on"),
                      kept->follows.contains(record->uid()));
        }
        // A page that has left its stack (a space the service refused closes
        // itself) still shows while it slides away, with what it never read.
        const auto leaving = [](QWidget *widget) {
            for (QWidget *up = widget; up; up = up->parentWidget()) {
                if (auto *page = qobject_cast<qh::Page *>(up)) {
                    qh::NavigationStack *stack = page->navigationStack();
                    return stack && !stack->pages().contains(page);
                }
            }
            return false;
        };
        // How a header stood, so that a failure names the road: whether
        // its author's follow flag was ever read (the reply or a confirmed
        // follow) and whether its page is the top of its stack.
        const auto headerState = [](QSNSpaceHeaderView *header) {
            QString stackState = QStringLiteral("no stack");
            for (QWidget *up = header; up; up = up->parentWidget()) {
                if (auto *page = qobject_cast<qh::Page *>(up)) {
                    if (qh::NavigationStack *stack = page->navigationStack())
                        stackState = stack->topPage() == page ? QStringLiteral("the top of its stack")
                                                              : QStringLiteral("under %1").arg(stack->topPage()
                                                                                                   ? stack->topPage()->className()
                                                                                                   : QStringLiteral("nothing"));
                    break;
                }
            }
            return QStringLiteral(" header (flag %1, %2)")
                .arg(header->model()->hasFollowed() ? QStringLiteral("read") : QStringLiteral("never read"), stackState);
        };
        for (auto *header : window()->findChildren<QSNSpaceHeaderView *>()) {
            // A header whose author's record has not come (its reply is
            // out, or was refused) shows what the app knows: a follow taken
            // in this session, else nothing it could know.
            if (header->model() && !header->model()->hasFollowed()
                && !QSNChangeState::instance()->followed(header->model()->uid))
                continue;
            if (header->model() && header->followBtn && shownInWindow(header->followBtn) && !leaving(header))
                judge(pageOf(header) + headerState(header), QStringLiteral("the follow of"), header->model()->uid,
                      header->followBtn->isChecked(), kept->follows.contains(header->model()->uid));
        }
        for (auto *article : window()->findChildren<QSNTextContentsViewController *>()) {
            if (article->model() && article->likeButton() && shownInWindow(article->likeButton())
                && !article->starImageName().isEmpty())
                judge(QStringLiteral("the article page"), QStringLiteral("the favourite of"), article->model()->docid(),
                      article->starImageName().endsWith(QLatin1String("_on")),
                      kept->favourites.contains(article->model()->docid()));
        }
        for (auto *list : window()->findChildren<QSHistoryAndCollectionViewController *>()) {
            if (list->index() != 0 || !list->tableView() || !shownInWindow(list->tableView()))
                continue;
            for (qh::TableViewCell *cell : list->tableView()->visibleCells()) {
                auto *row = qobject_cast<QSNHistoryAndCollectionCell *>(cell);
                if (row && row->result() && shownInWindow(row))
                    judge(QStringLiteral("the favourites list"), QStringLiteral("the favourite of"),
                          row->result()->docid(), true, kept->favourites.contains(row->result()->docid()));
            }
        }
        for (auto *list : window()->findChildren<QSNShieldindListViewController *>()) {
            if (!list->model() || !list->tableView() || !shownInWindow(list->tableView()))
                continue;
            const auto &rows = list->model()->datas();
            for (qh::TableViewCell *cell : list->tableView()->visibleCells()) {
                const qh::IndexPath path = cell ? list->tableView()->indexPathForCell(cell) : qh::IndexPath{};
                if (cell && shownInWindow(cell) && path.row >= 0 && path.row < rows.size() && rows.at(path.row))
                    judge(QStringLiteral("the block list"), QStringLiteral("the block of"), rows.at(path.row)->touid(),
                          true, kept->blocks.contains(rows.at(path.row)->touid()));
            }
        }
        for (auto *chat : window()->findChildren<QSNMyMessageViewCotroller *>()) {
            if (chat->model() && !chat->isLoading() && shownInWindow(chat) && chat->model()->myblock() >= 0
                && chat->model()->myblock() <= 1 && !chat->model()->datas().isEmpty())
                judge(QStringLiteral("the chat"), QStringLiteral("the block of"), chat->uid(),
                      chat->model()->myblock() == 1, kept->blocks.contains(chat->uid()));
        }
        if (!wrong.isEmpty())
            fail(QStringLiteral("with no request out, %1").arg(wrong.join(QStringLiteral("; "))));
    }

    // Messages and alerts, as they show.
    QList<QPointer<qh::AlertView>> m_alertsNoted;
    void noteAlerts()
    {
        for (qh::AlertView *alert : qh::AlertView::visibleAlerts()) {
            if (!m_alertsNoted.contains(alert)) {
                m_alertsNoted << alert;
                m_said << alert->title() + QLatin1Char(' ') + alert->message();
            }
        }
        m_alertsNoted.removeAll(nullptr);
    }

    void checkAll(bool finalCheck = false)
    {
        watchWebFollows();
        noteAlerts();
        checkAnswers();
        checkFocus();
        checkAlerts();
        checkPagesHeld();
        checkRows();
        noteWebFollowSent();
        checkExpectation(finalCheck);
        checkHome();
        if (qh::Page *page = topPage())
            m_pagesSeen.insert(page->className());
    }

    // A step that opened a wait of its own (an alert that waits for its
    // answer, a file dialog) holds the walk inside it; a user answers it.
    void rescueModalWait()
    {
        if (QThread::currentThread()->loopLevel() <= m_baseLoopLevel)
            return;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible()) {
                g_trail.add(QStringLiteral("(walker) the dialog %1 waits: cancelled").arg(describe(dialog)));
                dialog->reject();
                return;
            }
        }
        if (qh::AlertView *alert = frontAlert()) {
            const int buttons = alert->numberOfButtons();
            const int index = buttons > 0 ? int(m_rescueRng.bounded(quint32(buttons))) : 0;
            g_trail.add(QStringLiteral("(walker) the alert \"%1\" waits: \"%2\" pressed")
                            .arg(alert->title() + alert->message(), alert->buttonTitle(index)));
            alert->pressButton(index);
        }
    }

    // The app's clock and Qt's animations move on together.
    void moveClock(qint64 ms)
    {
        qh::Clock::instance()->advance(ms);
        if (m_animations)
            m_animations->moveOn(ms);
    }

    void settle()
    {
        for (const QString &route : std::as_const(m_held))
            server().setFault(route, qh::dev::Fault());
        m_held.clear();
        for (auto it = m_slowed.cbegin(); it != m_slowed.cend(); ++it)
            server().setFault(it.key(), qh::dev::Fault());
        m_slowed.clear();
        server().clearFaults();
        moveClock(2000);
        (void)qh::test::repliesHandled(30000);
        moveClock(2000);
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    // Each function, and each seed of the walk, is bounded on its own.
    void init()
    {
        qh::test::lastwords::setText(QByteArray(QTest::currentTestFunction()) + "() began\n");
        qh::test::lastwords::armWatchdog();
    }
    void cleanup() { qh::test::lastwords::disarmWatchdog(); }
    void webPageWritesNothingUnderHome();
    void fileDialogWritesNothingUnderHome();
    void walk_data();
    void walk();
};

namespace {

// Watches input while a step runs: a key, a wheel turn or a click that an
// open alert did not take reached what lies behind it. This filter, put on
// the application after the app's own, sees every event before them, also
// those they keep from behind the alert (handed to it, or dropped): an event
// meant for something behind is judged only once it gets past them, where a
// filter on that widget itself sees it.
class InputWatch : public QObject
{
public:
    explicit InputWatch(TestWalker *walker)
        : QObject(walker)
        , m_walker(walker)
        , m_arrival(new Arrival(this))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::Wheel:
        case QEvent::MouseButtonPress:
            break;
        default:
            return false;
        }
        // Whatever an earlier one waited for was kept from its widget.
        m_arrival->disarm();
        // The web engine's own objects and objects half torn down pass here
        // too: only a whole widget is looked into.
        QWidget *widget = qh::DesktopKeys::wholeWidget(watched, event);
        if (m_walker->m_tracingKeys && event->type() == QEvent::KeyPress && widget) {
            m_walker->m_keyPath << describe(widget);
            m_walker->m_keyLast = widget;
        }
        if (!m_walker->m_stepRunning || !widget || !widget->window() || widget->isWindow())
            return false;
        const QList<qh::AlertView *> alerts = qh::AlertView::visibleAlerts();
        QWidget *front = nullptr;
        for (qh::AlertView *alert : alerts) {
            if (alert->widget() && alert->widget()->window() == widget->window())
                front = alert->widget();
        }
        if (!front || front == widget || front->isAncestorOf(widget) || widget->isAncestorOf(front))
            return false;
        // Another layer laid over the alert (a sheet, or a message, which
        // covers the window and takes every touch while it shows) may take
        // it.
        for (QWidget *p = widget; p; p = p->parentWidget()) {
            if (qobject_cast<qh::DimmedOverlay *>(p) || hudOver(p, front))
                return false;
        }
        const char *kind = event->type() == QEvent::KeyPress ? "a key" : event->type() == QEvent::Wheel ? "the wheel" : "a click";
        m_arrival->arm(widget, event,
                       QStringLiteral("%1 reached %2 behind an open alert").arg(QString::fromLatin1(kind), describe(widget)),
                       &m_walker->m_behindAlert);
        return false;
    }

private:
    // Put on the one widget an event behind an alert is meant for: it sees
    // the event only when the application's filters let it through.
    class Arrival : public QObject
    {
    public:
        using QObject::QObject;
        void arm(QWidget *widget, QEvent *event, const QString &what, QStringList *reached)
        {
            m_widget = widget;
            m_event = event;
            m_what = what;
            m_reached = reached;
            widget->installEventFilter(this);
        }
        void disarm()
        {
            if (m_widget)
                m_widget->removeEventFilter(this);
            m_widget = nullptr;
            m_event = nullptr;
        }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event == m_event && watched == m_widget.data()) {
                *m_reached << m_what;
                disarm(); // safe while the filters run
            }
            return false;
        }

    private:
        QPointer<QWidget> m_widget;
        const QEvent *m_event = nullptr;
        QString m_what;
        QStringList *m_reached = nullptr;
    };

    TestWalker *m_walker;
    Arrival *m_arrival;
};

QList<quint32> seedsFromEnvironment()
{
    QList<quint32> seeds;
    const QString text = qEnvironmentVariable("QH_WALK_SEEDS");
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList range = part.trimmed().split(QLatin1Char('-'));
        bool ok1 = false;
        bool ok2 = false;
        const quint32 from = range.value(0).toUInt(&ok1);
        const quint32 to = range.size() > 1 ? range.value(1).toUInt(&ok2) : from;
        if (!ok1 || (range.size() > 1 && !ok2) || to < from || to - from > 100000) {
            qWarning("QH_WALK_SEEDS: \"%s\" is no seed or range of seeds", qPrintable(part));
            continue;
        }
        for (quint32 s = from; s <= to; ++s)
            seeds << s;
    }
    return seeds;
}

} // namespace

void TestWalker::initTestCase()
{
    QVERIFY(QDir(g_home).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    QVERIFY(prepare());
    QVERIFY(launch());
    QVERIFY(activate());
    qh::test::lastwords::install();
    m_watch = new InputWatch(this);
    qApp->installEventFilter(m_watch);
    m_rescue = new QTimer(this);
    m_rescue->setInterval(200);
    connect(m_rescue, &QTimer::timeout, this, &TestWalker::rescueModalWait);
    m_rescue->start();
}

void TestWalker::cleanupTestCase()
{
    qh::Clock::instance()->setManual(false);
    qApp->removeEventFilter(m_watch);
    shutDown();
    m_failures.clear();
    checkHome();
    QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join(QLatin1Char('\n'))));
}

// The first web page starts the web engine, which keeps its storage in
// the profile like everything else: nothing goes under HOME.
void TestWalker::webPageWritesNothingUnderHome()
{
    home();
    QVERIFY(openArticle(QStringLiteral("周末去哪儿:城郊五条徒步路线推荐")));
    m_failures.clear();
    checkHome();
    QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join(QLatin1Char('\n'))));
}

// A file dialog opened and put away keeps what Qt remembers of it in the
// profile: nothing goes under HOME.
void TestWalker::fileDialogWritesNothingUnderHome()
{
    home();
    QVERIFY(logIn());
    QWidget *arrow = findNamed(QStringLiteral("arrow"));
    QVERIFY(arrow && tap(arrow));
    QVERIFY(waitForPage(QStringLiteral("QSPersonalSettingsViewController")));
    // The walk's own rescue of modal waits would put the dialog away before
    // this test sees it.
    m_rescue->stop();
    const auto rescueAgain = qScopeGuard([this] { m_rescue->start(); });
    // What Qt keeps of its file dialogs (the folders visited, the history).
    const auto remembered = [] {
        QSettings kept(QSettings::UserScope, QStringLiteral("QtProject"));
        return kept.value(QStringLiteral("FileDialog/lastVisited"));
    };
    // A walk before this may have opened one: this run remembers none.
    {
        QSettings kept(QSettings::UserScope, QStringLiteral("QtProject"));
        kept.remove(QStringLiteral("FileDialog"));
        kept.sync();
    }
    QVERIFY(!remembered().isValid());
    // "头像" opens the dialog (no camera here), which holds the tap that
    // opens it until it closes: it is put away from a timer, as the user
    // would.
    bool seen = false;
    QTimer cancel;
    connect(&cancel, &QTimer::timeout, this, [&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible()) {
                seen = true;
                dialog->reject();
            }
        }
    });
    cancel.start(100);
    QVERIFY(tapText(QStringLiteral("头像"), 15000, true));
    QTRY_VERIFY_WITH_TIMEOUT(seen, qh::test::kCertainMs);
    cancel.stop();
    QVERIFY(activate());
    // The dialog wrote what it keeps, and not under HOME.
    QTRY_VERIFY_WITH_TIMEOUT(remembered().isValid(), qh::test::kCertainMs);
    m_failures.clear();
    checkHome();
    QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join(QLatin1Char('\n'))));
}

void TestWalker::walk_data()
{
    QTest::addColumn<quint32>("seed");
    const QList<quint32> chosen = seedsFromEnvironment();
    // The seeds CI walks: together they reach every tab and every family
    // of pages (feed, reading, account, community, live).
    const QList<quint32> fixed{1, 7, 11, 14, 18, 20, 23, 25, 32, 44, 46, 47};
    for (quint32 seed : chosen.isEmpty() ? fixed : chosen)
        QTest::addRow("seed %u", seed) << seed;
}

void TestWalker::walk()
{
    QFETCH(quint32, seed);
    bool stepsOk = false;
    const int steps = qEnvironmentVariableIntValue("QH_WALK_STEPS", &stepsOk);
    const int total = stepsOk && steps > 0 ? steps : 300;
    // The seeds walked before this one in this run.
    static QList<quint32> walked;
    g_trail.begin(seed, walked, total);
    walked << seed;

    home();
    // A page a walk before left over the window, out of every page's reach,
    // goes: it was reported with that walk.
    for (QObject *child : window()->children()) {
        auto *page = qobject_cast<qh::Page *>(child);
        if (page && page != window()->rootPage() && !page->presentingPage())
            delete page;
    }
    QVERIFY(activate());
    m_rng.seed(seed);
    m_aim.seed(seed ^ 0x5a5a5a5au);
    m_rescueRng.seed(seed ^ 0x3c3c3c3cu);
    m_step = 0;
    m_failures.clear();
    m_expect.reset();
    m_plan.clear();
    m_held.clear();
    m_slowed.clear();
    m_pagesSeen.clear();
    m_rowMemory.clear();
    m_said.clear();
    m_alertsNoted.clear();
    m_judged = 0;
    m_judgedLoggedIn = 0;
    m_judgedKinds.clear();
    m_statesJudged = 0;
    m_lastWebFollow = {};
    m_walking = true;
    const auto notWalking = qScopeGuard([this] { m_walking = false; });
    m_baseLoopLevel = QThread::currentThread()->loopLevel();
    const QMetaObject::Connection countingLeftWaits = connect(qh::ProgressHud::forWindow(window()),
                                                              &qh::ProgressHud::left, this, [this] { ++m_waitsLeft; });
    const QMetaObject::Connection notingMessages =
        connect(qh::ProgressHud::forWindow(window()), &qh::ProgressHud::shown, this,
                [this](qh::ProgressHud::Kind kind, const QString &text) {
                    if (kind != qh::ProgressHud::Kind::Spinner && kind != qh::ProgressHud::Kind::Progress)
                        m_said << text;
                });
    const auto stopCounting = qScopeGuard([countingLeftWaits, notingMessages] {
        QObject::disconnect(countingLeftWaits);
        QObject::disconnect(notingMessages);
    });
    qh::Clock::instance()->setManual(true);
    ClockAnimationDriver animations;
    animations.install();
    m_animations = &animations;
    const auto realClock = qScopeGuard([this, &animations] {
        m_stepRunning = false;
        settle();
        qh::Clock::instance()->setManual(false);
        m_animations = nullptr;
        animations.uninstall();
    });

    // Half the walks begin by logging in: an action confirmed logged out
    // mostly ends at the login page.
    if (!AppUserInformation::isLogin() && chance(50))
        planLogIn();
    for (m_step = 1; m_step <= total; ++m_step) {
        g_trail.beginStep(m_step);
        answerSlowRoutes();
        m_stepRunning = true;
        step();
        m_stepRunning = false;
        checkAll();
        g_trail.endStep();
        if (!m_failures.isEmpty())
            break;
        settleReplies();
        checkShownStates();
        if (!m_failures.isEmpty())
            break;
    }
    if (m_failures.isEmpty()) {
        g_trail.add(QStringLiteral("(walker) replies answered, clock on"));
        settle();
        checkAll(true);
        checkShownStates();
    }
    QStringList pages = m_pagesSeen.values();
    pages.sort();
    qInfo("seed %u reached %lld pages: %s", seed, qlonglong(pages.size()), qPrintable(pages.join(QLatin1Char(' '))));
    qInfo("seed %u: %d steps in %.1f s, the slowest step %d (%lld ms)", seed, qMin(m_step, total),
          g_trail.clock.elapsed() / 1000.0, g_trail.slowest, qlonglong(g_trail.slowestMs));
    qInfo("seed %u judged %d confirmed actions, %d of them logged in; %s at the end", seed, m_judged,
          m_judgedLoggedIn, AppUserInformation::isLogin() ? "logged in" : "logged out");
    QStringList kinds;
    for (auto it = m_judgedKinds.cbegin(); it != m_judgedKinds.cend(); ++it)
        kinds << QStringLiteral("%1 × %2").arg(it.key()).arg(it.value());
    qInfo("seed %u judged: %s", seed, qPrintable(kinds.join(QStringLiteral("; "))));
    qInfo("seed %u compared what the pages showed of follows, favourites and blocks with the server %d times", seed,
          m_statesJudged);
    if (!m_failures.isEmpty()) {
        shot(QStringLiteral("walker_seed_%1").arg(seed));
        QFAIL(qPrintable(m_failures.join(QLatin1Char('\n')) + QLatin1Char('\n') + g_trail.text()));
    }
}

// The sanitizers' options the walk runs with, read before main(): pasted
// alone, a replay line reports what CI's runs leave out (leaks of the
// libraries at exit, a delete of the web engine's own). Options set in the
// environment still win.
extern "C" __attribute__((visibility("default"), used)) const char *__asan_default_options()
{
    return "detect_leaks=0:new_delete_type_mismatch=0";
}
extern "C" __attribute__((visibility("default"), used)) const char *__ubsan_default_options()
{
    return "print_stacktrace=1";
}

// The walk's HOME is made before the application, which reads it, and so
// is the rest of what it runs in: offscreen (a desktop's platform writes
// under HOME of its own), the web engine without its sandbox and GPU, as
// in every test run.
int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QByteArray chromium = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!chromium.split(' ').contains("--disable-gpu"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (chromium + " --disable-gpu").trimmed());
    // The web engine's word on its context is noise, also beside rules of
    // one's own (the walk's steps: "qinghe.walk.info=true").
    const QByteArray rules = qgetenv("QT_LOGGING_RULES");
    if (!rules.contains("qt.webenginecontext"))
        qputenv("QT_LOGGING_RULES", rules.isEmpty() ? QByteArray("qt.webenginecontext.debug=false")
                                                    : rules + ";qt.webenginecontext.debug=false");
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    // Also when the run ends by exit() (only listing its functions).
    qh::test::removeAtExit(home.path());
    g_home = QDir(home.path()).absoluteFilePath(QStringLiteral("home"));
    QDir().mkpath(g_home);
    qputenv("HOME", QFile::encodeName(g_home));
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qunsetenv(name);
    // The same hashes in every run: what the app keeps in a hash comes out
    // in the same order when a replay walks the walk again.
    QHashSeed::setDeterministicGlobalSeed();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // Seed by seed: a long walk of many seeds ends on the seed at fault.
    qh::test::lastwords::takeOverWatchdog();
    TestWalker test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_walker.moc"
