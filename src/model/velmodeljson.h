#ifndef VELMODELJSON_H
#define VELMODELJSON_H

#include <Velmora/velconversion.h>
#include <Velmora/veljsonkeys.h>
#include <Velmora/veljsonreader.h>
#include <Velmora/veljsonwriter.h>
#include <Velmora/velmora_global.h>
#include <Velmora/velmodelmemberstate.h>
#include <Velmora/velobject.h>
#include <Velmora/velothermembers.h>
#include <Velmora/velvalue.h>

#include <QtCore/qbytearray.h>
#include <QtCore/qdatetime.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qjsonvalue.h>
#include <QtCore/qlist.h>
#include <QtCore/qmap.h>
#include <QtCore/qset.h>
#include <QtCore/qstring.h>

#include <initializer_list>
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
    VelModelMember.

    decodeJsonText() and jsonBytes() convert between JSON text and values
    directly, with a VelJsonReader and a VelJsonWriter: generated models
    read their members straight from the bytes of a response and write
    them straight into the bytes of a request, without a QJsonObject per
    model. The results are those of the conversions through QJsonValue,
    exactly: the same values, the same isValid(), the same undescribed and
    rejected members, the same bytes.

    The remaining functions are the checks that generated isValid()
    functions make of JSON Schema keywords, and the reasons that generated
    invalidReason() functions give when one fails.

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
    Returns the reason for \a json at \a path, which is not what
    \a expected (UTF-8, see expectedJson()) says, such as
    `Pet.id: "one" where an integer is expected`.
*/
VELMORA_EXPORT QString mismatchText(const QJsonValue &json, const QString &path,
                                    const char *expected);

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
    return mismatchText(json, path, expectedJson<T>());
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
    \struct Velmora::ModelJson::MemberRule
    What the invalidReason() of a generated model checks of one member
    whatever its type, as one row of a constant table (see MemberCheck).
*/
struct MemberRule
{
    /*! The member's JSON name, UTF-8. */
    QByteArrayView name;
    /*!
        Why a rejected value of the member is not of its type
        (mismatchReason() of the member's type); \c nullptr when every JSON
        value decodes into it, so that none is ever rejected.
    */
    QString (*mismatch)(const QJsonValue &json, const QString &path);
    /*! True when the schema requires the member. */
    bool required;
    /*! True when the member may be null. */
    bool nullable;
};

/*!
    \class Velmora::ModelJson::MemberCheck
    The checks that the invalidReason() of a generated model makes of
    every member, whatever its type, run from a table of MemberRule rows
    over the members' states: a value kept because it did not decode, a
    required member that is absent, null where none is allowed. The model
    checks constraints and nested models itself, between the ranges of
    members it hands to reason(), so that the first member that fails
    gives the reason, in the order of the schema.

    \code
    static constexpr Velmora::ModelJson::MemberRule rules[] = { ... };
    const Velmora::VelModelMemberState *const members[] = { &m_id, &m_name };
    const Velmora::ModelJson::MemberCheck check(rules, members, m_rejectedMembers_, path, "Pet");
    return check.reason(0, 2);
    \endcode
*/
class VELMORA_EXPORT MemberCheck
{
public:
    /*!
        Checks \a members, which \a rules describe row by row (both in the
        order of the schema), of the model \a className (UTF-8) at \a path,
        that keeps the values that did not decode in \a rejected. The
        arguments must outlive the check.
    */
    MemberCheck(const MemberRule *rules, const VelModelMemberState *const *members,
                const QJsonObject &rejected, const QString &path, const char *className);

    /*!
        Returns the reason of the first of the members \a from to \a to
        (not included) that fails, such as
        `Pet.id: absent where it is required`; empty when none fails.
        A member's rejected value is reported first, then its absence,
        then null.
    */
    QString reason(qsizetype from, qsizetype to) const;

private:
    QString memberReason(const MemberRule &rule, const VelModelMemberState &member) const;

    const MemberRule *rules;
    const VelModelMemberState *const *members;
    const QJsonObject &rejected;
    const QString &path;
    const char *className;
};

