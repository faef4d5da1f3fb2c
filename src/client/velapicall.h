#ifndef VELAPICALL_H
#define VELAPICALL_H

#include <Velmora/velhttpfileelement.h>
#include <Velmora/velmora_global.h>

#include <QtCore/qbytearray.h>
#include <QtCore/qmap.h>
#include <QtCore/qshareddata.h>
#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>
#include <QtCore/qurl.h>
#include <QtNetwork/qhttpheaders.h>
#include <QtNetwork/qnetworkreply.h>

namespace Velmora {

class VelApiCallPrivate;

/*!
    The record of one finished call of a generated operation: what was sent,
    what came back and, when the call failed, why.

    Every callback of an operation sent through VelApiDispatcher receives
    exactly one such record, whatever happened: a success, an HTTP error
    status, a network failure, a timeout, a cancellation, a body that does
    not convert, or the destruction of the API object while the call was
    pending. failure() names the kind of failure and failureReason() says
    what went wrong in a sentence; isSuccess() is true only when failure()
    is Failure::None.

    The request side (operation(), method(), url(), requestHeaders()) is
    recorded when the request is sent. Credentials never appear in it: the
    value of an Authorization or Proxy-Authorization header keeps its scheme
    word ("Bearer", "Basic") and has every other character replaced by "*",
    and every occurrence of an API key, HTTP credential, the bearer token,
    the password or the base64 of user name and password that the API
    object held is replaced by as many "*" as the credential has characters
    in the other headers, in the query and user information of the URL, in
    networkErrorString() (Qt's error text names the URL) and in
    failureReason(), in each form the credential went out in: as typed,
    Latin-1 in a header, percent-encoded in the query or a cookie, and as
    Qt writes such a URL in a text. The lengths stay, the values do not. The
    response side holds what the server sent, unchanged.

    The response side holds the network error as the call reports it (a
    transfer timeout always as QNetworkReply::TimeoutError, whatever Qt
    version ends the reply), the HTTP status, the response headers, the body
    after its content codings were undone and the files received into the
    API object's working directory.

    VelApiCall is implicitly shared: copies are cheap and share one record
    until either side is changed. The setters exist for generated code, which
    records a failure of its own conversion with setFailure(), and for tests
    that build a record by hand.

    \sa VelApiDispatcher
*/
class VELMORA_EXPORT VelApiCall
{
public:
    /*!
        Why a call failed; Failure::None for a call that succeeded.
    */
    enum class Failure {
        None, //!< The call succeeded: a 2xx response whose body converted.
        NetworkError, //!< No usable response: refused, dropped, TLS, not sent at all.
        Timeout, //!< The transfer timeout of the request passed without data.
        Cancelled, //!< The reply was aborted or deleted by its caller.
        HttpStatus, //!< The server answered with a status outside 200 to 299.
        UndecodableBody, //!< The body does not decode completely, or does not parse.
        UnexpectedContentType, //!< The body has a media type the operation does not accept.
        InvalidModel, //!< The body parsed but is not a valid value of the result's schema.
        ApiObjectDestroyed, //!< The API object was destroyed while the call was pending.
        BodyTooLarge, //!< The decoded body grew past the maximum decoded size or received file size.
        FileNotWritten, //!< The body arrived whole but its received file could not be written.
        InvalidRequest, //!< The request could not be built from the arguments and was not sent.
    };

    /*!
        Constructs an empty record: no operation, no response, no failure.
    */
    VelApiCall();
    /*!
        Copies \a other; both share one record until either is changed.
    */
    VelApiCall(const VelApiCall &other);
    /*!
        Moves \a other into this record; \a other may only be assigned to or
        destroyed afterwards.
    */
    VelApiCall(VelApiCall &&other) noexcept;
    /*!
        Makes this record share the record of \a other.
    */
    VelApiCall &operator=(const VelApiCall &other);
    /*!
        Exchanges the records of this and \a other.
    */
    VelApiCall &operator=(VelApiCall &&other) noexcept;
    /*!
        Releases the record; received files that are temporary go with their
        last copy.
    */
    ~VelApiCall();

