/*
 * Turns one JSON value into the text of a request parameter. serializeJsonValue() picks a path by
 * the type of the value and hands arrays and objects to helpers, which set the texts of
 * SerializationOptions around the encoded elements. The style name itself matters only for the
 * repeated suffix of exploded arrays and for deepObject. options.prefix is not written here, so a
 * caller that needs it puts it in front. convertJsonValueToString() stands apart and uses no
 * style.
 */
#include <Velmora/velconversion.h>

#include <QtCore/qdebug.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qurl.h>

using namespace Qt::StringLiterals;

namespace Velmora {

namespace {

// Keys, values and elements pass through here; the texts of the style
// (suffix, assign operator, delimiter) are inserted as they are.
QString encoded(const QString &text, const SerializationOptions &options)
{
    if (!options.flags.testFlag(PercentEncode))
        return text;
    // Percent-encoding works on the UTF-8 bytes and yields plain ASCII, so Latin-1 loses nothing:
    // "é" becomes %C3%A9.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// Exploded form and matrix arrays repeat the parameter name before each
// element.
bool repeatsSuffix(const SerializationOptions &options)
{
    return options.flags.testFlag(Explode)
           && (options.style == "form" || options.style == "matrix");
}

// With the suffix "id=" and the elements 1 and 2, exploded form gives id=1&id=2, and form without
// explode gives id=1,2.
QString serializeArray(const QJsonArray &array, const SerializationOptions &options)
{
    if (array.isEmpty()) {
        qWarning() << "serializeArrayValue: array is empty!";
        return options.suffix;
    }
    const QVariantList elements = array.toVariantList();
    QString result = options.suffix;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (i > 0) {
            result += options.delimiter;
            if (repeatsSuffix(options))
                result += options.suffix;
        }
        result += encoded(elements.at(i).toString(), options);
    }
    return result;
}

// Each member is suffix[key]=value; the bracketed key is encoded whole.
QString serializeDeepObject(const QVariantMap &members, const SerializationOptions &options)
{
    QString result;
    for (auto it = members.cbegin(); it != members.cend(); ++it) {
        if (it != members.cbegin())
            result += options.delimiter;
        result += options.suffix;
        // The brackets are encoded too: the key R becomes %5BR%5D.
        result += encoded(u"[%1]"_s.arg(it.key()), options);
        result += options.assignOperator;
        result += encoded(it.value().toString(), options);
    }
    return result;
}

// Form without explode writes {"R":100,"G":200} as color=G,200,R,100; exploded, the suffix is
// empty and the result is G=200&R=100.
QString serializeObject(const QJsonObject &object, const SerializationOptions &options)
{
    if (object.isEmpty()) {
        qWarning() << "Serialized QJsonValue::Object is empty!";
        // Not even the suffix is written, unlike for an empty array.
        return QString();
    }
    // QVariantMap orders the members by key, whatever their order in the JSON.
    const QVariantMap members = object.toVariantMap();
    if (options.style == "deepObject")
        return serializeDeepObject(members, options);

    QString result = options.suffix;
    for (auto it = members.cbegin(); it != members.cend(); ++it) {
        result += encoded(it.key(), options);
        result += options.assignOperator;
        result += encoded(it.value().toString(), options);
        result += options.delimiter;
    }
    // Every member left a delimiter behind it; the last is cut off whole, which for %20 means
    // three characters.
    result.chop(options.delimiter.size());
    return result;
}

QString compactJson(const QJsonDocument &document)
{
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

} // namespace

QString serializeJsonValue(const QJsonValue &value, const SerializationOptions &options)
{
    switch (value.type()) {
    case QJsonValue::Bool:
    case QJsonValue::Double:
    case QJsonValue::String:
        return options.suffix + encoded(value.toVariant().toString(), options);
    case QJsonValue::Array:
        return serializeArray(value.toArray(), options);
    case QJsonValue::Object:
        return serializeObject(value.toObject(), options);
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    qWarning() << "Parameter serialization is not supported for the value:" << value;
    return options.suffix;
}

// A string comes out bare at the top level, but quoted and escaped inside an array or object.
QString convertJsonValueToString(const QJsonValue &value)
{
    if (value.isArray())
        return compactJson(QJsonDocument(value.toArray()));
    if (value.isObject())
        return compactJson(QJsonDocument(value.toObject()));
    return value.toVariant().toString();
}

} // namespace Velmora
