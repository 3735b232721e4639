// The fault sweep over live broadcasts: the picture-text tab of the live
// list, and starting a broadcast from "我的" (its themes, the channel made
// for it, and closing it while on air, pushed to a local RTMP server).

#include "sweep.h"

#include "../live/tst_live_rtmp.h"

#include <QCoreApplication>

using qh::test::atLiveList;
using qh::test::SweepFault;
using qh::test::SweepFixture;
using qh::test::SweepRoute;

namespace {

const QString kStartPage = QStringLiteral("QSNStartLiveViewController");
const QString kNews = QStringLiteral("周末去哪儿:城郊五条徒步路线推荐");

// One RTMP server for the run, gone before the application object.
qh::test::RtmpServer *rtmp()
{
    static qh::test::RtmpServer *server = [] {
        auto *made = new qh::test::RtmpServer;
        qAddPostRoutine([] { delete rtmp(); });
        return made;
    }();
    return server;
}

// The start-live page from the live row of "我的" (the sample user may
// broadcast).
void startPage(SweepFixture &f)
{
    QVERIFY(f.tapTab(QStringLiteral("我的")));
    QVERIFY(f.waitForPage(QStringLiteral("QSNMyViewController")));
    QVERIFY(f.tapText(QStringLiteral("直播"), 15000, true));
    QVERIFY(f.waitForPage(kStartPage));
}

// A title typed into the form.
void titled(SweepFixture &f)
{
    startPage(f);
    QVERIFY(f.tapText(QStringLiteral("给直播写个标题吧")));
    f.type(QStringLiteral("夜市直播"));
}

void start(SweepFixture &f)
{
    QVERIFY(f.tap(f.findButton(QStringLiteral("开始直播"))));
}

QList<SweepRoute> routes()
{
    return {
        {.route = QStringLiteral("Discover&a=livenews"),
         .reach =
             [](SweepFixture &f) {
                 atLiveList(f);
                 QVERIFY(f.tapText(QStringLiteral("图文"), 15000, true));
                 QVERIFY(f.waitFor(kNews));
             },
         .trigger = [](SweepFixture &f) { f.refreshByWheel(); },
         .kept = kNews,
         // As with the video tab: a failed page ends the pull and keeps the
         // rows shown, without a message, by the list's design.
         .silent = true,
         .keptInSight = true},
        // The themes are asked for as the page opens; without them the
        // broadcast starts without a theme, so the page keeps it to itself.
        {.route = QStringLiteral("LVB&a=tag"),
         .loggedIn = true,
         .reach =
             [](SweepFixture &f) {
                 QVERIFY(f.waitForPage(QStringLiteral("QSNMyViewController")));
                 QVERIFY(f.waitFor(QStringLiteral("直播"), 15000, true));
             },
         .trigger = [](SweepFixture &f) { QVERIFY(f.tapText(QStringLiteral("直播"), 15000, true)); },
         .kept = {},
         .stayOn = kStartPage,
         .silent = true},
        // A reply without a channel is not read for its message.
        {.route = QStringLiteral("LVB&a=create"),
         .loggedIn = true,
         .reach = titled,
         .trigger = start,
         .kept = QStringLiteral("开始直播"),
         .stayOn = kStartPage,
         .quietOn = {int(SweepFault::Refusal)},
         .keptInSight = true},
        // Any answer to the stop ends the broadcast, a refusal too: the
        // page closes without reading it.
        {.route = QStringLiteral("LVB&a=stop"),
         .loggedIn = true,
         .reach =
             [](SweepFixture &f) {
                 // nginx with its RTMP module comes with the project's packages.
                 QVERIFY2(rtmp()->isReady(), qPrintable(rtmp()->problem()));
                 f.server().setRtmpBase(rtmp()->pushBase());
                 titled(f);
                 start(f);
                 QVERIFY(f.waitFor(QStringLiteral("正在直播"), 20000, true));
             },
         .trigger =
             [](SweepFixture &f) {
                 QWidget *close = f.findNamed(QStringLiteral("liveCloseButton"));
                 QVERIFY(close);
                 QVERIFY(f.tap(close));
                 QTRY_VERIFY_WITH_TIMEOUT(f.findButton(QStringLiteral("确定")), 15000);
                 QCOMPARE(qh::AlertView::lastRecord().message, QStringLiteral("确定关闭本次直播吗"));
                 QVERIFY(f.tap(f.findButton(QStringLiteral("确定"))));
             },
         // The on-air badge "正在直播" while live, the row of "我的" once closed.
         .kept = QStringLiteral("直播"),
         .stayOn = kStartPage,
         .quietOn = {int(SweepFault::Refusal)},
         .leavesTo = {{int(SweepFault::Refusal), QStringLiteral("QSNMyViewController")}},
         .keptInSight = true,
         .asks = 1},
    };
}

} // namespace

class TestSweepLive : public qh::test::SweepTest
{
    Q_OBJECT
public:
    TestSweepLive()
        : SweepTest(routes)
    {
    }
};

QTEST_MAIN(TestSweepLive)
#include "tst_sweeplive.moc"
