// The stand-alone launch advertisement on its stored advert and picture.

#include "shell/qsadvertise.h"
#include "shell/qsadvertisemodel.h"
#include "shell/qsnarticleopener.h"
#include "shell/timerview.h"
#include "shelltestfixture.h"
#include "support/testsupport.h"

#include "platform/base/clock.h"
#include "platform/base/userdefaults.h"
#include "platform/views/appwindow.h"
#include "platform/widgets/imageview.h"

#include <QBuffer>
#include <QTest>

#include <memory>

using qh::Clock;

namespace {
// Encodes an 8x8 picture of one colour as PNG bytes. A test can store it as the advert picture and
// later read a pixel back from the image view or the picture store to tell which picture is in
// use.
QByteArray png(const QColor &colour)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

// Shows a QSAdvertise page on its own in a fresh AppWindow. Each test sets the server's reply or
// fault for "Adv&a=startup", calls show(), then drives the shared clock and counts how often the
// page's close block runs.
class TestStandaloneAdvert : public QObject, private qh::test::ShellTestFixture
{
    Q_OBJECT

    std::unique_ptr<qh::AppWindow> m_window;
    // Held through a QPointer, so if the page is already destroyed, cleanup deletes a null
    // pointer, which does nothing.
    QPointer<QSAdvertise> m_page;
    // Counts calls of the close block given to showADWith. It is reset in init, so every test
    // counts from zero.
    int m_closes = 0;

    qh::UserDefaults *defaults() { return qh::UserDefaults::standard(); }

    // The page becomes the root of a visible window before showADWith starts the advert. The block
    // it passes only counts, so each test sees the closes and nothing else.
    void show()
    {
        m_page = QSAdvertise::initAdvLast();
        m_window->setRootPage(m_page);
        m_window->makeKeyAndVisible();
        m_page->showADWith([this] { ++m_closes; });
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(startServer()); }

    // Clears the state shared between tests: the released singletons, the article opener's log and
    // the model's link, docid and show time. Without this, a value such as showTime 5 from one
    // test would still be in the model when the next test starts.
    void init()
    {
        beginTest();
        QSAdvertise::releaseShared();
        timerView::releaseShared();
        QSNArticleOpener::clearRequests();
        QSAdvertiseModel *model = QSAdvertiseModel::shareManager();
        model->openLink.clear();
        model->docid.clear();
        model->showTime = 0;
        m_window = std::make_unique<qh::AppWindow>();
        m_closes = 0;
    }

    void cleanup()
    {
        // The root page is detached first, so destroying the window and deleting the page happen
        // as two separate steps.
        m_window->setRootPage(nullptr);
        m_window.reset();
        delete m_page.data();
        endTest();
    }

    void cleanupTestCase() { stopServer(); }

    void advertShowsForItsTimeAndKeepsItsPicture()
    {
        const QString picture = server().baseUrl() + QStringLiteral("static/images/ad_m.png");
        // The JSON is written with single quotes and turned into double quotes by replace, so it
        // can sit inside the C++ literal. The errmsg and title fields are null on purpose; the
        // checks below expect them to be missing from the stored copy.
        server().setReply(QStringLiteral("Adv&a=startup"),
                          QStringLiteral("{'errcode': 0, 'errmsg': null, 'ads': [{'docid': '1001', 'title': null, 'link': '', "
                                         "'mimgurl': '%1', 'show_time': 2, 'expired_time': 1893456000}]}")
                              .arg(picture)
                              .replace('\'', '"')
                              .toUtf8());
        show();
        QCOMPARE(m_page->property("tag").toInt(), QSAdvertise::kViewTag);
        // Once the display ticks, the reply and the picture have both arrived. From then on the
        // picture is shown and its bytes are stored under kImageDataKey.
        QTRY_VERIFY(m_page->isDisplayTicking());
        QVERIFY(!m_page->adImageView()->image().isNull());
        const QByteArray stored = defaults()->value(QSAdvertiseModel::kImageDataKey).toByteArray();
        QVERIFY(!stored.isEmpty());
        // The reply is kept with its nulls dropped.
        const QVariantMap adjson = defaults()->value(QSAdvertiseModel::kAdJsonKey).toMap();
        QVERIFY(!adjson.contains("errmsg"));
        const QVariantMap first = adjson.value("ads").toList().first().toMap();
        QVERIFY(!first.contains("title"));
        QCOMPARE(first.value("docid").toString(), QStringLiteral("1001"));
        QCOMPARE(defaults()->value(QSAdvertiseModel::kExpiredTimeKey).toLongLong(), 1893456000);
        qh::test::saveScreen(m_window.get(), QStringLiteral("standalone_advert"));

        // With show_time 2, the close comes only when a full second tick has passed: at 1000 ms
        // m_closes is still 0, and at 2000 ms it is 1.
        Clock::instance()->advance(1000);
        QCOMPARE(m_closes, 0);
        Clock::instance()->advance(1000); // show_time 2: the second tick
        QCOMPARE(m_closes, 1);

        // The ring ran for 3 seconds whatever the advert's time.
        QVERIFY(!m_page->skipBtn()->isFinished());
        // The third second, 3000 ms in all, ends the ring, one second after the close at 2000 ms.
        Clock::instance()->advance(1000);
        QVERIFY(m_page->skipBtn()->isFinished());
    }

