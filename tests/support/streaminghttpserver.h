#ifndef STREAMINGHTTPSERVER_H
#define STREAMINGHTTPSERVER_H

#include "testhttpserver.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qlist.h>
#include <QtCore/qobject.h>
#include <QtCore/qurl.h>

#include <functional>
#include <memory>

QT_BEGIN_NAMESPACE
class QTcpServer;
class QTcpSocket;
QT_END_NAMESPACE

namespace VelmoraTest {

// A response sent in pieces: each piece leaves in a write of its own, so
// that the client sees the body split exactly there (with a pause between
// pieces), or as fast as the socket drains (no pause) for large bodies.
struct StreamedResponse
{
    int status = 200;
    QByteArray reason = "OK";
    HeaderList headers;
    QList<QByteArray> pieces;
    qint64 repeat = 1; // the pieces are sent this many times over
    bool chunked = false; // Transfer-Encoding: chunked, one chunk per piece
    bool closeEarly = false; // close the connection after the pieces, body unfinished
    qint64 announcedLength = -1; // Content-Length; -1: the size of the pieces
    int pauseMs = 20; // between pieces; 0 streams without pause

    qint64 bodySize() const;
};

// A small HTTP/1.1 server on 127.0.0.1 for responses that arrive in pieces:
// bodies split at chosen places, chunked bodies, connections that break off
// mid-body, and bodies far larger than memory. Requests are read up to
// their head; their bodies are ignored. Every response closes its
// connection, so that no response can run into the next.
class StreamingHttpServer : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<StreamedResponse(const QByteArray &target)>;

    explicit StreamingHttpServer(QObject *parent = nullptr);
    ~StreamingHttpServer() override;

    bool start();
    void stop();
    quint16 port() const;
    QUrl url(const QString &path) const;
    void setHandler(Handler handler);
    void setResponse(const StreamedResponse &response);

private:
    struct Connection;
    void accept();
    void readRequest(Connection *connection);
    void pump(Connection *connection);
    void writePiece(Connection *connection, const QByteArray &piece);
    void finishBody(Connection *connection);

    QTcpServer *m_server = nullptr;
    QList<std::shared_ptr<Connection>> m_connections;
    Handler m_handler;
};

} // namespace VelmoraTest

#endif // STREAMINGHTTPSERVER_H
