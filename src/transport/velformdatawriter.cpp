#include <Velmora/velformdatawriter.h>

#include <Velmora/velhttpfileelement.h>
#include <Velmora/velhttprequestinput.h>
#include <Velmora/velmodeljson.h>

#include <QtCore/qjsonarray.h>

using namespace Qt::StringLiterals;

namespace Velmora {

namespace {

QString firstMediaType(const QString &contentType)
{
    return contentType.section(u',', 0, 0).trimmed();
}

bool isJsonMediaType(const QString &mediaType)
{
    const QString type = mediaType.section(u';', 0, 0).trimmed().toLower();
    return type == "application/json"_L1 || type.endsWith("+json"_L1);
}

// One part of value: JSON text for an object, an array or a media type
// that asks for JSON, else the text of the value (a string as it is), with
// the media type of the Encoding Object or its default for the value.
void addPart(VelHttpRequestInput &input, const QString &name, const QJsonValue &value,
             const QString &mediaType)
{
    const bool json = value.isObject() || value.isArray() || isJsonMediaType(mediaType);
    const QByteArray body
            = !json && value.isString() ? value.toString().toUtf8() : ModelJson::jsonText(value);
    const QString type = mediaType.isEmpty() || mediaType.contains(u'*')
                                 ? (json ? u"application/json"_s : u"text/plain"_s)
                                 : mediaType;
    input.addPart(name, body, type);
}

} // namespace

void VelFormDataWriter::addField(VelHttpRequestInput &input, const QString &name,
                                 const QJsonValue &value, const QString &contentType)
{
    if (value.isUndefined())
        return;
    const QString type = firstMediaType(contentType);
    if (!value.isArray()) {
        addPart(input, name, value, type);
        return;
    }
    // An array is one part per item, each under the same name (OpenAPI
    // Specification 3.2, "Encoding Usage and Restrictions").
    const QJsonArray items = value.toArray();
    for (const QJsonValue &item : items)
        addPart(input, name, item, type);
}

void VelFormDataWriter::addFile(VelHttpRequestInput &input, const QString &name,
                                const VelHttpFileElement &file, const QString &contentType)
{
    if (!file.isSet())
        return;
    const QString type = firstMediaType(contentType);
    input.addFile(name, file.filename(),
                  type.isEmpty() || type.contains(u'*') ? file.mimeType() : type);
}

} // namespace Velmora
