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

namespace Velmora {

class VelEnum;
class VelHttpFileElement;
class VelObject;

// Value conversion between the typed values of generated code, text, JSON
// values and raw bytes. Every conversion into a value reports success as its
// result; whether the target is written when the conversion fails differs
// per type and is stated beside each family below.

// Chooses the format of every QDateTime conversion in the process. A format
// is accepted only when the current date-time, formatted with it, parses
// back to a valid date-time; a rejected format leaves the previous one in
// force. Until a format is accepted, Qt::ISODate is used. Safe to call while
// other threads convert: each conversion uses one consistent setting.
VELMORA_EXPORT bool setDateTimeFormat(const QString &format);
VELMORA_EXPORT bool setDateTimeFormat(const Qt::DateFormat &format);

// Value to text. Numbers are decimal; a float is widened to double and
// written with the shortest digits that read back as that double; byte
// arrays are decoded as UTF-8; models and enums give their asJson(), a file
// element the content of its local file.
VELMORA_EXPORT QString toStringValue(const QString &value);
VELMORA_EXPORT QString toStringValue(const QVariant &value);
VELMORA_EXPORT QString toStringValue(const QDateTime &value);
VELMORA_EXPORT QString toStringValue(const QDate &value);
VELMORA_EXPORT QString toStringValue(const QByteArray &value);
VELMORA_EXPORT QString toStringValue(int value);
VELMORA_EXPORT QString toStringValue(qint64 value);
VELMORA_EXPORT QString toStringValue(bool value);
VELMORA_EXPORT QString toStringValue(float value);
VELMORA_EXPORT QString toStringValue(double value);
VELMORA_EXPORT QString toStringValue(const VelObject &value);
VELMORA_EXPORT QString toStringValue(const VelEnum &value);
VELMORA_EXPORT QString toStringValue(const VelHttpFileElement &value);

// A string literal is text (UTF-8), not a pointer that converts to bool; a
// long (qsizetype and std::int64_t on LP64 systems) is a 64-bit integer
// rather than an ambiguous choice between the integer and floating-point
// overloads.
inline QString toStringValue(const char *value)
{
    return toStringValue(QString::fromUtf8(value));
}
inline QString toStringValue(long value)
{
    return toStringValue(qint64(value));
}
// Any other pointer would silently become the bool "true".
template<typename T>
QString toStringValue(const T *value) = delete;

// Value to JSON. Byte arrays become base64 strings, date-times strings in
// the current date-time format, models their JSON object, enums and file
// elements their asJsonValue().
VELMORA_EXPORT QJsonValue toJsonValue(const QString &value);
VELMORA_EXPORT QJsonValue toJsonValue(const QJsonValue &value);
VELMORA_EXPORT QJsonValue toJsonValue(const QDateTime &value);
VELMORA_EXPORT QJsonValue toJsonValue(const QDate &value);
VELMORA_EXPORT QJsonValue toJsonValue(const QByteArray &value);
VELMORA_EXPORT QJsonValue toJsonValue(int value);
VELMORA_EXPORT QJsonValue toJsonValue(qint64 value);
VELMORA_EXPORT QJsonValue toJsonValue(bool value);
VELMORA_EXPORT QJsonValue toJsonValue(float value);
VELMORA_EXPORT QJsonValue toJsonValue(double value);
VELMORA_EXPORT QJsonValue toJsonValue(const VelObject &value);
VELMORA_EXPORT QJsonValue toJsonValue(const VelEnum &value);
VELMORA_EXPORT QJsonValue toJsonValue(const VelHttpFileElement &value);

inline QJsonValue toJsonValue(const char *value)
{
    return toJsonValue(QString::fromUtf8(value));
}
inline QJsonValue toJsonValue(long value)
{
    return toJsonValue(qint64(value));
}
template<typename T>
QJsonValue toJsonValue(const T *value) = delete;

// Text to value. QString, int, qint64, float, double and bool targets are
// written even when the text does not convert (bool succeeds only for the
// exact words true and false); QDateTime, QDate, QByteArray and model
// targets are left unchanged on failure. A QDateTime target keeps its own
// Qt::TimeSpec and takes only the date and clock time of the text.
VELMORA_EXPORT bool fromStringValue(const QString &text, QString &target);
VELMORA_EXPORT bool fromStringValue(const QString &text, QDateTime &target);
VELMORA_EXPORT bool fromStringValue(const QString &text, QDate &target);
VELMORA_EXPORT bool fromStringValue(const QString &text, QByteArray &target);
VELMORA_EXPORT bool fromStringValue(const QString &text, int &target);
VELMORA_EXPORT bool fromStringValue(const QString &text, qint64 &target);
VELMORA_EXPORT bool fromStringValue(const QString &text, bool &target);
VELMORA_EXPORT bool fromStringValue(const QString &text, float &target);
VELMORA_EXPORT bool fromStringValue(const QString &text, double &target);
VELMORA_EXPORT bool fromStringValue(const QString &text, VelObject &target);
VELMORA_EXPORT bool fromStringValue(const QString &text, VelEnum &target);
VELMORA_EXPORT bool fromStringValue(const QString &text, VelHttpFileElement &target);

// JSON to value, target first. A JSON value of the wrong type, a fraction or
// an out-of-range number for an integer target never touches the target;
// QDateTime and QDate targets take the parsed value even when it is invalid.
VELMORA_EXPORT bool fromJsonValue(QString &target, const QJsonValue &value);
VELMORA_EXPORT bool fromJsonValue(QDateTime &target, const QJsonValue &value);
VELMORA_EXPORT bool fromJsonValue(QDate &target, const QJsonValue &value);
VELMORA_EXPORT bool fromJsonValue(QByteArray &target, const QJsonValue &value);
VELMORA_EXPORT bool fromJsonValue(int &target, const QJsonValue &value);
VELMORA_EXPORT bool fromJsonValue(qint64 &target, const QJsonValue &value);
VELMORA_EXPORT bool fromJsonValue(bool &target, const QJsonValue &value);
VELMORA_EXPORT bool fromJsonValue(float &target, const QJsonValue &value);
VELMORA_EXPORT bool fromJsonValue(double &target, const QJsonValue &value);
VELMORA_EXPORT bool fromJsonValue(VelObject &target, const QJsonValue &value);
VELMORA_EXPORT bool fromJsonValue(VelEnum &target, const QJsonValue &value);
VELMORA_EXPORT bool fromJsonValue(VelHttpFileElement &target, const QJsonValue &value);
VELMORA_EXPORT bool fromJsonValue(QJsonValue &target, const QJsonValue &value);

// Raw bytes to value. QString, QByteArray, int, qint64, float and double
// targets are written even on failure; bool accepts only the exact bytes
// true and false and is otherwise left unchanged; QDateTime and QDate follow
// fromStringValue.
VELMORA_EXPORT bool fromByteArray(const QByteArray &bytes, QString &target);
VELMORA_EXPORT bool fromByteArray(const QByteArray &bytes, QDateTime &target);
VELMORA_EXPORT bool fromByteArray(const QByteArray &bytes, QDate &target);
VELMORA_EXPORT bool fromByteArray(const QByteArray &bytes, QByteArray &target);
VELMORA_EXPORT bool fromByteArray(const QByteArray &bytes, int &target);
VELMORA_EXPORT bool fromByteArray(const QByteArray &bytes, qint64 &target);
VELMORA_EXPORT bool fromByteArray(const QByteArray &bytes, bool &target);
VELMORA_EXPORT bool fromByteArray(const QByteArray &bytes, float &target);
VELMORA_EXPORT bool fromByteArray(const QByteArray &bytes, double &target);
VELMORA_EXPORT bool fromByteArray(const QByteArray &bytes, VelObject &target);
VELMORA_EXPORT bool fromByteArray(const QByteArray &bytes, VelEnum &target);
VELMORA_EXPORT bool fromByteArray(const QByteArray &bytes, VelHttpFileElement &target);

// How a parameter value is serialized, beyond the texts of its style.
enum SerializationFlag {
    Explode = 0x1,
    ObjectValue = 0x2,
    PercentEncode = 0x4,
};
Q_DECLARE_FLAGS(SerializationFlags, SerializationFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(SerializationFlags)

// The four texts of an OpenAPI parameter style (matrix, label, form, simple,
// spaceDelimited, pipeDelimited, deepObject). The style name is matched
// exactly, case-sensitive and over its whole length; any other name gets the
// texts of deepObject. PercentEncode changes none of the texts.
VELMORA_EXPORT QString getParamStylePrefix(std::string_view style);
VELMORA_EXPORT QString getParamStyleSuffix(std::string_view style, const QString &name,
                                           QFlags<SerializationFlag> flags);
VELMORA_EXPORT QString getParamStyleDelimiter(std::string_view style,
                                              QFlags<SerializationFlag> flags);
VELMORA_EXPORT QString getParamStyleAssignOperator(std::string_view style,
                                                   QFlags<SerializationFlag> flags);

// What serializeJsonValue needs to know of a parameter: its style name and
// the texts of that style, as the getParamStyle functions give them.
// serializeJsonValue never writes the prefix; it is carried for the caller.
struct SerializationOptions
{
    std::string style;
    QString prefix;
    QString suffix;
    QString assignOperator;
    QString delimiter;
    QFlags<SerializationFlag> flags;
};

// Writes a parameter value in its style, without the prefix. Object members
// come out in ascending key order; nested arrays and objects are not
// expanded. Empty arrays and objects and null or undefined values are
// reported with qWarning().
VELMORA_EXPORT QString serializeJsonValue(const QJsonValue &value,
                                          const SerializationOptions &options);
// The plain text of a JSON value: compact JSON for arrays and objects, the
// value's own text otherwise.
VELMORA_EXPORT QString convertJsonValueToString(const QJsonValue &value);

} // namespace Velmora

#endif // VELCONVERSION_H
