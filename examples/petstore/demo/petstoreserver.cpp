/*
 * Answers HTTP requests for a collection of pets held in memory. accept() makes one Connection per
 * socket, read() gathers bytes until takeRequest() can cut a whole request off the front, route()
 * picks a handler by path and method, and respond() writes what it returns, compressing JSON for
 * clients that take gzip. Handlers share m_pets and m_images, both keyed by pet id, and hand back
 * a Response without touching the socket. The work runs from socket signals without locks, so
 * requests on one connection are answered in the order they arrive. port() has a usable value only
 * once start() has succeeded.
 */
#include "petstoreserver.h"

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qurlquery.h>
#include <QtNetwork/qhostaddress.h>
#include <QtNetwork/qtcpserver.h>
#include <QtNetwork/qtcpsocket.h>

#include <zlib.h>

using namespace Qt::StringLiterals;

namespace PetstoreDemo {

namespace {

// Requests larger than this are refused rather than buffered.
constexpr qsizetype MaxBodySize = 64 * 1024 * 1024;
// JSON bodies shorter than this are not worth compressing.
constexpr qsizetype MinCompressedSize = 64;

// A status without a case falls through to the phrase of 501, so a handler that returns a new one
// needs an entry here: 409 would otherwise go out as "409 Not Implemented".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Content Too Large";
    case 415:
        return "Unsupported Media Type";
    default:
        return "Not Implemented";
    }
}

// windowBits 15 + 16 writes a gzip stream; 15 + 32 reads gzip or zlib.
QByteArray gzip(const QByteArray &data)
{
    // The zeroed structure matters: deflateInit2() reads the allocator fields, and null there
    // selects zlib's own allocator.
    z_stream stream = {};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY)
        != Z_OK) {
        return {};
    }
    // deflateBound() gives the largest size the output can reach in one pass, so the single
    // deflate() call below has room to finish. It depends on the settings, so it has to follow
    // deflateInit2().
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    // zlib declares next_in without const by default, but deflate() only reads the input, so the
    // cast changes nothing in data.
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const bool done = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    // Cuts the array from the worst-case bound down to the bytes written. The count is taken from
    // the stream before deflateEnd() releases it.
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return done ? out : QByteArray();
}

