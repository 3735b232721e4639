// Reading a page aloud: the read button's offer, its place and pictures,
// and the tap-driven states on a fake synthesizer; one short sentence
// through the real speech engine when the machine has one.
#include "reading/newspaper/qsnspeechsynthesizer.h"
#include "reading/newspaper/qsnspeeknews.h"

#include "platform/kits/mediakit.h"
#include "platform/views/page.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/progresshud.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Behaves like the phone's synthesizer: events come as the state changes.
class FakeSynthesizer : public QSNSpeechSynthesizer
{
public:
    // Three states are enough to drive the manager, because isSpeaking counts both Speaking and
    // Paused as in progress.
    enum class State { Idle, Speaking, Paused };
    State state = State::Idle;
    // Each utterance handed to speakUtterance is recorded, including attempts that fail while
    // broken, so tests can count start requests.
    QList<QSNSpeechUtterance> spoken;
    // These counters count calls, not state changes; stops goes up even when a stop arrives while
    // idle.
    int pauses = 0;
    int continues = 0;
    int stops = 0;
    bool broken = false; // no sound device, no voice

    bool isSpeaking() const override { return state != State::Idle; }
    bool isPaused() const override { return state == State::Paused; }
    // The utterance is recorded before the broken check, and a failed attempt leaves the state as
    // it was, so the manager only ever sees the failure signal.
    void speakUtterance(const QSNSpeechUtterance &u) override
    {
        spoken.append(u);
        if (broken) {
            Q_EMIT didFailSpeechUtterance();
            return;
        }
        state = State::Speaking;
        Q_EMIT didStartSpeechUtterance();
    }
    // Pausing happens whatever the current state is; tests reach it only while speaking.
    void pauseSpeakingAtWordBoundary() override
    {
        ++pauses;
        state = State::Paused;
        Q_EMIT didPauseSpeechUtterance();
    }
    void continueSpeaking() override
    {
        ++continues;
        state = State::Speaking;
        Q_EMIT didContinueSpeechUtterance();
    }
    // Every call is counted, but the cancel signal goes out only when something was speaking or
    // paused, so a stop on an idle engine emits nothing.
    void stopSpeakingImmediately() override
    {
        ++stops;
        if (state == State::Idle)
            return;
        state = State::Idle;
        Q_EMIT didCancelSpeechUtterance();
    }
    // Only tests call finish; it stands in for the end of an utterance and returns the fake to
    // Idle with the finish signal.
    void finish()
    {
        state = State::Idle;
        Q_EMIT didFinishSpeechUtterance();
    }
};

} // namespace

class TestReadAloud : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void offerNeedsFourUnits_data();
    void offerNeedsFourUnits();
    void buttonPlaceAndStacking_data();
    void buttonPlaceAndStacking();
    void tapStates();
    void stopWhilePausedStartsAfresh();
    void silentEngineSaysSo();
    void newOfferLeavesReadingGoing();
    void settingsInQtRanges();
    void realEngineSpeaks();

private:
    // A non-owning view of the fake; init hands ownership to the manager, and cleanup clears it
    // once the manager's synthesizer is replaced.
    FakeSynthesizer *m_fake = nullptr;
    qh::Page *m_page = nullptr;
    // Every test goes through this one static accessor, so init and cleanup must swap its
    // synthesizer around each test.
    QSNSpeekNews *speek() { return QSNSpeekNews::speekManager(); }
};

// Resets the screen metrics before anything reads them, then installs a fresh fake and a shown
// 375x603 page, so no test sees state left by an earlier one.
void TestReadAloud::init()
{
    qh::ScreenMetrics::reset();
    auto fake = std::make_unique<FakeSynthesizer>();
    // The raw pointer is taken before the move, because the unique_ptr is empty afterwards.
    m_fake = fake.get();
    speek()->setSynthesizer(std::move(fake));
    m_page = new qh::Page;
    m_page->resize(375, 603);
    // The page must be shown for the buttons' isVisible checks and for childAt to find them.
    m_page->show();
}

