#pragma once

#include <QHash>
#include <QSettings>
#include <QString>

#include <memory>

namespace qh {

// Service addresses, app keys and partner credentials. The shipped values
// live in config/defaults.ini (built in as a resource); `--config FILE`
// replaces them. Values are never written to a log.
class AppConfig
{
public:
    static AppConfig &instance();

    // Reads `file` (INI), or the shipped defaults when `file` is empty.
    // Returns false when the file cannot be read; the shipped defaults stay.
    bool load(const QString &file = {});
    [[nodiscard]] QString sourceFile() const { return m_source; }

    [[nodiscard]] QString value(const QString &key, const QString &fallback = {}) const;
    [[nodiscard]] bool flag(const QString &key, bool fallback = false) const;
    // Held in memory on top of the loaded file until the next load(); the
    // file itself is never rewritten.
    void setValue(const QString &key, const QString &value);

    // Typed keys. Base addresses end without the request path.
    [[nodiscard]] QString contentBase() const { return withSlash(value(QStringLiteral("service/content"))); }
    [[nodiscard]] QString accountBase() const { return withoutSlash(value(QStringLiteral("service/account"))); }
    [[nodiscard]] QString appWebBase() const { return withSlash(value(QStringLiteral("service/appweb"))); }
    [[nodiscard]] QString webHome() const { return value(QStringLiteral("service/webhome")); }
    [[nodiscard]] QString probeUrl() const { return value(QStringLiteral("service/probe")); }
    [[nodiscard]] QString epaperHost() const { return value(QStringLiteral("epaper/host")); }
    [[nodiscard]] QString walletDomain() const { return value(QStringLiteral("wallet/domain")); }
    [[nodiscard]] QString walletHome() const { return value(QStringLiteral("wallet/home")); }
    [[nodiscard]] QString walletPayHost() const { return value(QStringLiteral("wallet/payhost")); }

    // "friends.php?m=<moduleAndAction>" on the content host.
    [[nodiscard]] QString contentUrl(const QString &moduleAndAction) const;
    // "msg.php?m=SingleChat&a=<action>" on the content host.
    [[nodiscard]] QString messageUrl(const QString &action) const;
    // "/api/<path>" on the account host; `path` starts after "/api/".
    [[nodiscard]] QString accountUrl(const QString &path) const;
    // "app.php?m=<moduleAndAction>" on the app web host.
    [[nodiscard]] QString appWebUrl(const QString &moduleAndAction) const;

    [[nodiscard]] QString appVersion() const;

private:
    AppConfig();
    static QString withSlash(QString s);
    static QString withoutSlash(QString s);

    std::unique_ptr<QSettings> m_settings;
    QHash<QString, QString> m_overrides;
    QString m_source;
};

} // namespace qh
