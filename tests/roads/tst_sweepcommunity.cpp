// The fault sweep over the community: following an author from the
// author's space and taking it back, and the circles' author columns with
// their recommended authors.

#include "sweep.h"

#include <QAbstractButton>

using qh::test::atHome;
using qh::test::SweepFixture;
using qh::test::SweepRoute;

namespace {

const QString kAuthor = QStringLiteral("城市观察员");
const QString kSpacePage = QStringLiteral("QSNSpaceViewController");
const QString kCirclesPage = QStringLiteral("QSNCircleViewController");

// The author's space from the author row of "首页", once it has shown the
// author: the follow button acts on the author the service named, and a
// tap before that follows nobody ("参数错误").
void space(SweepFixture &f)
{
    atHome(f);
    QVERIFY(f.tapText(kAuthor));
    QVERIFY(f.waitForPage(kSpacePage));
    QVERIFY(f.waitIdle());
    // In sight on the space itself, not on "首页" under it.
    QTRY_VERIFY_WITH_TIMEOUT(f.inSight(kAuthor), 15000);
    QVERIFY(f.waitFor(QStringLiteral("+ 关注"), 15000, true));
}

// The circles from the "更多" of the "自媒体" header.
void circles(SweepFixture &f)
{
    atHome(f);
    QWidget *header = f.waitFor(QStringLiteral("自媒体"), 15000, true);
    QVERIFY(header && header->parentWidget());
    QAbstractButton *more = nullptr;
    for (QAbstractButton *button : header->parentWidget()->findChildren<QAbstractButton *>()) {
        if (button->text().contains(QStringLiteral("更多")) && button->isVisible())
            more = button;
    }
    QVERIFY(more);
    QVERIFY(f.tap(more));
    QVERIFY(f.waitForPage(kCirclesPage));
}

QList<SweepRoute> routes()
{
    return {
        {.route = QStringLiteral("Zone&a=follow"),
         .loggedIn = true,
         .reach = space,
         .trigger = [](SweepFixture &f) { QVERIFY(f.tapText(QStringLiteral("+ 关注"), 15000, true)); },
         .kept = kAuthor,
         .keptInSight = true},
        {.route = QStringLiteral("Zone&a=unfollow"),
         .loggedIn = true,
         .reach =
             [](SweepFixture &f) {
                 space(f);
                 QVERIFY(f.tapText(QStringLiteral("+ 关注"), 15000, true));
                 QTRY_COMPARE_WITH_TIMEOUT(f.server().requests(QStringLiteral("Zone&a=follow")).size(), 1, 15000);
                 QVERIFY(f.waitFor(QStringLiteral("已关注"), 15000, true));
             },
         .trigger =
             [](SweepFixture &f) {
                 QVERIFY(f.tapText(QStringLiteral("已关注"), 15000, true));
                 // The question before an unfollow.
                 QTRY_VERIFY_WITH_TIMEOUT(f.findButton(QStringLiteral("确定")), 15000);
                 QVERIFY(qh::AlertView::lastRecord().message.startsWith(QStringLiteral("确定不再关注")));
                 QVERIFY(f.tap(f.findButton(QStringLiteral("确定"))));
             },
         .kept = kAuthor,
         .keptInSight = true,
         .asks = 1},
        // The first column lists the authors of "推荐".
        {.route = QStringLiteral("Zone&a=group"),
         .reach =
             [](SweepFixture &f) {
                 circles(f);
                 QVERIFY(f.waitFor(QStringLiteral("美食小当家")));
             },
         .trigger = [](SweepFixture &f) { f.refreshByWheel(); },
         .kept = QStringLiteral("美食小当家"),
         .keptInSight = true},
        // A first column without authors recommends some, "换一批" the next.
        {.route = QStringLiteral("Zone&a=recommendUser"),
         .reach =
             [](SweepFixture &f) {
                 f.server().setReply(QStringLiteral("Zone&a=group"),
                                     R"({"errcode":0,"errmsg":"成功","data":{"users":[]}})");
                 circles(f);
                 QVERIFY(f.waitFor(QStringLiteral("换一批"), 15000, true));
                 QVERIFY(f.waitFor(QStringLiteral("清和晚报")));
             },
         .trigger = [](SweepFixture &f) { QVERIFY(f.tapText(QStringLiteral("换一批"), 15000, true)); },
         .kept = QStringLiteral("清和晚报"),
         .keptInSight = true},
    };
}

} // namespace

class TestSweepCommunity : public qh::test::SweepTest
{
    Q_OBJECT
public:
    TestSweepCommunity()
        : SweepTest(routes)
    {
    }
};

QTEST_MAIN(TestSweepCommunity)
#include "tst_sweepcommunity.moc"