/*!
    Returns the position among \a texts (UTF-8) of the string that \a json
    holds, -1 when it holds no string or one that is not among them: the
    value() of a generated string enumeration.
*/
VELMORA_EXPORT int enumIndex(const QJsonValue &json, std::initializer_list<QByteArrayView> texts);
/*!
    \overload
    The position among \a numbers of the number that \a json holds, for an
    integer enumeration.
*/
VELMORA_EXPORT int enumIndex(const QJsonValue &json, std::initializer_list<qint64> numbers);

/*!
    Makes \a json the value at \a index of \a texts (UTF-8), as the
    setValue() of a generated string enumeration does: undefined for -1,
    and unchanged for an index that is not a position in \a texts.
*/
VELMORA_EXPORT void setEnumJson(QJsonValue &json, int index,
                                std::initializer_list<QByteArrayView> texts);
/*!
    \overload
    The number at \a index of \a numbers, for an integer enumeration.
*/
VELMORA_EXPORT void setEnumJson(QJsonValue &json, int index, std::initializer_list<qint64> numbers);

/*!
    Removes the member \a key (UTF-8) from \a rejected, the values of a
    model that did not decode, as a model's setters do: a member that is
    given a value, null or cleared no longer holds a rejected one.
*/
VELMORA_EXPORT void forgetRejected(QJsonObject &rejected, QByteArrayView key);

/*!
    Returns \a members without the members named \a keys (UTF-8): the
    undescribed members of a model whose schema describes \a keys.
*/
VELMORA_EXPORT QJsonObject withoutMembers(const QJsonObject &members,
                                          std::initializer_list<QByteArrayView> keys);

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
    What take() does, for a key \a key of type \c Key: QStringView or
    QLatin1StringView.
*/
template<typename M, typename Key>
void takeMember(M &member, QJsonObject &members, Key key, QJsonObject &rejected)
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
    Moves the JSON member \a key out of \a members into \a member (a
    VelModelMember or VelBoxedModelMember). A missing key makes the member
    absent and null makes it null. A value that does not decode goes,
    untouched, into \a rejected, so that it is written back as it came and
    isValid() can report it; the member is then absent.
*/
template<typename M>
void take(M &member, QJsonObject &members, const QString &key, QJsonObject &rejected)
{
    takeMember(member, members, QStringView(key), rejected);
}

