// Fuzz target for decompressData and the incremental decoder of response
// bodies. The first byte picks the format and whether the rest is a stream
// as received or data that zlib compresses first; every result is checked
// against zlib's own one-shot decoding of the same bytes.

#include <QtCore/qbytearray.h>

#include "velcontentdecoder_p.h"
#include <Velmora/velhttprequestworker.h>

#include "zlibreference.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using Velmora::VelContentDecoder;
using Velmora::VelHttpRequestWorker;

namespace {

// Decodes one stream with zlib and with the two decoders under test, and demands that they agree.
// The entry point uses the rest of the input as the stream or compresses it first, then lets zlib
// produce the expected bytes and the way the stream ended. Both checks judge their decoder by that
// one reference, so it has to exist before either runs. The ending selects the rule that applies,
// and a mismatch prints the stream and aborts.
enum class Ending { Complete, CutShort, Corrupt };

struct Reference
{
    QByteArray output;
    // Stays Corrupt unless zlib reaches the end of the stream or runs out of input, so a failed
    // setup, a data error and a missing dictionary all count as corrupt.
    Ending ending = Ending::Corrupt;
};

// zlib on its own: the whole input at once, output room grown as needed.
Reference zlibOneShot(const QByteArray &stream)
{
    Reference reference;
    z_stream z = {};
    // Adding 32 to the window bits makes zlib detect a zlib or gzip header by itself.
    if (inflateInit2(&z, 15 + 32) != Z_OK)
        return reference;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.constData()));
    z.avail_in = uInt(stream.size());
    int status = Z_OK;
    while (status == Z_OK) {
        const qsizetype before = reference.output.size();
        // Growing the array can move its bytes, so next_out is taken afresh from data() in each
        // round.
        reference.output.resize(before + 65536);
        z.next_out = reinterpret_cast<Bytef *>(reference.output.data() + before);
        z.avail_out = 65536;
        status = inflate(&z, Z_FINISH);
        reference.output.resize(before + 65536 - qsizetype(z.avail_out));
        // Z_BUF_ERROR has two causes, told apart by the room left. A cut stream that yields
        // exactly 65536 bytes fills the first round, goes round again and stops here with all the
        // new room unused.
        if (status == Z_BUF_ERROR && z.avail_out != 0)
            break; // input used up before the end of the stream
        if (status == Z_BUF_ERROR)
            status = Z_OK; // only the output room was full
    }
    inflateEnd(&z);
    if (status == Z_STREAM_END)
        reference.ending = Ending::Complete;
    else if (status == Z_BUF_ERROR)
        reference.ending = Ending::CutShort;
    return reference;
}

[[noreturn]] void fail(const char *problem, const QByteArray &input)
{
    std::fprintf(stderr, "%s\ninput (hex): %s\n", problem, input.toHex().constData());
    std::abort();
}

void checkDecompressData(const QByteArray &stream, VelHttpRequestWorker::CompressionType type,
                         const Reference &reference)
{
    const QByteArray result = VelHttpRequestWorker::decompressData(stream, type);
    // Comes before the length rule because a 3-byte body of such a type must come back whole, not
    // empty.
    if (type != VelHttpRequestWorker::Deflate && type != VelHttpRequestWorker::Gzip) {
        if (result != stream)
            fail("decompressData changed the input of a type it does not decode", stream);
        return;
    }
    if (stream.size() <= 4) {
        if (!result.isEmpty())
            fail("decompressData decoded 4 bytes or fewer", stream);
        return;
    }
    switch (reference.ending) {
    case Ending::Complete:
        if (result != reference.output)
            fail("decompressData differs from zlib on a complete stream", stream);
        break;
    // With 16384 reference bytes an empty result passes too; with 16385 only an exact match does.
    case Ending::CutShort:
        // The bytes decoded so far, unless they fill whole 8 KiB steps.
        if (result != reference.output
            && !(result.isEmpty() && reference.output.size() % 8192 == 0))
            fail("decompressData differs from zlib on a stream cut short", stream);
        break;
    case Ending::Corrupt:
        if (!result.isEmpty())
            fail("decompressData decoded a corrupt stream", stream);
        break;
    }
}

void checkDecoder(const QByteArray &stream, const Reference &reference)
{
    VelContentDecoder decoder("gzip");
    QByteArray output;
    const bool complete = decoder.feed(stream, [&output](QByteArrayView piece) {
        output.append(piece);
        return true;
    }) && decoder.finish();
    // For an empty stream zlib reports a cut one, while the decoder must call it complete, so this
    // case has to leave before the comparison below.
    if (stream.isEmpty()) {
        if (!complete || !output.isEmpty())
            fail("the decoder did not take an empty body as complete", stream);
        return;
    }
    if (complete != (reference.ending == Ending::Complete))
        fail("the decoder and zlib disagree on whether the stream is complete", stream);
    if (complete && output != reference.output)
        fail("the decoder differs from zlib on a complete stream", stream);
    if (!complete && decoder.errorString().isEmpty())
        fail("the decoder failed without saying why", stream);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t control = data[0];
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const auto type = VelHttpRequestWorker::CompressionType(control % 4);
    const bool compressFirst = control & 0x04;

    QByteArray stream = rest;
    if (compressFirst) {
        const int windowBits
                = (control & 0x08) ? VelmoraTest::GzipWindowBits : VelmoraTest::ZlibWindowBits;
        // Control 0x6D, for example, gives type 1, compresses first, picks gzip and passes 6 here;
        // high nibbles 10 to 15 wrap round to 0 to 5.
        stream = VelmoraTest::zlibDeflate(rest, (control >> 4) % 10, windowBits);
    }
    const Reference reference = zlibOneShot(stream);
    if (compressFirst && (reference.ending != Ending::Complete || reference.output != rest))
        fail("zlib does not decode its own stream", stream);

    checkDecompressData(stream, type, reference);
    checkDecoder(stream, reference);
    return 0;
}
