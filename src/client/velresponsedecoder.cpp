/*
 * Turns the response held by a call into text, a file or the content of a documented error, and
 * supplies the helpers that the header's templates for JSON and header values rely on. The decode
 * functions first let an empty response pass with the result untouched, and only then check what
 * arrived. The error readers take a const call, record no failure on it and return nullopt when
 * isErrorResponse() declines.
 */
#include <Velmora/velresponsedecoder.h>

#include <Velmora/velhttprequestworker.h>

#include "velmediatype_p.h"

#include <QtNetwork/qhttpheaders.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Velmora {

bool VelResponseDecoder::statusMatches(int status, const QString &pattern)
{
    if (pattern == "default"_L1)
        return true;
    // For "4XX" and 404, 404 / 100 is 4 and the first character reads as 4, so they match; 503
    // gives 5 and does not.
    if (pattern.size() == 3 && pattern.endsWith("XX"_L1, Qt::CaseInsensitive))
        return status / 100 == pattern.left(1).toInt();
    return pattern.toInt() == status;
}

bool VelResponseDecoder::statusMatchesAny(int status, const QStringList &patterns)
{
    for (const QString &pattern : patterns) {
        if (statusMatches(status, pattern))
            return true;
    }
    return false;
}

bool VelResponseDecoder::decodeText(VelApiCall &call, QString &result,
                                    const QStringList &mediaTypes, const QStringList &emptyStatuses)
{
    // Tested before the media type, as a response without content need not name one.
    if (isEmptyResponse(call, emptyStatuses))
        return true;
    if (!call.checkMediaType(mediaTypes))
        return false;
    result = QString::fromUtf8(call.responseBody());
    return true;
}

bool VelResponseDecoder::decodeFile(VelApiCall &call, VelHttpFileElement &result,
                                    const QStringList &emptyStatuses)
{
    // Looks at the received files, not at the body: a file that arrived despite an empty status is
    // still handed over.
    if (isEmptyStatus(call.httpStatus(), emptyStatuses) && call.receivedFiles().isEmpty())
        return true;
    // Replaces result even when no file arrived, so the caller's earlier value does not survive a
    // failure.
    result = VelHttpRequestWorker::getHttpFileElement(call.receivedFiles(), QString());
    if (result.isSet())
        return true;
    call.setFailure(VelApiCall::Failure::UndecodableBody,
                    u"The response of %1 brought no file"_s.arg(call.operation()));
    return false;
}

std::optional<QString> VelResponseDecoder::errorText(const VelApiCall &call,
                                                     const QStringList &statuses,
                                                     const QStringList &mediaTypes)
{
    if (!isErrorResponse(call, statuses, mediaTypes))
        return std::nullopt;
    // A matching error response with an empty body gives an empty string, which is not the same as
    // nullopt.
    return QString::fromUtf8(call.responseBody());
}

std::optional<QByteArray> VelResponseDecoder::errorBytes(const VelApiCall &call,
                                                         const QStringList &statuses,
                                                         const QStringList &mediaTypes)
{
    if (!isErrorResponse(call, statuses, mediaTypes))
        return std::nullopt;
    return call.responseBody();
}

std::optional<QString> VelResponseDecoder::responseHeaderText(const VelApiCall &call,
                                                              const QString &name)
{
    const QHttpHeaders headers = call.responseHeaders();
    // Keeps an absent header, which gives nullopt, apart from one that is present with an empty
    // value.
    if (!headers.contains(name))
        return std::nullopt;
    return QString::fromUtf8(headers.combinedValue(name)).trimmed();
}

bool VelResponseDecoder::isEmptyStatus(int status, const QStringList &emptyStatuses)
{
    // 204 and 205 never carry content (RFC 9110, sections 15.3.5 and
    // 15.3.6), whatever a range or default documents for them.
    return status == 204 || status == 205 || statusMatchesAny(status, emptyStatuses);
}

bool VelResponseDecoder::isEmptyResponse(const VelApiCall &call, const QStringList &emptyStatuses)
{
    // Both must hold: a 200 listed as empty that does bring a body is still converted.
    return isEmptyStatus(call.httpStatus(), emptyStatuses) && call.responseBody().isEmpty();
}

bool VelResponseDecoder::isErrorResponse(const VelApiCall &call, const QStringList &statuses,
                                         const QStringList &mediaTypes)
{
    const int status = call.httpStatus();
    // Status 0 and 2xx (201 / 100 is 2) are ruled out first, because the pattern "default" would
    // match them too.
    if (status == 0 || status / 100 == 2 || !statusMatchesAny(status, statuses))
        return false;
    const QString actual = call.responseMediaType();
    // mediaTypeMatches() compares the text exactly, so a documented "Text/Plain" has to become
    // "text/plain" first. An empty mediaTypes accepts nothing.
    return std::any_of(mediaTypes.begin(), mediaTypes.end(), [&](const QString &accepted) {
        return mediaTypeMatches(accepted.trimmed().toLower(), actual);
    });
}

void VelResponseDecoder::failNotJson(VelApiCall &call, const QString &error)
{
    call.setFailure(VelApiCall::Failure::UndecodableBody,
                    u"The response of %1 is not JSON: %2"_s.arg(call.operation(), error));
}

void VelResponseDecoder::failWrongShape(VelApiCall &call, const QString &typeName)
{
    call.setFailure(
            VelApiCall::Failure::UndecodableBody,
            u"The response of %1 does not have the shape of %2"_s.arg(call.operation(), typeName));
}

void VelResponseDecoder::failInvalidModel(VelApiCall &call, const QString &typeName,
                                          const QString &why)
{
    QString reason = u"The response of %1 is not a valid %2"_s.arg(call.operation(), typeName);
    // Without a why, the sentence ends at the type name and has no trailing colon.
    if (!why.isEmpty())
        reason += u": "_s + why;
    call.setFailure(VelApiCall::Failure::InvalidModel, reason);
}

} // namespace Velmora
