#include "associativeobject.h"

#include <QObject>
#include <QVariantMap>

namespace {
// A dynamic property the object carries; the leading underscores keep it
// apart from the properties pages set themselves.
constexpr const char associationKey[] = "__qs_associativeObjects";
} // namespace

namespace AssociativeObject {

QVariant associativeObjectForKey(const QObject *object, const QString &key)
{
    if (!object)
        return {};
    return object->property(associationKey).toMap().value(key);
}

void setAssociativeObject(QObject *object, const QVariant &value, const QString &key)
{
    if (!object)
        return;
    QVariantMap attached = object->property(associationKey).toMap();
    if (value.isValid())
        attached.insert(key, value);
    else
        attached.remove(key);
    object->setProperty(associationKey, attached);
}

} // namespace AssociativeObject
