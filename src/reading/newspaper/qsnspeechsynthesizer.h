#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace qh {
class SpeechVoice;
}

// One reading: the text and the phone platform's utterance settings as the
// app gives them (language code, volume 0..1, rate 0..1 with 0.5 the normal
// pace, pitch multiplier 0.5..2 with 1 the normal voice).
struct QSNSpeechUtterance
{
    QString speechString;
    QString language = QStringLiteral("zh-CH");
    double volume = 1.0;
    double rate = 0.54;
    double pitchMultiplier = 0.8;

    // The same settings in the ranges of Qt's speech engine (-1..1, 0 the
    // engine's normal).
    [[nodiscard]] double qtRate() const;
    [[nodiscard]] double qtPitch() const;
};

// The speech synthesizer the read-aloud player talks to. It reports the
// same events as the phone platform's synthesizer delegate, so the player
// keeps its state table; tests put a fake engine behind it.
class QSNSpeechSynthesizer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] virtual bool isSpeaking() const = 0; // speaking or paused
    [[nodiscard]] virtual bool isPaused() const = 0;
    virtual void speakUtterance(const QSNSpeechUtterance &utterance) = 0;
    // Pauses at the next word where the engine can, else at once.
    virtual void pauseSpeakingAtWordBoundary() = 0;
    virtual void continueSpeaking() = 0;
    virtual void stopSpeakingImmediately() = 0;

Q_SIGNALS:
    void didStartSpeechUtterance();
    void didContinueSpeechUtterance();
    void didPauseSpeechUtterance();
    void didFinishSpeechUtterance();
    void didCancelSpeechUtterance();
    // Nothing could be spoken (no engine, no sound device, no voice).
    void didFailSpeechUtterance();
};

// The synthesizer on Qt's speech engine (flite on Linux), in a module
// loaded with the first synthesizer. "zh-CH" names no
// real region, so the best Chinese voice speaks, else the engine's default
// voice; the log says which once.
class QSNTextToSpeechSynthesizer : public QSNSpeechSynthesizer
{
    Q_OBJECT
public:
    explicit QSNTextToSpeechSynthesizer(QObject *parent = nullptr);
    ~QSNTextToSpeechSynthesizer() override;

    // Whether an engine could be loaded at all.
    [[nodiscard]] bool isAvailable() const;
    [[nodiscard]] QString engineName() const;

    [[nodiscard]] bool isSpeaking() const override;
    [[nodiscard]] bool isPaused() const override;
    void speakUtterance(const QSNSpeechUtterance &utterance) override;
    void pauseSpeakingAtWordBoundary() override;
    void continueSpeaking() override;
    void stopSpeakingImmediately() override;

private:
    void chooseVoice(const QString &language);
    void stateChanged(int state);

    std::unique_ptr<qh::SpeechVoice> m_speech;
    int m_lastState = 0;
    bool m_stopping = false;
    bool m_voiceLogged = false;
    QString m_chosenFor;
};