// HUDs and the page go first, so their buttons are gone before the synthesizer they listen to is
// detached.
void TestReadAloud::cleanup()
{
    qh::ProgressHud::dismissAll();
    delete m_page;
    m_page = nullptr;
    speek()->setSynthesizer(nullptr);
    m_fake = nullptr;
    qh::ScreenMetrics::reset();
}

// An offer needs at least four UTF-16 units: U+1F600 is a surrogate pair, so with 'a' it makes 3
// units and is refused, while two of them make 4 and are offered.
void TestReadAloud::offerNeedsFourUnits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("offered");
    QTest::newRow("empty (no read_content)") << QString() << false;
    QTest::newRow("three characters") << QStringLiteral("新闻稿") << false;
    QTest::newRow("four characters") << QStringLiteral("今日新闻") << true;
    QTest::newRow("one emoji is two units") << QStringLiteral("\U0001F600a") << false;
    QTest::newRow("two emoji are four units") << QStringLiteral("\U0001F600\U0001F600") << true;
}

// A long text first creates a button. A refused text then hides it and adds nothing (one button),
// while an accepted one leaves it visible and adds a second.
void TestReadAloud::offerNeedsFourUnits()
{
    QFETCH(QString, text);
    QFETCH(bool, offered);
    // A button from an earlier page is hidden by a short text and shown
    // again by a long one.
    speek()->speechNews(QStringLiteral("较早的一篇新闻"), m_page);
    QPointer<QPushButton> earlier = speek()->speechBtn();
    QVERIFY(earlier);
    speek()->speechNews(text, m_page);
    // The text is stored even when no button is offered.
    QCOMPARE(speek()->newsStr(), text);
    QCOMPARE(!earlier->isHidden(), offered);
    const auto buttons = m_page->findChildren<QPushButton *>();
    QCOMPARE(buttons.size(), offered ? 2 : 1);
    if (offered) {
        // Each accepted offer makes a new button object instead of reusing the old one.
        QVERIFY(speek()->speechBtn() != earlier);
        QCOMPARE(QSNSpeekNews::imageNameOf(speek()->speechBtn()), QStringLiteral("btn150_read_on"));
    }
}

// In each row x is the width minus 80 and y the height minus 148, e.g. 375-80=295 and 667-148=519;
// the size stays 75x35.
void TestReadAloud::buttonPlaceAndStacking_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QRect>("frame");
    QTest::newRow("375x667") << QStringLiteral("375x667") << QRect(295, 519, 75, 35);
    QTest::newRow("320x568") << QStringLiteral("320x568") << QRect(240, 420, 75, 35);
    QTest::newRow("414x736") << QStringLiteral("414x736") << QRect(334, 588, 75, 35);
}

void TestReadAloud::buttonPlaceAndStacking()
{
    QFETCH(QString, screen);
    QFETCH(QRect, frame);
    // setSize returns false for an unknown size string, which fails the row here instead of using
    // the default metrics.
    QVERIFY(qh::ScreenMetrics::setSize(screen));
    // The page takes the screen size so that the expected frame lies inside it.
    m_page->resize(qh::ScreenMetrics::size().toSize());
    speek()->speechNews(QStringLiteral("第一次朗读的内容"), m_page);
    QPushButton *first = speek()->speechBtn();
    speek()->speechNews(QStringLiteral("第二次朗读的内容"), m_page);
    QPushButton *second = speek()->speechBtn();
    QVERIFY(first && second && first != second);
    QCOMPARE(first->geometry(), frame);
    QCOMPARE(second->geometry(), frame);
    QVERIFY(first->isVisible() && second->isVisible());
    // The newer one is on top.
    QCOMPARE(m_page->childAt(frame.center()), static_cast<QWidget *>(second));
    qh::test::saveScreen(m_page, QStringLiteral("readaloud_button_") + screen);
}

