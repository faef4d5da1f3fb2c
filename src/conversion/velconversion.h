#ifndef VELCONVERSION_H
#define VELCONVERSION_H

#include <Velmora/velmora_global.h>

#include <QtCore/qbytearray.h>
#include <QtCore/qdatetime.h>
#include <QtCore/qflags.h>
#include <QtCore/qjsonvalue.h>
#include <QtCore/qnamespace.h>
#include <QtCore/qstring.h>
#include <QtCore/qvariant.h>

#include <string>
#include <string_view>

/*!
    \file velconversion.h
    Value conversion between the typed values of generated code, text, JSON
    values and raw bytes; the process-wide date-time format; and the
    parameter styles of the OpenAPI Specification with the serialization of
    parameter values in them.

    Generated operations call these functions in the order of the overview
    page: they serialize parameters with serializeJsonValue() and the texts
    of the getParamStyle functions or convert single values with
    toStringValue(), turn a body into JSON with toJsonValue(), and convert
    what comes back with fromJsonValue() or fromByteArray(). Nothing inside
    the library calls them.

    Every conversion into a value reports success as its \c bool result and
    never throws. Whether the target is written when the conversion fails
    differs per type and is stated with each function. All functions are
    reentrant; the date-time format is the only state they share, and it is
    safe to change while other threads convert.
*/

