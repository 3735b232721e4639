// The launch advertisement: the 4-second wait, the advert with its display
// countdown and ring, taps on the ring and on the advert, and the replies
// that fail or hold nothing to show.

#include "shell/qsnadvertisemodel.h"
#include "shell/qsnadvertiseview.h"
#include "shell/qsnadvertiseviewcontroller.h"
#include "shell/qsnarticleopener.h"
#include "shell/qsntabbarcontroller.h"
#include "shell/timerview.h"
#include "shelltestfixture.h"
#include "support/testsupport.h"

#include "platform/base/clock.h"
#include "platform/views/appwindow.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/imageview.h"

#include <QTest>

#include <memory>

using qh::Clock;
using State = QSNAdvertiseViewController::State;

// Each test runs on the manual clock from the fixture, which starts at startTime() in every init,
// so Clock::advance alone moves the 4-second wait, the advert's countdown and the ring; QTRY waits
// only let real replies and pictures arrive without moving that clock.
class TestAdvertise : public QObject, private qh::test::ShellTestFixture
{
    Q_OBJECT

    std::unique_ptr<qh::AppWindow> m_window;
    // A QPointer turns null if the page is destroyed elsewhere, so cleanup can delete whatever it
    // still points to; deleting a null pointer does nothing.
    QPointer<QSNAdvertiseViewController> m_page;
    // Counts of calls to the close, finish and failure blocks, zeroed in init; tests compare exact
    // counts because a late reply can close the page a second time.
    int m_closes = 0;
    int m_finishes = 0;
    int m_failures = 0;

    // Shows the one advertisement page as the window's root, as a later
    // start does; its close block puts the tab bar in its place.
    void start()
    {
        // init releases the shared advertisement page and the shared ring beforehand, so the page
        // set up here starts with no advert and no ring from an earlier test.
        m_page = QSNAdvertiseViewController::initAdvertise();
        m_page->setCloseAdvertiseBlock([this] {
            ++m_closes;
            // The check skips setRootPage when the tab bar is already the root, so a repeated
            // close only bumps the counter.
            if (m_window->rootPage() != QSNTabBarController::shareTabBar())
                m_window->setRootPage(QSNTabBarController::shareTabBar());
        });
        m_page->setFinishAdvertiseBlock([this] { ++m_finishes; });
        m_page->setFailureAdvertiseBlock([this] { ++m_failures; });
        m_window->setRootPage(m_page);
        m_window->makeKeyAndVisible();
    }

    // Without this call the server answers with its own sample advert, which the first test relies
    // on.
    void replyWith(const QByteArray &json) { server().setReply(QStringLiteral("Adv&a=startup"), json); }

    // Builds a reply with one advert whose image field is empty. The first arg fills %1, the pair
    // fills %2 and %3, and the last fills %4: advert("1001", "", 3) gives errcode 0, docid "1001",
    // link "" and show_time 3.
    static QByteArray advert(const char *docid, const char *link, int showTime, int errcode = 0)
    {
        return QStringLiteral(R"({"errcode": %1, "errmsg": "", "ads": [{"id": "9", "docid": "%2", "link": "%3",
                               "mimgurl": "", "show_time": %4}]})")
            .arg(errcode).arg(QLatin1String(docid), QLatin1String(link)).arg(showTime).toUtf8();
    }

