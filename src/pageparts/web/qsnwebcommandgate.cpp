#include "pageparts/web/qsnwebcommandgate.h"

#include "platform/base/logging.h"

QSNWebCommandGate::QSNWebCommandGate(QStringList commands, Hosts trusted)
    : m_commands([commands = std::move(commands)](const QUrl &url) { return commands.contains(url.toString()); })
    , m_trusted(std::move(trusted))
{
}

QSNWebCommandGate::QSNWebCommandGate(Commands commands, Hosts trusted)
    : m_commands(std::move(commands))
    , m_trusted(std::move(trusted))
{
}

QSNWebCommandGate::Answer QSNWebCommandGate::ask(const QUrl &shown, const qh::NavigationRequest &request) const
{
    if (!m_commands || !m_commands(request.url))
        return Answer::Load;
    return admits(shown, request, m_trusted) ? Answer::Act : Answer::Refuse;
}

bool QSNWebCommandGate::admits(const QUrl &shown, const qh::NavigationRequest &request, const Hosts &trusted)
{
    // Only the address's scheme and path: a command's query may carry an
    // order or a name. Of an address that is no web page's, only its
    // scheme: QUrl misreads what stands where a host would (the id of the
    // app's own link reads as an IPv4 address).
    const QString scheme = request.url.scheme().toLower();
    const QString what = scheme == QLatin1String("http") || scheme == QLatin1String("https") || request.url.host().isEmpty()
                             ? request.url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment)
                             : scheme + QStringLiteral("://…");
    if (!trusted) {
        qCInfo(lcWeb) << "command" << what << "not carried out: the page trusts no host";
        return false;
    }
    if (!request.isMainFrame) {
        qCInfo(lcWeb) << "command" << what << "from a sub-frame: not carried out";
        return false;
    }
    if (request.isRedirect()) {
        qCInfo(lcWeb) << "command" << what << "reached through a redirect: not carried out";
        return false;
    }
    if (!trusted(shown)) {
        qCInfo(lcWeb) << "command" << what << "while a page outside the trusted hosts is shown: not carried out";
        return false;
    }
    if (!request.askedBy(trusted)) {
        if (!request.isHeld())
            qCInfo(lcWeb) << "command" << what << "asked for by a document outside the trusted hosts: not carried out";
        return false;
    }
    return true;
}