// The button shows read_off only while speech runs; idle, paused and finished show read_on.
void TestReadAloud::tapStates()
{
    const QString text = QStringLiteral("市区地铁三号线今日正式开通运营");
    speek()->speechNews(text, m_page);
    QPushButton *button = speek()->speechBtn();
    QCOMPARE(QSNSpeekNews::imageNameOf(button), QStringLiteral("btn150_read_on"));

    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(m_fake->spoken.size(), 1);
    QCOMPARE(m_fake->spoken.first().speechString, text);
    QCOMPARE(QSNSpeekNews::imageNameOf(button), QStringLiteral("btn150_read_off"));
    qh::test::saveScreen(m_page, QStringLiteral("readaloud_speaking"));

    QTest::mouseClick(button, Qt::LeftButton); // pause at a word
    QCOMPARE(m_fake->pauses, 1);
    QCOMPARE(QSNSpeekNews::imageNameOf(button), QStringLiteral("btn150_read_on"));

    QTest::mouseClick(button, Qt::LeftButton); // continue where it paused
    QCOMPARE(m_fake->continues, 1);
    // Continuing does not call speakUtterance again, so the count stays at one.
    QCOMPARE(m_fake->spoken.size(), 1);
    QCOMPARE(QSNSpeekNews::imageNameOf(button), QStringLiteral("btn150_read_off"));

    m_fake->finish();
    QCOMPARE(QSNSpeekNews::imageNameOf(button), QStringLiteral("btn150_read_on"));

    // After the finish signal the fake is idle, so a tap speaks the whole text again instead of
    // continuing.
    QTest::mouseClick(button, Qt::LeftButton); // after the end: from the start
    QCOMPARE(m_fake->spoken.size(), 2);
    QCOMPARE(m_fake->spoken.last().speechString, text);
}

void TestReadAloud::silentEngineSaysSo()
{
    // A broken engine answers the tap with the failure signal, which must end in an error HUD and
    // leave the button at read_on.
    m_fake->broken = true;
    speek()->speechNews(QStringLiteral("市区地铁三号线今日正式开通运营"), m_page);
    QPushButton *button = speek()->speechBtn();
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(qh::ProgressHud::lastKind(), qh::ProgressHud::Kind::Error);
    QVERIFY(qh::ProgressHud::lastMessage().startsWith(QStringLiteral("无法朗读")));
    QCOMPARE(QSNSpeekNews::imageNameOf(button), QStringLiteral("btn150_read_on"));
    qh::test::saveScreen(m_page, QStringLiteral("readaloud_silent_engine"));
}

void TestReadAloud::stopWhilePausedStartsAfresh()
{
    speek()->speechNews(QStringLiteral("一段可以暂停的新闻"), m_page);
    // Two calls act like two taps: the first speaks, the second pauses.
    speek()->clickStartSpeak();
    speek()->clickStartSpeak();
    QVERIFY(m_fake->isPaused());
    speek()->stopSpeech();
    QVERIFY(!m_fake->isSpeaking());
    QCOMPARE(QSNSpeekNews::imageNameOf(speek()->speechBtn()), QStringLiteral("btn150_read_on"));
    // After the stop, this call must start a new utterance; continues staying at zero shows the
    // paused one was not resumed.
    speek()->clickStartSpeak();
    QCOMPARE(m_fake->spoken.size(), 2);
    QCOMPARE(m_fake->continues, 0);
}

void TestReadAloud::newOfferLeavesReadingGoing()
{
    speek()->speechNews(QStringLiteral("第一篇正在朗读的新闻"), m_page);
    speek()->clickStartSpeak();
    QPushButton *reading = speek()->speechBtn();
    QCOMPARE(QSNSpeekNews::imageNameOf(reading), QStringLiteral("btn150_read_off"));
    speek()->speechNews(QStringLiteral("第二篇新闻"), m_page);
    QVERIFY(m_fake->isSpeaking());
    // A new offer does not stop the reading in progress, and the older button keeps its read_off
    // image.
    QCOMPARE(m_fake->stops, 0);
    QCOMPARE(QSNSpeekNews::imageNameOf(speek()->speechBtn()), QStringLiteral("btn150_read_on"));
    // The next event acts on the newest button only.
    speek()->clickStartSpeak();
    QCOMPARE(QSNSpeekNews::imageNameOf(speek()->speechBtn()), QStringLiteral("btn150_read_on"));
    QCOMPARE(QSNSpeekNews::imageNameOf(reading), QStringLiteral("btn150_read_off"));
}

