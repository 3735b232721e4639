#pragma once

// The fault sweep: for a service route and a way the service fails, the
// page that calls the route is reached from the tab bar, then the fault is
// set and the user does what calls the route (again). Afterwards nothing
// may still say "wait", the user must have been told, and the page and
// what it showed must still be there.
//
// Header-only: each tst_sweep*.cpp is a program of its own and takes the
// rows of its group of routes.

#include "roadfixture.h"

#include "community/circles/qsncircleheaderview.h"
#include "platform/base/appconfig.h"
#include "platform/views/tableview.h"
#include "platform/views/appwindow.h"
#include "platform/views/page.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/progresshud.h"
#include "ui/qsresetview.h"
#include "support/listwaits.h"
#include "support/parts.h"

#include <QAbstractButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

#include <functional>

namespace qh::test {

// How a route fails, as the server offers it.
enum class SweepFault { Http500, NotJson, Refusal, PastDeadline, Closed, ResetMidBody };

inline QString sweepFaultName(SweepFault fault)
{
    switch (fault) {
    case SweepFault::Http500: return QStringLiteral("http500");
    case SweepFault::NotJson: return QStringLiteral("notjson");
    case SweepFault::Refusal: return QStringLiteral("refusal");
    case SweepFault::PastDeadline: return QStringLiteral("deadline");
    case SweepFault::Closed: return QStringLiteral("closed");
    case SweepFault::ResetMidBody: return QStringLiteral("reset");
    }
    return {};
}

inline dev::Fault sweepServerFault(SweepFault fault)
{
    switch (fault) {
    case SweepFault::Http500: return dev::Fault::http500();
    case SweepFault::NotJson: return dev::Fault::notJson();
    case SweepFault::Refusal: return dev::Fault::errorCode(3, QStringLiteral("服务维护中,请稍后再试"));
    case SweepFault::PastDeadline: return dev::Fault::stall();
    case SweepFault::Closed: return dev::Fault::close();
    case SweepFault::ResetMidBody: return dev::Fault::reset();
    }
    return {};
}

inline const QList<SweepFault> &allSweepFaults()
{
    static const QList<SweepFault> all{SweepFault::Http500,      SweepFault::NotJson, SweepFault::Refusal,
                                       SweepFault::PastDeadline, SweepFault::Closed,  SweepFault::ResetMidBody};
    return all;
}

class SweepFixture;

// One route and the road to it.
struct SweepRoute
{
    QString route;
    bool loggedIn = false;
    // Reaches the page with the route answered well (or the page whose
    // action calls it). Fails the test on the way when a step fails.
    std::function<void(SweepFixture &)> reach;
    // What the user does that calls the route.
    std::function<void(SweepFixture &)> trigger;
    // Shown by the page before the fault and still shown after it (empty:
    // nothing to keep). What a field holds does not count: see `typed`.
    QString kept = {};
    // The page the user stays on (empty: the page that was in front).
    QString stayOn = {};
    // A background request whose failure the page keeps to itself.
    bool silent = false;
    // Fault kinds the page keeps to itself by its design (a refusal whose
    // "errmsg" the page never reads).
    QList<int> quietOn = {};
    // Fault kinds after which the page closes by its design: the page in
    // front then.
    QHash<int, QString> leavesTo = {};
    // Names the rows and pictures where two roads call the same route
    // (empty: the route).
    QString label = {};

    [[nodiscard]] QString name() const { return label.isEmpty() ? route : label; }

    // What is kept must be in sight, not only there: some part of it is
    // what Qt finds at its place (a view laid over it hides it).
    bool keptInSight = false;
    // Questions the trigger answers on its way (an alert asking "确定…?"):
    // they are no message about the fault.
    int asks = 0;
    // Typed into a field before the fault and still in a field after it:
    // the user loses nothing of what was typed.
    QString typed = {};
    // A further check once the case is over, the fault still set.
    std::function<void(SweepFixture &, SweepFault)> afterwards = {};
    // Fault kinds the service acts on before the connection fails (the
    // reply cut short): a page that reads back what changed shows it done,
    // with no failure to tell and nothing typed left to send again
    // (`afterwards` checks what shows).
    QList<int> takenOn = {};
};

// The sweep's checks, on a road test program (the fault cases share
// one run of the app).
class SweepFixture : public RoadTest
{
public:
    // Rows "<route> / <fault>" for these routes. A program run in parts
    // (support/parts.h) takes every n-th row, each route starting one
    // further on, so that its parts share the slow faults alike, and every
    // row runs in one of them.
    static void addRows(const QList<SweepRoute> &routes)
    {
        QTest::addColumn<int>("route");
        QTest::addColumn<int>("fault");
        const auto [part, parts] = runPart();
        for (int i = 0; i < routes.size(); ++i) {
            for (int f = 0; f < allSweepFaults().size(); ++f) {
                const SweepFault fault = allSweepFaults().at(f);
                if ((i + f) % parts != part - 1)
                    continue;
                const QString name = routes.at(i).name() + QStringLiteral(" / ") + sweepFaultName(fault);
                QTest::newRow(qPrintable(name)) << i << int(fault);
            }
        }
    }

