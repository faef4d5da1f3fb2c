/*
 * Checks compressData and decompressData of VelHttpRequestWorker against zlib, called directly or
 * through the reference helpers. Compression must give byte for byte what one deflate call gives,
 * and its streams must decode with both decoders. Decoding is pinned down by hand-made streams
 * with known results and by a comparison with steppedInflate, a plain model of the expected loop.
 * Much of the data sits around multiples of 8192 bytes, the output step of that model, because a
 * cut stream gives a different result there.
 */
#include <QtTest/QTest>

#include <Velmora/velhttprequestworker.h>

#include "sampledata.h"
#include "zlibreference.h"

#include <zlib.h>

#include <optional>

using namespace Qt::StringLiterals;
using Velmora::VelHttpRequestWorker;
using Type = VelHttpRequestWorker::CompressionType;
using VelmoraTest::GzipWindowBits;
using VelmoraTest::zlibDeflate;
using VelmoraTest::zlibInflate;
using VelmoraTest::ZlibWindowBits;

// Lets QTest store the enum in a data column and QFETCH read it back.
Q_DECLARE_METATYPE(VelHttpRequestWorker::CompressionType)

namespace {

Bytef *bytes(const QByteArray &data)
{
    return reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
}

// The decoding rules written out plainly: one inflate call per 8192 bytes of
// output through a separate buffer. decompressData must give the same result
// for every input, however it sizes its own calls.
QByteArray steppedInflate(const QByteArray &data)
{
    // Input of up to four bytes gives an empty result without being tried, even if it would decode
    // to something.
    if (data.size() <= 4)
        return QByteArray();
    z_stream stream = {};
    stream.next_in = bytes(data);
    stream.avail_in = uInt(data.size());
    // 47 is 32 + 15: zlib detects a gzip or zlib header by itself and allows a 32 KiB window. Raw
    // deflate data has neither header and fails.
    if (inflateInit2(&stream, 47) != Z_OK)
        return QByteArray();
    QByteArray out;
    do {
        char buffer[8192];
        stream.next_out = reinterpret_cast<Bytef *>(buffer);
        stream.avail_out = sizeof buffer;
        const int status = inflate(&stream, Z_NO_FLUSH);
        // Only negative codes are errors. Z_NEED_DICT is positive, so a stream that needs a
        // dictionary leaves the loop with no output and gives an empty result.
        if (status < 0) {
            if (stream.avail_out != 0) {
                inflateEnd(&stream);
                return QByteArray();
            }
            // In a do-while loop this jumps to the condition, which holds because the buffer is
            // full. The next call then fails with an empty buffer and returns above, so this
            // step's output never counts.
            continue;
        }
        // If the content fills the last step exactly, the loop goes round once more; on a finished
        // stream inflate reports Z_STREAM_END again and adds nothing.
        out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
    } while (stream.avail_out == 0);
    return inflateEnd(&stream) == Z_OK ? out : QByteArray();
}

QByteArray gzip(const QByteArray &data)
{
    return zlibDeflate(data, 6, GzipWindowBits);
}

// A zlib stream whose first block is a stored block of 8192 bytes (one full
// output step), followed by the given bits for the next block.
QByteArray storedStepThen(char nextBlock)
{
    // 0x78 means deflate with a 32 KiB window, and 0x7801 is 30721 = 31 * 991, as the header check
    // requires. The explicit lengths here and below keep zero bytes from ending the literals.
    QByteArray stream("\x78\x01", 2);
    // LEN is little-endian, 00 20 for 0x2000, and NLEN is its complement 0xdfff.
    stream += QByteArray("\x00\x00\x20\xff\xdf", 5); // stored, LEN 8192, NLEN
    stream += QByteArray(8192, 's');
    // The low three bits count: 0x01 starts a final stored block, 0x07 a final block of the
    // reserved type 3, which is invalid.
    stream += nextBlock;
    return stream;
}

const QList<std::pair<const char *, Type>> streamTypes = {
    { "deflate", VelHttpRequestWorker::Deflate },
    { "gzip", VelHttpRequestWorker::Gzip },
};

} // namespace

