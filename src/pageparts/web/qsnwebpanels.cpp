/*
 * Shows a web view's script alert and confirm panels as the app's alert views, and posts the app's
 * click notification when the first button is chosen.
 */
#include "pageparts/web/qsnwebpanels.h"

#include "platform/base/notificationcenter.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/webview.h"

namespace QSNWebPanels {

namespace {
const QString kClickOk = QStringLiteral("CLICK_OK");
const QString kOkay = QStringLiteral("确定");
const QString kCancel = QStringLiteral("取消");
} // namespace

void install(qh::WebView *webView)
{
    if (!webView)
        return;
    qh::WebPage *page = webView->webPage();
    page->setAlertHandler([webView](const QString &message) {
        // The page gets whatever show() returns. The callback posts only for index 0, the single
        // "确定" button.
        return qh::AlertView::show(QString(), message, kOkay, {}, [](int index) {
            if (index == 0)
                qh::NotificationCenter::defaultCenter()->post(kClickOk);
        }, webView->window());
    });
    page->setConfirmHandler([webView](const QString &message) {
        qh::AlertView alert(QString(), message, kOkay, {kCancel});
        // Runs modally and answers yes only for index 0, the first button. Any other ending counts
        // as no.
        const bool yes = alert.exec(webView->window()) == 0;
        if (yes)
            qh::NotificationCenter::defaultCenter()->post(kClickOk);
        return yes;
    });
}

} // namespace QSNWebPanels
