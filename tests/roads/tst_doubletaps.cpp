// Two quick taps on a button that sends something the user confirms (a
// message, a comment, a login, a form, a follow): one request goes out per
// tap the user meant. The second tap comes while the first request is out
// (the server holds its answer), as a finger that bounces does; afterwards
// the server's log holds one request.

#include "sweep.h"

#include "community/messages/qsnmymessageviewcotroller.h"
#include "feed/discovery/qsnfoundviewcontroller.h"
#include "feed/models/qsnfoundmodel.h"
#include "pageparts/rows/qsnauthorcell.h"
#include "pageparts/rows/qsntableviewcell.h"
#include "ui/rowkit.h"
#include "platform/kits/analytics.h"
#include "platform/views/tableview.h"
#include "platform/widgets/webview.h"
#include "support/listwaits.h"
#include "support/replywaits.h"
#include "support/webwaits.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTest>

using qh::test::SweepFixture;
using qh::test::toPersonalSettings;
using qh::test::typeInto;
using qh::test::passwordResetFilledIn;
using qh::test::newNumberFilledIn;

namespace {

struct Road
{
    QString label;
    QString route;
    bool loggedIn = false;
    // To the page, its form filled in, the server answering well.
    std::function<void(SweepFixture &)> reach;
    // Where the user taps twice, in the window; (-1, -1) when it is not
    // there to be tapped.
    std::function<QPoint(SweepFixture &)> at;
    // A further check once every answer has been handled.
    std::function<void(SweepFixture &)> afterwards = {};
    // The taps go to a web page, which hears them later: the check after
    // them waits until it has heard both.
    bool web = false;
};

// The middle of `widget` where it is on top.
QPoint uncovered(SweepFixture &f, QWidget *widget)
{
    if (!widget)
        return {-1, -1};
    const QPoint at = f.centreOf(widget);
    QWidget *hit = f.window()->childAt(at);
    if (hit != widget && !widget->isAncestorOf(hit)) {
        qWarning("%s is covered by %s", widget->metaObject()->className(), hit ? hit->metaObject()->className() : "nothing");
        return {-1, -1};
    }
    return at;
}

std::function<QPoint(SweepFixture &)> button(const QString &title)
{
    return [title](SweepFixture &f) {
        QWidget *found = nullptr;
        (void)QTest::qWaitFor([&] { return (found = f.findButton(title)) != nullptr; }, 15000);
        return uncovered(f, found);
    };
}

// A label that takes taps as a button does.
std::function<QPoint(SweepFixture &)> tappable(const QString &text)
{
    return [text](SweepFixture &f) { return uncovered(f, f.waitFor(text, 15000, true)); };
}

const QString kChatText = QStringLiteral("周六上午见");

void chatWritten(SweepFixture &f)
{
    qh::test::atMine(f);
    QTRY_VERIFY_WITH_TIMEOUT(f.findNamed(QStringLiteral("messageButton")), 15000);
    QVERIFY(f.waitIdle());
    QVERIFY(f.tap(f.findNamed(QStringLiteral("messageButton"))));
    QVERIFY(f.waitForPage(QStringLiteral("QSMessagerListViewController")));
    QVERIFY(f.tapText(QStringLiteral("清和晚报"), 15000, true));
    QVERIFY(f.waitForPage(QStringLiteral("QSNMyMessageViewCotroller")));
    QVERIFY(f.waitFor(QStringLiteral("有新闻线索欢迎随时私信我们")));
    QWidget *input = f.findNamed(QStringLiteral("intputTextView"));
    QVERIFY(input);
    QVERIFY(f.tap(input));
    f.type(kChatText);
}

// The conversation lists the message once, and shows it: once the
// reloaded first page has landed, which the server's log cannot tell.
void chatShowsOneRow(SweepFixture &f)
{
    QPointer<QSNMyMessageViewCotroller> chat = qobject_cast<QSNMyMessageViewCotroller *>(f.topPage());
    QVERIFY(chat);
    QStringList texts;
    const auto rows = [&] {
        texts.clear();
        int count = 0;
        if (chat) {
            for (const QSNMyMessageResultPtr &message : chat->model()->datas()) {
                texts << (message ? message->text() : QStringLiteral("(none)"));
                count += message && message->text() == kChatText ? 1 : 0;
            }
        }
        return count;
    };
    (void)QTest::qWaitFor([&] { return rows() > 0; }, qh::test::kClaimMs);
    QVERIFY2(rows() == 1, qPrintable(texts.join(QLatin1String(" | "))));
    QVERIFY(f.waitFor(kChatText, 15000, true));
}

void article(SweepFixture &f);

void commentWritten(SweepFixture &f)
{
    article(f);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(f.tapText(QStringLiteral("写评论")));
    QWidget *send = nullptr;
    auto risen = [&] {
        send = f.findButton(QStringLiteral("发送"));
        return send && f.window()->rect().contains(QRect(send->mapTo(f.window(), QPoint(0, 0)), send->size()));
    };
    QTRY_VERIFY_WITH_TIMEOUT(risen(), 15000);
    f.type(QStringLiteral("说得好"));
    QTRY_VERIFY_WITH_TIMEOUT(send->isEnabled() && risen(), 15000);
}

void loginFilledIn(SweepFixture &f)
{
    qh::test::atLoginPage(f);
    typeInto(f, QStringLiteral("请输入手机号码"), QStringLiteral("13800000000"));
    typeInto(f, QStringLiteral("请输入密码"), QStringLiteral("123456"));
}

void registrationFilledIn(SweepFixture &f)
{
    qh::test::atLoginPage(f);
    QVERIFY(f.tap(f.findButton(QStringLiteral("注册"))));
    QVERIFY(f.waitForPage(QStringLiteral("QSNRegistViewController")));
    typeInto(f, QStringLiteral("请输入手机号码"), QStringLiteral("13700000000"));
}

void registrationCodeTyped(SweepFixture &f)
{
    registrationFilledIn(f);
    if (QTest::currentTestFailed())
        return;
    qh::test::askForCodeAndWait(f);
    typeInto(f, QStringLiteral("请输入验证码"), QStringLiteral("123456"));
}

void registrationSecondStep(SweepFixture &f)
{
    registrationCodeTyped(f);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(f.tap(f.findButton(QStringLiteral("下一步"))));
    QVERIFY(f.waitForPage(QStringLiteral("QSNRequestRegViewController")));
    QVERIFY(f.waitIdle());
    typeInto(f, QStringLiteral("昵称（2-20个字符）"), QStringLiteral("newreader"));
    typeInto(f, QStringLiteral("登录密码（6-16个字符，区分大小写）"), QStringLiteral("abcdef12"));
}

void newPasswordFilledIn(SweepFixture &f)
{
    toPersonalSettings(f);
    QVERIFY(f.tapText(QStringLiteral("修改密码"), 15000, true));
    QVERIFY(f.waitForPage(QStringLiteral("QSEditPwdViewController")));
    typeInto(f, QStringLiteral("请输入原密码"), QStringLiteral("123456"));
    typeInto(f, QStringLiteral("请输入新密码"), QStringLiteral("abcdef"));
    typeInto(f, QStringLiteral("请再次输入新密码"), QStringLiteral("abcdef"));
}

void feedbackWritten(SweepFixture &f)
{
    qh::test::atMine(f);
    QWidget *row = f.scrollTo(QStringLiteral("反馈"), 40, false, true);
    QVERIFY(row);
    QVERIFY(f.tap(row));
    QVERIFY(f.waitForPage(QStringLiteral("QSIdeaViewController")));
    QWidget *text = f.findNamed(QStringLiteral("textView"));
    QVERIFY(text);
    QVERIFY(f.tap(text));
    f.type(QStringLiteral("字体可以再大一点"));
}

void authorSpace(SweepFixture &f)
{
    qh::test::atHome(f);
    QVERIFY(f.tapText(QStringLiteral("城市观察员")));
    QVERIFY(f.waitForPage(QStringLiteral("QSNSpaceViewController")));
    QVERIFY(f.waitIdle());
    QTRY_VERIFY_WITH_TIMEOUT(f.inSight(QStringLiteral("城市观察员")), 15000);
    QVERIFY(f.waitFor(QStringLiteral("+ 关注"), 15000, true));
}

// The circles' first column, from the "更多" of the "自媒体" header.
void circleAuthors(SweepFixture &f)
{
    // The column at rest, its band back up: both taps fall on one row.
    qh::test::atCircleAuthors(f);
}

QSNAuthorCell *authorRow(SweepFixture &f)
{
    QWidget *name = f.find(QStringLiteral("美食小当家"), true);
    for (QWidget *w = name; w; w = w->parentWidget()) {
        if (auto *cell = qobject_cast<QSNAuthorCell *>(w))
            return cell;
    }
    return nullptr;
}

QPoint authorRowFollow(SweepFixture &f)
{
    QSNAuthorCell *cell = authorRow(f);
    return cell ? uncovered(f, cell->followButton) : QPoint(-1, -1);
}

// The article of the headline slide, its page loaded.
void article(SweepFixture &f)
{
    qh::test::atHeadlineArticle(f);
    if (QTest::currentTestFailed())
        return;
    qh::WebView *web = f.waitForWeb();
    QVERIFY(web);
    QVERIFY(qh::test::pageHas(web, QStringLiteral("#follow")));
    // The page's script object is in: the link asks the app.
    QH_TRY_VERIFY(qh::test::evaluate(web, QStringLiteral("!!(window.qsapp && qsapp.follow)"), 2000).toBool(),
                             qh::test::kCertainMs);
    // Taps counted where the page hears them.
    (void)qh::test::evaluate(web, QStringLiteral("window.__qhTaps = 0; document.querySelector('#follow')"
                                                 ".addEventListener('click', function () { ++window.__qhTaps; }); 1"));
}

QPoint articleFollow(SweepFixture &f)
{
    qh::WebView *web = f.waitForWeb();
    if (!web)
        return {-1, -1};
    const QPoint centre = qh::test::elementCentre(web, QStringLiteral("#follow"));
    return centre == QPoint(-1, -1) ? centre : web->mapTo(f.window(), centre);
}

// Both taps reached the page.
// Follow commands the app has taken from its web pages (each one is counted
// before the app decides whether to send it).
qsizetype followCommandsHeard()
{
    const QList<qh::Analytics::Event> events = qh::Analytics::shared()->events();
    return std::count_if(events.cbegin(), events.cend(),
                         [](const qh::Analytics::Event &e) { return e.id == QLatin1String("Detail_webview_follow"); });
}

void articleHeardTwoTaps(SweepFixture &f)
{
    qh::WebView *web = f.waitForWeb();
    QVERIFY(web);
    QH_TRY_COMPARE(qh::test::evaluate(web, QStringLiteral("window.__qhTaps"), 2000).toInt(), 2,
                              qh::test::kCertainMs);
}

QList<Road> roads()
{
    return {
        {QStringLiteral("私信 发送"), QStringLiteral("SingleChat&a=send"), true, chatWritten,
         button(QStringLiteral("发送")), chatShowsOneRow},
        {QStringLiteral("评论 发送"), QStringLiteral("Comment&a=post"), true, commentWritten,
         button(QStringLiteral("发送"))},
        {QStringLiteral("反馈 提交"), QStringLiteral("Feedback&a=receive"), false, feedbackWritten,
         button(QStringLiteral("提交"))},
        {QStringLiteral("登录"), QStringLiteral("/api/home/login"), false, loginFilledIn, button(QStringLiteral("登录"))},
        {QStringLiteral("注册 获取验证码"), QStringLiteral("/api/home/sms"), false, registrationFilledIn,
         tappable(QStringLiteral("获取验证码"))},
        {QStringLiteral("注册 下一步"), QStringLiteral("/api/home/verifiessms"), false, registrationCodeTyped,
         button(QStringLiteral("下一步"))},
        {QStringLiteral("完成注册"), QStringLiteral("/api/user/register"), false, registrationSecondStep,
         button(QStringLiteral("完成注册"))},
        {QStringLiteral("忘记密码 确定"), QStringLiteral("/api/home/verifypwdsms"), false, passwordResetFilledIn,
         button(QStringLiteral("确定"))},
        {QStringLiteral("修改密码 确定"), QStringLiteral("/api/user/modify"), true, newPasswordFilledIn,
         button(QStringLiteral("确定"))},
        {QStringLiteral("手机绑定 确定"), QStringLiteral("/api/home/verifymobilesms"), true, newNumberFilledIn,
         button(QStringLiteral("确定"))},
        {QStringLiteral("空间 关注"), QStringLiteral("Zone&a=follow"), true, authorSpace,
         button(QStringLiteral("+ 关注"))},
        {QStringLiteral("圈子 作者关注"), QStringLiteral("Zone&a=follow"), true, circleAuthors, authorRowFollow},
        {QStringLiteral("文章 关注"), QStringLiteral("Zone&a=follow"), true, article, articleFollow, articleHeardTwoTaps,
         true},
    };
}

} // namespace

