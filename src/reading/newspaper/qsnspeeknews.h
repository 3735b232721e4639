#pragma once

#include "reading/newspaper/qsnspeechsynthesizer.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include <QPushButton>

namespace qh {
class Page;
class WebView;
} // namespace qh

// Reads the text a page leaves for reading aloud (its global
// "read_content") 0.2 seconds after it is asked, so the page's own scripts
// have run. A second request within the delay replaces the first one's web
// view and block, so both reads use the latest.
class QSNWebViewLoadData : public QObject
{
    Q_OBJECT
public:
    using JsBlock = std::function<void(const QString &text)>;

    static QSNWebViewLoadData *loadDataManager();

    void loadDataFromJS(qh::WebView *webView, JsBlock jsBlock);
    void loadJSData();

    [[nodiscard]] QString newsStr() const { return m_newsStr; }

private:
    QSNWebViewLoadData() = default;

    JsBlock m_jsBackBlock;
    QPointer<qh::WebView> m_webView;
    QString m_newsStr;
};

// The read-aloud player: a read button at the lower right of a page, and
// the speech synthesizer behind it. A tap starts, pauses and continues the
// reading; the button placed last shows the synthesizer's state.
class QSNSpeekNews : public QObject
{
    Q_OBJECT
public:
    static QSNSpeekNews *speekManager();

    // The synthesizer, made on first use (Qt's speech engine unless one was
    // set).
    QSNSpeechSynthesizer *__AVSpeech();
    // Puts `synthesizer` in place of the current one (tests put a fake).
    void setSynthesizer(std::unique_ptr<QSNSpeechSynthesizer> synthesizer);

    // Offers the text on the page: a text of fewer than 4 units hides the
    // last button; anything longer places a new button above the old one.
    void speechNews(const QString &text, qh::Page *controller);
    void clickStartSpeak();
    void stopSpeech();

    [[nodiscard]] QString newsStr() const { return m_newsStr; }
    [[nodiscard]] QPushButton *speechBtn() const { return m_speechBtn; }
    // The picture the button shows now ("btn150_read_on"/"btn150_read_off").
    [[nodiscard]] static QString imageNameOf(const QPushButton *button);

    // The settings of every new reading.
    [[nodiscard]] static QSNSpeechUtterance utteranceFor(const QString &text);

private:
    QSNSpeekNews() = default;
    void setButtonImage(const QString &name);

    std::unique_ptr<QSNSpeechSynthesizer> m_AVSpeech;
    QString m_newsStr;
    QPointer<QPushButton> m_speechBtn;
};