    // What the user has been told so far that something failed.
    struct Told
    {
        int errors = 0; // overlays that say something failed
        int alerts = 0;
        QStringList onScreen; // failure texts the pages show, one per widget
    };

    // Whether a message says that something failed (a success overlay may:
    // "登陆成功，直播权限未能加载").
    [[nodiscard]] static bool saysFailure(const QString &text)
    {
        static const QStringList words{QStringLiteral("失败"), QStringLiteral("未能"), QStringLiteral("错误"),
                                       QStringLiteral("超时"), QStringLiteral("无法"), QStringLiteral("维护"),
                                       QStringLiteral("中断")};
        for (const QString &word : words) {
            if (text.contains(word))
                return true;
        }
        return false;
    }

    [[nodiscard]] Told toldSoFar() const
    {
        Told told;
        for (const ProgressHud::Entry &entry : ProgressHud::history()) {
            if (entry.kind == ProgressHud::Kind::Error
                || ((entry.kind == ProgressHud::Kind::Success || entry.kind == ProgressHud::Kind::Info)
                    && saysFailure(entry.text)))
                ++told.errors;
        }
        told.alerts = AlertView::shownCount();
        // Failures a page shows by itself: a failed-load picture, a failed
        // footer, a text that says so.
        static const QStringList texts{QStringLiteral("失败"), QStringLiteral("重试"), QStringLiteral("网络"),
                                       QStringLiteral("错误"), QStringLiteral("维护中"), QStringLiteral("超时"),
                                       QStringLiteral("重新加载")};
        QSet<QWidget *> seen;
        for (const QString &text : texts) {
            for (QWidget *widget : findAll(text)) {
                if (!seen.contains(widget)) {
                    seen.insert(widget);
                    told.onScreen << textOf(widget);
                }
            }
        }
        for (QSResetView *reset : window()->findChildren<QSResetView *>()) {
            if (reset->isVisible() && !reset->isLoading())
                told.onScreen << QStringLiteral("reload picture");
        }
        return told;
    }

    // The user has been told of a failure since `before`: an error overlay
    // (or another that says something failed), an alert that is not one of
    // the `asks` questions nor a plain success, or a failure on screen that
    // was not there before. A success overlay is no news of a failure, and
    // what showed before the fault is no news of it.
    [[nodiscard]] bool toldSince(const Told &before, int asks) const
    {
        const Told now = toldSoFar();
        if (now.errors > before.errors)
            return true;
        const AlertView::Record alert = AlertView::lastRecord();
        const QString alertText = alert.title + alert.message;
        if (now.alerts > before.alerts + asks && (!alertText.contains(QStringLiteral("成功")) || saysFailure(alertText)))
            return true;
        QStringList earlier = before.onScreen;
        for (const QString &text : now.onScreen) {
            if (!earlier.removeOne(text))
                return true;
        }
        return false;
    }

    // Pulls the list in front down with the wheel and lets go: a refresh.
    // The pull is a turn of its own, begun with the wheel at rest.
    void refreshByWheel()
    {
        QVERIFY(!tables().isEmpty());
        restWheel();
        wheelList(8);
        wheelList(3);
        restWheel();
    }

    void runCase(const SweepRoute &road, SweepFault fault)
    {
        const QString name = road.name().replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")),
                                                         QStringLiteral("_"))
            + QLatin1Char('_') + sweepFaultName(fault);
        if (road.loggedIn) {
            QVERIFY(logIn());
            // The user waits for "登陆成功" to go before the next tap; the
            // sweep does not need to watch it go.
            ProgressHud::dismissAll();
        }
        road.reach(*this);
        if (QTest::currentTestFailed())
            return;
        if (!road.kept.isEmpty())
            QVERIFY2(waitFor(road.kept), qPrintable(road.kept));
        if (!road.typed.isEmpty())
            QVERIFY2(QTest::qWaitFor([&] { return findField(road.typed) != nullptr; }, 15000), qPrintable(road.typed));
        // Once what the page shows is in: the answer that brought it may
        // still be settling (a refresh band on its way back up takes no
        // pull), and the user's action meets the page at rest.
        QVERIFY(waitIdle());
        const QString page = road.leavesTo.value(int(fault), road.stayOn.isEmpty() ? topClass() : road.stayOn);
        const Told before = toldSoFar();
        const qsizetype requestsBefore = server().requests(road.route).size();

