#ifndef VELRECEIVEDFILE_P_H
#define VELRECEIVEDFILE_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Velmora API. It exists for the convenience of
// the response parser and the received-file download, which share it, and
// may change from version to version without notice.
//

#include <Velmora/velhttpfileelement.h>
#include <Velmora/velhttprequestworker.h>

#include <QtCore/qbytearray.h>
#include <QtCore/qmap.h>
#include <QtCore/qfile.h>
#include <QtCore/qstring.h>

QT_BEGIN_NAMESPACE
class QNetworkReply;
QT_END_NAMESPACE

namespace Velmora {

class VelContentDecoder;

using VelResponseOutcome = VelHttpRequestWorker::ResponseOutcome;

// The three headers a received response is read by; each holds the value of
// the last entry of its name, or nothing.
struct VelResponseHeaders
{
    QByteArray contentDisposition;
    QByteArray contentType;
    QByteArray contentEncoding;
};

VelResponseHeaders readResponseHeaders(const QNetworkReply &reply);

// The Content-Type value up to its first ";", trimmed and in lower case.
QByteArray mediaTypeOf(const QByteArray &contentType);

// Whether a body of this media type becomes a received file: a
// multipart/form-data body never does.
bool isReceivedAsFile(const QByteArray &mediaType);

// Where a received file goes and how it is entered in the files map.
struct VelReceivedFileTarget
{
    QString name; // the map key: one safe path component, or a fresh UUID
    QString path; // the working directory, "/" and the name
    QString mimeType;
    bool temporary = true;

    VelHttpFileElement element() const;
};

// Names the file from Content-Disposition: the name of its parameters when
// one decodes to a safe name that the file system can take (at most
// LongestFileName bytes in the file system's encoding), else a fresh UUID;
// temporary unless the disposition is "attachment".
VelReceivedFileTarget receivedFileTarget(const VelResponseHeaders &headers,
                                         const QString &workingDirectory);

// The longest file name, in bytes, that file systems take.
constexpr qsizetype LongestFileName = 255;

// Writes a received file beside its final path, under a hidden name of its
// own, and moves it into place only on commit, so that a failed or
// abandoned write leaves any earlier file of that name as it was and no
// partial file behind. An earlier file is moved aside before the new one
// takes its name and removed after, so at every moment one of the two
// holds the name or its content. A name the file system refuses (one it
// cannot store, though the directory takes files) gives way to a fresh
// UUID on commit; target() then names the file where it is. The file is
// not forced to disk: it is written as any file a program writes.
class VelReceivedFileWriter
{
public:
    explicit VelReceivedFileWriter(const VelReceivedFileTarget &target);
    ~VelReceivedFileWriter();
    VelReceivedFileWriter(const VelReceivedFileWriter &) = delete;
    VelReceivedFileWriter &operator=(const VelReceivedFileWriter &) = delete;

    bool open();
    bool write(QByteArrayView data);
    bool commit();
    const VelReceivedFileTarget &target() const { return m_target; }
    // Says why the file was not written; empty while all is well.
    QString errorString() const { return m_error; }

private:
    bool moveIntoPlace();
    bool moveUnderFreshName();
    bool fail(const char *message, const QString &reason);

    VelReceivedFileTarget m_target;
    QFile m_part;
    QString m_error;
    bool m_created = false;
    bool m_committed = false;
};

// Enters element in files under name, replacing an earlier entry. The
// earlier element, when it named the same path as a temporary file, must not
// take the file just written with it. Copies of one element share the file,
// so entering the element a second time changes nothing.
void enterReceivedFile(QMap<QString, VelHttpFileElement> *files, const QString &name,
                       const VelHttpFileElement &element);

// Complete when the transfer ended without a network error. An HTTP error
// status is no network error here: its body arrived whole.
VelResponseOutcome transferOutcome(const QNetworkReply &reply);

// What a decoder that failed or stopped at a limit makes of a response:
// DecodingFailed, or SizeLimitExceeded for a limit, with the decoder's
// reason.
VelResponseOutcome decodingFailure(const VelContentDecoder &decoder);

// Logs a decoding failure as a caller should notice it: a warning that
// names the limit, or says why the body does not decode.
void warnAboutDecodingFailure(const VelContentDecoder &decoder);

// The smaller of two limits, where a negative one means none.
qint64 smallerLimit(qint64 a, qint64 b);

// A reply whose response has been parsed once is marked, so that a second
// parse destroys nothing.
bool markResponseParsed(QNetworkReply &reply);

} // namespace Velmora

#endif // VELRECEIVEDFILE_P_H
