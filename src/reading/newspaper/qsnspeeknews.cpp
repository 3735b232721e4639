/*
 * Two process-wide singletons connect a web page's reading text to the speech synthesizer.
 * QSNWebViewLoadData fetches the page's read_content global after a short delay and hands the text
 * to the caller's block. QSNSpeekNews keeps the text, places a read button on the page, and turns
 * button taps into a pause, a continue or a new reading. The synthesizer's signals come back to
 * setButtonImage, which shows the off picture while reading and the on picture otherwise. The
 * button is held by a guarded pointer, so each use first checks that it still exists.
 */
#include "reading/newspaper/qsnspeeknews.h"

#include "platform/views/pictures.h"

#include "platform/base/clock.h"
#include "platform/views/page.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/progresshud.h"
#include "platform/widgets/webview.h"

#include <QPushButton>

namespace {
const char *const kImageProperty = "qsnImageName";
const QString kReadOn = QStringLiteral("btn150_read_on");
const QString kReadOff = QStringLiteral("btn150_read_off");
} // namespace

// --- QSNWebViewLoadData -------------------------------------------------------

QSNWebViewLoadData *QSNWebViewLoadData::loadDataManager()
{
    // Created on the first call and kept in a function-local static.
    static QSNWebViewLoadData *shared = new QSNWebViewLoadData;
    return shared;
}

void QSNWebViewLoadData::loadDataFromJS(qh::WebView *webView, JsBlock jsBlock)
{
    // Each call replaces the block and the view, so a timer still pending from an earlier call
    // also reads with the latest values.
    m_jsBackBlock = std::move(jsBlock);
    m_webView = webView;
    // The timer is tied to this object and fires 200 ms later.
    qh::Timer::singleShot(200, this, [this] { loadJSData(); });
}

void QSNWebViewLoadData::loadJSData()
{
    // The guarded pointer is null once the web view has been destroyed; the block is still called,
    // with empty text, so the caller hears back.
    if (!m_webView) {
        m_newsStr.clear();
        if (m_jsBackBlock)
            m_jsBackBlock(m_newsStr);
        return;
    }
    m_webView->readGlobal(QStringLiteral("read_content"), [this](const QVariant &value) {
        // A page without the global (or with something that is no text)
        // has nothing to read.
        const bool isText = value.typeId() == QMetaType::QString || value.typeId() == QMetaType::Double
                            || value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong;
        m_newsStr = isText ? value.toString() : QString();
        if (m_jsBackBlock)
            m_jsBackBlock(m_newsStr);
    });
}

// --- QSNSpeekNews -------------------------------------------------------------

QSNSpeekNews *QSNSpeekNews::speekManager()
{
    static QSNSpeekNews *shared = new QSNSpeekNews;
    return shared;
}

QSNSpeechSynthesizer *QSNSpeekNews::__AVSpeech()
{
    // Creates the default engine lazily through setSynthesizer, so its signals are connected the
    // same way as those of a synthesizer that was set.
    if (!m_AVSpeech)
        setSynthesizer(std::make_unique<QSNTextToSpeechSynthesizer>());
    return m_AVSpeech.get();
}

void QSNSpeekNews::setSynthesizer(std::unique_ptr<QSNSpeechSynthesizer> synthesizer)
{
    // Cuts every connection from the old synthesizer to this player before the move below destroys
    // it, so no late signal reaches the button.
    if (m_AVSpeech)
        m_AVSpeech->disconnect(this);
    m_AVSpeech = std::move(synthesizer);
    // A null synthesizer leaves the player without one; the next __AVSpeech call makes the default
    // one again.
    if (!m_AVSpeech)
        return;
    QSNSpeechSynthesizer *s = m_AVSpeech.get();
    // While a reading plays the button shows the off picture; a pause, finish, cancel or failure
    // brings back the on picture.
    connect(s, &QSNSpeechSynthesizer::didStartSpeechUtterance, this, [this] { setButtonImage(kReadOff); });
    connect(s, &QSNSpeechSynthesizer::didContinueSpeechUtterance, this, [this] { setButtonImage(kReadOff); });
    connect(s, &QSNSpeechSynthesizer::didFinishSpeechUtterance, this, [this] { setButtonImage(kReadOn); });
    connect(s, &QSNSpeechSynthesizer::didCancelSpeechUtterance, this, [this] { setButtonImage(kReadOn); });
    connect(s, &QSNSpeechSynthesizer::didPauseSpeechUtterance, this, [this] { setButtonImage(kReadOn); });
    connect(s, &QSNSpeechSynthesizer::didFailSpeechUtterance, this, [this] {
        setButtonImage(kReadOn);
        // The error box goes to the button's window when a button exists, and otherwise gets no
        // parent window.
        qh::ProgressHud::showError(QStringLiteral("无法朗读：这台电脑上的语音引擎不能发声（没有声音设备或中文语音）"),
                                   m_speechBtn ? m_speechBtn->window() : nullptr);
    });
}

