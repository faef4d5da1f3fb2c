/*
 * Runs a small HTTP server inside the test process that records requests and answers them through
 * a replaceable handler. Incoming bytes collect in a buffer per connection, and
 * readFromConnection() drives a state machine over it: parseHead() reads the request line and
 * headers, consumeBody() takes the body by length or by chunks, and finishRequest() records the
 * request, calls the handler and acts on its answer. The connection then returns to the head state
 * and can carry another request, unless the answer stalled it. Everything depends on the event
 * loop of the server's thread.
 */
#include "testhttpserver.h"

#include <QtCore/qelapsedtimer.h>
#include <QtNetwork/qhostaddress.h>
#include <QtNetwork/qtcpserver.h>
#include <QtNetwork/qtcpsocket.h>
#include <QtTest/qtest.h>

namespace VelmoraTest {

namespace {

bool namesEqual(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// Returns the first match, or a null array when there is none; hasHeader() tells an absent header
// from an empty one.
QByteArray HttpRequest::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (namesEqual(key, name))
            return value;
    }
    return {};
}

QList<QByteArray> HttpRequest::headerValues(QByteArrayView name) const
{
    QList<QByteArray> values;
    for (const auto &[key, value] : headers) {
        if (namesEqual(key, name))
            values.append(value);
    }
    return values;
}

bool HttpRequest::hasHeader(QByteArrayView name) const
{
    for (const auto &entry : headers) {
        if (namesEqual(entry.first, name))
            return true;
    }
    return false;
}

QByteArray HttpRequest::path() const
{
    // The split is at the first question mark: "/a?b=1?c" has the path "/a" and the query "b=1?c".
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? target : target.left(mark);
}

QByteArray HttpRequest::query() const
{
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? QByteArray() : target.mid(mark + 1);
}

HttpResponse HttpResponse::ok(const QByteArray &body, const QByteArray &contentType)
{
    HttpResponse response;
    response.body = body;
    // An empty content type leaves the header out altogether rather than sending it without a
    // value.
    if (!contentType.isEmpty())
        response.headers.append({ "Content-Type", contentType });
    return response;
}

HttpResponse HttpResponse::withStatus(int status, const QByteArray &reason, const QByteArray &body)
{
    HttpResponse response;
    response.status = status;
    response.reason = reason;
    response.body = body;
    return response;
}

// Only the action counts here; finishRequest() does not look at status, headers or body for it.
HttpResponse HttpResponse::dropConnection()
{
    HttpResponse response;
    response.action = Action::DropConnection;
    return response;
}

HttpResponse HttpResponse::neverRespond()
{
    HttpResponse response;
    response.action = Action::NeverRespond;
    return response;
}

struct TestHttpServer::Connection
{
    // A request goes from Head to Body, or to ChunkSize, ChunkData and ChunkDataEnd in turn until
    // a chunk of size 0 leads to Trailer. Both ways end back in Head. Stalled is final: buffered
    // input is no longer parsed.
    enum class State { Head, Body, ChunkSize, ChunkData, ChunkDataEnd, Trailer, Stalled };

    QTcpSocket *socket = nullptr;
    QByteArray buffer;
    State state = State::Head;
    HttpRequest request;
    qint64 remaining = 0; // body or chunk bytes still expected
};

// The default handler answers 200 with an empty body, so the server is usable before setHandler()
// is called.
TestHttpServer::TestHttpServer(QObject *parent)
    : QObject(parent),
      m_server(new QTcpServer(this)),
      m_handler([](const HttpRequest &) { return HttpResponse::ok(); })
{
    connect(m_server, &QTcpServer::newConnection, this, &TestHttpServer::acceptConnections);
}

TestHttpServer::~TestHttpServer()
{
    stop();
}

bool TestHttpServer::start()
{
    // Port 0 lets the system pick a free port, which port() reports afterwards. A second call
    // while listening keeps the current port and succeeds.
    return m_server->isListening() || m_server->listen(QHostAddress::LocalHost, 0);
}

void TestHttpServer::stop()
{
    m_server->close();
    // The copy keeps the connections alive while their sockets are aborted. Signals are
    // disconnected first, so that abort() does not lead into removeConnection() as well.
    const auto connections = m_connections;
    m_connections.clear();
    for (const auto &connection : connections) {
        connection->socket->disconnect(this);
        connection->socket->abort();
        connection->socket->deleteLater();
    }
}

bool TestHttpServer::isListening() const
{
    return m_server->isListening();
}

quint16 TestHttpServer::port() const
{
    return m_server->serverPort();
}

QUrl TestHttpServer::url(const QString &pathAndQuery) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(pathAndQuery));
}

