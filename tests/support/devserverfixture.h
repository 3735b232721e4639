#pragma once

// A development server on a free loopback port for the life of the object,
// with the app's settings pointing every service at it. `settings` ("group/
// key" to value) are written into the same file, as a user would edit the
// file handed to `qinghe --config`.
#ifdef QH_HAVE_DEVSERVER

#include "devserver.h"
#include "platform/base/appconfig.h"

#include <QMap>
#include <QSettings>
#include <QTemporaryDir>
#include <QtGlobal>

namespace qh::test {

class DevServerFixture
{
public:
    explicit DevServerFixture(const QMap<QString, QString> &settings = {})
    {
        if (!m_server.listen(0)) {
            qWarning("DevServerFixture: the development server could not listen on loopback");
            return;
        }
        m_settingsFile = m_dir.filePath(QStringLiteral("devserver.ini"));
        if (!m_server.writeSettings(m_settingsFile) || !edit(settings) || !AppConfig::instance().load(m_settingsFile)) {
            qWarning("DevServerFixture: the settings file could not be written or read");
            return;
        }
        m_ready = true;
    }
    ~DevServerFixture() { AppConfig::instance().load(); }

    DevServerFixture(const DevServerFixture &) = delete;
    DevServerFixture &operator=(const DevServerFixture &) = delete;

    [[nodiscard]] dev::DevServer &server() { return m_server; }
    // False when the server did not start or the settings were not loaded.
    [[nodiscard]] bool isReady() const { return m_ready; }
    [[nodiscard]] QString settingsFile() const { return m_settingsFile; }
    [[nodiscard]] QString baseUrl() const { return m_server.baseUrl(); }

private:
    bool edit(const QMap<QString, QString> &settings)
    {
        if (settings.isEmpty())
            return true;
        QSettings file(m_settingsFile, QSettings::IniFormat);
        for (auto it = settings.cbegin(); it != settings.cend(); ++it)
            file.setValue(it.key(), it.value());
        file.sync();
        return file.status() == QSettings::NoError;
    }

    QTemporaryDir m_dir;
    dev::DevServer m_server;
    QString m_settingsFile;
    bool m_ready = false;
};

} // namespace qh::test

#endif // QH_HAVE_DEVSERVER
