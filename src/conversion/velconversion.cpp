/*
 * Converts values to and from text, JSON and raw bytes through overload sets, so the C++ type of
 * the argument picks the conversion. Scalars are converted by Qt, while models, enums and file
 * elements are handed to their own methods. JSON input is type-checked first; strings for dates,
 * date-times and byte arrays then continue in fromJsonString(), and raw bytes for dates and
 * date-times are decoded and continue in fromStringValue(). Date-time conversions all go through
 * dateTimeFormatSetting(), the one setting shared here, so that both directions use the same
 * format.
 */
#include <Velmora/velconversion.h>
#include <Velmora/velhttpfileelement.h>
#include <Velmora/velobject.h>
#include <Velmora/velvalue.h>

#include "veldatetimeformatsetting_p.h"

#include <QtCore/qdebug.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qlocale.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace Velmora {

namespace {

// A JSON number is accepted as an integer only when it is whole and fits
// qint64; the caller narrows further.
bool integralJsonNumber(const QJsonValue &value, qint64 &result)
{
    if (!value.isDouble())
        return false;
    // toInteger() falls back to the 0 given here for a fraction or a number beyond qint64.
    const qint64 integral = value.toInteger(0);
    // This comparison exposes the fallback: 2.5 yields 0, and 2.5 != 0 fails, while a real 0
    // passes. Large integers still pass because both sides round alike: 9007199254740993 becomes
    // 9007199254740992.0 on each side, and the exact integer is what gets returned.
    if (value.toDouble() != double(integral))
        return false;
    result = integral;
    return true;
}

// Only the parse error matters, and the document is thrown away. Empty input counts as an error,
// so model targets survive an empty text or body.
bool parsesAsJson(const QByteArray &bytes)
{
    QJsonParseError error;
    QJsonDocument::fromJson(bytes, &error);
    return error.error == QJsonParseError::NoError;
}

} // namespace

QString toStringValue(const QString &value)
{
    return value;
}

QString toStringValue(const QVariant &value)
{
    // QVariant applies its own rules here: a date-time inside the variant does not follow the
    // process-wide format, and a type without a text form gives an empty string.
    return value.toString();
}

QString toStringValue(const QDateTime &value)
{
    return dateTimeFormatSetting().format(value);
}

QString toStringValue(const QDate &value)
{
    // Dates stay ISO 8601 whatever date-time format is set, and the fromStringValue() and
    // fromJsonString() overloads for QDate read the same form.
    return value.toString(Qt::ISODate);
}

QString toStringValue(const QByteArray &value)
{
    // Bytes that are not valid UTF-8 turn into replacement characters, so arbitrary binary data
    // does not survive this form; toJsonValue() uses base64 instead.
    return QString::fromUtf8(value);
}

QString toStringValue(int value)
{
    return QString::number(value, 10);
}

QString toStringValue(qint64 value)
{
    return QString::number(value, 10);
}

QString toStringValue(bool value)
{
    // These are the exact lowercase words that fromStringValue() and fromByteArray() accept for a
    // bool.
    return value ? u"true"_s : u"false"_s;
}

// The digits are those of the widened double: 0.1f gives 0.10000000149011612.
QString toStringValue(float value)
{
    return toStringValue(double(value));
}

