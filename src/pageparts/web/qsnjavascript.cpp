/*
 * Builds the JavaScript that web views run in pages of the configured hosts: a `qsapp` object
 * carrying the app version, follow and login flags and the user token, plus functions that turn a
 * page's call into a navigation to a command address such as "guangzu-gz-<uid>" or
 * "replay-<id>-<name>". setTextJsWithWebView installs the full set and setShortJsWithWebView only
 * the object with version and token; both fall back to removeJsFromWebView when the target's host
 * is not configured. Every script is wrapped by guardedSource so it also checks the document's own
 * origin, and string values pass through escapeJsString before being placed inside single quotes.
 */
#include "pageparts/web/qsnjavascript.h"

#include "pageparts/web/qsnwebhosts.h"

#include "core/appuserinformation.h"
#include "core/qsndefaultresult.h"
#include "platform/base/appconfig.h"
#include "platform/widgets/webview.h"

#include <QJsonArray>
#include <QJsonDocument>

// The first entry declares `qsapp`, so it must stay first; the others only extend it, and
// guardedSource joins them in this order. The flags become the digits 1 or 0.
QStringList QSNJavascript::fullScripts(const QString &version, bool followed, bool loggedIn, const QString &token)
{
    return {
        QStringLiteral("var qsapp={}; qsapp.user={} ;qsapp.version ='%1';qsapp.installed=1;"
                       "qsapp.user.is_followd_author=%2;qsapp.user.is_logined=%3;qsapp.user.token='%4';")
            .arg(escapeJsString(version), followed ? QStringLiteral("1") : QStringLiteral("0"),
                 loggedIn ? QStringLiteral("1") : QStringLiteral("0"), escapeJsString(token)),
        QStringLiteral("qsapp.unfollow=function(uid){window.location.href= 'guangzu-'+'cancel-'+uid; };"
                       "qsapp.follow=function(uid){window.location.href= 'guangzu-'+'gz-'+uid; };"),
        QStringLiteral("qsapp.replay=function(commentid,username){window.location.href= 'replay-'+commentid+'-'+username; };"),
        QStringLiteral("qsapp.replaylist=function(docid){window.location.href= 'replaylist-'+docid;};"),
        QStringLiteral("qsapp.imgindex=function(idx){window.location.href= 'imgindex-'+idx;}"),
        QStringLiteral("qsapp.user.user_space=function(){window.location.href= 'avatar';}"),
    };
}

QString QSNJavascript::shortScript(const QString &version, const QString &token)
{
    return QStringLiteral("var qsapp={}; qsapp.user={} ;qsapp.version ='%1';qsapp.installed=1;qsapp.user.token='%2';")
        .arg(escapeJsString(version), escapeJsString(token));
}

QString QSNJavascript::escapeJsString(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\'': out += QLatin1String("\\'"); break;
        case '"': out += QLatin1String("\\\""); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case 0x2028: out += QLatin1String("\\u2028"); break;
        case 0x2029: out += QLatin1String("\\u2029"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

QString QSNJavascript::guardedSource(const QStringList &scripts, const QStringList &origins)
{
    // The engine makes the document before the address is final (redirects),
    // so the page itself checks where it is once more.
    const QString list = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(origins)).toJson(QJsonDocument::Compact));
    return QStringLiteral("if (%1.indexOf(location.protocol + '//' + location.host) >= 0) {\n%2\n}\n")
        .arg(list, scripts.join(QLatin1Char('\n')));
}

// A null result counts as not followed.
void QSNJavascript::setTextJsWithWebView(qh::WebView *webView, const QSNDefaultResult *result, const QUrl &target)
{
    if (!webView)
        return;
    if (!QSNWebHosts::isConfiguredHost(target)) {
        removeJsFromWebView(webView);
        return;
    }
    const QStringList scripts = fullScripts(qh::AppConfig::instance().appVersion(), result && result->followed(),
                                            AppUserInformation::isLogin(),
                                            AppUserInformation::shareUserInformation()->GetToken());
    // Uses the same kScriptName as setShortJsWithWebView and removeJsFromWebView.
    webView->addUserScript(kScriptName, guardedSource(scripts, QSNWebHosts::configuredOrigins()));
}

void QSNJavascript::setShortJsWithWebView(qh::WebView *webView, const QUrl &target)
{
    if (!webView)
        return;
    if (!QSNWebHosts::isConfiguredHost(target)) {
        removeJsFromWebView(webView);
        return;
    }
    const QString script = shortScript(qh::AppConfig::instance().appVersion(),
                                       AppUserInformation::shareUserInformation()->GetToken());
    webView->addUserScript(kScriptName, guardedSource({script}, QSNWebHosts::configuredOrigins()));
}

// Removal is an empty source under that same script name.
void QSNJavascript::removeJsFromWebView(qh::WebView *webView)
{
    if (webView)
        webView->addUserScript(kScriptName, QString());
}
