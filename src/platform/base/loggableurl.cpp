#include "loggableurl.h"

#include <QUrl>

namespace qh {

QString loggableUrl(const QString &url)
{
    const QUrl parsed(url);
    const QString scheme = parsed.scheme();
    if (scheme.isEmpty() || !parsed.isValid())
        return QStringLiteral("(address without a scheme)");
    const QString host = parsed.host(QUrl::FullyEncoded);
    return host.isEmpty() ? scheme + QLatin1Char(':') : scheme + QStringLiteral("://") + host;
}

} // namespace qh
