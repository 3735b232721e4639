#pragma once

#include "platform/widgets/webview.h"
#include "shell/qsbaseviewcontroller.h"

#include <QPointer>
#include <QUrl>

class QSNWebProgressView;
class QSNWebViewClick;

// A web page the "我的" tab opens for one of its server-supplied menu rows:
// the row's link with a load-progress bar and a back button that walks the
// web history first. With the row's `jsbridge` 1, link taps open further
// pages of the same kind; on those, `nativepay` 1 resets the wallet cookies
// at each load start.
class QSNMessageViewController : public QSBaseViewController, public qh::WebViewDelegate
{
    Q_OBJECT
    Q_PROPERTY(QUrl url READ url WRITE setUrl)
    Q_PROPERTY(bool isNotHomePage READ isNotHomePage WRITE setIsNotHomePage)
    Q_PROPERTY(int nativepay READ nativepay WRITE setNativepay)
    Q_PROPERTY(int jsbridge READ jsbridge WRITE setJsbridge)
    Q_PROPERTY(QString myTitle READ myTitle WRITE setMyTitle)
public:
    static inline const QString kClassName = QStringLiteral("QSNMessageViewController");

    explicit QSNMessageViewController(QWidget *parent = nullptr);
    ~QSNMessageViewController() override;

    [[nodiscard]] QUrl url() const { return m_url; }
    void setUrl(const QUrl &url) { m_url = url; }
    [[nodiscard]] bool isNotHomePage() const { return m_isNotHomePage; }
    void setIsNotHomePage(bool notHome) { m_isNotHomePage = notHome; }
    [[nodiscard]] int nativepay() const { return m_nativepay; }
    void setNativepay(int nativepay) { m_nativepay = nativepay; }
    [[nodiscard]] int jsbridge() const { return m_jsbridge; }
    void setJsbridge(int jsbridge) { m_jsbridge = jsbridge; }
    [[nodiscard]] QString myTitle() const { return m_myTitle; }
    void setMyTitle(const QString &title) { m_myTitle = title; }

    [[nodiscard]] qh::WebView *webView() const { return m_webView; }
    [[nodiscard]] QSNWebProgressView *progressView() const { return m_progressView; }

    void __initViewAndData() override;
    void __back();

    bool webViewShouldStartLoad(qh::WebView *webView, const qh::NavigationRequest &request) override;
    void webViewDidStartLoad(qh::WebView *webView) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QSNWebProgressView> m_progressView;
    QSNWebViewClick *m_webViewClick = nullptr;
    qh::WebView *m_webView = nullptr;
    QUrl m_url;
    bool m_isNotHomePage = false;
    int m_nativepay = 0;
    int m_jsbridge = 0;
    QString m_myTitle;
    QUrl m_pendingUrl;
};