QSNSpeechUtterance QSNSpeekNews::utteranceFor(const QString &text)
{
    // Each field is set explicitly, so every reading uses these values whatever the struct's
    // defaults are.
    QSNSpeechUtterance utterance;
    utterance.speechString = text;
    utterance.language = QStringLiteral("zh-CH");
    utterance.volume = 1.0;
    utterance.rate = 0.54;
    utterance.pitchMultiplier = 0.8;
    return utterance;
}

QString QSNSpeekNews::imageNameOf(const QPushButton *button)
{
    // Reads back the name that setButtonImage stored on the button; a null button, or one that was
    // never set, gives empty text.
    return button ? button->property(kImageProperty).toString() : QString();
}

void QSNSpeekNews::setButtonImage(const QString &name)
{
    if (!m_speechBtn)
        return;
    // Stored next to the icon so that imageNameOf can report which picture is shown.
    m_speechBtn->setProperty(kImageProperty, name);
    m_speechBtn->setIcon(QIcon(QPixmap::fromImage(qh::Pictures::image(name))));
}

void QSNSpeekNews::speechNews(const QString &text, qh::Page *controller)
{
    // The text is kept even when it is too short. The synthesizer is created here so its signals
    // are connected before any button exists.
    m_newsStr = text;
    __AVSpeech();
    // The size counts UTF-16 units: "新闻" is 2 and hides the button, while "今日新闻" is 4 and offers
    // it.
    if (text.size() < 4) {
        if (m_speechBtn)
            m_speechBtn->setHidden(true);
        return;
    }
    if (m_speechBtn)
        m_speechBtn->setHidden(false);
    // Without a page the old button is only shown again, and no new one is placed.
    if (!controller)
        return;
    QWidget *view = controller->view();
    // Placement uses the screen size, not the view's: on a 375 by 667 screen the 75 by 35 button
    // sits at 295, 519.
    const int W = int(qh::ScreenMetrics::width());
    const int H = int(qh::ScreenMetrics::height());
    // Each call adds a button owned by the page's view. Older buttons stay on their pages, but
    // only the newest is tracked in m_speechBtn and changes its picture.
    auto *button = new QPushButton(view);
    button->setGeometry(W - 80, H - 148, 75, 35);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(75, 35));
    button->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;padding:0;}"));
    button->setAccessibleName(QStringLiteral("朗读"));
    connect(button, &QPushButton::clicked, this, &QSNSpeekNews::clickStartSpeak);
    m_speechBtn = button;
    setButtonImage(kReadOn);
    button->show();
    // raise keeps the button above the page's other child widgets.
    button->raise();
}

void QSNSpeekNews::clickStartSpeak()
{
    QSNSpeechSynthesizer *speech = __AVSpeech();
    // The order matters: isSpeaking is also true while paused, so the not-paused test picks out a
    // running reading to pause before the paused case continues one.
    if (speech->isSpeaking() && !speech->isPaused()) {
        speech->pauseSpeakingAtWordBoundary();
        return;
    }
    if (speech->isPaused()) {
        speech->continueSpeaking();
        return;
    }
    // With nothing running, a new reading of the last offered text starts.
    speech->speakUtterance(utteranceFor(m_newsStr));
}

void QSNSpeekNews::stopSpeech()
{
    // Does not create a synthesizer just to stop it.
    if (m_AVSpeech)
        m_AVSpeech->stopSpeakingImmediately();
}
