#include <Velmora/velhttprequestinput.h>
#include <Velmora/velhttprequestworker.h>

#include "velcontentdecoder_p.h"
#include "velhttpfiledownload_p.h"
#include "velhttprequestinput_p.h"
#include "velreceivedfile_p.h"

#include <QtCore/qdebug.h>
#include <QtCore/qendian.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qlist.h>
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
    for (const VelHttpRequestInputPrivate::Part &part : std::as_const(d.parts))
        builder.part(part.name).setBody(part.body, {}, part.mimeType);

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

// The cookies of value (one or several name=value pairs, separated by ";")
// that current does not hold yet, joined with "; ": each pair is compared on
// its own, so that an entry of several pairs adds only the new ones.
QByteArray newCookies(const QByteArray &current, const QByteArray &value)
{
    QByteArray added;
    for (const QByteArray &item : value.split(';')) {
        const QByteArray cookie = item.trimmed();
        if (cookie.isEmpty() || containsItem(current, cookie, ";"))
            continue;
        added += added.isEmpty() ? cookie : "; " + cookie;
    }
    return added;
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
// value is empty or already one of its items; cookies are joined with "; ",
// and of an entry that holds several cookies only those not sent yet.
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
            if (isCookie) {
                const QByteArray added = newCookies(current, value);
                if (!added.isEmpty())
                    request.setRawHeader(rawName, current + "; " + added);
            } else if (!value.isEmpty() && !containsItem(current, value, ", ")) {
                request.setRawHeader(rawName, current + ", " + value);
            }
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

// The allocation for needed decoded bytes: doubled when it runs out, so
// that appending stays linear, but never past the limit (no limit when
// negative), which the decoder never lets the body pass.
qsizetype grownCapacity(qsizetype capacity, qsizetype needed, qint64 limit)
{
    qint64 grown = qMax<qint64>(needed, 2 * qint64(capacity));
    if (limit >= 0)
        grown = qMin(grown, limit);
    return qsizetype(qMax<qint64>(grown, needed));
}

// Undoes the content codings of a body held in memory into decoded, within
// the decoder's limits; false when the decoder failed or stopped. The
// allocation grows with QByteArray::reserve(), which resizes in place where
// the allocator can (large blocks are remapped, not copied), instead of
// letting append() copy into an allocation twice the size: at the limit,
// the peak is the limit, not twice it. A body without codings is taken as
// it is, once the decoder has measured it against its limit.
bool decodeInMemory(const QByteArray &body, VelContentDecoder &decoder, QByteArray &decoded)
{
    if (!decoder.decodes()) {
        if (!decoder.feed(body, [](QByteArrayView) { return true; }))
            return false;
        decoded = body;
        return true;
    }
    const qint64 limit = decoder.maxDecodedSize();
    const auto append = [&](QByteArrayView piece) {
        const qsizetype needed = decoded.size() + piece.size();
        if (needed > decoded.capacity())
            decoded.reserve(grownCapacity(qMax(decoded.capacity(), body.size()), needed, limit));
        decoded.append(piece);
        return true;
    };
    if (decoder.feed(body, append) && decoder.finish()) {
        trimExcess(decoded);
        return true;
    }
    decoded = QByteArray();
    return false;
}

// Writes a complete body as the received file and enters it in files; a
// file that cannot be written is still entered, as it always was.
void storeReceivedFile(const QByteArray &body, const VelResponseHeaders &headers,
                       const QString &workingDirectory, QMap<QString, VelHttpFileElement> *files,
                       VelResponseOutcome &outcome)
{
    VelReceivedFileWriter writer(receivedFileTarget(headers, workingDirectory));
    if (!(writer.open() && writer.write(body) && writer.commit())) {
        outcome.status = VelResponseOutcome::FileNotWritten;
        outcome.reason = writer.errorString();
    }
    enterReceivedFile(files, writer.target().name, writer.target().element());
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
    ResponseOutcome outcome;
    return parseResponse(reply, workingDirectory, files, outcome, DefaultMaxDecodedSize);
}

QByteArray VelHttpRequestWorker::parseResponse(const QRestReply &reply,
                                               const QString &workingDirectory,
                                               QMap<QString, VelHttpFileElement> *files,
                                               ResponseOutcome &outcome, qint64 maxDecodedSize,
                                               qint64 maxReceivedFileSize)
{
    outcome = ResponseOutcome();
    QNetworkReply *networkReply = reply.networkReply();
    if (!networkReply) {
        outcome.status = ResponseOutcome::NetworkError;
        outcome.reason = u"There is no network reply"_s;
        return QByteArray();
    }
    networkReply->deleteLater();
    if (!markResponseParsed(*networkReply)) {
        outcome.status = ResponseOutcome::AlreadyParsed;
        outcome.reason = u"The response of this reply has been parsed before"_s;
        return QByteArray();
    }
    if (VelHttpFileDownload *download = VelHttpFileDownload::attachedTo(networkReply)) {
        if (VelHttpFileDownloadPrivate::get(download)->handOver(files, outcome))
            return QByteArray();
    }

    const VelResponseHeaders headers = readResponseHeaders(*networkReply);
    const bool intoFile = files && isReceivedAsFile(mediaTypeOf(headers.contentType));
    // A coded body is decoded in memory, so its limit holds, and a file's
    // too when it is to become one. An uncoded body is in memory as it
    // arrived: only a file is held to a limit.
    VelContentDecoder decoder(headers.contentEncoding);
    if (decoder.decodes())
        decoder.setMaxDecodedSize(intoFile ? smallerLimit(maxDecodedSize, maxReceivedFileSize)
                                           : maxDecodedSize);
    else
        decoder.setMaxDecodedSize(intoFile ? maxReceivedFileSize : -1);
    // An aborted or timed-out reply is closed and has no body to read;
    // reading it anyway would only make Qt warn.
    const QByteArray received = networkReply->isOpen() ? networkReply->readAll() : QByteArray();
    QByteArray result;
    const bool decoded = decodeInMemory(received, decoder, result);
    // A broken transfer is what the caller needs to hear of first; its body
    // is usually cut short as well.
    outcome = transferOutcome(*networkReply);
    if (outcome.isComplete() && !decoded) {
        outcome = decodingFailure(decoder);
        warnAboutDecodingFailure(decoder);
    }
    if (intoFile && outcome.isComplete())
        storeReceivedFile(result, headers, workingDirectory, files, outcome);
    return result;
}

} // namespace Velmora
