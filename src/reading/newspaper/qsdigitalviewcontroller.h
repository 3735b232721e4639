#pragma once

#include "platform/widgets/webview.h"
#include "shell/qsbaseviewcontroller.h"

#include <QPointer>

class QSNWebProgressView;

namespace qh {
class ActionSheet;
class Timer;
} // namespace qh

// The older e-paper page: the e-paper site in a web view of its own, with a
// load-progress bar and a share button. It stays on the site: every link
// tap opens a light application page above it.
class QSDigitalViewController : public QSBaseViewController, public qh::WebViewDelegate
{
    Q_OBJECT
public:
    static inline const QString kClassName = QStringLiteral("QSDigitalViewController");
    // How long the site may take to load before the load is given up.
    static constexpr int kTimeoutMs = 60000;

    explicit QSDigitalViewController(QWidget *parent = nullptr);
    ~QSDigitalViewController() override;

    [[nodiscard]] qh::WebView *webView() const { return m_webView; }
    [[nodiscard]] QSNWebProgressView *progressView() const { return m_progressView; }

    // "刷新", "后退" (only when the page can go back), "用 Safari 打开", "取消".
    qh::ActionSheet *showActionSheet();
    void actionSheetClickedButtonAtIndex(int buttonIndex, bool couldGoBack);
    void showMoreContent();

    bool webViewShouldStartLoad(qh::WebView *webView, const qh::NavigationRequest &request) override;
    void webViewDidStartLoad(qh::WebView *webView) override;
    void webViewDidFinishLoad(qh::WebView *webView) override;
    void webViewDidFailLoad(qh::WebView *webView, const QString &error) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void __setProgress();
    void openInSystemBrowser();

    qh::WebView *m_webView = nullptr;
    QPointer<QSNWebProgressView> m_progressView;
    qh::Timer *m_timeout = nullptr;
};
