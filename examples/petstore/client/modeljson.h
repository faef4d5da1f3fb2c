#ifndef PETSTORE_MODELJSON_H
#define PETSTORE_MODELJSON_H

#include <Velmora/velconversion.h>
#include <Velmora/velobject.h>

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qlatin1stringview.h>
#include <QtCore/qlist.h>

#include <optional>
#include <type_traits>

namespace Petstore {

// How model fields, parameters and bodies of the API description convert to
// JSON and back: scalars, models and enums through the library's conversion
// functions, arrays (type: array) as QList element by element.

template<typename T>
struct IsList : std::false_type
{
};
template<typename T>
struct IsList<QList<T>> : std::true_type
{
};

template<typename T>
QJsonValue toJsonField(const T &value);

template<typename T>
QJsonArray toJsonArray(const QList<T> &values)
{
    QJsonArray array;
    for (const T &value : values)
        array.append(toJsonField(value));
    return array;
}

template<typename T>
QJsonValue toJsonField(const T &value)
{
    if constexpr (IsList<T>::value)
        return toJsonArray(value);
    else
        return Velmora::toJsonValue(value);
}

// Converts json into value; false when it does not convert. A model reports
// its own validity through fromJsonValue; an enum conversion always
// succeeds, so enums are checked here.
template<typename T>
bool fromJsonField(T &value, const QJsonValue &json);

// Replaces values by the elements of the JSON array. Fails, leaving values
// alone, when json is no array or an element does not convert.
template<typename T>
bool fromJsonArray(QList<T> &values, const QJsonValue &json)
{
    if (!json.isArray())
        return false;
    const QJsonArray array = json.toArray();
    QList<T> converted;
    converted.reserve(array.size());
    for (const QJsonValue &element : array) {
        T value;
        if (!fromJsonField(value, element))
            return false;
        converted.append(value);
    }
    values = converted;
    return true;
}

template<typename T>
bool fromJsonField(T &value, const QJsonValue &json)
{
    if constexpr (IsList<T>::value) {
        return fromJsonArray(value, json);
    } else {
        if (!Velmora::fromJsonValue(value, json))
            return false;
        if constexpr (std::is_base_of_v<Velmora::VelEnum, T>)
            return value.isValid();
        return true;
    }
}

// A field that is set goes into the object; one never given stays absent.
template<typename T>
void writeField(QJsonObject &json, QLatin1StringView key, const std::optional<T> &field)
{
    if (field)
        json.insert(key, toJsonField(*field));
}

// Reads a member into its field. An absent member leaves the field unset and
// counts as success; a member that does not convert leaves it unset and fails.
template<typename T>
bool readField(const QJsonObject &json, QLatin1StringView key, std::optional<T> &field)
{
    field.reset();
    const auto member = json.constFind(key);
    if (member == json.constEnd())
        return true;
    T value;
    if (!fromJsonField(value, *member))
        return false;
    field = value;
    return true;
}

} // namespace Petstore

#endif // PETSTORE_MODELJSON_H
