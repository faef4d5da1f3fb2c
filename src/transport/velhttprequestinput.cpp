#include <Velmora/velhttprequestinput.h>

#include "velhttprequestinput_p.h"

#include <QtCore/qurl.h>

namespace Velmora {

namespace {

// The application/x-www-form-urlencoded form of a text: UTF-8 bytes, every
// byte outside the unreserved characters in percent form, a space as "+"
// (so a literal "+" arrives as %2B).
QString formUrlEncode(const QString &text)
{
    QByteArray encoded = QUrl::toPercentEncoding(text, QByteArray(), QByteArray());
    encoded.replace("%20", "+");
    return QString::fromLatin1(encoded);
}

} // namespace

VelHttpRequestInput::VelHttpRequestInput() : d(std::make_unique<VelHttpRequestInputPrivate>()) { }

VelHttpRequestInput::VelHttpRequestInput(const QString &url, const QString &httpMethod)
    : VelHttpRequestInput()
{
    d->url = url;
    d->httpMethod = httpMethod;
}

VelHttpRequestInput::~VelHttpRequestInput() = default;

// The request builder reads only the encoded query for the query-string and
// form-urlencoded layouts, the two into which an unresolved layout resolves,
// so variables added under any of these three are encoded into the query
// (names may repeat, in order of addition). Only a multipart form reads the
// plain variables, one value per name. The layout is fixed when the variable
// is added, so changing it later moves nothing.
void VelHttpRequestInput::addVariable(const QString &name, const QString &value)
{
    switch (d->variableLayout) {
    case Unresolved:
    case QueryString:
    case FormUrlEncoded:
        d->urlQuery.addQueryItem(formUrlEncode(name), formUrlEncode(value));
        break;
    default:
        d->variables[name] = value;
        break;
    }
}

void VelHttpRequestInput::addFieldHeaders(const QString &name, const QString &value)
{
    d->fieldHeaders[name] = value;
}

void VelHttpRequestInput::addPart(const QString &name, const QByteArray &body,
                                  const QString &mimeType)
{
    d->parts.append({ name, body, mimeType });
}

void VelHttpRequestInput::addFile(const QString &variableName, const QString &localFilename,
                                  const QString &mimeType)
{
    VelHttpFileElement file(localFilename);
    file.setVariableName(variableName);
    file.setMimeType(mimeType);
    d->files.append(file);
}

void VelHttpRequestInput::setVariableLayout(VariableLayout layout)
{
    d->variableLayout = layout;
}

VelHttpRequestInput::VariableLayout VelHttpRequestInput::variableLayout() const
{
    return d->variableLayout;
}

void VelHttpRequestInput::setHeaders(const QHttpHeaders &headers)
{
    d->headers = headers;
}

QHttpHeaders &VelHttpRequestInput::headers()
{
    return d->headers;
}

QHttpHeaders VelHttpRequestInput::headers() const
{
    return d->headers;
}

void VelHttpRequestInput::setIsFormData(bool isFormData)
{
    d->isFormData = isFormData;
}

bool VelHttpRequestInput::isFormData() const
{
    return d->isFormData;
}

QString VelHttpRequestInput::httpMethod() const
{
    return d->httpMethod;
}

void VelHttpRequestInput::setRequestBody(const QByteArray &body)
{
    d->requestBody = body;
}

QByteArray VelHttpRequestInput::requestBody() const
{
    return d->requestBody;
}

// A multipart object left over under another layout is not the body of
// this request.
bool VelHttpRequestInput::hasMultiPart() const
{
    return d->multiPart && d->variableLayout == MultipartFormData;
}

QHttpMultiPart *VelHttpRequestInput::multiPart() const
{
    return d->multiPart.get();
}

QHttpMultiPart *VelHttpRequestInput::takeMultiPart()
{
    return d->multiPart.release();
}

} // namespace Velmora