        // Past the deadline: a short one for what the trigger asks, so the
        // request that is never answered ends soon.
        const bool pastDeadline = fault == SweepFault::PastDeadline;
        const auto deadline = [](int ms) {
            AppConfig::instance().setValue(QStringLiteral("service/requestDeadline"), QString::number(ms / 1000.0));
        };
        if (pastDeadline)
            deadline(kShortDeadlineMs);
        const auto patientAgain = qScopeGuard([&] {
            if (pastDeadline)
                deadline(kRequestDeadlineMs);
        });
        server().setFault(road.route, sweepServerFault(fault));
        road.trigger(*this);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(road.route).size() > requestsBefore, 20000);

        // Nothing keeps saying "wait" (past the deadline: the request's
        // own timeout comes first).
        const bool idle = waitIdle(40000);
        if (!idle)
            shot(QStringLiteral("sweep_") + name);
        QVERIFY2(idle, qPrintable(busy().join(QStringLiteral(", "))));
        // The user was told (the picture shows how, while it shows).
        const bool taken = road.takenOn.contains(int(fault));
        if (!road.silent && !road.quietOn.contains(int(fault)) && !taken) {
            const bool told = QTest::qWaitFor([&] { return toldSince(before, road.asks); }, 15000);
            shot(QStringLiteral("sweep_") + name);
            QVERIFY2(told, qPrintable(QStringLiteral("no message; shown so far: ") + messageTexts().join(QStringLiteral(" | "))));
        } else {
            shot(QStringLiteral("sweep_") + name);
        }
        // Still on the page, with what it showed. A page that closes by its
        // design may still be on its way out.
        if (road.leavesTo.contains(int(fault)))
            (void)QTest::qWaitFor([&] { return topClass() == page; }, 10000);
        QVERIFY2(topClass() == page, qPrintable(topClass() + QStringLiteral(" instead of ") + page));
        if (!road.kept.isEmpty())
            QVERIFY2(find(road.kept) != nullptr, qPrintable(road.kept + QStringLiteral(" is gone")));
        if (!road.kept.isEmpty() && road.keptInSight)
            QVERIFY2(inSight(road.kept), qPrintable(road.kept + QStringLiteral(" is covered")));
        if (!road.typed.isEmpty() && !taken)
            QVERIFY2(findField(road.typed) != nullptr, qPrintable(road.typed + QStringLiteral(" is no longer typed in")));
        if (road.afterwards) {
            road.afterwards(*this, fault);
            if (QTest::currentTestFailed())
                return;
        }
        server().clearFaults();
    }
};

// "首页" from the tab bar, at its top.
inline void atHome(SweepFixture &f)
{
    QVERIFY(f.tapTab(QStringLiteral("首页")));
    QVERIFY(f.waitForPage(QStringLiteral("QSNFoundViewController")));
    QVERIFY(f.scrollTo(QStringLiteral("自媒体"), 80, true, true));
}

// The circles page, reached from 首页's "更多" (by 自媒体) by a tap.
inline void toCircles(SweepFixture &f)
{
    atHome(f);
    if (QTest::currentTestFailed())
        return;
    QWidget *header = f.waitFor(QStringLiteral("自媒体"), 15000, true);
    QVERIFY(header && header->parentWidget());
    QAbstractButton *more = nullptr;
    for (QAbstractButton *b : header->parentWidget()->findChildren<QAbstractButton *>()) {
        if (b->text().contains(QStringLiteral("更多")) && b->isVisible())
            more = b;
    }
    QVERIFY(more);
    QVERIFY(f.tap(more));
    QVERIFY(f.waitForPage(QStringLiteral("QSNCircleViewController")));
}

// The circles' 自媒体 column, reached from 首页's "更多" by a tap, with
// 美食小当家's row in sight and the column at rest (its band back up).
inline void atCircleAuthors(SweepFixture &f)
{
    toCircles(f);
    if (QTest::currentTestFailed())
        return;
    QWidget *name = f.waitFor(QStringLiteral("美食小当家"));
    QVERIFY(name);
    qh::TableView *list = nullptr;
    for (QWidget *w = name; w && !list; w = w->parentWidget())
        list = qobject_cast<qh::TableView *>(w);
    QVERIFY(list && listSettled(list, f.window()));
}

// The circles' column `name`, reached from the 自媒体 column through the
// circles' menu (it has every circle, also those past the end of the title
// strip), with its row `firstRow` in sight; that row, or null.
inline QWidget *atCircleColumn(SweepFixture &f, const QString &name, const QString &firstRow)
{
    atCircleAuthors(f);
    if (QTest::currentTestFailed())
        return nullptr;
    auto *header = f.topPage()->findChild<QSNCircleHeaderView *>();
    if (!header || !header->menuButton() || !f.tap(header->menuButton())
        || !QTest::qWaitFor([header] { return header->isMenuShown(); }, 15000) || !f.tapText(name, 15000, true))
        return nullptr;
    return f.waitFor(firstRow, 20000, true);
}

