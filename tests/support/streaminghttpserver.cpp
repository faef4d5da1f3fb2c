/*
 * Serves HTTP responses whose body leaves in controlled pieces. accept() ties a Connection to each
 * socket; readRequest() waits for the end of the request head, asks the handler for a
 * StreamedResponse and writes its head; pump() then sends pieces until the socket holds enough, a
 * pause starts or the body ends. Later bytesWritten or the pause timer calls pump() again, which
 * goes on from the position stored in the Connection. It all runs on signals, so the server's
 * thread needs a running event loop.
 */
#include "streaminghttpserver.h"

#include <QtCore/qtimer.h>
#include <QtNetwork/qhostaddress.h>
#include <QtNetwork/qtcpserver.h>
#include <QtNetwork/qtcpsocket.h>

namespace VelmoraTest {

namespace {

// Bytes the server lets wait in a socket before it writes more.
constexpr qint64 PendingLimit = 4 * 1024 * 1024;

} // namespace

// Counts the payload without chunk framing: pieces of 3 and 5 bytes with repeat 4 give 32.
qint64 StreamedResponse::bodySize() const
{
    qint64 size = 0;
    for (const QByteArray &piece : pieces)
        size += piece.size();
    return size * repeat;
}

struct StreamingHttpServer::Connection
{
    QTcpSocket *socket = nullptr;
    QByteArray buffer;
    StreamedResponse response;
    qint64 round = 0;
    qsizetype next = 0;
    // Set from the response head until finishBody(); while it is false, pump() does nothing.
    bool sending = false;
    bool waiting = false; // a pause timer is pending
    // The socket may outlive the connection by a moment (it is deleted
    // later), so a pause timer must not reach a connection that is gone.
    std::weak_ptr<Connection> self;
};

StreamingHttpServer::StreamingHttpServer(QObject *parent)
    : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &StreamingHttpServer::accept);
}

StreamingHttpServer::~StreamingHttpServer()
{
    stop();
}

bool StreamingHttpServer::start()
{
    return m_server->isListening() || m_server->listen(QHostAddress::LocalHost, 0);
}

void StreamingHttpServer::stop()
{
    m_server->close();
    const auto connections = m_connections;
    m_connections.clear();
    for (const auto &connection : connections) {
        // Disconnecting before abort() keeps the disconnected handler from running here and
        // scheduling the same deletion a second time.
        connection->socket->disconnect(this);
        connection->socket->abort();
        connection->socket->deleteLater();
    }
}

quint16 StreamingHttpServer::port() const
{
    return m_server->serverPort();
}

QUrl StreamingHttpServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void StreamingHttpServer::setHandler(Handler handler)
{
    m_handler = std::move(handler);
}

void StreamingHttpServer::setResponse(const StreamedResponse &response)
{
    m_handler = [response](const QByteArray &) { return response; };
}

void StreamingHttpServer::accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        connection->self = connection;
        m_connections.append(connection);
        Connection *raw = connection.get();
        connect(socket, &QTcpSocket::readyRead, this, [this, raw] { readRequest(raw); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, raw] {
            // Without this check, the bytes of the piece just sent would start the next one and
            // cut the pause short.
            if (!raw->waiting)
                pump(raw);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The list holds the lasting reference, so removal ends the Connection and a pause
            // timer still pending finds its weak pointer empty.
            m_connections.removeIf([socket](const auto &c) { return c->socket == socket; });
            socket->deleteLater();
        });
    }
}

void StreamingHttpServer::readRequest(Connection *connection)
{
    connection->buffer.append(connection->socket->readAll());
    // Bytes that arrive during a response are buffered but not parsed, so they cannot reset its
    // position.
    if (connection->sending)
        return;
    const qsizetype end = connection->buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QByteArray line = connection->buffer.left(connection->buffer.indexOf("\r\n"));
    connection->buffer.remove(0, end + 4);
    const QByteArray target = line.split(' ').value(1);
    connection->response = m_handler ? m_handler(target) : StreamedResponse();
    connection->round = 0;
    connection->next = 0;
    connection->sending = true;

    const StreamedResponse &response = connection->response;
    QByteArray head
            = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + response.reason + "\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    head += "Connection: close\r\n";
    if (response.chunked) {
        head += "Transfer-Encoding: chunked\r\n";
    } else {
        // An announced length, even 0, goes out as given. One larger than the pieces leaves the
        // client with an unfinished body when the connection closes.
        const qint64 length
                = response.announcedLength >= 0 ? response.announcedLength : response.bodySize();
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    }
    head += "\r\n";
    connection->socket->write(head);
    pump(connection);
}

void StreamingHttpServer::pump(Connection *connection)
{
    const StreamedResponse &response = connection->response;
    // Keeps memory use bounded for huge bodies: writing stops at the limit and resumes from
    // bytesWritten once the socket has drained.
    while (connection->sending && connection->socket->bytesToWrite() < PendingLimit) {
        if (connection->next == response.pieces.size()) {
            connection->next = 0;
            ++connection->round;
        }
        // With two pieces and repeat 3, round reaches 3 after six writes and the body ends. The
        // test for an empty list guards at() below when repeat is above 1.
        if (connection->round >= response.repeat || response.pieces.isEmpty()) {
            finishBody(connection);
            return;
        }
        writePiece(connection, response.pieces.at(connection->next++));
        if (response.pauseMs > 0) {
            // flush() may signal bytesWritten at once: the pause must
            // already be in force then.
            connection->waiting = true;
            connection->socket->flush();
            QTimer::singleShot(response.pauseMs, connection->socket,
                               [this, weak = connection->self] {
                                   if (const auto alive = weak.lock()) {
                                       alive->waiting = false;
                                       pump(alive.get());
                                   }
                               });
            return;
        }
    }
}

void StreamingHttpServer::writePiece(Connection *connection, const QByteArray &piece)
{
    // Sent as a chunk, an empty piece would read "0", the mark that ends a chunked body.
    if (piece.isEmpty())
        return;
    // Chunk sizes are hexadecimal: a piece of 26 bytes is announced as "1a".
    if (connection->response.chunked)
        connection->socket->write(QByteArray::number(piece.size(), 16) + "\r\n");
    connection->socket->write(piece);
    if (connection->response.chunked)
        connection->socket->write("\r\n");
}

void StreamingHttpServer::finishBody(Connection *connection)
{
    // Must be cleared first: bytesWritten still fires while the rest drains, and pump() would
    // otherwise finish the body again.
    connection->sending = false;
    if (connection->response.chunked && !connection->response.closeEarly)
        connection->socket->write("0\r\n\r\n");
    // Closes after the pending bytes are written, where abort() would discard them.
    connection->socket->disconnectFromHost();
}

} // namespace VelmoraTest
