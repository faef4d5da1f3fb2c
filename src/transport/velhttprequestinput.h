#ifndef VELHTTPREQUESTINPUT_H
#define VELHTTPREQUESTINPUT_H

#include <Velmora/velmora_global.h>

#include <QtCore/qbytearray.h>
#include <QtCore/qstring.h>
#include <QtNetwork/qhttpheaders.h>

#include <memory>

QT_BEGIN_NAMESPACE
class QHttpMultiPart;
QT_END_NAMESPACE

/*!
    \file velhttprequestinput.h
    Velmora::VelHttpRequestInput, the description of one HTTP request.
*/

namespace Velmora {

class VelHttpRequestInputPrivate;

/*!
    \class Velmora::VelHttpRequestInput
    The description of one HTTP request as a generated operation assembles
    it: URL, method, headers, form variables and their layout, files, raw
    body.

    An input does no network work. A generated operation fills one per call,
    VelHttpRequestWorker::getNetworkRequest() turns it into a QNetworkRequest
    and a body (building a multipart body into the input when the layout is
    #MultipartFormData), and VelBaseApi::execute() sends them with the
    input's method and hands a multipart body over to the reply. The input
    may be destroyed once execute() has returned.

    Credentials are not applied here or anywhere else in the library: the
    operation puts the headers its security scheme needs into headers().

    An input is neither copyable nor movable. It owns its multipart body,
    and with it the open upload files, until takeMultiPart() hands the body
    out; a body still held when the input is destroyed goes with it. Use an
    input in the thread that sends the request.

    \sa VelHttpRequestWorker::getNetworkRequest(), VelBaseApi::execute()
*/
class VELMORA_EXPORT VelHttpRequestInput
{
public:
    /*!
        Where the form variables of addVariable() go in the request.

        The layout in force when addVariable() is called decides where the
        variable is stored; changing the layout later moves nothing.
    */
    enum VariableLayout : int {
        /*!
            No layout chosen yet. Variables are kept form-encoded, and
            VelHttpRequestWorker::getNetworkRequest() resolves the layout to
            #QueryString for the methods "GET" and "HEAD" (exact,
            case-sensitive) and to #FormUrlEncoded for every other method,
            writing the result back into the input.
        */
        Unresolved = 0,
        //! The variables are appended to the URL as its query.
        QueryString = 1,
        //! The variables form an application/x-www-form-urlencoded body.
        FormUrlEncoded = 2,
        /*!
            The variables, one value per name, the parts of addPart() and
            the files form a multipart/form-data body.
        */
        MultipartFormData = 3,
    };

    /*!
        Constructs an input with an empty URL, the method "GET", the layout
        #Unresolved, no headers, variables or files, and a null body.
    */
    VelHttpRequestInput();
    /*!
        Constructs an input for the request \a httpMethod on \a url.

        \a url is resolved against the base URL of the request factory (the
        operation's server), so an operation passes the path with its path
        parameters in place. \a httpMethod is used exactly as given, without
        case folding; an empty one stays empty. Everything else is as for
        the default constructor.
    */
    VelHttpRequestInput(const QString &url, const QString &httpMethod);
    /*!
        Destroys the input and, when it still holds one, its multipart body
        with the upload files it has open.
    */
    ~VelHttpRequestInput();

    /*! An input is not copyable: it owns its multipart body. */
    VelHttpRequestInput(const VelHttpRequestInput &) = delete;
    /*! An input is not copyable: it owns its multipart body. */
    VelHttpRequestInput &operator=(const VelHttpRequestInput &) = delete;
    /*! An input is not movable. */
    VelHttpRequestInput(VelHttpRequestInput &&) = delete;
    /*! An input is not movable. */
    VelHttpRequestInput &operator=(VelHttpRequestInput &&) = delete;

