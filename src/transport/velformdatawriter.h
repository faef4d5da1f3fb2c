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
        Adds field \a name with \a value to \a input, as parts that
        VelHttpRequestInput::addPart() adds in the order of the calls.

        An array is sent as one part per item, each named \a name; an empty
        array sends none. Every other value is one part. A part holds the
        JSON text of an object or an array (the items of a nested array),
        and of any value when \a contentType is a JSON media type
        (application/json or one ending in +json); otherwise the text of the
        value: a string as it is, a number or boolean as its JSON text. It
        gets the media type \a contentType when that is one media type
        without a wildcard, else the Encoding Object's default: text/plain,
        or application/json for JSON text. An undefined \a value adds
        nothing.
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
