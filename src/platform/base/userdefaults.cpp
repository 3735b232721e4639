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
    synchronize();
    Q_EMIT changed(key);
}

void UserDefaults::remove(const QString &key)
{
    if (m_values.remove(key) == 0)
        return;
    synchronize();
    Q_EMIT changed(key);
}

bool UserDefaults::synchronize()
{
    if (SecureFile::writeMap(m_path, m_values))
        return true;
    qCWarning(lcApp) << "could not write the user-defaults store" << m_path;
    return false;
}

} // namespace qh
