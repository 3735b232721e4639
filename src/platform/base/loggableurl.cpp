#include "loggableurl.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace qh {

QString loggableUrl(const QString &url)
{
    const QUrl parsed(url);
    const QString scheme = parsed.scheme();
    if (scheme.isEmpty() || !parsed.isValid())
        return QStringLiteral("(address without a scheme)");
    QString host = parsed.host(QUrl::FullyEncoded);
    if (host.isEmpty())
        return scheme + QLatin1Char(':');
    // The host as the URL wrote it: QUrl reads a number there as an IPv4
    // address, and the app's own links carry an article's id in its place
    // ("com.mirelo.qhz://1002" would be logged as "com.mirelo.qhz://0.0.3.234").
    // Written as QUrl read it when the text is anything but plain.
    const qsizetype start = url.indexOf(QLatin1String("://"));
    if (start > 0) {
        QString written = url.mid(start + 3);
        static const QRegularExpression end(QStringLiteral("[/?#]"));
        if (const qsizetype at = written.indexOf(end); at >= 0)
            written.truncate(at);
        written = written.mid(written.lastIndexOf(QLatin1Char('@')) + 1);
        static const QRegularExpression plain(QStringLiteral("^([A-Za-z0-9._~-]+)(:[0-9]*)?$"));
        if (const QRegularExpressionMatch match = plain.match(written); match.hasMatch())
            host = match.captured(1);
    }
    return scheme + QStringLiteral("://") + host;
}

QString loggableNavigation(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // The web's schemes read a number there as an address too: the address
    // shown is where the load goes.
    static const QStringList web{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ws"),
                                 QStringLiteral("wss"), QStringLiteral("ftp"), QStringLiteral("file")};
    static const QRegularExpression ipv4(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{1,3}){3}$"));
    if (web.contains(scheme) || !ipv4.match(url.host()).hasMatch())
        return url.toString(QUrl::RemoveQuery);
    return scheme + QStringLiteral("://[a host QUrl rewrote]")
        + url.path(QUrl::FullyEncoded);
}

} // namespace qh