private Q_SLOTS:
    // Failing here stops the whole case, since every test needs the server.
    void initTestCase() { QVERIFY(startServer()); }

    void init()
    {
        // beginTest comes first: it arms the watchdog, makes a fresh profile, empties the server
        // and sets the manual clock before anything else starts a request.
        beginTest();
        QSNAdvertiseViewController::releaseShared();
        timerView::releaseShared();
        // Clears the opener's log of open requests, which tapOnTheAdvert compares whole.
        QSNArticleOpener::clearRequests();
        m_window = std::make_unique<qh::AppWindow>();
        m_closes = m_finishes = m_failures = 0;
    }

    void cleanup()
    {
        // The root is taken off the window before the window goes; the page is deleted after it,
        // and endTest runs last, once the pages are gone, as the fixture asks.
        if (m_window)
            m_window->setRootPage(nullptr);
        m_window.reset();
        delete m_page.data();
        endTest();
    }

    void cleanupTestCase() { stopServer(); }

    // Timeline on the manual clock: the reply is handled by 1500 ms, the advert's 3 s then run
    // from there, so the page closes at 1500 + 3000 = 4500 ms and at no earlier millisecond.
    void advertShowsItsRingAndClosesWhenItsTimeIsUp()
    {
        start();
        // The reply comes within the first 1.5 seconds; the wait stops there.
        Clock::instance()->advance(1500);
        QTRY_COMPARE(m_page->state(), State::Showing);
        QCOMPARE(server().requests(QStringLiteral("Adv&a=startup")).size(), 1);
        const auto request = *server().lastRequest(QStringLiteral("Adv&a=startup"));
        // The request carries a platform field with a fixed value and some version field, whatever
        // its value.
        QCOMPARE(request.form.value(QStringLiteral("platform")), QStringLiteral("iOS"));
        QVERIFY(request.form.contains(QStringLiteral("version")));
        QCOMPARE(m_page->adTimeInterval(), 3.0); // show_time of the sample advert

        timerView *ring = m_page->advertiseView()->adTimerView();
        QVERIFY(ring);
        QCOMPARE(ring->parentWidget(), m_page->advertiseView()->advertiseImageView());
        // A 30 by 30 ring whose left edge sits 50 points in from the right edge, leaving a
        // 20-point margin, and 28 points from the top.
        QCOMPARE(ring->geometry(), QRect(int(qh::ScreenMetrics::width()) - 50, 28, 30, 30));
        QVERIFY(ring->isVisible());
        QCOMPARE(ring->labelText(), QStringLiteral("跳过"));

        // The advert picture for a 667-point screen, then the picture.
        QTRY_COMPARE(m_finishes, 1);
        QVERIFY(m_page->advertiseView()->advertiseImageView()->imageUrl().toString().endsWith("/ad_m.png"));
        QVERIFY(!m_page->advertiseView()->advertiseImageView()->image().isNull());
        Clock::instance()->advance(1000);
        // One second of the three gone leaves about two thirds of the rim, 2/3 ≈ 0.667, inside the
        // bounds checked.
        QVERIFY(ring->strokeEnd() > 0.6 && ring->strokeEnd() < 0.7);
        qh::test::saveScreen(m_window.get(), QStringLiteral("launch_advert"));

        // 1500 + 1000 + 1999 = 4499 ms: one millisecond before the 4500 ms close.
        Clock::instance()->advance(1999); // 4.499 s after the start
        QCOMPARE(m_closes, 0);
        Clock::instance()->advance(1);
        QCOMPARE(m_closes, 1);
        QCOMPARE(m_window->rootPage(), QSNTabBarController::shareTabBar());
        QVERIFY(!ring->isVisible()); // the rim ran out and the ring hid itself
        Clock::instance()->advance(10000);
        QCOMPARE(m_closes, 1); // the wait had stopped with the reply
    }

    // The held reply leaves the page with nothing to show, so the 4-second wait alone closes it at
    // exactly 4000 ms; the reply released afterwards still starts a 2-second countdown on the page
    // that is no longer shown.
    void noAnswerClosesOnTheFourthWaitTickAndALateReplyClosesAgain()
    {
        replyWith(advert("", "", 2));
        // The reply is set before the hold, so the request, once released, answers with the advert
        // whose show_time is 2.
        server().setFault(QStringLiteral("Adv&a=startup"), qh::dev::Fault::hold());
        start();
        // A tap before any advert is known does nothing.
        QTest::mouseClick(m_page->advertiseView()->advertiseImageView(), Qt::LeftButton);
        Clock::instance()->advance(3999);
        QCOMPARE(m_closes, 0);
        Clock::instance()->advance(1);
        QCOMPARE(m_closes, 1);
        QCOMPARE(m_page->state(), State::Closed);
        QCOMPARE(m_window->rootPage(), QSNTabBarController::shareTabBar());

        // The reply still comes, off screen; its display time ends in a
        // second close, which only sets the same root again.
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(QStringLiteral("Adv&a=startup")).size(), 1, 10000);
        // releaseHeld answers the held request and returns how many it let go, exactly one here.
        QCOMPARE(server().releaseHeld(QStringLiteral("Adv&a=startup")), 1);
        // Waits in real time, up to 10 s, for the released reply to be read; the manual clock does
        // not move meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(m_page->adTimeInterval() == 2.0, 10000);
        Clock::instance()->advance(2000);
        // The second close comes when the 2 s show time runs out, two seconds after the reply was
        // read.
        QCOMPARE(m_closes, 2);
        QCOMPARE(m_window->rootPage(), QSNTabBarController::shareTabBar());
    }

    // Rows with a server fault count one failure and close only when the 4-second wait ends; rows
    // answered with errcode 0 but no usable ads list, including one with no errcode at all, count
    // no failure and close at once.
    void failedOrEmptyReplies_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("closeAfterMs"); // when the page closes
        QTest::newRow("http 500") << int(qh::dev::FaultKind::Http500) << QByteArray() << 1 << 4000;
        QTest::newRow("not json") << int(qh::dev::FaultKind::NotJson) << QByteArray() << 1 << 4000;
        QTest::newRow("ads empty") << 0 << QByteArray(R"({"errcode": 0, "ads": []})") << 0 << 0;
        QTest::newRow("ads missing") << 0 << QByteArray(R"({"errcode": 0, "errmsg": null})") << 0 << 0;
        QTest::newRow("ads not a list") << 0 << QByteArray(R"({"ads": {"docid": "1"}})") << 0 << 0;
    }
    void failedOrEmptyReplies()
    {
        QFETCH(int, fault);
        QFETCH(QByteArray, reply);
        QFETCH(int, failures);
        QFETCH(int, closeAfterMs);
        // A zero in the fault column selects the plain reply instead of a fault.
        if (fault)
            server().setFault(QStringLiteral("Adv&a=startup"), {qh::dev::FaultKind(fault)});
        else
            replyWith(reply);
        start();
        // Waits for the request so the checks below run after the server has answered.
        QTRY_COMPARE(server().requests(QStringLiteral("Adv&a=startup")).size(), 1);
        if (closeAfterMs == 0) {
            // Nothing to show: the page leaves at once instead of staying.
            QTRY_COMPARE(m_closes, 1);
        } else {
            // The failure is reported before the wait closes the page; closeAfterMs then moves the
            // clock by the full 4000 ms.
            QTRY_COMPARE(m_failures, failures);
            QCOMPARE(m_closes, 0);
            Clock::instance()->advance(closeAfterMs);
            QCOMPARE(m_closes, 1);
        }
        QCOMPARE(m_failures, failures);
        QCOMPARE(m_window->rootPage(), QSNTabBarController::shareTabBar());
        // No row showed an advert, so no ring was made; init released any ring left by an earlier
        // test.
        QVERIFY(!m_page->advertiseView()->adTimerView());
    }

    // Display times from the reply are kept to a sane range when read, so
    // a huge one can neither overflow the countdown nor keep the advert up.
    void showTimeFromTheReplyIsBounded_data()
    {
        QTest::addColumn<QByteArray>("showTime");
        QTest::addColumn<double>("seconds");
        // An advert holds the app back ten seconds at the most.
        QTest::newRow("1e308") << QByteArray("1e308") << 10.0;
        QTest::newRow("-1e308") << QByteArray("-1e308") << 0.0;
        QTest::newRow("23-digit text") << QByteArray("\"12345678901234567890123\"") << 10.0;
        QTest::newRow("23-digit number") << QByteArray("12345678901234567890123") << 10.0;
        QTest::newRow("hour") << QByteArray("3600") << 10.0;
        QTest::newRow("minute") << QByteArray("60") << 10.0;
        QTest::newRow("longest") << QByteArray("10") << 10.0;
        QTest::newRow("usual") << QByteArray("5") << 5.0;
    }
    void showTimeFromTheReplyIsBounded()
    {
        QFETCH(QByteArray, showTime);
        QFETCH(double, seconds);
        // The reply is pieced together as raw text so that huge numbers, negative ones and quoted
        // digits reach the parser exactly as written.
        replyWith(R"({"errcode": 0, "ads": [{"id": "9", "docid": "", "link": "", "mimgurl": "", "show_time": )"
                  + showTime + "}]}");
        start();
        QTRY_COMPARE(m_page->state(), State::Showing);
        QCOMPARE(m_page->adTimeInterval(), seconds);
        // For 10 s this advances 9999 ms, one short of the close; for 5 s it advances 4999 ms. For
        // 0 s, qMax turns -1 into 1000 ms, by which time the page has already closed.
        Clock::instance()->advance(qMax(1000, int(seconds) * 1000 - 1));
        QCOMPARE(m_closes, seconds > 1 ? 0 : 1);
        // 1001 ms more passes the bound in every row: 9999 + 1001 = 11000 for 10 s, 4999 + 1001 =
        // 6000 for 5 s.
        Clock::instance()->advance(1001);
        QCOMPARE(m_closes, 1);
    }

    // On a desktop Esc and Return skip as a tap on the ring does.
    void ringTapsTakeOffASecondEach_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("tap") << 0;
        QTest::newRow("Esc") << int(Qt::Key_Escape);
        QTest::newRow("Return") << int(Qt::Key_Return);
    }
    void ringTapsTakeOffASecondEach()
    {
        QFETCH(int, key);
        // show_time 3 gives three skips before the close.
        replyWith(advert("", "", 3, /*errcode*/ 7)); // a non-zero errcode still shows
        start();
        QTRY_COMPARE(m_page->state(), State::Showing);
        timerView *ring = m_page->advertiseView()->adTimerView();
        // A row with a key sends that key; the tap row clicks the ring itself.
        const auto skip = [&] {
            if (!key) {
                QTest::mouseClick(ring, Qt::LeftButton);
                return;
            }
            // As the keyboard sends it: to whatever in the window has the focus.
            QWidget *focus = m_window->focusWidget();
            // Falls back to the window when nothing in it has the focus.
            QTest::keyClick(focus ? focus : m_window.get(), Qt::Key(key));
        };
        skip();
        // Each skip takes one second off the countdown: 3.0 becomes 2.0.
        QCOMPARE(m_page->adTimeInterval(), 2.0);
        QCOMPARE(m_closes, 0);
        QCOMPARE(ring->strokeEnd(), 1.0); // the tap does not touch the rim
        skip();
        // The third skip brings the countdown from 3 to 0, which closes the page at once without
        // moving the clock.
        skip();
        QCOMPARE(m_closes, 1);
    }

    // opened is the opener's log after the tap, in the order of the calls: with both fields set
    // the article is opened first and the web page after it.
    void tapOnTheAdvert_data()
    {
        QTest::addColumn<QByteArray>("docid");
        QTest::addColumn<QByteArray>("link");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("article only") << QByteArray("1001") << QByteArray()
                                      << QStringList{"open article 1001"};
        QTest::newRow("link only") << QByteArray() << QByteArray("http://127.0.0.1/ad.html")
                                   << QStringList{"open advert page http://127.0.0.1/ad.html"};
        QTest::newRow("both, web page on top")
            << QByteArray("1001") << QByteArray("http://127.0.0.1/ad.html")
            << QStringList{"open article 1001", "open advert page http://127.0.0.1/ad.html"};
        QTest::newRow("neither") << QByteArray() << QByteArray() << QStringList{};
    }
    void tapOnTheAdvert()
    {
        QFETCH(QByteArray, docid);
        QFETCH(QByteArray, link);
        QFETCH(QStringList, opened);
        replyWith(advert(docid.constData(), link.constData(), 3));
        start();
        QTRY_COMPARE(m_page->state(), State::Showing);
        // (100, 200) lies inside the advert image, which covers the top 83 percent of the screen.
        QTest::mouseClick(m_page->advertiseView()->advertiseImageView(), Qt::LeftButton, {}, QPoint(100, 200));
        QCOMPARE(QSNArticleOpener::requests(), opened);
        // A tap with nothing to open leaves the page showing; only the countdown's full 3000 ms
        // closes it. Every other row expects the tap itself to close the page.
        if (opened.isEmpty()) {
            QCOMPARE(m_closes, 0);
            QCOMPARE(m_page->adTimeInterval(), 3.0); // the countdown goes on
            Clock::instance()->advance(3000);
        }
        QCOMPARE(m_closes, 1);
        QCOMPARE(m_window->rootPage(), QSNTabBarController::shareTabBar());
    }

    // Rows give the image field picked for each screen height: the 480-point height takes simgurl,
    // 568 up to 1334 take mimgurl, and 1366 takes imgurl.
    void pictureFollowsTheScreenHeight_data()
    {
        QTest::addColumn<qreal>("height");
        QTest::addColumn<QString>("field");
        QTest::newRow("480") << 480.0 << "simgurl";
        QTest::newRow("568") << 568.0 << "mimgurl";
        QTest::newRow("667") << 667.0 << "mimgurl";
        QTest::newRow("736") << 736.0 << "mimgurl";
        QTest::newRow("1334") << 1334.0 << "mimgurl";
        QTest::newRow("1366") << 1366.0 << "imgurl";
    }
    void pictureFollowsTheScreenHeight()
    {
        QFETCH(qreal, height);
        QFETCH(QString, field);
        QCOMPARE(QSNAdvertiseViewController::selectImageOfScreen(height), field);
    }

    void launchPictureFollowsTheScreen_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QString>("name");
        // The expected names are compared as whole strings, suffixes included, exactly as the
        // function returns them.
        QTest::newRow("320x480") << QSizeF(320, 480) << "loadingpage2_320_480 copy.";
        QTest::newRow("320x568") << QSizeF(320, 568) << "loadingpage2_640_1136.-1";
        QTest::newRow("375x667") << QSizeF(375, 667) << "loadingpage2_750_1334.";
        QTest::newRow("414x736") << QSizeF(414, 736) << "loadingpage2_1242_2208.";
        QTest::newRow("768x1024") << QSizeF(768, 1024) << "loadingpage2_640_960.-1";
    }
    void launchPictureFollowsTheScreen()
    {
        QFETCH(QSizeF, size);
        QFETCH(QString, name);
        QCOMPARE(QSNAdvertiseView::_getBackgroundImage(size.width(), size.height()), name);
    }

    void advertImageCoversTheTopOfTheScreen()
    {
        QSNAdvertiseView view(QRectF(0, 0, 10, 10)); // the frame given is not used
        const QSizeF screen = qh::ScreenMetrics::size();
        QCOMPARE(view.appLaunchingBackgroundImageView()->geometry(), QRect(QPoint(0, 0), screen.toSize()));
        // The advert image spans the full width and int(0.83 × height) of the screen: a
        // 667-point-high screen gives int(553.61) = 553.
        QCOMPARE(view.advertiseImageView()->geometry(), QRect(0, 0, int(screen.width()), int(screen.height() * 0.83)));
        QVERIFY(!view.appLaunchingBackgroundImageView()->image().isNull());
        // Only the launch background has a picture at construction; the advert image stays empty
        // until a picture is loaded.
        QVERIFY(view.advertiseImageView()->image().isNull());
    }

    void ringRunsOutAndIsOnePerProcess()
    {
        timerView *ring = timerView::loadTimerView(QRectF(0, 0, 30, 30), 3);
        // A second call returns the same ring and keeps its first interval of 3, not the 9 asked
        // for here.
        QCOMPARE(timerView::loadTimerView(QRectF(5, 5, 40, 40), 9), ring);
        QCOMPARE(ring->timesInterval(), 3.0);
        ring->show();
        Clock::instance()->advance(3000);
        QVERIFY(ring->isHidden());
        // After the full 3 s the rim is empty and the ring hides itself.
        QCOMPARE(ring->strokeEnd(), 0.0);
        QVERIFY(ring->isTicking()); // its own tick stops on the fourth second
        Clock::instance()->advance(1000);
        QVERIFY(!ring->isTicking());
        QCOMPARE(ring->labelText(), QStringLiteral("跳过"));
        // The ring is deleted by hand here; the next test's init releases the shared ring as well.
        delete ring;
    }
};

QTEST_MAIN(TestAdvertise)
#include "tst_advertise.moc"
