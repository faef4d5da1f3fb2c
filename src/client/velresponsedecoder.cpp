#include <Velmora/velresponsedecoder.h>

#include <Velmora/velhttprequestworker.h>

#include <QtNetwork/qhttpheaders.h>

using namespace Qt::StringLiterals;

namespace Velmora {

bool VelResponseDecoder::statusMatches(int status, const QString &pattern)
{
    if (pattern == "default"_L1)
        return true;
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
    if (statusMatchesAny(call.httpStatus(), emptyStatuses) && call.receivedFiles().isEmpty())
        return true;
    result = VelHttpRequestWorker::getHttpFileElement(call.receivedFiles(), QString());
    if (result.isSet())
        return true;
    call.setFailure(VelApiCall::Failure::UndecodableBody,
                    u"The response of %1 brought no file"_s.arg(call.operation()));
    return false;
}

std::optional<QString> VelResponseDecoder::errorText(const VelApiCall &call,
                                                     const QStringList &statuses)
{
    if (!isErrorStatus(call, statuses))
        return std::nullopt;
    return QString::fromUtf8(call.responseBody());
}

std::optional<QByteArray> VelResponseDecoder::errorBytes(const VelApiCall &call,
                                                         const QStringList &statuses)
{
    if (!isErrorStatus(call, statuses))
        return std::nullopt;
    return call.responseBody();
}

std::optional<QString> VelResponseDecoder::responseHeaderText(const VelApiCall &call,
                                                              const QString &name)
{
    const QHttpHeaders headers = call.responseHeaders();
    if (!headers.contains(name))
        return std::nullopt;
    return QString::fromUtf8(headers.combinedValue(name)).trimmed();
}

bool VelResponseDecoder::isEmptyResponse(const VelApiCall &call, const QStringList &emptyStatuses)
{
    return statusMatchesAny(call.httpStatus(), emptyStatuses) && call.responseBody().isEmpty();
}

bool VelResponseDecoder::isErrorStatus(const VelApiCall &call, const QStringList &statuses)
{
    const int status = call.httpStatus();
    return status != 0 && status / 100 != 2 && statusMatchesAny(status, statuses);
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
    if (!why.isEmpty())
        reason += u": "_s + why;
    call.setFailure(VelApiCall::Failure::InvalidModel, reason);
}

} // namespace Velmora