// Utterance values in the zero to one and 0.5 to 2 scales are turned into Qt's -1 to 1 range. The
// rate pairs checked are 0.5 to 0, 1.0 to 1 and 0.54 to 0.08, and pitch maps 1.0 to 0, 2.0 to 1
// and 0.8 to -0.4.
void TestReadAloud::settingsInQtRanges()
{
    const QSNSpeechUtterance u = QSNSpeekNews::utteranceFor(QStringLiteral("文字"));
    QCOMPARE(u.language, QStringLiteral("zh-CH"));
    QCOMPARE(u.volume, 1.0);
    QCOMPARE(u.rate, 0.54);
    QCOMPARE(u.pitchMultiplier, 0.8);
    // A tolerance is used because 0.54 and 0.8 are not exact in binary floating point.
    QVERIFY(qAbs(u.qtRate() - 0.08) < 1e-9);
    QVERIFY(qAbs(u.qtPitch() - -0.4) < 1e-9);
    QSNSpeechUtterance normal;
    normal.rate = 0.5;
    normal.pitchMultiplier = 1.0;
    QCOMPARE(normal.qtRate(), 0.0);
    QCOMPARE(normal.qtPitch(), 0.0);
    normal.rate = 1.0;
    normal.pitchMultiplier = 2.0;
    QCOMPARE(normal.qtRate(), 1.0);
    QCOMPARE(normal.qtPitch(), 1.0);
}

void TestReadAloud::realEngineSpeaks()
{
    // Qt TextToSpeech is part of the build: our own speech module must load
    // wherever it runs. Only an engine plugin may be missing.
    QVERIFY2(qh::SpeechKit::instance(), "the app's speech module (libqh_speech.so) did not load");
    // A missing engine plugin or audio device skips the test, while a module that fails to load
    // fails it.
    if (qh::SpeechKit::instance()->engines().isEmpty())
        QSKIP("no speech engine (Qt TextToSpeech plugin) is installed on this machine");
    QSNTextToSpeechSynthesizer engine;
    if (!engine.isAvailable())
        QSKIP("the speech engine does not start here (no audio output)");
    QSignalSpy started(&engine, &QSNSpeechSynthesizer::didStartSpeechUtterance);
    QSignalSpy finished(&engine, &QSNSpeechSynthesizer::didFinishSpeechUtterance);
    QSignalSpy cancelled(&engine, &QSNSpeechSynthesizer::didCancelSpeechUtterance);
    QSNSpeechUtterance u = QSNSpeekNews::utteranceFor(QStringLiteral("ni hao"));
    engine.speakUtterance(u);
    // The isEmpty check covers a start signal that came during speakUtterance, before wait began,
    // which wait alone would report as a timeout.
    if (!started.wait(10000) && started.isEmpty()) {
        // Availability is checked again because the audio output can fail only once speaking is
        // attempted.
        if (!engine.isAvailable())
            QSKIP("the speech engine has no working audio output here");
        QFAIL("the speech engine never started speaking");
    }
    QVERIFY(engine.isSpeaking());
    // Finishing and cancelling both count as the end of speech, within twenty seconds.
    QVERIFY(QTest::qWaitFor([&] { return !finished.isEmpty() || !cancelled.isEmpty(); }, 20000));
    QVERIFY(!engine.isSpeaking());
}

QTEST_MAIN(TestReadAloud)
#include "tst_readaloud.moc"
