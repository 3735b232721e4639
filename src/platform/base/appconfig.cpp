/*
 * Holds the app's settings as one process-wide instance read from an INI file, by default the
 * shipped resource. Reads look first in the in-memory overrides from setValue, then in the file. A
 * successful load replaces the file and drops every override. The URL helpers append fixed paths
 * and queries to the configured bases.
 */
#include "appconfig.h"

#include <QFileInfo>

// The defaults are a resource of a static library: register it explicitly.
static void initConfigResource()
{
    Q_INIT_RESOURCE(config);
}

namespace qh {

namespace {
const QString kShippedDefaults = QStringLiteral(":/qinghe/defaults.ini");
}

AppConfig &AppConfig::instance()
{
    static AppConfig config;
    return config;
}

AppConfig::AppConfig()
{
    initConfigResource();
    load();
}

bool AppConfig::load(const QString &file)
{
    const QString path = file.isEmpty() ? kShippedDefaults : file;
    // The shipped default path skips the readability check. A named file that cannot be read, or
    // one whose settings report an error, leaves the current settings and overrides untouched.
    if (!file.isEmpty() && !QFileInfo(file).isReadable())
        return false;
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    if (settings->status() != QSettings::NoError)
        return false;
    m_settings = std::move(settings);
    m_overrides.clear();
    m_source = path;
    return true;
}

QString AppConfig::value(const QString &key, const QString &fallback) const
{
    const auto it = m_overrides.constFind(key);
    if (it != m_overrides.constEnd())
        return *it;
    return m_settings->value(key, fallback).toString();
}

bool AppConfig::flag(const QString &key, bool fallback) const
{
    const QString s = value(key).trimmed().toLower();
    if (s.isEmpty())
        return fallback;
    // " Yes " and "1" are true, while "no" or any other text is false; an empty or missing value
    // gives the fallback.
    return s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("yes");
}

void AppConfig::setValue(const QString &key, const QString &value)
{
    m_overrides.insert(key, value);
}

QString AppConfig::contentUrl(const QString &moduleAndAction) const
{
    return contentBase() + QStringLiteral("friends.php?m=") + moduleAndAction;
}

QString AppConfig::messageUrl(const QString &action) const
{
    return contentBase() + QStringLiteral("msg.php?m=SingleChat&a=") + action;
}

QString AppConfig::accountUrl(const QString &path) const
{
    return accountBase() + QStringLiteral("/api/") + path;
}

QString AppConfig::appWebUrl(const QString &moduleAndAction) const
{
    return appWebBase() + QStringLiteral("app.php?m=") + moduleAndAction;
}

QString AppConfig::appVersion() const
{
    return QStringLiteral(QH_APP_VERSION);
}

QString AppConfig::withSlash(QString s)
{
    if (!s.endsWith(QLatin1Char('/')))
        s += QLatin1Char('/');
    return s;
}

QString AppConfig::withoutSlash(QString s)
{
    // Every trailing slash is removed, so a// becomes a; withSlash adds at most one.
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

} // namespace qh