    /*!
        Adds the form variable \a name with the value \a value, placed by
        the current variableLayout().

        Under #Unresolved, #QueryString and #FormUrlEncoded the name and the
        value are stored form-encoded (UTF-8, every byte other than letters,
        digits and `-._~` percent-encoded, a space as \c +), in the order of
        addition; a name added twice is sent twice. Under
        #MultipartFormData the variable becomes a part of its own, one value
        per name: a second call with the same name replaces the value, and
        the parts go out in ascending order of name.
    */
    void addVariable(const QString &name, const QString &value);
    /*!
        Sets the media type of the multipart part of the variable \a name
        to \a value; a second call for the same name replaces it.

        Only a #MultipartFormData body reads it; a variable without one goes
        out without a media type.
    */
    void addFieldHeaders(const QString &name, const QString &value);
    /*!
        Adds a part named \a name with the bytes \a body and the media type
        \a mimeType to a #MultipartFormData body.

        Unlike addVariable(), several parts may share a name: each call adds
        one, as the items of an array are sent (RFC 7578, section 4.3). The
        parts go out after the variables and before the files, in the order
        of addition. An empty \a mimeType lets Qt's QFormDataPartBuilder
        choose one. Only a #MultipartFormData body reads the parts.
    */
    void addPart(const QString &name, const QByteArray &body, const QString &mimeType);

    /*!
        Adds the local file \a localFilename as a multipart part under the
        variable \a variableName, with the media type \a mimeType.

        The file is not opened here. Several files may share one variable
        name; they go out in the order of addition, each announced by the
        last component of its path, never by its directories. When the body
        is built, a file without a name or variable name, or one that does
        not exist, is not a regular file or is not readable, is left out
        silently; one that passes these checks but does not open is left out
        with the warning "Cannot open the file: " and the file name. An
        empty \a mimeType announces \c application/octet-stream. Files are
        streamed while the request is sent, never loaded whole.

        \sa VelHttpFileElement
    */
    void addFile(const QString &variableName, const QString &localFilename,
                 const QString &mimeType);

    /*!
        Sets the layout of the form variables added from now on to
        \a layout; variables already added stay where they were put.
    */
    void setVariableLayout(VariableLayout layout);
    /*!
        The current layout; after VelHttpRequestWorker::getNetworkRequest()
        never #Unresolved.
    */
    VariableLayout variableLayout() const;

    /*!
        Replaces the headers of this request by \a headers.

        VelHttpRequestWorker::getNetworkRequest() merges them into the
        headers the request factory supplies.
    */
    void setHeaders(const QHttpHeaders &headers);
    /*!
        The headers of this request, for changing them in place.

        The reference is the same on every call and stays valid as long as
        the input lives.
    */
    QHttpHeaders &headers();
    /*!
        A copy of the headers of this request.
    */
    QHttpHeaders headers() const;

    /*!
        Sets whether the body is form data to \a isFormData.

        A form-data body is never compressed, and a form-urlencoded one gets
        the Content-Type \c application/x-www-form-urlencoded unless the
        headers name another.
    */
    void setIsFormData(bool isFormData);
    /*!
        Whether the body is form data; \c false until setIsFormData() says
        otherwise.
    */
    bool isFormData() const;

    /*!
        The HTTP method, exactly as given to the constructor.

        VelBaseApi::execute() sends "GET", "HEAD", "DELETE", "POST" and
        "PUT" with their own calls and any other text as a custom verb.
    */
    QString httpMethod() const;

    /*!
        Sets the raw body of the request to \a body.

        A non-empty raw body takes the place of a form-urlencoded body, and
        is gzip-compressed when request compression is on and the body is
        not form data.
    */
    void setRequestBody(const QByteArray &body);
    /*!
        The raw body of the request; null until setRequestBody() is called.
    */
    QByteArray requestBody() const;

    /*!
        Whether the input holds a multipart body that is this request's
        body: one has been built and the layout is #MultipartFormData.

        A multipart object left over under another layout does not count.
    */
    bool hasMultiPart() const;
    /*!
        The multipart body built by VelHttpRequestWorker::getNetworkRequest(),
        or null; the input keeps ownership.
    */
    QHttpMultiPart *multiPart() const;
    /*!
        Hands out the multipart body, or null when there is none: the caller
        owns it from now on, and the input holds none afterwards.

        VelBaseApi::execute() calls it and makes the reply the body's parent.
    */
    QHttpMultiPart *takeMultiPart();

private:
    friend class VelHttpRequestInputPrivate;
    std::unique_ptr<VelHttpRequestInputPrivate> d;
};

} // namespace Velmora

#endif // VELHTTPREQUESTINPUT_H