class tst_VelCompression : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void roundTrip_data();
    void roundTrip();
    void matchesOneShotZlib_data();
    void matchesOneShotZlib();
    void streamHeader_data();
    void streamHeader();
    void notCompressed_data();
    void notCompressed();
    void decompressOddInput_data();
    void decompressOddInput();
    void decompressTruncated_data();
    void decompressTruncated();
    void matchesSteppedDecoding_data();
    void matchesSteppedDecoding();
    void silent();
};

void tst_VelCompression::init()
{
    // Any warning fails the running test. QTest drops the pattern when a test function ends, so it
    // is set again before each one.
    QTest::failOnWarning(QRegularExpression(u".*"_s));
}

void tst_VelCompression::roundTrip_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<Type>("type");

    // Mostly one below, exactly at and one above one and two steps of 8192 bytes.
    const QList<qsizetype> sizes = { 1, 4, 5, 8191, 8192, 8193, 16383, 16384, 16385, 3 * 8192 + 1 };
    for (const auto &[typeName, type] : streamTypes) {
        for (qsizetype size : sizes) {
            QTest::addRow("%s, %lld random bytes", typeName, qlonglong(size))
                    << VelmoraTest::randomBytes(size, quint32(size)) << type;
            QTest::addRow("%s, %lld bytes of text", typeName, qlonglong(size))
                    << VelmoraTest::textLikeBytes(size, quint32(size)) << type;
        }
        // 768 full steps; the text below makes 512. Both end exactly on a step boundary.
        QTest::addRow("%s, 6 MiB random bytes", typeName)
                << VelmoraTest::randomBytes(6 << 20, 7) << type;
        QTest::addRow("%s, 4 MiB of text", typeName)
                << VelmoraTest::textLikeBytes(4 << 20, 7) << type;
    }
}

// Every stream decodes with an independent decoder and with decompressData
// under either type, and both give the input back exactly.
void tst_VelCompression::roundTrip()
{
    QFETCH(QByteArray, data);
    QFETCH(Type, type);

    const QByteArray compressed = VelHttpRequestWorker::compressData(data, 7, type);
    QVERIFY(!compressed.isEmpty());
    // zlibInflate rejects a missing trailer and bytes after the stream. decompressData tolerates
    // both, so it alone could not show that the stream is complete.
    const std::optional<QByteArray> reference = zlibInflate(
            compressed, type == VelHttpRequestWorker::Gzip ? GzipWindowBits : ZlibWindowBits);
    QVERIFY(reference);
    QVERIFY(*reference == data);
    QVERIFY(VelHttpRequestWorker::decompressData(compressed, VelHttpRequestWorker::Deflate)
            == data);
    QVERIFY(VelHttpRequestWorker::decompressData(compressed, VelHttpRequestWorker::Gzip) == data);
}

void tst_VelCompression::matchesOneShotZlib_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("level");
    QTest::addColumn<Type>("type");
    // The level that compressData is expected to end up with: below -1 it becomes -1, above 9 it
    // becomes 9. zlib itself refuses such levels.
    QTest::addColumn<int>("zlibLevel");

    const QByteArray text = VelmoraTest::textLikeBytes(100000);
    for (const auto &[typeName, type] : streamTypes) {
        QTest::addRow("%s, level 7", typeName) << text << 7 << type << 7;
        QTest::addRow("%s, level 1", typeName) << text << 1 << type << 1;
        QTest::addRow("%s, level 9", typeName) << text << 9 << type << 9;
        QTest::addRow("%s, level -1 is the zlib default", typeName) << text << -1 << type << -1;
        QTest::addRow("%s, level -5 is the zlib default", typeName) << text << -5 << type << -1;
        QTest::addRow("%s, level 42 is level 9", typeName) << text << 42 << type << 9;
        QTest::addRow("%s, abc", typeName) << "abc"_ba << 7 << type << 7;
    }
}