/*!
    \overload
    The key \a key is ASCII: generated models name the members whose JSON
    names are ASCII this way, which spares a QString at every call.
*/
template<typename M>
void take(M &member, QJsonObject &members, const char *key, QJsonObject &rejected)
{
    takeMember(member, members, QLatin1StringView(key), rejected);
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
    \overload
    The key \a key is ASCII, as in take(M &, QJsonObject &, const char *, QJsonObject &).
*/
template<typename M>
void put(const M &member, QJsonObject &json, const char *key, bool forRequest)
{
    if (member.isNull())
        json.insert(QLatin1StringView(key), QJsonValue(QJsonValue::Null));
    else if (member.hasValue())
        json.insert(QLatin1StringView(key), encode(member.value(), forRequest));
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

/*!
    \struct Velmora::ModelJson::ModelAccess
    The door through which decode(T &, VelJsonReader &) and
    encode(const T &, VelJsonWriter &, bool) reach the private readJson_()
    and writeJson_() of a generated model, which declares this structure
    its friend.

    A model without them (a union, a class written by hand) is read through
    a QJsonValue and VelObject::fromJsonObject() or VelValue::fromJsonValue(),
    and written through encode(const T &, bool).
*/
struct ModelAccess
{
    /*! True when \c T reads its members from a VelJsonReader itself. */
    template<typename T, typename = void>
    struct Reads : std::false_type
    {
    };
    /*! \cond */
    template<typename T>
    struct Reads<T, std::void_t<decltype(std::declval<T &>().readJson_(
                            std::declval<VelJsonReader &>()))>> : std::true_type
    {
    };
    /*! \endcond */

    /*! True when \c T writes its members into a VelJsonWriter itself. */
    template<typename T, typename = void>
    struct Writes : std::false_type
    {
    };
    /*! \cond */
    template<typename T>
    struct Writes<T, std::void_t<decltype(std::declval<const T &>().writeJson_(
                             std::declval<VelJsonWriter &>(), false))>> : std::true_type
    {
    };
    /*! \endcond */

    /*!
        Reads the members of the object the reader has entered into
        \a model, a default-constructed one.
    */
    template<typename T>
    static void read(T &model, VelJsonReader &reader)
    {
        model.readJson_(reader);
    }

    /*!
        Writes \a model as an object, read-only members left out with
        \a forRequest.
    */
    template<typename T>
    static void write(const T &model, VelJsonWriter &writer, bool forRequest)
    {
        model.writeJson_(writer, forRequest);
    }
};

/*!
    True for the types that encode(const T &, VelJsonWriter &, bool) writes
    from their encode(const T &, bool) form: enums, unions, models written
    by hand, file elements and free-form values. Only their JSON form can
    be undefined, which leaves a member out.
*/
template<typename T>
constexpr bool writtenThroughJsonValue
        = !std::disjunction_v<IsList<T>, IsMap<T>, std::is_arithmetic<T>, std::is_same<T, QString>,
                              std::is_same<T, QDate>, std::is_same<T, QDateTime>,
                              std::is_same<T, QByteArray>, std::is_same<T, QJsonObject>,
                              ModelAccess::Writes<T>>;

/*!
    Decodes the value at the reader's place into \a target, as
    decode(T &, const QJsonValue &) decodes the same value from a parsed
    document.

    \return \c false when the value does not have the shape of \c T, or
    when the reader fails (VelJsonReader::hasFailed()); \a target may then
    hold part of the value, and the reader's place is undefined: rewind it
    to read the value again.
*/
template<typename T>
bool decode(T &target, VelJsonReader &reader)
{
    using Type = VelJsonReader::Type;
    if constexpr (IsList<T>::value) {
        if (!reader.enterArray())
            return false;
        T list;
        while (reader.nextItem()) {
            list.emplaceBack();
            if (!decode(list.back(), reader))
                return false;
        }
        target = std::move(list);
        return !reader.hasFailed();
    } else if constexpr (IsMap<T>::value) {
        if (!reader.enterObject())
            return false;
        T map;
        QByteArrayView key;
        while (reader.nextMember(key)) {
            typename T::mapped_type element{};
            if (!decode(element, reader))
                return false;
            map.insert(QString::fromUtf8(key), std::move(element));
        }
        target = std::move(map);
        return !reader.hasFailed();
    } else if constexpr (std::is_same_v<T, QString>) {
        return reader.readString(target);
    } else if constexpr (std::disjunction_v<std::is_same<T, QDateTime>, std::is_same<T, QDate>,
                                            std::is_same<T, QByteArray>>) {
        // As decode(T &, const QJsonValue &): an empty string is the empty
        // byte array, and a value that does not convert leaves the target.
        QString text;
        if (!reader.readString(text))
            return false;
        if constexpr (std::is_same_v<T, QByteArray>) {
            if (text.isEmpty()) {
                target = QByteArray();
                return true;
            }
        }
        T value;
        if (!fromJsonString(value, text))
            return false;
        target = std::move(value);
        return true;
    } else if constexpr (std::is_same_v<T, QJsonValue>) {
        target = reader.readValue();
        return !reader.hasFailed();
    } else if constexpr (std::is_same_v<T, QJsonObject>) {
        if (reader.type() != Type::Object)
            return false;
        target = reader.readValue().toObject();
        return !reader.hasFailed();
    } else if constexpr (std::is_base_of_v<VelObject, T> && ModelAccess::Reads<T>::value) {
        if (!reader.enterObject())
            return false;
        ModelAccess::read(target, reader);
        return !reader.hasFailed();
    } else if constexpr (std::is_same_v<T, VelHttpFileElement>) {
        // Decoding writes a file; the text is decoded through a document
        // instead, once.
        reader.fail();
        return false;
    } else if constexpr (std::is_arithmetic_v<T>) {
        // Numbers and booleans need no allocation as JSON values.
        QJsonValue json;
        bool flag = false;
        if (reader.type() == Type::Bool && reader.readBool(flag))
            json = QJsonValue(flag);
        else if (!reader.readNumber(json))
            return false;
        return decode(target, json);
    } else {
        if constexpr (std::is_base_of_v<VelObject, T>) {
            if (reader.type() != Type::Object)
                return false;
        }
        QJsonValue json;
        if constexpr (std::is_base_of_v<VelEnum, T>) {
            // The values of an enumeration share their data.
            if (reader.type() != Type::String || !reader.readSharedString(json))
                json = reader.readValue();
        } else {
            json = reader.readValue();
        }
        return !reader.hasFailed() && decode(target, json);
    }
}

/*!
    Reads the value of the member \a key into \a member (a VelModelMember or
    VelBoxedModelMember) as take() does from a parsed object: null makes
    the member null; a value that does not decode goes, as received, into
    \a rejected. A key that comes again replaces what came before, as in a
    parsed object.
*/
template<typename M>
Q_NEVER_INLINE void readMember(M &member, VelJsonReader &reader, QByteArrayView key,
                               QJsonObject &rejected)
{
    using Value = std::decay_t<decltype(member.value())>;
    if (!member.isAbsent())
        member.clear();
    if (!rejected.isEmpty())
        rejected.remove(QString::fromUtf8(key));
    if (reader.type() == VelJsonReader::Type::Null) {
        reader.readNull();
        member.setNull();
        return;
    }
    const VelJsonReader::Bookmark start = reader.bookmark();
    Value value{};
    if (decode(value, reader)) {
        member.set(std::move(value));
        return;
    }
    if (reader.hasFailed())
        return;
    // The value as a parsed document holds it, decoded and kept as before.
    reader.rewind(start);
    const QJsonValue json = reader.readValue();
    Value fromJson{};
    if (reader.hasFailed())
        return;
    if (decode(fromJson, json))
        member.set(std::move(fromJson));
    else
        rejected.insert(QString::fromUtf8(key), json);
}

/*!
    Keeps the member \a key, which the schema does not describe, in
    \a others as the text it came as; \a key is the one
    VelJsonReader::nextMember() gave.
*/
VELMORA_EXPORT void readOtherMember(VelOtherMembers &others, VelJsonReader &reader,
                                    QByteArrayView key);

/*! What decodeJsonText() made of a text. */
enum class DecodeResult {
    Decoded, //!< the value decoded into the target
    NotJson, //!< the text is not one JSON value; the target is unchanged
    WrongShape, //!< the value does not have the shape of the target, which is unchanged
};

/*!
    Decodes the JSON text \a json, one value, scalars included, into
    \a target: what parseJson() and decode(T &, const QJsonValue &) give,
    read straight from the bytes. Text the reader does not take
    (VelJsonReader) goes through parseJson() instead, so that its result and
    \a error are exactly the parser's.
*/
template<typename T>
DecodeResult decodeJsonText(T &target, const QByteArray &json, QString &error)
{
    {
        VelJsonReader reader(json);
        T value{};
        if (decode(value, reader) && reader.atEnd()) {
            target = std::move(value);
            return DecodeResult::Decoded;
        }
    }
    const std::optional<QJsonValue> parsed = parseJson(json, error);
    if (!parsed)
        return DecodeResult::NotJson;
    return decode(target, *parsed) ? DecodeResult::Decoded : DecodeResult::WrongShape;
}

/*!
    Writes \a value into \a writer: the text of encode(value, forRequest),
    without building the QJsonValue where the type allows (models with a
    writer of their own, containers, scalars).
*/
template<typename T>
void encode(const T &value, VelJsonWriter &writer, bool forRequest)
{
    if constexpr (IsList<T>::value) {
        writer.beginArray();
        for (const auto &item : value)
            encode(item, writer, forRequest);
        writer.endArray();
    } else if constexpr (IsMap<T>::value) {
        writer.beginObject();
        for (auto it = value.cbegin(); it != value.cend(); ++it) {
            if constexpr (writtenThroughJsonValue<typename T::mapped_type>) {
                // An undefined value leaves its key out, as in a QJsonObject.
                const QJsonValue json = encode(it.value(), forRequest);
                if (json.isUndefined())
                    continue;
                writer.key(QStringView(it.key()));
                writer.writeValue(json);
            } else {
                writer.key(QStringView(it.key()));
                encode(it.value(), writer, forRequest);
            }
        }
        writer.endObject();
    } else if constexpr (std::is_same_v<T, QString>) {
        writer.writeString(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        writer.writeBool(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        writer.writeDouble(double(value));
    } else if constexpr (std::is_integral_v<T>) {
        writer.writeInteger(qint64(value));
    } else if constexpr (std::is_same_v<T, QDate> || std::is_same_v<T, QDateTime>) {
        writer.writeString(toStringValue(value));
    } else if constexpr (std::is_same_v<T, QByteArray>) {
        writer.writeLatin1String(value.toBase64());
    } else if constexpr (std::is_same_v<T, QJsonObject>) {
        writer.writeObject(value);
    } else if constexpr (ModelAccess::Writes<T>::value) {
        ModelAccess::write(value, writer, forRequest);
    } else {
        writer.writeValue(encode(value, forRequest));
    }
}

/*!
    Returns the compact JSON text of \a value, the request form with
    \a forRequest: the bytes of jsonText(encode(value, forRequest)),
    written directly.
*/
template<typename T>
QByteArray jsonBytes(const T &value, bool forRequest = false)
{
    VelJsonWriter writer;
    encode(value, writer, forRequest);
    return writer.takeBytes();
}

/*!
    \class Velmora::ModelJson::ObjectWriter
    Writes the object of a generated model: its described members, given
    in the order of their keys, merged with the undescribed and the
    rejected members it keeps, as toJsonObject_() builds the QJsonObject
    that QJsonDocument then writes in key order.

    A member that is present wins over a rejected value of its key, and a
    rejected value over an undescribed one; a member left out (read-only in
    a request) leaves its stored value in place. The keys of the described
    members are ASCII.
*/
class VELMORA_EXPORT ObjectWriter
{
public:
    /*!
        Starts the object in \a writer; \a others and \a rejected are the
        model's undescribed and rejected members and must outlive this
        writer.
    */
    ObjectWriter(VelJsonWriter &writer, const QJsonObject &others, const QJsonObject &rejected);

    /*!
        Writes \a member (a VelModelMember or VelBoxedModelMember) under
        \a key, after the stored members whose keys sort before it; with
        \a included false, the stored value of the key, if any, instead.
    */
    template<typename M>
    Q_NEVER_INLINE void member(const M &member, const char *key, bool forRequest,
                               bool included = true)
    {
        const QLatin1StringView name(key);
        storedBefore(name);
        if (!included || member.isAbsent()) {
            storedAt(name, true);
            return;
        }
        storedAt(name, false);
        if (member.isNull()) {
            writer.key(QByteArrayView(key));
            writer.writeNull();
        } else if constexpr (writtenThroughJsonValue<std::decay_t<decltype(member.value())>>) {
            // An undefined value leaves the key out, as QJsonObject::insert() does.
            const QJsonValue json = encode(member.value(), forRequest);
            if (!json.isUndefined()) {
                writer.key(QByteArrayView(key));
                writer.writeValue(json);
            }
        } else {
            writer.key(QByteArrayView(key));
            encode(member.value(), writer, forRequest);
        }
    }

    /*! Writes the remaining stored members and ends the object. */
    void finish();

private:
    void storedBefore(QLatin1StringView key);
    void storedAt(QLatin1StringView key, bool write);
    bool nextStored(QString &key, const QJsonObject &stored, QJsonObject::const_iterator &it);
    void writeOther();
    void writeRejected();

    VelJsonWriter &writer;
    const QJsonObject &others;
    const QJsonObject &rejected;
    QJsonObject::const_iterator other;
    QJsonObject::const_iterator rejection;
    QString otherKey;
    QString rejectedKey;
    bool hasOther = false;
    bool hasRejected = false;
};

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
