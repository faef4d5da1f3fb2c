/*
 * Turns a network reply into a file on disk and an entry in a map of received files. The response
 * headers are reduced to a VelReceivedFileTarget, which a VelReceivedFileWriter copies and carries
 * through open(), write() and commit(), in that order. The commit may change the name and path, so
 * target() is to be read after it. A failure is remembered in the writer and makes later writes
 * and the commit return false. The remaining functions translate the state of a transfer or a
 * decoder into a VelResponseOutcome, combine limits and mark a reply as parsed.
 */
#include "velreceivedfile_p.h"

#include "velcontentdecoder_p.h"
#include "veldispositionfilename_p.h"

#include <QtCore/qdebug.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/quuid.h>
#include <QtCore/qvariant.h>
#include <QtNetwork/qhttpheaders.h>
#include <QtNetwork/qnetworkreply.h>

namespace Velmora {

using namespace Qt::StringLiterals;

namespace {

constexpr char ParsedProperty[] = "_velmora_response_parsed";

// Two ranges are tested because Qt's enum puts the protocol errors between the content and the
// server errors. ContentNotFoundError (404) lies in the first, InternalServerError (500) in the
// second, TimeoutError in neither.
bool isHttpStatusError(QNetworkReply::NetworkError error)
{
    // Qt raises these from the status line only once the whole body has
    // arrived; a transfer that breaks off reports a network error instead.
    return (error >= QNetworkReply::ContentAccessDenied
            && error <= QNetworkReply::UnknownContentError)
           || (error >= QNetworkReply::InternalServerError
               && error <= QNetworkReply::UnknownServerError);
}

QString freshFileName()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A hidden name in the directory of path that no received file takes: the
// names a server gives never start with "." followed by 32 hex digits.
QString sideName(const QString &path, QLatin1StringView suffix)
{
    // Staying in the directory of path keeps the later rename on one file system. For
    // "/in/rex.png" and ".part" this gives "/in/.", 32 hex digits and ".part".
    return QFileInfo(path).path() + u"/."_s + QUuid::createUuid().toString(QUuid::Id128) + suffix;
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
    // Trimming comes after the cut, so a blank before the semicolon goes too: "Text/HTML ;
    // charset=x" gives "text/html".
    return (end < 0 ? contentType : contentType.first(end)).trimmed().toLower();
}

bool isReceivedAsFile(const QByteArray &mediaType)
{
    // The comparison is exact and expects the lower case that mediaTypeOf() gives. An empty media
    // type counts as a file.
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
    // The length is measured in encoded bytes, not in characters: in UTF-8, 100 characters of
    // three bytes each make 300 bytes, past 255, and the file gets a UUID.
    const bool usable = !disposition.fileName.isEmpty()
                        && QFile::encodeName(disposition.fileName).size() <= LongestFileName;
    VelReceivedFileTarget target;
    target.name = usable ? disposition.fileName : freshFileName();
    target.path = workingDirectory + u'/' + target.name;
    target.mimeType = QString::fromUtf8(mediaTypeOf(headers.contentType));
    target.temporary = !disposition.isAttachment;
    return target;
}

VelReceivedFileWriter::VelReceivedFileWriter(const VelReceivedFileTarget &target) : m_target(target)
{
}

VelReceivedFileWriter::~VelReceivedFileWriter()
{
    // Once renamed, m_part carries the final name, so without the m_committed test this would
    // delete the delivered file.
    if (m_created && !m_committed) {
        m_part.close();
        QFile::remove(m_part.fileName());
    }
}

bool VelReceivedFileWriter::open()
{
    // moveIntoPlace() moves whatever exists under the name aside, and a directory must not be
    // moved that way.
    if (QFileInfo(m_target.path).isDir())
        return fail("Failed to create the file", u"it is a directory"_s);
    m_part.setFileName(sideName(m_target.path, ".part"_L1));
    if (!m_part.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail("Failed to create the file", m_part.errorString());
    m_created = true;
    return true;
}

bool VelReceivedFileWriter::write(QByteArrayView data)
{
    if (!m_error.isEmpty())
        return false;
    // A short write counts as a failure as well; an empty block succeeds, as 0 equals 0.
    if (m_part.write(data.data(), data.size()) == data.size())
        return true;
    return fail("Failed to write data to the file", m_part.errorString());
}

bool VelReceivedFileWriter::commit()
{
    if (!m_error.isEmpty())
        return false;
    m_part.close(); // writes out what is still buffered
    // Earlier writes may have gone no further than QFile's buffer, so a full disk can show first
    // at the close.
    if (m_part.error() != QFileDevice::NoError)
        return fail("Failed to write data to the file", m_part.errorString());
    if (!moveIntoPlace())
        return false;
    m_committed = true;
    return true;
}

// Moving the written file into place is where a name the file system
// refuses shows: the file itself cannot be created.
bool VelReceivedFileWriter::moveIntoPlace()
{
    const QFileInfo target(m_target.path);
    // exists() follows links and is false for a dangling one, so isSymLink() is asked too.
    // Otherwise the rename would meet a name that is taken, and QFile does not overwrite.
    if (!target.exists() && !target.isSymLink()) {
        if (m_part.rename(m_target.path))
            return true;
        // Kept now, because the second rename inside moveUnderFreshName() replaces the error
        // string.
        const QString reason = m_part.errorString();
        // The hidden file was created in this directory, so a fresh name
        // that works proves the name was the trouble.
        if (moveUnderFreshName())
            return true;
        return fail("Failed to create the file", reason);
    }
    const QString aside = sideName(m_target.path, ".old"_L1);
    if (!QFile::rename(m_target.path, aside))
        return fail("Failed to create the file", u"the earlier file cannot be replaced"_s);
    if (!m_part.rename(m_target.path)) {
        const QString reason = m_part.errorString();
        QFile::rename(aside, m_target.path);
        return fail("Failed to create the file", reason);
    }
    QFile::remove(aside);
    return true;
}

bool VelReceivedFileWriter::moveUnderFreshName()
{
    const QString name = freshFileName();
    const QString path = QFileInfo(m_target.path).path() + u'/' + name;
    if (!m_part.rename(path))
        return false;
    // Name and path change together: one is the map key, the other the file it stands for.
    m_target.name = name;
    m_target.path = path;
    return true;
}

bool VelReceivedFileWriter::fail(const char *message, const QString &reason)
{
    qDebug() << message << m_target.path;
    // Both arguments go in with one call, so a "%2" inside the path is not taken for a
    // placeholder.
    m_error = u"Cannot write the received file %1: %2"_s.arg(m_target.path, reason);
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
    // Asked first, because a transfer still running has no error yet and would pass for complete.
    if (!reply.isFinished()) {
        outcome.status = VelResponseOutcome::NetworkError;
        outcome.reason = u"The transfer has not finished"_s;
    } else if (reply.error() != QNetworkReply::NoError && !isHttpStatusError(reply.error())) {
        outcome.status = VelResponseOutcome::NetworkError;
        outcome.reason = reply.errorString();
    }
    return outcome;
}

VelResponseOutcome decodingFailure(const VelContentDecoder &decoder)
{
    VelResponseOutcome outcome;
    const VelContentDecoder::Status status = decoder.status();
    const bool overLimit = status == VelContentDecoder::Status::TooLarge
                           || status == VelContentDecoder::Status::TooExpanded;
    outcome.status = overLimit ? VelResponseOutcome::SizeLimitExceeded
                               : VelResponseOutcome::DecodingFailed;
    outcome.reason = decoder.errorString();
    return outcome;
}

void warnAboutDecodingFailure(const VelContentDecoder &decoder)
{
    switch (decoder.status()) {
    case VelContentDecoder::Status::TooLarge:
        qWarning() << "Decoded response body exceeds the limit of" << decoder.maxDecodedSize()
                   << "bytes";
        return;
    case VelContentDecoder::Status::TooExpanded:
        qWarning() << "Decoded response body expands further than one coding can:"
                   << decoder.errorString();
        return;
    default:
        qWarning() << "Response body does not decode:" << decoder.errorString();
        return;
    }
}

qint64 smallerLimit(qint64 a, qint64 b)
{
    // Zero is a real limit: (-1, 16) gives 16, (0, 16) gives 0, and (-1, -1) gives -1, no limit at
    // all.
    if (a < 0)
        return b;
    if (b < 0)
        return a;
    return qMin(a, b);
}

bool markResponseParsed(QNetworkReply &reply)
{
    // The mark is a dynamic property of the reply, so it lasts as long as the reply. An unset
    // property reads as false, so the first call returns true and later ones false.
    if (reply.property(ParsedProperty).toBool())
        return false;
    reply.setProperty(ParsedProperty, true);
    return true;
}

} // namespace Velmora
