// The fault sweep over the private messages: the message entry of "我的",
// the list of conversations, a chat (older messages, sending, blocking)
// and the block list.

#include "sweep.h"

#include "platform/views/page.h"
#include "platform/views/tableview.h"

#include <QTest>

using qh::test::SweepFault;
using qh::test::SweepFixture;
using qh::test::SweepRoute;

namespace {

// The sample reader's conversation with 清和晚报: its newest message.
const QString kNewest = QStringLiteral("有新闻线索欢迎随时私信我们");

// "我的" with the message entry the badge configuration shows.
void mineWithEntry(SweepFixture &f)
{
    qh::test::atMine(f);
    QTRY_VERIFY_WITH_TIMEOUT(f.findNamed(QStringLiteral("messageButton")), 15000);
    QVERIFY(f.waitIdle());
}

void messageList(SweepFixture &f)
{
    mineWithEntry(f);
    QVERIFY(f.tap(f.findNamed(QStringLiteral("messageButton"))));
    QVERIFY(f.waitForPage(QStringLiteral("QSMessagerListViewController")));
    QVERIFY(f.waitFor(QStringLiteral("清和晚报"), 15000, true));
}

void chat(SweepFixture &f)
{
    messageList(f);
    QVERIFY(f.tapText(QStringLiteral("清和晚报"), 15000, true));
    QVERIFY(f.waitForPage(QStringLiteral("QSNMyMessageViewCotroller")));
    QVERIFY(f.waitFor(kNewest));
}

// The conversation turned back to its top, where its oldest message shows.
void chatAtTop(SweepFixture &f)
{
    chat(f);
    QVERIFY(!f.tables().isEmpty());
    qh::TableView *list = f.tables().first();
    f.wheelList(20);
    QTRY_VERIFY(list->contentOffset().y() <= list->minimumOffset().y() + 0.5);
}

// Older messages come when the conversation is pulled down past its top
// by a finger (the chat has no other loading control).
void pullPastTop(SweepFixture &f)
{
    QVERIFY(!f.tables().isEmpty());
    const QPoint from = f.listPoint(f.tables().first());
    f.drag(from, from + QPoint(0, 300), 20);
}

QList<SweepRoute> routes()
{
    const QString list = QStringLiteral("QSMessagerListViewController");
    const QString chatPage = QStringLiteral("QSNMyMessageViewCotroller");
    return {
        // The server is told the tab's badge has been seen; the badge on
        // screen has gone before, whatever the answer.
        {QStringLiteral("App&a=cancelTabBadge"), true, mineWithEntry,
         [](SweepFixture &f) {
             QVERIFY(f.tap(f.findNamed(QStringLiteral("messageButton"))));
             QVERIFY(f.waitForPage(QStringLiteral("QSMessagerListViewController")));
         },
         {}, list, true},
        // A refusal is only told to the list's controls: the list reads the
        // reply's "errcode" and "data", never its "errmsg".
        {QStringLiteral("SingleChat&a=msgList"), true, messageList, [](SweepFixture &f) { f.refreshByWheel(); },
         QStringLiteral("清和晚报"), list, false, {int(SweepFault::Refusal)}},
        // Older messages: the conversation pulled down past its top.
        {QStringLiteral("SingleChat&a=chatList"), true, chatAtTop, pullPastTop,
         QStringLiteral("好的,记者这周会去回访。"), chatPage},
        // What was written stays in the input to be sent again, unless the
        // service kept it (its reply cut short): the conversation, read
        // back, shows it once.
        {.route = QStringLiteral("SingleChat&a=send"),
         .loggedIn = true,
         .reach =
             [](SweepFixture &f) {
                 chat(f);
                 QWidget *input = f.findNamed(QStringLiteral("intputTextView"));
                 QVERIFY(input);
                 QVERIFY(f.tap(input));
                 f.type(QStringLiteral("周六上午见"));
             },
         .trigger = [](SweepFixture &f) { QVERIFY(f.tap(f.findButton(QStringLiteral("发送")))); },
         .kept = kNewest,
         .stayOn = chatPage,
         .typed = QStringLiteral("周六上午见"),
         .afterwards =
             [](SweepFixture &f, SweepFault fault) {
                 if (fault != SweepFault::ResetMidBody)
                     return;
                 QTRY_VERIFY_WITH_TIMEOUT(f.find(QStringLiteral("周六上午见"), true), 15000);
                 QCOMPARE(f.findAll(QStringLiteral("周六上午见"), true).size(), 1);
                 QVERIFY(!f.findField(QStringLiteral("周六上午见")));
             },
         .takenOn = {int(SweepFault::ResetMidBody)}},
        {QStringLiteral("SingleChat&a=block"), true, chat,
         [](SweepFixture &f) {
             QVERIFY(f.topPage());
             QVERIFY(f.tap(f.topPage()->rightBarItem()));
             QVERIFY(f.tapText(QStringLiteral("屏蔽"), 15000, true));
         },
         kNewest, chatPage},
        // The block list with one user in it. A refusal is only told to
        // the list's controls: the list never reads the reply's "errmsg".
        {QStringLiteral("SingleChat&a=blocklist"), true,
         [](SweepFixture &f) {
             f.server().setReply(QStringLiteral("SingleChat&a=blocklist"),
                                 QStringLiteral(R"({"errcode":0,"errmsg":"成功","data":[)"
                                                R"({"touid":"20003","username":"面馆老板","avatar":""}]})")
                                     .toUtf8());
             messageList(f);
             QVERIFY(f.tapText(QStringLiteral("屏蔽列表"), 15000, true));
             QVERIFY(f.waitForPage(QStringLiteral("QSNShieldindListViewController")));
             QVERIFY(f.waitFor(QStringLiteral("面馆老板")));
         },
         [](SweepFixture &f) { f.refreshByWheel(); }, QStringLiteral("面馆老板"),
         QStringLiteral("QSNShieldindListViewController"), false, {int(SweepFault::Refusal)}},
    };
}

} // namespace

class TestSweepMessages : public qh::test::SweepTest
{
    Q_OBJECT
public:
    TestSweepMessages()
        : SweepTest(routes)
    {
    }
};

QTEST_MAIN(TestSweepMessages)
#include "tst_sweepmessages.moc"
