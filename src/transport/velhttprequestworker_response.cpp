#include <Velmora/velhttprequestworker.h>

#include "veldispositionfilename_p.h"

#include <QtCore/qdebug.h>
#include <QtCore/qlist.h>
#include <QtCore/quuid.h>
#include <QtNetwork/qhttpheaders.h>
#include <QtNetwork/qnetworkreply.h>
#include <QtNetwork/qrestreply.h>

using namespace Qt::StringLiterals;

namespace Velmora {

namespace {

// A header value without its parameters.
QByteArray beforeParameters(const QByteArray &value)
{
    const qsizetype end = value.indexOf(';');
    return end < 0 ? value : value.first(end);
}

// The three headers the parser reads; each holds the value of the last
// entry of its name, or nothing.
struct ResponseHeaders
{
    QByteArray contentDisposition;
    QByteArray contentType;
    QByteArray contentEncoding;
};

ResponseHeaders readHeaders(const QNetworkReply &reply)
{
    const QHttpHeaders headers
            = reply.rawHeaderPairs().isEmpty() ? QHttpHeaders() : reply.headers();
    ResponseHeaders result;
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

VelHttpRequestWorker::CompressionType compressionTypeOf(const QByteArray &coding)
{
    if (coding.isEmpty())
        return VelHttpRequestWorker::Identity;
    if (coding.compare("gzip", Qt::CaseInsensitive) == 0)
        return VelHttpRequestWorker::Gzip;
    if (coding.compare("deflate", Qt::CaseInsensitive) == 0)
        return VelHttpRequestWorker::Deflate;
    qWarning() << "Unsupported Content-Encoding:" << coding;
    return VelHttpRequestWorker::Identity;
}

// The coding applied last is undone first. A coding that cannot be undone
// stays in place; the others are still undone.
QByteArray withoutContentCodings(QByteArray body, const QByteArray &contentEncoding)
{
    const QList<QByteArray> codings = beforeParameters(contentEncoding).split(',');
    for (auto it = codings.crbegin(); it != codings.crend(); ++it) {
        const QByteArray coding = it->trimmed();
        if (coding.compare("identity", Qt::CaseInsensitive) == 0)
            continue;
        body = VelHttpRequestWorker::decompressData(body, compressionTypeOf(coding));
    }
    return body;
}

QByteArray mediaTypeOf(const QByteArray &contentType)
{
    return beforeParameters(contentType).trimmed().toLower();
}

void storeReceivedFile(const QByteArray &body, const QByteArray &mediaType,
                       const QByteArray &contentDisposition, const QString &workingDirectory,
                       QMap<QString, VelHttpFileElement> *files)
{
    const VelContentDisposition disposition = parseContentDisposition(contentDisposition);
    const QString name = disposition.fileName.isEmpty()
                                 ? QUuid::createUuid().toString(QUuid::WithoutBraces)
                                 : disposition.fileName;

    // The entry that is about to be replaced goes first: were it a temporary
    // element held only by the map, releasing it after the write would
    // remove the file just written under the same path.
    files->remove(name);

    VelHttpFileElement element(workingDirectory + u'/' + name);
    element.setMimeType(QString::fromUtf8(mediaType));
    element.setTemporary(!disposition.isAttachment);
    element.saveToLocalFile(body);
    files->insert(name, element);
}

} // namespace

QByteArray VelHttpRequestWorker::parseResponse(const QRestReply &reply,
                                               const QString &workingDirectory,
                                               QMap<QString, VelHttpFileElement> *files)
{
    QNetworkReply *networkReply = reply.networkReply();
    if (!networkReply)
        return QByteArray();

    const ResponseHeaders headers = readHeaders(*networkReply);
    // An aborted or timed-out reply is closed and has no body to read;
    // reading it anyway would only make Qt warn.
    QByteArray result = networkReply->isOpen() ? networkReply->readAll() : QByteArray();
    if (!headers.contentEncoding.isEmpty())
        result = withoutContentCodings(std::move(result), headers.contentEncoding);

    const QByteArray mediaType = mediaTypeOf(headers.contentType);
    if (files && mediaType != "multipart/form-data")
        storeReceivedFile(result, mediaType, headers.contentDisposition, workingDirectory, files);

    networkReply->deleteLater();
    return result;
}

} // namespace Velmora
