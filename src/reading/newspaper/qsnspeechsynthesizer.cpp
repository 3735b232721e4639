/*
 * Converts the phone-style utterance settings to the speech engine's -1..1 ranges, and drives one
 * engine voice made by the platform speech kit. Commands go straight to the voice. The voice
 * reports each state change through the callback given when it is created, and stateChanged
 * compares that change with the state before it to emit the delegate-style signals. m_lastState
 * carries that previous state, and m_stopping marks a stop asked for by the app, so the following
 * return to Ready reads as a cancel, not a finish. Without a voice the state queries answer false
 * and speakUtterance reports a failure.
 */
#include "reading/newspaper/qsnspeechsynthesizer.h"

#include "platform/base/logging.h"

#include "platform/kits/mediakit.h"

#include <QLocale>

using qh::SpeechKit;
using qh::SpeechVoice;
using State = qh::SpeechVoice::State;

// Maps 0..1 linearly onto -1..1 and clamps the result: 0.5 gives 0, the default 0.54 gives 0.08, 0
// gives -1 and anything above 1 gives 1.
double QSNSpeechUtterance::qtRate() const
{
    // The phone's rates run 0..1 with 0.5 as the normal pace.
    return qBound(-1.0, (rate - 0.5) * 2.0, 1.0);
}

double QSNSpeechUtterance::qtPitch() const
{
    // The phone's multiplier runs 0.5..2 with 1 as the normal voice.
    const double p = qBound(0.5, pitchMultiplier, 2.0);
    // Two linear halves, so that 1 lands on 0: below 1 the span 0.5..1 is stretched to -1..0, and
    // above it 1..2 maps to 0..1. The default 0.8 gives -0.4, and 1.5 gives 0.5.
    return p < 1.0 ? (p - 1.0) / 0.5 : (p - 1.0);
}

QSNTextToSpeechSynthesizer::QSNTextToSpeechSynthesizer(QObject *parent)
    : QSNSpeechSynthesizer(parent)
{
    // Without a kit or a voice m_speech stays empty. The callback captures this, and the voice is
    // owned by m_speech, so the voice goes with the synthesizer.
    SpeechKit *kit = SpeechKit::instance();
    if (kit)
        m_speech.reset(kit->createVoice([this](State s) { stateChanged(int(s)); }));
    if (!m_speech) {
        qCInfo(lcApp) << "no speech engine is installed; reading aloud stays silent";
        return;
    }
    // Seeds the previous state, so the first reported change is compared with the engine's real
    // starting state and not with 0.
    m_lastState = int(m_speech->state());
}

QSNTextToSpeechSynthesizer::~QSNTextToSpeechSynthesizer() = default;

bool QSNTextToSpeechSynthesizer::isAvailable() const
{
    // An engine in Error counts as unavailable, matching speakUtterance, which refuses it too.
    return m_speech && m_speech->state() != State::Error;
}

QString QSNTextToSpeechSynthesizer::engineName() const
{
    SpeechKit *kit = SpeechKit::instance();
    // The kit's first listed engine gives the name; with no kit or no engines the name is empty.
    const QStringList engines = kit ? kit->engines() : QStringList();
    return engines.isEmpty() ? QString() : engines.first();
}

bool QSNTextToSpeechSynthesizer::isSpeaking() const
{
    // Paused counts as speaking; the player's clickStartSpeak relies on this to tell a pause from
    // a continue.
    return m_speech && (m_speech->state() == State::Speaking || m_speech->state() == State::Paused);
}

bool QSNTextToSpeechSynthesizer::isPaused() const
{
    return m_speech && m_speech->state() == State::Paused;
}

