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
    // An invalid value removes the key. A change that cannot be written is
    // kept for this run and told by notStored().
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    bool synchronize();
    [[nodiscard]] QString path() const { return m_path; }

    // Drops what is held in memory and reads the profile's file again
    // (after Profile::setRoot in tests).
    void reload();

Q_SIGNALS:
    void changed(const QString &key);
    // The change of `key` is held in memory only: the file could not be
    // written (`error` is the errno), so a later start will not see it.
    void notStored(const QString &key, int error);

private:
    UserDefaults();
    bool write(int *error);
    QVariantMap m_values;
    QString m_path;
};

} // namespace qh
