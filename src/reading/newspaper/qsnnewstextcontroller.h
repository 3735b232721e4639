#pragma once

#include "pageparts/web/qsnwebview.h"
#include "shell/qsbaseviewcontroller.h"

#include <QUrl>

// One page of the e-paper opened from a link tap on the "报纸" tab, in the
// web container: wallet cookies and the short script object at each load,
// a share button that works once the page has loaded, and an offer to read
// the page aloud after every load.
class QSNNewsTextController : public QSBaseViewController, public QSNWebViewDelegate
{
    Q_OBJECT
    Q_PROPERTY(QUrl url READ url WRITE setUrl)
public:
    static inline const QString kClassName = QStringLiteral("QSNNewsTextController");

    explicit QSNNewsTextController(QWidget *parent = nullptr);
    ~QSNNewsTextController() override;

    [[nodiscard]] QUrl url() const { return m_url; }
    void setUrl(const QUrl &url) { m_url = url; }
    [[nodiscard]] QSNWebView *qsWebView() const { return m_qsWebView; }

    void __showShare();

    void QSNWebViewDidStartLoad(qh::WebView *webView) override;
    void QSNWebViewDidFinishLoad(qh::WebView *webView) override;
    void QSNWebView_didFailLoadWithError(qh::WebView *webView, const QString &error) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setShareEnabled(bool enabled);

    QSNWebView *m_qsWebView = nullptr;
    QString m_title;
    QUrl m_url;
};
