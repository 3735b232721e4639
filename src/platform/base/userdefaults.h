#pragma once

#include <QObject>
#include <QVariant>
#include <QVariantMap>

namespace qh {

// The user-defaults store: a small key-value store in the profile, written
// through to an owner-only file at every change. Keys are the app's own
// ("APPUserInformationKey", "QSNWelcomeViewControllerFristStartKey", ...).
class UserDefaults : public QObject
{
    Q_OBJECT
public:
    static UserDefaults *standard();

    [[nodiscard]] QVariant value(const QString &key) const { return m_values.value(key); }
    [[nodiscard]] bool contains(const QString &key) const { return m_values.contains(key); }
    [[nodiscard]] QStringList keys() const { return m_values.keys(); }
    void setValue(const QString &key, const QVariant &value); // an invalid value removes the key
    void remove(const QString &key);
    bool synchronize();

    // Drops what is held in memory and reads the profile's file again
    // (after Profile::setRoot in tests).
    void reload();

Q_SIGNALS:
    void changed(const QString &key);

private:
    UserDefaults();
    QVariantMap m_values;
    QString m_path;
};

} // namespace qh
