#include "platform/widgets/webpage.h"

#include "platform/base/logging.h"
#include "platform/widgets/alertview.h"

namespace qh {

WebPage::WebPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
{
}

NavigationRequest::Type WebPage::typeOf(QWebEnginePage::NavigationType type)
{
    switch (type) {
    case NavigationTypeLinkClicked:
        return NavigationRequest::Type::LinkClicked;
    case NavigationTypeTyped:
        return NavigationRequest::Type::Typed;
    case NavigationTypeFormSubmitted:
        return NavigationRequest::Type::FormSubmitted;
    case NavigationTypeBackForward:
        return NavigationRequest::Type::BackForward;
    case NavigationTypeReload:
        return NavigationRequest::Type::Reload;
    case NavigationTypeRedirect:
        return NavigationRequest::Type::Redirect;
    case NavigationTypeOther:
        break;
    }
    return NavigationRequest::Type::Other;
}

bool WebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    NavigationRequest request{url, typeOf(type), isMainFrame};
    bool accepted;
    if (m_decision) {
        accepted = m_decision(request);
    } else {
        const QString scheme = url.scheme().toLower();
        accepted = scheme != QLatin1String("action");
    }
    qCDebug(lcWeb) << "navigation" << url.toString(QUrl::RemoveQuery) << int(request.type)
                   << (isMainFrame ? "main" : "frame") << (accepted ? "accepted" : "refused");
    Q_EMIT navigationRequested(request, accepted);
    return accepted;
}

void WebPage::javaScriptAlert(const QUrl &, const QString &msg)
{
    if (m_alert) {
        m_alert(msg);
        return;
    }
    // The page does not wait for the answer.
    AlertView::show(QString(), msg, QStringLiteral("确定"), {});
}

bool WebPage::javaScriptConfirm(const QUrl &, const QString &msg)
{
    if (m_confirm)
        return m_confirm(msg);
    AlertView alert(QString(), msg, QStringLiteral("取消"), {QStringLiteral("确定")});
    return alert.exec() == 1;
}

void WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                       const QString &sourceID)
{
    qCDebug(lcWeb) << "page console" << int(level) << QUrl(sourceID).toString(QUrl::RemoveQuery) << lineNumber
                   << message.left(300);
}

} // namespace qh