// Returns true only if the stream was read to its proper end. On false, out may hold the part
// decoded so far, so the caller must not use it.
bool gunzip(const QByteArray &data, QByteArray &out)
{
    z_stream stream = {};
    if (inflateInit2(&stream, 15 + 32) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    int status = Z_OK;
    char buffer[16384];
    out.clear();
    // Each round decodes at most one buffer of output. Input that stops too early leaves inflate()
    // unable to progress, which gives Z_BUF_ERROR, ends the loop and makes the result false.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        // avail_out is what inflate() left unused: with 384 bytes left of 16384, 16000 are
        // appended.
        out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        // A small body can expand enormously, so the limit is applied to the decoded size as well.
        // The test comes after the append, so out can pass the limit by up to one buffer, and it
        // overrides even a Z_STREAM_END from the same round.
        if (out.size() > MaxBodySize)
            status = Z_MEM_ERROR;
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END;
}

// A value that is not an array is written as an object, and toObject() of a string or number is
// empty, so such a value would come out as "{}". Callers pass objects and arrays.
QByteArray jsonText(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// Header values are bytes; what the server reports back stays printable
// ASCII, with anything else percent-encoded.
QByteArray headerText(const QString &text)
{
    // The listed characters stay as they are. "%" is not among them and becomes %25, so a reader
    // can decode the value exactly. A line break becomes %0D%0A and cannot end the header line.
    return QUrl::toPercentEncoding(text, " !\"#$&'()*+,/:;<=>?@[]^`{|}~");
}

// "+" has to become a space before the percent-decoding. The other way round, a "+" sent as %2B
// would turn into a space too: "a+b%2Bc" must give "a b+c".
QString decodeFormText(QByteArray text)
{
    text.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

// The items of a query or form body, split at "&" and "=" before decoding,
// so that encoded delimiters inside values survive.
QList<std::pair<QString, QByteArray>> queryItems(const QByteArray &query)
{
    // Names come back decoded but values still encoded, because findByTags() has to split its
    // value at plain commas first; callers decode values themselves. Repeated names stay separate
    // items in the order sent, so "status=available&status=pending" gives two. An item without "="
    // gets an empty value, and the empty piece in "a=1&&b=2" is skipped.
    QList<std::pair<QString, QByteArray>> items;
    for (const QByteArray &item : query.split('&')) {
        if (item.isEmpty())
            continue;
        const qsizetype equals = item.indexOf('=');
        const QByteArray name = equals < 0 ? item : item.left(equals);
        items.append({ decodeFormText(name), equals < 0 ? QByteArray() : item.mid(equals + 1) });
    }
    return items;
}

// Only the first "=" of a piece separates name from value, so later ones stay in the value. A
// piece with no "=" or with "=" at its very start is dropped, and a repeated name keeps its last
// value.
QMap<QString, QString> cookies(const QHttpHeaders &headers)
{
    QMap<QString, QString> result;
    for (const QByteArray &cookie :
         headers.combinedValue(QHttpHeaders::WellKnownHeader::Cookie).split(';')) {
        const qsizetype equals = cookie.indexOf('=');
        if (equals > 0)
            result.insert(QString::fromUtf8(cookie.left(equals).trimmed()),
                          QString::fromUtf8(cookie.mid(equals + 1).trimmed()));
    }
    return result;
}

// The parameter of a header value such as a Content-Type or a part's
// Content-Disposition, with surrounding quotes removed.
QByteArray headerParameter(QByteArrayView value, QByteArrayView name)
{
    // The views point into the list returned by split(), which lives as long as the loop. That is
    // why the match is copied on return.
    for (QByteArrayView piece : QByteArray(value).split(';')) {
        piece = piece.trimmed();
        // Asking for "=" right after the name keeps "filename" from matching "filename*=". The
        // comparison is case-sensitive, and a missing parameter gives the same empty result as an
        // empty one.
        if (piece.startsWith(name) && piece.sliced(name.size()).startsWith('=')) {
            QByteArrayView parameter = piece.sliced(name.size() + 1);
            // The size test guards against a lone quote, which both starts and ends with one and
            // would make the length below -1.
            if (parameter.size() >= 2 && parameter.startsWith('"') && parameter.endsWith('"'))
                parameter = parameter.sliced(1, parameter.size() - 2);
            return parameter.toByteArray();
        }
    }
    return {};
}

// One part of a form. An ordinary field has no fileName, and uploadImage() uses that to tell
// fields from files.
struct Part
{
    QByteArray name;
    QByteArray fileName;
    QByteArray mimeType;
    QByteArray content;
};

// Splits a multipart/form-data body into its parts.
QList<Part> multipartParts(const QByteArray &body, const QByteArray &boundary)
{
    // At the top of each round, position is at the start of a delimiter line. The part's headers
    // run from there to a blank line, and its content runs on to the next delimiter.
    QList<Part> parts;
    const QByteArray delimiter = "--" + boundary;
    qsizetype position = body.indexOf(delimiter);
    while (position >= 0) {
        const qsizetype headStart = position + delimiter.size() + 2; // CRLF after the delimiter
        // The last delimiter carries a trailing "--" and has no part after it.
        if (body.mid(position + delimiter.size(), 2) == "--")
            break;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", headStart);
        // The CRLF before a delimiter belongs to the delimiter, not to the content, so it is part
        // of the search text.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headEnd);
        // A part without a blank line or without a delimiter after it is incomplete. It is left
        // out, and the parts found before it are still returned.
        if (headEnd < 0 || next < 0)
            break;
        Part part;
        // Splitting at "\n" leaves a "\r" on the lines, which trimmed() takes off the values.
        for (const QByteArray &line : body.mid(headStart, headEnd - headStart).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                part.name = headerParameter(value, "name");
                part.fileName = headerParameter(value, "filename");
            } else if (name == "content-type") {
                part.mimeType = value;
            }
        }
        // The blank line takes four bytes: with headEnd at 60 and next at 100, the content is the
        // 36 bytes from 64.
        part.content = body.mid(headEnd + 4, next - headEnd - 4);
        parts.append(part);
        // Steps over the CRLF so that position is at the "--" again, as the loop expects.
        position = next + 2;
    }
    return parts;
}

// The body repeats the HTTP status as code, for example {"code":404,"message":"No such resource"},
// so errors from different handlers have one shape.
PetstoreServer::Response errorResponse(int status, const QString &message)
{
    PetstoreServer::Response response;
    response.status = status;
    response.headers.append(QHttpHeaders::WellKnownHeader::ContentType, "application/json"_L1);
    response.body = jsonText(QJsonObject{ { "code"_L1, status }, { "message"_L1, message } });
    return response;
}

PetstoreServer::Response jsonResponse(const QJsonValue &value)
{
    PetstoreServer::Response response;
    response.headers.append(QHttpHeaders::WellKnownHeader::ContentType, "application/json"_L1);
    response.body = jsonText(value);
    return response;
}

// toString() gives an empty string for anything but a string, so a number or an object is refused
// as well. The comparison is case-sensitive.
bool isStatus(const QJsonValue &value)
{
    static const QStringList statuses = { u"available"_s, u"pending"_s, u"sold"_s };
    return statuses.contains(value.toString());
}

// The error of a request whose credentials do not match its scheme, or none.
enum class Scheme { ApiKey, Bearer, Basic };

// The whole header value is compared, so the scheme word, its case and the single space after it
// must match exactly. A missing header reads as empty and matches no scheme.
bool authorized(const QHttpHeaders &headers, Scheme scheme)
{
    switch (scheme) {
    case Scheme::ApiKey:
        return headers.value("api_key"_L1) == PetstoreServer::ApiKey;
    case Scheme::Bearer:
        return headers.value(QHttpHeaders::WellKnownHeader::Authorization)
               == "Bearer "_ba + PetstoreServer::BearerToken.latin1();
    // The expected user name and password are joined with a colon and encoded as base64, which
    // lets the header be compared without decoding it.
    case Scheme::Basic:
        return headers.value(QHttpHeaders::WellKnownHeader::Authorization)
               == "Basic "_ba
                          + QString(PetstoreServer::Username + u':' + PetstoreServer::Password)
                                    .toUtf8()
                                    .toBase64();
    }
    return false;
}

// Only the basic scheme adds a WWW-Authenticate challenge, which tells the client which kind of
// credentials to send.
PetstoreServer::Response unauthorized(Scheme scheme)
{
    PetstoreServer::Response response = errorResponse(401, u"Missing or wrong credentials"_s);
    if (scheme == Scheme::Basic)
        response.headers.append(QHttpHeaders::WellKnownHeader::WWWAuthenticate,
                                "Basic realm=\"petstore\""_L1);
    return response;
}

// photoUrls is present though empty, the shape addPet() demands of the pets it takes. The category
// gets the same id as the pet.
QJsonObject samplePet(qint64 id, const QString &name, const QString &category,
                      const QString &status, const QStringList &tags)
{
    return QJsonObject{
        { "id"_L1, id },
        { "name"_L1, name },
        { "category"_L1, QJsonObject{ { "id"_L1, id }, { "name"_L1, category } } },
        { "photoUrls"_L1, QJsonArray() },
        { "tags"_L1, QJsonArray::fromStringList(tags) },
        { "status"_L1, status },
    };
}

} // namespace

// State of one open socket. buffer holds bytes not yet consumed, which may be a piece of a request
// or several requests in a row. The socket is not deleted with this record; accept() arranges that
// separately.
struct PetstoreServer::Connection
{
    QTcpSocket *socket = nullptr;
    QByteArray buffer;
};

PetstoreServer::PetstoreServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &PetstoreServer::accept);
    for (const QJsonObject &pet :
         { samplePet(1, u"Rex"_s, u"Dogs"_s, u"available"_s, { u"friendly"_s, u"large dog"_s }),
           samplePet(2, u"Tom"_s, u"Cats"_s, u"pending"_s, { u"independent"_s }),
           samplePet(3, u"Nemo"_s, u"Fish"_s, u"sold"_s, { u"small"_s }) }) {
        // The key comes from m_nextId while the pet's own id is given above, so the samples must
        // stay numbered 1, 2, 3 in order. The first pet added later gets 4.
        m_pets.insert(m_nextId++, pet);
    }
}

