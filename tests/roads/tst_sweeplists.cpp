// The fault sweep over the list pages: each list is reached from the tab
// bar, filled, and then refreshed by the wheel while its route fails.

#include "sweep.h"

#include <QAbstractButton>

using qh::test::atHome;
using qh::test::atLiveList;
using qh::test::SweepFault;
using qh::test::SweepFixture;
using qh::test::SweepRoute;

namespace {

void moreOf(SweepFixture &f, const QString &title)
{
    atHome(f);
    QWidget *header = f.waitFor(title, 15000, true);
    QVERIFY(header && header->parentWidget());
    for (QAbstractButton *button : header->parentWidget()->findChildren<QAbstractButton *>()) {
        if (button->text().contains(QStringLiteral("更多")) && button->isVisible()) {
            QVERIFY(f.tap(button));
            return;
        }
    }
    QFAIL("no 更多");
}

void refresh(SweepFixture &f)
{
    f.refreshByWheel();
}


QList<SweepRoute> routes()
{
    return {
        // The slides turn on their own while a case waits: an author's name
        // stays put.
        {QStringLiteral("Discover&a=index"), false, [](SweepFixture &f) { atHome(f); }, refresh,
         QStringLiteral("城市观察员"), {}, false, {},
         {int(SweepFault::Refusal)}},
        {QStringLiteral("Tag&a=index"), false,
         [](SweepFixture &f) {
             moreOf(f, QStringLiteral("热门话题"));
             QVERIFY(f.waitForPage(QStringLiteral("QSNThemeListViewController")));
         },
         refresh, QStringLiteral("地铁新线"), {}, false, {},
         {int(SweepFault::Refusal)}},
        {QStringLiteral("Tag&a=detail"), false,
         [](SweepFixture &f) {
             atHome(f);
             QVERIFY(f.tapText(QStringLiteral("地铁新线"), 15000, true));
             QVERIFY(f.waitForPage(QStringLiteral("QSNThemeViewController")));
         },
         refresh, QStringLiteral("老城区改造"), {}, false, {},
         {int(SweepFault::Refusal)}},
        {QStringLiteral("Zone&a=space"), false,
         [](SweepFixture &f) {
             atHome(f);
             QVERIFY(f.tapText(QStringLiteral("城市观察员")));
             QVERIFY(f.waitForPage(QStringLiteral("QSNSpaceViewController")));
         },
         refresh, QStringLiteral("城市观察员"), {}, false, {}, {},
         {{int(SweepFault::Refusal), QStringLiteral("QSNFoundViewController")}}},
        {QStringLiteral("LVB&a=live"), false,
         [](SweepFixture &f) { atLiveList(f); },
         refresh, QStringLiteral("地铁三号线首发直击"), {}, true, {}},
        {QStringLiteral("Subscribe&a=index"), true,
         [](SweepFixture &f) {
             QVERIFY(f.tapTab(QStringLiteral("关注")));
             QVERIFY(f.waitForPage(QStringLiteral("QSNHomeViewController")));
         },
         refresh, {}, {}, false, {},
         {int(SweepFault::Refusal)}},
    };
}

} // namespace

class TestSweepLists : public qh::test::SweepTest
{
    Q_OBJECT
public:
    TestSweepLists()
        : SweepTest(routes)
    {
    }
};

QTEST_MAIN(TestSweepLists)
#include "tst_sweeplists.moc"
