#include <Velmora/velhttpfiledownload.h>

#include "velhttpfiledownload_p.h"

#include <QtCore/qdebug.h>
#include <QtNetwork/qnetworkreply.h>

namespace Velmora {

using namespace Qt::StringLiterals;

namespace {

// Bytes taken from the reply per read call.
constexpr qsizetype ReadChunk = 256 * 1024;
// The reply's read buffer when it has none set: the network stack stops
// reading from the socket while this much waits, so a disk slower than the
// network cannot make the body pile up in memory.
constexpr qint64 DefaultReadBufferSize = 4 * 1024 * 1024;

// Room for one read, shared by the downloads of a thread: each download
// reads and writes within one call, so many downloads in flight need no
// room of their own.
QByteArray &readRoom()
{
    thread_local QByteArray room(ReadChunk, Qt::Uninitialized);
    return room;
}

} // namespace

VelHttpFileDownloadPrivate::VelHttpFileDownloadPrivate(VelHttpFileDownload *q, QNetworkReply *reply,
                                                       const QString &workingDirectory,
                                                       QMap<QString, VelHttpFileElement> *files,
                                                       qint64 maxFileSize)
    : q(q), reply(reply), workingDirectory(workingDirectory), files(files), maxFileSize(maxFileSize)
{
}

// Headers arrive before the first byte of the body, so the file can be
// named and opened before anything is written.
void VelHttpFileDownloadPrivate::start()
{
    started = true;
    const VelResponseHeaders headers = readResponseHeaders(*reply);
    if (!isReceivedAsFile(mediaTypeOf(headers.contentType))) {
        declined = true;
        return;
    }
    target = receivedFileTarget(headers, workingDirectory);
    decoder = std::make_unique<VelContentDecoder>(headers.contentEncoding, maxFileSize);
    writer = std::make_unique<VelReceivedFileWriter>(target);
    writeFailed = !writer->open();
}

void VelHttpFileDownloadPrivate::readAvailable()
{
    if (finished)
        return;
    if (!started)
        start();
    if (declined || !reply->isOpen())
        return;
    QByteArray &room = readRoom();
    qint64 count = 0;
    while ((count = reply->read(room.data(), room.size())) > 0) {
        bytesReceived += count;
        consume(QByteArrayView(room.constData(), count));
    }
}

// After a failed write or decoding, or past the size limit, the rest of
// the body is read and dropped, so that the transfer still ends normally.
void VelHttpFileDownloadPrivate::consume(QByteArrayView data)
{
    if (writeFailed || decodingFailed)
        return;
    const auto write = [this](QByteArrayView decoded) {
        if (!writer->write(decoded))
            return false;
        bytesWritten += decoded.size();
        return true;
    };
    if (decoder->feed(data, write))
        return;
    if (decoder->status() == VelContentDecoder::Status::Stopped)
        writeFailed = true;
    else
        decodingFailed = true;
}

// A broken transfer comes first, a body that does not decode next, a file
// that cannot be written last.
VelResponseOutcome VelHttpFileDownloadPrivate::finalOutcome()
{
    VelResponseOutcome result = transferOutcome(*reply);
    if (!result.isComplete())
        return result;
    if (decodingFailed || (!writeFailed && !decoder->finish())) {
        warnAboutDecodingFailure(*decoder);
        return decodingFailure(*decoder);
    }
    if (writeFailed || !writer->commit()) {
        result.status = VelResponseOutcome::FileNotWritten;
        result.reason = writer->errorString();
    }
    target = writer->target();
    return result;
}

void VelHttpFileDownloadPrivate::complete()
{
    if (finished)
        return;
    readAvailable();
    finished = true;
    QObject::disconnect(reply, nullptr, q, nullptr);
    if (!declined) {
        outcome = finalOutcome();
        writer.reset(); // an uncommitted file is removed here
        if (outcome.isComplete() || outcome.status == VelResponseOutcome::FileNotWritten) {
            file = target.element();
            if (files)
                enterReceivedFile(files, target.name, file);
        }
    }
    // With a map of its own, the download has done all that parseResponse
    // would; otherwise parseResponse is still to come and deletes the reply.
    if (files)
        reply->deleteLater();
    emit q->finished();
}

bool VelHttpFileDownloadPrivate::handOver(QMap<QString, VelHttpFileElement> *map,
                                          VelResponseOutcome &result)
{
    if (!started)
        start();
    if (declined)
        return false;
    complete();
    result = outcome;
    if (map && map != files && !file.filename().isEmpty())
        enterReceivedFile(map, target.name, file);
    return true;
}

VelHttpFileDownload::VelHttpFileDownload(QNetworkReply *reply, const QString &workingDirectory,
                                         QMap<QString, VelHttpFileElement> *files,
                                         qint64 maxFileSize)
    : QObject(reply),
      d(std::make_unique<VelHttpFileDownloadPrivate>(this, reply, workingDirectory, files,
                                                     maxFileSize))
{
}

VelHttpFileDownload::~VelHttpFileDownload() = default;

VelHttpFileDownload *VelHttpFileDownload::attach(QNetworkReply *reply,
                                                 const QString &workingDirectory,
                                                 QMap<QString, VelHttpFileElement> *files,
                                                 qint64 maxFileSize)
{
    if (!reply)
        return nullptr;
    if (VelHttpFileDownload *existing = attachedTo(reply))
        return existing;
    auto *download = new VelHttpFileDownload(reply, workingDirectory, files, maxFileSize);
    VelHttpFileDownloadPrivate *d = download->d.get();
    if (reply->readBufferSize() == 0)
        reply->setReadBufferSize(DefaultReadBufferSize);
    connect(reply, &QNetworkReply::readyRead, download, [d] { d->readAvailable(); });
    connect(reply, &QNetworkReply::finished, download, [d] { d->complete(); });
    // A reply attached late may hold bytes or have finished already; neither
    // is signalled again.
    if (reply->isFinished() || reply->bytesAvailable() > 0) {
        QMetaObject::invokeMethod(
                download,
                [d] {
                    if (d->reply->isFinished())
                        d->complete();
                    else
                        d->readAvailable();
                },
                Qt::QueuedConnection);
    }
    return download;
}

VelHttpFileDownload *VelHttpFileDownload::attachedTo(const QNetworkReply *reply)
{
    return reply ? reply->findChild<VelHttpFileDownload *>(QString(), Qt::FindDirectChildrenOnly)
                 : nullptr;
}

bool VelHttpFileDownload::isFinished() const
{
    return d->finished;
}

VelHttpRequestWorker::ResponseOutcome VelHttpFileDownload::outcome() const
{
    return d->outcome;
}

VelHttpFileElement VelHttpFileDownload::file() const
{
    return d->file;
}

QString VelHttpFileDownload::fileName() const
{
    return d->file.filename().isEmpty() ? QString() : d->target.name;
}

qint64 VelHttpFileDownload::bytesReceived() const
{
    return d->bytesReceived;
}

qint64 VelHttpFileDownload::bytesWritten() const
{
    return d->bytesWritten;
}

} // namespace Velmora
