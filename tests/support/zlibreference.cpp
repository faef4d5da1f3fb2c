/*
 * Runs zlib over whole byte arrays in memory: compression takes a single deflate call, decoding
 * loops over a fixed buffer and accepts only a complete stream. Each call sets up and releases its
 * own z_stream, so calls share no state.
 */
#include "zlibreference.h"

#include <zlib.h>

namespace VelmoraTest {

namespace {

// zlib declares next_in without const but only reads from it. Writing through the result is fine
// for out below, which shares its data with no other array.
Bytef *bytes(const QByteArray &data)
{
    return reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
}

} // namespace

QByteArray zlibDeflate(const QByteArray &data, int level, int windowBits,
                       const QByteArray &dictionary)
{
    z_stream stream = {};
    if (deflateInit2(&stream, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return "<deflateInit2 failed>";
    if (!dictionary.isEmpty())
        deflateSetDictionary(&stream, bytes(dictionary), uInt(dictionary.size()));
    // The bound needs the initialized stream and leaves room for Z_FINISH to end in one call; the
    // unused rest is cut off afterwards.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = bytes(data);
    stream.avail_in = uInt(data.size());
    stream.next_out = bytes(out);
    stream.avail_out = uInt(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(out.size() - qsizetype(stream.avail_out));
    deflateEnd(&stream);
    return status == Z_STREAM_END ? out : "<deflate failed>";
}

QByteArray gzipReference(const QByteArray &data)
{
    return zlibDeflate(data, Z_DEFAULT_COMPRESSION, GzipWindowBits);
}

QByteArray zlibReference(const QByteArray &data)
{
    return zlibDeflate(data, Z_DEFAULT_COMPRESSION, ZlibWindowBits);
}

std::optional<QByteArray> zlibInflate(const QByteArray &stream, int windowBits)
{
    z_stream z = {};
    if (inflateInit2(&z, windowBits) != Z_OK)
        return std::nullopt;
    z.next_in = bytes(stream);
    z.avail_in = uInt(stream.size());
    QByteArray out;
    int status = Z_OK;
    // A stream that is cut short ends the loop too: without progress inflate returns Z_BUF_ERROR.
    while (status == Z_OK) {
        char buffer[65536];
        z.next_out = reinterpret_cast<Bytef *>(buffer);
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
    }
    const bool complete = status == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return complete ? std::optional<QByteArray>(out) : std::nullopt;
}

} // namespace VelmoraTest
