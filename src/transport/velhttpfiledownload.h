#ifndef VELHTTPFILEDOWNLOAD_H
#define VELHTTPFILEDOWNLOAD_H

#include <Velmora/velmora_global.h>
#include <Velmora/velhttpfileelement.h>
#include <Velmora/velhttprequestworker.h>

#include <QtCore/qmap.h>
#include <QtCore/qobject.h>
#include <QtCore/qstring.h>

#include <memory>

QT_BEGIN_NAMESPACE
class QNetworkReply;
QT_END_NAMESPACE

namespace Velmora {

class VelHttpFileDownloadPrivate;

/*!
    Streams the body of a reply into a received file as it arrives.

    A file-returning operation attaches a download to its reply right after
    VelBaseApi::execute(). From then on the body goes to disk as it arrives,
    read on each readyRead() signal, with the content codings gzip and
    deflate undone incrementally; memory stays bounded by the reply's read
    buffer, whatever the size of the file. A coding the library cannot undo
    is stored as received, with the warning "Unsupported Content-Encoding:".
    Progress stays available through QNetworkReply::downloadProgress().

    When the reply finishes, the file gets the name, location, MIME type and
    temporary flag that VelHttpRequestWorker::parseResponse() would have
    given it (the same Content-Disposition rules and safety) and finished() is
    emitted. When attach() was given a files map, the map receives the entry
    parseResponse() would have made and the reply is scheduled for deletion:
    the download has done all of parseResponse()'s work. Otherwise the
    operation calls parseResponse() as for any reply; it returns an empty
    body, enters the file in its map and schedules the deletion.

    The file is written beside its final path and moved into place only
    when the transfer finished without a network error and the body decoded
    completely: a failed transfer leaves no partial file and destroys no
    earlier file of that name. outcome() says what happened.

    The decoded file may not grow past the size that attach() was given
    (VelHttpRequestWorker::DefaultMaxReceivedFileSize unless told
    otherwise), and a stack of codings such as "gzip, gzip" may not expand
    the body further than a single coding can (1032 times, past the first
    MiB): either ends the download with
    VelHttpRequestWorker::ResponseOutcome::SizeLimitExceeded and a warning,
    and the rest of the body is read and dropped. A name from
    Content-Disposition that the file system cannot take (longer than 255
    bytes, or refused when the file is moved into place) gives way to a
    random UUID.

    A multipart/form-data response is not a file: the download leaves its
    body in the reply, for VelHttpRequestWorker::parseResponse() to return.

    The download is a child of its reply and is destroyed with it; it lives
    in the reply's thread.

    \sa VelHttpRequestWorker::parseResponse()
*/
class VELMORA_EXPORT VelHttpFileDownload : public QObject
{
    Q_OBJECT

public:
    /*!
        Attaches a download to \a reply that writes its body into a file in
        \a workingDirectory; returns the download, owned by \a reply.

        When \a files is not null, it receives the file's entry when the
        reply finishes, so it must outlive the transfer, and the reply is
        scheduled for deletion then. The decoded file may hold at most
        \a maxFileSize bytes (negative for no limit). A reply that has a
        download already keeps it: that one is returned and the arguments
        are ignored. Returns null for a null \a reply.

        Attach before control returns to the event loop after
        VelBaseApi::execute(), so that no part of the body is missed.
    */
    static VelHttpFileDownload *attach(QNetworkReply *reply, const QString &workingDirectory,
                                       QMap<QString, VelHttpFileElement> *files = nullptr,
                                       qint64 maxFileSize
                                       = VelHttpRequestWorker::DefaultMaxReceivedFileSize);

    //! The download attached to \a reply, or null when there is none.
    static VelHttpFileDownload *attachedTo(const QNetworkReply *reply);

    ~VelHttpFileDownload() override;

    //! Whether the reply has finished and the download with it.
    bool isFinished() const;

    /*!
        What became of the download, known once it has finished (Complete
        before). After finished(), Complete means the file is on disk, whole.
    */
    VelHttpRequestWorker::ResponseOutcome outcome() const;

    /*!
        The received file: the element parseResponse() would have entered,
        once the reply has finished with a complete body (outcome() Complete,
        or FileNotWritten when the file could not be written); a default
        element before, after a failed transfer, or for a multipart body.
    */
    VelHttpFileElement file() const;

    //! The key of file() in the files map (a bare file name), or empty.
    QString fileName() const;

    //! The number of body bytes read from the reply, before decoding.
    qint64 bytesReceived() const;

    //! The number of decoded bytes written to the file so far.
    qint64 bytesWritten() const;

Q_SIGNALS:
    /*!
        Emitted once, when the reply has finished and the file is in place
        (or known to be missing: see outcome()).
    */
    void finished();

private:
    explicit VelHttpFileDownload(QNetworkReply *reply, const QString &workingDirectory,
                                 QMap<QString, VelHttpFileElement> *files, qint64 maxFileSize);
    Q_DISABLE_COPY_MOVE(VelHttpFileDownload)
    friend class VelHttpFileDownloadPrivate;

    std::unique_ptr<VelHttpFileDownloadPrivate> d;
};

} // namespace Velmora

#endif // VELHTTPFILEDOWNLOAD_H
