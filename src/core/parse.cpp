#include "parse.h"

namespace Parse {

QString replacePropertyForKey(const QString &key)
{
    // Names the object model already uses for itself.
    if (key == QLatin1String("id"))
        return QStringLiteral("ID");
    if (key == QLatin1String("description"))
        return QStringLiteral("desc");
    return key;
}

} // namespace Parse