class TestDoubleTaps : public SweepFixture
{
    Q_OBJECT

    // Logged in, at the page `reach` leads to and settled there: where its
    // follow is, found by `where`.
    QPoint loggedInAtFollow(void (*reach)(SweepFixture &), QPoint (*where)(SweepFixture &))
    {
        if (!logIn()) {
            QTest::qFail("no login", __FILE__, __LINE__);
            return {-1, -1};
        }
        qh::ProgressHud::dismissAll();
        reach(*this);
        if (QTest::currentTestFailed())
            return {-1, -1};
        if (!waitIdle()) {
            QTest::qFail("the page did not settle", __FILE__, __LINE__);
            return {-1, -1};
        }
        return where(*this);
    }

private Q_SLOTS:
    void oneRequestPerMeantTap_data()
    {
        QTest::addColumn<int>("road");
        const QList<Road> all = roads();
        for (int i = 0; i < all.size(); ++i)
            QTest::newRow(qPrintable(all.at(i).label)) << i;
    }
    void oneRequestPerMeantTap()
    {
        QFETCH(int, road);
        const Road r = roads().at(road);
        if (r.loggedIn) {
            QVERIFY(logIn());
            qh::ProgressHud::dismissAll();
        }
        r.reach(*this);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(waitIdle());
        const QPoint at = r.at(*this);
        QVERIFY2(at != QPoint(-1, -1), qPrintable(r.label));
        const qsizetype before = server().requests(r.route).size();

        // The first request is out and stays out while the second tap comes.
        server().setFault(r.route, qh::dev::Fault::hold());
        tapAt(at);
        tapAt(at);
        QH_TRY_VERIFY(server().requests(r.route).size() > before, qh::test::kClaimMs);
        const QString name = QString(r.label).replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral("_"));
        shot(QStringLiteral("doubletap_") + name);
        if (r.web) {
            r.afterwards(*this);
            if (QTest::currentTestFailed())
                return;
        }
        // Every answer given and handled: a second request, had the second
        // tap sent one, is in the log by then.
        server().clearFaults();
        QVERIFY(qh::test::repliesHandled(qh::test::kCertainMs));
        const QList<qh::dev::RecordedRequest> sent = server().requests(r.route);
        QStringList bodies;
        for (const qh::dev::RecordedRequest &request : sent)
            bodies << QString::fromUtf8(request.body);
        QVERIFY2(sent.size() == before + 1, qPrintable(bodies.join(QStringLiteral(" | "))));
        if (r.afterwards && !r.web)
            r.afterwards(*this);
    }

    // The article's follow tapped again once the first tap's request has
    // reached the server (the web engine no longer folds the two): still
    // one request.
    void articleFollowTappedAgainWhileOutSendsOnce()
    {
        const QPoint at = loggedInAtFollow(article, articleFollow);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(at != QPoint(-1, -1));
        const QString route = QStringLiteral("Zone&a=follow");
        const qsizetype before = server().requests(route).size();
        const qsizetype heardBefore = followCommandsHeard();
        server().setFault(route, qh::dev::Fault::hold());
        tapAt(at);
        QH_TRY_COMPARE(server().requests(route).size(), before + 1, qh::test::kClaimMs);
        tapAt(at);
        articleHeardTwoTaps(*this);
        if (QTest::currentTestFailed())
            return;
        // The page heard both taps, but the second one's command reaches the
        // app only once the engine knows who asked: the first request must
        // still be out when it does.
        QH_TRY_COMPARE(followCommandsHeard(), heardBefore + 2, qh::test::kClaimMs);
        server().clearFaults();
        QVERIFY(qh::test::repliesHandled(qh::test::kCertainMs));
        QCOMPARE(server().requests(route).size(), before + 1);
    }

    // An author row's follow button is off while its request is out (the
    // row shows the author's state until the answer, and a tap on it would
    // do nothing), and on again once the answer came, whatever it was.
    void authorRowFollowIsOffUntilItsAnswer_data()
    {
        QTest::addColumn<qh::dev::Fault>("answer");
        QTest::addColumn<QString>("picture");
        QTest::newRow("taken") << qh::dev::Fault() << QStringLiteral("btn130_add_on");
        QTest::newRow("refused") << qh::dev::Fault::errorCode(1, QStringLiteral("关注失败"))
                                 << QStringLiteral("btn130_add");
        QTest::newRow("failed") << qh::dev::Fault::http500() << QStringLiteral("btn130_add");
    }
    void authorRowFollowIsOffUntilItsAnswer()
    {
        QFETCH(qh::dev::Fault, answer);
        QFETCH(QString, picture);
        const QPoint at = loggedInAtFollow(circleAuthors, authorRowFollow);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(at != QPoint(-1, -1));
        const QString route = QStringLiteral("Zone&a=follow");
        const qsizetype before = server().requests(route).size();
        qh::ProgressHud::clearHistory();

        const bool taken = answer.kind == qh::dev::FaultKind::None;
        // The server answers a request as it comes: a held one is answered
        // as the route's own, so only the taken follow is held.
        server().setFault(route, taken ? qh::dev::Fault::hold() : answer);
        tapAt(at);
        QH_TRY_COMPARE(server().requests(route).size(), before + 1, qh::test::kClaimMs);
        QSNAuthorCell *row = authorRow(*this);
        QVERIFY(row);
        if (taken) {
            QVERIFY2(!row->followButton->isEnabled(), "the button takes taps while its follow is out");
            QCOMPARE(row->followButton->imageName(), QStringLiteral("btn130_add"));
            shot(QStringLiteral("doubletap_author_row_follow_out"));
        }
        server().clearFaults();
        QVERIFY(qh::test::repliesHandled(qh::test::kCertainMs));
        QH_TRY_VERIFY((row = authorRow(*this)) && row->followButton->isEnabled(), qh::test::kCertainMs);
        QCOMPARE(row->followButton->imageName(), picture);
        if (!taken) {
            bool said = false;
            for (const qh::ProgressHud::Entry &entry : qh::ProgressHud::history())
                said = said || entry.kind == qh::ProgressHud::Kind::Error;
            QVERIFY2(said, "a follow that did not happen was not said");
        }
        QCOMPARE(server().requests(route).size(), before + 1);
    }

    // A follow in the circles' first column rebuilds the pages, and the
    // column asks for its rows again: they stay where they were meanwhile,
    // so a second tap at the same point acts on the same author (now
    // followed, it asks whether to stop), never on the row above.
    void secondTapOnACircleFollowFindsTheSameAuthor()
    {
        const QPoint at = loggedInAtFollow(circleAuthors, authorRowFollow);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(at != QPoint(-1, -1));
        QVERIFY(authorRow(*this));
        const auto authorAt = [this, at]() -> QSNAuthorCell * {
            for (QWidget *w = window()->childAt(at); w; w = w->parentWidget()) {
                if (auto *cell = qobject_cast<QSNAuthorCell *>(w))
                    return cell->followButton->isAncestorOf(window()->childAt(at))
                            || cell->followButton == window()->childAt(at)
                        ? cell
                        : nullptr;
            }
            return nullptr;
        };
        const QString follow = QStringLiteral("Zone&a=follow");
        const QString rows = QStringLiteral("Zone&a=group");
        const qsizetype rowsBefore = server().requests(rows).size();
        const qsizetype followsBefore = server().requests(follow).size();
        server().setFault(rows, qh::dev::Fault::hold());
        tapAt(at);
        // Followed, and the rebuilt column's rows asked for again.
        QTRY_VERIFY_WITH_TIMEOUT(server().requests(rows).size() > rowsBefore, qh::test::kCertainMs);
        QCOMPARE(server().requests(follow).size(), followsBefore + 1);
        shot(QStringLiteral("doubletap_circle_rows_kept"));
        QSNAuthorCell *under = authorAt();
        QVERIFY2(under && under == authorRow(*this), "another row (or none) lies under the finger while the rows reload");
        QCOMPARE(under->followButton->imageName(), QStringLiteral("btn130_add_on"));

        // The rows' answer changes nothing under the finger either.
        server().clearFaults();
        QVERIFY(qh::test::repliesHandled(qh::test::kCertainMs));
        under = authorAt();
        QVERIFY2(under && under == authorRow(*this), "the answer moved the rows under the finger");
        QCOMPARE(under->followButton->imageName(), QStringLiteral("btn130_add_on"));
        tapAt(at);
        QTRY_VERIFY_WITH_TIMEOUT(messageTexts().join(u'\n').contains(QStringLiteral("确定不再关注美食小当家")), 15000);
        shot(QStringLiteral("doubletap_circle_second_tap"));
        press(Qt::Key_Escape);
        QCOMPARE(server().requests(follow).size(), followsBefore + 1);
    }

    // A follow on a "首页" row whose wait the user left (Esc) is still read:
    // the service took it, so every row of that author shows it followed,
    // the user is told once, and nothing is sent twice.
    void followWhoseWaitWasLeftIsShownDone()
    {
        QVERIFY(logIn());
        qh::ProgressHud::dismissAll();
        qh::test::atHome(*this);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(scrollTo(QStringLiteral("本地科技企业发布新一代智能家居平台")));
        QVERIFY(waitIdle());
        // A row of 首页 whose author is not followed yet, in sight.
        QSNTableViewCell *row = nullptr;
        for (auto *cell : topPage()->findChildren<QSNTableViewCell *>()) {
            RowImageButton *button = cell->followButton();
            if (!row && button && button->isVisible() && cell->result() && !cell->result()->followed()
                && uncovered(*this, button) != QPoint(-1, -1))
                row = cell;
        }
        QVERIFY(row);
        const QSNDefaultResultPtr record = row->result();
        const QString uid = record->uid();
        const auto *home = qobject_cast<QSNFoundViewController *>(topPage());
        QVERIFY(home);
        const auto authorRows = [home, uid] {
            QList<QSNDefaultResultPtr> rows;
            for (const QSNDefaultResultPtr &r : home->model()->hotDatas())
                if (r && r->uid() == uid)
                    rows << r;
            return rows;
        };
        QVERIFY(!authorRows().isEmpty());
        const QString route = QStringLiteral("Zone&a=follow");
        const qsizetype before = server().requests(route).size();

        server().setFault(route, qh::dev::Fault::hold());
        tapAt(centreOf(row->followButton()));
        QH_TRY_COMPARE(server().requests(route).size(), before + 1, qh::test::kClaimMs);
        QVERIFY(qh::ProgressHud::waitShows(window()));
        press(Qt::Key_Escape);
        QVERIFY(!qh::ProgressHud::isVisibleNow(window()));
        // Out still: the row shows what the service has said so far.
        QVERIFY(!record->followed());
        qh::ProgressHud::clearHistory();
        QCOMPARE(server().releaseHeld(route), 1);
        server().clearFaults();
        QVERIFY(qh::test::repliesHandled(qh::test::kCertainMs));
        QH_TRY_VERIFY(record->followed(), qh::test::kClaimMs);
        for (const QSNDefaultResultPtr &r : authorRows())
            QVERIFY2(r->followed(), qPrintable(r->title()));
        bool buttonShown = false;
        for (auto *cell : topPage()->findChildren<QSNTableViewCell *>())
            buttonShown = buttonShown || (cell->result() && cell->result()->uid() == uid && cell->followButton()
                                          && cell->followButton()->isVisible());
        QVERIFY2(!buttonShown, "a row of the author still offers the follow");
        int told = 0;
        for (const qh::ProgressHud::Entry &entry : qh::ProgressHud::history())
            told += entry.kind == qh::ProgressHud::Kind::Success && entry.text == QStringLiteral("关注成功") ? 1 : 0;
        QCOMPARE(told, 1);
        QCOMPARE(server().requests(route).size(), before + 1);
        shot(QStringLiteral("doubletap_follow_left_wait_done"));
    }
};

QTEST_MAIN(TestDoubleTaps)
#include "tst_doubletaps.moc"
