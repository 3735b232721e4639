#pragma once

#include <QString>
#include <QVariant>

class QObject;

// Values attached to any object under text keys, kept in one dictionary
// per object that is made on the first assignment and goes with the
// object. One thread per object.
namespace AssociativeObject {
// An invalid QVariant when nothing is attached under `key`.
[[nodiscard]] QVariant associativeObjectForKey(const QObject *object, const QString &key);
// An invalid `value` removes the key.
void setAssociativeObject(QObject *object, const QVariant &value, const QString &key);
} // namespace AssociativeObject
