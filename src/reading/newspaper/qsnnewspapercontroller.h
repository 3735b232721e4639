#pragma once

#include "platform/widgets/webview.h"
#include "shell/qsbaseviewcontroller.h"

#include <QPointer>
#include <QUrl>

class QSNWebProgressView;
class QSNWebViewClick;

// The "报纸" tab: the group's daily newspaper as an e-paper web site. The
// front page stays in place; every link tap the command dispatcher lets
// through opens as a news text page above it. As a secondary e-paper page
// (`isNotHomePage`) it also gives the page the short script object and the
// wallet cookies, and offers reading the page aloud.
class QSNNewspaperController : public QSBaseViewController, public qh::WebViewDelegate
{
    Q_OBJECT
    Q_PROPERTY(bool isNotHomePage READ isNotHomePage WRITE setIsNotHomePage)
    Q_PROPERTY(QUrl url READ url WRITE setUrl)
public:
    static inline const QString kClassName = QStringLiteral("QSNNewspaperController");

    explicit QSNNewspaperController(QWidget *parent = nullptr);
    ~QSNNewspaperController() override;

    [[nodiscard]] bool isNotHomePage() const { return m_isNotHomePage; }
    void setIsNotHomePage(bool notHome) { m_isNotHomePage = notHome; }
    [[nodiscard]] QUrl url() const { return m_url; }
    void setUrl(const QUrl &url) { m_url = url; }

    [[nodiscard]] qh::WebView *webView() const { return m_webView; }
    [[nodiscard]] QSNWebProgressView *progressView() const { return m_progressView; }
    [[nodiscard]] QSNWebViewClick *webViewClick() const { return m_webViewClick; }

    void __initViewAndData() override;
    void __showShare();

    // qh::WebViewDelegate
    bool webViewShouldStartLoad(qh::WebView *webView, const qh::NavigationRequest &request) override;
    void webViewDidStartLoad(qh::WebView *webView) override;
    void webViewDidFinishLoad(qh::WebView *webView) override;
    void webViewDidFailLoad(qh::WebView *webView, const QString &error) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void __setProgress();

    QPointer<QSNWebProgressView> m_progressView;
    QSNWebViewClick *m_webViewClick = nullptr;
    qh::WebView *m_webView = nullptr;
    bool m_isNotHomePage = false;
    QUrl m_url;
    // The main-frame address last let through: the page a load start is for.
    QUrl m_pendingUrl;
};
