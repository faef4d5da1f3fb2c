#ifndef TESTHTTPSERVER_H
#define TESTHTTPSERVER_H

#include <QtCore/qbytearray.h>
#include <QtCore/qlist.h>
#include <QtCore/qobject.h>
#include <QtCore/qurl.h>

#include <functional>
#include <memory>
#include <utility>

QT_BEGIN_NAMESPACE
class QTcpServer;
class QTcpSocket;
QT_END_NAMESPACE

namespace VelmoraTest {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

// One request as the server received it.
struct HttpRequest
{
    QByteArray method;
    QByteArray target;  // the request target as sent, path and query
    QByteArray version; // "HTTP/1.1"
    HeaderList headers; // in the order received, names as sent
    QByteArray body;    // the raw body (de-chunked); empty when bodies are not kept
    qint64 bodySize = 0;

    // The first value of the header, name compared without regard to case.
    QByteArray header(QByteArrayView name) const;
    QList<QByteArray> headerValues(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
    QByteArray path() const;  // target up to "?"
    QByteArray query() const; // target after "?", without it
};

// What the server answers. Headers go out exactly as listed; a
// Content-Length is added unless one is listed.
struct HttpResponse
{
    enum class Action { Respond, DropConnection, NeverRespond };

    int status = 200;
    QByteArray reason = "OK";
    HeaderList headers;
    QByteArray body;
    Action action = Action::Respond;

    static HttpResponse ok(const QByteArray &body = {},
                           const QByteArray &contentType = "text/plain");
    static HttpResponse withStatus(int status, const QByteArray &reason,
                                   const QByteArray &body = {});
    static HttpResponse dropConnection();
    static HttpResponse neverRespond();
};

// A small HTTP/1.1 server on 127.0.0.1 with a free port, for tests that send
// real requests. It records every request and answers with what the handler
// returns (by default 200 with an empty body). Persistent connections and
// chunked request bodies are understood.
class TestHttpServer : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;

    explicit TestHttpServer(QObject *parent = nullptr);
    ~TestHttpServer() override;

    bool start();
    void stop();
    bool isListening() const;
    quint16 port() const;
    QUrl url(const QString &pathAndQuery = QString()) const;

    void setHandler(Handler handler);
    void setResponse(const HttpResponse &response);
    // When false, request bodies are counted and discarded as they arrive.
    void setKeepBodies(bool keep);

    QList<HttpRequest> requests() const;
    HttpRequest lastRequest() const;
    void clearRequests();
    qint64 totalBodyBytes() const;
    // Runs the event loop until at least count requests have arrived.
    bool waitForRequests(qsizetype count, int timeoutMs = 10000);

Q_SIGNALS:
    void requestReceived();

private:
    struct Connection;
    void acceptConnections();
    void readFromConnection(Connection *connection);
    bool parseHead(Connection *connection);
    bool consumeBody(Connection *connection);
    void finishRequest(Connection *connection);
    void removeConnection(QTcpSocket *socket);

    QTcpServer *m_server = nullptr;
    QList<std::shared_ptr<Connection>> m_connections;
    QList<HttpRequest> m_requests;
    Handler m_handler;
    bool m_keepBodies = true;
    qint64 m_totalBodyBytes = 0;
};

} // namespace VelmoraTest

#endif // TESTHTTPSERVER_H
