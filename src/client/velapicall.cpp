/*
 * Holds the record of one call in a shared private object that the getters read and the setters
 * write. The getters are const and reach the data without copying it, while a setter first
 * detaches, so a change never shows in other copies. The media type is not stored but worked out
 * from the response headers on request. The check of accepted types builds on that and on the
 * failure state, so the response headers have to be set before it runs.
 */
#include <Velmora/velapicall.h>

#include "velapicall_p.h"
#include "velmediatype_p.h"

using namespace Qt::StringLiterals;

namespace Velmora {

// Allocated at once, because the getters dereference d without a null check.
VelApiCall::VelApiCall() : d(new VelApiCallPrivate) { }

VelApiCall::VelApiCall(const VelApiCall &other) = default;

VelApiCall::VelApiCall(VelApiCall &&other) noexcept = default;

VelApiCall &VelApiCall::operator=(const VelApiCall &other) = default;

// After the swap, the old record of this object lives on in other until that is destroyed or
// reassigned.
VelApiCall &VelApiCall::operator=(VelApiCall &&other) noexcept
{
    d.swap(other.d);
    return *this;
}

VelApiCall::~VelApiCall() = default;

QString VelApiCall::operation() const
{
    return d->operation;
}

void VelApiCall::setOperation(const QString &operation)
{
    d->operation = operation;
}

QString VelApiCall::method() const
{
    return d->method;
}

void VelApiCall::setMethod(const QString &method)
{
    d->method = method;
}

QUrl VelApiCall::url() const
{
    return d->url;
}

void VelApiCall::setUrl(const QUrl &url)
{
    d->url = url;
}

QHttpHeaders VelApiCall::requestHeaders() const
{
    return d->requestHeaders;
}

void VelApiCall::setRequestHeaders(const QHttpHeaders &headers)
{
    d->requestHeaders = headers;
}

QNetworkReply::NetworkError VelApiCall::networkError() const
{
    return d->networkError;
}

QString VelApiCall::networkErrorString() const
{
    return d->networkErrorString;
}

void VelApiCall::setNetworkError(QNetworkReply::NetworkError error, const QString &errorString)
{
    d->networkError = error;
    d->networkErrorString = errorString;
}

int VelApiCall::httpStatus() const
{
    return d->httpStatus;
}

void VelApiCall::setHttpStatus(int status)
{
    d->httpStatus = status;
}

QHttpHeaders VelApiCall::responseHeaders() const
{
    return d->responseHeaders;
}

void VelApiCall::setResponseHeaders(const QHttpHeaders &headers)
{
    d->responseHeaders = headers;
}

QByteArray VelApiCall::responseBody() const
{
    return d->responseBody;
}

void VelApiCall::setResponseBody(const QByteArray &body)
{
    d->responseBody = body;
}

// The last Content-Type decides, as it does when the response is parsed.
QString VelApiCall::responseMediaType() const
{
    const QList<QByteArray> types
            = d->responseHeaders.values(QHttpHeaders::WellKnownHeader::ContentType);
    if (types.isEmpty())
        return QString();
    const QByteArray &type = types.constLast();
    // "Application/JSON; charset=utf-8" has its semicolon at index 16, so the first 16 bytes
    // remain and the result is "application/json".
    const qsizetype semicolon = type.indexOf(';');
    const QByteArray mediaType = semicolon < 0 ? type : type.first(semicolon);
    return QString::fromLatin1(mediaType.trimmed()).toLower();
}

QMap<QString, VelHttpFileElement> VelApiCall::receivedFiles() const
{
    return d->receivedFiles;
}

void VelApiCall::setReceivedFiles(const QMap<QString, VelHttpFileElement> &files)
{
    d->receivedFiles = files;
}

VelApiCall::Failure VelApiCall::failure() const
{
    return d->failure;
}

QString VelApiCall::failureReason() const
{
    return d->failureReason;
}

// Overwrites an earlier failure unconditionally; a caller that wants to keep the first one tests
// isSuccess() before, as checkMediaType() does.
void VelApiCall::setFailure(Failure failure, const QString &reason)
{
    d->failure = failure;
    d->failureReason = reason;
}

bool VelApiCall::isSuccess() const
{
    return d->failure == Failure::None;
}

bool VelApiCall::checkMediaType(const QStringList &mediaTypes)
{
    // Keeps the first failure: a timeout, say, is not replaced by a complaint about the missing
    // Content-Type.
    if (!isSuccess())
        return false;
    const QString actual = responseMediaType();
    for (const QString &accepted : mediaTypes) {
        // The actual type is already in lower case, so only the accepted one is normalised here.
        // An empty list matches nothing and ends in the failure below.
        if (mediaTypeMatches(accepted.trimmed().toLower(), actual))
            return true;
    }
    const QString shown = actual.isEmpty() ? u"no Content-Type"_s : actual;
    // The three-argument arg() substitutes in one pass, so a "%1" inside the server's media type
    // stays literal text.
    setFailure(Failure::UnexpectedContentType,
               u"The response of %1 has %2, not one of %3"_s.arg(d->operation, shown,
                                                                 mediaTypes.join(u", "_s)));
    return false;
}

} // namespace Velmora
