#include "platform/widgets/webpage.h"

#include "platform/base/loggableurl.h"
#include "platform/base/logging.h"
#include "platform/widgets/alertview.h"

namespace qh {

namespace {

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
           || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

} // namespace

bool hasStrayEscape(QStringView query)
{
    for (qsizetype at = query.indexOf(QLatin1Char('%')); at >= 0; at = query.indexOf(QLatin1Char('%'), at + 1)) {
        if (at + 2 >= query.size() || !isHexDigit(query.at(at + 1)) || !isHexDigit(query.at(at + 2)))
            return true;
    }
    return false;
}

std::optional<QString> askedLink(const QUrl &url)
{
    const QString link = url.toString(QUrl::FullyEncoded);
    if (!url.hasQuery())
        return link;
    const QString query = url.query(QUrl::FullyEncoded);
    if (hasStrayEscape(query))
        return std::nullopt;
    // Had QUrl mended the query, each "%" the page wrote is now "%25" (the
    // escapes QUrl adds for what the page wrote unescaped, a space or a
    // Chinese character, are not). Undone, the query either reads one way
    // still, or it has the stray escape the page may have written.
    if (query.contains(QLatin1String("%25"))) {
        QString undone = query;
        undone.replace(QLatin1String("%25"), QLatin1String("%"));
        if (hasStrayEscape(undone))
            return std::nullopt;
    }
    return link;
}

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
    qCDebug(lcWeb) << "navigation" << loggableNavigation(request.url) << int(request.type)
                   << (request.isMainFrame ? "main" : "frame")
                   << (request.isHeld() ? "held until its initiator is known" : accepted ? "accepted" : "refused")
                   << (request.initiatorKnown ? request.initiator.toString() : QString());
    Q_EMIT navigationRequested(request, accepted);
    return accepted;
}

bool WebPage::panelShows() const
{
    return m_confirming || m_panel.shows();
}

void WebPage::javaScriptAlert(const QString &msg)
{
    if (panelShows()) {
        qCInfo(lcWeb) << "page alert refused: the page's last one still shows";
        return;
    }
    // The page does not wait for the answer.
    m_panel.hold(m_alert ? m_alert(msg) : AlertView::show(QString(), msg, QStringLiteral("确定"), {}));
}

bool WebPage::javaScriptConfirm(const QString &msg)
{
    if (panelShows()) {
        qCInfo(lcWeb) << "page confirm refused: the page's last panel still shows";
        return false;
    }
    m_confirming = true;
    QPointer<WebPage> self(this);
    bool yes;
    if (m_confirm) {
        yes = m_confirm(msg);
    } else {
        AlertView alert(QString(), msg, QStringLiteral("取消"), {QStringLiteral("确定")});
        yes = alert.exec() == 1;
    }
    if (self)
        m_confirming = false;
    return yes;
}

} // namespace qh
