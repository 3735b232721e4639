#pragma once

#include "account/pay/paytool.h"
#include "shell/qsbaseviewcontroller.h"

#include "platform/widgets/webview.h"

#include <QNetworkCookie>
#include <QPointer>

// The partner wallet's pages with their pay links turned into native
// payments: the Alipay and WeChat Pay pay links go to the payment tool, the
// close link closes the page, and the result shows in the progress overlay
// before the page closes. Opened by class name with the link as URLString.
class QSPayViewController : public QSBaseViewController, public qh::WebViewDelegate, public PayToolDelegate
{
    Q_OBJECT
    Q_PROPERTY(QString URLString READ URLString WRITE setURLString)
public:
    // What a request on the pay page means.
    enum class LinkKind { None, AlipayPay, ClosePage, WeChatPay };

    explicit QSPayViewController(QWidget *parent = nullptr);
    ~QSPayViewController() override;

    [[nodiscard]] QString URLString() const { return m_URLString; }
    Q_INVOKABLE void setURLString(const QString &URLString) { m_URLString = URLString; }

    [[nodiscard]] qh::WebView *webView() const { return _webView; }

    // The partner's pay and close links, by exact scheme (http or https),
    // host and port from the settings, and path; first match wins.
    [[nodiscard]] static LinkKind linkKind(const QUrl &url);
    // Whether `url` is a page of the wallet (its domain or its pay host).
    [[nodiscard]] static bool isWalletPage(const QUrl &url);

    // The WeChat Pay return ("<pay app id>://pay/?returnKey...") handed to
    // the app: reports its "ret" to the payment tool's delegate.
    static void payHandleURLString(const QString &URLString);
    // What a return address reports: false when it is no WeChat Pay return.
    struct PayResult
    {
        int state = 0;
        QString message;
    };
    [[nodiscard]] static bool parseReturnURL(const QString &URLString, PayResult *result);

    // Nothing in the app calls it.
    QList<QNetworkCookie> addRequestCookie();

    void payToolPayState(int state, const QString &message, int type) override;

    bool webViewShouldStartLoad(qh::WebView *webView, const qh::NavigationRequest &request) override;
    void webViewDidStartLoad(qh::WebView *webView) override;
    void webViewDidFinishLoad(qh::WebView *webView) override;
    void webViewDidFailLoad(qh::WebView *webView, const QString &error) override;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void closePage();
    // Starts the payment a pay link asks for, once its text is read.
    void payWithLink(bool weChat, const qh::NavigationRequest &request);

    // The overlay belongs to the window: once the page is on its way out,
    // its web view's late load events must not cover the result.
    [[nodiscard]] bool showsFeedback() const;

    QString m_URLString;
    QPointer<qh::WebView> _webView;
    bool m_closing = false;
};
