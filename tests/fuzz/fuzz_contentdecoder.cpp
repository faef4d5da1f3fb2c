// Fuzz target for the incremental decoder of response bodies: the same body
// fed in random pieces must give the same bytes and the same verdict as fed
// at once. The first byte picks the Content-Encoding and whether the rest is
// compressed first (a valid body, which must then decode to the rest); the
// next four seed the places of the splits.

#include <QtCore/qbytearray.h>
#include <QtCore/qlogging.h>

#include "velcontentdecoder_p.h"
#include "zlibreference.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

using Velmora::VelContentDecoder;
using VelmoraTest::gzipReference;
using VelmoraTest::zlibReference;

namespace {

const char *const Codings[]
        = { "gzip",        "deflate", "gzip, deflate",  "identity", "x-unknown, gzip",
            "deflate;q=1", "",        "GZIP , identity" };

struct Decoded
{
    QByteArray bytes;
    bool complete = false;
    VelContentDecoder::Status status = VelContentDecoder::Status::Decoding;
};

template<typename Splitter>
Decoded decode(const char *coding, const QByteArray &body, Splitter nextPieceSize)
{
    VelContentDecoder decoder(coding);
    Decoded decoded;
    const auto sink = [&decoded](QByteArrayView piece) {
        decoded.bytes.append(piece);
        return true;
    };
    bool ok = true;
    for (qsizetype offset = 0; ok && offset < body.size();) {
        const qsizetype piece = qMin(nextPieceSize(), body.size() - offset);
        ok = decoder.feed(QByteArrayView(body).sliced(offset, piece), sink);
        offset += piece;
    }
    decoded.complete = ok && decoder.finish();
    decoded.status = decoder.status();
    return decoded;
}

[[noreturn]] void fail(const char *problem, const char *coding, const QByteArray &body)
{
    std::fprintf(stderr, "%s\ncoding: %s\nbody (hex): %s\n", problem, coding,
                 body.toHex().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        return true;
    }();
    Q_UNUSED(quiet);
    if (size < 5)
        return 0;
    const uint8_t control = data[0];
    const uint32_t seed = uint32_t(data[1]) | uint32_t(data[2]) << 8 | uint32_t(data[3]) << 16
                          | uint32_t(data[4]) << 24;
    const QByteArray rest(reinterpret_cast<const char *>(data + 5), qsizetype(size - 5));
    const char *coding = Codings[control % 8];
    const bool compressFirst = control & 0x08;

    QByteArray body = rest;
    if (compressFirst) {
        // As the coding names them: deflate applied last is undone first.
        if (control % 8 == 2)
            body = zlibReference(gzipReference(rest));
        else if (control % 8 == 1 || control % 8 == 5)
            body = zlibReference(rest);
        else if (control % 8 == 0 || control % 8 == 4 || control % 8 == 7)
            body = gzipReference(rest);
    }

    const Decoded whole = decode(coding, body, [&body] { return qMax<qsizetype>(body.size(), 1); });
    std::mt19937 random(seed);
    const qsizetype largest = 1 + qsizetype(seed % 64);
    const Decoded pieces
            = decode(coding, body, [&] { return 1 + qsizetype(random() % uint32_t(largest)); });
    // The guard against stacked codings weighs the output against the body
    // fed so far, so small pieces may stop a body that, fed at once, passes
    // (never the other way round), and only past the guard's floor.
    const bool stoppedSooner = pieces.status == VelContentDecoder::Status::TooExpanded
                               && whole.status != VelContentDecoder::Status::TooExpanded
                               && whole.bytes.size() > VelContentDecoder::StackExpansionFloor;
    if (!stoppedSooner && (whole.complete != pieces.complete || whole.status != pieces.status))
        fail("the verdict depends on where the body is split", coding, body);
    if (whole.complete && whole.bytes != pieces.bytes)
        fail("the decoded bytes depend on where the body is split", coding, body);
    if (compressFirst && (!whole.complete || whole.bytes != rest))
        fail("a valid body does not decode to what was compressed", coding, body);
    return 0;
}
