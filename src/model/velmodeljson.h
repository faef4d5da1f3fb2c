#ifndef VELMODELJSON_H
#define VELMODELJSON_H

#include <Velmora/velconversion.h>
#include <Velmora/velmora_global.h>
#include <Velmora/velobject.h>
#include <Velmora/velvalue.h>

#include <QtCore/qbytearray.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qjsonvalue.h>
#include <QtCore/qlist.h>
#include <QtCore/qmap.h>
#include <QtCore/qset.h>
#include <QtCore/qstring.h>

#include <optional>
#include <type_traits>
#include <utility>

/*!
    \file velmodeljson.h
    The namespace Velmora::ModelJson: the JSON conversion of generated
    models, their members and containers of them, and the checks of
    generated isValid() functions.
*/

/*!
    \namespace Velmora::ModelJson
    The JSON conversion that generated models and API classes share.

    encode() and decode() convert any member type of a generated model:
    scalars through toJsonValue() and fromJsonValue(), models and enums
    through the virtual operations of VelObject, VelEnum and VelValue, and
    QList and QMap (with QString keys) of them element by element. take()
    and put() move a member between a model's JSON object and its
    VelModelMember. The remaining functions are the checks that generated
    isValid() functions make of JSON Schema keywords, and the reasons that
    generated invalidReason() functions give when one fails.

    Every function is reentrant, logs nothing and reports failure in its
    result.
*/
namespace Velmora::ModelJson {

/*! True for a QList: encode() and decode() go item by item. */
template<typename T>
struct IsList : std::false_type
{
};
/*! \cond */
template<typename T>
struct IsList<QList<T>> : std::true_type
{
};
/*! \endcond */

/*! True for a QMap with QString keys: encode() and decode() go entry by entry. */
template<typename T>
struct IsMap : std::false_type
{
};
/*! \cond */
template<typename T>
struct IsMap<QMap<QString, T>> : std::true_type
{
};
/*! \endcond */

/*! True for a model with a request form that leaves read-only members out. */
template<typename T, typename = void>
struct HasRequestForm : std::false_type
{
};
/*! \cond */
template<typename T>
struct HasRequestForm<T, std::void_t<decltype(std::declval<const T &>().requestJsonValue())>>
    : std::true_type
{
};
/*! \endcond */

/*!
    True for a model that says why it is not valid: it has
    `invalidReason(const QString &path)`, as generated models do.
*/
template<typename T, typename = void>
struct HasInvalidReason : std::false_type
{
};
/*! \cond */
template<typename T>
struct HasInvalidReason<T,
                        std::void_t<decltype(std::declval<const T &>().invalidReason(QString()))>>
    : std::true_type
{
};
/*! \endcond */

/*!
    Returns the compact JSON text of \a value, scalars included (a string
    gives its quoted form, null gives \c null).
*/
VELMORA_EXPORT QByteArray jsonText(const QJsonValue &value);

/*!
    Parses \a text as one JSON value, scalars included.

    \return the value, or nothing when \a text is not exactly one JSON
    value; \a error then holds the parser's message.
*/
VELMORA_EXPORT std::optional<QJsonValue> parseJson(const QByteArray &text, QString &error);

/*!
    Returns the JSON form of \a value: models and enums through their
    virtual operations (with \a forRequest, a model's request form, which
    leaves read-only members out), containers element by element,
    everything else through toJsonValue().
*/
template<typename T>
QJsonValue encode(const T &value, bool forRequest = false)
{
    if constexpr (IsList<T>::value) {
        QJsonArray array;
        for (const auto &item : value)
            array.append(encode(item, forRequest));
        return array;
    } else if constexpr (IsMap<T>::value) {
        QJsonObject object;
        for (auto it = value.cbegin(); it != value.cend(); ++it)
            object.insert(it.key(), encode(it.value(), forRequest));
        return object;
    } else if constexpr (std::is_same_v<T, QJsonObject>) {
        return value;
    } else if constexpr (HasRequestForm<T>::value) {
        return forRequest ? value.requestJsonValue() : toJsonValue(value);
    } else {
        return toJsonValue(value);
    }
}

/*!
    Decodes \a json into \a target.

    \return \c false, leaving \a target unchanged, when \a json does not
    have the shape of \c T. A model or enum takes any content of its shape
    and reports what it thinks of it through its isValid(); an empty string
    is the empty byte array.
*/
template<typename T>
bool decode(T &target, const QJsonValue &json)
{
    if constexpr (IsList<T>::value) {
        if (!json.isArray())
            return false;
        const QJsonArray array = json.toArray();
        T list;
        list.reserve(array.size());
        for (const QJsonValue &item : array) {
            typename T::value_type element{};
            if (!decode(element, item))
                return false;
            list.append(std::move(element));
        }
        target = std::move(list);
        return true;
    } else if constexpr (IsMap<T>::value) {
        if (!json.isObject())
            return false;
        const QJsonObject object = json.toObject();
        T map;
        for (auto it = object.begin(); it != object.end(); ++it) {
            typename T::mapped_type element{};
            if (!decode(element, it.value()))
                return false;
            map.insert(it.key(), std::move(element));
        }
        target = std::move(map);
        return true;
    } else if constexpr (std::is_same_v<T, QJsonObject>) {
        if (!json.isObject())
            return false;
        target = json.toObject();
        return true;
    } else if constexpr (std::is_base_of_v<VelObject, T>) {
        if (!json.isObject())
            return false;
        target.fromJsonObject(json.toObject());
        return true;
    } else if constexpr (std::is_base_of_v<VelEnum, T> || std::is_base_of_v<VelValue, T>) {
        target.fromJsonValue(json);
        return true;
    } else if constexpr (std::is_same_v<T, QByteArray>) {
        if (json.isString() && json.toString().isEmpty()) {
            target = QByteArray();
            return true;
        }
        QByteArray bytes;
        if (!fromJsonValue(bytes, json))
            return false;
        target = bytes;
        return true;
    } else {
        T value{};
        if (!fromJsonValue(value, json))
            return false;
        target = std::move(value);
        return true;
    }
}

/*! Returns \c true when every model and enum inside \a value is valid. */
template<typename T>
bool isValidValue(const T &value)
{
    if constexpr (IsList<T>::value) {
        for (const auto &item : value) {
            if (!isValidValue(item))
                return false;
        }
        return true;
    } else if constexpr (IsMap<T>::value) {
        for (auto it = value.cbegin(); it != value.cend(); ++it) {
            if (!isValidValue(it.value()))
                return false;
        }
        return true;
    } else if constexpr (
            std::is_base_of_v<
                    VelObject,
                    T> || std::is_base_of_v<VelEnum, T> || std::is_base_of_v<VelValue, T>) {
        return value.isValid();
    } else {
        return true;
    }
}

/*!
    Returns the path of the item at \a index of the array at \a path:
    `path[index]`.
*/
VELMORA_EXPORT QString itemPath(const QString &path, qsizetype index);

/*!
    Returns the path of the entry \a key of the map at \a path:
    `path["key"]`.
*/
VELMORA_EXPORT QString entryPath(const QString &path, const QString &key);

/*!
    Returns the path of the model at \a path: \a path itself, or
    \a className (UTF-8) when \a path is empty.
*/
VELMORA_EXPORT QString modelPath(const QString &path, const char *className);

/*!
    Returns the path of the member \a member of the model at \a path:
    `path.member`, with \a className in place of an empty \a path.
    Both names are UTF-8.
*/
VELMORA_EXPORT QString memberPath(const QString &path, const char *className, const char *member);
/*! \overload */
VELMORA_EXPORT QString memberPath(const QString &path, const char *className,
                                  const QString &member);

/*!
    Returns a short description of \a json for a reason: a string in
    quotes (cut short after 40 characters), a number, \c true, \c false,
    \c null, "an object" or "an array of N items".
*/
VELMORA_EXPORT QString describeJson(const QJsonValue &json);

/*!
    Returns the reason "path: subject why", such as
    `Pet.age: 41 is above the maximum 40`; \a why is UTF-8 text.
*/
VELMORA_EXPORT QString reasonText(const QString &path, const QString &subject, const char *why);

/*!
    Returns the reason "path: why" for the member \a member of the model
    at \a path (see memberPath()), such as
    `Video.category: null where a value is required`.
*/
VELMORA_EXPORT QString memberReason(const QString &path, const char *className, const char *member,
                                    const char *why);
/*! \overload */
VELMORA_EXPORT QString memberReason(const QString &path, const char *className,
                                    const QString &member, const char *why);

/*!
    Returns the reason for \a value, which breaks a constraint, at \a path:
    reasonText() with the description of its JSON form.
*/
template<typename T>
QString valueReason(const QString &path, const T &value, const char *why)
{
    return reasonText(path, describeJson(encode(value)), why);
}

/*!
    Returns the reason for \a value, the member \a member of the model at
    \a path (see memberPath()), which breaks a constraint.
*/
template<typename T>
QString valueReason(const QString &path, const char *className, const char *member, const T &value,
                    const char *why)
{
    return valueReason(memberPath(path, className, member), value, why);
}

/*!
    Returns the words for the JSON that a member of type \c T takes, such
    as "an integer" or "a date-time string", for reasons.
*/
template<typename T>
const char *expectedJson()
{
    if constexpr (IsList<T>::value)
        return "an array";
    else if constexpr (IsMap<T>::value
                       || std::is_same_v<T, QJsonObject> || std::is_base_of_v<VelObject, T>)
        return "an object";
    else if constexpr (std::is_same_v<T, QString>)
        return "a string";
    else if constexpr (std::is_same_v<T, QDate>)
        return "a date string (YYYY-MM-DD)";
    else if constexpr (std::is_same_v<T, QDateTime>)
        return "a date-time string";
    else if constexpr (std::is_same_v<T, QByteArray>)
        return "a base64 string";
    else if constexpr (std::is_same_v<T, bool>)
        return "a boolean";
    else if constexpr (std::is_same_v<T, qint32>)
        return "a 32-bit integer";
    else if constexpr (std::is_integral_v<T>)
        return "an integer";
    else if constexpr (std::is_floating_point_v<T>)
        return "a number";
    else
        return "a value of its type";
}

/*!
    Returns why \a json, which did not decode into a \c T, is not one, at
    \a path: the first item of an array or entry of a map that does not
    decode, with its path, and what it is instead of what it should be,
    such as `Pet.tags[1]: 7 where a string is expected`.
*/
template<typename T>
QString mismatchReason(const QJsonValue &json, const QString &path)
{
    if constexpr (IsList<T>::value) {
        if (json.isArray()) {
            const QJsonArray array = json.toArray();
            for (qsizetype i = 0; i < array.size(); ++i) {
                typename T::value_type item{};
                if (!decode(item, array.at(i)))
                    return mismatchReason<typename T::value_type>(array.at(i), itemPath(path, i));
            }
        }
    } else if constexpr (IsMap<T>::value) {
        if (json.isObject()) {
            const QJsonObject object = json.toObject();
            for (auto it = object.begin(); it != object.end(); ++it) {
                typename T::mapped_type entry{};
                if (!decode(entry, it.value()))
                    return mismatchReason<typename T::mapped_type>(it.value(),
                                                                   entryPath(path, it.key()));
            }
        }
    }
    return reasonText(path, describeJson(json),
                      (QByteArray("where ") + expectedJson<T>() + " is expected").constData());
}

/*!
    Returns \a reason for the member \a member (UTF-8) of the model at
    \a path that \a rejected holds as it came: the reason takes the
    member's JSON and its path (see memberPath()).
*/
VELMORA_EXPORT QString rejectedReason(const QJsonObject &rejected, const QString &path,
                                      const char *className, const char *member,
                                      QString (*reason)(const QJsonValue &, const QString &));

/*!
    Returns why the member \a member (UTF-8) that \a rejected holds, as it
    came, did not decode into a \c T: mismatchReason() at the member's path
    (see memberPath()).
*/
template<typename T>
QString typeMismatch(const QJsonObject &rejected, const QString &path, const char *className,
                     const char *member)
{
    // Through a pointer, so that the reason is made once per type and not
    // inlined into every member's check.
    return rejectedReason(rejected, path, className, member, &mismatchReason<T>);
}

/*!
    Returns why \a value is not valid, at \a path: the reason of the first
    item, entry or model inside it that is not valid, from the model's own
    invalidReason() where it has one; empty when \a value is valid.
*/
template<typename T>
QString invalidReason(const T &value, const QString &path)
{
    if constexpr (IsList<T>::value) {
        for (qsizetype i = 0; i < value.size(); ++i) {
            if (!isValidValue(value.at(i)))
                return invalidReason(value.at(i), itemPath(path, i));
        }
        return QString();
    } else if constexpr (IsMap<T>::value) {
        for (auto it = value.cbegin(); it != value.cend(); ++it) {
            if (!isValidValue(it.value()))
                return invalidReason(it.value(), entryPath(path, it.key()));
        }
        return QString();
    } else if constexpr (HasInvalidReason<T>::value) {
        return value.invalidReason(path);
    } else if constexpr (
            std::is_base_of_v<
                    VelObject,
                    T> || std::is_base_of_v<VelEnum, T> || std::is_base_of_v<VelValue, T>) {
        return value.isValid() ? QString()
                               : reasonText(path, QStringLiteral("the value"), "is not valid");
    } else {
        return QString();
    }
}

/*!
    Moves the JSON member \a key out of \a members into \a member (a
    VelModelMember or VelBoxedModelMember). A missing key makes the member
    absent and null makes it null. A value that does not decode goes,
    untouched, into \a rejected, so that it is written back as it came and
    isValid() can report it; the member is then absent.
*/
template<typename M>
void take(M &member, QJsonObject &members, const QString &key, QJsonObject &rejected)
{
    member.clear();
    const auto found = members.constFind(key);
    if (found == members.constEnd())
        return;
    const QJsonValue json = found.value();
    members.remove(key);
    if (json.isNull()) {
        member.setNull();
        return;
    }
    std::decay_t<decltype(member.value())> value{};
    if (decode(value, json))
        member.set(value);
    else
        rejected.insert(key, json);
}

/*!
    Writes \a member under \a key into \a json: nothing when it is absent,
    null when it is null, its encode() form (the request form with
    \a forRequest) otherwise.
*/
template<typename M>
void put(const M &member, QJsonObject &json, const QString &key, bool forRequest)
{
    if (member.isNull())
        json.insert(key, QJsonValue(QJsonValue::Null));
    else if (member.hasValue())
        json.insert(key, encode(member.value(), forRequest));
}

/*!
    Returns the value of type \c T that the JSON text \a json gives (a
    default value of a schema); a default-constructed value when the text
    does not decode.
*/
template<typename T>
T fromJsonText(const char *json)
{
    QString error;
    const std::optional<QJsonValue> parsed = parseJson(QByteArray(json), error);
    T value{};
    if (parsed)
        decode(value, *parsed);
    return value;
}

/*! Returns the length of \a text in Unicode code points, as JSON Schema counts it. */
VELMORA_EXPORT qint64 codePoints(const QString &text);

/*!
    Returns \c true when \a value is a whole multiple of \a divisor, within
    the rounding of double arithmetic (JSON Schema multipleOf).
*/
VELMORA_EXPORT bool isMultipleOf(double value, double divisor);

/*! Returns \c true when no two items of \a list have the same JSON form (uniqueItems). */
template<typename T>
bool hasUniqueItems(const QList<T> &list)
{
    QSet<QByteArray> seen;
    for (const T &item : list) {
        const QByteArray key = jsonText(encode(item));
        if (seen.contains(key))
            return false;
        seen.insert(key);
    }
    return true;
}

/*!
    Returns \c true when the JSON form of \a value equals the value of the
    JSON text \a expected (the const keyword of OpenAPI 3.1).
*/
template<typename T>
bool equalsJson(const T &value, const char *expected)
{
    QString error;
    const std::optional<QJsonValue> parsed = parseJson(QByteArray(expected), error);
    return parsed && encode(value) == *parsed;
}

} // namespace Velmora::ModelJson

#endif // VELMODELJSON_H