// Frees the records of connections still open. Their sockets are children of m_server and are
// deleted together with it.
PetstoreServer::~PetstoreServer()
{
    qDeleteAll(m_connections);
}

// Port 0 asks the system for a free port, so it has to be read from port() afterwards. On false,
// errorString() gives the reason.
bool PetstoreServer::start()
{
    return m_server->listen(QHostAddress::LocalHost, 0);
}

// Gives 0 while the server is not listening.
quint16 PetstoreServer::port() const
{
    return m_server->serverPort();
}

QString PetstoreServer::errorString() const
{
    return m_server->errorString();
}

void PetstoreServer::accept()
{
    // Several clients may be waiting when the slot runs, so the pending connections are taken
    // until none is left.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        auto *connection = new Connection{ socket, {} };
        m_connections.append(connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, connection] { read(connection); });
        // The record leaves the list first, so the destructor cannot delete it a second time. The
        // socket is the sender of this signal and may only be deleted later, and its pointer is
        // read from the record before that goes.
        connect(socket, &QTcpSocket::disconnected, this, [this, connection] {
            m_connections.removeOne(connection);
            connection->socket->deleteLater();
            delete connection;
        });
    }
}

void PetstoreServer::read(Connection *connection)
{
    // readyRead says nothing about request boundaries: it may bring half a request or two at once.
    // Bytes are therefore collected, and the loop below answers as many requests as are complete.
    connection->buffer.append(connection->socket->readAll());
    Request request;
    while (takeRequest(connection, request))
        respond(connection->socket, request, route(request));
}

