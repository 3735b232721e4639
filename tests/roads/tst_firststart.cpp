// The very first start on a desktop: the version offer that greets it with
// its notes line by line, then the welcome pages, which take the keyboard
// as soon as the window manager makes the window active (no click first)
// and turn a page per notch of the mouse wheel.

#include "roadfixture.h"

#include "platform/base/clock.h"
#include "platform/base/userdefaults.h"
#include "platform/views/appwindow.h"
#include "platform/views/page.h"
#include "platform/views/scrollview.h"
#include "platform/widgets/alertview.h"
#include "shell/qsnfeacholddata.h"
#include "shell/qsntabbarcontroller.h"
#include "shell/qsnwelcomeviewcontroller.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTest>
#include <QWindow>

class TestFirstStartRoads : public QObject, private qh::test::RoadFixture
{
    Q_OBJECT

    QSNWelcomeViewController *welcome() const
    {
        return qobject_cast<QSNWelcomeViewController *>(window()->rootPage());
    }
    int currentPage() const { return welcome()->pageControl()->currentPage(); }
    bool waitForPageAt(int page)
    {
        const qreal w = welcome()->scrollView()->width();
        return QTest::qWaitFor([&] { return welcome()->scrollView()->contentOffset() == QPointF(page * w, 0); },
                               10000);
    }

    // The version offer of the first start, answered as a user who wants
    // the welcome pages does: Esc.
    bool offerAnswered()
    {
        if (!QTest::qWaitFor([] { return qh::AlertView::lastShown() && qh::AlertView::lastShown()->isVisible(); },
                             20000))
            return false;
        press(Qt::Key_Escape);
        return qh::AlertView::visibleAlerts().isEmpty();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(prepare());
        // The service offers a newer version with notes on three lines.
        const QJsonObject ios{{QStringLiteral("version"), QStringLiteral("99.0.0")},
                              {QStringLiteral("desc"),
                               QStringLiteral("1. 全新的发现页与圈子\n2. 文章阅读更流畅\n3. 修复已知问题")},
                              {QStringLiteral("url"), QStringLiteral("http://127.0.0.1/download.html")},
                              {QStringLiteral("showOauth2"), 1}};
        const QJsonObject reply{{QStringLiteral("code"), 0},
                                {QStringLiteral("message"), QStringLiteral("成功")},
                                {QStringLiteral("data"), QJsonObject{{QStringLiteral("ios"), ios}}}};
        server().setReply(QStringLiteral("/api/home/version"), QJsonDocument(reply).toJson(QJsonDocument::Compact));
    }
    // Every function meets a first start of its own: the welcome pages on
    // their first page, the version offer on its way.
    void init()
    {
        qh::UserDefaults::standard()->remove(QSNWelcomeViewController::kFristStartKey);
        qh::UserDefaults::standard()->remove(QSNFeachOldData::kShowUpdateVersionTimeKey);
        QVERIFY(launch(true));
        QVERIFY(welcome());
    }
    void cleanup() { endRun(); }
    void cleanupTestCase() { shutDown(); }

    void versionNotesKeepTheirLines()
    {
        QTRY_VERIFY_WITH_TIMEOUT(qh::AlertView::lastShown() && qh::AlertView::lastShown()->isVisible(), 20000);
        qh::AlertView *offer = qh::AlertView::lastShown();
        QVERIFY(offer->message().contains(QLatin1Char('\n')));
        QWidget *message = offer->widget()->findChild<QWidget *>(QStringLiteral("message"));
        QVERIFY(message);
        // Each note is short enough for a line of its own: three lines, not
        // one run-on line.
        const int line = QFontMetrics(message->font()).lineSpacing();
        QVERIFY2(message->height() >= 3 * line, qPrintable(QStringLiteral("%1 < 3 x %2").arg(message->height()).arg(line)));
        shot(QStringLiteral("firststart_version_notes"));
        press(Qt::Key_Escape);
        QVERIFY(qh::AlertView::visibleAlerts().isEmpty());
        QCOMPARE(qh::AlertView::lastRecord().answer, 0);
    }

