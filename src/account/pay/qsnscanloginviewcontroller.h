/*
 * Declares the scan-to-login page, a QSBaseViewController that is also its web view's delegate.
 * Before pushing it, the routing page fills url, type, codeData and the three flags through the
 * setters. url and menushare are read once in viewDidLoad; jsbridge and nativepay are read on each
 * load. One static share handler serves every instance.
 */
#pragma once

#include "shell/qsbaseviewcontroller.h"

#include "platform/widgets/webview.h"

#include <QPointer>

#include <functional>

#include "account/pay/qsnpayprogressview.h"
class QSNWebViewClick;

// The content service's confirmation page for a scanned login code. Its
// "action:login" link completes the login of the other screen, its
// "action:cancel" link goes back to the root page.
class QSNScanLoginViewController : public QSBaseViewController, public qh::WebViewDelegate
{
    Q_OBJECT
public:
    // The share panel lives with the reading pages; the app hands it over
    // (title, page address, window).
    using ShareHandler = std::function<void(const QString &title, const QString &url, QWidget *window)>;
    // Replaces the handler every page uses. While it is empty, sharing is only logged.
    static void setShareHandler(ShareHandler handler);

    explicit QSNScanLoginViewController(QWidget *parent = nullptr);
    ~QSNScanLoginViewController() override;

    [[nodiscard]] QString url() const { return m_url; }
    void setUrl(const QString &url) { m_url = url; }
    [[nodiscard]] QString type() const { return m_type; }
    void setType(const QString &type) { m_type = type; }
    [[nodiscard]] QString codeData() const { return m_codeData; }
    void setCodeData(const QString &codeData) { m_codeData = codeData; }
    [[nodiscard]] qint64 menushare() const { return m_menushare; }
    void setMenushare(qint64 value) { m_menushare = value; }
    [[nodiscard]] qint64 jsbridge() const { return m_jsbridge; }
    void setJsbridge(qint64 value) { m_jsbridge = value; }
    [[nodiscard]] qint64 nativepay() const { return m_nativepay; }
    void setNativepay(qint64 value) { m_nativepay = value; }

    [[nodiscard]] qh::WebView *webView() const { return _webView; }
    [[nodiscard]] QSNWebViewClick *webViewClick() const { return _webViewClick; }

    void _configuseView();
    void __setProgress();
    void _showShare();
    void scanCodeLogin();
    void popToRootViewController();

    bool webViewShouldStartLoad(qh::WebView *webView, const qh::NavigationRequest &request) override;
    void webViewDidStartLoad(qh::WebView *webView) override;
    void webViewDidFinishLoad(qh::WebView *webView) override;
    void webViewDidFailLoad(qh::WebView *webView, const QString &error) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setShareEnabled(bool enabled);

    QString m_url;
    QString m_type;
    QString m_codeData;
    // A nonzero menushare adds the share button. A nonzero jsbridge injects the script object, and
    // exactly 1 also routes http links to the click handler. A nativepay of exactly 1 sets the pay
    // cookie at each load start.
    qint64 m_menushare = 0;
    qint64 m_jsbridge = 0;
    qint64 m_nativepay = 0;
    QPointer<qh::WebView> _webView;
    // Created without a parent and deleted in the destructor.
    QPointer<QSNPayProgressView> _progressView;
    QSNWebViewClick *_webViewClick = nullptr;
};
