// The full-screen live pages as a user reaches them: watching from the
// live list of "首页", starting a broadcast from "我的". They hide the status
// bar, and their floating buttons (close, camera, share) sit whole in the
// window, where the user sees and taps them.

#include "sweep.h"

#include "live/start/qsnstartliveview.h"
#include "live/start/qsnstartliveviewcontroller.h"
#include "live/watch/qsliveviewcontroller.h"

#include <QPushButton>
#include <QTest>

using qh::test::SweepFixture;

class TestLiveScreens : public SweepFixture
{
    Q_OBJECT

    // `button` lies whole in the window, at `top` points below its top
    // edge, and is what Qt finds at its middle.
    void sitsWhole(QWidget *button, int top, const char *what)
    {
        QVERIFY2(button && button->isVisible(), what);
        const QRect inWindow(button->mapTo(window(), QPoint(0, 0)), button->size());
        QVERIFY2(window()->rect().contains(inWindow),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                .arg(QLatin1String(what))
                                .arg(inWindow.x())
                                .arg(inWindow.y())
                                .arg(inWindow.width())
                                .arg(inWindow.height())));
        QCOMPARE(inWindow.top(), top);
        QWidget *hit = window()->childAt(inWindow.center());
        QVERIFY2(hit == button || button->isAncestorOf(hit), what);
    }

private Q_SLOTS:
    void watchPageButtonsSitWhole()
    {
        qh::test::atLiveList(*this);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(tapText(QStringLiteral("地铁三号线首发直击"), 15000, true));
        QVERIFY(waitForPage(QStringLiteral("QSLiveViewController")));
        auto *watch = qobject_cast<QSLiveViewController *>(topPage());
        QVERIFY(watch);
        QTRY_VERIFY_WITH_TIMEOUT(watch->isAppeared(), 15000);
        shot(QStringLiteral("live_watch_in_window"));
        sitsWhole(watch->backBtn(), 16, "close");
        sitsWhole(watch->shareBtn(), 16, "share");
    }

    void startPageButtonsSitWhole()
    {
        QVERIFY(logIn());
        qh::ProgressHud::dismissAll();
        QVERIFY(tapText(QStringLiteral("直播"), 15000, true));
        QVERIFY(waitForPage(QStringLiteral("QSNStartLiveViewController")));
        auto *start = qobject_cast<QSNStartLiveViewController *>(topPage());
        QVERIFY(start);
        QTRY_VERIFY_WITH_TIMEOUT(start->isAppeared(), 15000);
        shot(QStringLiteral("live_start_in_window"));
        sitsWhole(start->startView()->backBtn, 16, "close");
        sitsWhole(start->startView()->cameraBtn, 16, "camera");
    }
};

QTEST_MAIN(TestLiveScreens)
#include "tst_livescreens.moc"
