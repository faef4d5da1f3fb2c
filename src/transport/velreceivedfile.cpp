#include "velreceivedfile_p.h"

#include "veldispositionfilename_p.h"

#include <QtCore/qdebug.h>
#include <QtCore/quuid.h>
#include <QtCore/qvariant.h>
#include <QtNetwork/qhttpheaders.h>
#include <QtNetwork/qnetworkreply.h>

namespace Velmora {

using namespace Qt::StringLiterals;

namespace {

constexpr char ParsedProperty[] = "_velmora_response_parsed";

bool isHttpStatusError(QNetworkReply::NetworkError error)
{
    // Qt raises these from the status line only once the whole body has
    // arrived; a transfer that breaks off reports a network error instead.
    return (error >= QNetworkReply::ContentAccessDenied
            && error <= QNetworkReply::UnknownContentError)
           || (error >= QNetworkReply::InternalServerError
               && error <= QNetworkReply::UnknownServerError);
}

} // namespace

VelResponseHeaders readResponseHeaders(const QNetworkReply &reply)
{
    const QHttpHeaders headers
            = reply.rawHeaderPairs().isEmpty() ? QHttpHeaders() : reply.headers();
    VelResponseHeaders result;
    for (qsizetype i = 0; i < headers.size(); ++i) {
        const QLatin1StringView name = headers.nameAt(i);
        if (name.compare("Content-Disposition"_L1, Qt::CaseInsensitive) == 0)
            result.contentDisposition = headers.valueAt(i).toByteArray();
        else if (name.compare("Content-Type"_L1, Qt::CaseInsensitive) == 0)
            result.contentType = headers.valueAt(i).toByteArray();
        else if (name.compare("Content-Encoding"_L1, Qt::CaseInsensitive) == 0)
            result.contentEncoding = headers.valueAt(i).toByteArray();
    }
    return result;
}

QByteArray mediaTypeOf(const QByteArray &contentType)
{
    const qsizetype end = contentType.indexOf(';');
    return (end < 0 ? contentType : contentType.first(end)).trimmed().toLower();
}

bool isReceivedAsFile(const QByteArray &mediaType)
{
    return mediaType != "multipart/form-data";
}

VelHttpFileElement VelReceivedFileTarget::element() const
{
    VelHttpFileElement element(path);
    element.setMimeType(mimeType);
    element.setTemporary(temporary);
    return element;
}

VelReceivedFileTarget receivedFileTarget(const VelResponseHeaders &headers,
                                         const QString &workingDirectory)
{
    const VelContentDisposition disposition = parseContentDisposition(headers.contentDisposition);
    VelReceivedFileTarget target;
    target.name = disposition.fileName.isEmpty()
                          ? QUuid::createUuid().toString(QUuid::WithoutBraces)
                          : disposition.fileName;
    target.path = workingDirectory + u'/' + target.name;
    target.mimeType = QString::fromUtf8(mediaTypeOf(headers.contentType));
    target.temporary = !disposition.isAttachment;
    return target;
}

VelReceivedFileWriter::VelReceivedFileWriter(const QString &path) : m_file(path) { }

bool VelReceivedFileWriter::open()
{
    if (m_file.open(QIODevice::WriteOnly))
        return true;
    return fail("Failed to create the file");
}

bool VelReceivedFileWriter::write(QByteArrayView data)
{
    if (!m_error.isEmpty())
        return false;
    if (m_file.write(data.data(), data.size()) == data.size())
        return true;
    return fail("Failed to write data to the file");
}

bool VelReceivedFileWriter::commit()
{
    if (!m_error.isEmpty())
        return false;
    if (m_file.commit())
        return true;
    // Moving the written file into place is where a name the file system
    // refuses shows: the file itself cannot be created.
    return fail(m_file.error() == QFileDevice::RenameError ? "Failed to create the file"
                                                           : "Failed to write data to the file");
}

bool VelReceivedFileWriter::fail(const char *message)
{
    qDebug() << message << m_file.fileName();
    m_error = u"Cannot write the received file %1: %2"_s.arg(m_file.fileName(),
                                                             m_file.errorString());
    m_file.cancelWriting();
    return false;
}

void enterReceivedFile(QMap<QString, VelHttpFileElement> *files, const QString &name,
                       const VelHttpFileElement &element)
{
    VelHttpFileElement earlier = files->take(name);
    // When earlier shares its record with element, this detaches a copy
    // that goes at once, and element stays as it is.
    if (earlier.isTemporary() && earlier.filename() == element.filename())
        earlier.setTemporary(false);
    files->insert(name, element);
}

VelResponseOutcome transferOutcome(const QNetworkReply &reply)
{
    VelResponseOutcome outcome;
    if (!reply.isFinished()) {
        outcome.status = VelResponseOutcome::NetworkError;
        outcome.reason = u"The transfer has not finished"_s;
    } else if (reply.error() != QNetworkReply::NoError && !isHttpStatusError(reply.error())) {
        outcome.status = VelResponseOutcome::NetworkError;
        outcome.reason = reply.errorString();
    }
    return outcome;
}

bool markResponseParsed(QNetworkReply &reply)
{
    if (reply.property(ParsedProperty).toBool())
        return false;
    reply.setProperty(ParsedProperty, true);
    return true;
}

} // namespace Velmora
