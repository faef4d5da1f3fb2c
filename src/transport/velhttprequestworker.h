#ifndef VELHTTPREQUESTWORKER_H
#define VELHTTPREQUESTWORKER_H

#include <Velmora/velmora_global.h>
#include <Velmora/velhttpfileelement.h>

#include <QtCore/qbytearray.h>
#include <QtCore/qmap.h>
#include <QtCore/qstring.h>
#include <QtNetwork/qnetworkrequest.h>
#include <QtNetwork/qnetworkrequestfactory.h>

QT_BEGIN_NAMESPACE
class QRestReply;
QT_END_NAMESPACE

namespace Velmora {

class VelHttpRequestInput;

// The steps between a request description and the network, and back:
// building the request and its body, compressing bodies, and decoding a
// finished reply. All functions are static and reentrant.
class VELMORA_EXPORT VelHttpRequestWorker
{
public:
    enum CompressionType : int {
        Deflate = 0,
        Gzip = 1,
        Identity = 2,
    };

    VelHttpRequestWorker() = delete;

    static QNetworkRequest getNetworkRequest(VelHttpRequestInput &input, QByteArray &body,
                                             QNetworkRequestFactory factory,
                                             bool responseCompressionEnabled,
                                             bool requestCompressionEnabled);
    static VelHttpFileElement getHttpFileElement(const QMap<QString, VelHttpFileElement> &files,
                                                 const QString &key);

    static QByteArray compressData(const QByteArray &data, int level, CompressionType type);
    static QByteArray decompressData(const QByteArray &data, CompressionType type);

    static QByteArray parseResponse(const QRestReply &reply, const QString &workingDirectory,
                                    QMap<QString, VelHttpFileElement> *files);
};

} // namespace Velmora

#endif // VELHTTPREQUESTWORKER_H
