#pragma once

#include "pageparts/web/qsnwebview.h"
#include "shell/qsbaseviewcontroller.h"

#include <QPointer>
#include <QUrl>

// The web page a launch advert links to, in the web container. The advert
// record decides whether the container sets the wallet cookies, injects the
// page script object and whether a share button shows.
class QSWebViewController : public QSBaseViewController, public QSNWebViewDelegate
{
    Q_OBJECT
    Q_PROPERTY(QUrl url READ url WRITE setUrl)
    Q_PROPERTY(QObject *result READ result WRITE setResult)
public:
    static inline const QString kClassName = QStringLiteral("QSWebViewController");

    explicit QSWebViewController(QWidget *parent = nullptr);
    ~QSWebViewController() override;

    [[nodiscard]] QUrl url() const { return m_url; }
    void setUrl(const QUrl &url) { m_url = url; }
    // The advert record (its "nativepay", "jsbridge" and "menushare").
    [[nodiscard]] QObject *result() const { return m_result; }
    void setResult(QObject *result) { m_result = result; }

    [[nodiscard]] QSNWebView *qsWebView() const { return _qsWebView; }
    void _showShare();

    void QSNWebViewDidStartLoad(qh::WebView *webView) override;
    void QSNWebViewDidFinishLoad(qh::WebView *webView) override;
    void QSNWebView_didFailLoadWithError(qh::WebView *webView, const QString &error) override;

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] bool flag(const char *name) const;
    void setShareEnabled(bool enabled);

    QUrl m_url;
    QPointer<QObject> m_result;
    QSNWebView *_qsWebView = nullptr;
    bool m_hasShare = false;
};