    void welcomePagesTakeKeysWithoutAClick()
    {
        QVERIFY(offerAnswered());
        // The window manager makes the window active; nobody clicks.
        QVERIFY(activate());
        QCOMPARE(currentPage(), 0);
        press(Qt::Key_Right);
        QVERIFY(waitForPageAt(1));
        QCOMPARE(currentPage(), 1);
        shot(QStringLiteral("firststart_welcome_by_key"));
        press(Qt::Key_Left);
        QVERIFY(waitForPageAt(0));
    }

    void wheelTurnsAPagePerNotch()
    {
        QVERIFY(offerAnswered());
        const QPoint middle = window()->rect().center();
        wheelAt(middle, -1);
        QVERIFY(waitForPageAt(1));
        QCOMPARE(currentPage(), 1);
        wheelAt(middle, -1);
        QVERIFY(waitForPageAt(2));
        shot(QStringLiteral("firststart_welcome_by_wheel"));
        // Towards the top goes back; past the first page stays there.
        wheelAt(middle, 1);
        QVERIFY(waitForPageAt(1));
        wheelAt(middle, 1);
        wheelAt(middle, 1);
        QVERIFY(waitForPageAt(0));
        // Two quick notches: two pages, the second going on from the first.
        wheelAt(middle, -1);
        wheelAt(middle, -1);
        QVERIFY(waitForPageAt(2));
    }

    // Arrows pressed while a page turns are not lost: three Rights 30 ms
    // apart (the clock moved by hand between them) turn three pages.
    void arrowsDuringATurnTurnAPageEach()
    {
        QVERIFY(offerAnswered());
        QVERIFY(activate());
        press(Qt::Key_Home);
        QVERIFY(waitForPageAt(0));
        qh::Clock *clock = qh::Clock::instance();
        clock->setManual(true);
        const auto released = qScopeGuard([clock] { clock->setManual(false); });
        for (int i = 0; i < 3; ++i) {
            press(Qt::Key_Right);
            clock->advance(30);
        }
        clock->advance(1000);
        QVERIFY(waitForPageAt(3));
        QCOMPARE(currentPage(), 3);
        shot(QStringLiteral("firststart_welcome_three_arrows"));
        // And back the same way.
        for (int i = 0; i < 3; ++i) {
            press(Qt::Key_Left);
            clock->advance(30);
        }
        clock->advance(1000);
        QVERIFY(waitForPageAt(0));
        QCOMPARE(currentPage(), 0);
    }

    // Right Right Right Return typed in one burst, 30 ms apart, from the
    // first page: the Return comes while the pages still turn, and enters
    // from the last page they turn to.
    void returnAfterArrowsEntersFromThePageTheyLeadTo()
    {
        QVERIFY(offerAnswered());
        QVERIFY(activate());
        QCOMPARE(currentPage(), 0);
        qh::Clock *clock = qh::Clock::instance();
        clock->setManual(true);
        const auto released = qScopeGuard([clock] { clock->setManual(false); });
        for (int key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Return}) {
            press(key);
            clock->advance(30);
        }
        QVERIFY(welcome()->enterButton()->visibleRegion().isEmpty());
        shot(QStringLiteral("firststart_return_during_the_turn"));
        clock->advance(1000);
        QTRY_COMPARE(window()->rootPage(), static_cast<qh::Page *>(tabs()));
        QVERIFY(waitFor(QStringLiteral("自媒体"), 20000, true));
        shot(QStringLiteral("firststart_entered_after_arrows"));
    }

    void returnOnTheLastPageEnters()
    {
        QVERIFY(offerAnswered());
        QVERIFY(activate());
        press(Qt::Key_End);
        QVERIFY(waitForPageAt(3));
        press(Qt::Key_Return);
        QTRY_COMPARE(window()->rootPage(), static_cast<qh::Page *>(tabs()));
        QVERIFY(waitFor(QStringLiteral("自媒体"), 20000, true));
        shot(QStringLiteral("firststart_entered"));
    }
};

QTEST_MAIN(TestFirstStartRoads)
#include "tst_firststart.moc"