// The article of 首页's headline slide, opened by a tap and loaded.
inline void atHeadlineArticle(SweepFixture &f)
{
    atHome(f);
    QWidget *slide = nullptr;
    auto shown = [&] {
        for (QWidget *w : f.topPage()->findChildren<QWidget *>()) {
            if (QLatin1String(w->metaObject()->className()) == QLatin1String("QSNADSlideView") && w->isVisible())
                slide = w;
        }
        return slide != nullptr;
    };
    QTRY_VERIFY_WITH_TIMEOUT(shown(), 15000);
    QVERIFY(f.tap(slide));
    QVERIFY(f.waitForPage(QStringLiteral("QSNTextContentsViewController")));
    QVERIFY(f.waitIdle(60000));
}

// "我的" from the tab bar.
inline void atMine(SweepFixture &f)
{
    QVERIFY(f.tapTab(QStringLiteral("我的")));
    QVERIFY(f.waitForPage(QStringLiteral("QSNMyViewController")));
}

// The live list, from the camera button of "首页".
inline void atLiveList(SweepFixture &f)
{
    atHome(f);
    QWidget *live = f.findNamed(QStringLiteral("icon50_zhibo"));
    QVERIFY(live);
    QVERIFY(f.tap(live));
    QVERIFY(f.waitForPage(QStringLiteral("QSLiveListViewController")));
}

// The login page, from "立即登录" on "我的".
inline void atLoginPage(SweepFixture &f)
{
    atMine(f);
    QVERIFY(f.tapText(QStringLiteral("立即登录")));
    QVERIFY(f.waitForPage(QStringLiteral("QSLoginaViewController")));
}

// Taps "获取验证码" and waits until the app has the service's answer: the
// form's next step needs the code's token from it.
inline void askForCodeAndWait(SweepFixture &f)
{
    const int before = f.messagesShown();
    QVERIFY(f.tapText(QStringLiteral("获取验证码"), 15000, true));
    QTRY_VERIFY_WITH_TIMEOUT(f.messagesShown() > before, 15000);
    QVERIFY(f.waitIdle());
}

// The personal settings, from the arrow on the user card of "我的".
inline void toPersonalSettings(SweepFixture &f)
{
    QWidget *arrow = f.findNamed(QStringLiteral("arrow"));
    QVERIFY(arrow);
    QVERIFY(f.tap(arrow));
    QVERIFY(f.waitForPage(QStringLiteral("QSPersonalSettingsViewController")));
    QVERIFY(f.waitIdle());
}

// Taps the field that shows `placeholder` and types `text` into it.
inline void typeInto(SweepFixture &f, const QString &placeholder, const QString &text)
{
    QVERIFY2(f.tapText(placeholder), qPrintable(placeholder));
    f.type(text);
}

// "忘记密码" on the login page, every field filled in.
inline void passwordResetFilledIn(SweepFixture &f)
{
    atLoginPage(f);
    QVERIFY(f.tap(f.findButton(QStringLiteral("忘记密码"))));
    QVERIFY(f.waitForPage(QStringLiteral("QSForgetPasswordViewController")));
    typeInto(f, QStringLiteral("请输入手机号码"), QStringLiteral("13800000000"));
    askForCodeAndWait(f);
    typeInto(f, QStringLiteral("请输入验证码"), QStringLiteral("123456"));
    typeInto(f, QStringLiteral("密码（6-16个字符，区分大小写）"), QStringLiteral("abcdef"));
    typeInto(f, QStringLiteral("请再次输入密码"), QStringLiteral("abcdef"));
}

// "手机绑定" in the personal settings, a number bound to nobody and its code.
inline void newNumberFilledIn(SweepFixture &f)
{
    toPersonalSettings(f);
    QVERIFY(f.tapText(QStringLiteral("手机绑定"), 15000, true));
    QVERIFY(f.waitForPage(QStringLiteral("QSRelatedViewController")));
    typeInto(f, QStringLiteral("请输入新手机号码"), QStringLiteral("13900000009"));
    askForCodeAndWait(f);
    typeInto(f, QStringLiteral("请输入验证码"), QStringLiteral("123456"));
}

// One sweep program: every route of its table against every fault kind,
// in one run of the app.
class SweepTest : public SweepFixture
{
    Q_OBJECT
public:
    using Routes = QList<SweepRoute> (*)();
    explicit SweepTest(Routes routes)
        : m_routes(routes)
    {
    }

private Q_SLOTS:
    void sweep_data() { addRows(m_routes()); }
    void sweep()
    {
        QFETCH(int, route);
        QFETCH(int, fault);
        runCase(m_routes().at(route), SweepFault(fault));
    }

private:
    Routes m_routes;
};

} // namespace qh::test
