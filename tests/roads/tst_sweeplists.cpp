// The fault sweep over the list pages: each list is reached from the tab
// bar, filled, and then refreshed by the wheel while its route fails; the
// paged ones hold two pages first and load more after the failure, which
// must bring the page after them, no record twice.

#include "sweep.h"
#include "shownrecords.h"

#include "platform/views/page.h"
#include "shell/qsnfeacholddata.h"
#include "support/cachewaits.h"
#include "support/replywaits.h"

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

// Whether page `page` of `route` was asked for in this case.
bool pageAsked(SweepFixture &f, const QString &route, int page)
{
    for (const qh::dev::RecordedRequest &request : f.server().requests(route)) {
        if (request.form.value(QStringLiteral("page")) == QString::number(page))
            return true;
    }
    return false;
}

// The user goes to the end of the list and loads more there: the rows
// grow by the page `page`. Rows that do not fill the screen, or a footer
// that loads on coming into view, ask by themselves: then End has nothing
// to add.
void loadsAtTheEnd(SweepFixture &f, const QString &route, int page)
{
    qh::TableView *list = f.tables().value(0);
    QVERIFY(list);
    QVERIFY(f.activate());
    // Nothing under way: a load-more that is out takes no End.
    QVERIFY(qh::test::repliesHandled());
    QVERIFY(f.waitIdle());
    const int rows = f.rowCount(list);
    const qsizetype asked = f.server().requests(route).size();
    QVERIFY(f.toTheEnd(list));
    // Coming to the end, the list may have asked by itself: that request is
    // answered first, or End would ask for the page after it too once the
    // answer is in (the server's log lags behind the app on a loaded machine).
    QVERIFY(qh::test::repliesHandled());
    if (f.server().requests(route).size() == asked)
        f.press(Qt::Key_End);
    QTRY_VERIFY_WITH_TIMEOUT(f.server().requests(route).size() > asked, 20000);
    QCOMPARE(f.server().requests(route).at(asked).form.value(QStringLiteral("page")), QString::number(page));
    QTRY_VERIFY_WITH_TIMEOUT(f.rowCount(list) > rows, 20000);
    QVERIFY(qh::test::repliesHandled());
    QVERIFY(f.waitIdle());
}

// Two pages shown, then back at the top: a refresh that fails then must
// leave the paging after the second page.
void onePageMore(SweepFixture &f, const QString &route)
{
    QVERIFY(qh::test::repliesHandled());
    QVERIFY(f.waitIdle());
    if (!pageAsked(f, route, 2))
        loadsAtTheEnd(f, route, 2);
    if (QTest::currentTestFailed())
        return;
    qh::TableView *list = f.tables().value(0);
    QVERIFY(list);
    f.press(Qt::Key_Home);
    QTRY_VERIFY_WITH_TIMEOUT(list->contentOffset().y() <= list->minimumOffset().y() + 0.5 && !list->isDecelerating(),
                             15000);
    QVERIFY(f.waitIdle());
}

// After the failed refresh the user loads more at the end: the page after
// the two shown comes, and no record shows twice.
void pagesOn(SweepFixture &f, const QString &route)
{
    f.server().clearFaults();
    loadsAtTheEnd(f, route, 3);
    if (QTest::currentTestFailed())
        return;
    const QStringList again = qh::test::twice(qh::test::shownRecords(f.topPage()));
    QVERIFY2(again.isEmpty(), qPrintable(QStringLiteral("shown twice: ") + again.join(QStringLiteral(", "))));
}

std::function<void(SweepFixture &)> andOnePageMore(const QString &route, std::function<void(SweepFixture &)> reach)
{
    return [route, reach](SweepFixture &f) {
        reach(f);
        if (!QTest::currentTestFailed())
            onePageMore(f, route);
    };
}

std::function<void(SweepFixture &, SweepFault)> pagesOnAt(const QString &route)
{
    return [route](SweepFixture &f, SweepFault) { pagesOn(f, route); };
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

void lastGoodHomeStoredAndPagesOn(SweepFixture &f, SweepFault fault)
{
    lastGoodHomeStored(f, fault);
    if (!QTest::currentTestFailed())
        pagesOn(f, QStringLiteral("Discover&a=index"));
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
         .reach = andOnePageMore(QStringLiteral("Discover&a=index"), atHome),
         .trigger = refresh,
         .kept = QStringLiteral("城市观察员"),
         .afterwards = lastGoodHomeStoredAndPagesOn},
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
         andOnePageMore(QStringLiteral("Tag&a=index"), [](SweepFixture &f) {
             moreOf(f, QStringLiteral("热门话题"));
             QVERIFY(f.waitForPage(QStringLiteral("QSNThemeListViewController")));
         }),
         refresh, QStringLiteral("地铁新线"), {}, false, {}, {}, {}, false, 0, {}, pagesOnAt(QStringLiteral("Tag&a=index"))},
        {QStringLiteral("Tag&a=detail"), false,
         andOnePageMore(QStringLiteral("Tag&a=detail"), [](SweepFixture &f) {
             atHome(f);
             QVERIFY(f.tapText(QStringLiteral("地铁新线"), 15000, true));
             QVERIFY(f.waitForPage(QStringLiteral("QSNThemeViewController")));
         }),
         refresh, QStringLiteral("老城区改造"), {}, false, {}, {}, {}, false, 0, {}, pagesOnAt(QStringLiteral("Tag&a=detail"))},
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
