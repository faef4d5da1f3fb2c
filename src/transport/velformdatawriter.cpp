#include <Velmora/velformdatawriter.h>

#include <Velmora/velhttpfileelement.h>
#include <Velmora/velhttprequestinput.h>
#include <Velmora/velmodeljson.h>

using namespace Qt::StringLiterals;

namespace Velmora {

namespace {

QString firstMediaType(const QString &contentType)
{
    return contentType.section(u',', 0, 0).trimmed();
}

} // namespace

void VelFormDataWriter::addField(VelHttpRequestInput &input, const QString &name,
                                 const QJsonValue &value, const QString &contentType)
{
    if (value.isUndefined())
        return;
    const bool structured = value.isArray() || value.isObject();
    input.addVariable(name, value.isString() ? value.toString()
                                             : QString::fromUtf8(ModelJson::jsonText(value)));
    const QString type = firstMediaType(contentType);
    if (!type.isEmpty())
        input.addFieldHeaders(name, type);
    else if (structured)
        input.addFieldHeaders(name, u"application/json"_s);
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
