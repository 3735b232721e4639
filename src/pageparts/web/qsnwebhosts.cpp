/*
 * Reads the content, web and e-paper host settings and the wallet settings, then tests addresses
 * against them and builds page origins from them. Each test parses its setting again through
 * parse(), so a changed setting counts from the next call. matches() then compares scheme, host
 * and port exactly, and reads a missing port as the scheme's default.
 */
#include "pageparts/web/qsnwebhosts.h"

#include "platform/base/appconfig.h"

namespace QSNWebHosts {

namespace {

struct Host
{
    QStringList schemes;
    QString host;
    int port = -1; // -1: the scheme's default
    bool valid = false;
};

// A setting without "://" is read as a bare host. For example, "a.example:8080" becomes schemes
// http and https, host "a.example" and port 8080. An empty or blank setting, or one with no host,
// gives an invalid Host that matches nothing.
Host parse(const QString &setting)
{
    Host out;
    const QString text = setting.trimmed();
    if (text.isEmpty())
        return out;
    const bool hasScheme = text.contains(QLatin1String("://"));
    const QUrl url(hasScheme ? text : QStringLiteral("http://") + text);
    if (!url.isValid() || url.host().isEmpty())
        return out;
    out.schemes = hasScheme ? QStringList{url.scheme().toLower()}
                            : QStringList{QStringLiteral("http"), QStringLiteral("https")};
    out.host = url.host().toLower();
    out.port = url.port(-1);
    out.valid = true;
    return out;
}

int defaultPort(const QString &scheme)
{
    // Any scheme other than https counts as port 80.
    return scheme == QLatin1String("https") ? 443 : 80;
}

bool matches(const Host &host, const QUrl &url)
{
    if (!host.valid || !url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (!host.schemes.contains(scheme))
        return false;
    if (url.host().toLower() != host.host)
        return false;
    const int wanted = host.port < 0 ? defaultPort(scheme) : host.port;
    return url.port(defaultPort(scheme)) == wanted;
}

QString hostName(const QString &setting)
{
    const Host host = parse(setting);
    if (!host.valid)
        return {};
    return host.port < 0 ? host.host : host.host + QLatin1Char(':') + QString::number(host.port);
}

QString contentSetting()
{
    return qh::AppConfig::instance().value(QStringLiteral("service/content"));
}
QString webSetting()
{
    return qh::AppConfig::instance().walletPayHost();
}
QString epaperSetting()
{
    return qh::AppConfig::instance().epaperHost();
}

} // namespace

QString contentHostName()
{
    return hostName(contentSetting());
}

QString webHostName()
{
    return hostName(webSetting());
}

QString epaperHostName()
{
    return hostName(epaperSetting());
}

QString contentTestHostName()
{
    return hostName(qh::AppConfig::instance().value(QStringLiteral("service/contentTest")));
}

bool isContentHost(const QUrl &url)
{
    return matches(parse(contentSetting()), url);
}

bool isWebHost(const QUrl &url)
{
    return matches(parse(webSetting()), url);
}

bool isEpaperHost(const QUrl &url)
{
    return matches(parse(epaperSetting()), url);
}

bool isConfiguredHost(const QUrl &url)
{
    return isContentHost(url) || isWebHost(url) || isEpaperHost(url);
}

bool isWalletHost(const QUrl &url)
{
    const qh::AppConfig &config = qh::AppConfig::instance();
    // The wallet page opens its home's host over plain HTTP whatever scheme
    // the setting names, so only its host and port count.
    const QString home = QUrl(config.walletHome()).authority();
    // Each of the three settings is tried on its own. An empty or unparsable one is invalid and
    // never matches, so it adds nothing.
    for (const QString &setting : {config.walletDomain(), home, config.walletPayHost()}) {
        if (matches(parse(setting), url))
            return true;
    }
    return false;
}

QStringList configuredOrigins()
{
    QStringList origins;
    for (const QString &setting : {contentSetting(), webSetting(), epaperSetting()}) {
        const Host host = parse(setting);
        if (!host.valid)
            continue;
        for (const QString &scheme : host.schemes) {
            QString origin = scheme + QStringLiteral("://") + host.host;
            if (host.port >= 0 && host.port != defaultPort(scheme))
                origin += QLatin1Char(':') + QString::number(host.port);
            if (!origins.contains(origin))
                origins.append(origin);
        }
    }
    return origins;
}

} // namespace QSNWebHosts
