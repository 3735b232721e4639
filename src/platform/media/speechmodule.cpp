// The speech module: Qt's speech engine. Loaded by the first reading aloud
// (see platform/kits/mediakit.h).
#include "platform/kits/mediakit.h"

#include <QTextToSpeech>
#include <QVoice>

namespace qh {
namespace {

// Ready has no case of its own returning a value; it leaves the switch and reaches the Ready at
// the end.
SpeechVoice::State stateOf(QTextToSpeech::State state)
{
    switch (state) {
    case QTextToSpeech::Ready:
        break;
    case QTextToSpeech::Speaking:
        return SpeechVoice::State::Speaking;
    case QTextToSpeech::Paused:
        return SpeechVoice::State::Paused;
    case QTextToSpeech::Error:
        return SpeechVoice::State::Error;
    }
    return SpeechVoice::State::Ready;
}

class Voice final : public SpeechVoice
{
public:
    // The connection's context is m_speech itself, so the connection ends with the member. The
    // callback gets the state already mapped, and an empty callback is allowed.
    explicit Voice(std::function<void(State)> stateChanged)
    {
        QObject::connect(&m_speech, &QTextToSpeech::stateChanged, &m_speech,
                         [changed = std::move(stateChanged)](QTextToSpeech::State s) {
                             if (changed)
                                 changed(stateOf(s));
                         });
    }

    ~Voice() override
    {
        // Nothing is told to the owner, which is going.
        QObject::disconnect(&m_speech, nullptr, nullptr, nullptr);
    }

    // Each control below goes straight to the one QTextToSpeech; the Voice keeps no state of its
    // own.
    State state() const override { return stateOf(m_speech.state()); }
    QList<QLocale> availableLocales() const override { return m_speech.availableLocales(); }
    void setLocale(const QLocale &locale) override { m_speech.setLocale(locale); }
    QString voiceName() const override { return m_speech.voice().name(); }
    void setVolume(double volume) override { m_speech.setVolume(volume); }
    void setRate(double rate) override { m_speech.setRate(rate); }
    void setPitch(double pitch) override { m_speech.setPitch(pitch); }
    void say(const QString &text) override { m_speech.say(text); }
    void pause() override { m_speech.pause(); }
    void resume() override { m_speech.resume(); }
    void stop() override { m_speech.stop(); }

private:
    QTextToSpeech m_speech;
};

class Kit final : public SpeechKit
{
public:
    QStringList engines() override { return QTextToSpeech::availableEngines(); }
    // Returns null when no speech engine is installed, so callers must check the result before
    // use. The voice is created with Qt's default engine.
    SpeechVoice *createVoice(std::function<void(SpeechVoice::State)> stateChanged) override
    {
        if (QTextToSpeech::availableEngines().isEmpty())
            return nullptr;
        return new Voice(std::move(stateChanged));
    }
};

} // namespace
} // namespace qh

extern "C" Q_DECL_EXPORT qh::SpeechKit *qh_speech_kit()
{
    static qh::Kit kit;
    return &kit;
}
