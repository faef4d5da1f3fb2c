#include <Velmora/velhttprequestinput.h>
#include <Velmora/velhttprequestworker.h>

#include "veldispositionfilename_p.h"
#include "velhttprequestinput_p.h"

#include <QtCore/qdebug.h>
#include <QtCore/qendian.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qlist.h>
#include <QtCore/quuid.h>
#include <QtNetwork/qformdatabuilder.h>
#include <QtNetwork/qhttpheaders.h>
#include <QtNetwork/qhttpmultipart.h>
#include <QtNetwork/qnetworkreply.h>
#include <QtNetwork/qnetworkrequestfactory.h>
#include <QtNetwork/qrestreply.h>

#include <zlib.h>

namespace Velmora {

using namespace Qt::StringLiterals;

namespace {

// Output space handed to zlib per deflate/inflate call, and the size of the
// input chunks fed to deflate.
constexpr qsizetype StepSize = 8192;
// The largest input that fits zlib's 32-bit input count.
constexpr qsizetype MaxInflatePiece = 0xFFFFFFFF;

constexpr int GzipLevel = 7;

// Returns StepSize bytes of writable room at the end of out. Writing each
// step straight into the result gives zlib exactly the output space a
// separate step buffer would, without copying it afterwards; the allocation
// grows geometrically, so appending stays linear overall.
Bytef *spareRoom(QByteArray &out)
{
    if (out.capacity() - out.size() < StepSize)
        out.reserve(qMax(out.capacity() * 2, out.size() + StepSize));
    return reinterpret_cast<Bytef *>(out.data() + out.size());
}

// Takes the bytes the last step wrote into the room of spareRoom() into out.
void keepStep(QByteArray &out, const z_stream &stream)
{
    out.resize(out.size() + StepSize - qsizetype(stream.avail_out));
}

// Releases an allocation that ended up much larger than its content.
void trimExcess(QByteArray &out)
{
    if (out.capacity() - out.size() > StepSize)
        out.squeeze();
}

Bytef *inputBytes(const char *data)
{
    return reinterpret_cast<Bytef *>(const_cast<char *>(data));
}

int deflateWindowBits(VelHttpRequestWorker::CompressionType type)
{
    switch (type) {
    case VelHttpRequestWorker::Deflate:
        return 15;
    case VelHttpRequestWorker::Gzip:
        return 15 + 16;
    default:
        return 0; // rejected by deflateInit2
    }
}

// Feeds data to deflate in chunks of StepSize and appends the output to out.
// Stops at the first error, keeping what was produced before it.
void deflateChunks(z_stream &stream, const QByteArray &data, QByteArray &out)
{
    for (qsizetype offset = 0; offset < data.size(); offset += StepSize) {
        const qsizetype chunk = qMin(data.size() - offset, StepSize);
        const int flush = offset + chunk == data.size() ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = inputBytes(data.constData() + offset);
        stream.avail_in = uInt(chunk);
        do {
            stream.next_out = spareRoom(out);
            stream.avail_out = uInt(StepSize);
            if (deflate(&stream, flush) < 0)
                return;
            keepStep(out, stream);
        } while (stream.avail_out == 0);
    }
}

// Decodes one piece of input as a stream of its own through output steps of
// exactly StepSize bytes and appends the output to out. A step that ends in
// an error with room left fails the piece; a full step that ends in an error
// is dropped and decoding goes on.
bool inflatePieceInSteps(const char *data, qsizetype size, QByteArray &out)
{
    z_stream stream = {};
    stream.next_in = inputBytes(data);
    stream.avail_in = uInt(size);
    if (inflateInit2(&stream, 15 + 32) != Z_OK)
        return false;
    do {
        stream.next_out = spareRoom(out);
        stream.avail_out = uInt(StepSize);
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (status < 0) {
            if (stream.avail_out != 0) {
                inflateEnd(&stream);
                return false;
            }
            continue;
        }
        keepStep(out, stream);
    } while (stream.avail_out == 0);
    return inflateEnd(&stream) == Z_OK;
}

enum class InflateOutcome { Decoded, Failed, NeedsSteps };

// Decodes one piece with as much output room per call as the result has,
// in whole multiples of StepSize. This gives the same result as decoding in
// single steps except for one case it cannot tell apart: a stream cut short
// whose output so far fills whole steps. In single steps, the outcome then
// depends on whether the input left after the last full step lets zlib make
// progress, so that case is reported for decoding in steps instead.
InflateOutcome inflatePieceInLargeSteps(const char *data, qsizetype size, QByteArray &out)
{
    z_stream stream = {};
    stream.next_in = inputBytes(data);
    stream.avail_in = uInt(size);
    if (inflateInit2(&stream, 15 + 32) != Z_OK)
        return InflateOutcome::Failed;
    const qsizetype start = out.size();
    int status = Z_OK;
    do {
        spareRoom(out);
        const qsizetype room = qMin<qsizetype>(out.capacity() - out.size(), 0x7FFFE000);
        const uInt step = uInt(room - room % StepSize);
        stream.next_out = reinterpret_cast<Bytef *>(out.data() + out.size());
        stream.avail_out = step;
        status = inflate(&stream, Z_NO_FLUSH);
        out.resize(out.size() + qsizetype(step - stream.avail_out));
    } while (status == Z_OK && stream.avail_out == 0);

    const bool cutShort = status == Z_BUF_ERROR || (status == Z_OK && stream.avail_in == 0);
    if (status < 0 && !cutShort) {
        inflateEnd(&stream);
        return InflateOutcome::Failed;
    }
    if (cutShort && (out.size() - start) % StepSize == 0) {
        inflateEnd(&stream);
        return InflateOutcome::NeedsSteps;
    }
    return inflateEnd(&stream) == Z_OK ? InflateOutcome::Decoded : InflateOutcome::Failed;
}

// Room to reserve for decoding data: a gzip stream names the size of its
// content (modulo 2^32) in its last four bytes. The figure only sizes the
// result ahead, so a wrong one costs a reallocation, nothing else; it is
// trusted up to a ratio that real content rarely exceeds, so that a crafted
// trailer cannot make the reservation huge.
qsizetype expectedDecodedSize(const QByteArray &data)
{
    constexpr qsizetype GzipMinimumSize = 18; // header and trailer
    constexpr qsizetype TrustedRatio = 64;
    qsizetype expected = 2 * data.size();
    if (data.size() >= GzipMinimumSize && uchar(data.at(0)) == 0x1f && uchar(data.at(1)) == 0x8b) {
        const quint32 stated = qFromLittleEndian<quint32>(data.constData() + data.size() - 4);
        expected = qMin(qsizetype(stated), TrustedRatio * data.size());
    }
    return expected + StepSize;
}

bool inflatePiece(const char *data, qsizetype size, QByteArray &out)
{
    const qsizetype start = out.size();
    switch (inflatePieceInLargeSteps(data, size, out)) {
    case InflateOutcome::Decoded:
        return true;
    case InflateOutcome::Failed:
        return false;
    case InflateOutcome::NeedsSteps:
        break;
    }
    out.truncate(start);
    return inflatePieceInSteps(data, size, out);
}

void resolveLayout(VelHttpRequestInputPrivate &d)
{
    if (d.variableLayout != VelHttpRequestInput::Unresolved)
        return;
    const bool noBody = d.httpMethod == "HEAD"_L1 || d.httpMethod == "GET"_L1;
    d.variableLayout
            = noBody ? VelHttpRequestInput::QueryString : VelHttpRequestInput::FormUrlEncoded;
}

// A URL that already carries a query gets the variables as further items.
void appendQuery(VelHttpRequestInputPrivate &d)
{
    if (d.urlQuery.isEmpty())
        return;
    d.url += d.url.contains(u'?') ? u'&' : u'?';
    d.url += d.urlQuery.query(QUrl::FullyEncoded);
}

// Opens an upload file that passes the checks, or returns null.
QFile *openUploadFile(const VelHttpFileElement &file)
{
    const QFileInfo info(file.filename());
    if (file.filename().isEmpty() || file.variableName().isEmpty() || !info.exists()
        || !info.isFile() || !info.isReadable()) {
        return nullptr;
    }
    auto device = std::make_unique<QFile>(file.filename());
    if (!device->open(QIODevice::ReadOnly)) {
        qWarning() << "Cannot open the file: " << file.filename();
        return nullptr;
    }
    return device.release();
}

// Builds the multipart body into the input. The file parts stream from open
// files owned by the multipart object; nothing is read here.
void buildMultiPart(VelHttpRequestInputPrivate &d)
{
    QFormDataBuilder builder;
    for (auto it = d.variables.cbegin(); it != d.variables.cend(); ++it)
        builder.part(it.key()).setBody(it.value().toUtf8(), {}, d.fieldHeaders.value(it.key()));

    QList<QFile *> devices;
    for (const VelHttpFileElement &file : std::as_const(d.files)) {
        QFile *device = openUploadFile(file);
        if (!device)
            continue;
        const QString mimeType
                = file.mimeType().isEmpty() ? u"application/octet-stream"_s : file.mimeType();
        builder.part(file.variableName()).setBodyDevice(device, file.requestFilename(), mimeType);
        devices.append(device);
    }

    d.multiPart = builder.buildMultiPart();
    for (QFile *device : std::as_const(devices))
        device->setParent(d.multiPart.get());
}

// Whether value is one of the items of current, split at separator and
// trimmed. Whole items are compared, so "2" is not found in "12".
// Sets the path of the request's URL to the factory's base path joined with
// the path of url, both as encoded, with one "/" between them. Qt 6.8's
// QNetworkRequestFactory joins the decoded paths instead, so an encoded
// delimiter in a path parameter ("%2F", "%3B", "%2C", ...) would reach the
// wire as the delimiter itself and name another resource; later Qt
// releases join the encoded paths as done here, which leaves their result
// unchanged.
void keepEncodedPath(QNetworkRequest &request, const QNetworkRequestFactory &factory,
                     const QString &url)
{
    const QString requestPath = QUrl(url).path(QUrl::FullyEncoded);
    if (requestPath.isEmpty())
        return;
    QString basePath = factory.baseUrl().path(QUrl::FullyEncoded);
    if (basePath.endsWith(u'/') && requestPath.startsWith(u'/'))
        basePath.chop(1);
    else if (!requestPath.startsWith(u'/') && !basePath.endsWith(u'/'))
        basePath.append(u'/');
    QUrl joined = request.url();
    joined.setPath(basePath + requestPath, QUrl::StrictMode);
    request.setUrl(joined);
}

bool containsItem(const QByteArray &current, const QByteArray &value, QByteArrayView separator)
{
    qsizetype from = 0;
    while (from <= current.size()) {
        qsizetype end = current.indexOf(separator, from);
        if (end < 0)
            end = current.size();
        if (QByteArrayView(current).sliced(from, end - from).trimmed() == value)
            return true;
        from = end + separator.size();
    }
    return false;
}

QByteArray joinCookieValues(const QList<QByteArray> &values)
{
    QByteArray joined;
    for (const QByteArray &value : values) {
        if (joined.isEmpty())
            joined = value;
        else
            joined += "; " + value;
    }
    return joined;
}

// Adds the input's headers to those the factory put on the request. A name
// the request already carries gets the input's value appended, unless the
// value is empty or already one of its items; cookies are joined with "; ".
void mergeHeaders(QNetworkRequest &request, const VelHttpRequestInputPrivate &d, bool multipart)
{
    const QHttpHeaders &headers = d.headers;
    for (qsizetype i = 0; i < headers.size(); ++i) {
        const QLatin1StringView name = headers.nameAt(i);
        const QByteArray rawName(name.data(), name.size());
        const bool isCookie = name.compare("cookie"_L1, Qt::CaseInsensitive) == 0;
        if (multipart && name.compare("content-type"_L1, Qt::CaseInsensitive) == 0)
            continue;
        if (request.hasRawHeader(name)) {
            const QByteArray value = headers.valueAt(i).toByteArray().trimmed();
            const QByteArray current = request.rawHeader(name);
            const QByteArray separator = isCookie ? "; "_ba : ", "_ba;
            if (!value.isEmpty() && !containsItem(current, value, separator))
                request.setRawHeader(rawName, current + separator + value);
        } else if (!isCookie) {
            request.setRawHeader(rawName, headers.combinedValue(name));
        } else {
            const QByteArray cookie = joinCookieValues(headers.values(name));
            if (cookie.isEmpty())
                qWarning() << "Setting an empty cookie value";
            request.setRawHeader(rawName, cookie);
        }
    }
}

void setDefaultContentType(QNetworkRequest &request, const VelHttpRequestInputPrivate &d)
{
    if (!d.headers.contains(QHttpHeaders::WellKnownHeader::ContentType)) {
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded"));
    }
}

// A multipart body is sent with the type and boundary that the network
// stack supplies; any other Content-Type would hide the boundary. Its parts
// are not compressed, so no content coding is announced for it either.
void setContentHeaders(QNetworkRequest &request, const VelHttpRequestInputPrivate &d,
                       const QByteArray &body, bool compressed)
{
    if (d.variableLayout == VelHttpRequestInput::MultipartFormData) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
    } else if (body.isEmpty()) {
        setDefaultContentType(request, d);
    } else if (!d.isFormData) {
        if (compressed)
            request.setRawHeader(QByteArrayLiteral("Content-Encoding"), QByteArrayLiteral("gzip"));
    } else if (d.variableLayout == VelHttpRequestInput::FormUrlEncoded) {
        setDefaultContentType(request, d);
    }
}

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

QNetworkRequest VelHttpRequestWorker::getNetworkRequest(VelHttpRequestInput &input,
                                                        QByteArray &body,
                                                        QNetworkRequestFactory factory,
                                                        bool responseCompressionEnabled,
                                                        bool requestCompressionEnabled)
{
    VelHttpRequestInputPrivate &d = *VelHttpRequestInputPrivate::get(input);
    body.clear();
    resolveLayout(d);
    switch (d.variableLayout) {
    case VelHttpRequestInput::QueryString:
        appendQuery(d);
        break;
    case VelHttpRequestInput::FormUrlEncoded:
        if (!d.urlQuery.isEmpty())
            body = d.urlQuery.query(QUrl::FullyEncoded).toUtf8();
        break;
    default:
        buildMultiPart(d);
        break;
    }

    bool compressed = false;
    if (!d.requestBody.isEmpty()) {
        compressed = requestCompressionEnabled && !d.isFormData;
        body = compressed ? compressData(d.requestBody, GzipLevel, Gzip) : d.requestBody;
    }

    QNetworkRequest request = factory.createRequest(d.url);
    keepEncodedPath(request, factory, d.url);
    if (request.header(QNetworkRequest::UserAgentHeader).isNull()) {
        request.setHeader(QNetworkRequest::UserAgentHeader,
                          QByteArrayLiteral("Stavrikon/6.11.1/brelm"));
    }
    mergeHeaders(request, d, d.variableLayout == VelHttpRequestInput::MultipartFormData);
    setContentHeaders(request, d, body, compressed && !body.isEmpty());
    request.setRawHeader(QByteArrayLiteral("Accept-Encoding"),
                         responseCompressionEnabled ? QByteArrayLiteral("gzip, deflate")
                                                    : QByteArrayLiteral("identity"));
    return request;
}

VelHttpFileElement VelHttpRequestWorker::getHttpFileElement(
        const QMap<QString, VelHttpFileElement> &files, const QString &key)
{
    if (files.isEmpty())
        return VelHttpFileElement();
    if (key.isEmpty())
        return files.first();
    return files.value(key);
}

QByteArray VelHttpRequestWorker::compressData(const QByteArray &data, int level,
                                              CompressionType type)
{
    if (data.isEmpty())
        return QByteArray();
    if (type == Identity)
        return data;
    level = level < 0 ? Z_DEFAULT_COMPRESSION : qMin(level, 9);

    z_stream stream = {};
    if (deflateInit2(&stream, level, Z_DEFLATED, deflateWindowBits(type), 8, Z_DEFAULT_STRATEGY)
        != Z_OK) {
        return QByteArray();
    }
    QByteArray result;
    result.reserve(qsizetype(deflateBound(&stream, uLong(data.size()))) + StepSize);
    deflateChunks(stream, data, result);
    deflateEnd(&stream);
    trimExcess(result);
    return result;
}

QByteArray VelHttpRequestWorker::decompressData(const QByteArray &data, CompressionType type)
{
    if (type != Deflate && type != Gzip)
        return data;
    if (data.size() <= 4)
        return QByteArray();

    QByteArray result;
    result.reserve(expectedDecodedSize(data));
    qsizetype offset = 0;
    while (offset < data.size()) {
        const qsizetype piece = qMin(data.size() - offset, MaxInflatePiece);
        if (!inflatePiece(data.constData() + offset, piece, result))
            return QByteArray();
        offset += piece;
    }
    trimExcess(result);
    return result;
}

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