void TestHttpServer::setHandler(Handler handler)
{
    m_handler = std::move(handler);
}

void TestHttpServer::setResponse(const HttpResponse &response)
{
    m_handler = [response](const HttpRequest &) { return response; };
}

// With false, body bytes are still counted in bodySize and totalBodyBytes() but not stored, which
// keeps large uploads out of memory. It takes effect for bytes consumed from now on.
void TestHttpServer::setKeepBodies(bool keep)
{
    m_keepBodies = keep;
}

QList<HttpRequest> TestHttpServer::requests() const
{
    return m_requests;
}

HttpRequest TestHttpServer::lastRequest() const
{
    // Gives a default request, with an empty method and target, when nothing has been recorded.
    return m_requests.isEmpty() ? HttpRequest() : m_requests.constLast();
}

void TestHttpServer::clearRequests()
{
    m_requests.clear();
    m_totalBodyBytes = 0;
}

qint64 TestHttpServer::totalBodyBytes() const
{
    return m_totalBodyBytes;
}

// Waits for the total recorded since the last clearRequests(), not for count further requests.
// qWait() keeps the event loop running, which a server in the same thread needs to receive
// anything at all. The final comparison also accepts a request that arrived during the last wait.
bool TestHttpServer::waitForRequests(qsizetype count, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (m_requests.size() < count && timer.elapsed() < timeoutMs)
        QTest::qWait(5);
    return m_requests.size() >= count;
}

void TestHttpServer::acceptConnections()
{
    // One newConnection signal may stand for several waiting sockets, so the queue is drained.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        m_connections.append(connection);
        // The handler holds the connection while it reads: a response that
        // drops the connection removes it from the list meanwhile.
        const std::weak_ptr<Connection> weak = connection;
        connect(socket, &QTcpSocket::readyRead, this, [this, weak] {
            if (const std::shared_ptr<Connection> alive = weak.lock())
                readFromConnection(alive.get());
        });
        connect(socket, &QTcpSocket::disconnected, this,
                [this, socket] { removeConnection(socket); });
    }
}

void TestHttpServer::readFromConnection(Connection *connection)
{
    // A read may hold part of a request or several. The loop takes one step at a time until a step
    // reports that it needs more input; the remainder stays in the buffer for the next readyRead.
    connection->buffer.append(connection->socket->readAll());
    bool progress = true;
    while (progress && connection->state != Connection::State::Stalled) {
        if (connection->state == Connection::State::Head)
            progress = parseHead(connection);
        else
            progress = consumeBody(connection);
    }
}

bool TestHttpServer::parseHead(Connection *connection)
{
    // Nothing is consumed before the blank line has arrived, so a head split over several reads is
    // parsed once, as a whole.
    const qsizetype end = connection->buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    const QList<QByteArray> lines = connection->buffer.left(end).split('\n');
    connection->buffer.remove(0, end + 4);

    HttpRequest request;
    // value() yields an empty array for a missing field, so a short request line gives empty
    // members instead of an index out of range.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    request.version = requestLine.value(2);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({ line.left(colon).trimmed(), line.mid(colon + 1).trimmed() });
    }
    connection->request = request;
    // Chunked encoding takes precedence over a Content-Length sent along with it.
    if (request.header("Transfer-Encoding").toLower().contains("chunked")) {
        connection->state = Connection::State::ChunkSize;
    } else {
        // A missing Content-Length converts to 0. The request is then complete without further
        // input, and returning true lets the loop reach consumeBody() even with an empty buffer.
        connection->remaining = request.header("Content-Length").toLongLong();
        connection->state = Connection::State::Body;
    }
    return true;
}