QString toStringValue(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString toStringValue(const VelObject &value)
{
    return value.asJson();
}

QString toStringValue(const VelEnum &value)
{
    return value.asJson();
}

QString toStringValue(const VelValue &value)
{
    return value.asJson();
}

QString toStringValue(const VelHttpFileElement &value)
{
    return value.asJson();
}

QJsonValue toJsonValue(const QString &value)
{
    return QJsonValue(value);
}

QJsonValue toJsonValue(const QJsonValue &value)
{
    return value;
}

QJsonValue toJsonValue(const QDateTime &value)
{
    // Going through toStringValue() keeps the JSON form and the parameter text of a date-time
    // identical.
    return QJsonValue(toStringValue(value));
}

QJsonValue toJsonValue(const QDate &value)
{
    return QJsonValue(value.toString(Qt::ISODate));
}

QJsonValue toJsonValue(const QByteArray &value)
{
    // Base64 output is pure ASCII, so reading it as Latin-1 loses nothing.
    return QJsonValue(QString::fromLatin1(value.toBase64()));
}

QJsonValue toJsonValue(int value)
{
    return QJsonValue(value);
}

QJsonValue toJsonValue(qint64 value)
{
    return QJsonValue(value);
}

QJsonValue toJsonValue(bool value)
{
    return QJsonValue(value);
}

QJsonValue toJsonValue(float value)
{
    // Widening is exact but shows the float's rounding: 0.1f is stored as 0.10000000149011612.
    return QJsonValue(double(value));
}

QJsonValue toJsonValue(double value)
{
    return QJsonValue(value);
}

QJsonValue toJsonValue(const VelObject &value)
{
    return QJsonValue(value.asJsonObject());
}

QJsonValue toJsonValue(const VelEnum &value)
{
    return value.asJsonValue();
}

QJsonValue toJsonValue(const VelValue &value)
{
    return value.asJsonValue();
}

QJsonValue toJsonValue(const VelHttpFileElement &value)
{
    return value.asJsonValue();
}

bool fromStringValue(const QString &text, QString &target)
{
    target = text;
    return !text.isEmpty();
}

// Only the date and the clock time of the text are taken: the target keeps
// its own Qt::TimeSpec, and an invalid target becomes local time.
bool fromStringValue(const QString &text, QDateTime &target)
{
    if (text.isEmpty())
        return false;
    const QDateTime parsed = dateTimeFormatSetting().parse(text);
    if (!parsed.isValid()) {
        qDebug() << "DateTime is invalid";
        return false;
    }
    // Copying the two parts drops the offset: 2024-01-02T03:04:05Z read into a local-time target
    // becomes 03:04:05 local time, a different instant. Both setters run only after the validity
    // check, so a failed parse cannot leave the target half changed.
    target.setDate(parsed.date());
    target.setTime(parsed.time());
    return true;
}

bool fromStringValue(const QString &text, QDate &target)
{
    if (text.isEmpty())
        return false;
    const QDate parsed = QDate::fromString(text, Qt::ISODate);
    if (!parsed.isValid()) {
        qDebug() << "Date is invalid";
        return false;
    }
    target.setDate(parsed.year(), parsed.month(), parsed.day());
    return true;
}

bool fromStringValue(const QString &text, QByteArray &target)
{
    if (text.isEmpty())
        return false;
    target.clear();
    target.append(text.toUtf8());
    return !target.isEmpty();
}

// QVariant reads the text as a 64-bit number and truncates it to int without
// clearing its ok flag, so 3000000000 would come out as a negative number
// reported as success. QString::toInt reads the text the same way but
// rejects values outside the int range (result 0, failure).
bool fromStringValue(const QString &text, int &target)
{
    bool ok = false;
    target = text.toInt(&ok);
    return ok;
}

bool fromStringValue(const QString &text, qint64 &target)
{
    bool ok = false;
    // The full 64-bit reading is kept here, so the narrowing described for int does not arise.
    target = QVariant(text).toLongLong(&ok);
    return ok;
}

// The target follows QVariant's reading (false only for an empty text, 0
// and the word false in any case), while success needs the exact word.
bool fromStringValue(const QString &text, bool &target)
{
    // Target and result can disagree: "no" sets true and "0" sets false, yet both return false.
    // Callers must check the result before using the target.
    target = QVariant(text).toBool();
    return text == u"true" || text == u"false";
}

bool fromStringValue(const QString &text, float &target)
{
    bool ok = false;
    // Overflow is a failure that still writes: 1e39 exceeds the float range and leaves an infinity
    // in the target.
    target = text.toFloat(&ok);
    return ok;
}

bool fromStringValue(const QString &text, double &target)
{
    bool ok = false;
    target = text.toDouble(&ok);
    return ok;
}

// The model's fromJson() empties it on text that is not JSON, so the text is
// tested here first and the model is left alone when it does not parse.
bool fromStringValue(const QString &text, VelObject &target)
{
    if (!parsesAsJson(text.toUtf8()))
        return false;
    // Success means only that the text parsed. Unlike fromJsonValue(), this does not ask the model
    // whether it is valid afterwards.
    target.fromJson(text);
    return true;
}

bool fromStringValue(const QString &text, VelEnum &target)
{
    target.fromJson(text);
    return true;
}

bool fromStringValue(const QString &text, VelValue &target)
{
    target.fromJson(text);
    return true;
}

bool fromStringValue(const QString &text, VelHttpFileElement &target)
{
    return target.fromStringValue(text);
}

bool fromJsonValue(QString &target, const QJsonValue &value)
{
    // toString() gives an empty string for other JSON types, so without this test the number 5
    // would look like "". A genuine empty string succeeds here, whereas fromStringValue() reports
    // it as a failure.
    if (!value.isString())
        return false;
    target = value.toString();
    return true;
}

bool fromJsonValue(QDateTime &target, const QJsonValue &value)
{
    // The short circuit protects the target from a value of another type; once fromJsonString()
    // runs, the target is overwritten even if parsing fails.
    return value.isString() && fromJsonString(target, value.toString());
}

bool fromJsonValue(QDate &target, const QJsonValue &value)
{
    return value.isString() && fromJsonString(target, value.toString());
}

bool fromJsonValue(QByteArray &target, const QJsonValue &value)
{
    return value.isString() && fromJsonString(target, value.toString());
}

bool fromJsonValue(int &target, const QJsonValue &value)
{
    qint64 integral = 0;
    // The range is tested on the 64-bit value before the cast, since the cast itself would not
    // report a loss. 3000000000 is whole but above 2147483647, so it is refused and the target
    // keeps its value.
    if (!integralJsonNumber(value, integral) || integral < std::numeric_limits<int>::min()
        || integral > std::numeric_limits<int>::max()) {
        return false;
    }
    target = int(integral);
    return true;
}

bool fromJsonValue(qint64 &target, const QJsonValue &value)
{
    qint64 integral = 0;
    if (!integralJsonNumber(value, integral))
        return false;
    // The value never passes through a double on its way out, so integers beyond 2^53 keep every
    // digit.
    target = integral;
    return true;
}

bool fromJsonValue(bool &target, const QJsonValue &value)
{
    if (!value.isBool())
        return false;
    target = value.toVariant().toBool();
    return true;
}

bool fromJsonValue(float &target, const QJsonValue &value)
{
    if (!value.isDouble())
        return false;
    target = float(value.toVariant().toDouble());
    return true;
}

bool fromJsonValue(double &target, const QJsonValue &value)
{
    if (!value.isDouble())
        return false;
    // An integer beyond 2^53 is rounded to the nearest double: 9007199254740993 becomes
    // 9007199254740992.
    target = value.toVariant().toDouble();
    return true;
}

bool fromJsonValue(VelObject &target, const QJsonValue &value)
{
    // toObject() returns an empty object for any other type, which would be passed to the model as
    // if it had been received.
    if (!value.isObject())
        return false;
    target.fromJsonObject(value.toObject());
    // The model has already been given the new members at this point, so a false result does not
    // mean that its old content is still there.
    return target.isValid();
}

bool fromJsonValue(VelEnum &target, const QJsonValue &value)
{
    // No type test comes first: null, numbers and objects reach the enum too, and the constant
    // true says nothing about the value.
    target.fromJsonValue(value);
    return true;
}

bool fromJsonValue(VelValue &target, const QJsonValue &value)
{
    target.fromJsonValue(value);
    return true;
}

bool fromJsonValue(VelHttpFileElement &target, const QJsonValue &value)
{
    return target.fromJsonValue(value);
}

bool fromJsonValue(QJsonValue &target, const QJsonValue &value)
{
    // Null and undefined values are copied like any other and count as success.
    target = value;
    return true;
}

// Unlike fromStringValue, the parsed value replaces the target whole, its
// offset or time zone included, even when it is invalid.
bool fromJsonString(QDateTime &target, const QString &text)
{
    target = dateTimeFormatSetting().parse(text);
    return target.isValid();
}

bool fromJsonString(QDate &target, const QString &text)
{
    target = QDate::fromString(text, Qt::ISODate);
    return target.isValid();
}

bool fromJsonString(QByteArray &target, const QString &text)
{
    // The default decoding skips characters outside the base64 alphabet, so "YW Jj" still gives
    // abc. Only an empty outcome is reported as failure, and the previous bytes are gone by then.
    target = QByteArray::fromBase64(text.toUtf8());
    return !target.isEmpty();
}

bool fromByteArray(const QByteArray &bytes, QString &target)
{
    target = QString::fromUtf8(bytes);
    return !bytes.isEmpty();
}

bool fromByteArray(const QByteArray &bytes, QDateTime &target)
{
    return fromStringValue(QString::fromUtf8(bytes), target);
}

bool fromByteArray(const QByteArray &bytes, QDate &target)
{
    return fromStringValue(QString::fromUtf8(bytes), target);
}

bool fromByteArray(const QByteArray &bytes, QByteArray &target)
{
    // The body is taken as it is, with no base64 decoding, unlike the JSON string form.
    target = bytes;
    return !bytes.isEmpty();
}

bool fromByteArray(const QByteArray &bytes, int &target)
{
    bool ok = false;
    // toInt() checks the int range itself: 3000000000 gives 0 and a false result.
    target = bytes.toInt(&ok, 10);
    return ok;
}

bool fromByteArray(const QByteArray &bytes, qint64 &target)
{
    bool ok = false;
    target = bytes.toLongLong(&ok, 10);
    return ok;
}

// Exactly the bytes of one of the two words; anything else, a trailing line
// feed included, leaves the target alone.
bool fromByteArray(const QByteArray &bytes, bool &target)
{
    if (bytes == QByteArrayView("true")) {
        target = true;
        return true;
    }
    if (bytes == QByteArrayView("false")) {
        target = false;
        return true;
    }
    return false;
}

bool fromByteArray(const QByteArray &bytes, float &target)
{
    bool ok = false;
    target = bytes.toFloat(&ok);
    return ok;
}

bool fromByteArray(const QByteArray &bytes, double &target)
{
    bool ok = false;
    // Surrounding whitespace is ignored, so a body of 1.5 with a trailing line feed still
    // converts, unlike the exact match for bool.
    target = bytes.toDouble(&ok);
    return ok;
}

bool fromByteArray(const QByteArray &bytes, VelObject &target)
{
    // The raw bytes are tested before decoding. Malformed UTF-8 inside a JSON string is therefore
    // rejected, where fromUtf8() would have replaced it and hidden the damage.
    if (!parsesAsJson(bytes))
        return false;
    target.fromJson(QString::fromUtf8(bytes));
    return true;
}

bool fromByteArray(const QByteArray &bytes, VelEnum &target)
{
    target.fromJson(QString::fromUtf8(bytes));
    return true;
}

bool fromByteArray(const QByteArray &bytes, VelValue &target)
{
    target.fromJson(QString::fromUtf8(bytes));
    return true;
}

bool fromByteArray(const QByteArray &bytes, VelHttpFileElement &target)
{
    // The bytes reach the file element undecoded, so binary content is not altered by a trip
    // through QString.
    return target.saveToLocalFile(bytes);
}

} // namespace Velmora