namespace Velmora {

class VelEnum;
class VelHttpFileElement;
class VelObject;
class VelValue;

/*!
    \name Date-time format
    The format of every QDateTime conversion in the process.
*/
//! \{

/*!
    Chooses the Qt date-time format string \a format (the syntax of
    QDateTime::toString()) for every QDateTime conversion in the process.

    \return \c true when the format was accepted. A format is accepted only
    when the current date-time, formatted with it, parses back to a valid
    date-time (two-digit years read from the base year 1900); a rejected
    format leaves the previous one in force and is not logged. Until a
    format is accepted, Qt::ISODate is used (seconds precision, \c Z for
    UTC, the offset for a fixed offset, nothing for local time). The last
    accepted call wins; an accepted call with Qt::ISODate restores the
    initial behaviour.

    Safe to call while other threads convert: each conversion formats or
    parses with one consistent setting, the old or the new.
*/
VELMORA_EXPORT bool setDateTimeFormat(const QString &format);
/*!
    Chooses the predefined Qt format \a format for every QDateTime
    conversion in the process; otherwise as
    setDateTimeFormat(const QString &).

    \code
    Velmora::setDateTimeFormat(Qt::RFC2822Date);
    \endcode
*/
VELMORA_EXPORT bool setDateTimeFormat(const Qt::DateFormat &format);

//! \}

/*!
    \name Value to text
    The text a value is sent as in a path, query, header or cookie
    parameter. Numbers are decimal, byte arrays are decoded as UTF-8 (not
    base64), models and enums give their asJson(), a file element the
    content of its local file.
*/
//! \{

/*! Returns \a value unchanged. */
VELMORA_EXPORT QString toStringValue(const QString &value);
/*! Returns QVariant::toString() of \a value. */
VELMORA_EXPORT QString toStringValue(const QVariant &value);
/*!
    Returns \a value formatted in the current date-time format (see
    setDateTimeFormat()); by default Qt::ISODate without milliseconds.
*/
VELMORA_EXPORT QString toStringValue(const QDateTime &value);
/*! Returns \a value as an ISO 8601 date, year-month-day. */
VELMORA_EXPORT QString toStringValue(const QDate &value);
/*! Returns the bytes of \a value decoded as UTF-8. */
VELMORA_EXPORT QString toStringValue(const QByteArray &value);
/*! Returns \a value in decimal, with a minus sign when negative. */
VELMORA_EXPORT QString toStringValue(int value);
/*! Returns \a value in decimal, with a minus sign when negative. */
VELMORA_EXPORT QString toStringValue(qint64 value);
/*! Returns \c true or \c false. */
VELMORA_EXPORT QString toStringValue(bool value);
/*!
    Returns \a value widened to double and written as a double.

    The digits are those of the widened double: 0.1f gives
    0.10000000149011612.
*/
VELMORA_EXPORT QString toStringValue(float value);
/*!
    Returns the shortest text that reads back as \a value, in fixed or
    exponent notation: 0.1 gives 0.1, 100 gives 100.
*/
VELMORA_EXPORT QString toStringValue(double value);
/*! Returns the model's VelObject::asJson(): its compact JSON text. */
VELMORA_EXPORT QString toStringValue(const VelObject &value);
/*! Returns the enum's VelEnum::asJson(). */
VELMORA_EXPORT QString toStringValue(const VelEnum &value);
/*! Returns the value model's VelValue::asJson(). */
VELMORA_EXPORT QString toStringValue(const VelValue &value);
/*!
    Returns the content of the element's local file decoded as UTF-8, empty
    when it cannot be read (VelHttpFileElement::asJson()).
*/
VELMORA_EXPORT QString toStringValue(const VelHttpFileElement &value);

/*!
    Returns the string literal \a value, read as UTF-8.

    This overload keeps a literal from converting to \c bool.
*/
inline QString toStringValue(const char *value)
{
    return toStringValue(QString::fromUtf8(value));
}
/*!
    Returns \a value in decimal, as a 64-bit integer.

    This overload gives \c long (qsizetype and std::int64_t on LP64 systems)
    one meaning instead of an ambiguous choice between the integer and
    floating-point overloads.
*/
inline QString toStringValue(long value)
{
    return toStringValue(qint64(value));
}
/*!
    Any other pointer is rejected at compile time: it would silently become
    the text \c true.
*/
template<typename T>
QString toStringValue(const T *value) = delete;

//! \}

/*!
    \name Value to JSON
    The JSON form a value takes in a request body. Byte arrays become base64
    strings, date-times strings in the current date-time format, models
    their JSON object, enums and file elements their asJsonValue().
*/
//! \{

/*! Returns a JSON string holding \a value. */
VELMORA_EXPORT QJsonValue toJsonValue(const QString &value);
/*! Returns a copy of \a value. */
VELMORA_EXPORT QJsonValue toJsonValue(const QJsonValue &value);
/*!
    Returns a JSON string holding exactly what toStringValue() gives for
    \a value: the current date-time format.
*/
VELMORA_EXPORT QJsonValue toJsonValue(const QDateTime &value);
/*! Returns a JSON string holding \a value as an ISO 8601 date. */
VELMORA_EXPORT QJsonValue toJsonValue(const QDate &value);
/*!
    Returns a JSON string holding the standard, padded base64 encoding of
    \a value: the bytes \c abc give \c YWJj.
*/
VELMORA_EXPORT QJsonValue toJsonValue(const QByteArray &value);
/*! Returns a JSON number holding \a value. */
VELMORA_EXPORT QJsonValue toJsonValue(int value);
/*!
    Returns a JSON number holding \a value.

    QJsonValue keeps it as a 64-bit integer, so it keeps its full precision
    as long as it is read with QJsonValue::toInteger().
*/
VELMORA_EXPORT QJsonValue toJsonValue(qint64 value);
/*! Returns JSON \c true or \c false. */
VELMORA_EXPORT QJsonValue toJsonValue(bool value);
/*! Returns a JSON number holding \a value widened to double. */
VELMORA_EXPORT QJsonValue toJsonValue(float value);
/*! Returns a JSON number holding \a value. */
VELMORA_EXPORT QJsonValue toJsonValue(double value);
/*! Returns the model's VelObject::asJsonObject() as a JSON object. */
VELMORA_EXPORT QJsonValue toJsonValue(const VelObject &value);
/*! Returns the enum's VelEnum::asJsonValue() unchanged. */
VELMORA_EXPORT QJsonValue toJsonValue(const VelEnum &value);
/*! Returns the value model's VelValue::asJsonValue() unchanged. */
VELMORA_EXPORT QJsonValue toJsonValue(const VelValue &value);
/*!
    Returns the content of the element's local file as a JSON object, empty
    when the content is not one (VelHttpFileElement::asJsonValue()).
*/
VELMORA_EXPORT QJsonValue toJsonValue(const VelHttpFileElement &value);

/*!
    Returns a JSON string holding the string literal \a value, read as
    UTF-8.

    This overload keeps a literal from converting to \c bool.
*/
inline QJsonValue toJsonValue(const char *value)
{
    return toJsonValue(QString::fromUtf8(value));
}
/*!
    Returns a JSON number holding \a value as a 64-bit integer, so that
    \c long has one meaning.
*/
inline QJsonValue toJsonValue(long value)
{
    return toJsonValue(qint64(value));
}
/*!
    Any other pointer is rejected at compile time: it would silently become
    JSON \c true.
*/
template<typename T>
QJsonValue toJsonValue(const T *value) = delete;

//! \}

/*!
    \name Text to value
    Reads a value from its text, as a path, query, header or cookie value
    or a text body holds it. Each returns whether the text converted.
    QString, int, qint64, float, double and bool targets are written even
    when the text does not convert; QDateTime, QDate, QByteArray and model
    targets are left unchanged on failure.
*/
//! \{

/*!
    Copies \a text into \a target.

    \return \c false when \a text is empty; the target is empty then too.
*/
VELMORA_EXPORT bool fromStringValue(const QString &text, QString &target);
/*!
    Parses \a text in the current date-time format and sets the date and
    clock time of \a target from it.

    The target keeps its own Qt::TimeSpec or time zone: an offset in the text
    is not transferred, only the date and the clock reading, and a
    default-constructed target becomes a valid local date-time.
    fromJsonValue() takes the offset along instead.

    \return \c false, with the target unchanged, for an empty text (without
    a message) and for text that does not parse (after the debug message
    "DateTime is invalid").
*/
VELMORA_EXPORT bool fromStringValue(const QString &text, QDateTime &target);
/*!
    Parses \a text as an ISO 8601 date into \a target.

    \return \c false, with the target unchanged, for an empty text (without
    a message) and for text that is not a valid date (after the debug
    message "Date is invalid").
*/
VELMORA_EXPORT bool fromStringValue(const QString &text, QDate &target);
/*!
    Sets \a target to the UTF-8 encoding of \a text.

    \return \c false, with the target unchanged, when \a text is empty.
*/
VELMORA_EXPORT bool fromStringValue(const QString &text, QByteArray &target);
/*!
    Reads \a text as a decimal int into \a target.

    \return \c false when the text is not an int or lies outside the int
    range; the target is 0 then.
*/
VELMORA_EXPORT bool fromStringValue(const QString &text, int &target);
/*!
    Reads \a text as a decimal 64-bit integer into \a target.

    \return \c false when the text is not one; the target is 0 then.
*/
VELMORA_EXPORT bool fromStringValue(const QString &text, qint64 &target);
/*!
    Reads \a text as a boolean into \a target.

    \return \c true only for the exact words \c true and \c false
    (case-sensitive, no surrounding spaces). The target is written in every
    case, by QVariant's reading: \c false for an empty text, for 0 and for
    the word false in any letter case, \c true for anything else, so
    \c TRUE gives \c true with the result \c false.
*/
VELMORA_EXPORT bool fromStringValue(const QString &text, bool &target);
/*!
    Reads \a text as a float into \a target.

    \return \c false when the text is not a number; the target is written
    all the same.
*/
VELMORA_EXPORT bool fromStringValue(const QString &text, float &target);
/*!
    Reads \a text as a double into \a target.

    \return \c false when the text is not a number; the target is written
    all the same.
*/
VELMORA_EXPORT bool fromStringValue(const QString &text, double &target);
/*!
    Passes the JSON text \a text to the model's VelObject::fromJson().

    \return \c false, without calling the model, when the text is not JSON,
    so the model keeps its content. A JSON array counts as success too; the
    default fromJson() reads it as an empty object.
*/
VELMORA_EXPORT bool fromStringValue(const QString &text, VelObject &target);
/*!
    Passes \a text to the enum's VelEnum::fromJson().

    \return always \c true; whether the value is one of the enumeration's
    is for VelEnum::isValid() to say.
*/
VELMORA_EXPORT bool fromStringValue(const QString &text, VelEnum &target);
/*!
    Passes \a text to the value model's VelValue::fromJson().

    \return always \c true; whether the value matches an alternative is
    for VelValue::isValid() to say.
*/
VELMORA_EXPORT bool fromStringValue(const QString &text, VelValue &target);
/*!
    Writes \a text as the content of the element's local file
    (VelHttpFileElement::fromStringValue()).

    \return whether the file was written.
*/
VELMORA_EXPORT bool fromStringValue(const QString &text, VelHttpFileElement &target);

//! \}

/*!
    \name JSON to value
    Reads a value from its JSON form, as a response body holds it; the
    target comes first. A JSON value of the wrong type, a fraction or an
    out-of-range number for an integer target never touches the target;
    QDateTime and QDate targets take the parsed value even when it is
    invalid.
*/
//! \{

/*!
    Sets \a target to the JSON string \a value.

    \return \c false, with the target unchanged, when \a value is not a
    string.
*/
VELMORA_EXPORT bool fromJsonValue(QString &target, const QJsonValue &value);
/*!
    Parses the JSON string \a value in the current date-time format into
    \a target, whose Qt::TimeSpec, offset or time zone it replaces.

    \return whether the target is a valid date-time afterwards: a string
    that does not parse stores an invalid date-time. Anything but a string
    returns \c false with the target unchanged. Nothing is logged.
*/
VELMORA_EXPORT bool fromJsonValue(QDateTime &target, const QJsonValue &value);
/*!
    Parses the JSON string \a value as an ISO 8601 date into \a target.

    \return whether the target is a valid date afterwards: a string that
    does not parse stores an invalid date. Anything but a string returns
    \c false with the target unchanged.
*/
VELMORA_EXPORT bool fromJsonValue(QDate &target, const QJsonValue &value);
/*!
    Decodes the base64 JSON string \a value into \a target.

    \return whether the target holds bytes afterwards: an empty string
    gives \c false. Anything but a string returns \c false with the target
    unchanged.
*/
VELMORA_EXPORT bool fromJsonValue(QByteArray &target, const QJsonValue &value);
/*!
    Sets \a target to the JSON number \a value when it is a whole number in
    the int range: 3.0 gives 3.

    \return \c false, with the target unchanged, for anything else: another
    JSON type, a fraction such as 2.5, or a number such as three billion.
*/
VELMORA_EXPORT bool fromJsonValue(int &target, const QJsonValue &value);
/*!
    Sets \a target to the JSON number \a value when it is a whole number
    that fits a 64-bit integer.

    \return \c false, with the target unchanged, for another JSON type, a
    fraction or a number out of range.
*/
VELMORA_EXPORT bool fromJsonValue(qint64 &target, const QJsonValue &value);
/*!
    Sets \a target to the JSON boolean \a value.

    \return \c false, with the target unchanged, when \a value is not a
    boolean.
*/
VELMORA_EXPORT bool fromJsonValue(bool &target, const QJsonValue &value);
/*!
    Sets \a target to the JSON number \a value, narrowed to float.

    \return \c false, with the target unchanged, when \a value is not a
    number.
*/
VELMORA_EXPORT bool fromJsonValue(float &target, const QJsonValue &value);
/*!
    Sets \a target to the JSON number \a value.

    \return \c false, with the target unchanged, when \a value is not a
    number.
*/
VELMORA_EXPORT bool fromJsonValue(double &target, const QJsonValue &value);
/*!
    Passes the JSON object \a value to the model's
    VelObject::fromJsonObject().

    \return the model's VelObject::isValid() afterwards; \c false without
    calling the model when \a value is not an object (an array, for
    instance).
*/
VELMORA_EXPORT bool fromJsonValue(VelObject &target, const QJsonValue &value);
/*!
    Passes \a value, of any JSON type, to the enum's VelEnum::fromJsonValue().

    \return always \c true; whether the value is one of the enumeration's
    is for VelEnum::isValid() to say.
*/
VELMORA_EXPORT bool fromJsonValue(VelEnum &target, const QJsonValue &value);
/*!
    Passes \a value, of any JSON type, to the value model's
    VelValue::fromJsonValue().

    \return always \c true; whether the value matches an alternative is
    for VelValue::isValid() to say.
*/
VELMORA_EXPORT bool fromJsonValue(VelValue &target, const QJsonValue &value);
/*!
    Writes \a value as a compact JSON object into the element's local file
    (VelHttpFileElement::fromJsonValue()); anything but an object is written
    as `{}`.

    \return whether the file was written.
*/
VELMORA_EXPORT bool fromJsonValue(VelHttpFileElement &target, const QJsonValue &value);
/*!
    Sets \a target to \a value, of any JSON type.

    \return always \c true.
*/
VELMORA_EXPORT bool fromJsonValue(QJsonValue &target, const QJsonValue &value);

/*!
    Parses \a text, the content of a JSON string, into \a target as
    fromJsonValue() parses a JSON string holding it: in the current
    date-time format, the parsed value replacing the target whole.

    \return whether the target is a valid date-time afterwards.
*/
VELMORA_EXPORT bool fromJsonString(QDateTime &target, const QString &text);
/*!
    Parses \a text, the content of a JSON string, as an ISO 8601 date into
    \a target, as fromJsonValue() does.

    \return whether the target is a valid date afterwards.
*/
VELMORA_EXPORT bool fromJsonString(QDate &target, const QString &text);
/*!
    Decodes \a text, the content of a JSON string, as base64 into \a target,
    as fromJsonValue() does.

    \return whether the target holds bytes afterwards.
*/
VELMORA_EXPORT bool fromJsonString(QByteArray &target, const QString &text);

//! \}

/*!
    \name Raw bytes to value
    Reads a value from the raw bytes of a response body that is not JSON.
    QString, QByteArray, int, qint64, float and double targets are written
    even on failure; bool accepts only the exact bytes \c true and \c false
    and is otherwise left unchanged; QDateTime and QDate follow
    fromStringValue().
*/
//! \{

/*!
    Sets \a target to \a bytes decoded as UTF-8.

    \return \c false when \a bytes is empty; the target is empty then too.
*/
VELMORA_EXPORT bool fromByteArray(const QByteArray &bytes, QString &target);
/*!
    Reads \a bytes, decoded as UTF-8, as fromStringValue() reads a
    date-time text into \a target; the same results and messages.
*/
VELMORA_EXPORT bool fromByteArray(const QByteArray &bytes, QDateTime &target);
/*!
    Reads \a bytes, decoded as UTF-8, as fromStringValue() reads a date
    text into \a target; the same results and messages.
*/
VELMORA_EXPORT bool fromByteArray(const QByteArray &bytes, QDate &target);
/*!
    Sets \a target to \a bytes.

    \return \c false when \a bytes is empty; the target is empty then too.
*/
VELMORA_EXPORT bool fromByteArray(const QByteArray &bytes, QByteArray &target);
/*!
    Reads \a bytes as a decimal int into \a target.

    \return \c false when the bytes are not an int; the target is 0 then.
*/
VELMORA_EXPORT bool fromByteArray(const QByteArray &bytes, int &target);
/*!
    Reads \a bytes as a decimal 64-bit integer into \a target.

    \return \c false when the bytes are not one; the target is 0 then.
*/
VELMORA_EXPORT bool fromByteArray(const QByteArray &bytes, qint64 &target);
/*!
    Sets \a target from the exact bytes \c true or \c false.

    \return \c false, with the target unchanged, for any other bytes, a
    trailing line feed included.
*/
VELMORA_EXPORT bool fromByteArray(const QByteArray &bytes, bool &target);
/*!
    Reads \a bytes as a float into \a target.

    \return \c false when the bytes are not a number; the target is written
    all the same.
*/
VELMORA_EXPORT bool fromByteArray(const QByteArray &bytes, float &target);
/*!
    Reads \a bytes as a double into \a target.

    \return \c false when the bytes are not a number; the target is written
    all the same.
*/
VELMORA_EXPORT bool fromByteArray(const QByteArray &bytes, double &target);
/*!
    Passes the JSON document \a bytes, decoded as UTF-8, to the model's
    VelObject::fromJson().

    \return \c false, without calling the model, when the bytes are not
    JSON, so the model keeps its content.
*/
VELMORA_EXPORT bool fromByteArray(const QByteArray &bytes, VelObject &target);
/*!
    Passes \a bytes, decoded as UTF-8, to the enum's VelEnum::fromJson().

    \return always \c true.
*/
VELMORA_EXPORT bool fromByteArray(const QByteArray &bytes, VelEnum &target);
/*!
    Passes \a bytes, decoded as UTF-8, to the value model's
    VelValue::fromJson().

    \return always \c true.
*/
VELMORA_EXPORT bool fromByteArray(const QByteArray &bytes, VelValue &target);
/*!
    Writes \a bytes as the content of the element's local file
    (VelHttpFileElement::saveToLocalFile()).

    \return whether the file was written.
*/
VELMORA_EXPORT bool fromByteArray(const QByteArray &bytes, VelHttpFileElement &target);

//! \}

/*!
    \name Parameter styles
    The OpenAPI Specification writes a parameter value in one of seven
    styles (matrix, label, form, simple, spaceDelimited, pipeDelimited,
    deepObject), chosen by the parameter's \c style and \c explode fields.
    The library reduces each style to four texts, computed from the style
    name and the flags: the prefix in front of the whole parameter, the
    name part (suffix), the delimiter between elements and members, and the
    assign operator between a member's key and value. serializeJsonValue()
    writes a value with them.

    The style name is matched exactly, case-sensitive and over its whole
    length; any other name (\c Form, an empty name) gets the texts of
    deepObject. PercentEncode changes none of the texts. The functions are
    table lookups: they keep no state, log nothing and accept any input.
    For the parameter name \c color:

    | Style, flags | prefix | suffix | delimiter | assign operator |
    |---|---|---|---|---|
    | form, Explode | `?` | `color=` | `&` | empty |
    | form, Explode and ObjectValue | `?` | empty | `&` | `=` |
    | form, ObjectValue | `?` | `color=` | `,` | `,` |
    | matrix, Explode | `;` | `color=` | `;` | empty |
    | matrix, Explode and ObjectValue | `;` | empty | `;` | `=` |
    | label, Explode and ObjectValue | `.` | empty | `.` | `=` |
    | simple, ObjectValue | empty | empty | `,` | `,` |
    | spaceDelimited | `?` | `color=` | `%20` | empty |
    | pipeDelimited | `?` | `color=` | `%7C` | empty |
    | deepObject, Explode and ObjectValue | `?` | `color` | `&` | `=` |
*/
//! \{

/*!
    How a parameter value is serialized, beyond the texts of its style.
*/
enum SerializationFlag {
    //! The parameter's \c explode field is true.
    Explode = 0x1,
    /*!
        The value is an object whose members are written as keys and
        values; it selects the object texts of the getParamStyle functions.
    */
    ObjectValue = 0x2,
    /*!
        Keys, values and elements are percent-encoded while serializing; the
        texts of the style are not.
    */
    PercentEncode = 0x4,
};
/*!
    \typedef SerializationFlags
    A combination of SerializationFlag values, as QFlags<SerializationFlag>.
*/
Q_DECLARE_FLAGS(SerializationFlags, SerializationFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(SerializationFlags)

/*!
    The text in front of the whole serialized parameter in \a style.

    It is `;` for matrix, `.` for label, empty for simple and `?` for every
    other style. serializeJsonValue() never writes it; the caller puts it where the
    parameter goes.
*/
VELMORA_EXPORT QString getParamStylePrefix(std::string_view style);
/*!
    The name part of the parameter \a name in \a style with \a flags: the
    start of the serialized value and, for exploded form and matrix arrays,
    the text repeated before each further element.

    It is \a name followed by `=` for form and matrix (empty when both
    Explode and ObjectValue are set) and for spaceDelimited and
    pipeDelimited; empty for label and simple; and \a name alone for every
    other style, deepObject included.
*/
VELMORA_EXPORT QString getParamStyleSuffix(std::string_view style, const QString &name,
                                           QFlags<SerializationFlag> flags);
/*!
    The text between array elements and between object members in
    \a style with \a flags.

    With Explode it is `;` for matrix, `.` for label and `&` for form;
    without it `,` for these three. It is `,` for simple, `%20` for
    spaceDelimited and `%7C` for pipeDelimited either way, and `&` for every
    other style.
*/
VELMORA_EXPORT QString getParamStyleDelimiter(std::string_view style,
                                              QFlags<SerializationFlag> flags);
/*!
    The text between an object member's key and its value in \a style with
    \a flags.

    Without ObjectValue it is empty for every style. With ObjectValue it is
    `=` when Explode is set and `,` when it is not for matrix, label, form
    and simple; `%20` for spaceDelimited and `%7C` for pipeDelimited; and
    `=` for every other style.
*/
VELMORA_EXPORT QString getParamStyleAssignOperator(std::string_view style,
                                                   QFlags<SerializationFlag> flags);

//! \}

/*!
    \name Parameter serialization
    Writing a parameter value in its style.
*/
//! \{

/*!
    What serializeJsonValue() needs to know of a parameter: its style name
    and the texts of that style, as the getParamStyle functions give them.

    The caller fills every field; the library gives them no defaults and
    never changes them.

    \code
    using namespace Velmora;
    const SerializationFlags flags = Explode | PercentEncode;
    const SerializationOptions options{"form", getParamStylePrefix("form"),
                                       getParamStyleSuffix("form", u"tags"_s, flags),
                                       getParamStyleAssignOperator("form", flags),
                                       getParamStyleDelimiter("form", flags), flags};
    // tags=red&tags=dark%20blue
    const QString query = serializeJsonValue(QJsonArray{"red", "dark blue"}, options);
    \endcode
*/
struct SerializationOptions
{
    /*!
        The OpenAPI style name. Only form, matrix and deepObject change how
        serializeJsonValue() builds the text, and they are matched exactly.
    */
    std::string style;
    /*!
        The style's prefix (getParamStylePrefix()); carried for the caller,
        never written by serializeJsonValue().
    */
    QString prefix;
    /*!
        The name part (getParamStyleSuffix()): the start of the result,
        repeated before each further element of an exploded form or matrix
        array, and the start of every member of a deepObject.
    */
    QString suffix;
    /*!
        The text between an object member's key and its value
        (getParamStyleAssignOperator()).
    */
    QString assignOperator;
    /*!
        The text between array elements and between object members
        (getParamStyleDelimiter()).
    */
    QString delimiter;
    /*!
        Explode and PercentEncode are read; ObjectValue is not, the JSON
        type of the value decides.
    */
    QFlags<SerializationFlag> flags;
};

/*!
    Writes the parameter \a value in the style that \a options describe,
    without the prefix.

    A boolean, number or string is the suffix followed by the value's text.
    An array is the suffix followed by its elements joined with the
    delimiter, the suffix repeated before each further element for an
    exploded form or matrix array. An object's members come out in
    ascending key order, whatever their order in the JSON text: for
    deepObject each is suffix, `[key]`, assign operator and value, joined
    with the delimiter; for every other style the suffix is followed by key,
    assign operator and value, joined with the delimiter. Nested arrays and
    objects are not expanded.

    With PercentEncode, keys, values and elements (the bracketed deepObject
    key as a whole) are written as UTF-8 with every byte other than
    letters, digits and `-._~` percent-encoded, a space as `%20`; the
    suffix, delimiter and assign operator are inserted unchanged.

    For the name \c color, the array blue, black, brown and the object
    R 100, G 200, B 150:

    | Style and flags | Result |
    |---|---|
    | form, Explode, array | `color=blue&color=black&color=brown` |
    | form, array | `color=blue,black,brown` |
    | form, Explode and ObjectValue, object | `B=150&G=200&R=100` |
    | matrix, Explode, array | `color=blue;color=black;color=brown` |
    | label, Explode, array | `blue.black.brown` |
    | spaceDelimited, array | `color=blue%20black%20brown` |
    | deepObject, Explode and ObjectValue, object | `color[B]=150&color[G]=200&color[R]=100` |
    | the same with PercentEncode | `color%5BB%5D=150&color%5BG%5D=200&color%5BR%5D=100` |

    What cannot be serialized is reported with a warning and still gives a
    text: an empty array gives the suffix after "serializeArrayValue: array
    is empty!", an object without members the empty text after "Serialized
    QJsonValue::Object is empty!", and a null or undefined value the suffix
    after "Parameter serialization is not supported for the value:"
    followed by the value.
*/
VELMORA_EXPORT QString serializeJsonValue(const QJsonValue &value,
                                          const SerializationOptions &options);
/*!
    The plain text of the JSON value \a value, without any style: compact
    JSON for arrays and objects, so that an array of 1 and 2 gives \c [1,2];
    the value's own text otherwise: a string unchanged, \c true or
    \c false, a number's digits.
*/
VELMORA_EXPORT QString convertJsonValueToString(const QJsonValue &value);

//! \}

} // namespace Velmora

#endif // VELCONVERSION_H
