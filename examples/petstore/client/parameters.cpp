/*
 * Writes JSON values as parameter text by gathering the style's separators into options for the
 * library's serializer, and joins query parameters onto a URL.
 */
#include "parameters.h"

using namespace Velmora;

namespace Petstore {

QString serializeParameter(const QJsonValue &value, std::string_view style, const QString &name,
                           SerializationFlags flags)
{
    // Must precede the lookups below, which take the flags into account.
    if (value.isObject())
        flags |= ObjectValue;
    SerializationOptions options;
    options.style = std::string(style);
    options.prefix = getParamStylePrefix(style);
    options.suffix = getParamStyleSuffix(style, name, flags);
    options.assignOperator = getParamStyleAssignOperator(style, flags);
    options.delimiter = getParamStyleDelimiter(style, flags);
    options.flags = flags;
    return serializeJsonValue(value, options);
}

void addQueryParameter(QString &url, const QJsonValue &value, std::string_view style,
                       const QString &name, SerializationFlags flags)
{
    // On "/pets" the first parameter gets the style's prefix; the next finds the '?' and gets "&".
    url += url.contains(u'?') ? QStringLiteral("&") : getParamStylePrefix(style);
    url += serializeParameter(value, style, name, flags);
}

} // namespace Petstore
