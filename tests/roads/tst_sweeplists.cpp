// The fault sweep over the list pages: each list is reached from the tab
// bar, filled, and then refreshed by the wheel while its route fails.

#include "sweep.h"

#include "platform/views/page.h"
#include "shell/qsnfeacholddata.h"
#include "support/cachewaits.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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

// What the next start shows at once is still the last good first page of
// "首页": its authors and its feed.
void lastGoodHomeStored(SweepFixture &, SweepFault)
{
    const QByteArray stored = qh::test::storedData(QSNFeachOldData::kFollowDatasKey).value_or(QByteArray());
    const QJsonObject data = QJsonDocument::fromJson(stored).object().value(QStringLiteral("data")).toObject();
    QVERIFY2(!data.value(QStringLiteral("celebrity")).toArray().isEmpty(), stored.left(200).constData());
    QVERIFY2(!data.value(QStringLiteral("hotdocs")).toArray().isEmpty(), stored.left(200).constData());
}

// After a failed start the user pulls "首页" down, the service answers
// again, and the fresh reply shows: its headlines come only from a fresh one.
void storedAndRetried(SweepFixture &f, SweepFault fault)
{
    lastGoodHomeStored(f, fault);
    if (QTest::currentTestFailed())
        return;
    f.server().clearFaults();
    const qsizetype asked = f.server().requests(QStringLiteral("Discover&a=index")).size();
    f.refreshByWheel();
    QTRY_VERIFY_WITH_TIMEOUT(f.server().requests(QStringLiteral("Discover&a=index")).size() > asked, 15000);
    QVERIFY(f.waitIdle());
    auto slides = [&f] {
        for (QWidget *w : f.topPage()->findChildren<QWidget *>()) {
            if (QLatin1String(w->metaObject()->className()) == QLatin1String("QSNADSlideView") && w->isVisible())
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(slides(), 15000);
}

QList<SweepRoute> routes()
{
    return {
        // The slides turn on their own while a case waits: an author's name
        // stays put.
        {.route = QStringLiteral("Discover&a=index"),
         .reach = atHome,
         .trigger = refresh,
         .kept = QStringLiteral("城市观察员"),
         .afterwards = lastGoodHomeStored},
        // Started again while the service fails: the last good reply shows
        // at once, and the failure is said.
        {.route = QStringLiteral("Discover&a=index"),
         .reach = atHome,
         .trigger =
             [](SweepFixture &f) {
                 f.endRun();
                 QVERIFY(f.launch());
                 QVERIFY(f.waitForPage(QStringLiteral("QSNFoundViewController")));
             },
         .kept = QStringLiteral("城市观察员"),
         .stayOn = QStringLiteral("QSNFoundViewController"),
         .label = QStringLiteral("Discover&a=index at start"),
         .keptInSight = true,
         .afterwards = storedAndRetried},
        {QStringLiteral("Tag&a=index"), false,
         [](SweepFixture &f) {
             moreOf(f, QStringLiteral("热门话题"));
             QVERIFY(f.waitForPage(QStringLiteral("QSNThemeListViewController")));
         },
         refresh, QStringLiteral("地铁新线")},
        {QStringLiteral("Tag&a=detail"), false,
         [](SweepFixture &f) {
             atHome(f);
             QVERIFY(f.tapText(QStringLiteral("地铁新线"), 15000, true));
             QVERIFY(f.waitForPage(QStringLiteral("QSNThemeViewController")));
         },
         refresh, QStringLiteral("老城区改造")},
        {QStringLiteral("Zone&a=space"), false,
         [](SweepFixture &f) {
             atHome(f);
             QVERIFY(f.tapText(QStringLiteral("城市观察员")));
             QVERIFY(f.waitForPage(QStringLiteral("QSNSpaceViewController")));
         },
         refresh, QStringLiteral("城市观察员"), {}, false, {},
         {{int(SweepFault::Refusal), QStringLiteral("QSNFoundViewController")}}},
        {QStringLiteral("LVB&a=live"), false,
         [](SweepFixture &f) { atLiveList(f); },
         refresh, QStringLiteral("地铁三号线首发直击"), {}, true},
        {QStringLiteral("Subscribe&a=index"), true,
         [](SweepFixture &f) {
             QVERIFY(f.tapTab(QStringLiteral("关注")));
             QVERIFY(f.waitForPage(QStringLiteral("QSNHomeViewController")));
         },
         refresh},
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
