#include "platform/widgets/webpage.h"

#include "platform/base/logging.h"
#include "platform/widgets/alertview.h"

namespace qh {

WebPage::WebPage(QObject *parent)
    : QObject(parent)
{
}

bool WebPage::acceptNavigationRequest(const NavigationRequest &request)
{
    bool accepted;
    if (m_decision) {
        accepted = m_decision(request);
    } else {
        const QString scheme = request.url.scheme().toLower();
        accepted = scheme != QLatin1String("action");
    }
    qCDebug(lcWeb) << "navigation" << request.url.toString(QUrl::RemoveQuery) << int(request.type)
                   << (request.isMainFrame ? "main" : "frame")
                   << (request.isHeld() ? "held until its initiator is known" : accepted ? "accepted" : "refused")
                   << (request.initiatorKnown ? request.initiator.toString() : QString());
    Q_EMIT navigationRequested(request, accepted);
    return accepted;
}

void WebPage::javaScriptAlert(const QString &msg)
{
    if (m_alert) {
        m_alert(msg);
        return;
    }
    // The page does not wait for the answer.
    AlertView::show(QString(), msg, QStringLiteral("确定"), {});
}

bool WebPage::javaScriptConfirm(const QString &msg)
{
    if (m_confirm)
        return m_confirm(msg);
    AlertView alert(QString(), msg, QStringLiteral("取消"), {QStringLiteral("确定")});
    return alert.exec() == 1;
}

} // namespace qh
