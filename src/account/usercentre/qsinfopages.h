#pragma once

#include "platform/views/page.h"
#include "platform/widgets/webview.h"

#include "platform/views/scrollview.h"

#include <QLabel>
#include <QPointer>

class QLabel;
namespace qh {
class Timer;
class WebView;
class ScrollView;
} // namespace qh

// "版权声明": the publisher's copyright notice as a web page, with a thin
// simulated load-progress line under the navigation bar.
class QSBQViewController : public qh::Page, public qh::WebViewDelegate
{
    Q_OBJECT
public:
    static constexpr int kTickMs = 100;

    QSBQViewController();
    ~QSBQViewController() override;

    // The notice's address: the setting, or "qsapp/bq" on the web home site;
    // empty when neither is set (nothing loads).
    [[nodiscard]] static QString copyrightAddress();

    QPointer<qh::WebView> webView;

    void leftDrawerButtonPress();
    void setProgress(double progress, bool hiddenWhenFinished);
    void updateProgress();
    void invalidateTimer();
    [[nodiscard]] double progress() const { return _progress; }
    [[nodiscard]] QWidget *progressView() const { return _progressView; }

    void webViewDidStartLoad(qh::WebView *view) override;
    void webViewDidFinishLoad(qh::WebView *view) override;
    void webViewDidFailLoad(qh::WebView *view, const QString &error) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QWidget> _progressView;
    double _progress = 0;
    QPointer<qh::Timer> _timer;
    quint64 m_fadeSerial = 0;
};

// "关于": the app logo, its version and the rights strip.
class QSAboutViewController : public qh::Page
{
    Q_OBJECT
public:
    QSAboutViewController();
    QPointer<QLabel> iv_di;
    QPointer<QLabel> versionLabel;
    void leftDrawerButtonPress();

protected:
    void viewDidLoad() override;
};

// "扫码下载": the app's download QR code and the rights strip below it.
class QSScanViewController : public qh::Page
{
    Q_OBJECT
public:
    QSScanViewController();
    QPointer<QLabel> iv_image;
    QPointer<QLabel> iv_di;
    QPointer<qh::ScrollView> scrollView;
    void leftDrawerButtonPress();

protected:
    void viewDidLoad() override;
};
