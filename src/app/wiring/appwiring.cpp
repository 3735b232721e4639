#include "app/wiring/appwiring.h"

#include "account/accountpages.h"
#include "account/pay/qsnscanloginviewcontroller.h"
#include "community/communitypages.h"
#include "community/feedback/communityfeedbackpages.h"
#include "community/messages/communitymessagepages.h"
#include "feed/feedpages.h"
#include "feed/search/searchpages.h"
#include "live/livepages.h"
#include "pageparts/share/qsnshareview.h"
#include "pageparts/web/qsnwebapplinks.h"
#include "pageparts/web/qsnwebhosts.h"
#include "platform/base/appstateevents.h"
#include "platform/views/pictures.h"
#include "platform/widgets/keyboardevents.h"
#include "platform/widgets/webview.h"
#include "reading/readingpages.h"
#include "ui/qsnwebviewviewcontroller.h"

void wireApp()
{
    // Text fields in the window raise the keyboard events the input sheets follow.
    qh::KeyboardEvents::install();
    // Leaving the active state reaches the observers as it does on a phone.
    qh::AppStateEvents::install();

    // Web pages raise the app's alerts only from the app's own hosts.
    qh::WebView::setOwnDocuments(&QSNWebHosts::isConfiguredHost);
    // The app's own links in web pages open their articles in the app.
    QSNWebAppLinks::install();

    // Pages made by class name (articles from links, notifications, adverts).
    registerAccountPages();
    registerReadingPages();
    registerSearchPages();
    registerCommunityPages();
    registerCommunityMessagePages();
    registerFeedPages();
    registerCommunityFeedbackPages();
    registerLivePages();
    // The refresh controls' demo list (no road of the app opens it).
    QSNWebViewViewController::registerPage();

    // The scan-to-login page shares through the share panel.
    QSNScanLoginViewController::setShareHandler([](const QString &title, const QString &url, QWidget *window) {
        QSNShareView::shareManager()->postSNSWithTitle(title, QStringLiteral("分享自青禾自媒体"),
                                                       qh::Pictures::image(QStringLiteral("logo250_qs.png")), url,
                                                       QSNShareView::ThemeWeb, window);
    });
}