void QSNTextToSpeechSynthesizer::chooseVoice(const QString &language)
{
    // Only called after m_speech has been checked. The language last chosen for is remembered, so
    // repeated readings in the same language skip the locale search and the log.
    if (m_chosenFor == language)
        return;
    m_chosenFor = language;
    // The code's hyphen becomes an underscore so QLocale can parse it: "zh-CH" is read as "zh_CH".
    const QLocale wanted(QString(language).replace(QLatin1Char('-'), QLatin1Char('_')));
    const QList<QLocale> locales = m_speech->availableLocales();
    QLocale chosen;
    bool found = false;
    for (const QLocale &locale : locales) {
        // An exact voice needs both the language and the territory to match.
        if (locale.language() == wanted.language() && locale.territory() == wanted.territory()) {
            chosen = locale;
            found = true;
            break;
        }
    }
    if (!found) {
        // No voice for the code itself: the best Chinese one, mainland first.
        for (const QLocale &locale : locales) {
            if (locale.language() != QLocale::Chinese)
                continue;
            // The first Chinese locale is taken, and each later one of China replaces it. With
            // Taiwan then China listed, China wins; with only Taiwan and Hong Kong, Taiwan stays.
            if (!found || locale.territory() == QLocale::China) {
                chosen = locale;
                found = true;
            }
        }
    }
    // When nothing is found the engine keeps its current locale.
    if (found) {
        m_speech->setLocale(chosen);
    }
    // Logs the outcome only for the first language chosen during this synthesizer's life.
    if (!m_voiceLogged) {
        m_voiceLogged = true;
        if (found)
            qCInfo(lcApp) << "speech: no voice for" << language << "- speaking with" << chosen.name();
        else
            qCInfo(lcApp) << "speech: no Chinese voice for" << language << "- the engine's default voice"
                          << m_speech->voiceName() << "speaks";
    }
}

void QSNTextToSpeechSynthesizer::speakUtterance(const QSNSpeechUtterance &utterance)
{
    // A missing or failed engine answers at once with the failure signal, so the player can reset
    // its button.
    if (!m_speech || m_speech->state() == State::Error) {
        Q_EMIT didFailSpeechUtterance();
        return;
    }
    chooseVoice(utterance.language);
    // The voice is set up again for every reading: volume is clamped to 0..1, and rate and pitch
    // are converted.
    m_speech->setVolume(qBound(0.0, utterance.volume, 1.0));
    m_speech->setRate(utterance.qtRate());
    m_speech->setPitch(utterance.qtPitch());
    // The start, the end and any error of this reading arrive later through stateChanged.
    m_speech->say(utterance.speechString);
}

void QSNTextToSpeechSynthesizer::pauseSpeakingAtWordBoundary()
{
    // Qt 6.4's engine has no boundary choice; flite pauses its sound output.
    if (m_speech)
        m_speech->pause();
}

void QSNTextToSpeechSynthesizer::continueSpeaking()
{
    if (m_speech)
        m_speech->resume();
}

void QSNTextToSpeechSynthesizer::stopSpeakingImmediately()
{
    if (!m_speech)
        return;
    // The flag is raised only while something is being read, so a stop while idle leaves no stale
    // flag that would turn a later finish into a cancel.
    if (m_speech->state() == State::Speaking || m_speech->state() == State::Paused)
        m_stopping = true;
    m_speech->stop();
}

void QSNTextToSpeechSynthesizer::stateChanged(int state)
{
    // The previous state decides what the new state means.
    const auto previous = State(m_lastState);
    m_lastState = state;
    switch (State(state)) {
    case State::Speaking:
        // Speaking after Paused is a continue; after any other state it is a new start.
        if (previous == State::Paused)
            Q_EMIT didContinueSpeechUtterance();
        else
            Q_EMIT didStartSpeechUtterance();
        break;
    case State::Paused:
        Q_EMIT didPauseSpeechUtterance();
        break;
    case State::Ready:
        // Ready after an idle state sends nothing. After a reading it is a cancel when
        // stopSpeakingImmediately asked for it, and a finish otherwise.
        if (previous == State::Speaking || previous == State::Paused) {
            if (m_stopping)
                Q_EMIT didCancelSpeechUtterance();
            else
                Q_EMIT didFinishSpeechUtterance();
        }
        // Cleared on every Ready, so the next reading starts without the flag.
        m_stopping = false;
        break;
    case State::Error:
        qCInfo(lcApp) << "speech engine error; the reading ends";
        // A reading cut short by the error is cancelled first; then the failure is reported either
        // way.
        if (previous == State::Speaking || previous == State::Paused)
            Q_EMIT didCancelSpeechUtterance();
        Q_EMIT didFailSpeechUtterance();
        m_stopping = false;
        break;
    }
}
