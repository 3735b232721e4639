/*
 * Shared helpers for the newspaper web pages. They build the e-paper and download addresses from
 * the configured host names and decide whether the short page script goes in for a URL. They also
 * set bar-button pictures and move a thin bar onto the navigation bar and off it again.
 */
#include "reading/newspaper/newspapersupport.h"

#include "pageparts/web/qsnjavascript.h"
#include "pageparts/web/qsnwebhosts.h"
#include "pageparts/web/qsnwebviewclick.h"
#include "platform/views/pictures.h"

#include "platform/base/appconfig.h"
#include "platform/views/barbutton.h"
#include "platform/views/navigationbar.h"
#include "platform/views/navigationstack.h"
#include "platform/views/page.h"
#include "platform/widgets/webview.h"

namespace NewspaperSupport {

QUrl epaperHomeUrl()
{
    const QString configured = qh::AppConfig::instance().value(QStringLiteral("epaper/home")).trimmed();
    // A setting that is empty or only whitespace falls back to the https default.
    if (!configured.isEmpty())
        return QUrl(configured);
    return QUrl(QStringLiteral("https://%1/ipaper").arg(QSNWebHosts::epaperHostName()));
}

QUrl epaperPlainHomeUrl()
{
    return QUrl(QStringLiteral("http://%1/ipaper").arg(QSNWebHosts::epaperHostName()));
}

QString appDownloadLink()
{
    return QStringLiteral("http://%1/download/qsapp.php").arg(QSNWebHosts::webHostName());
}

bool joinsShortScript(const QUrl &url)
{
    return QSNWebHosts::isConfiguredHost(url) && QSNWebViewClick::isEpaperJoinJavaScriptWithURL(url.toString(), true);
}

void applyShortScript(qh::WebView *webView, const QUrl &url, bool join)
{
    if (!webView)
        return;
    // When `join` is false or the URL fails the rule, any script already set is taken out, not
    // just left unadded.
    if (join && joinsShortScript(url))
        QSNJavascript::setShortJsWithWebView(webView, url);
    else
        QSNJavascript::removeJsFromWebView(webView);
}

void setBarPicture(QWidget *item, const QString &name)
{
    auto *button = qobject_cast<qh::BarButton *>(item);
    if (!button)
        return;
    // The item keeps its picture when it is not a BarButton or when no picture has that name.
    const QImage image = qh::Pictures::image(name);
    if (!image.isNull())
        button->setPicture(QPixmap::fromImage(image));
}

void attachToNavigationBar(qh::Page *page, QWidget *bar)
{
    qh::NavigationStack *stack = page ? page->navigationStack() : nullptr;
    if (!bar || !stack || !stack->navigationBar())
        return;
    qh::NavigationBar *navigationBar = stack->navigationBar();
    bar->setParent(navigationBar);
    // Example: a 375 × 44 navigation bar puts the strip at (0, 42, 375, 2). The bar becomes a
    // child of the navigation bar until it is detached.
    bar->setGeometry(0, navigationBar->height() - 2, navigationBar->width(), 2);
    bar->raise();
    bar->show();
}

void detachFromNavigationBar(QWidget *bar, QWidget *keeper)
{
    if (!bar)
        return;
    bar->hide();
    // Hiding the bar before moving it under `keeper` keeps it out of sight, and the keeper then
    // holds it again.
    bar->setParent(keeper);
}

} // namespace NewspaperSupport
