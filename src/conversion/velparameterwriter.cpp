/*
 * Writes a JSON value as the text of a path, query, form, header or cookie parameter. The
 * functions for the single locations first drop or shorten empty values, then call styled(), which
 * collects the texts of the style and passes them to serializeJsonValue(). What comes back has no
 * style prefix; the location function adds the prefix or separator it needs. No state is kept
 * between calls: results gather in the string or headers the caller passes in.
 */
#include <Velmora/velparameterwriter.h>

#include <Velmora/velconversion.h>

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qstringlist.h>
#include <QtCore/qurl.h>
#include <QtNetwork/qhttpheaders.h>

using namespace Qt::StringLiterals;

namespace Velmora {

namespace {

// The reserved characters of RFC 3986, which allowReserved keeps.
QByteArray reservedCharacters()
{
    return QByteArrayLiteral(":/?#[]@!$&'()*+,;=");
}

QString encodedAllowingReserved(const QString &text)
{
    // The percent sign is not in the set, so 50%/a becomes 50%25/a.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, reservedCharacters()));
}

// Every string and object key of value encoded by encodedAllowingReserved():
// serializeJsonValue() then writes them without encoding again.
QJsonValue encodedAllowingReserved(const QJsonValue &value)
{
    if (value.isString())
        return encodedAllowingReserved(value.toString());
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue &item : value.toArray())
            array.append(encodedAllowingReserved(item));
        return array;
    }
    if (value.isObject()) {
        QJsonObject object;
        const QJsonObject source = value.toObject();
        for (auto it = source.begin(); it != source.end(); ++it)
            object.insert(encodedAllowingReserved(it.key()), encodedAllowingReserved(it.value()));
        return object;
    }
    // The text of a number or boolean holds no character that this encoding would change.
    return value;
}

QString percentEncoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// An empty target marks the first parameter: "" becomes ?a=1, and the next call makes it ?a=1&b=2.
// The target must therefore hold the parameters alone, not a URL in front of them. A null first
// writes no leading separator.
void appendSeparated(QString &target, QChar first, const QString &parameter)
{
    if (!target.isEmpty())
        target += u'&';
    else if (!first.isNull())
        target += first;
    target += parameter;
}

QString queryOrFormText(const QJsonValue &value, std::string_view style, const QString &name,
                        bool explode, bool allowReserved)
{
    using Encoding = VelParameterWriter::Encoding;
    return VelParameterWriter::styled(value, style, name, explode,
                                      allowReserved ? Encoding::AllowReserved : Encoding::Percent);
}

} // namespace

// An empty string, 0 and false are values and are sent; so is an array that holds only null.
bool VelParameterWriter::isEmptyValue(const QJsonValue &value)
{
    return value.isNull() || value.isUndefined() || (value.isArray() && value.toArray().isEmpty())
           || (value.isObject() && value.toObject().isEmpty());
}

QString VelParameterWriter::styled(const QJsonValue &value, std::string_view style,
                                   const QString &name, bool explode, Encoding encoding)
{
    SerializationFlags flags;
    if (explode)
        flags |= Explode;
    // Must be set before the texts are fetched below: the suffix and the assign operator depend on
    // it.
    if (value.isObject())
        flags |= ObjectValue;
    // Not set for AllowReserved, whose value is encoded before serialization; a second pass would
    // turn %20 into %2520.
    if (encoding == Encoding::Percent)
        flags |= PercentEncode;
    const QString wireName = encoding == Encoding::None ? name : percentEncoded(name);
    SerializationOptions options;
    options.style = std::string(style);
    options.prefix = getParamStylePrefix(style);
    options.suffix = getParamStyleSuffix(style, wireName, flags);
    options.assignOperator = getParamStyleAssignOperator(style, flags);
    options.delimiter = getParamStyleDelimiter(style, flags);
    options.flags = flags;
    return serializeJsonValue(
            encoding == Encoding::AllowReserved ? encodedAllowingReserved(value) : value, options);
}

QJsonValue VelParameterWriter::joinedItems(const QJsonValue &value, const QString &delimiter)
{
    // An empty array would join to an empty string, which isEmptyValue() does not count as empty,
    // and the parameter would be sent.
    if (!value.isArray() || isEmptyValue(value))
        return value;
    QStringList texts;
    for (const QJsonValue &item : value.toArray())
        texts.append(item.isString() ? item.toString() : convertJsonValueToString(item));
    return texts.join(delimiter);
}

// For the name color, exploded matrix writes ["a","b"] as ;color=a;color=b and an empty array as
// ;color.
QString VelParameterWriter::pathParameter(const QJsonValue &value, std::string_view style,
                                          const QString &name, bool explode)
{
    const QString prefix = getParamStylePrefix(style);
    if (isEmptyValue(value))
        return style == "matrix" ? prefix + percentEncoded(name) : prefix;
    return prefix + styled(value, style, name, explode, Encoding::Percent);
}

void VelParameterWriter::appendQueryParameter(QString &query, const QJsonValue &value,
                                              std::string_view style, const QString &name,
                                              bool explode, bool allowReserved)
{
    if (!isEmptyValue(value))
        appendSeparated(query, u'?', queryOrFormText(value, style, name, explode, allowReserved));
}

void VelParameterWriter::appendFormParameter(QString &form, const QJsonValue &value,
                                             std::string_view style, const QString &name,
                                             bool explode, bool allowReserved)
{
    if (!isEmptyValue(value))
        appendSeparated(form, QChar(), queryOrFormText(value, style, name, explode, allowReserved));
}

bool VelParameterWriter::addHeaderParameter(QHttpHeaders &headers, const QString &name,
                                            const QJsonValue &value, bool explode, QString &error)
{
    if (isEmptyValue(value))
        return true;
    if (headers.append(name, styled(value, "simple", name, explode, Encoding::None)))
        return true;
    // The first reason stays when several headers are refused.
    if (error.isEmpty()) {
        error = u"the value of header parameter %1 is not a valid HTTP header value"_s.arg(name);
    }
    return false;
}

void VelParameterWriter::addCookieParameter(QHttpHeaders &headers, const QString &name,
                                            const QJsonValue &value, bool explode)
{
    if (isEmptyValue(value))
        return;
    QString text = styled(value, "form", name, explode, Encoding::Percent);
    // An ampersand inside a key or value is already %26, so those left are delimiters: a=x%26y&b=1
    // becomes a=x%26y; b=1.
    text.replace(u'&', "; "_L1);
    headers.append(QHttpHeaders::WellKnownHeader::Cookie, text);
}

} // namespace Velmora
