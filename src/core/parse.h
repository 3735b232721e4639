#pragma once

#include "core/trkmodel.h"

#include <QHash>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

// Builds objects of a class from parsed JSON: a dictionary becomes a new
// T whose properties are assigned by name (keys without a property are
// ignored), a list becomes a list of what its items become, anything else
// stays as it is. Nested dictionaries are assigned as dictionaries.
//
// A class names the element class of its list-valued keys with a static
//     static QHash<QString, Parse::ArrayParser> objectClassInArray()
//     { return {{"items", &Parse::parseArr<Item>}}; }
// keyed by property name (after replacePropertyForKey).
namespace Parse {

using ArrayParser = std::function<QVariantList(const QVariantList &)>;

// "id" → "ID", "description" → "desc"; other keys unchanged.
[[nodiscard]] QString replacePropertyForKey(const QString &key);

template <typename T>
[[nodiscard]] QHash<QString, ArrayParser> objectClassInArray()
{
    if constexpr (requires { T::objectClassInArray(); })
        return T::objectClassInArray();
    else
        return {};
}

template <typename T>
[[nodiscard]] QVariant parse(const QVariant &value);

template <typename T>
[[nodiscard]] QSharedPointer<T> parseDic(const QVariantMap &dictionary)
{
    auto object = QSharedPointer<T>::create();
    const QHash<QString, ArrayParser> elementClasses = objectClassInArray<T>();
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        const QString property = replacePropertyForKey(it.key());
        QVariant value = it.value();
        if (value.metaType() == QMetaType::fromType<QVariantList>()) {
            const auto parser = elementClasses.constFind(property);
            if (parser != elementClasses.cend() && *parser)
                value = (*parser)(value.toList());
        }
        TRKModel::setValueForKey(object.data(), property, value);
    }
    return object;
}

template <typename T>
[[nodiscard]] QVariantList parseArr(const QVariantList &array)
{
    QVariantList parsed;
    parsed.reserve(array.size());
    for (const QVariant &item : array)
        parsed.append(parse<T>(item));
    return parsed;
}

template <typename T>
QVariant parse(const QVariant &value)
{
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<QVariantList>())
        return parseArr<T>(value.toList());
    if (type == QMetaType::fromType<QVariantMap>())
        return QVariant::fromValue(parseDic<T>(value.toMap()));
    return value;
}

} // namespace Parse
