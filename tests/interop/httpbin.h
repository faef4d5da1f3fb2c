#ifndef VELMORA_INTEROP_HTTPBIN_H
#define VELMORA_INTEROP_HTTPBIN_H

#include <Velmora/velbaseapi.h>
#include <Velmora/velhttpfileelement.h>

#include <QtCore/qbytearray.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qmap.h>
#include <QtCore/qstring.h>
#include <QtCore/qurl.h>
#include <QtNetwork/qhttpheaders.h>
#include <QtNetwork/qnetworkreply.h>

namespace Velmora {
class VelHttpRequestInput;
}

namespace VelmoraInterop {

// The httpbin server that the CTest fixture "httpbin" started, as its state
// directory describes it.
class Httpbin
{
public:
    Httpbin();

    bool isRunning() const { return m_port != 0; }
    // Why there is no server: httpbin cannot be imported, or the test runs
    // outside CTest and nothing started one.
    QString skipReason() const { return m_skipReason; }
    QUrl url(const QString &path = QString()) const;

private:
    quint16 m_port = 0;
    QString m_skipReason;
};

// Everything a finished reply told about one call.
struct Exchange
{
    bool finished = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;
    int status = 0;
    QHttpHeaders headers;
    QByteArray body; // after the content codings were undone
    QMap<QString, Velmora::VelHttpFileElement> files;

    // The body as the JSON object httpbin answers with.
    QJsonObject json() const;
};

// An API object with one operation, "httpbin", whose server is the httpbin
// of the fixture. call() walks the road of a generated operation: selected
// server as base URL, request built from the description with the
// factory and the compression switches, execute, callback parked under the
// reply and taken back when it has finished, response parsed. It waits for
// the reply.
class HttpbinApi : public Velmora::VelBaseApi
{
    Q_OBJECT

public:
    explicit HttpbinApi(const Httpbin &httpbin, QObject *parent = nullptr);

    Exchange call(Velmora::VelHttpRequestInput &input, bool receivesFile = false);
};

// Compact JSON text of a value, so that a comparison shows both sides; a
// scalar or undefined value is written as the only element of an array.
QByteArray jsonText(const QJsonValue &value);
// The object a JSON text holds; empty when the text is not an object.
QJsonObject jsonObject(const char *text);
// The bytes of a body that httpbin answers with as a data: URL, because it
// is not UTF-8 text; empty for any other text.
QByteArray dataUrlBytes(const QString &dataUrl);

} // namespace VelmoraInterop

#endif // VELMORA_INTEROP_HTTPBIN_H