// Cuts one whole request off the front of the buffer. While the head or body is incomplete it
// returns false and leaves the buffer alone, so the next read() parses the same head again with
// more data behind it.
bool PetstoreServer::takeRequest(Connection *connection, Request &request)
{
    QByteArray &buffer = connection->buffer;
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    // read() passes the same object for each request, and headers are appended below, so those of
    // the previous request have to be cleared.
    request = Request();
    // value() gives an empty string for a missing piece. A malformed request line thus ends up
    // with an empty path, which route() answers with 404.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    const QByteArray target = requestLine.value(1);
    // "/v2/pet/findByStatus?status=sold" gives the path before the mark and the query
    // "status=sold". Both stay percent-encoded.
    const qsizetype mark = target.indexOf('?');
    request.path = mark < 0 ? target : target.left(mark);
    request.query = mark < 0 ? QByteArray() : target.mid(mark + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        // Skips lines with no colon or with no name before it.
        if (colon > 0)
            request.headers.append(lines.at(i).left(colon).trimmed(),
                                   lines.at(i).mid(colon + 1).trimmed());
    }
    // A missing or unreadable length counts as 0, and the request then ends at its blank line.
    const qsizetype length
            = request.headers.value(QHttpHeaders::WellKnownHeader::ContentLength).toLongLong();
    // The declared length is checked before the body is buffered, and the connection is closed
    // without a response. Closing can emit disconnected at once, which deletes connection, so
    // nothing may use it afterwards.
    if (length > MaxBodySize) {
        connection->socket->disconnectFromHost();
        return false;
    }
    // The four bytes are the blank line. With headEnd at 100 and a length of 20, the request is
    // complete at 124 bytes.
    if (buffer.size() < headEnd + 4 + length)
        return false;
    request.body = buffer.mid(headEnd + 4, length);
    // Removes exactly this request. Whatever follows is the start of the next one on the same
    // connection.
    buffer.remove(0, headEnd + 4 + length);
    return true;
}

