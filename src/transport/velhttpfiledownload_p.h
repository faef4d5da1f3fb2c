#ifndef VELHTTPFILEDOWNLOAD_P_H
#define VELHTTPFILEDOWNLOAD_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Velmora API. It exists for the convenience of
// the received-file download and the response parser, and may change from
// version to version without notice.
//

#include <Velmora/velhttpfiledownload.h>

#include "velcontentdecoder_p.h"
#include "velreceivedfile_p.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qpointer.h>

#include <memory>

namespace Velmora {

class VelHttpFileDownloadPrivate
{
public:
    VelHttpFileDownloadPrivate(VelHttpFileDownload *q, QNetworkReply *reply,
                               const QString &workingDirectory,
                               QMap<QString, VelHttpFileElement> *files, qint64 maxFileSize);

    static VelHttpFileDownloadPrivate *get(VelHttpFileDownload *download)
    {
        return download->d.get();
    }

    void readAvailable();
    void complete();
    // For parseResponse: completes the download, enters its file in files
    // and reports its outcome. False when the download declined the body,
    // which then stays in the reply.
    bool handOver(QMap<QString, VelHttpFileElement> *files, VelResponseOutcome &result);

    VelHttpFileDownload *q = nullptr;
    QNetworkReply *reply = nullptr;
    QString workingDirectory;
    QMap<QString, VelHttpFileElement> *files = nullptr;
    qint64 maxFileSize = VelHttpRequestWorker::DefaultMaxReceivedFileSize;
    std::unique_ptr<VelContentDecoder> decoder;
    std::unique_ptr<VelReceivedFileWriter> writer;
    VelReceivedFileTarget target;
    VelResponseOutcome outcome;
    VelHttpFileElement file;
    qint64 bytesReceived = 0;
    qint64 bytesWritten = 0;
    bool started = false;
    bool declined = false;
    bool writeFailed = false;
    bool decodingFailed = false;
    bool finished = false;

private:
    void start();
    void consume(QByteArrayView data);
    VelResponseOutcome finalOutcome();
};

} // namespace Velmora

#endif // VELHTTPFILEDOWNLOAD_P_H
