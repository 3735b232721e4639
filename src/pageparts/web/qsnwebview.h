#pragma once

#include "core/qsndefaultresult.h"
#include "platform/widgets/webview.h"
#include "pageparts/web/qsnwebprogressview.h"

#include <QPointer>
#include <QWidget>

class QPushButton;
class QSNWebViewClick;

namespace qh {
class Page;
}

// Receiver of the web container's load events; each has a default, so a
// page implements what it uses. The argument is the embedded web view.
class QSNWebViewDelegate
{
public:
    virtual ~QSNWebViewDelegate() = default;
    virtual void QSNWebViewDidStartLoad(qh::WebView *webView) { Q_UNUSED(webView) }
    virtual void QSNWebViewDidFinishLoad(qh::WebView *webView) { Q_UNUSED(webView) }
    virtual void QSNWebView_didFailLoadWithError(qh::WebView *webView, const QString &error)
    {
        Q_UNUSED(webView) Q_UNUSED(error)
    }
    virtual void QSNWebViewShowViewController() { }
};

// The back / close pair in the left slot of the navigation bar: back walks
// back through the web history, close leaves the page.
class QSNWebBackButton : public QWidget
{
    Q_OBJECT
public:
    QSNWebBackButton();

    [[nodiscard]] QPushButton *backButton() const { return m_backButton; }
    [[nodiscard]] QPushButton *closeButton() const { return m_closeButton; }
    void showCloseButton();
    void hiddenCloseButton();

private:
    void _configuseView();
    QPushButton *m_backButton = nullptr;
    QPushButton *m_closeButton = nullptr;
};

// The reusable web container of pages that show a web page inside the app:
// a web view with a load-progress bar under the navigation bar, the back /
// close pair, optionally the wallet cookies and the short page script
// object at every load start, and link taps passed to the command
// dispatcher first.
class QSNWebView : public QWidget, public qh::WebViewDelegate
{
    Q_OBJECT
public:
    explicit QSNWebView(const QRect &frame, QWidget *parent = nullptr);
    ~QSNWebView() override;

    void loadURLString(const QString &string);
    // Shows "about:blank" and takes the back / close pair off the bar.
    void closeWebView();
    void addProgressView();
    void removeProgressView();
    void showWebBackButton();

    [[nodiscard]] qh::WebView *webView() const { return m_webView; }
    [[nodiscard]] QSNWebViewClick *webViewClick() const { return m_webViewClick; }
    [[nodiscard]] QSNWebBackButton *webBackButton() const { return m_webBackButton; }
    [[nodiscard]] QSNWebProgressView *progressView() const { return m_progressView; }

    [[nodiscard]] QSNWebViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(QSNWebViewDelegate *delegate);
    [[nodiscard]] QSNDefaultResult *model() const { return m_model; }
    void setModel(QSNDefaultResult *model) { m_model = model; }
    [[nodiscard]] bool isSetPayCookie() const { return m_isSetPayCookie; }
    void setIsSetPayCookie(bool set) { m_isSetPayCookie = set; }
    [[nodiscard]] bool isUseJS() const { return m_isUseJS; }
    void setIsUseJS(bool use) { m_isUseJS = use; }
    [[nodiscard]] bool isShowCloseButton() const { return m_isShowCloseButton; }
    void setIsShowCloseButton(bool show) { m_isShowCloseButton = show; }

    // The progress report of the web view (0 to 1).
    void setLoadProgress(double progress);

    // qh::WebViewDelegate
    bool webViewShouldStartLoad(qh::WebView *webView, const qh::NavigationRequest &request) override;
    void webViewDidStartLoad(qh::WebView *webView) override;
    void webViewDidFinishLoad(qh::WebView *webView) override;
    void webViewDidFailLoad(qh::WebView *webView, const QString &error) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _configuseWebView(const QRect &frame);
    void __setProgress();
    void _setParameter();
    void _setPayCookie();
    void _setJS();
    void _showCloseButton();
    void _backPrevious();
    void _closeViewController();
    // The page showing the container (or the page in front before it is
    // placed in one).
    [[nodiscard]] qh::Page *hostPage() const;
    [[nodiscard]] static qh::Page *topMostPage();

    QSNWebViewClick *m_webViewClick = nullptr;
    QPointer<QSNWebBackButton> m_webBackButton;
    qh::WebView *m_webView = nullptr;
    QPointer<QSNWebProgressView> m_progressView;
    QSNWebViewDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsObject = false;
    QPointer<QSNDefaultResult> m_model;
    bool m_isSetPayCookie = false;
    bool m_isUseJS = false;
    bool m_isShowCloseButton = true;
    // The main-frame address last let through: the page a load start is for.
    QUrl m_pendingUrl;
};