// The response is taken by value because its body and headers change when it is compressed.
void PetstoreServer::respond(QTcpSocket *socket, const Request &request, Response response)
{
    const bool json = response.headers.value(QHttpHeaders::WellKnownHeader::ContentType)
                              .startsWith("application/json");
    const QByteArray accepted
            = request.headers.combinedValue(QHttpHeaders::WellKnownHeader::AcceptEncoding);
    // Only JSON is compressed, so an image goes out as stored. A 63-byte body stays plain and a
    // 64-byte one is compressed.
    if (json && accepted.contains("gzip") && response.body.size() >= MinCompressedSize) {
        response.body = gzip(response.body);
        response.headers.append(QHttpHeaders::WellKnownHeader::ContentEncoding, "gzip"_L1);
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
                      + reasonPhrase(response.status) + "\r\n";
    for (qsizetype i = 0; i < response.headers.size(); ++i)
        head += QByteArray(response.headers.nameAt(i)) + ": "
                + response.headers.valueAt(i).toByteArray() + "\r\n";
    // The length has to be taken after compression, since it counts the bytes sent. It is added
    // here for every response, so a handler that set it too would send it twice.
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n";
    socket->write(head);
    // A HEAD response keeps the length but has no body. A client would take the extra bytes for
    // the start of the next response.
    if (request.method != "HEAD")
        socket->write(response.body);
}

PetstoreServer::Response PetstoreServer::route(const Request &request)
{
    // A compressed request is decoded into a copy and routed again, so handlers see only plain
    // bodies. Removing the header from the copy is what ends the recursion.
    if (request.headers.value(QHttpHeaders::WellKnownHeader::ContentEncoding) == "gzip") {
        Request decoded = request;
        decoded.headers.removeAll(QHttpHeaders::WellKnownHeader::ContentEncoding);
        if (!gunzip(request.body, decoded.body))
            return errorResponse(400, u"The gzip body does not decode"_s);
        Response response = route(decoded);
        response.headers.append("X-Received"_L1,
                                "gzip body of "_ba + QByteArray::number(request.body.size())
                                        + " bytes, " + QByteArray::number(decoded.body.size())
                                        + " bytes decoded");
        return response;
    }

    // "/v2/pet/7/image" splits into five segments, the first empty because of the leading slash.
    // "/v2/pet/" gives four with an empty last one, which is no number and ends in a 404.
    const QList<QByteArray> segments = request.path.split('/');
    // "", "v2", "pet", …
    if (segments.size() < 3 || !segments.at(0).isEmpty() || segments.at(1) != "v2"
        || segments.at(2) != "pet") {
        return errorResponse(404, u"No such resource"_s);
    }
    const QByteArray &method = request.method;
    if (segments.size() == 3)
        return method == "POST" ? addPet(request) : errorResponse(405, u"Use POST"_s);
    // These names stand where an id would, so they are tested before the number is parsed. With
    // another method they fall through and get 404.
    if (segments.size() == 4 && method == "GET") {
        if (segments.at(3) == "findByStatus")
            return findByStatus(request);
        if (segments.at(3) == "findByTags")
            return findByTags(request);
        if (segments.at(3) == "search")
            return search(request);
    }

    bool isNumber = false;
    const qint64 id = segments.at(3).toLongLong(&isNumber);
    if (!isNumber)
        return errorResponse(404, u"No such resource"_s);
    // From here on, credentials are checked before the pet is looked up, so a wrong key gets 401
    // even for an id that does not exist.
    if (segments.size() == 4 && method == "GET")
        return authorized(request.headers, Scheme::ApiKey) ? getPet(id)
                                                           : unauthorized(Scheme::ApiKey);
    if (segments.size() == 4 && method == "POST")
        return authorized(request.headers, Scheme::Bearer) ? updatePet(id, request)
                                                           : unauthorized(Scheme::Bearer);
    if (segments.size() == 4 && method == "DELETE")
        return authorized(request.headers, Scheme::Basic) ? deletePet(id)
                                                          : unauthorized(Scheme::Basic);
    if (segments.size() == 5 && segments.at(4) == "uploadImage" && method == "POST")
        return authorized(request.headers, Scheme::Bearer) ? uploadImage(id, request)
                                                           : unauthorized(Scheme::Bearer);
    if (segments.size() == 5 && segments.at(4) == "image" && method == "GET")
        return authorized(request.headers, Scheme::ApiKey) ? downloadImage(id)
                                                           : unauthorized(Scheme::ApiKey);
    return errorResponse(404, u"No such resource"_s);
}

PetstoreServer::Response PetstoreServer::addPet(const Request &request)
{
    // route() calls this without checking credentials, unlike the branches that take an id, so the
    // check is made here.
    if (!authorized(request.headers, Scheme::Bearer))
        return unauthorized(Scheme::Bearer);
    if (!request.headers.value(QHttpHeaders::WellKnownHeader::ContentType)
                 .startsWith("application/json")) {
        return errorResponse(415, u"A pet is sent as application/json"_s);
    }
    // Text that is not JSON, or JSON that is not an object, gives an empty object, which then
    // fails the name test. That is why no parse error is looked at.
    QJsonObject pet = QJsonDocument::fromJson(request.body).object();
    // A status may be left out, but one that is sent has to be known.
    if (!pet.value("name"_L1).isString() || !pet.value("photoUrls"_L1).isArray()
        || (pet.contains("status"_L1) && !isStatus(pet.value("status"_L1)))) {
        return errorResponse(400, u"A pet needs a name, photoUrls and a known status"_s);
    }
    // The server's id replaces one sent by the client and equals the key used below. m_nextId only
    // grows, so the id of a deleted pet is not given out again.
    pet.insert("id"_L1, m_nextId);
    m_pets.insert(m_nextId++, pet);
    return jsonResponse(pet);
}

PetstoreServer::Response PetstoreServer::findByStatus(const Request &request) const
{
    // A query may repeat status, and a pet matches if it has one of the values. Without the
    // parameter the list is empty and so is the result. Pets come out in id order because m_pets
    // is sorted by key.
    QStringList statuses;
    for (const auto &[name, value] : queryItems(request.query)) {
        if (name == "status"_L1)
            statuses.append(decodeFormText(value));
    }
    QList<QJsonObject> found;
    for (const QJsonObject &pet : m_pets) {
        if (statuses.contains(pet.value("status"_L1).toString()))
            found.append(pet);
    }
    Response response = petList(found);
    response.headers.append("X-Received"_L1, "status: "_ba + headerText(statuses.join(", "_L1)));
    return response;
}

PetstoreServer::Response PetstoreServer::findByTags(const Request &request) const
{
    // Not exploded: one item whose value holds the tags separated by commas.
    QStringList tags;
    for (const auto &[name, value] : queryItems(request.query)) {
        if (name == "tags"_L1) {
            // The split comes before decoding, so a comma sent as %2C stays inside its tag:
            // "small%20dog,independent" gives "small dog" and "independent".
            for (const QByteArray &tag : value.split(','))
                tags.append(decodeFormText(tag));
        }
    }
    QList<QJsonObject> found;
    for (const QJsonObject &pet : m_pets) {
        const QStringList petTags = pet.value("tags"_L1).toVariant().toStringList();
        // One shared tag is enough for a pet to be listed.
        if (std::any_of(tags.cbegin(), tags.cend(),
                        [&](const QString &tag) { return petTags.contains(tag); })) {
            found.append(pet);
        }
    }
    Response response = petList(found);
    const QByteArray correlationId = request.headers.value("X-Correlation-Id"_L1).toByteArray();
    if (!correlationId.isEmpty())
        response.headers.append("X-Correlation-Id"_L1, correlationId);
    response.headers.append("X-Received"_L1, "tags: "_ba + headerText(tags.join(" | "_L1)));
    return response;
}

PetstoreServer::Response PetstoreServer::search(const Request &request) const
{
    const QMap<QString, QString> cookieJar = cookies(request.headers);
    // Only the presence of the cookie counts; its value is not looked at.
    if (!cookieJar.contains(u"session"_s))
        return errorResponse(401, u"Searching needs a session cookie"_s);

    QMap<QString, QString> filter;
    for (const auto &[name, value] : queryItems(request.query)) {
        // The seven characters "filter[" and the closing bracket are cut off: "filter[category]"
        // has 16 characters, so the 8 from position 7 remain. Names are already decoded, so
        // encoded brackets work too.
        if (name.startsWith("filter["_L1) && name.endsWith(u']'))
            filter.insert(name.mid(7, name.size() - 8), decodeFormText(value));
    }
    QList<QJsonObject> found;
    for (const QJsonObject &pet : m_pets) {
        // A pet has to match all filters, and the loop stops at the first that fails. With no
        // filter, every pet is found.
        bool matches = true;
        for (auto it = filter.cbegin(); it != filter.cend() && matches; ++it) {
            // The category is a nested object and is compared by its name. Other fields are
            // compared as strings, so a numeric one such as id reads as empty and does not match a
            // filter with text.
            if (it.key() == "category"_L1)
                matches = pet.value("category"_L1).toObject().value("name"_L1) == it.value();
            else
                matches = pet.value(it.key()).toString() == it.value();
        }
        if (matches)
            found.append(pet);
    }
    QStringList received;
    for (auto it = filter.cbegin(); it != filter.cend(); ++it)
        received.append(it.key() + u'=' + it.value());
    Response response = petList(found);
    // Cookies are reported by name only, without their values.
    response.headers.append("X-Received"_L1,
                            "filter: "_ba + headerText(received.join(", "_L1))
                                    + "; cookies: " + headerText(cookieJar.keys().join(", "_L1)));
    return response;
}

PetstoreServer::Response PetstoreServer::getPet(qint64 id) const
{
    if (!m_pets.contains(id))
        return errorResponse(404, u"Pet %1 not found"_s.arg(id));
    return jsonResponse(m_pets.value(id));
}

PetstoreServer::Response PetstoreServer::updatePet(qint64 id, const Request &request)
{
    if (!m_pets.contains(id))
        return errorResponse(404, u"Pet %1 not found"_s.arg(id));
    if (!request.headers.value(QHttpHeaders::WellKnownHeader::ContentType)
                 .startsWith("application/x-www-form-urlencoded")) {
        return errorResponse(415, u"The form is sent as application/x-www-form-urlencoded"_s);
    }
    // Changes go into a copy that is stored after the loop, so a form with one bad field leaves
    // the pet as it was.
    QJsonObject pet = m_pets.value(id);
    QStringList received;
    for (const auto &[name, value] : queryItems(request.body)) {
        const QString text = decodeFormText(value);
        // The name is used as a JSON key below, so this test is also what keeps a form from
        // setting id or other fields.
        if ((name != "name"_L1 && name != "status"_L1) || (name == "status"_L1 && !isStatus(text)))
            return errorResponse(400, u"Unknown form field or status: %1"_s.arg(name));
        pet.insert(name, text);
        received.append(name + u'=' + text);
    }
    m_pets.insert(id, pet);
    Response response = jsonResponse(pet);
    response.headers.append("X-Received"_L1, "form: "_ba + headerText(received.join(", "_L1)));
    return response;
}

PetstoreServer::Response PetstoreServer::deletePet(qint64 id)
{
    if (!m_pets.remove(id))
        return errorResponse(404, u"Pet %1 not found"_s.arg(id));
    // The image goes with the pet, so no entry is left in m_images for an id that no longer
    // exists.
    m_images.remove(id);
    Response response;
    response.status = 204;
    return response;
}

PetstoreServer::Response PetstoreServer::uploadImage(qint64 id, const Request &request)
{
    if (!m_pets.contains(id))
        return errorResponse(404, u"Pet %1 not found"_s.arg(id));
    const QByteArrayView contentType
            = request.headers.value(QHttpHeaders::WellKnownHeader::ContentType);
    const QByteArray boundary = headerParameter(contentType, "boundary");
    if (!contentType.startsWith("multipart/form-data") || boundary.isEmpty())
        return errorResponse(415, u"The image is sent as multipart/form-data"_s);

    Image image;
    QStringList received;
    for (const Part &part : multipartParts(request.body, boundary)) {
        // A file needs both this name and a file name; other parts are only reported back. If
        // there are several files, the last one is kept.
        if (part.name == "file" && !part.fileName.isEmpty()) {
            image = Image{ part.content, part.mimeType, QString::fromUtf8(part.fileName) };
            received.append(u"file (%1, %2 bytes)"_s.arg(image.fileName).arg(part.content.size()));
        } else {
            received.append(QString::fromUtf8(part.name + '=' + part.content));
        }
    }
    // Checked before anything is stored, so a form without a file changes neither the image nor
    // the pet.
    if (image.fileName.isEmpty())
        return errorResponse(400, u"The form has no file part named file"_s);
    // Replaces an earlier image of the same pet.
    m_images.insert(id, image);

    QJsonObject pet = m_pets.value(id);
    QJsonArray photoUrls = pet.value("photoUrls"_L1).toArray();
    // This path has to match the image branch of route(), because clients follow it to fetch the
    // picture.
    photoUrls.append(u"/v2/pet/%1/image"_s.arg(id));
    pet.insert("photoUrls"_L1, photoUrls);
    m_pets.insert(id, pet);
    Response response = jsonResponse(pet);
    response.headers.append("X-Received"_L1, "parts: "_ba + headerText(received.join(", "_L1)));
    return response;
}

PetstoreServer::Response PetstoreServer::downloadImage(qint64 id) const
{
    if (!m_images.contains(id))
        return errorResponse(404, u"Pet %1 has no image"_s.arg(id));
    // On a const map, operator[] returns a copy and inserts nothing; the reference keeps that copy
    // alive to the end of the method.
    const Image &image = m_images[id];
    // Both forms of the file name: a plain ASCII one for old clients, and the
    // extended one (RFC 5987) that carries the pet's name in UTF-8.
    const QString name = m_pets.value(id).value("name"_L1).toString();
    // The typographic apostrophe is not ASCII, so this name needs the extended form: for a pet
    // named Rex it is sent as Rex%E2%80%99s%20portrait.ppm.
    const QString extended = name + u"\u2019s portrait.ppm"_s;
    Response response;
    response.headers.append(QHttpHeaders::WellKnownHeader::ContentType,
                            image.mimeType.isEmpty() ? "application/octet-stream"_ba
                                                     : image.mimeType);
    response.headers.append(QHttpHeaders::WellKnownHeader::ContentDisposition,
                            "attachment; filename=\""_ba + headerText(image.fileName)
                                    + "\"; filename*=UTF-8''" + QUrl::toPercentEncoding(extended));
    response.body = image.data;
    return response;
}

// No pets give "[]", so clients of the three searches receive an array in every successful case.
PetstoreServer::Response PetstoreServer::petList(const QList<QJsonObject> &pets) const
{
    QJsonArray array;
    for (const QJsonObject &pet : pets)
        array.append(pet);
    return jsonResponse(array);
}

} // namespace PetstoreDemo
