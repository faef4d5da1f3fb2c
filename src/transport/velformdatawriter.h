#ifndef VELFORMDATAWRITER_H
#define VELFORMDATAWRITER_H

#include <Velmora/velmora_global.h>

#include <QtCore/qjsonvalue.h>
#include <QtCore/qstring.h>

namespace Velmora {

class VelHttpFileElement;
class VelHttpRequestInput;

/*!
    \class Velmora::VelFormDataWriter
    Adds the fields and files of a multipart/form-data body to a request
    input, as the OpenAPI Specification's Encoding Object describes them.

    The input must have the VelHttpRequestInput::MultipartFormData layout
    when a field is added. Only the first media type of a comma-separated
    contentType of the Encoding Object is used. The functions log nothing;
    the class cannot be instantiated.

    \sa VelHttpRequestInput, VelParameterWriter
*/
class VELMORA_EXPORT VelFormDataWriter
{
public:
    /*! The class only holds static functions. */
    VelFormDataWriter() = delete;

    /*!
        Adds field \a name with \a value to \a input: a string as it is,
        another scalar as its JSON text, an array or object as JSON text.
        The part gets the media type \a contentType when one is given, and
        application/json for an array or object without one. An undefined
        \a value adds nothing.
    */
    static void addField(VelHttpRequestInput &input, const QString &name, const QJsonValue &value,
                         const QString &contentType);

    /*!
        Adds \a file to \a input as file part \a name, streamed from its
        local file when the request is sent. The part gets the media type
        \a contentType when it is one media type without a wildcard, and the
        file element's own media type otherwise. A file element that names
        no file adds nothing.
    */
    static void addFile(VelHttpRequestInput &input, const QString &name,
                        const VelHttpFileElement &file, const QString &contentType);
};

} // namespace Velmora

#endif // VELFORMDATAWRITER_H