    void storedPictureWinsOverANewAdvert()
    {
        // A red picture is stored before the page asks for anything. The reply then names a
        // different picture, yet the checks below show the red one, and the stored bytes are
        // unchanged.
        const QByteArray first = png(Qt::red);
        defaults()->setValue(QSAdvertiseModel::kImageDataKey, first);
        server().setReply(QStringLiteral("Adv&a=startup"),
                          QByteArray("{'ads': [{'docid': '2002', 'link': 'http://127.0.0.1/x', "
                                     "'mimgurl': 'http://127.0.0.1:9/never.png', 'show_time': 5}]}")
                              .replace('\'', '"'));
        show();
        QTRY_VERIFY(m_page->isDisplayTicking());
        // Pixel (2, 2) lies inside the 8x8 stored picture, so its colour tells which picture is
        // shown.
        QCOMPARE(m_page->adImageView()->image().pixelColor(2, 2), QColor(Qt::red));
        QCOMPARE(defaults()->value(QSAdvertiseModel::kImageDataKey).toByteArray(), first);
        // The new reply's show_time still reaches the model, even though its picture is not used.
        QCOMPARE(QSAdvertiseModel::shareManager()->showTime, 5);

        // A tap on the picture skips and opens the advert's article with its link.
        QTest::mouseClick(m_page->adImageView(), Qt::LeftButton, {}, QPoint(50, 50));
        // A single click runs the close block once, records the open request for the reply's docid
        // and hides the skip button.
        QCOMPARE(m_closes, 1);
        QCOMPARE(QSNArticleOpener::requests(), QStringList{"open article 2002"});
        QVERIFY(m_page->skipBtn()->isHidden());
    }

    void ringTapClosesAtOnce()
    {
        // No reply is set for this test; a stored picture alone lets the display tick. A click on
        // the ring then closes at once, with no clock advance.
        defaults()->setValue(QSAdvertiseModel::kImageDataKey, png(Qt::blue));
        show();
        QTRY_VERIFY(m_page->isDisplayTicking());
        QTest::mouseClick(m_page->skipBtn(), Qt::LeftButton);
        QCOMPARE(m_closes, 1);
    }

    // In "fault", 0 means the row's reply body is served; any other value is a FaultKind cast to
    // int so it fits a test column. "adjsonKept" says whether kAdJsonKey still exists afterwards:
    // yes after an HTTP 500 or an empty list, no after a body that is not JSON.
    void failuresCloseAtOnce_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("adjsonKept");
        QTest::newRow("http 500") << QByteArray() << int(qh::dev::FaultKind::Http500) << true;
        QTest::newRow("not json") << QByteArray() << int(qh::dev::FaultKind::NotJson) << false;
        QTest::newRow("no adverts") << QByteArray(R"({"errcode": 0, "ads": []})") << 0 << true;
    }
    void failuresCloseAtOnce()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, fault);
        QFETCH(bool, adjsonKept);
        // Seeds kAdJsonKey, so the final check can tell whether the failure removed it.
        defaults()->setValue(QSAdvertiseModel::kAdJsonKey, QVariantMap{{"ads", QVariantList{}}});
        if (fault)
            server().setFault(QStringLiteral("Adv&a=startup"), {qh::dev::FaultKind(fault)});
        else
            server().setReply(QStringLiteral("Adv&a=startup"), reply);
        show();
        // The failure runs the close block, then the skip runs it again.
        QTRY_COMPARE(m_closes, 2);
        QCOMPARE(defaults()->contains(QSAdvertiseModel::kAdJsonKey), adjsonKept);
    }

    void noAnswerClosesOnTheThirdWaitTick()
    {
        // hold() leaves the request unanswered until releaseHeld lets it go.
        server().setFault(QStringLiteral("Adv&a=startup"), qh::dev::Fault::hold());
        show();
        // At 2999 ms nothing has closed. The 3000th millisecond is the third wait tick, and the
        // close block then runs twice, as in the failure rows above.
        Clock::instance()->advance(2999);
        QCOMPARE(m_closes, 0);
        Clock::instance()->advance(1);
        QCOMPARE(m_closes, 2);
        // The late reply lands on the closed page and closes nothing again.
        QTRY_COMPARE_WITH_TIMEOUT(server().requests(QStringLiteral("Adv&a=startup")).size(), 1, 10000);
        // releaseHeld returns how many held replies it let go, here 1. repliesHandled must hold
        // before m_closes is read again, so the count of 2 is checked only after the late reply
        // has been handled.
        QCOMPARE(server().releaseHeld(QStringLiteral("Adv&a=startup")), 1);
        QVERIFY(qh::test::repliesHandled());
        QCOMPARE(m_closes, 2);
    }

    void pictureStoreKeepsOnePicture()
    {
        QSAdvertiseModel *model = QSAdvertiseModel::shareManager();
        // Saving b.png leaves a.png unreadable; isAdDataWithName gives a null image for a name the
        // store no longer has.
        model->saveAdImageData(png(Qt::green), QStringLiteral("a.png"));
        model->saveAdImageData(png(Qt::red), QStringLiteral("b.png"));
        QVERIFY(model->isAdDataWithName(QStringLiteral("a.png")).isNull());
        QCOMPARE(model->isAdDataWithName(QStringLiteral("b.png")).pixelColor(0, 0), QColor(Qt::red));

        bool done = false;
        // The downloaded picture is stored under the file name from its URL, ad_s.png, and
        // replaces b.png; the callback marks completion for QTRY_VERIFY.
        model->requestAdData(QUrl(server().baseUrl() + QStringLiteral("static/images/ad_s.png")), [&] { done = true; });
        QTRY_VERIFY(done);
        QVERIFY(!model->isAdDataWithName(QStringLiteral("ad_s.png")).isNull());
        QVERIFY(model->isAdDataWithName(QStringLiteral("b.png")).isNull());
    }
};

QTEST_MAIN(TestStandaloneAdvert)
#include "tst_standaloneadvert.moc"