    /*!
        Exchanges this record with \a other; never fails.
    */
    void swap(VelApiCall &other) noexcept { d.swap(other.d); }

    /*!
        The name of the operation, as registered with
        VelBaseApi::setServersForOperation(), for example "getPetById".
    */
    QString operation() const;

    /*!
        Sets the operation name to \a operation.
    */
    void setOperation(const QString &operation);

    /*!
        The HTTP method the request was sent with, as the request input named it.
    */
    QString method() const;

    /*!
        Sets the HTTP method to \a method.
    */
    void setMethod(const QString &method);

    /*!
        The URL the request went to, with credentials in its query or user
        information redacted. After a redirect it is still the URL of the
        first request.
    */
    QUrl url() const;

    /*!
        Sets the URL to \a url, taken as it is (the dispatcher hides credentials before).
    */
    void setUrl(const QUrl &url);

    /*!
        The headers the request carried, with credentials redacted.
    */
    QHttpHeaders requestHeaders() const;

    /*!
        Sets the request headers to \a headers, taken as they are (the dispatcher hides credentials
       before).
    */
    void setRequestHeaders(const QHttpHeaders &headers);

    /*!
        The network error of the call; QNetworkReply::NoError when the
        network part succeeded. An error status (404, 500) arrives as the
        error Qt maps it to, such as QNetworkReply::ContentNotFoundError. A
        transfer timeout is QNetworkReply::TimeoutError and the caller's own
        abort() is QNetworkReply::OperationCanceledError.
    */
    QNetworkReply::NetworkError networkError() const;

    /*!
        The text of networkError(), with credentials redacted; empty when
        there was none.
    */
    QString networkErrorString() const;

    /*!
        Records the network error \a error with its text \a errorString.
    */
    void setNetworkError(QNetworkReply::NetworkError error, const QString &errorString);

    /*!
        The HTTP status of the response; 0 when no HTTP response arrived.
    */
    int httpStatus() const;

    /*!
        Sets the HTTP status to \a status.
    */
    void setHttpStatus(int status);

    /*!
        The headers of the response, repeated headers as separate entries.
    */
    QHttpHeaders responseHeaders() const;

    /*!
        Sets the response headers to \a headers.
    */
    void setResponseHeaders(const QHttpHeaders &headers);

    /*!
        The body of the response after its content codings were undone, also
        for an error status; empty when no response arrived.
    */
    QByteArray responseBody() const;

    /*!
        Sets the decoded response body to \a body.
    */
    void setResponseBody(const QByteArray &body);

    /*!
        The media type of the response: its Content-Type up to the first
        ";", trimmed and in lower case; empty without a Content-Type.
    */
    QString responseMediaType() const;

    /*!
        The files the response was written into, keyed by file name; empty
        unless the operation receives files and the call succeeded so far.
    */
    QMap<QString, VelHttpFileElement> receivedFiles() const;

    /*!
        Sets the received files to \a files.
    */
    void setReceivedFiles(const QMap<QString, VelHttpFileElement> &files);

    /*!
        Why the call failed; Failure::None when it succeeded.
        \sa failureReason(), isSuccess()
    */
    Failure failure() const;

    /*!
        A sentence saying why the call failed; empty when it succeeded.
    */
    QString failureReason() const;

    /*!
        Records that the call failed with \a failure for the reason \a reason.
        Failure::None with an empty reason makes the record a success again.
    */
    void setFailure(Failure failure, const QString &reason);

    /*!
        Returns true when the call succeeded: failure() is Failure::None.
    */
    bool isSuccess() const;

    /*!
        Checks the response's media type against \a mediaTypes, the media
        types the operation accepts for this response ("application/json",
        a range such as "image/&#42;", or "&#42;/&#42;" for any), compared without regard to
        case. Returns true when one matches; otherwise records
        Failure::UnexpectedContentType with a reason naming the media type
        and returns false. A record that has already failed is left as it is
        and the check returns false.
    */
    bool checkMediaType(const QStringList &mediaTypes);

private:
    QSharedDataPointer<VelApiCallPrivate> d;
};

} // namespace Velmora

Q_DECLARE_SHARED(Velmora::VelApiCall)

#endif // VELAPICALL_H