// Feeding the input in chunks through a fixed output step gives the very
// stream that zlib writes in one call with the same parameters.
void tst_VelCompression::matchesOneShotZlib()
{
    QFETCH(QByteArray, data);
    QFETCH(int, level);
    QFETCH(Type, type);
    QFETCH(int, zlibLevel);

    const int windowBits = type == VelHttpRequestWorker::Gzip ? GzipWindowBits : ZlibWindowBits;
    // Equal bytes need more than the same level: the memory level of 8 and the default strategy in
    // zlibDeflate shape the stream as well.
    const QByteArray expected = zlibDeflate(data, zlibLevel, windowBits);
    QCOMPARE(VelHttpRequestWorker::compressData(data, level, type), expected);
    // Guards against a level that is ignored. Even the short input differs, through its header:
    // the second byte of a zlib stream is 0x01 at level 1 and 0xda at level 7.
    if (zlibLevel != 1)
        QVERIFY(expected != zlibDeflate(data, 1, windowBits)); // the level shows
}

void tst_VelCompression::streamHeader_data()
{
    QTest::addColumn<Type>("type");
    QTest::addColumn<QByteArray>("header");

    QTest::newRow("gzip magic bytes") << VelHttpRequestWorker::Gzip << "\x1f\x8b"_ba;
    // The low half of 0x78 is method 8, deflate; the high half 7 means a window of 2^(7 + 8) =
    // 32768 bytes. The second byte depends on the level and is left out.
    QTest::newRow("zlib header with a 32 KiB window") << VelHttpRequestWorker::Deflate << "\x78"_ba;
}

void tst_VelCompression::streamHeader()
{
    QFETCH(Type, type);
    QFETCH(QByteArray, header);

    const QByteArray compressed = VelHttpRequestWorker::compressData("abc"_ba, 7, type);
    QVERIFY(compressed.startsWith(header));
    QCOMPARE(VelHttpRequestWorker::decompressData(compressed, VelHttpRequestWorker::Gzip),
             "abc"_ba);
    QCOMPARE(VelHttpRequestWorker::decompressData(compressed, VelHttpRequestWorker::Deflate),
             "abc"_ba);
}

void tst_VelCompression::notCompressed_data()
{
    QTest::addColumn<QByteArray>("data");
    // An int, so that rows can also hold values outside the enum, such as 3 and -1; the test casts
    // them at the call.
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("compressed");
    QTest::addColumn<QByteArray>("decompressed");

    // A valid gzip stream as input makes the difference visible: getting it back unchanged proves
    // that nothing was decoded.
    const QByteArray stream = gzip("payload"_ba);
    for (int type : { 0, 1, 2, 3 })
        QTest::addRow("empty input, type %d", type)
                << QByteArray() << type << QByteArray() << QByteArray();
    QTest::newRow("identity returns the input")
            << stream << int(VelHttpRequestWorker::Identity) << stream << stream;
    QTest::newRow("type 3: no stream, input returned by decompression")
            << stream << 3 << QByteArray() << stream;
    QTest::newRow("negative type: no stream, input returned by decompression")
            << stream << -1 << QByteArray() << stream;
}

void tst_VelCompression::notCompressed()
{
    QFETCH(QByteArray, data);
    QFETCH(int, type);
    QFETCH(QByteArray, compressed);
    QFETCH(QByteArray, decompressed);

    QCOMPARE(VelHttpRequestWorker::compressData(data, 7, Type(type)), compressed);
    QCOMPARE(VelHttpRequestWorker::decompressData(data, Type(type)), decompressed);
}