bool TestHttpServer::consumeBody(Connection *connection)
{
    using State = Connection::State;
    QByteArray &buffer = connection->buffer;
    HttpRequest &request = connection->request;
    // Moves count bytes from the buffer to the request. Callers limit count to both the buffer
    // size and remaining, so bytes of the next chunk or request stay untouched.
    auto take = [&](qint64 count) {
        request.bodySize += count;
        m_totalBodyBytes += count;
        if (m_keepBodies)
            request.body.append(buffer.constData(), count);
        buffer.remove(0, count);
        connection->remaining -= count;
    };

    switch (connection->state) {
    case State::Body:
        if (connection->remaining > 0) {
            // With a Content-Length of 10 and 4 bytes buffered, this takes 4 and leaves 6; the
            // next step finds the buffer empty and waits.
            const qint64 count = qMin<qint64>(connection->remaining, buffer.size());
            if (count == 0)
                return false;
            take(count);
        }
        if (connection->remaining == 0)
            finishRequest(connection);
        return true;
    case State::ChunkSize: {
        const qsizetype eol = buffer.indexOf("\r\n");
        if (eol < 0)
            return false;
        // Drops a chunk extension after the semicolon: "1a;x=1" leaves "1a", a chunk of 26 bytes.
        const QByteArray sizeText = buffer.left(eol).split(';').value(0).trimmed();
        buffer.remove(0, eol + 2);
        connection->remaining = sizeText.toLongLong(nullptr, 16);
        connection->state = connection->remaining == 0 ? State::Trailer : State::ChunkData;
        return true;
    }
    case State::ChunkData: {
        const qint64 count = qMin<qint64>(connection->remaining, buffer.size());
        if (count == 0)
            return false;
        take(count);
        if (connection->remaining == 0)
            connection->state = State::ChunkDataEnd;
        return true;
    }
    // The line break that closes a chunk is not part of the body, so it is removed without take(),
    // once both of its bytes are there.
    case State::ChunkDataEnd:
        if (buffer.size() < 2)
            return false;
        buffer.remove(0, 2);
        connection->state = State::ChunkSize;
        return true;
    // Trailer lines are discarded one by one; an empty line, with eol at 0, completes the request.
    case State::Trailer: {
        const qsizetype eol = buffer.indexOf("\r\n");
        if (eol < 0)
            return false;
        buffer.remove(0, eol + 2);
        if (eol == 0)
            finishRequest(connection);
        return true;
    }
    case State::Head:
    case State::Stalled:
        break;
    }
    return false;
}

void TestHttpServer::finishRequest(Connection *connection)
{
    // The connection is made ready for the next request before the handler runs; the stalling
    // actions below overwrite that state. Recording comes first too, so a handler that calls
    // requests() finds the current one there.
    const HttpRequest request = connection->request;
    connection->request = HttpRequest();
    connection->state = Connection::State::Head;
    m_requests.append(request);

    const HttpResponse response = m_handler(request);
    QTcpSocket *socket = connection->socket;
    switch (response.action) {
    case HttpResponse::Action::DropConnection:
        // Set before abort(), which emits disconnected at once and removes the connection from the
        // list. The reading loop then stops at this state, on a connection its caller still holds.
        connection->state = Connection::State::Stalled;
        socket->abort();
        break;
    case HttpResponse::Action::NeverRespond:
        connection->state = Connection::State::Stalled;
        break;
    case HttpResponse::Action::Respond: {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + response.reason
                          + "\r\n";
        bool hasLength = false;
        for (const auto &[name, value] : response.headers) {
            // A length given by the handler is sent as it stands, even if it differs from the
            // body; otherwise the real size is added.
            hasLength = hasLength || namesEqual(name, "Content-Length");
            head += name + ": " + value + "\r\n";
        }
        if (!hasLength)
            head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        head += "\r\n";
        socket->write(head);
        // A HEAD request gets the headers, including the length, but no body, which the client
        // would take for the start of the next response.
        if (request.method != "HEAD")
            socket->write(response.body);
        break;
    }
    }
    // Emitted for dropped and unanswered requests too, after the action has been carried out.
    emit requestReceived();
}

void TestHttpServer::removeConnection(QTcpSocket *socket)
{
    m_connections.removeIf(
            [socket](const auto &connection) { return connection->socket == socket; });
    // Deletion is deferred because this runs inside a signal of the same socket.
    socket->deleteLater();
}

} // namespace VelmoraTest
