// The fault sweep over what a reader does on an article: its comment list,
// writing a comment, liking one, and favouring the article and taking the
// favourite back. Every road starts at the headline slide of "首页".

#include "sweep.h"

#include "platform/views/tableview.h"
#include "platform/widgets/progresshud.h"
#include "ui/trkinputview.h"

#include <QAbstractButton>
#include <QPlainTextEdit>

using qh::test::SweepFault;
using qh::test::SweepFixture;
using qh::test::SweepRoute;

namespace {

// The first of the sample comments every article lists.
const QString kComment = QStringLiteral("写得很好,支持!");
const QString kArticlePage = QStringLiteral("QSNTextContentsViewController");
const QString kCommentPage = QStringLiteral("QSNCommentListViewController");

// The article of the headline slide at the top of "首页" (whichever slide
// shows: every article has the same comments and foot bar), once its foot
// bar answers.
void article(SweepFixture &f)
{
    qh::test::atHeadlineArticle(f);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(f.waitFor(QStringLiteral("写评论")));
}

// The article's comment list from the bar's comment button.
void comments(SweepFixture &f)
{
    article(f);
    if (QTest::currentTestFailed())
        return;
    QWidget *button = f.findNamed(QStringLiteral("icon50_comment"));
    QVERIFY(button);
    QVERIFY(f.tap(button));
    QVERIFY(f.waitForPage(kCommentPage));
    QVERIFY(f.waitFor(kComment));
}

void tapStar(SweepFixture &f)
{
    QWidget *star = f.findNamed(QStringLiteral("icon60_star"));
    QVERIFY(star);
    QVERIFY(f.tap(star));
}

// The like button of the first comment shown.
void likeFirst(SweepFixture &f)
{
    const QList<qh::TableView *> lists = f.tables();
    QVERIFY(!lists.isEmpty());
    const auto cells = lists.first()->visibleCells();
    QVERIFY(!cells.isEmpty());
    const auto buttons = cells.first()->findChildren<QAbstractButton *>();
    QVERIFY(!buttons.isEmpty());
    QVERIFY(f.tap(buttons.first()));
}

// The input sheet from the "写评论..." button, a text typed and sent.
void writeComment(SweepFixture &f)
{
    QVERIFY(f.tapText(QStringLiteral("写评论")));
    // The sheet rises over the keyboard: its button is tapped where it rests.
    QWidget *send = nullptr;
    auto risen = [&] {
        send = f.findButton(QStringLiteral("发送"));
        return send && f.window()->rect().contains(QRect(send->mapTo(f.window(), QPoint(0, 0)), send->size()));
    };
    QTRY_VERIFY_WITH_TIMEOUT(risen(), 15000);
    f.type(QStringLiteral("说得好"));
    QTRY_VERIFY_WITH_TIMEOUT(send->isEnabled() && risen(), 15000);
    QVERIFY(f.tap(send));
}

QList<SweepRoute> routes()
{
    return {
        {.route = QStringLiteral("Comment&a=latest"),
         .reach = comments,
         .trigger = [](SweepFixture &f) { f.refreshByWheel(); },
         .kept = kComment,
         .keptInSight = true},
        // Words that never reached the service come back in the sheet,
        // over the article; a refusal follows its own way (the sheet
        // stays closed); a comment the service took before its reply was
        // cut short is read back and told taken.
        {.route = QStringLiteral("Comment&a=post"),
         .loggedIn = true,
         .reach = article,
         .trigger = writeComment,
         .kept = QStringLiteral("写评论"),
         .stayOn = kArticlePage,
         .afterwards =
             [](SweepFixture &f, SweepFault fault) {
                 TRKInputView *sheet = TRKInputView::shareView();
                 if (fault == SweepFault::ResetMidBody) {
                     QTRY_VERIFY_WITH_TIMEOUT(f.messageTexts().contains(QStringLiteral("评论成功")), 15000);
                     QVERIFY(!sheet->isOpen());
                 } else if (fault == SweepFault::NotJson || fault == SweepFault::Refusal) {
                     QVERIFY(!sheet->isOpen());
                 } else if (fault != SweepFault::PastDeadline) {
                     QVERIFY(sheet->isOpen());
                 }
                 if (sheet->isOpen()) {
                     QCOMPARE(sheet->inputTextView()->toPlainText(), QStringLiteral("说得好"));
                     QTRY_VERIFY_WITH_TIMEOUT(!qh::ProgressHud::isVisibleNow(f.window()), 15000);
                     f.press(Qt::Key_Escape);
                     QTRY_VERIFY_WITH_TIMEOUT(!sheet->isOpen(), 15000);
                 }
                 QTRY_VERIFY_WITH_TIMEOUT(f.inSight(QStringLiteral("写评论")), 15000);
             },
         .takenOn = {int(SweepFault::ResetMidBody)}},
        {.route = QStringLiteral("Comment&a=praise"),
         .reach = comments,
         .trigger = likeFirst,
         .kept = kComment,
         .keptInSight = true},
        {.route = QStringLiteral("Favor&a=post"),
         .loggedIn = true,
         .reach = article,
         .trigger = tapStar,
         .kept = QStringLiteral("写评论"),
         .keptInSight = true},
        {.route = QStringLiteral("Favor&a=cancel"),
         .loggedIn = true,
         .reach =
             [](SweepFixture &f) {
                 article(f);
                 tapStar(f);
                 QTRY_COMPARE_WITH_TIMEOUT(f.server().requests(QStringLiteral("Favor&a=post")).size(), 1, 15000);
                 QTRY_VERIFY_WITH_TIMEOUT(f.messageTexts().contains(QStringLiteral("收藏成功")), 15000);
                 qh::ProgressHud::dismissAll();
             },
         .trigger = tapStar,
         .kept = QStringLiteral("写评论"),
         .keptInSight = true},
    };
}

} // namespace

class TestSweepActions : public qh::test::SweepTest
{
    Q_OBJECT
public:
    TestSweepActions()
        : SweepTest(routes)
    {
    }
};

QTEST_MAIN(TestSweepActions)
#include "tst_sweepactions.moc"