void tst_VelCompression::decompressOddInput_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray content = VelmoraTest::textLikeBytes(20000);
    const QByteArray stream = gzip(content);
    QTest::newRow("4 bytes of a gzip header") << stream.left(4) << QByteArray();
    QTest::newRow("4 bytes") << "\x78\x9c\x03\x00"_ba << QByteArray();
    // These bytes already hold the complete code for the letter a, so only the length limit makes
    // the result empty. The fifth byte in the next row completes the end-of-block code; the
    // missing checksum is no error.
    QTest::newRow("4 bytes that would decode to a") << "\x78\x9c\x4b\x04"_ba << QByteArray();
    QTest::newRow("5 bytes decode to a") << "\x78\x9c\x4b\x04\x00"_ba
                                         << "a"_ba;
    // The first two bytes, 0x6865 or 26725, leave a remainder of 3 when divided by 31, so they are
    // no zlib header, and they are not the gzip magic either.
    QTest::newRow("hello is no stream") << "hello"_ba << QByteArray();
    QTest::newRow("raw deflate without header") << zlibDeflate(content, 6, -15) << QByteArray();
    // A complete ten-byte gzip header, then 0xff, whose low three bits announce a final block of
    // the reserved type 3.
    QTest::newRow("invalid block type")
            << "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xff\xff"_ba << QByteArray();
    // The first 8192 bytes decode correctly, yet an error later in the stream discards them too.
    QTest::newRow("corrupt data after a full output step")
            << storedStepThen('\x07') << QByteArray();
    QTest::newRow("needs a preset dictionary")
            << zlibDeflate(content, 6, ZlibWindowBits, "field name value"_ba) << QByteArray();
    // Decoding stops at the end of the first stream and ignores what follows.
    QTest::newRow("trailing bytes after the stream") << stream + "trailing garbage"_ba << content;
    QTest::newRow("two gzip members: the first only")
            << stream + gzip("second member"_ba) << content;
    QTest::newRow("zlib stream") << zlibDeflate(content, 6, ZlibWindowBits) << content;
}

void tst_VelCompression::decompressOddInput()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, expected);

    // The type must not matter here: the rows mix gzip and zlib streams, and each has one expected
    // result.
    for (const auto &[typeName, type] : streamTypes) {
        const QByteArray result = VelHttpRequestWorker::decompressData(data, type);
        QVERIFY2(result == expected, typeName);
    }
}

void tst_VelCompression::decompressTruncated_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QByteArray>("expected");

    // 20000 is 2 * 8192 + 3616, so the last step stays partly empty and the loop ends with the
    // content. With 2 * 8192 bytes the last step is full and one more call, without input, fails.
    const QByteArray odd = VelmoraTest::textLikeBytes(20000);
    const QByteArray even = VelmoraTest::textLikeBytes(2 * 8192);
    // The gzip trailer is eight bytes, a CRC-32 and then the length. The first row removes both,
    // the next only the length.
    QTest::newRow("trailer cut off") << gzip(odd).chopped(8) << odd;
    QTest::newRow("half the trailer cut off") << gzip(odd).chopped(4) << odd;
    QTest::newRow("trailer cut off, content a multiple of the step")
            << gzip(even).chopped(8) << QByteArray();
    // Removing the last byte leaves the header and the one stored block, so input and output run
    // out together.
    QTest::newRow("input ends after a stored block of one step")
            << storedStepThen('\x01').chopped(1) << QByteArray();
}

// A stream that is cut short yields what was decoded up to the cut, unless
// the output ended exactly at a step boundary: then the next step makes no
// progress and the result is empty.
void tst_VelCompression::decompressTruncated()
{
    QFETCH(QByteArray, stream);
    QFETCH(QByteArray, expected);

    QCOMPARE(VelHttpRequestWorker::decompressData(stream, VelHttpRequestWorker::Gzip), expected);
}

