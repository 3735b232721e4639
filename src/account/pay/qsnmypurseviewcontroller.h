#pragma once

#include "core/qsnsessionmark.h"
#include "shell/qsbaseviewcontroller.h"

#include "platform/widgets/webview.h"

#include <QPointer>

class QSNDefaultResult;
#include "account/pay/qsnpayprogressview.h"

// "我的钱包": the user's wallet at the partner wallet service in a web view.
// The wallet address comes from the content service; every load start sets
// the wallet cookies; the menu opens the account settings and the list of
// transactions.
class QSNMyPurseViewController : public QSBaseViewController, public qh::WebViewDelegate, public QSNUpdateDataPage
{
    Q_OBJECT
    Q_INTERFACES(QSNUpdateDataPage)
public:
    explicit QSNMyPurseViewController(QWidget *parent = nullptr);
    ~QSNMyPurseViewController() override;

    [[nodiscard]] qh::WebView *webView() const { return _webView; }
    [[nodiscard]] QSNPayProgressView *progressView() const { return _progressView; }

    void initViewAndData();
    void __requestNetworking(qint64 page) override;
    // The wallet is the session's: a new login asks for its address again.
    void __updateData() override;
    void back();
    void __showPurseMessage();
    // The wallet host's page for a menu index (0 "账号设置", 1 "交易明细").
    void actionSheetClickedButtonAtIndex(int index);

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
    QPointer<qh::WebView> _webView;
    QPointer<QSNPayProgressView> _progressView;
    QSNDefaultResult *_model = nullptr;
    QSNSessionMark m_askedWith;
};
