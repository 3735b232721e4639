#include "pageparts/web/qsnwebapplinks.h"

#include "pageparts/web/qsnwebcommandgate.h"

#include "platform/base/loggableurl.h"
#include "platform/base/logging.h"
#include "platform/widgets/webview.h"
#include "shell/qsnconfigusenotification.h"

namespace QSNWebAppLinks {

QString scheme()
{
    QString text = QSNConfiguseNotification::kURLScheme;
    return text.left(text.indexOf(QLatin1Char(':')));
}

void install()
{
    qh::WebView::setAppLinks(scheme(), [](qh::WebView *view, const qh::NavigationRequest &request) {
        if (!QSNWebCommandGate::admits(view->url(), request))
            return;
        view->askedAddress(request, [](const std::optional<QString> &text) {
            if (!text) {
                qCInfo(lcWeb) << "a link of the app's own scheme whose text the page did not tell: nothing opened";
                return;
            }
            // Its id as the page wrote it (the navigation's own line cannot
            // know it).
            qCInfo(lcWeb).noquote() << "a link of the app's own scheme opens in the app:" << qh::loggableUrl(*text);
            // The one reading of the app's URLs, wherever they come from.
            QSNConfiguseNotification::notificationManager()->handleURLSchemeWithURL(*text);
        });
    });
}

} // namespace QSNWebAppLinks