void tst_VelCompression::matchesSteppedDecoding_data()
{
    QTest::addColumn<QByteArray>("stream");

    // Contents around whole steps, cut at every point near the end of the
    // stream and at a few inside it, plus single corrupted bytes.
    for (const qsizetype size : { qsizetype(8192), qsizetype(3 * 8192), qsizetype(3 * 8192 + 1),
                                  qsizetype(64 * 8192), qsizetype(64 * 8192 - 7) }) {
        for (const auto &[typeName, bits] :
             { std::pair{ "gzip", GzipWindowBits }, std::pair{ "deflate", ZlibWindowBits } }) {
            for (const bool random : { false, true }) {
                const QByteArray content = random ? VelmoraTest::randomBytes(size, quint32(size))
                                                  : VelmoraTest::textLikeBytes(size);
                const QByteArray stream = zlibDeflate(content, 6, bits);
                const QByteArray name = QByteArray(typeName) + (random ? " random " : " text ")
                                        + QByteArray::number(size);
                // Reaches from the intact stream through the trailer, eight bytes for gzip and
                // four for zlib, into the last bytes of compressed data.
                for (qsizetype cut = 0; cut <= 12; ++cut)
                    QTest::newRow(name + " cut " + QByteArray::number(cut)) << stream.chopped(cut);
                for (const qsizetype keep : { stream.size() / 3, stream.size() / 2 })
                    QTest::newRow(name + " kept " + QByteArray::number(keep)) << stream.first(keep);
                QByteArray corrupt = stream;
                // XOR with a nonzero value always changes the byte. Writing to the copy detaches
                // it, so stream stays intact.
                corrupt[corrupt.size() / 2] = char(corrupt.at(corrupt.size() / 2) ^ 0x5a);
                QTest::newRow(name + " corrupted") << corrupt;
            }
        }
    }
    QTest::newRow("stored step, then end of input") << storedStepThen('\x01').chopped(1);
    // The four bytes are a length of 0 and its complement. The checksum that ends a zlib stream is
    // still missing, so this is a cut stream whose output stops at a step boundary.
    QTest::newRow("stored step, then a final empty stored block")
            << storedStepThen('\x01') + QByteArray("\x00\x00\xff\xff", 4);
}

void tst_VelCompression::matchesSteppedDecoding()
{
    QFETCH(QByteArray, stream);

    // The expected value is computed for each row, since whether a cut or corrupted stream gives
    // content or nothing depends on where the output stops.
    const QByteArray expected = steppedInflate(stream);
    QCOMPARE(VelHttpRequestWorker::decompressData(stream, VelHttpRequestWorker::Gzip), expected);
    QCOMPARE(VelHttpRequestWorker::decompressData(stream, VelHttpRequestWorker::Deflate), expected);
}

namespace {
// At namespace scope because a Qt message handler is a plain function pointer and cannot carry a
// reference to a local list.
QStringList loggedMessages;
void collectMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    loggedMessages.append(message);
}
} // namespace

// Failures show only in the results; nothing is logged, not even at debug level.
void tst_VelCompression::silent()
{
    loggedMessages.clear();
    // Replaces the handler of QTest for these calls, so messages of every level land in the list.
    // The calls cover an unknown type, data that is no stream, input that is too short and a cut
    // trailer.
    const QtMessageHandler previous = qInstallMessageHandler(collectMessage);
    VelHttpRequestWorker::compressData("abc"_ba, 7, Type(3));
    VelHttpRequestWorker::decompressData("hello"_ba, VelHttpRequestWorker::Gzip);
    VelHttpRequestWorker::decompressData("abc"_ba, VelHttpRequestWorker::Deflate);
    VelHttpRequestWorker::decompressData(gzip("abc"_ba).chopped(8), VelHttpRequestWorker::Gzip);
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // the collecting handler installed.
    qInstallMessageHandler(previous);
    QCOMPARE(loggedMessages, QStringList());
}

// Runs the tests with a QCoreApplication and no GUI. The moc output is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_VelCompression)
#include "tst_velcompression.moc"
