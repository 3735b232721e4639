/*
 * Holds the profile's user defaults as a map in memory and writes the whole map through
 * SecureFile::writeMap at each change. standard() makes one store on first use and never deletes
 * it; building it requires a chosen profile and reads the file. setValue and remove emit changed
 * even when the write fails, then notStored with the errno, so memory may run ahead of the file.
 */
#include "userdefaults.h"

#include "logging.h"
#include "profile.h"
#include "securefile.h"

namespace qh {

UserDefaults *UserDefaults::standard()
{
    static UserDefaults *defaults = new UserDefaults;
    return defaults;
}

UserDefaults::UserDefaults()
{
    Profile::requireChosen("the user-defaults store");
    reload();
}

void UserDefaults::reload()
{
    m_path = Profile::userDefaultsFile();
    m_values = SecureFile::readMap(m_path);
}

void UserDefaults::setValue(const QString &key, const QVariant &value)
{
    if (!value.isValid()) {
        remove(key);
        return;
    }
    m_values.insert(key, value);
    int error = 0;
    const bool stored = write(&error);
    Q_EMIT changed(key);
    if (!stored)
        Q_EMIT notStored(key, error);
}

void UserDefaults::remove(const QString &key)
{
    // A key that is absent changes nothing: no write and no signal.
    if (m_values.remove(key) == 0)
        return;
    int error = 0;
    const bool stored = write(&error);
    Q_EMIT changed(key);
    if (!stored)
        Q_EMIT notStored(key, error);
}

bool UserDefaults::synchronize()
{
    int error = 0;
    return write(&error);
}

bool UserDefaults::write(int *error)
{
    if (SecureFile::writeMap(m_path, m_values, error))
        return true;
    qCWarning(lcApp).noquote() << "could not write the user-defaults store" << m_path << "-"
                               << qt_error_string(*error);
    return false;
}

} // namespace qh
